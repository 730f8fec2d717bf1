/*
 * Recolours one texture through another: the brightness of the source at a point becomes a
 * position along the middle line of the colour map texture, and the colour found there is the
 * result. Map does this for both the 2D and the 3D entry point, which differ only in how they ask
 * the source. Both textures are held as ids and looked up at each evaluation, so either may be
 * absent. Frequency and phase are animatable through Tracks(), which is applied again after
 * copying and loading.
 */
#include "textures/QorTextureColorMap.h"

#include "command/QorScriptContext.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureMath.h"
#include "textures/QorTextureNestingScope.h"
#include "textures/QorTextureScript.h"
#include "textures/QorTextureSources.h"

#include <memory>

namespace {

// The value found for the word goes straight into direction, which Map compares with kAlongU, so
// the order must agree with that constant.
constexpr const char* kDirectionNames[] = {"u", "v"};

} // namespace

QorTextureColorMap::QorTextureColorMap(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureColorMap::~QorTextureColorMap() = default;

// The entries point at this object's members, so CopyFrom and Load bind a fresh list instead of
// taking over another object's.
QorTextureTrackList QorTextureColorMap::Tracks() {
    return {
        {"Frequency", QorController::kTypeDouble, &frequency, 0.0, 100.0, 1.0, 1166, 1760},
        {"Phase", QorController::kTypeDouble, &phase, 0.0, 100.0, 0.0, 2553, 1750},
    };
}

void QorTextureColorMap::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* map = dynamic_cast<const QorTextureColorMap*>(&other);
    if (map == nullptr || map == this)
        return;
    // Only the ids are copied: the copy refers to the same two textures.
    sourceTexture = map->sourceTexture;
    colourMapTexture = map->colourMapTexture;
    frequency = map->frequency;
    phase = map->phase;
    direction = map->direction;
    reverse = map->reverse;
}

QorTextureDefinition* QorTextureColorMap::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureColorMap(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// Header 8, two ids 8, frequency and phase 16, direction 4, reverse 1: 37 bytes. Any change to the
// fields in Save must be made here and in Load too.
int32_t QorTextureColorMap::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + 37;
}

int QorTextureColorMap::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_COLOR_MAP, QorTextureColorMap::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, sourceTexture);
    offset = QorChunk::WriteInt32(buffer, offset, colourMapTexture);
    offset = QorChunk::WriteDouble(buffer, offset, frequency);
    offset = QorChunk::WriteDouble(buffer, offset, phase);
    offset = QorChunk::WriteInt32(buffer, offset, direction);
    return QorChunk::WriteUInt8(buffer, offset, reverse);
}

int QorTextureColorMap::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_COLOR_MAP))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // As in the checker, the reads are chained and the offset is tested only after the last one.
    next = QorTextureDefinition::Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, sourceTexture);
    next = QorChunk::ReadInt32(chunk, next, colourMapTexture);
    next = QorChunk::ReadDouble(chunk, next, frequency);
    next = QorChunk::ReadDouble(chunk, next, phase);
    next = QorChunk::ReadInt32(chunk, next, direction);
    next = QorChunk::ReadUInt8(chunk, next, reverse);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureColorMap::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    // One loop serves both ids; the address decides which word belongs to the target. The id is
    // read into a local first, so a failed name or a run that only checks the script leaves the
    // setting alone.
    for (int32_t* target : {&sourceTexture, &colourMapTexture}) {
        if (!context.MatchOption(target == &sourceTexture ? "sourcetexture" : "colormaptexture"))
            continue;
        int32_t id = -1;
        if (QorTextureSources::GetTextureId(context, id) < 0)
            return -1;
        if (context.ShouldExecute())
            *target = id;
        return 1;
    }
    if (context.MatchOption("frequency"))
        return SetFloat(context, frequency);
    if (context.MatchOption("phase"))
        return SetFloat(context, phase);
    if (context.MatchOption("direction")) {
        int32_t value = 0;
        if (!GetNamed(context, kDirectionNames, 2, "Direction expected.", "[u,v] direction expected.", value))
            return -1;
        if (context.ShouldExecute())
            direction = value;
        return 1;
    }
    if (context.MatchOption("reverse"))
        return SetBool(context, reverse);
    return 0;
}

// The dimension is that of the source, as the point is handed to it unchanged. The source may be
// another colour map leading back here, hence the nesting scope; a refused entry or missing source
// gives 0.
int32_t QorTextureColorMap::GetDimension() const {
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return 0;
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    return source != nullptr ? source->GetDimension() : 0;
}

// A missing source gives black, a missing map the source's own colour. The shared pointers keep
// both definitions alive while they are evaluated.
template <typename SourceEvaluation> QorColor QorTextureColorMap::Map(SourceEvaluation evaluateSource) const {
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return QorTextureCommon::OpaqueBlack();
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    if (source == nullptr)
        return QorTextureCommon::OpaqueBlack();
    const std::shared_ptr<QorTextureDefinition> map = QorTextureCommon::DefinitionOf(colourMapTexture);
    if (map == nullptr)
        return evaluateSource(*source);
    // The brightness in single precision (3 × 0.3333333 of white is 0.99999994), the position in
    // double.
    const float brightness = evaluateSource(*source).Average();
    // Brightness 0.25 with frequency 2 and phase 0.75 gives 1.25, of which 0.25 remains. With
    // frequency 1 and phase 0, white stays just below 1 and reads the far end of the map instead
    // of wrapping to 0.
    double p = QorTextureMath::Fraction(static_cast<double>(brightness) * frequency + phase);
    // Reversed after wrapping, so a position of 0 becomes exactly 1 and is not wrapped again.
    if (reverse != 0)
        p = 1.0 - p;
    return direction == kAlongU ? map->Evaluate(p, 0.5) : map->Evaluate(0.5, p);
}

QorColor QorTextureColorMap::Evaluate(double u, double v) const {
    return Map([u, v](const QorTextureDefinition& source) { return source.Evaluate(u, v); });
}

// Only the source sees w; the map is read through its 2D Evaluate here as well.
QorColor QorTextureColorMap::Evaluate3D(double u, double v, double w) const {
    return Map([u, v, w](const QorTextureDefinition& source) { return source.Evaluate3D(u, v, w); });
}
