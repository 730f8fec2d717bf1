/*
 * Evaluates two procedural stone patterns, marble and granite, and keeps their settings. Evaluate
 * passes w = 0.5 to Evaluate3D, which shifts the point with Displace and then turns it into a
 * colour: marble through a sine of the coordinate sum, granite through a sum of noise octaves that
 * ColourAt looks up in four weighted bands. A setting has to appear in Tracks, CopyFrom,
 * GetSaveSize, Save, Load and ScriptSet alike, and Save and Load must keep the same order.
 */
#include "textures/QorTextureMarble3D.h"

#include "command/QorScriptContext.h"
#include "textures/QorTextureChunkIO.h"
#include "textures/QorTextureMath.h"
#include "textures/QorTextureScript.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

struct Point {
    double x;
    double y;
    double z;
};

// The stone turbulence; firstZ is the z offset of the first sample (marble 10.8, granite 20.8).
Point Displace(const Point& p, double strength, int32_t depth, double firstZ) {
    Point q = p;
    // The negated test also catches a strength that is not a number, so such a value leaves the
    // point undisplaced instead of spreading into the colour.
    if (!(strength > 1e-7))
        return q;
    const int32_t octaves = std::min(depth, QorNoise::kMaxOctaves);
    // Each octave reads the noise at the original p and adds to q, so no octave feeds into the
    // next. With strength 0.2, octave i = 3 samples at 8 times the point and adds 0.025 times the
    // noise. A depth of 0 or below runs no octave.
    for (int32_t i = 0; i < octaves; ++i) {
        const double s = std::ldexp(1.0, i);
        const double d = strength * std::ldexp(1.0, -i);
        // The three axes read the noise at different offsets; with the same offset they would all
        // get the same shift and the point could move only along the diagonal. Changing an offset
        // changes the pattern of existing textures.
        q.x += d * QorNoise::Noise3D(s * p.x + 10.2, s * p.y + 10.5, s * p.z + firstZ, false);
        q.y += d * QorNoise::Noise3D(s * p.x, s * p.y, s * p.z, false);
        q.z += d * QorNoise::Noise3D(s * p.x + 20.2, s * p.y + 20.5, s * p.z + 20.8, false);
    }
    return q;
}

// (1 - k) · own + k · other in r, g and b, in single precision; the alpha of own.
QorColor Mix(const QorColor& own, const QorColor& other, double k) {
    const auto kf = static_cast<float>(k);
    return QorColor((1.0f - kf) * own.r + kf * other.r, (1.0f - kf) * own.g + kf * other.g,
                    (1.0f - kf) * own.b + kf * other.b, own.a);
}

constexpr float kTwoPi = static_cast<float>(2.0 * std::numbers::pi);
constexpr const char* kIndexExpected = "Index expected.";
constexpr const char* kMarbleInvalidIndex = "Invalid index value.";

} // namespace

QorTextureMarble3D::QorTextureMarble3D(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureMarble3D::~QorTextureMarble3D() = default;

// The list holds the addresses of this object's own fields, so it has to be built by the object
// whose values the tracks are to drive. The default colours and numbers repeat the initial values
// of the fields in the class; change both together.
QorTextureTrackList QorTextureMarble3D::Tracks() {
    QorTextureTrackList tracks;
    QorTextureTracks::AppendColour(tracks, "Marble", marbleColour, QorColor(0.8f, 0.95f, 1.0f, 1.0f));
    QorTextureTracks::AppendColour(tracks, "Vein", veinColour, QorColor(0.5f, 0.7f, 0.9f, 1.0f));
    tracks.push_back({"Vein Size", QorController::kTypeDouble, &veinSize, 0.0, 10.0, 0.1, 2593, 2564});
    tracks.push_back({"Vein Power", QorController::kTypeDouble, &veinPower, 0.0, 10.0, 2.0, 1851, 2561});
    tracks.push_back({"Turbulence Strength", QorController::kTypeDouble, &turbulenceStrength, 0.0, 1.0, 0.2, 2577, 2562});
    tracks.push_back({"Turbulence Depth", QorController::kTypeInt, &turbulenceDepth, 0.0, 20.0, 8.0, 2590, 2563});
    return tracks;
}

void QorTextureMarble3D::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    // The tracks are bound to this object's fields before the type test, so this happens even when
    // the other definition is of another type and no marble value is taken over.
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* marble = dynamic_cast<const QorTextureMarble3D*>(&other);
    if (marble == nullptr || marble == this)
        return;
    noise_.CopyFrom(marble->noise_);
    marbleColour = marble->marbleColour;
    veinColour = marble->veinColour;
    veinSize = marble->veinSize;
    veinPower = marble->veinPower;
    turbulenceStrength = marble->turbulenceStrength;
    turbulenceDepth = marble->turbulenceDepth;
}

