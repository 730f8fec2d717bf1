/*
 * Colours a point in two stages: GetPosition reduces (u, v) to one number by the ramp type, and
 * Evaluate finds the two keys around it, reshapes the fraction between them and mixes their
 * colours. The keys are plain arrays that can be changed directly, so Evaluate filters and sorts
 * them afresh on each call instead of relying on their order. Tracks lists the addresses of the
 * key fields; the constructor adds them to the animation table, and CopyFrom and Load bind them
 * again after the base class has run.
 */
#include "textures/QorTextureRamp.h"

#include "command/QorScriptContext.h"
#include "textures/QorTextureChunkIO.h"
#include "textures/QorTextureScript.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// The order must match the RampType enum, as a name's place in the list is the value stored: "box"
// is 4, which is kBox. The two lists below follow their enums in the same way.
constexpr const char* kRampTypeNames[] = {"rampu", "rampv", "diagonal", "circular", "box", "tartan"};
constexpr const char* kInterpolationNames[] = {"linear", "smooth", "expup", "expdown"};
constexpr const char* kModelNames[] = {"rgb", "hsv"};

constexpr const char* kFieldIndexExpected = "Field index expected.";
constexpr const char* kRampInvalidIndex = "Invalid index value.";

// Neighbouring keys closer than this give the lower key's colour over their whole segment.
constexpr double kMinSegment = 0.01;
// e - 1, the span of exp(x) - 1 for x from 0 to 1; dividing by it brings the exponential curves to
// 0..1.
constexpr double kEMinusOne = 1.718281828459045;

} // namespace

QorTextureRamp::QorTextureRamp(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    for (int32_t k = 0; k < kKeyCount; ++k) {
        const float grey = static_cast<float>(k) / 5.0f;
        keyColour[k] = QorColor(grey, grey, grey, 1.0f);
        keyPosition[k] = static_cast<double>(k) / 5.0;
        keyEnabled[k] = 1;
    }
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureRamp::~QorTextureRamp() = default;

// The panel's edit, glider and check ids of each key.
constexpr int32_t kValueEditIds[QorTextureRamp::kKeyCount] = {1006, 1007, 1179, 1180, 1468, 1754};
constexpr int32_t kValueSliderIds[QorTextureRamp::kKeyCount] = {1748, 1746, 1745, 1757, 1758, 1747};
constexpr int32_t kEnableEditIds[QorTextureRamp::kKeyCount] = {1152, 1153, 1161, 1162, 1759, 1755};

// The first and the last key are pinned at 0 and 1, enabled, by their tracks' ranges.
QorTextureTrackList QorTextureRamp::Tracks() {
    QorTextureTrackList tracks;
    for (int32_t k = 0; k < kKeyCount; ++k) {
        const float grey = static_cast<float>(k) / 5.0f;
        QorTextureTracks::AppendColour(tracks, QorString(("Color" + std::to_string(k + 1)).c_str()), keyColour[k],
                                       QorColor(grey, grey, grey, 1.0f));
    }
    for (int32_t k = 0; k < kKeyCount; ++k) {
        const double minimum = k == kKeyCount - 1 ? 1.0 : 0.0;
        const double maximum = k == 0 ? 0.0 : 1.0;
        tracks.push_back({QorString(("Field Value " + std::to_string(k + 1)).c_str()), QorController::kTypeDouble,
                          &keyPosition[k], minimum, maximum, static_cast<double>(k) / 5.0, kValueEditIds[k],
                          kValueSliderIds[k]});
    }
    for (int32_t k = 0; k < kKeyCount; ++k) {
        const double minimum = k == 0 || k == kKeyCount - 1 ? 1.0 : 0.0;
        tracks.push_back({QorString(("Enable Field " + std::to_string(k + 1)).c_str()), QorController::kTypeBool,
                          &keyEnabled[k], minimum, 1.0, 1.0, kEnableEditIds[k]});
    }
    return tracks;
}

void QorTextureRamp::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    // Binding comes before the cast, so the table refers to this ramp's fields even when other is
    // of another type.
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* ramp = dynamic_cast<const QorTextureRamp*>(&other);
    // A ramp copied onto itself must stop here: std::copy does not allow a destination that starts
    // inside the source range.
    if (ramp == nullptr || ramp == this)
        return;
    std::copy(std::begin(ramp->keyColour), std::end(ramp->keyColour), keyColour);
    std::copy(std::begin(ramp->keyPosition), std::end(ramp->keyPosition), keyPosition);
    std::copy(std::begin(ramp->keyEnabled), std::end(ramp->keyEnabled), keyEnabled);
    rampType = ramp->rampType;
    interpolation = ramp->interpolation;
    colourModel = ramp->colourModel;
}

