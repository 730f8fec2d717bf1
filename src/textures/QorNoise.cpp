/*
 * Computes fractal noise in one to four dimensions from hashed lattice points, and keeps its
 * parameters as members driven by animation tracks. A Fractal function sums octaves of a Noise
 * function, which hashes the lattice points around the coordinate, optionally smooths them and
 * interpolates with cubics one axis at a time. The Noise functions use no members, so equal input
 * gives equal values. The tracks in table_ point at this object's members, so whatever replaces
 * the table (copying, loading, new control ids) must call BindTracks afterwards.
 */
#include "textures/QorNoise.h"

#include "core/QorChunkTags.h"
#include "textures/QorTextureTracks.h"

#include <algorithm>
#include <cstdlib>

namespace {

// 1 / 2^30: the hash's 31 bits scaled to (-1, 1].
constexpr double kLatticeScale = 1.0 / 1073741824.0;

// The lattice hash. Unsigned, so that every product and sum wraps in 32 bits as the values need;
// adding 1376312589 is subtracting 771171059 once the sign bit is masked off.
inline double Hash(uint32_t n) {
    // For n = 0 only the added constant is left, giving 1 - 1376312589 / 2^30, about -0.2818.
    const uint32_t x = n ^ (n << 13);
    // 31 bits: as a signed value it converts to double the fast way.
    const auto h = static_cast<int32_t>((x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu);
    return 1.0 - static_cast<double>(h) * kLatticeScale;
}

// x has the factor 1, so a step in x adds 1 to the index; the noise functions rely on this when
// they add i to a row's index. Distinct points may share an index: (1075927, 0) and (0, 1) do.
inline uint32_t Index2(uint32_t x, uint32_t y) {
    return x + 1075927u * y;
}
// The factor of y differs from Index2's, so the plane z = 0 is not the 2D lattice.
inline uint32_t Index3(uint32_t x, uint32_t y, uint32_t z) {
    return x + 125471u * y + 1467537u * z;
}
inline uint32_t Index4(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    return x + 1075927u * y + 102943853u * z + 1132382387u * w;
}

// The smoothing weights by the number of coordinates that differ: 2^-(dimension + m).
constexpr double kWeights1[2] = {1.0 / 2, 1.0 / 4};
// Each table adds up to 1 over its neighbourhood, so smoothing leaves a constant unchanged: here
// 1/4 + 4 · 1/8 + 4 · 1/16 = 1.
constexpr double kWeights2[3] = {1.0 / 4, 1.0 / 8, 1.0 / 16};
constexpr double kWeights3[4] = {1.0 / 8, 1.0 / 16, 1.0 / 32, 1.0 / 64};
constexpr double kWeights4[5] = {1.0 / 16, 1.0 / 32, 1.0 / 64, 1.0 / 128, 1.0 / 256};

// The smoothed value from the raw values around a point, raw(dx, …) for offsets -1 … 1. The static
// smoothed lattice functions and the noise grids share these, so both sum in the same order.
template <typename Raw> double SmoothSum1(Raw raw) {
    double sum = 0.0;
    for (int dx = -1; dx <= 1; ++dx)
        sum += kWeights1[std::abs(dx)] * raw(dx);
    return sum;
}
template <typename Raw> double SmoothSum2(Raw raw) {
    double sum = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += kWeights2[std::abs(dx) + std::abs(dy)] * raw(dx, dy);
    return sum;
}
template <typename Raw> double SmoothSum3(Raw raw) {
    double sum = 0.0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                sum += kWeights3[std::abs(dx) + std::abs(dy) + std::abs(dz)] * raw(dx, dy, dz);
    return sum;
}
template <typename Raw> double SmoothSum4(Raw raw) {
    double sum = 0.0;
    for (int dw = -1; dw <= 1; ++dw)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += kWeights4[std::abs(dx) + std::abs(dy) + std::abs(dz) + std::abs(dw)] * raw(dx, dy, dz, dw);
    return sum;
}

// A coordinate's cell (as unsigned, for wrapping neighbours) and its fraction.
struct Cell {
    uint32_t index;
    double t;
};
inline Cell CellOf(double c) {
    // Truncation is towards zero, so t takes the sign of c: 2.25 gives index 2 and t 0.25, -1.25
    // gives index -1 and t -0.25.
    const int32_t i = QorNoise::TruncateToInt32(c);
    return Cell{static_cast<uint32_t>(i), c - static_cast<double>(i)};
}

inline double Cubic(const double* v, double t) {
    return QorNoise::CubicInterpolate(v[0], v[1], v[2], v[3], t);
}

// Neighbour k (0 … 3) of a cell is the lattice point index - 1 + k; the smoothing grids hold the
// points index - 2 … index + 3, so point k sits at grid place k + 1.
constexpr uint32_t kBefore = 1;
constexpr uint32_t kGridBefore = 2;

} // namespace

QorNoise::QorNoise() {
    QorTextureTracks::Add(table_, Tracks());
}

QorNoise::~QorNoise() = default;

// The order matters: SetControlIds and CopyFrom pair control ids with tracks by position, and a
// track added here needs kTrackCount raised too.
QorTextureTrackList QorNoise::Tracks() {
    return {
        {"Amplitude", QorController::kTypeDouble, &amplitude, 0.0, 10.0, 1.0},
        {"Amplitude Ratio", QorController::kTypeDouble, &amplitudeRatio, 0.0, 10.0, 0.5},
        {"Frequency", QorController::kTypeDouble, &frequency, 0.0, 10.0, 1.0},
        {"Frequency Ratio", QorController::kTypeDouble, &frequencyRatio, 0.0, 10.0, 2.0},
        {"Threshold", QorController::kTypeDouble, &threshold, 0.0, 1.0, 0.0},
        {"Time", QorController::kTypeDouble, &time, -10000.0, 10000.0, 0.0},
        {"Depth", QorController::kTypeInt, &depth, 0.0, 16.0, 4.0},
        {"Smooth", QorController::kTypeBool, &smooth, 0.0, 1.0, 0.0},
        {"Time Animatable", QorController::kTypeBool, &timeAnimatable, 0.0, 1.0, 0.0},
    };
}

// ids holds an edit and a slider control id per track, in the order of Tracks. A table with
// another number of tracks is left as it is, since the loops index all kTrackCount of them.
void QorNoise::SetControlIds(const int32_t (&ids)[kTrackCount][2]) {
    if (table_.GetCount() != kTrackCount)
        return;
    bool same = true;
    for (int i = 0; i < kTrackCount; ++i)
        same = same && table_.GetAt(i)->GetEditControlId() == ids[i][0] &&
               table_.GetAt(i)->GetSliderControlId() == ids[i][1];
    if (same)
        return;
    // Tracks cannot change their ids: new ones take the old ones' keys and replace them.
    QorTextureTrackList tracks = Tracks();
    for (int i = 0; i < kTrackCount; ++i) {
        tracks[static_cast<size_t>(i)].editId = ids[i][0];
        tracks[static_cast<size_t>(i)].sliderId = ids[i][1];
    }
    // The new tracks are built aside, because the old ones must live until their contents have
    // been copied.
    QorAnimatable fresh;
    QorTextureTracks::Add(fresh, tracks);
    for (int i = 0; i < kTrackCount; ++i)
        fresh.GetAt(i)->CopyFrom(*table_.GetAt(i));
    table_.RemoveAll();
    table_.CopyFrom(fresh);
    BindTracks();
}

void QorNoise::BindTracks() {
    QorTextureTracks::Bind(table_, Tracks());
}

void QorNoise::CopyFrom(const QorNoise& other) {
    if (&other == this)
        return;
    table_.CopyFrom(other.table_);
    BindTracks();
    if (other.table_.GetCount() == kTrackCount) {
        int32_t ids[kTrackCount][2];
        for (int i = 0; i < kTrackCount; ++i) {
            ids[i][0] = other.table_.GetAt(i)->GetEditControlId();
            ids[i][1] = other.table_.GetAt(i)->GetSliderControlId();
        }
        // This must follow the table copy: when the ids differ, SetControlIds rebuilds the tracks
        // from the contents just copied. When they agree it returns at once.
        SetControlIds(ids);
    }
    amplitude = other.amplitude;
    amplitudeRatio = other.amplitudeRatio;
    frequency = other.frequency;
    frequencyRatio = other.frequencyRatio;
    threshold = other.threshold;
    time = other.time;
    depth = other.depth;
    smooth = other.smooth;
    timeAnimatable = other.timeAnimatable;
}

// The caller owns the returned object. Going through CopyFrom binds its tracks to its own members.
QorNoise* QorNoise::Clone() const {
    auto* copy = new QorNoise();
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorNoise::GetSaveSize(int flags) const {
    // 62 is six doubles (48), one int32 (4), two flag bytes (2) and 8 for the chunk header; a
    // value added to Save has to be counted here.
    return table_.GetSaveSize(flags) + 62;
}

int QorNoise::Save(uint8_t* buffer, int offset) const {
    // The qualified call takes this class's own size even where a derived class overrides
    // GetSaveSize, so the header describes just the bytes written here.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_NOISE, QorNoise::GetSaveSize(0));
    offset = table_.Save(buffer, offset);
    for (double value : {amplitude, amplitudeRatio, frequency, frequencyRatio, threshold, time})
        offset = QorChunk::WriteDouble(buffer, offset, value);
    offset = QorChunk::WriteInt32(buffer, offset, depth);
    offset = QorChunk::WriteUInt8(buffer, offset, smooth != 0 ? 1 : 0);
    return QorChunk::WriteUInt8(buffer, offset, timeAnimatable != 0 ? 1 : 0);
}

int QorNoise::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_NOISE))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = table_.Load(chunk, next);
    // The reads are chained and next is tested once after the last, which relies on a failed
    // read's negative offset being handed on. The values wait in locals, so a failure skips the
    // assignments below, though the table may already have changed.
    double values[6] = {};
    for (double& value : values)
        next = QorChunk::ReadDouble(chunk, next, value);
    int32_t loadedDepth = 0;
    uint8_t flags[2] = {};
    next = QorChunk::ReadInt32(chunk, next, loadedDepth);
    next = QorChunk::ReadUInt8(chunk, next, flags[0]);
    next = QorChunk::ReadUInt8(chunk, next, flags[1]);
    // Whatever the table read must drive these members, failure or not.
    BindTracks();
    if (next < 0)
        return QOR_LOAD_FAILED;
    amplitude = values[0];
    amplitudeRatio = values[1];
    frequency = values[2];
    frequencyRatio = values[3];
    threshold = values[4];
    time = values[5];
    depth = loadedDepth;
    smooth = flags[0];
    timeAnimatable = flags[1];
    // The end from the header, not next, so extra data at the end of the chunk is skipped.
    return header.end;
}

