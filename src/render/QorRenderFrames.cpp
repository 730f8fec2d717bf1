/*
 * Works out which frames a render covers and the file name of each. FromSettings reduces the
 * settings and current time to first, last and step. The settings overload of BuildOutputFileName
 * looks up the folder, name and format and hands them to the other overload, which only joins text
 * and touches no disk.
 */
#include "render/QorRenderFrames.h"

#include "platform/QorPaths.h"
#include "render/QorRenderSettings.h"
#include "textures/QorImageIO.h"

#include <cmath>

QorRenderFrames::Range QorRenderFrames::FromSettings(const QorRenderSettings& settings, double currentTime) {
    Range range;
    if (settings.GetSingleFrame()) {
        const double t = std::trunc(currentTime);
        // The test comes before the cast because converting a double outside the integer's range
        // is undefined; such times become frame 0, while 12.9 gives 12.
        const int32_t frame = std::isfinite(t) && std::fabs(t) < 2.0e9 ? static_cast<int32_t>(t) : 0;
        range.first = frame;
        range.last = frame;
    } else {
        range.first = settings.GetStartFrame();
        range.last = settings.GetEndFrame();
    }
    range.by = settings.GetByFrame() < 1 ? 1 : settings.GetByFrame();
    return range;
}

std::string QorRenderFrames::BuildOutputFileName(const std::string& folder, const std::string& name, int32_t format,
                                                 int32_t frame) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    if (format == QorImageIO::FORMAT_AVI)
        return path + ".avi";
    path += '_';
    // Adds one zero for each bound above the frame: 42 is below three of them and becomes 00042,
    // while 12345 gets none.
    for (int32_t bound : {10, 100, 1000, 10000}) {
        if (frame < bound)
            path += '0';
    }
    path += std::to_string(frame);
    return path + "." + QorImageIO::GetFormatExtension(format);
}

std::string QorRenderFrames::BuildOutputFileName(const QorRenderSettings& settings, int32_t frame) {
    std::string folder = settings.GetOutputFolder().ToStdString();
    if (folder.empty())
        folder = QorPaths::DataFolder();
    return BuildOutputFileName(folder, settings.GetFileName().ToStdString(), settings.GetFormat(), frame);
}
