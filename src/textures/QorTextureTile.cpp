/*
 * Shows another texture at remapped coordinates. Both evaluators enter the nesting scope, look the
 * source up by id, pass each coordinate through MapAxis and hand the result to the source's
 * definition; a refused scope or a missing source gives opaque black. Tracks ties offset, scale
 * and flip to animation tracks, which must be bound to this object's members again after a copy or
 * a load. Save and Load go through the fields in the same order.
 */
#include "textures/QorTextureTile.h"

#include "command/QorScriptContext.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureMath.h"
#include "textures/QorTextureNestingScope.h"
#include "textures/QorTextureSources.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Indexed by the Wrap values, so the order must follow the enum.
constexpr const char* kWrapNames[] = {"None", "Clamp", "Wrap", "Mirror"};
// Part of the track names by which Bind finds tracks again; a changed entry would no longer match
// tracks stored under the old name.
constexpr const char* kAxisNames[] = {"U", "V", "W"};
// The panel's edit and glider ids of each axis.
constexpr int32_t kOffsetEditIds[3] = {1170, 1171, 2588};
constexpr int32_t kOffsetSliderIds[3] = {1786, 1823, 1826};
constexpr int32_t kScaleEditIds[3] = {1172, 1173, 2587};
constexpr int32_t kScaleSliderIds[3] = {1824, 1822, 1825};
constexpr int32_t kFlipEditIds[3] = {1174, 1175, 2589};

} // namespace

QorTextureTile::QorTextureTile(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureTile::~QorTextureTile() = default;

// The entries point into this object, so a list serves only the tile that built it. The source and
// the wrap modes have no track.
QorTextureTrackList QorTextureTile::Tracks() {
    QorTextureTrackList tracks;
    for (int axis = 0; axis < 3; ++axis)
        tracks.push_back(
            {QorString("Offset ") + kAxisNames[axis], QorController::kTypeDouble, &offset[axis], 0.0, 1.0, 0.0,
             kOffsetEditIds[axis], kOffsetSliderIds[axis]});
    for (int axis = 0; axis < 3; ++axis)
        tracks.push_back(
            {QorString("Scale ") + kAxisNames[axis], QorController::kTypeDouble, &scale[axis], 0.001, 10000.0, 1.0,
             kScaleEditIds[axis], kScaleSliderIds[axis]});
    // Flips have no slider, so the last id keeps its default of 0.
    for (int axis = 0; axis < 3; ++axis)
        tracks.push_back({QorString("Flip ") + kAxisNames[axis], QorController::kTypeBool, &flip[axis], 0.0, 1.0, 0.0,
                          kFlipEditIds[axis]});
    return tracks;
}

void QorTextureTile::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    // Done before the type check, so the tracks drive this object's members even when the other
    // definition is not a tile.
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* tile = dynamic_cast<const QorTextureTile*>(&other);
    if (tile == nullptr || tile == this)
        return;
    sourceTexture = tile->sourceTexture;
    for (int axis = 0; axis < 3; ++axis) {
        wrap[axis] = tile->wrap[axis];
        offset[axis] = tile->offset[axis];
        scale[axis] = tile->scale[axis];
        flip[axis] = tile->flip[axis];
    }
}

QorTextureDefinition* QorTextureTile::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureTile(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

int32_t QorTextureTile::GetSaveSize(int flags) const {
    // The tile's own fields take 4 + 12 + 24 + 24 + 3 = 67 bytes, which leaves 8 of the 75 for the
    // chunk header. A new field must be added here, in Save and in Load.
    return QorTextureDefinition::GetSaveSize(flags) + 75;
}

int QorTextureTile::Save(uint8_t* buffer, int at) const {
    // The qualified call keeps an override in a derived class from changing the length written for
    // this chunk.
    at = QorChunk::WriteHeader(buffer, at, QOR_CHUNK_TEXTURE_TILE, QorTextureTile::GetSaveSize(0));
    at = QorTextureDefinition::Save(buffer, at);
    at = QorChunk::WriteInt32(buffer, at, sourceTexture);
    for (int32_t value : wrap)
        at = QorChunk::WriteInt32(buffer, at, value);
    for (double value : offset)
        at = QorChunk::WriteDouble(buffer, at, value);
    for (double value : scale)
        at = QorChunk::WriteDouble(buffer, at, value);
    for (uint8_t value : flip)
        at = QorChunk::WriteUInt8(buffer, at, value);
    return at;
}

int QorTextureTile::Load(const QorLoadBuffer& buffer, int at) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, at, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_TILE))
        return header.end;
    // Limits the reads to this chunk, so a short one cannot run on into the next.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorTextureDefinition::Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, sourceTexture);
    for (int32_t& value : wrap)
        next = QorChunk::ReadInt32(chunk, next, value);
    for (double& value : offset)
        next = QorChunk::ReadDouble(chunk, next, value);
    for (double& value : scale)
        next = QorChunk::ReadDouble(chunk, next, value);
    for (uint8_t& value : flip)
        next = QorChunk::ReadUInt8(chunk, next, value);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    // Returns the chunk's end rather than the last read position, so extra bytes after the known
    // fields are skipped.
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureTile::ScriptSet(QorScriptContext& context) {
    if (!context.MatchOption("sourcetexture"))
        return 0;
    int32_t id = -1;
    // The name is looked up in test mode too, so an unknown texture is already an error there.
    if (QorTextureSources::GetTextureId(context, id) < 0)
        return -1;
    if (context.ShouldExecute())
        sourceTexture = id;
    return 1;
}

int32_t QorTextureTile::GetDimension() const {
    // A tile can reach itself through its source; the scope's refusal is what ends that recursion.
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return 0;
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    return source != nullptr ? source->GetDimension() : 0;
}

// With scale 2 and offset 0.5, 0.6 becomes 1.7: Clamp gives 1, Wrap 0.7 and Mirror 0.3, since the
// whole part 1 is odd. A flip then turns that 0.3 into 0.7.
double QorTextureTile::MapAxis(int axis, double c) const {
    c = scale[axis] * c + offset[axis];
    switch (wrap[axis]) {
    case kWrapClamp:
        c = std::clamp(c, 0.0, 1.0);
        break;
    case kWrapRepeat:
        c = QorTextureMath::Fraction(c);
        break;
    case kWrapMirror: {
        double whole = 0.0;
        const double f = QorTextureMath::Fraction(c, whole);
        // Compared with zero rather than one, because fmod keeps the sign: -1 gives -1 and is odd
        // as well.
        c = std::fmod(whole, 2.0) != 0.0 ? 1.0 - f : f;
        break;
    }
    // None leaves the coordinate unbounded, and a mode outside the enum, which Load does not
    // reject, acts the same. A flip then turns 1.7 into -0.7.
    default:
        break;
    }
    return flip[axis] != 0 ? 1.0 - c : c;
}

QorColor QorTextureTile::Evaluate(double u, double v) const {
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return QorTextureCommon::OpaqueBlack();
    // The shared pointer keeps the definition alive until the evaluation returns.
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    if (source == nullptr)
        return QorTextureCommon::OpaqueBlack();
    return source->Evaluate(MapAxis(0, u), MapAxis(1, v));
}

QorColor QorTextureTile::Evaluate3D(double u, double v, double w) const {
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return QorTextureCommon::OpaqueBlack();
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    if (source == nullptr)
        return QorTextureCommon::OpaqueBlack();
    return source->Evaluate3D(MapAxis(0, u), MapAxis(1, v), MapAxis(2, w));
}

const char* QorTextureTile::GetWrapName(int32_t value) {
    return value >= 0 && value < 4 ? kWrapNames[value] : "";
}