int32_t QorNoise::TruncateToInt32(double value) {
    // Converting a double outside the int32 range is undefined in C++, so such values get
    // INT32_MIN. The negated test catches NaN as well. The lower bound is one below INT32_MIN
    // because -2147483648.5 still truncates into range.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A cubic through v1 at t = 0 and v2 at t = 1, with v0 and v3 shaping the slopes. For 0, 1, 1, 0
// and t = 0.5: p = 0, q = -1, r = 1, result 1.25. It can overshoot its inputs, so noise values are
// not confined to -1 … 1.
double QorNoise::CubicInterpolate(double v0, double v1, double v2, double v3, double t) {
    const double p = (v3 - v2) - (v0 - v1);
    const double q = (v0 - v1) - p;
    const double r = v2 - v0;
    return ((p * t + q) * t + r) * t + v1;
}

// The lattice functions convert to unsigned first, so that the index arithmetic wraps instead of
// overflowing a signed int.
double QorNoise::Lattice1D(int32_t x) {
    return Hash(static_cast<uint32_t>(x));
}

double QorNoise::Lattice2D(int32_t x, int32_t y) {
    return Hash(Index2(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
}

double QorNoise::Lattice3D(int32_t x, int32_t y, int32_t z) {
    return Hash(Index3(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)));
}

double QorNoise::Lattice4D(int32_t x, int32_t y, int32_t z, int32_t w) {
    return Hash(
        Index4(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z), static_cast<uint32_t>(w)));
}

double QorNoise::SmoothLattice1D(int32_t x) {
    const auto ux = static_cast<uint32_t>(x);
    return SmoothSum1([ux](int dx) { return Hash(ux + static_cast<uint32_t>(dx)); });
}

double QorNoise::SmoothLattice2D(int32_t x, int32_t y) {
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    return SmoothSum2(
        [=](int dx, int dy) { return Hash(Index2(ux + static_cast<uint32_t>(dx), uy + static_cast<uint32_t>(dy))); });
}

double QorNoise::SmoothLattice3D(int32_t x, int32_t y, int32_t z) {
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    const auto uz = static_cast<uint32_t>(z);
    return SmoothSum3([=](int dx, int dy, int dz) {
        return Hash(
            Index3(ux + static_cast<uint32_t>(dx), uy + static_cast<uint32_t>(dy), uz + static_cast<uint32_t>(dz)));
    });
}

double QorNoise::SmoothLattice4D(int32_t x, int32_t y, int32_t z, int32_t w) {
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    const auto uz = static_cast<uint32_t>(z);
    const auto uw = static_cast<uint32_t>(w);
    return SmoothSum4([=](int dx, int dy, int dz, int dw) {
        return Hash(Index4(ux + static_cast<uint32_t>(dx), uy + static_cast<uint32_t>(dy),
                           uz + static_cast<uint32_t>(dz), uw + static_cast<uint32_t>(dw)));
    });
}

// The four lattice values around the cell, then one cubic. Smoothed values come from a grid of
// the raw values that each smoothing shares with its neighbours, so no hash is computed twice.
double QorNoise::Noise1D(double x, bool smooth) {
    const Cell cx = CellOf(x);
    double v[4];
    if (!smooth) {
        for (uint32_t i = 0; i < 4; ++i)
            v[i] = Hash(cx.index + i - kBefore);
    } else {
        // For x = 2.25 the grid holds points 0 … 5 and v the smoothed points 1 … 4; v[0] is drawn
        // from raw[0] … raw[2].
        double raw[6];
        for (uint32_t i = 0; i < 6; ++i)
            raw[i] = Hash(cx.index + i - kGridBefore);
        for (int i = 0; i < 4; ++i)
            v[i] = SmoothSum1([&](int dx) { return raw[i + 1 + dx]; });
    }
    return Cubic(v, cx.t);
}

double QorNoise::Noise2D(double x, double y, bool smooth) {
    const Cell cx = CellOf(x);
    const Cell cy = CellOf(y);
    double v[4][4];
    if (!smooth) {
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t row = Index2(cx.index - kBefore, cy.index + j - kBefore);
            for (uint32_t i = 0; i < 4; ++i)
                v[j][i] = Hash(row + i);
        }
    } else {
        // 36 hashes serve all 16 smoothed points, which would take 16 · 9 = 144 one by one.
        double raw[6][6];
        for (uint32_t j = 0; j < 6; ++j) {
            const uint32_t row = Index2(cx.index - kGridBefore, cy.index + j - kGridBefore);
            for (uint32_t i = 0; i < 6; ++i)
                raw[j][i] = Hash(row + i);
        }
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                v[j][i] = SmoothSum2([&](int dx, int dy) { return raw[j + 1 + dy][i + 1 + dx]; });
    }
    // Each row is reduced along x first, and the four results are then interpolated along y.
    double rows[4];
    for (int j = 0; j < 4; ++j)
        rows[j] = Cubic(v[j], cx.t);
    return Cubic(rows, cy.t);
}

