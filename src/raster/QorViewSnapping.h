#pragma once

#include "core/QorVector.h"

#include <array>
#include <cstdint>

class QorEditorView;
class QorEditorBridge;

// What snapping reads of the editing state and the view grid.
struct QorSnapSettings {
    // 0 none, 1 points (the open editor's), 2 grid, 3 subdivided grid.
    int32_t pointMode = 0;
    // 0 none, 1, 5 or 15 degrees.
    int32_t angleMode = 0;
    // 0 none, 0.01, 0.05 or 0.1.
    int32_t scaleMode = 0;
    double gridDensity = 1.0;
    int32_t gridSubdivisions = 10;
    // The running product of a drag's scale factors.
    double scaleTotal = 1.0;
    // Asked for a point in mode 1.
    QorEditorBridge* bridge = nullptr;
    QorEditorView* view = nullptr;
};

// The snapping of one view's drags. A drag moves by raw steps; each snap gives the step that lands
// on the grid (or angle, or scale step) and carries what it held back into the next step, so that
// slow drags still arrive. The surface editors snap through the same operations.
class QorViewSnapping {
public:
    static constexpr double kTinyTotal = 1e-7;

    // The snapped delta of a move by d from o; axes that are not free keep the raw value. The
    // result has the w of o.
    QorVector SnapTranslation(const QorSnapSettings& settings, const QorVector& o, const QorVector& d,
                              const std::array<bool, 3>& free, int32_t extra = 0);
    // Whole steps, truncated toward zero.
    double SnapAngle(const QorSnapSettings& settings, double degrees);
    // The factor that brings the drag's total scale to the nearest step. A total that would round
    // to 0 keeps one step, so the carried ratio stays finite.
    double SnapScale(const QorSnapSettings& settings, double factor);

    // A fraction of exactly one half rounds down.
    static double SnapToStep(double value, double step);
    static double AngleStep(int32_t mode);
    static double ScaleStep(int32_t mode);

    // Carried between steps; each drag start resets the ones it uses.
    QorVector moveRemainder{0.0, 0.0, 0.0, 0.0};
    double scaleRemainder = 1.0;
    double angleRemainder = 0.0;
};
