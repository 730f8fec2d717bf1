#pragma once

#include "textures/QorPicture.h"

#include <cstdint>

// Area-averaging resample of a standard picture; used by the bitmap texture's "resample" word and
// for the smaller mipmap levels of BLP files.
namespace QorResample {

// Replaces the picture by one of newWidth × newHeight pixels, each the weighted mean of the source
// pixels its area covers, with alpha 255. Bytes are taken as byte / 255 and put back rounded, so
// that repeated resampling (level after level) keeps white white. A picture without pixels, a
// size that is not positive or above maxPixels, or memory that cannot be had leaves the picture as
// it is and answers false.
bool Resample(QorPicture& picture, int32_t newWidth, int32_t newHeight, int64_t maxPixels = kQorMaxPicturePixels);

} // namespace QorResample