QorTextureDefinition* QorTextureRamp::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureRamp(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

int32_t QorTextureRamp::GetSaveSize(int flags) const {
    // 170 = 8 for the chunk header + 6 keys of 25 bytes + 3 integers of 4. A field added to Save
    // and Load changes this sum too.
    return QorTextureDefinition::GetSaveSize(flags) + 170;
}

int QorTextureRamp::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_RAMP, QorTextureRamp::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    for (int32_t k = 0; k < kKeyCount; ++k) {
        offset = QorTextureChunkIO::WriteColour(buffer, offset, keyColour[k]);
        offset = QorChunk::WriteDouble(buffer, offset, keyPosition[k]);
        offset = QorChunk::WriteUInt8(buffer, offset, keyEnabled[k]);
    }
    offset = QorChunk::WriteInt32(buffer, offset, rampType);
    offset = QorChunk::WriteInt32(buffer, offset, interpolation);
    return QorChunk::WriteInt32(buffer, offset, colourModel);
}

int QorTextureRamp::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_RAMP))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // No offset is tested between these reads; the single test at the end relies on the later
    // reads passing a negative offset along.
    next = QorTextureDefinition::Load(chunk, next);
    for (int32_t k = 0; k < kKeyCount; ++k) {
        next = QorTextureChunkIO::ReadColour(chunk, next, keyColour[k]);
        next = QorChunk::ReadDouble(chunk, next, keyPosition[k]);
        next = QorChunk::ReadUInt8(chunk, next, keyEnabled[k]);
    }
    next = QorChunk::ReadInt32(chunk, next, rampType);
    next = QorChunk::ReadInt32(chunk, next, interpolation);
    next = QorChunk::ReadInt32(chunk, next, colourModel);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureRamp::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    int32_t index = 0;
    if (context.MatchOption("color")) {
        if (!GetIndex(context, kKeyCount, kFieldIndexExpected, kRampInvalidIndex, index))
            return -1;
        return SetColour(context, keyColour[index]);
    }
    if (context.MatchOption("value")) {
        if (!GetIndex(context, kKeyCount, kFieldIndexExpected, kRampInvalidIndex, index))
            return -1;
        return SetFloat(context, keyPosition[index]);
    }
    if (context.MatchOption("enable")) {
        if (!GetIndex(context, kKeyCount, kFieldIndexExpected, kRampInvalidIndex, index))
            return -1;
        return SetBool(context, keyEnabled[index]);
    }
    struct NamedWord {
        const char* word;
        const char* const* names;
        int32_t count;
        const char* expected;
        const char* unknown;
        int32_t* target;
    };
    const NamedWord named[] = {
        {"type", kRampTypeNames, 6, "Type value expected.", "Invalid type.", &rampType},
        {"interpolation", kInterpolationNames, 4, "Interpolation value expected.", "Invalid interpolation method.",
         &interpolation},
        {"colormodel", kModelNames, 2, "Color model value expected.", "Invalid color model.", &colourModel},
    };
    for (const NamedWord& n : named) {
        if (!context.MatchOption(n.word))
            continue;
        int32_t value = 0;
        if (!GetNamed(context, n.names, n.count, n.expected, n.unknown, value))
            return -1;
        // A run that does not execute still checks the name, but leaves the field as it was.
        if (context.ShouldExecute())
            *n.target = value;
        return 1;
    }
    return 0;
}