double QorNoise::Noise3D(double x, double y, double z, bool smooth) {
    const Cell cx = CellOf(x);
    const Cell cy = CellOf(y);
    const Cell cz = CellOf(z);
    double v[4][4][4];
    if (!smooth) {
        // The indices first, then the hashes in one flat loop, which the compiler vectorises.
        uint32_t index[64];
        for (uint32_t k = 0; k < 4; ++k)
            for (uint32_t j = 0; j < 4; ++j) {
                const uint32_t row = Index3(cx.index - kBefore, cy.index + j - kBefore, cz.index + k - kBefore);
                for (uint32_t i = 0; i < 4; ++i)
                    index[16 * k + 4 * j + i] = row + i;
            }
        // index was filled in the memory order of v[k][j][i], so entry n of one belongs to entry n
        // of the other.
        double* values = &v[0][0][0];
        for (int n = 0; n < 64; ++n)
            values[n] = Hash(index[n]);
    } else {
        uint32_t index[216];
        for (uint32_t k = 0; k < 6; ++k)
            for (uint32_t j = 0; j < 6; ++j) {
                const uint32_t row =
                    Index3(cx.index - kGridBefore, cy.index + j - kGridBefore, cz.index + k - kGridBefore);
                for (uint32_t i = 0; i < 6; ++i)
                    index[36 * k + 6 * j + i] = row + i;
            }
        double raw[6][6][6];
        double* values = &raw[0][0][0];
        for (int n = 0; n < 216; ++n)
            values[n] = Hash(index[n]);
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    v[k][j][i] =
                        SmoothSum3([&](int dx, int dy, int dz) { return raw[k + 1 + dz][j + 1 + dy][i + 1 + dx]; });
    }
    double planes[4];
    for (int k = 0; k < 4; ++k) {
        double rows[4];
        for (int j = 0; j < 4; ++j)
            rows[j] = Cubic(v[k][j], cx.t);
        planes[k] = Cubic(rows, cy.t);
    }
    return Cubic(planes, cz.t);
}

