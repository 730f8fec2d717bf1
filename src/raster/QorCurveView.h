#pragma once

#include "commands/QorAnimationChannels.h"
#include "core/QorColor.h"

#include <cstdint>
#include <string>
#include <vector>

class QorColorScheme;
class QorController;
class QorStructGrid;

// The animation editor's curve view without a window: the mapping between time and value, view
// coordinates (-1 … 1 across, y upwards) and pixels, and the software rendering of the grid with
// its labels, the curves of the chosen channels, their keys and tangent handles and the current-time
// bar into a w × h buffer of 0xAARRGGBB pixels, recording where every mark landed for picking.
class QorCurveView {
public:
    // Default view: time 10 and value 0 at the centre, 0.05 time and value units per pixel.
    static constexpr double kInitialOriginTime = 10.0;
    static constexpr double kInitialScale = 0.05;
    // Sampling steps of the curves in view units.
    static constexpr double kQualityLow = 0.05;
    static constexpr double kQualityMedium = 0.02;
    static constexpr double kQualityHigh = 0.005;
    // The label table never grows beyond this.
    static constexpr int32_t kMaxLabels = 1024;

    enum HitKind : int32_t { kHitKey = 1, kHitInTangent = 2, kHitOutTangent = 3, kHitCurve = 4 };
    enum SelectionKind : int32_t {
        kSelectNone = 0,
        kSelectKey = 1,
        kSelectInTangent = 2,
        kSelectOutTangent = 3,
        kSelectChannel = 4
    };
    enum KeyDisplay : int32_t { kKeysAlways = 0, kKeysNever = 1, kKeysActiveChannel = 2 };
    enum TangentDisplay : int32_t {
        kTangentsAlways = 0,
        kTangentsNever = 1,
        kTangentsActiveKeys = 2,
        kTangentsActiveCurve = 3
    };

    struct HitRecord {
        double x = 0.0;
        double y = 0.0;
        int32_t kind = 0;
        QorChannelHandle channel;
        // The key, or for a curve point the key that starts its segment.
        int32_t key = -1;
    };
    struct Label {
        int32_t x = 0;
        // 0 is the top row.
        int32_t y = 0;
        bool centred = false;
        std::string text;
    };
    // The animation grid record's fields the view reads.
    struct Grid {
        double timeStep = 1.0;
        double valueStep = 1.0;
        int32_t timeSubdivisions = 10;
        int32_t valueSubdivisions = 10;
        double axisWidth = 3.0;
        double gridWidth = 1.0;
        double subGridWidth = 1.0;
        static Grid From(const QorStructGrid& record);
    };
    // The "Animation Editor" colours of the interface scheme (elements 58 to 69).
    struct Colors {
        QorColor background{0.65f, 0.65f, 0.65f, 1.0f};
        QorColor text{0.15f, 0.15f, 0.3f, 1.0f};
        QorColor primaryAxes{0.2f, 0.2f, 0.2f, 1.0f};
        QorColor secondaryAxes{0.4f, 0.4f, 0.4f, 1.0f};
        QorColor subdivisionAxes{0.5f, 0.5f, 0.5f, 1.0f};
        QorColor timeBar{0.1f, 0.25f, 0.6f, 1.0f};
        QorColor selectedCurves{0.85f, 0.85f, 0.85f, 1.0f};
        QorColor keys{0.8f, 0.8f, 0.8f, 1.0f};
        QorColor selectedKeys{0.95f, 0.95f, 0.95f, 1.0f};
        QorColor tangentLines{0.0f, 0.6f, 0.8f, 1.0f};
        QorColor tangentEnds{0.0f, 0.6f, 0.8f, 1.0f};
        QorColor selectedTangentEnds{0.95f, 0.95f, 0.95f, 1.0f};
        static constexpr int kFirstElement = 58;
        static Colors From(const QorColorScheme& scheme);
    };
    struct Display {
        bool showGrid = true;
        bool showCoordinates = true;
        bool showInfinity = false;
        int32_t keys = kKeysAlways;
        int32_t tangents = kTangentsActiveKeys;
        double quality = kQualityHigh;
    };
    struct Selection {
        int32_t kind = kSelectNone;
        QorChannelHandle channel;
        int32_t key = -1;
    };
    // A channel to draw: the handle it is known by and the track it resolved to now.
    struct Channel {
        QorChannelHandle handle;
        const QorController* track = nullptr;
    };

    // --- Mapping ---

    double originTime = kInitialOriginTime;
    double originValue = 0.0;
    double scaleTime = kInitialScale;
    double scaleValue = kInitialScale;

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    // Pixels (x right, y down from the view's top-left corner) to time and value.
    void ClientToWorld(int32_t x, int32_t y, double& time, double& value) const;
    void WorldToView(double time, double value, double& x, double& y) const;
    void WorldDeltaToView(double dt, double dv, double& x, double& y) const;
    void PixelDeltaToWorld(double dx, double dy, double& dt, double& dv) const;
    void PixelDeltaToView(double dx, double dy, double& x, double& y) const;
    // The pixel column of a view X (left edge 0) and row of a view Y (top edge 0).
    int32_t ViewToColumn(double x) const;
    int32_t ViewToRow(double y) const;

    // --- Drawing ---

    // A new buffer of the size filled with the background and everything drawn on it. A size
    // below 1 keeps the previous image and records (the labels are cleared).
    void Render(int32_t width, int32_t height, const Grid& grid, const Display& display, const Colors& colors,
                const Selection& selection, const std::vector<Channel>& channels, double currentTime);

    const std::vector<uint32_t>& GetPixels() const { return pixels_; }
    const std::vector<HitRecord>& GetHits() const { return hits_; }
    const std::vector<Label>& GetLabels() const { return labels_; }
    // The record nearest to the view position (x, y) within 10 pixels horizontally (10 × h / w
    // vertically): keys first, then tangent handles, then curve points; -1 for none.
    int32_t HitTest(double x, double y) const;

    // Label spacing in grid lines: n rounded up to 1, 5, 10, 50, … 100000.
    static int32_t Spacing(int32_t n);
    // Rounded to three decimals, 6 significant digits, a whole number ending in ".0"
    // ("10.0", "-0.5", "0.25", "1e+06").
    static std::string LabelText(double value);

private:
    void DrawGrid(const Grid& grid, const Display& display, const Colors& colors);
    void DrawChannel(const Channel& channel, const Display& display, const Colors& colors, const Selection& selection);
    void Line(double x0, double y0, double x1, double y1, double width, int32_t gap, const QorColor& color);
    void Mark(double x, double y, double size, const QorColor& color);
    void AddLabel(int32_t x, int32_t y, double value, bool centred);

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<HitRecord> hits_;
    std::vector<Label> labels_;
};
