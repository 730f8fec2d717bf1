#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QorRenderImages;
class QorVideoFile;

// The output of a finished frame: the first width × height points of the colour image, written
// as the file format the name's extension names, or as the next frame of a movie.
namespace QorRenderOutput {

// The colour image clamped and packed into 32-bit pixels, rows from the top.
std::vector<uint32_t> PackPixels(QorRenderImages& images);

// Radiance HDR and OpenEXR take the floats as they are; ".avi" becomes the next frame of video
// (nothing without one); any other name goes to the image writers, which decide by the
// extension. False when nothing was written. An image file is noted as replaced
// (QorReplacedFiles) before it is written, which throws when memory runs out.
bool SaveImage(const std::string& name, QorRenderImages& images, QorVideoFile* video);

} // namespace QorRenderOutput