double QorNoise::Noise4D(double x, double y, double z, double w, bool smooth) {
    const Cell cx = CellOf(x);
    const Cell cy = CellOf(y);
    const Cell cz = CellOf(z);
    const Cell cw = CellOf(w);
    double v[4][4][4][4];
    if (!smooth) {
        uint32_t index[256];
        for (uint32_t l = 0; l < 4; ++l)
            for (uint32_t k = 0; k < 4; ++k)
                for (uint32_t j = 0; j < 4; ++j) {
                    const uint32_t row = Index4(cx.index - kBefore, cy.index + j - kBefore, cz.index + k - kBefore,
                                                cw.index + l - kBefore);
                    for (uint32_t i = 0; i < 4; ++i)
                        index[64 * l + 16 * k + 4 * j + i] = row + i;
                }
        double* values = &v[0][0][0][0];
        for (int n = 0; n < 256; ++n)
            values[n] = Hash(index[n]);
    } else {
        // The grid has 6^4 = 1296 values; smoothing the 256 points separately would take 256 · 81
        // = 20736 hashes.
        double raw[6][6][6][6];
        for (uint32_t l = 0; l < 6; ++l)
            for (uint32_t k = 0; k < 6; ++k)
                for (uint32_t j = 0; j < 6; ++j) {
                    const uint32_t row = Index4(cx.index - kGridBefore, cy.index + j - kGridBefore,
                                                cz.index + k - kGridBefore, cw.index + l - kGridBefore);
                    for (uint32_t i = 0; i < 6; ++i)
                        raw[l][k][j][i] = Hash(row + i);
                }
        for (int l = 0; l < 4; ++l)
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        v[l][k][j][i] = SmoothSum4([&](int dx, int dy, int dz, int dw) {
                            return raw[l + 1 + dw][k + 1 + dz][j + 1 + dy][i + 1 + dx];
                        });
    }
    // The axes fold in the order x, y, z, w: 64 + 16 + 4 + 1 = 85 cubics.
    double volumes[4];
    for (int l = 0; l < 4; ++l) {
        double planes[4];
        for (int k = 0; k < 4; ++k) {
            double rows[4];
            for (int j = 0; j < 4; ++j)
                rows[j] = Cubic(v[l][k][j], cx.t);
            planes[k] = Cubic(rows, cy.t);
        }
        volumes[l] = Cubic(planes, cz.t);
    }
    return Cubic(volumes, cw.t);
}

