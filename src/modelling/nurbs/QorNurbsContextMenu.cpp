/*
 * Turns a flat table of rows into the context menu's tree and sets the check and disable flags in
 * it from the editor's state. BuildTree comes first; MarkEditorItems then finds the items by id,
 * so the ids in the table have to agree with the constants in the header. Several id ranges are
 * walked by arithmetic, which means their ids must stay consecutive and in the order of the values
 * they stand for. DisplaySwitch ties each display id to its byte in the state, for reading and,
 * through the overload for a changeable state, for writing.
 */
#include "modelling/nurbs/QorNurbsContextMenu.h"

#include "command/QorMenuItem.h"
#include "core/QorString.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorStructGlobal.h"

namespace QorNurbsContextMenu {

namespace {

// kOpen and kClose work as a pair of brackets around the rows of a submenu; kItem and kLine add to
// whichever submenu is open.
enum Kind { kOpen, kClose, kItem, kLine };

// The name is read for kOpen and kItem only, and so is the id; separators and closing rows carry
// placeholders. Submenus with id -1 share it with the root, so only those with an id of their own,
// such as the camera list, can be found by id.
struct Row {
    Kind kind;
    const char* name;
    int32_t id;
};

// The tree in menu order: kOpen starts a submenu (id: the group's own, -1 for none), kClose ends it.
constexpr Row kRows[] = {
    {kOpen, "Quick Mode Change", -1},
    {kItem, "Select", 8192},
    {kLine, nullptr, 0},
    {kItem, "Translate", 8193},
    {kItem, "Rotate", 8194},
    {kItem, "Scale", 8195},
    {kLine, nullptr, 0},
    {kItem, "Move Pivot", 8196},
    {kLine, nullptr, 0},
    {kItem, "Lock Pivot", kLockPivot},
    {kLine, nullptr, 0},
    {kItem, "Move Normal", kMoveNormal},
    {kLine, nullptr, 0},
    {kItem, "Bend Tool", 8288},
    {kItem, "Skew Tool", 8289},
    {kItem, "Squeeze Tool", 8290},
    {kItem, "Stretch Tool", 8291},
    {kItem, "Taper Tool", 8292},
    {kItem, "Twist Tool", 8293},
    {kItem, "Noise Tool", 8294},
    {kItem, "Smooth Tool", 8295},
    {kItem, "Pole Tool", 8296},
    {kItem, "Vortex Tool", 8297},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Select View Type", -1},
    {kItem, "X-Y (Front)", 8448},
    {kItem, "X-Z (Top)", 8449},
    {kItem, "Z-Y (Side)", 8450},
    {kItem, "Ortho-Ball", 8451},
    {kClose, nullptr, 0},
    {kOpen, "Select Camera", 8704},
    {kClose, nullptr, 0},
    {kOpen, "Select Spot Light", 8960},
    {kClose, nullptr, 0},
    {kOpen, "Select Orbit Node", 8608},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Freeze View Updates", -1},
    {kItem, "Enable", 8480},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Snap To", -1},
    {kItem, "None", 8496},
    {kItem, "Points", 8497},
    {kItem, "Grid", 8498},
    {kItem, "Subdivided Grid", 8499},
    {kClose, nullptr, 0},
    {kOpen, "Snap Angles", -1},
    {kItem, "None", 8512},
    {kItem, "To 1 Degree", 8513},
    {kItem, "To 5 Degree", 8514},
    {kItem, "To 15 Degree", 8515},
    {kClose, nullptr, 0},
    {kOpen, "Snap Scale", -1},
    {kItem, "None", 8528},
    {kItem, "To 0.01", 8529},
    {kItem, "To 0.05", 8530},
    {kItem, "To 0.1", 8531},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Show", -1},
    {kItem, "All", 8544},
    {kItem, "None", 8545},
    {kLine, nullptr, 0},
    {kItem, "Objects", 8546},
    {kItem, "Curves", 8547},
    {kItem, "Lights", 8548},
    {kItem, "Cameras", 8549},
    {kItem, "Pivots", 8550},
    {kItem, "Grid", 8551},
    {kItem, "Axis", kShowAxis},
    {kClose, nullptr, 0},
    {kOpen, "Selectable", -1},
    {kItem, "All", 8560},
    {kItem, "None", 8561},
    {kLine, nullptr, 0},
    {kItem, "Objects", 8562},
    {kItem, "Curves", 8563},
    {kItem, "Lights", 8564},
    {kItem, "Cameras", 8565},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Lighting", -1},
    {kItem, "Use Default", 8576},
    {kItem, "Use All", 8577},
    {kItem, "Use Selected", 8578},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Coordinate System", -1},
    {kItem, "World Coordinates", kWorldCoordinates},
    {kItem, "Local Coordinates", kLocalCoordinates},
    {kClose, nullptr, 0},
    {kOpen, "Editor Mode", -1},
    {kItem, "Control Points", kControlPointsMode},
    {kItem, "Patches", kPatchesMode},
    {kClose, nullptr, 0},
    {kOpen, "Selection Mode", -1},
    {kItem, "Set Mode", 13600},
    {kItem, "Add Mode", 13601},
    {kItem, "Remove Mode", 13602},
    {kItem, "Toggle Mode", 13603},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Select", -1},
    {kItem, "All", kSelectAll},
    {kItem, "None", kSelectNone},
    {kItem, "Toggle", kSelectToggle},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Patches", -1},
    {kItem, "Delete", kDeletePatches},
    {kItem, "Flip Normals", kFlipNormals},
    {kItem, "Reverse U", kReverseU},
    {kItem, "Reverse V", kReverseV},
    {kClose, nullptr, 0},
    {kLine, nullptr, 0},
    {kOpen, "Display Options", -1},
    {kItem, "Selected Patches", 13665},
    {kItem, "Selected Control Points", 13664},
    {kItem, "Selected Control Net", 13666},
    {kItem, "Selected Isoparms", 13667},
    {kItem, "Selected Wireframe", 13668},
    {kLine, nullptr, 0},
    {kItem, "Unselected Patches", 13670},
    {kItem, "Unselected Control Points", 13669},
    {kItem, "Unselected Control Net", 13671},
    {kItem, "Unselected Isoparms", 13672},
    {kItem, "Unselected Wireframe", 13673},
    {kLine, nullptr, 0},
    {kItem, "Show Transparent (D3D)", 13674},
    {kItem, "Show Double Sided (D3D)", 13675},
    {kItem, "Quality - Low", kQualityLow},
    {kItem, "Quality - Normal", 13677},
    {kItem, "Quality - High", kQualityHigh},
    {kClose, nullptr, 0},
};

// Passes the flag on whether it is on or off, so marking the same tree again also takes old marks
// away. An id that is not in the tree is skipped.
void Mark(QorMenuItem& tree, int32_t id, bool on) {
    if (QorMenuItem* item = tree.FindById(id))
        item->SetFlag(QorMenuItem::kChecked, on);
}

} // namespace

// Walks the table once with a cursor on the open submenu. The table needs one kClose for each
// kOpen: one too few would nest the following rows a level too deep, and one too many would move
// the cursor above the root.
std::unique_ptr<QorMenuItem> BuildTree() {
    auto root = std::make_unique<QorMenuItem>(QorMenuItem::kCategory, QorString(kTitle), -1, 0);
    QorMenuItem* current = root.get();
    for (const Row& row : kRows) {
        switch (row.kind) {
        case kOpen:
            // The cursor moves into the new submenu, so the rows that follow land inside it until
            // its kClose.
            current = current->AddGroup(QorString(row.name), QorMenuItem::kNoDelete);
            current->SetCommandId(row.id);
            break;
        case kClose:
            // Back to the submenu around this one, or to the root for a top-level submenu.
            current = current->GetParent();
            break;
        case kItem:
            current->AddCommand(QorString(row.name), row.id, QorMenuItem::kNoDelete);
            break;
        case kLine:
            current->AddSeparator();
            break;
        }
    }
    return root;
}

void MarkEditorItems(QorMenuItem& tree, const QorStructGlobal& editing, int32_t coordinateMode, int32_t elementMode,
                     int32_t selectionOperation, const QorEditorStateNURBS& state, int32_t selectedPatches) {
    // The tool, the pivot lock and the axis switch come from the global editing state, the rest
    // from the arguments.
    const int32_t tool = editing.GetTool();
    Mark(tree, kMoveNormal, tool == 5);
    // The tool numbers from 15 on follow the order of the ids: 8288 (Bend Tool) stands for 15 and
    // 8297 (Vortex Tool) for 24, so tool 17 checks 8290, Squeeze Tool. A tool outside 15 to 24
    // clears all ten marks.
    for (int32_t id = kFirstTool; id <= kLastTool; ++id)
        Mark(tree, id, tool == 15 + (id - kFirstTool));
    Mark(tree, kLockPivot, editing.pivotLock != 0);
    Mark(tree, kShowAxis, editing.showFilter.axis != 0);
    // Compared one by one, so a mode that is neither 0 nor 1 leaves both items unchecked. The same
    // holds for the two element modes below when no mode is on.
    Mark(tree, kLocalCoordinates, coordinateMode == 0);
    Mark(tree, kWorldCoordinates, coordinateMode == 1);
    Mark(tree, kControlPointsMode, elementMode == 1);
    Mark(tree, kPatchesMode, elementMode == 2);
    // Operation 2 checks 13602, Remove Mode, and clears the other three.
    for (int32_t id = kSetMode; id <= kToggleMode; ++id)
        Mark(tree, id, selectionOperation == id - kSetMode);
    // The result is dereferenced without a null check, so each id from kFirstDisplaySwitch to
    // kLastDisplaySwitch must have a case in DisplaySwitch. Extending the range means adding the
    // case too.
    for (int32_t id = kFirstDisplaySwitch; id <= kLastDisplaySwitch; ++id)
        Mark(tree, id, *DisplaySwitch(state, id) != 0);
    // Quality 0, 1 and 2 are low, normal and high; 1 checks 13677.
    for (int32_t id = kQualityLow; id <= kQualityHigh; ++id)
        Mark(tree, id, state.displayQuality == id - kQualityLow);
    // The disabled flag is written in both directions, so the items become usable again once a
    // patch is selected.
    for (int32_t id : {kDeletePatches, kFlipNormals, kReverseU, kReverseV})
        if (QorMenuItem* item = tree.FindById(id))
            item->SetFlag(QorMenuItem::kDisabled, selectedPatches == 0);
}

// Uses the const overload so that the id table exists once. Casting const away is valid because
// the caller's state was not const to begin with.
uint8_t* DisplaySwitch(QorEditorStateNURBS& state, int32_t id) {
    return const_cast<uint8_t*>(DisplaySwitch(static_cast<const QorEditorStateNURBS&>(state), id));
}

// In the paired switches entry 0 is for selected patches and entry 1 for unselected ones. The ids
// do not follow the menu's order: control points come before patches here, while the menu lists
// patches first. Transparency and double sides have one byte for both groups.
const uint8_t* DisplaySwitch(const QorEditorStateNURBS& state, int32_t id) {
    switch (id) {
    case 13664:
        return &state.showControlPoints[0];
    case 13665:
        return &state.showPatches[0];
    case 13666:
        return &state.showControlNet[0];
    case 13667:
        return &state.showIsoparms[0];
    case 13668:
        return &state.showWireframe[0];
    case 13669:
        return &state.showControlPoints[1];
    case 13670:
        return &state.showPatches[1];
    case 13671:
        return &state.showControlNet[1];
    case 13672:
        return &state.showIsoparms[1];
    case 13673:
        return &state.showWireframe[1];
    case 13674:
        return &state.transparent;
    case 13675:
        return &state.doubleSided;
    default:
        return nullptr;
    }
}

} // namespace QorNurbsContextMenu
