/*
 * Shows another texture at a coordinate pushed about by octaves of noise. The evaluators look up
 * the source by its id on the spot, shift the coordinate octave by octave, bring each axis back
 * into range with Limit and hand the result to the source's definition. Tracks, script words and
 * the stored chunk all work on the same public members. The track table holds the addresses of
 * those members, so copying and loading must bind it again after the base class has done its part.
 */
#include "textures/QorTextureTurbulence.h"

#include "command/QorScriptContext.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureMath.h"
#include "textures/QorTextureNestingScope.h"
#include "textures/QorTextureScript.h"
#include "textures/QorTextureSources.h"

#include <algorithm>
#include <memory>

namespace {

// Indexed by axis like value and crop, so the position of the matched word picks the member to
// set.
constexpr const char* kValueWords[] = {"valueu", "valuev", "valuew"};
constexpr const char* kCropWords[] = {"cropu", "cropv", "cropw"};

} // namespace

QorTextureTurbulence::QorTextureTurbulence(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureTurbulence::~QorTextureTurbulence() = default;

// A row holds the address of a member of this object, then its lowest, highest and default values
// and the panel ids. The list is built anew at each call because the addresses belong to one
// object.
QorTextureTrackList QorTextureTurbulence::Tracks() {
    return {
        {"Value U", QorController::kTypeDouble, &value[0], 0.0, 1.0, 0.1, 2556, 2555},
        {"Value V", QorController::kTypeDouble, &value[1], 0.0, 1.0, 0.1, 2557, 2558},
        {"Value W", QorController::kTypeDouble, &value[2], 0.0, 1.0, 0.1, 1468, 2559},
        {"Omega", QorController::kTypeDouble, &omega, 0.0, 1.0, 0.5, 2560, 2563},
        {"Lambda", QorController::kTypeDouble, &lambda, 0.0, 100.0, 2.0, 2561, 2564},
        {"Octaves", QorController::kTypeInt, &octaves, 1.0, 10.0, 4.0, 2562, 2565},
        {"Crop U", QorController::kTypeBool, &crop[0], 0.0, 1.0, 0.0, 2566},
        {"Crop V", QorController::kTypeBool, &crop[1], 0.0, 1.0, 0.0, 1720},
        {"Crop W", QorController::kTypeBool, &crop[2], 0.0, 1.0, 0.0, 1721},
        {"Time", QorController::kTypeDouble, &time, -10000.0, 10000.0, 0.0, 1233, 1765},
        {"Smooth", QorController::kTypeBool, &smooth, 0.0, 1.0, 0.0, 1178},
        {"Time Animatable", QorController::kTypeBool, &timeAnimatable, 0.0, 1.0, 0.0, 1780},
    };
}

void QorTextureTurbulence::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    // Comes after the base copy and before the type test, so the tracks point at this object's
    // members even when the other definition is of another kind and nothing more is copied.
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* turbulence = dynamic_cast<const QorTextureTurbulence*>(&other);
    if (turbulence == nullptr || turbulence == this)
        return;
    noise_.CopyFrom(turbulence->noise_);
    // Copied as an id: both definitions then name the same source texture, which is not
    // duplicated.
    sourceTexture = turbulence->sourceTexture;
    std::copy(std::begin(turbulence->value), std::end(turbulence->value), value);
    omega = turbulence->omega;
    lambda = turbulence->lambda;
    octaves = turbulence->octaves;
    std::copy(std::begin(turbulence->crop), std::end(turbulence->crop), crop);
    time = turbulence->time;
    smooth = turbulence->smooth;
    timeAnimatable = turbulence->timeAnimatable;
}

QorTextureDefinition* QorTextureTurbulence::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureTurbulence(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// The 69 bytes are header 8, source id 4, five doubles 40, octaves 4, crop 3, time 8 and the two
// flags 2. A new stored field must be added here, in Save and in Load alike.
int32_t QorTextureTurbulence::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + 69;
}

int QorTextureTurbulence::Save(uint8_t* buffer, int offset) const {
    // The qualified call fixes the length to this class's own layout, whatever a derived class may
    // override.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_TURBULENCE, QorTextureTurbulence::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, sourceTexture);
    for (double v : {value[0], value[1], value[2], omega, lambda})
        offset = QorChunk::WriteDouble(buffer, offset, v);
    offset = QorChunk::WriteInt32(buffer, offset, octaves);
    for (uint8_t c : crop)
        offset = QorChunk::WriteUInt8(buffer, offset, c);
    offset = QorChunk::WriteDouble(buffer, offset, time);
    offset = QorChunk::WriteUInt8(buffer, offset, smooth);
    return QorChunk::WriteUInt8(buffer, offset, timeAnimatable);
}

int QorTextureTurbulence::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_TURBULENCE))
        return header.end;
    // Keeps the reads below from running past this chunk into the one that follows it.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorTextureDefinition::Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, sourceTexture);
    for (double* v : {&value[0], &value[1], &value[2], &omega, &lambda})
        next = QorChunk::ReadDouble(chunk, next, *v);
    next = QorChunk::ReadInt32(chunk, next, octaves);
    for (uint8_t& c : crop)
        next = QorChunk::ReadUInt8(chunk, next, c);
    next = QorChunk::ReadDouble(chunk, next, time);
    next = QorChunk::ReadUInt8(chunk, next, smooth);
    next = QorChunk::ReadUInt8(chunk, next, timeAnimatable);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    // The offset is threaded through all the reads and tested once here. Success returns the
    // chunk's end rather than the last read position, so extra bytes at the chunk's tail are
    // passed over.
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

