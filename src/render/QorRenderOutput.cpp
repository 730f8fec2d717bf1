/*
 * Turns the colour image into a file or a movie frame, choosing the route by the format of the
 * name. HDR and EXR copy the floats row by row, while the other formats go through PackPixels,
 * which clamps them first. Both routes drop the extra last column and row of the point grid.
 */
#include "render/QorRenderOutput.h"

#include "core/QorColor.h"
#include "platform/QorReplacedFiles.h"
#include "render/QorRenderImages.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorVideoFile.h"

#include <cstring>

std::vector<uint32_t> QorRenderOutput::PackPixels(QorRenderImages& images) {
    const int32_t w = images.GetWidth();
    const int32_t h = images.GetHeight();
    std::vector<uint32_t> pixels;
    if (w < 1 || h < 1)
        return pixels;
    const std::vector<float>& colour = images.GetImage(0);
    pixels.resize(static_cast<size_t>(w) * h);
    for (int32_t row = 0; row < h; ++row) {
        for (int32_t col = 0; col < w; ++col) {
            // The source rows are w + 1 points long and the packed rows w: at width 320, row 1
            // starts at point 321 but at pixel 320.
            const float* p = &colour[(static_cast<size_t>(row) * (w + 1) + col) * 4];
            QorColor c(p[0], p[1], p[2], p[3]);
            // Rendered values may lie outside the displayable range, so they are clamped before
            // being packed into the integer channels.
            c.Clamp();
            pixels[static_cast<size_t>(row) * w + col] = c.ToARGB();
        }
    }
    return pixels;
}

bool QorRenderOutput::SaveImage(const std::string& name, QorRenderImages& images, QorVideoFile* video) {
    const int32_t w = images.GetWidth();
    const int32_t h = images.GetHeight();
    if (w < 1 || h < 1)
        return false;
    const int format = QorImageIO::GetFormatOfPath(name);
    // A movie is written in place as its frames come, not replaced as a whole: it is not noted.
    if (format != QorImageIO::FORMAT_AVI)
        QorReplacedFiles::NoteWrite(name);
    if (format == QorImageIO::FORMAT_HDR || format == QorImageIO::FORMAT_EXR) {
        QorHdrPicture picture;
        if (!picture.Allocate(w, h))
            return false;
        const std::vector<float>& colour = images.GetImage(0);
        // Copied a row at a time because the rows differ in length; one copy of the whole block
        // would shift each row by a further point.
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(picture.At(0, row), &colour[static_cast<size_t>(row) * (w + 1) * 4],
                        static_cast<size_t>(w) * 4 * sizeof(float));
        return format == QorImageIO::FORMAT_HDR ? QorImageIO::WriteRadiance(name, picture)
                                                : QorImageIO::WriteEXR(name, picture);
    }
    std::vector<uint32_t> pixels = PackPixels(images);
    // The movie belongs to the caller, who passes it open for each frame; without one the frame
    // counts as not written.
    if (format == QorImageIO::FORMAT_AVI)
        return video != nullptr && video->WriteFrame(pixels.data(), w, h);
    QorPicture picture;
    picture.width = w;
    picture.height = h;
    picture.pixels = std::move(pixels);
    return QorImageIO::SaveImage(name, picture);
}
