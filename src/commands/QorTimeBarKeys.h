#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QorGlobal;

// Which frames of the scene carry a key, as the animation tool bar marks and searches them: a
// frame is keyed when a texture, material or the environment is animated there, the resources
// have a key there, or a node of the world has one.
namespace QorTimeBarKeys {

// The last frame a key search walks to.
constexpr int32_t kLastSearchFrame = 36000;

bool IsKeyTime(QorGlobal& global, double time);

// One flag per frame of first … last (none when last < first), the same as asking IsKeyTime of
// each, but with one walk of the node tree rather than one per frame.
std::vector<uint8_t> CollectKeyFrames(QorGlobal& global, int32_t first, int32_t last);

using KeyTest = std::function<bool(int32_t frame)>;

// Walks down from the frame before the current time to the truncated playback start; false when no
// keyed frame lies there.
bool FindPreviousKey(double current, double playbackStart, const KeyTest& isKey, int32_t& frame);
// Walks up from the frame after the current time to the truncated playback end (at most
// kLastSearchFrame); false when no keyed frame lies there.
bool FindNextKey(double current, double playbackEnd, const KeyTest& isKey, int32_t& frame);

} // namespace QorTimeBarKeys
