/*
 * Computes a solid wood pattern: rings around an axis along w, shaded between vein and wood
 * colour, with small grain specks on top. Evaluation displaces the point with noise, turns its
 * distance from the centre into a ring coordinate, blends the two colours and then lays the specks
 * over them. The specks come from a table of random points drawn once per constructed object and
 * read-only from then on. That table is neither saved nor taken over by CopyFrom; Duplicate alone
 * passes it on.
 */
#include "textures/QorTextureWood3D.h"

#include "command/QorScriptContext.h"
#include "core/QorMath.h"
#include "textures/QorTextureChunkIO.h"
#include "textures/QorTextureMath.h"
#include "textures/QorTextureScript.h"

#include <cmath>

namespace {

// The three numbers are drawn in separate statements, which fixes their order. Depth is scaled by
// 0.005 so that the specks lie in a thin slab, and Evaluate3D must use the same factor.
std::shared_ptr<const std::vector<QorTextureWood3D::GrainPoint>> DrawGrainTable() {
    auto table = std::make_shared<std::vector<QorTextureWood3D::GrainPoint>>(QorTextureWood3D::kGrainTableSize);
    for (QorTextureWood3D::GrainPoint& p : *table) {
        const double a = QorMath::Random();
        const double b = QorMath::Random();
        const double c = QorMath::Random();
        p = {c, b, a * 0.005, 0.0};
    }
    return table;
}

// The number of specks a density gives: truncated, none below 1, at most kMaxGrains.
int32_t GrainCount(double density) {
    // Written as a negated test so that a density that is not a number gives no specks either.
    if (!(density >= 1.0))
        return 0;
    // Tested before the conversion, because casting a double too large for the integer type is
    // undefined. A density of 1000.7 passes both tests and gives 1000.
    if (density >= QorTextureWood3D::kGrainTableSize)
        return QorTextureWood3D::kMaxGrains;
    return static_cast<int32_t>(density);
}

} // namespace

QorTextureWood3D::QorTextureWood3D(QorTexture* owner) : QorTextureDefinition(owner, kTypeId), grain_(DrawGrainTable()) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureWood3D::~QorTextureWood3D() = default;

// The addresses and colour references belong to this object, so the list is bound again after each
// copy and load.
QorTextureTrackList QorTextureWood3D::Tracks() {
    QorTextureTrackList tracks;
    QorTextureTracks::AppendColour(tracks, "Wood", woodColour, QorColor(0.8f, 0.6f, 0.45f, 1.0f));
    QorTextureTracks::AppendColour(tracks, "Vein", veinColour, QorColor(0.25f, 0.18f, 0.04f, 1.0f));
    tracks.push_back({"Center U", QorController::kTypeDouble, &centreU, -10.0, 10.0, 0.5, 2573, 2576});
    tracks.push_back({"Center V", QorController::kTypeDouble, &centreV, -10.0, 10.0, 0.5, 2574, 2556});
    tracks.push_back({"Turbulence", QorController::kTypeDouble, &turbulence, 0.0, 1.0, 0.05, 2577, 2562});
    tracks.push_back({"Ring Size", QorController::kTypeDouble, &ringSize, 0.001, 10.0, 0.1, 1007, 2557});
    tracks.push_back({"Ring Randomness", QorController::kTypeDouble, &ringRandomness, 0.0, 2.0, 0.5, 1468, 2558});
    tracks.push_back({"Vein Power", QorController::kTypeDouble, &veinPower, 0.0, 4.0, 2.0, 1851, 2561});
    QorTextureTracks::AppendColour(tracks, "Grain", grainColour, QorColor(0.2f, 0.15f, 0.1f, 0.4f));
    tracks.push_back({"Grain Density", QorController::kTypeDouble, &grainDensity, 0.0, 10000.0, 1000.0, 1852, 2559});
    tracks.push_back({"Grain Size", QorController::kTypeDouble, &grainSize, 0.0, 0.1, 0.008, 2571, 2560});
    return tracks;
}

