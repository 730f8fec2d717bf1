#pragma once

#include <cstdint>
#include <vector>

class QorLightFX;

// The light-effect window's preview: one light in the middle of a small float image, over black or
// over a checker that shows how the effects blend. Kept apart from the window so that its cost is
// measured without a display.
namespace QorLightFXPreview {

// The image at the window's default size: its preview control less 2 pixels of frame each way.
constexpr int32_t kDefaultWidth = 200;
constexpr int32_t kDefaultHeight = 150;

// The checker: squares of this many pixels, the top-left one light.
constexpr int32_t kCheckerSquare = 10;
constexpr float kCheckerLight = 0.6f;
constexpr float kCheckerDark = 0.4f;

// The zoom list's entries ("50%" … "800%") and what each means; "100%" is chosen at first.
constexpr int32_t kZoomCount = 5;
constexpr const char* kZoomTexts[kZoomCount] = {"50%", "100%", "200%", "400%", "800%"};
constexpr double kZoomFactors[kZoomCount] = {0.5, 1.0, 2.0, 4.0, 8.0};
constexpr int32_t kDefaultZoom = 1;

// The factor of a zoom entry; 1 for no entry or one out of the list.
double ZoomFactor(int32_t index);

// Width × height points of red, green, blue and alpha: the background (checker or black, alpha 1)
// with the effects painted on it around the image's centre at full visibility. An empty image for
// a size below 1. Runs of rows are painted on helper threads as well; the call returns with all of
// them done, and the result is the same as painted in one piece.
// helpers: how many helper threads at most; below 0 one per further processor.
void Render(const QorLightFX& effects, double zoom, bool checker, int32_t width, int32_t height,
            std::vector<float>& image, int32_t helpers = -1);

} // namespace QorLightFXPreview
