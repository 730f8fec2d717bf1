#pragma once

#include <cstdint>

// Services of the material parameter block that the material editor and the renderer call:
// the preview size, the subsurface-scattering fit of one colour channel and the number of
// subsurface sample points of a surface.

// The most subsurface sample points a surface is ever asked for. A mean free path of 0 would
// ask for infinitely many; the count is clamped here instead.
constexpr int32_t QOR_SUBSURFACE_POINTS_MAX = 1000000000;

// The preview's size in pixels for its size code: 0 → 16, 1 → 32, 2 → 64, 3 → 128, 4 → 256,
// any other code → 0.
int32_t GetPreviewSize(int32_t sizeCode);

// The reduced scattering coefficient σs′ and the absorption coefficient σa of one colour
// channel whose dipole diffuse reflectance is to be `reflectance`, for a material of index of
// refraction `ior` and mean free path `meanFreePath`. The reduced albedo is fitted in at most
// 4097 rounds and always ends clamped to 1e-14 … 0.99999999999999.
// Guards: an index of refraction that is not a positive finite number is taken as 1 (no
// boundary). A mean free path that is not positive gives infinite coefficients, the limit as it
// shrinks to 0 (and then GetSubsurfacePointCount asks for QOR_SUBSURFACE_POINTS_MAX).
void FitSubsurfaceChannel(double ior, double meanFreePath, double reflectance, double& scattering, double& absorption);

// The number of subsurface sample points for a surface of the given area: per colour channel
// area / (π·ℓ²) with ℓ the channel's stored mean free path, truncated toward zero; the largest of
// the three. A channel whose count is infinite, not a number or above QOR_SUBSURFACE_POINTS_MAX
// (ℓ = 0 among them) counts as QOR_SUBSURFACE_POINTS_MAX. An area that is not positive gives 0.
int32_t GetSubsurfacePointCount(double area, float meanFreePathRed, float meanFreePathGreen, float meanFreePathBlue);