// The grain table is left alone: the target takes over the parameters but keeps its own speck
// positions.
void QorTextureWood3D::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* wood = dynamic_cast<const QorTextureWood3D*>(&other);
    if (wood == nullptr || wood == this)
        return;
    noise_.CopyFrom(wood->noise_);
    woodColour = wood->woodColour;
    veinColour = wood->veinColour;
    centreU = wood->centreU;
    centreV = wood->centreV;
    turbulence = wood->turbulence;
    ringSize = wood->ringSize;
    ringRandomness = wood->ringRandomness;
    veinPower = wood->veinPower;
    grainColour = wood->grainColour;
    grainDensity = wood->grainDensity;
    grainSize = wood->grainSize;
}

// The copy has the same parameters but draws its own grain table in the constructor, so its specks
// lie elsewhere.
QorTextureDefinition* QorTextureWood3D::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureWood3D(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// Unlike Clone, this keeps the look of the original by sharing its grain table, which can be
// shared because it is constant. The cast relies on the base class returning an object of this
// class.
QorTextureDefinition* QorTextureWood3D::Duplicate(QorTexture* owner) const {
    auto* copy = static_cast<QorTextureWood3D*>(QorTextureDefinition::Duplicate(owner));
    copy->grain_ = grain_;
    return copy;
}

// The 120 bytes are header 8, eight doubles 64 and three colours of 16 each.
int32_t QorTextureWood3D::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + 120;
}

int QorTextureWood3D::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_WOOD_3D, QorTextureWood3D::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = QorTextureChunkIO::WriteColour(buffer, offset, woodColour);
    offset = QorTextureChunkIO::WriteColour(buffer, offset, veinColour);
    for (double value : {centreU, centreV, turbulence, ringSize, ringRandomness, veinPower})
        offset = QorChunk::WriteDouble(buffer, offset, value);
    offset = QorTextureChunkIO::WriteColour(buffer, offset, grainColour);
    offset = QorChunk::WriteDouble(buffer, offset, grainDensity);
    return QorChunk::WriteDouble(buffer, offset, grainSize);
}

// The specks are not part of the chunk, so after loading they still lie where this object's
// constructor put them.
int QorTextureWood3D::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_TEXTURE_WOOD_3D))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorTextureDefinition::Load(chunk, next);
    next = QorTextureChunkIO::ReadColour(chunk, next, woodColour);
    next = QorTextureChunkIO::ReadColour(chunk, next, veinColour);
    for (double* value : {&centreU, &centreV, &turbulence, &ringSize, &ringRandomness, &veinPower})
        next = QorChunk::ReadDouble(chunk, next, *value);
    next = QorTextureChunkIO::ReadColour(chunk, next, grainColour);
    next = QorChunk::ReadDouble(chunk, next, grainDensity);
    next = QorChunk::ReadDouble(chunk, next, grainSize);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureWood3D::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    if (context.MatchOption("woodcolor"))
        return SetColour(context, woodColour);
    if (context.MatchOption("veincolor"))
        return SetColour(context, veinColour);
    struct FloatWord {
        const char* word;
        double* target;
    };
    // Built at each call rather than static, because it holds addresses of this object's members.
    const FloatWord first[] = {{"centeru", &centreU},
                               {"centerv", &centreV},
                               {"turbulence", &turbulence},
                               {"ringsize", &ringSize},
                               {"ringrandomness", &ringRandomness},
                               {"veinpower", &veinPower}};
    for (const FloatWord& f : first)
        if (context.MatchOption(f.word))
            return SetFloat(context, *f.target);
    if (context.MatchOption("graincolor"))
        return SetColour(context, grainColour);
    if (context.MatchOption("graindensity"))
        return SetFloat(context, grainDensity);
    if (context.MatchOption("grainsize"))
        return SetFloat(context, grainSize);
    return 0;
}

// The flat texture is the slice through the solid at w = 0.5.
QorColor QorTextureWood3D::Evaluate(double u, double v) const {
    return Evaluate3D(u, v, 0.5);
}

