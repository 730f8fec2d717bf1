#pragma once

#include <cstdint>
#include <string>

class QorRenderSettings;

// Which frames a render walks and where each one goes.
namespace QorRenderFrames {

struct Range {
    int32_t first = 0;
    int32_t last = 0;
    // At least 1: a smaller step would never pass the last frame.
    int32_t by = 1;
};

// The settings' start, end and step, or the current time truncated towards zero for both ends
// of a single frame.
Range FromSettings(const QorRenderSettings& settings, double currentTime);

// folder + "/" (only for a folder that is not empty) + name, then ".avi" for the movie format,
// else "_" + the frame padded with zeros to five digits + "." + the format's extension.
std::string BuildOutputFileName(const std::string& folder, const std::string& name, int32_t format, int32_t frame);

// The name of the frame from the settings; an empty output folder stands for the data folder.
std::string BuildOutputFileName(const QorRenderSettings& settings, int32_t frame);

} // namespace QorRenderFrames