QorTextureDefinition* QorTextureMarble3D::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureMarble3D(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

int32_t QorTextureMarble3D::GetSaveSize(int flags) const {
    // 68 = 8 for the chunk header + 2 colours of 16 + 3 doubles of 8 + 4 for the depth.
    return QorTextureDefinition::GetSaveSize(flags) + 68;
}

int QorTextureMarble3D::Save(uint8_t* buffer, int offset) const {
    // The class name in the call switches off virtual dispatch: the length written is that of the
    // fields saved below, even if a derived class reports a larger size.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_MARBLE_3D, QorTextureMarble3D::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = QorTextureChunkIO::WriteColour(buffer, offset, marbleColour);
    offset = QorTextureChunkIO::WriteColour(buffer, offset, veinColour);
    offset = QorChunk::WriteDouble(buffer, offset, veinSize);
    offset = QorChunk::WriteDouble(buffer, offset, veinPower);
    offset = QorChunk::WriteDouble(buffer, offset, turbulenceStrength);
    return QorChunk::WriteInt32(buffer, offset, turbulenceDepth);
}

int QorTextureMarble3D::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_MARBLE_3D))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The offset is tested only after the last read, which relies on each reader handing a
    // negative offset on. The reads go through the buffer limited to this chunk.
    next = QorTextureDefinition::Load(chunk, next);
    next = QorTextureChunkIO::ReadColour(chunk, next, marbleColour);
    next = QorTextureChunkIO::ReadColour(chunk, next, veinColour);
    next = QorChunk::ReadDouble(chunk, next, veinSize);
    next = QorChunk::ReadDouble(chunk, next, veinPower);
    next = QorChunk::ReadDouble(chunk, next, turbulenceStrength);
    next = QorChunk::ReadInt32(chunk, next, turbulenceDepth);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    // The answer is the chunk's stated end and not the offset reached, so that extra bytes behind
    // the known fields are stepped over.
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureMarble3D::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    if (context.MatchOption("marblecolor"))
        return SetColour(context, marbleColour);
    if (context.MatchOption("veincolor"))
        return SetColour(context, veinColour);
    if (context.MatchOption("veinsize"))
        return SetFloat(context, veinSize);
    if (context.MatchOption("veinpower"))
        return SetFloat(context, veinPower);
    if (context.MatchOption("turbulence"))
        return SetFloat(context, turbulenceStrength);
    if (context.MatchOption("turbulencedepth"))
        return SetInt(context, turbulenceDepth);
    return 0;
}

QorColor QorTextureMarble3D::Evaluate(double u, double v) const {
    return Evaluate3D(u, v, 0.5);
}

QorColor QorTextureMarble3D::Evaluate3D(double u, double v, double w) const {
    const Point q = Displace({u, v, w}, turbulenceStrength, turbulenceDepth, 10.8);
    // One full cycle of veins spans veinSize in the coordinate sum: with 0.1, a sum of 0.325 gives
    // 3.25 and so t = 0.25. Fraction gives 1 and not 0 for a sum of 0, which does not show, as the
    // sine has the same value at both ends of its cycle apart from rounding.
    const auto t = static_cast<float>(QorTextureMath::Fraction((q.x + q.y + q.z) / veinSize));
    const float s = (std::sin(t * kTwoPi) + 1.0f) * 0.5f;
    // f is the share of the marble colour. At t = 0.25, s is 1 and the colour is pure marble; at t
    // = 0.75, s is 0 and it is pure vein for a power above 0. At t = 0.5, s is 0.5 and a power of
    // 2 leaves 0.25 marble, so a higher power widens the veins.
    const float f = std::pow(s, static_cast<float>(veinPower));
    return QorColor(f * marbleColour.r + (1.0f - f) * veinColour.r, f * marbleColour.g + (1.0f - f) * veinColour.g,
                    f * marbleColour.b + (1.0f - f) * veinColour.b, marbleColour.a);
}

