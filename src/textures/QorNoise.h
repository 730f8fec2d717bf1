#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>

// The fractal value-noise block of the procedural textures, and the noise functions they draw on.
// A lattice value in (-1, 1] is a pure integer hash of the lattice point (no table, no seed),
// optionally smoothed with its neighbours, and joined by a four-point cubic along each axis. The
// fractal sums add depth octaves of it around 0.5, add the threshold and clamp to [0, 1].
//
// Cells are found by truncating toward zero, not by flooring: below 0 the fraction runs over
// (-1, 0] and the cubic is extrapolated there, so the noise jumps at the negative integers and may
// leave (-1, 1]. Saved scenes and their pictures depend on it.
//
// Chunk 0x5300: header | parameter table 0x9000 | amplitude, amplitude ratio, frequency,
// frequency ratio, threshold, time f64 | depth i32 | smooth u8 | time animatable u8.
// Length = table size + 62.
//
// The noise functions are pure: any number of threads may call them at once. The static forms
// take the smooth choice as an argument, so that a texture never writes the block it holds while
// it is evaluated.
class QorNoise {
public:
    // Octaves beyond this are not summed: a depth set by script or file far beyond the track's 16
    // would stall the evaluating thread (the frequency overflows long before anyway).
    static constexpr int32_t kMaxOctaves = 256;

    // Defaults and the nine tracks "Amplitude" … "Time Animatable", in member order.
    QorNoise();
    QorNoise(const QorNoise&) = delete;
    QorNoise& operator=(const QorNoise&) = delete;
    virtual ~QorNoise();

    // The table's keys and every member.
    void CopyFrom(const QorNoise& other);
    // A new block, owned by the caller, filled by CopyFrom.
    QorNoise* Clone() const;
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // A chunk of another tag or version is skipped by its length and the block kept; damage fails
    // with the members as they were. The loaded tracks are bound to the members again by name.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    // Interpolated noise with the block's smooth flag.
    double Noise1D(double x) const { return Noise1D(x, smooth != 0); }
    double Noise2D(double x, double y) const { return Noise2D(x, y, smooth != 0); }
    double Noise3D(double x, double y, double z) const { return Noise3D(x, y, z, smooth != 0); }
    double Noise4D(double x, double y, double z, double w) const { return Noise4D(x, y, z, w, smooth != 0); }
    static double Noise1D(double x, bool smooth);
    static double Noise2D(double x, double y, bool smooth);
    static double Noise3D(double x, double y, double z, bool smooth);
    static double Noise4D(double x, double y, double z, double w, bool smooth);

    // Octave sums in [0, 1] (a sum that is not a number gives 0). Fractal2D is a slice of the 3D
    // noise at the unscaled time when time animatable is set.
    double Fractal1D(double x) const;
    double Fractal2D(double u, double v) const;
    double Fractal3D(double x, double y, double z) const;
    double Fractal4D(double x, double y, double z, double w) const;

    // Raw lattice values in (-1, 1]; the index arithmetic wraps in 32 bits.
    static double Lattice1D(int32_t x);
    static double Lattice2D(int32_t x, int32_t y);
    static double Lattice3D(int32_t x, int32_t y, int32_t z);
    static double Lattice4D(int32_t x, int32_t y, int32_t z, int32_t w);
    // Weighted means of the point and its neighbours within 1 in every coordinate, the weight
    // halving with each coordinate that differs.
    static double SmoothLattice1D(int32_t x);
    static double SmoothLattice2D(int32_t x, int32_t y);
    static double SmoothLattice3D(int32_t x, int32_t y, int32_t z);
    static double SmoothLattice4D(int32_t x, int32_t y, int32_t z, int32_t w);
    // Through v1 at t = 0 and v2 at t = 1, with the slope v2 - v0 at t = 0.
    static double CubicInterpolate(double v0, double v1, double v2, double v3, double t);
    // A coordinate truncated toward zero as a 32-bit integer; beyond the int range and for a value
    // that is not a number, INT32_MIN (what the processor's conversion gives).
    static int32_t TruncateToInt32(double value);

    // The edit-control and glider ids of the nine tracks in member order. The block declares them
    // 0; a dialog that shows it gives them its own, and they stay (copies take them along). The
    // tracks keep their keys.
    static constexpr int32_t kTrackCount = 9;
    void SetControlIds(const int32_t (&ids)[kTrackCount][2]);

    QorAnimatable& GetAnimatable() { return table_; }
    const QorAnimatable& GetAnimatable() const { return table_; }

    // Stored as given, without the tracks' limits.
    double amplitude = 1.0;
    double amplitudeRatio = 0.5;
    double frequency = 1.0;
    double frequencyRatio = 2.0;
    double threshold = 0.0;
    double time = 0.0;
    int32_t depth = 4;
    uint8_t smooth = 0;
    uint8_t timeAnimatable = 0;

private:
    // The nine tracks with this block's members.
    QorTextureTrackList Tracks();
    void BindTracks();
    // depth rounds of sum += a · noise(f), then the threshold and the clamp.
    template <typename Noise> double Fractal(Noise noise) const;

    QorAnimatable table_;
};
