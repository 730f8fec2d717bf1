#pragma once

#include "core/QorString.h"

#include <array>
#include <cstdint>
#include <memory>

class QorMenuItem;

// The curves editor's right-button menu as data: the tree of view switches, editor modes and page
// operations, and the marks, values and removals that the editor's state gives it at each opening.
// The camera, spot-light and orbit lists are left to the view's own menu preparation.
namespace QorCurvesContextMenu {

// Ids the editor carries out itself; every other command id is a view choice or a command-table
// entry.
enum : int32_t {
    kLocal = 0x3300,
    kWorld = 0x3301,
    kModePoints = 0x3310,
    kOperationSet = 0x3320,
    kSelectAll = 0x3330,
    kSelectNone = 0x3331,
    kSelectToggle = 0x3332,
    kPointIndexUp = 0x3340,
    kPointIndexDown = 0x3341,
    kWeightUp = 0x3342,
    kWeightDown = 0x3343,
    kPointsDelete = 0x3344,
    kPointsSplit = 0x3345,
    kKnotIndexUp = 0x3350,
    kKnotIndexDown = 0x3351,
    kKnotDelete = 0x3352,
    kInsertCenter = 0x3360,
    kSplitCurves = 0x3361,
    kUniform = 0x3370,
    kOpen = 0x3373,
    kDegreeUp = 0x3376,
    kDegreeDown = 0x3377,
    kCurvesDelete = 0x3378,
    kReverse = 0x3379,
    kFlatten = 0x337A,
    kAttachMove = 0x337B,
    kAttachBridge = 0x337C,
    kDisplaySwitch = 0x3380,
    kQualityLow = 0x338A,
    kLast = 0x338C,
};

constexpr const char* kRootName = "Curves Editor Context Menu";

// What the menu shows of the editor and the editing state.
struct State {
    int32_t tool = 0;
    bool pivotLocked = false;
    bool showAxis = true;
    int32_t coordinateMode = 0;
    int32_t elementMode = 0;
    int32_t selectionOperation = 0;
    std::array<uint8_t, 5> showSelected{};
    std::array<uint8_t, 5> showUnselected{};
    int32_t quality = 1;
    // The current curve; the rest of the curve's values count only with it.
    bool hasCurve = false;
    int32_t degree = 1;
    int32_t parametrization = 0;
    int32_t knotType = 1;
    int32_t pointCount = 0;
    // The single selected point (-1: none or several) and its weight.
    int32_t point = -1;
    double weight = 1.0;
    // The single selected knot (-1: none or several), and whether its neighbours are free to go to.
    int32_t knot = -1;
    bool knotDownFree = false;
    bool knotUpFree = false;
};

// The tree as it is before any state: the root category and its groups.
std::unique_ptr<QorMenuItem> BuildTree();
// Marks, labels, enabled states and the removal of the element groups that do not apply.
void Prepare(QorMenuItem& tree, const State& state);
// "<text> to <value>".
QorString ValueLabel(const char* text, int32_t value);
// Weights as single-precision numbers with four decimals.
QorString WeightLabel(const char* text, double weight);
// The root's direct group of that name; null when absent.
QorMenuItem* FindGroup(QorMenuItem& tree, const char* name);

} // namespace QorCurvesContextMenu
