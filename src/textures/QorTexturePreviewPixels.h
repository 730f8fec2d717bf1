#pragma once

#include "core/QorColor.h"

#include <cstdint>

class QorTexture;

// How a texture is drawn into the editors' preview pixels: 2D textures flat, 3D and derived ones
// on a lit sphere of radius 0.45 centred in the square, seen through a tile multiplier.
namespace QorTexturePreviewPixels {

// The coordinate of pixel `pixel` of a `size`-pixel row cut into `tiles` tiles: the fraction of
// pixel / (size div tiles), the tile width being at least 1 pixel, so a preview narrower than its
// tile count still ends.
double TileCoordinate(int32_t pixel, int32_t size, int32_t tiles);

// The colour of a 3D or derived texture on the sphere at (u, v) of the square, s being the tile
// factor: opaque black outside the disc; inside, the texture's 3D colour at the sphere point
// rotated and scaled by s, each component taken modulo 1, shaded by 0.4 + 0.6 max(0, n . l) with
// the light (1, -1, -1).
QorColor RenderSpherePixel(const QorTexture& texture, double u, double v, double s);

// The point the sphere pixel looks up, for the tests; false outside the disc.
bool SpherePoint(double u, double v, double s, double& x, double& y, double& z, double& shade);

// 2D (dimension 1): the filtered colour at (u, v); anything else: the sphere at (su, sv) with
// factor s.
QorColor TexturePixel(const QorTexture& texture, int32_t dimension, double u, double v, double su, double sv, double s);

// 0xAARRGGBB of the colour, each component clamped to 0..1.
uint32_t Pack(const QorColor& colour);

} // namespace QorTexturePreviewPixels
