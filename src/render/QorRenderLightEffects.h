#pragma once

#include "core/QorVector.h"

#include <cstdint>
#include <functional>

class QorRenderContext;

// The light-effects pass: after the glow, every light of the frame that lies in front of the
// camera gets its glow, halo and flare painted around its image position, faded by how much of it
// the scene hides.
namespace QorRenderLightEffects {

// Rings and steps of the visibility test: 360 shadow rays from the camera to points of a disc of
// the effects' size around the light, facing the camera.
constexpr int32_t kVisibilityRings = 10;
constexpr int32_t kVisibilitySteps = 36;

// The share of the disc of radius size around the light (camera-space position) that the camera
// sees: 1 with nothing in the way, 0 with every ray blocked. Traced on the context's own thread.
double MeasureVisibility(QorRenderContext& context, const QorVector& position, double size);

// Whether the effects of a light at the camera-space position have a place on the image; when so,
// fx and fy receive it as fractions of the grid.
bool PlaceOnImage(const QorRenderContext& context, const QorVector& position, int32_t gridWidth, int32_t gridHeight,
                  double& fx, double& fy);

// Paints the effects of every light of the context's frame into image (4 floats a point,
// gridWidth × gridHeight points). progress (may be empty) hears i / n after each light painted.
void RenderAll(QorRenderContext& context, float* image, int32_t gridWidth, int32_t gridHeight,
               const std::function<void(double)>& progress);

} // namespace QorRenderLightEffects
