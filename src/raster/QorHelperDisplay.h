#pragma once

#include "core/QorColor.h"

#include <cstdint>

class QorCamera;
class QorLight;
class QorViewPrimitives;
class QorWorldNode;
struct QorOverlayScene;

// How the overlay pass shows lights and cameras: an icon at the node, the line to its target, the cones
// of a spot light, the frustum and focus of a camera. The figures are QorHelperFigures', which picking
// tests too. With commands and the preference "Show Objects for Lights and Cameras" the icons are shaded
// gizmo meshes (bulb, spot body, camera body) of a constant size on the screen; otherwise a light shows
// a cross and a camera a point.
namespace QorHelperDisplay {

// Colour scheme elements.
constexpr int kLights = 4;
constexpr int kCameras = 5;
constexpr int kSelectedItem = 9;
// Half the light cross's bars, in pixels.
constexpr double kCrossPixels = 16.0;
// The icon meshes are this fraction of the view's gizmo scale, in shape units.
constexpr double kIconScale = 0.04;
// The penumbra is drawn darker than the cone.
constexpr float kPenumbraShade = 0.75f;

// Colour A (icon, cones, frustum) and B (target and focus lines) of a highlight state.
QorColor IconColor(const QorOverlayScene& scene, int element, int32_t highlight);
QorColor TargetColor(const QorOverlayScene& scene, int element, int32_t highlight);

void DrawLightHelper(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                     const QorLight& light, int32_t highlight);
void DrawCameraHelper(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                      const QorCamera& camera, int32_t highlight);

} // namespace QorHelperDisplay
