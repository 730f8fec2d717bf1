#pragma once

#include <cstdint>

class QorLightFX;

// Paints a light's post-process effects (glow with star spikes and noise, halo ring, lens-flare
// chain) into a float image. Lives with the renderer rather than with the settings because the
// glow noise comes from the textures' fractal noise.
namespace QorLightFXRender {

// The flare chain holds at most this many circles, whatever a script or file asked for.
constexpr int32_t kMaxFlareCircles = 64;

// Adds the light's glow, halo and flare to image (width × height points of four floats, rows from
// the top; only red, green and blue change) around the light at (fx · width, fy · height).
// visibility (0 .. 1) scales every effect with the settings' visibility multiplier; scale is 1
// for renders and the zoom of a preview. An effect whose centre lies outside the image paints
// the part of it that falls inside; a value that is not a finite number paints nothing.
void RenderEffects(const QorLightFX& effects, double fx, double fy, double visibility, double scale, int32_t width,
                   int32_t height, float* image);
// The same for the rows firstRow .. endRow - 1 of the image only: every point is painted on its
// own, so bands of one image may be painted at once on several threads.
void RenderEffectRows(const QorLightFX& effects, double fx, double fy, double visibility, double scale, int32_t width,
                      int32_t height, float* image, int32_t firstRow, int32_t endRow);

// The size share u (−1 < u < 1) of each circle of the flare chain, in order: a fixed sequence so
// that a flare looks the same in every frame.
class FlareSequence {
public:
    double Next();

private:
    int32_t seed_ = 1131;
};

} // namespace QorLightFXRender