// Returns 1 for a handled word, -1 for a bad argument and 0 when no word matches.
int QorTextureTurbulence::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    if (context.MatchOption("sourcetexture")) {
        int32_t id = -1;
        if (QorTextureSources::GetTextureId(context, id) < 0)
            return -1;
        // The id is read even when nothing is to be executed, so that the argument is taken from
        // the script either way.
        if (context.ShouldExecute())
            sourceTexture = id;
        return 1;
    }
    for (int axis = 0; axis < 3; ++axis)
        if (context.MatchOption(kValueWords[axis]))
            return SetFloat(context, value[axis]);
    if (context.MatchOption("omega"))
        return SetFloat(context, omega);
    if (context.MatchOption("lambda"))
        return SetFloat(context, lambda);
    if (context.MatchOption("octaves"))
        return SetInt(context, octaves);
    for (int axis = 0; axis < 3; ++axis)
        if (context.MatchOption(kCropWords[axis]))
            return SetBool(context, crop[axis]);
    if (context.MatchOption("time"))
        return SetFloat(context, time);
    if (context.MatchOption("smooth"))
        return SetBool(context, smooth);
    if (context.MatchOption("animatable"))
        return SetBool(context, timeAnimatable);
    return 0;
}

int32_t QorTextureTurbulence::GetDimension() const {
    // The source may itself draw on further textures, even on this one. Each level opens its own
    // scope, and a refused scope ends the recursion.
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return 0;
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    return source != nullptr ? source->GetDimension() : 0;
}

// For c = 1.25 cropping gives 1.0 and wrapping gives 0.25.
double QorTextureTurbulence::Limit(int axis, double c) const {
    if (crop[axis] == 0)
        return QorTextureMath::Fraction(c);
    if (c < 0.0)
        return 0.0;
    return c > 1.0 ? 1.0 : c;
}

// The smooth choice goes to each noise call: evaluations never write the held block.
QorColor QorTextureTurbulence::Evaluate(double u, double v) const {
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return QorTextureCommon::OpaqueBlack();
    // The shared pointer keeps the source's definition alive until this evaluation is done.
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    if (source == nullptr)
        return QorTextureCommon::OpaqueBlack();
    const bool s = smooth != 0;
    const bool animated = timeAnimatable != 0;
    double au = value[0];
    double av = value[1];
    double f = 1.0;
    // Octaves above the noise limit are ignored; zero or a negative count skips the loop and shows
    // the source undisplaced.
    const int32_t rounds = std::min(octaves, QorNoise::kMaxOctaves);
    for (int32_t i = 0; i < rounds; ++i) {
        // Keeps u as it was at the start of the octave, since v's noise must be read at the same
        // point as u's. The next octave starts from the displaced point.
        const double u0 = u;
        // The 10.2 and 10.5 offsets read another part of the noise than v does. Without them both
        // axes would get the same noise value and shift together along one diagonal.
        u += au * (animated ? QorNoise::Noise3D(f * u + 10.2, f * v + 10.5, time, s)
                            : QorNoise::Noise2D(f * u + 10.2, f * v + 10.5, s));
        v += av * (animated ? QorNoise::Noise3D(f * u0, f * v, time, s) : QorNoise::Noise2D(f * u0, f * v, s));
        // With omega 0.5 and lambda 2, a strength of 0.1 runs 0.1, 0.05, 0.025 while the frequency
        // runs 1, 2, 4: finer detail moves the point less.
        au *= omega;
        av *= omega;
        f *= lambda;
    }
    return source->Evaluate(Limit(0, u), Limit(1, v));
}

QorColor QorTextureTurbulence::Evaluate3D(double u, double v, double w) const {
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return QorTextureCommon::OpaqueBlack();
    const std::shared_ptr<QorTextureDefinition> source = QorTextureCommon::DefinitionOf(sourceTexture);
    if (source == nullptr)
        return QorTextureCommon::OpaqueBlack();
    const bool s = smooth != 0;
    const bool animated = timeAnimatable != 0;
    // Time is an extra noise coordinate and is not multiplied by the octave's frequency, so all
    // octaves move through it at the same rate.
    const auto noise = [&](double x, double y, double z) {
        return animated ? QorNoise::Noise4D(x, y, z, time, s) : QorNoise::Noise3D(x, y, z, s);
    };
    double au = value[0];
    double av = value[1];
    double aw = value[2];
    double f = 1.0;
    const int32_t rounds = std::min(octaves, QorNoise::kMaxOctaves);
    for (int32_t i = 0; i < rounds; ++i) {
        // Both u and v have changed by the time w is displaced, so their starting values are kept.
        // w is updated last and needs no copy.
        const double u0 = u;
        const double v0 = v;
        u += au * noise(f * u + 10.2, f * v + 10.5, f * w + 10.8);
        v += av * noise(f * u0, f * v, f * w);
        // A third set of offsets keeps w's noise apart from that of u and v.
        w += aw * noise(f * u0 + 20.2, f * v0 + 20.5, f * w + 20.8);
        au *= omega;
        av *= omega;
        aw *= omega;
        f *= lambda;
    }
    return source->Evaluate3D(Limit(0, u), Limit(1, v), Limit(2, w));
}
