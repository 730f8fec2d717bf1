#pragma once

#include <cstdint>

class QorRenderSettings;

// The glow pass: the glow that shading reported spreads from each glowing pixel over a square
// window around it, weighted by a decay with the distance. It reads only the work copy and the
// glow image, so rows may run in any order.
namespace QorRenderGlow {

// The render settings the pass reads, taken once when it starts.
struct Settings {
    double size = 4.0; // window radius in percent of the grid width
    double intensity = 1.0;
    double sourceColor = 0.0;   // share of the source's own colour, percent
    bool sourceMod = true;      // weight by the source's brightness
    bool sourceExclude = false; // glowing pixels receive glow only by what they do not cover
    int32_t decayType = 3;

    static Settings From(const QorRenderSettings& settings);
};

// The pixel (column, row) of out from work and glow (4 floats a point, gridWidth × gridHeight
// points): the work pixel plus the glow of every source in its window; alpha that of the work
// pixel. Only red, green and blue take part.
void GlowPixel(const float* work, const float* glow, float* out, int32_t gridWidth, int32_t gridHeight, int32_t column,
               int32_t row, const Settings& settings);

// The decay factor at the distance d (in window radii): 1 − √d, 1 − d, 1 − d², the shifted
// exponential, the sphere √(1 − d²), or 1 for none and unknown types.
double Decay(int32_t type, double d);

} // namespace QorRenderGlow