QorTextureGranite3D::QorTextureGranite3D(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureGranite3D::~QorTextureGranite3D() = default;

QorTextureTrackList QorTextureGranite3D::Tracks() {
    // The same four colours as the initial values of the colour array in the class; the two lists
    // have to be changed together.
    static const QorColor kDefaults[kBands] = {QorColor(0.72f, 0.5f, 0.45f, 1.0f), QorColor(0.77f, 0.68f, 0.6f, 1.0f),
                                               QorColor(0.85f, 0.75f, 0.72f, 1.0f),
                                               QorColor(0.74f, 0.65f, 0.57f, 1.0f)};
    QorTextureTrackList tracks;
    for (int32_t i = 0; i < kBands; ++i)
        QorTextureTracks::AppendColour(tracks, QorString(("Granite " + std::to_string(i + 1)).c_str()), colour[i],
                                       kDefaults[i]);
    // The weight edits sit at the end of the colour rows.
    constexpr int32_t kWeightIds[kBands][2] = {{2601, 2565}, {2602, 2566}, {1007, 2567}, {1468, 2569}};
    for (int32_t i = 0; i < kBands; ++i)
        tracks.push_back({QorString(("Weight " + std::to_string(i + 1)).c_str()), QorController::kTypeDouble,
                          &weight[i], 0.01, 10.0, 1.0, kWeightIds[i][0], kWeightIds[i][1]});
    tracks.push_back({"Noise Size", QorController::kTypeDouble, &noiseSize, 0.0, 100.0, 10.0, 2607, 2608});
    tracks.push_back({"Noise Depth", QorController::kTypeInt, &noiseDepth, 0.0, 20.0, 8.0, 2603, 2604});
    tracks.push_back({"Blend Ratio", QorController::kTypeDouble, &blendRatio, 0.0, 1.0, 0.1, 1852, 2570});
    tracks.push_back({"Value Power", QorController::kTypeDouble, &valuePower, 0.0, 10.0, 1.0, 2605, 2606});
    tracks.push_back({"Turbulence Strength", QorController::kTypeDouble, &turbulenceStrength, 0.0, 1.0, 0.2, 2577, 2562});
    tracks.push_back({"Turbulence Depth", QorController::kTypeInt, &turbulenceDepth, 0.0, 20.0, 8.0, 2590, 2563});
    return tracks;
}

void QorTextureGranite3D::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    // Bound here for the same reason as in the marble: Tracks lists addresses inside this object,
    // not inside the one copied from.
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* granite = dynamic_cast<const QorTextureGranite3D*>(&other);
    if (granite == nullptr || granite == this)
        return;
    noise_.CopyFrom(granite->noise_);
    std::copy(std::begin(granite->colour), std::end(granite->colour), colour);
    std::copy(std::begin(granite->weight), std::end(granite->weight), weight);
    noiseSize = granite->noiseSize;
    noiseDepth = granite->noiseDepth;
    blendRatio = granite->blendRatio;
    valuePower = granite->valuePower;
    turbulenceStrength = granite->turbulenceStrength;
    turbulenceDepth = granite->turbulenceDepth;
}

QorTextureDefinition* QorTextureGranite3D::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureGranite3D(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

int32_t QorTextureGranite3D::GetSaveSize(int flags) const {
    // 144 = 8 for the chunk header + 4 colours of 16 + 4 weights of 8 + 4 further doubles of 8 + 2
    // depths of 4.
    return QorTextureDefinition::GetSaveSize(flags) + 144;
}

int QorTextureGranite3D::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_GRANITE_3D, QorTextureGranite3D::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    for (const QorColor& c : colour)
        offset = QorTextureChunkIO::WriteColour(buffer, offset, c);
    for (double value : weight)
        offset = QorChunk::WriteDouble(buffer, offset, value);
    offset = QorChunk::WriteDouble(buffer, offset, noiseSize);
    offset = QorChunk::WriteInt32(buffer, offset, noiseDepth);
    offset = QorChunk::WriteDouble(buffer, offset, blendRatio);
    offset = QorChunk::WriteDouble(buffer, offset, valuePower);
    offset = QorChunk::WriteDouble(buffer, offset, turbulenceStrength);
    return QorChunk::WriteInt32(buffer, offset, turbulenceDepth);
}

int QorTextureGranite3D::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_GRANITE_3D))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorTextureDefinition::Load(chunk, next);
    // The arrays are read whole, first the four colours and then the four weights, exactly as Save
    // writes them; they are not interleaved by band.
    for (QorColor& c : colour)
        next = QorTextureChunkIO::ReadColour(chunk, next, c);
    for (double& value : weight)
        next = QorChunk::ReadDouble(chunk, next, value);
    next = QorChunk::ReadDouble(chunk, next, noiseSize);
    next = QorChunk::ReadInt32(chunk, next, noiseDepth);
    next = QorChunk::ReadDouble(chunk, next, blendRatio);
    next = QorChunk::ReadDouble(chunk, next, valuePower);
    next = QorChunk::ReadDouble(chunk, next, turbulenceStrength);
    next = QorChunk::ReadInt32(chunk, next, turbulenceDepth);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureGranite3D::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    int32_t index = 0;
    if (context.MatchOption("color")) {
        // The index goes straight into the array below, so this relies on GetIndex accepting only
        // 0 to kBands - 1. A refused index ends the command with -1 before any value is read.
        if (!GetIndex(context, kBands, kIndexExpected, kMarbleInvalidIndex, index))
            return -1;
        return SetColour(context, colour[index]);
    }
    if (context.MatchOption("weight")) {
        if (!GetIndex(context, kBands, kIndexExpected, kMarbleInvalidIndex, index))
            return -1;
        return SetFloat(context, weight[index]);
    }
    if (context.MatchOption("noisesize"))
        return SetFloat(context, noiseSize);
    if (context.MatchOption("noisedepth"))
        return SetInt(context, noiseDepth);
    if (context.MatchOption("blendratio"))
        return SetFloat(context, blendRatio);
    if (context.MatchOption("valuepower"))
        return SetFloat(context, valuePower);
    if (context.MatchOption("turbulence"))
        return SetFloat(context, turbulenceStrength);
    if (context.MatchOption("turbulencedepth"))
        return SetInt(context, turbulenceDepth);
    return 0;
}

