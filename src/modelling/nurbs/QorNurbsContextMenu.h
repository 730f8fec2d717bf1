#pragma once

#include <cstdint>
#include <memory>

class QorMenuItem;
class QorStructGlobal;
class QorViewState;
struct QorEditorStateNURBS;

// The NURBS editor's right-button menu as a menu tree, free of any widget: the view's mode, view,
// snapping and visibility entries with the editor's own (coordinates, selection, patches, display).
// The camera, spot-light and orbit lists are left empty here: the view's menu fills them.
namespace QorNurbsContextMenu {

constexpr const char* kTitle = "NURBS Editor Context Menu";

// The editor's own ids.
enum : int32_t {
    kLockPivot = 8198,
    kMoveNormal = 8272,
    kFirstTool = 8288,
    kLastTool = 8297,
    kShowAxis = 8552,
    kLocalCoordinates = 13568,
    kWorldCoordinates = 13569,
    kControlPointsMode = 13584,
    kPatchesMode = 13585,
    kSetMode = 13600,
    kToggleMode = 13603,
    kSelectAll = 13616,
    kSelectNone = 13617,
    kSelectToggle = 13618,
    kDeletePatches = 13648,
    kFlipNormals = 13649,
    kReverseU = 13650,
    kReverseV = 13651,
    // 13664 .. 13675: the display switches in QorEditorStateNURBS order, below.
    kFirstDisplaySwitch = 13664,
    kLastDisplaySwitch = 13675,
    kQualityLow = 13676,
    kQualityHigh = 13678
};

// The whole tree under its category root, every item as the menu shows it with no mark.
std::unique_ptr<QorMenuItem> BuildTree();

// What the editor adds to the view's marks: its tool modes beyond the view's, the pivot lock, the
// axis switch, its modes and display switches; the four patch items disabled without a selected
// patch.
void MarkEditorItems(QorMenuItem& tree, const QorStructGlobal& editing, int32_t coordinateMode, int32_t elementMode,
                     int32_t selectionOperation, const QorEditorStateNURBS& state, int32_t selectedPatches);

// The state's byte behind a display-switch id; null for any other id.
uint8_t* DisplaySwitch(QorEditorStateNURBS& state, int32_t id);
const uint8_t* DisplaySwitch(const QorEditorStateNURBS& state, int32_t id);

} // namespace QorNurbsContextMenu