// Starts at the middle value 0.5 and adds one noise value per octave. With amplitude 1, ratio 0.5,
// frequency 1 and ratio 2, four octaves weigh 1, 0.5, 0.25 and 0.125 at frequencies 1, 2, 4 and 8.
// The result lies in 0 … 1.
template <typename Noise> double QorNoise::Fractal(Noise noise) const {
    double sum = 0.5;
    double a = amplitude;
    double f = frequency;
    // The cap bounds the cost whatever depth was loaded; a depth of zero or less runs no octave
    // and leaves 0.5 plus the threshold.
    const int32_t octaves = std::min(depth, kMaxOctaves);
    for (int32_t i = 0; i < octaves; ++i) {
        sum += a * noise(f);
        a *= amplitudeRatio;
        f *= frequencyRatio;
    }
    sum += threshold;
    // Written as a negation so that a NaN sum also yields 0.
    if (!(sum >= 0.0))
        return 0.0;
    return sum > 1.0 ? 1.0 : sum;
}

double QorNoise::Fractal1D(double x) const {
    const bool s = smooth != 0;
    return Fractal([=](double f) { return Noise1D(f * x, s); });
}

double QorNoise::Fractal2D(double u, double v) const {
    const bool s = smooth != 0;
    // Time becomes the third coordinate and is not scaled by f, so all octaves move through the
    // noise at the same rate. Turning this on changes the pattern even at time 0, because Noise3D
    // uses another lattice index than Noise2D.
    if (timeAnimatable != 0) {
        const double t = time;
        return Fractal([=](double f) { return Noise3D(f * u, f * v, t, s); });
    }
    return Fractal([=](double f) { return Noise2D(f * u, f * v, s); });
}

double QorNoise::Fractal3D(double x, double y, double z) const {
    const bool s = smooth != 0;
    return Fractal([=](double f) { return Noise3D(f * x, f * y, f * z, s); });
}

// Here w is scaled by f like the other coordinates, unlike the time in Fractal2D.
double QorNoise::Fractal4D(double x, double y, double z, double w) const {
    const bool s = smooth != 0;
    return Fractal([=](double f) { return Noise4D(f * x, f * y, f * z, f * w, s); });
}
