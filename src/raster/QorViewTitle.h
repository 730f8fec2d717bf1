#pragma once

#include "core/QorString.h"

#include <cstdint>

struct QorViewEye;

// The texts a view shows and logs about itself.
namespace QorViewTitle {

// The title strip's caption: "EMPTY", "X-Y (Front)", …, "Camera: " + the camera's name, "Orbit:
// World Origin" without an orbit node. A camera or spotlight whose node is gone shows its kind
// alone ("Camera: ").
QorString GetTitle(int32_t type, const QorViewEye& eye);
// The source of a view's "Redraw" event: the pane index, " : " and the type's name ("None" for
// type 0, nothing for unknown types).
QorString GetRedrawSource(int32_t index, int32_t type);
// "<frames> (<rate> FPS)" with one decimal; a measured time of 0 or less shows the previous rate,
// which is updated otherwise.
QorString GetFrameText(int32_t frames, double seconds, double& rate);

} // namespace QorViewTitle