QorColor QorTextureWood3D::Evaluate3D(double u, double v, double w) const {
    // The undisplaced point is needed twice: for the noise of all rounds and for the specks, which
    // turbulence does not move.
    const double u0 = u;
    const double v0 = v;
    // Every round samples the undisplaced point; the noise is never smoothed here.
    if (turbulence > 1e-7) {
        // The strength halves while the frequency doubles: a turbulence of 0.05 gives 0.05, 0.025,
        // 0.0125 and 0.00625 at scales 1, 2, 4 and 8.
        double a = turbulence;
        double s = 1.0;
        for (int round = 0; round < 4; ++round) {
            u += a * QorNoise::Noise3D(s * u0 + 10.2, s * v0 + 10.5, s * w + 10.8, false);
            v += a * QorNoise::Noise3D(s * u0, s * v0, s * w, false);
            a *= 0.5;
            s *= 2.0;
        }
    }

    // The ring coordinate, its band and the jittered borders around it, in single precision.
    const auto r = static_cast<float>(std::sqrt((u - centreU) * (u - centreU) + (v - centreV) * (v - centreV)));
    // Distance counted in rings: 0.25 from the centre with ring size 0.1 gives 2.5, the middle of
    // ring 2. A ring size of 0 gives a value that is not finite, so t stays 1 and the plain wood
    // colour is shown.
    const float x = static_cast<float>(1.0 / ringSize) * r;
    float t = 1.0f;
    if (std::isfinite(x)) {
        double whole = 0.0;
        const auto f = static_cast<float>(QorTextureMath::Fraction(x, whole));
        // Unsigned, so that adding k wraps around instead of overflowing for very distant rings.
        const auto n = static_cast<uint32_t>(QorNoise::TruncateToInt32(whole));
        float b[4];
        for (uint32_t k = 0; k < 4; ++k)
            b[k] = static_cast<float>(QorNoise::SmoothLattice1D(static_cast<int32_t>(n + k))) *
                       static_cast<float>(ringRandomness) +
                   static_cast<float>(static_cast<int32_t>(k) - 1);
        // Jitter may push a border past the point, which then belongs to the neighbouring ring.
        // All three cases give the same ramp, from 0 at a ring's inner border to 1 at its outer
        // one. With borders -1 and 0.2, f = 0.1 gives 1 - 0.1 / 1.2, about 0.92.
        if (f < b[1])
            t = 1.0f - (b[1] - f) / (b[1] - b[0]);
        else if (f > b[2])
            t = (f - b[2]) / (b[3] - b[2]);
        else
            t = (f - b[1]) / (b[2] - b[1]);
        // Higher powers widen the vein: at power 2 the middle of a ring has t = 0.25, so three
        // quarters of its colour is vein. Power 0 makes t 1 and hides the veins.
        t = std::pow(t, static_cast<float>(veinPower));
    }
    // Alpha comes from the wood colour alone, and the specks below leave it unchanged.
    QorColor colour(t * woodColour.r + (1.0f - t) * veinColour.r, t * woodColour.g + (1.0f - t) * veinColour.g,
                    t * woodColour.b + (1.0f - t) * veinColour.b, woodColour.a);

    // Grain specks, blended one after the other in table order.
    const int32_t count = GrainCount(grainDensity);
    const double s2 = grainSize * grainSize;
    // The size test also protects the division by s2 in the loop.
    if (count > 0 && s2 > 0.0) {
        // The fractions repeat the speck pattern in every unit cell.
        const double gx = QorTextureMath::Fraction(u0);
        const double gy = QorTextureMath::Fraction(v0);
        // Squeezed into the same thin slab as the table. Going through a whole unit of w moves
        // this by less than 0.005, so a speck of size 0.008 stretches along w like a fibre.
        const double gz = QorTextureMath::Fraction(w) * 0.005;
        const GrainPoint* table = grain_->data();
        for (int32_t i = 0; i < count; ++i) {
            const double dx = table[i].x - gx;
            const double dy = table[i].y - gy;
            const double dz = table[i].z - gz;
            const double d2 = dx * dx + dy * dy + dz * dz;
            // Compares squared distances, which spares a root for each speck.
            if (d2 > s2)
                continue;
            // Strongest at the speck's centre and fading to 0 at its edge. Halfway out, with a
            // grain alpha of 0.4, it is (1 - 0.25) * 0.4 = 0.3.
            const auto k = static_cast<float>((1.0 - d2 / s2) * grainColour.a);
            colour.r = colour.r * (1.0f - k) + grainColour.r * k;
            colour.g = colour.g * (1.0f - k) + grainColour.g * k;
            colour.b = colour.b * (1.0f - k) + grainColour.b * k;
        }
    }
    return colour;
}
