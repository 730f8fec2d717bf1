#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QorColorScheme;

// The animation tool bar's time bar without a window: a frame ruler with key marks over an
// overview strip of the whole animation range, laid out in normalised coordinates (-1 … 1, y up),
// drawn into a 32-bit pixel buffer, and the mouse mapping and window rules that go with it.
namespace QorTimeBar {

// Colour scheme elements.
enum Element : int32_t {
    kBackground = 70,
    kText = 71,
    kAxis = 72,
    kFrameMark = 73,
    kCurrentMark = 74,
    kKeyMark = 75,
    kWholeRange = 76,
    kPlaybackRange = 77,
    kVisibleWindow = 78,
    kVisiblePlayback = 79,
};

// The widest window the ruler shows, in frames.
constexpr double kWindowFrames = 100.0;

struct State {
    double first = 0.0; // the visible window
    double last = 100.0;
    double start = 0.0; // the animation range
    double end = 100.0;
    double playbackStart = 0.0;
    double playbackEnd = 100.0;
    double current = 0.0;
};

struct Line {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double width = 1.0;
    bool dotted = false;
    int32_t element = kAxis;
};

// A frame mark of the ruler.
struct Mark {
    int32_t frame = 0;
    Line line;
};

struct Label {
    int32_t column = 0; // the pixel column the text is centred on
    std::string text;
};

struct Layout {
    int32_t width = 0;
    int32_t height = 0;
    // Ruler marks from the first visible frame up; none when the window's truncated ends meet.
    std::vector<Mark> marks;
    // The main axis, then the overview strip (whole range, visible window, playback range, visible
    // playback part when there is one, current frame), in drawing order.
    std::vector<Line> lines;
    std::vector<Label> labels;
};

constexpr size_t kMaxLabels = 256;

// keyed holds one flag per frame from the truncated first visible frame up (missing flags count
// as unkeyed). Nothing is laid out for an image narrower or lower than one pixel.
Layout LayOut(const State& state, int32_t width, int32_t height, const std::vector<uint8_t>& keyed);

// Fills the buffer (width × height of the layout, rows top first) with the background and draws the
// marks and lines; labels are left to the caller's text drawing.
void Render(const Layout& layout, const QorColorScheme& scheme, uint32_t* pixels);

// The bar-relative u (-1 … 1) of a pointer column, false when the column is not strictly inside
// left … right.
bool PointerToU(double x, double left, double right, double& u);
// The frame a left-button press at u sets.
double TimeAtU(double u, double first, double last);
// The window a right-button press at u shows: the whole range when it is at most 100 frames wide,
// else 100 frames about the pressed time, kept inside the range.
void ZoomAtU(double u, double start, double end, double& first, double& last);
// Moves the window inside the range after the range changed, keeping its width when it can.
void KeepWindowInside(double start, double end, double& first, double& last);

} // namespace QorTimeBar