// At the centre of the square, circular, box and tartan give 0. A corner gives 1 in all three, the
// middle of an edge about 0.71, 1 and 0.5. Diagonal runs from 0 at (1, 0) to 1 at (0, 1).
double QorTextureRamp::GetPosition(double u, double v) const {
    switch (rampType) {
    case kRampU:
        return u;
    case kRampV:
        return v;
    case kDiagonal:
        return (v + (1.0 - u)) * 0.5;
    case kCircular:
        return std::sqrt(2.0) * std::sqrt((0.5 - u) * (0.5 - u) + (0.5 - v) * (0.5 - v));
    case kBox:
        return 2.0 * std::max(std::fabs(0.5 - u), std::fabs(0.5 - v));
    case kTartan:
        return std::fabs(0.5 - u) + std::fabs(0.5 - v);
    default:
        return 0.0;
    }
}

QorColor QorTextureRamp::Evaluate(double u, double v) const {
    const double p = GetPosition(u, v);

    // The usable keys by position; on equal positions the lower key number first.
    int32_t order[kKeyCount];
    int32_t n = 0;
    bool taken[kKeyCount] = {};
    // Each round picks the lowest position left, so order ends up sorted with n entries. The
    // strict comparison lets the earlier key win a tie, and the negated test also drops a NaN
    // position.
    for (int32_t round = 0; round < kKeyCount; ++round) {
        int32_t best = -1;
        for (int32_t k = 0; k < kKeyCount; ++k) {
            if (keyEnabled[k] == 0 || taken[k] || !(keyPosition[k] < kUnusedPosition))
                continue;
            if (best < 0 || keyPosition[k] < keyPosition[best])
                best = k;
        }
        if (best < 0)
            break;
        taken[best] = true;
        order[n++] = best;
    }
    if (n == 0)
        return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (n == 1)
        return keyColour[order[0]];

    // Finds the segment for p: it starts at the key before the first one that lies beyond p. The
    // last key is not tested, since d already starts at the last segment. For the default keys and
    // p = 0.5, key 3 at 0.6 is the first beyond, so d = 2 and t = (0.5 - 0.4) / 0.2 = 0.5.
    int32_t d = n - 2;
    for (int32_t c = 0; c <= n - 2; ++c) {
        if (keyPosition[order[c]] > p) {
            d = c - 1;
            break;
        }
    }
    // d is -1 when p lies before the first key; the first segment serves then.
    if (d < 0)
        d = 0;
    const double s0 = keyPosition[order[d]];
    const double s1 = keyPosition[order[d + 1]];
    // Equal positions would divide by zero, so t stays 0 for them, and each curve below keeps 0 at
    // 0.
    float t = 0.0f;
    if (std::fabs(s1 - s0) > kMinSegment)
        t = static_cast<float>((p - s0) / (s1 - s0));

    // Each curve maps 0 to 0 and 1 to 1, so the shape changes only between the keys. At t = 0.5,
    // linear and smooth give 0.5, expup about 0.35 and expdown about 0.17.
    const double tt = static_cast<double>(t) * t;
    switch (interpolation) {
    case kLinear:
        break;
    case kSmooth:
        t = static_cast<float>((1.0 - std::cos(std::numbers::pi * t)) * 0.5);
        break;
    case kExpUp:
        t = static_cast<float>(1.0 - (std::exp(1.0 - tt) - 1.0) / kEMinusOne);
        break;
    case kExpDown:
        t = static_cast<float>((std::exp(tt) - 1.0) / kEMinusOne);
        break;
    default:
        return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    const QorColor& c0 = keyColour[order[d]];
    const QorColor& c1 = keyColour[order[d + 1]];
    // Only red, green and blue are mixed; alpha is the lower key's over the whole segment, in HSV
    // as well.
    if (colourModel == kRGB)
        return QorColor(c0.r * (1.0f - t) + c1.r * t, c0.g * (1.0f - t) + c1.g * t, c0.b * (1.0f - t) + c1.b * t, c0.a);
    if (colourModel == kHSV) {
        float h[2];
        float s[2];
        float val[2];
        c0.ToHSV(h[0], s[0], val[0]);
        c1.ToHSV(h[1], s[1], val[1]);
        QorColor result(0.0f, 0.0f, 0.0f, c0.a);
        result.SetFromHSV((1.0f - t) * h[0] + t * h[1], (1.0f - t) * s[0] + t * s[1], (1.0f - t) * val[0] + t * val[1]);
        return result;
    }
    // An unknown colour model gives transparent black, whereas an unknown interpolation or a ramp
    // without usable keys gives opaque black.
    return QorColor(0.0f, 0.0f, 0.0f, 0.0f);
}