QorColor QorTextureGranite3D::Evaluate(double u, double v) const {
    return Evaluate3D(u, v, 0.5);
}

QorColor QorTextureGranite3D::Evaluate3D(double u, double v, double w) const {
    const Point q = Displace({u, v, w}, turbulenceStrength, turbulenceDepth, 20.8);
    // The sum starts at the middle value 0.5, and each octave halves its amplitude and doubles its
    // frequency: with noiseSize 10 the first three sample at 10, 20 and 40 times the displaced
    // point with factors 0.5, 0.25 and 0.125.
    double b = 0.5;
    double a = 1.0;
    double s = noiseSize;
    const int32_t octaves = std::min(noiseDepth, QorNoise::kMaxOctaves);
    for (int32_t i = 0; i < octaves; ++i) {
        b += 0.5 * a * QorNoise::Noise3D(s * q.x, s * q.y, s * q.z, false);
        a /= 2.0;
        s *= 2.0;
    }
    // Scaling by the sum of the weights puts a value of 0 to 1 on the scale of the band borders.
    // With four weights of 1 and no octave, b = 0.5 gives h = 2, the border of bands 2 and 3. The
    // value is not limited: below 0 it lands in band 1, above the sum in band 4. A negative b with
    // a fractional power gives a value that is not a number.
    return ColourAt((weight[0] + weight[1] + weight[2] + weight[3]) * std::pow(b, valuePower));
}

// Each border blends over a zone reaching (blend ratio / 2) · weight into each band, from the
// band's own colour at the zone's inner edge to the even mixture on the border.
QorColor QorTextureGranite3D::ColourAt(double h) const {
    const double r = blendRatio / 2.0;
    const double s1 = weight[0];
    const double s2 = s1 + weight[1];
    const double s3 = s2 + weight[2];
    if (h < s1) {
        // The first band has no lower border, so it is plain from its start up to inner. With
        // weight 1 and blend ratio 0.1, inner is 0.95 and h = 0.975 mixes in 0.025 · 0.5 / 0.05 =
        // 0.25 of the second colour. With ratio 0, inner equals s1 and the division by 0 below is
        // not reached.
        const double inner = s1 * (1.0 - r);
        if (h <= inner)
            return colour[0];
        return Mix(colour[0], colour[1], (h - inner) * 0.5 / (s1 - inner));
    }
    // Bands 2 and 3: the lower border, the plain middle, the upper border.
    const double starts[2] = {s1, s2};
    const double ends[2] = {s2, s3};
    for (int band = 1; band <= 2; ++band) {
        const double start = starts[band - 1];
        const double end = ends[band - 1];
        // Here h has already reached the band's start, so a band of weight 0 is passed over. A
        // value that is not a number fails this and the later comparisons too and ends at the last
        // colour.
        if (!(h < end))
            continue;
        const double lo = start + weight[band] * r;
        const double hi = start + weight[band] * (1.0 - r);
        // The share of the neighbour grows from 0 at lo to 0.5 at the border. From the other side
        // it reaches 0.5 as well, so r, g and b meet without a step; the alpha is the band's own
        // and may jump there.
        if (h < lo)
            return Mix(colour[band], colour[band - 1], (lo - h) * 0.5 / (lo - start));
        if (h <= hi)
            return colour[band];
        return Mix(colour[band], colour[band + 1], (h - hi) * 0.5 / (end - hi));
    }
    // The last band blends only at its lower border; everything above outer is plain, however
    // large h becomes.
    const double outer = s3 + weight[3] * r;
    if (h < outer)
        return Mix(colour[3], colour[2], (outer - h) * 0.5 / (outer - s3));
    return colour[3];
}
