// The polygonal editor's right-button menu in the views: the tree (written once as a table), its
// check marks, and what each chosen id does.

#include "modelling/polygonal/CQorEditEditorPolygonal.h"

#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "raster/QorEditorView.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "ui/QorContextMenuRun.h"

#include <QCursor>

namespace {

// One row of the tree: its depth (0 the menu itself), its text (null for a separator), its id (a
// submenu's id lets the view find the lists it fills; -1 for none) and the selection mode it
// needs (0 any).
struct MenuRow {
    // The depth indexes the array of open submenus in BuildContextMenuTree, which has three slots,
    // and a submenu at depth n opens slot n + 1. Submenus can therefore stand at depth 0 or 1; one
    // at depth 2 would write past the end of the array.
    int8_t level;
    bool submenu;
    const char* text;
    int32_t id;
    // Compared with the bridge's elementMode: 1 is vertices, 2 edges, 3 triangles and 4 faces, the
    // same numbers that ids 13328 to 13331 stand for. No row asks for 3, so triangle mode shows
    // just the rows with mode 0.
    int32_t mode;
};

// The order of the rows is the structure: a row belongs to the nearest submenu above it that is
// one level up and was not skipped. The rows below a submenu that needs a mode must carry the same
// mode, otherwise they would end up in the submenu opened before it. The ids are used again as
// plain numbers in BuildContextMenu and RunContextMenuCommand, partly by offset from the first id
// of a block, so a changed id or a new row inside a block has to be followed there.
constexpr MenuRow kRows[] = {
    {0, true, "Quick Mode Change", -1, 0},
    {1, false, "Select", 8192, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Translate", 8193, 0},
    {1, false, "Rotate", 8194, 0},
    {1, false, "Scale", 8195, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Move Pivot", 8196, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Lock Pivot", 8198, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Move Normal", 8224, 0},
    {1, false, "Scale Normal", 8225, 0},
    {1, false, "Move Magnet", 8226, 0},
    {1, false, "Move Normal Magnet", 8227, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Bend Tool", 8240, 0},
    {1, false, "Skew Tool", 8241, 0},
    {1, false, "Squeeze Tool", 8242, 0},
    {1, false, "Stretch Tool", 8243, 0},
    {1, false, "Taper Tool", 8244, 0},
    {1, false, "Twist Tool", 8245, 0},
    {1, false, "Noise Tool", 8246, 0},
    {1, false, "Smooth Tool", 8247, 0},
    {1, false, "Pole Tool", 8248, 0},
    {1, false, "Vortex Tool", 8249, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Extrude Faces", 8256, 0},
    {1, false, "Inset Faces", 8257, 0},
    {1, false, "Bevel Faces", 8258, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Select View Type", -1, 0},
    {1, false, "X-Y (Front)", 8448, 0},
    {1, false, "X-Z (Top)", 8449, 0},
    {1, false, "Z-Y (Side)", 8450, 0},
    {1, false, "Ortho-Ball", 8451, 0},
    {0, true, "Select Camera", QorViewContextMenu::kSelectCamera, 0},
    {0, true, "Select Spot Light", QorViewContextMenu::kSelectSpotLight, 0},
    {0, true, "Select Orbit Node", QorViewContextMenu::kSelectOrbitNode, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Freeze View Updates", -1, 0},
    {1, false, "Enable", 8480, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Snap To", -1, 0},
    {1, false, "None", 8496, 0},
    {1, false, "Points", 8497, 0},
    {1, false, "Grid", 8498, 0},
    {1, false, "Subdivided Grid", 8499, 0},
    {0, true, "Snap Angles", -1, 0},
    {1, false, "None", 8512, 0},
    {1, false, "To 1 Degree", 8513, 0},
    {1, false, "To 5 Degree", 8514, 0},
    {1, false, "To 15 Degree", 8515, 0},
    {0, true, "Snap Scale", -1, 0},
    {1, false, "None", 8528, 0},
    {1, false, "To 0.01", 8529, 0},
    {1, false, "To 0.05", 8530, 0},
    {1, false, "To 0.1", 8531, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Show", -1, 0},
    {1, false, "All", 8544, 0},
    {1, false, "None", 8545, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Objects", 8546, 0},
    {1, false, "Curves", 8547, 0},
    {1, false, "Lights", 8548, 0},
    {1, false, "Cameras", 8549, 0},
    {1, false, "Pivots", 8550, 0},
    {1, false, "Grid", 8551, 0},
    {1, false, "Axis", 8552, 0},
    {0, true, "Selectable", -1, 0},
    {1, false, "All", 8560, 0},
    {1, false, "None", 8561, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Objects", 8562, 0},
    {1, false, "Curves", 8563, 0},
    {1, false, "Lights", 8564, 0},
    {1, false, "Cameras", 8565, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Lighting", -1, 0},
    {1, false, "Use Default", 8576, 0},
    {1, false, "Use All", 8577, 0},
    {1, false, "Use Selected", 8578, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Coordinate System", -1, 0},
    {1, false, "World Coordinates", 13313, 0},
    {1, false, "Local Coordinates", 13312, 0},
    {0, true, "Editor Mode", -1, 0},
    {1, false, "Vertices", 13328, 0},
    {1, false, "Edges", 13329, 0},
    {1, false, "Triangles", 13330, 0},
    {1, false, "Faces", 13331, 0},
    {0, true, "Selection Mode", -1, 0},
    {1, false, "Set Mode", 13344, 0},
    {1, false, "Add Mode", 13345, 0},
    {1, false, "Remove Mode", 13346, 0},
    {1, false, "Toggle Mode", 13347, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Select", -1, 0},
    {1, false, "All", 13360, 0},
    {1, false, "None", 13361, 0},
    {1, false, "Toggle", 13362, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Vertices", -1, 1},
    {1, false, "Delete", 13376, 1},
    {1, false, "Delete Isolated", 13377, 1},
    {1, false, nullptr, 0, 1},
    {1, false, "Change Color", 13378, 1},
    {1, false, nullptr, 0, 1},
    {1, false, "Separate Welded Vertices", 13379, 1},
    {1, false, "Combine Vertices", 13380, 1},
    {1, false, "Weld Vertices", 13381, 1},
    {0, true, "Edges", -1, 2},
    {1, false, "Delete", 13392, 2},
    {1, false, "Loop Cut", 13393, 2},
    {0, true, "Faces", -1, 4},
    {1, false, "Delete", 13408, 4},
    {1, false, "Extract", 13409, 4},
    {1, false, "Flatten", 13410, 4},
    {1, false, "Flip Normals", 13411, 4},
    {1, false, "Split Faces", 13412, 4},
    {0, false, nullptr, 0, 0},
    {0, true, "Mirror", -1, 0},
    {1, false, "Enable Mirror Preview", 13424, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Use X Axis", 13425, 0},
    {1, false, "Use Y Axis", 13426, 0},
    {1, false, "Use Z Axis", 13427, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Create Mirror Surface", 13428, 0},
    {0, true, "Subdivide", -1, 0},
    {1, false, "Increase Iterations (+)", 13440, 0},
    {1, false, "Decrease Iterations (-)", 13441, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Use Faces Edges", 13442, 0},
    {1, false, "Freeze Contour", 13443, 0},
    {1, false, "Hide Source Surface", 13444, 0},
    {1, false, "Use Selected Faces", 13445, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Subdivide Current Surface", 13446, 0},
    {0, false, nullptr, 0, 0},
    {0, true, "Display Options", -1, 0},
    {1, false, "Selected Vertices", 13456, 0},
    {1, false, "Selected Edges", 13457, 0},
    {1, false, "Selected Faces", 13458, 0},
    {1, false, "Selected Normals", 13459, 0},
    {1, false, "Selected Centers", 13460, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Unselected Vertices", 13461, 0},
    {1, false, "Unselected Edges", 13462, 0},
    {1, false, "Unselected Faces", 13463, 0},
    {1, false, "Unselected Normals", 13464, 0},
    {1, false, "Unselected Centers", 13465, 0},
    {1, false, nullptr, 0, 0},
    {1, false, "Use Vertex Colors", 13466, 0},
    {1, false, "Show Transparent (D3D)", 13467, 0},
    {1, false, "Show Double Sided (D3D)", 13468, 0},
};

// The "Quick Mode Change" entry of each tool mode that has one.
struct ModeEntry {
    // The value compared with QorStructGlobal::GetTool(), not an element mode like the one in
    // MenuRow.
    int32_t mode;
    int32_t id;
};
// A table and not an offset, because the two sequences do not run in step: tool 5 belongs to 8224,
// but tool 9 to 8225 and tool 7 to 8226. A tool that has no pair here, such as 6, leaves all these
// entries unchecked.
constexpr ModeEntry kModeEntries[] = {
    {0, 8192},  {1, 8193},  {2, 8194},  {3, 8195},  {4, 8196},  {5, 8224},  {9, 8225},  {7, 8226},
    {8, 8227},  {15, 8240}, {16, 8241}, {17, 8242}, {18, 8243}, {19, 8244}, {20, 8245}, {21, 8246},
    {22, 8247}, {23, 8248}, {24, 8249}, {10, 8256}, {11, 8257}, {12, 8258},
};

// Writes the flag in both directions, so a check that an earlier step left on the entry is also
// cleared. An id the tree does not hold is passed over silently.
void Mark(QorMenuItem& tree, int32_t id, bool on) {
    if (QorMenuItem* item = tree.FindById(id))
        item->SetFlag(QorMenuItem::kChecked, on);
}

// The messages the Edges and Faces pages answer, in menu order.
constexpr int32_t kEdgeMessages[] = {QOR_MESSAGE_EDITPOLY_SET_EDGE_DELETE, QOR_MESSAGE_EDITPOLY_SET_EDGE_LOOP_CUT};
// Indexed by id - 13408, so the order must stay that of the Faces rows: 13410 (Flatten) picks
// element 2, the flatten message. A row added to the menu needs its message at the same place here
// and a wider id range in RunContextMenuCommand.
constexpr int32_t kFaceMessages[] = {QOR_MESSAGE_EDITPOLY_SET_FACE_DELETE, QOR_MESSAGE_EDITPOLY_SET_FACE_EXTRACT,
                                     QOR_MESSAGE_EDITPOLY_SET_FACE_FLATTEN, QOR_MESSAGE_EDITPOLY_SET_FACE_FLIP_NORMAL,
                                     QOR_MESSAGE_EDITPOLY_SET_FACE_SPLIT};
// Indexed by id - 13440, with seven messages for the ids 13440 to 13446. The separators between
// those rows take no id and so no element here.
constexpr int32_t kSubdivideMessages[] = {
    QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC,    QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_DEC,
    QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_FACES,  QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_CONTOUR,
    QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_HIDE,   QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_SELECTED,
    QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_EXECUTE};

// The view record behind a view, writable: the records belong to the global object.
QorViewState* WritableRecord(QorEditorView* view) {
    // The view hands out its record as const. Instead of casting that away, this looks through the
    // global object's records for the one at the same address and returns it through its writable
    // pointer. The result is null without a view or a global object, and also when the view's
    // record is not one of those kViewCount records; callers have to cope with that.
    QorGlobal* global = QorGlobal::Get();
    if (view == nullptr || global == nullptr)
        return nullptr;
    const QorViewState* shown = &view->GetViewRecord();
    for (int i = 0; i < QorGlobal::kViewCount; ++i)
        if (QorViewState* state = global->GetViewState(i); state == shown)
            return state;
    return nullptr;
}

} // namespace

// Makes the bare tree in one pass over the table, with no check marks and with the lists of
// cameras, spot lights and orbit nodes still empty. BuildContextMenu adds both afterwards. The
// element mode is a parameter, so the tree can be built for a mode other than the current one.
std::unique_ptr<QorMenuItem> CQorEditEditorPolygonal::BuildContextMenuTree(int32_t elementMode) {
    // A category, as every popup's top: a root is a menu bar and builds no popup.
    auto tree =
        std::make_unique<QorMenuItem>(QorMenuItem::kCategory, QorString("Polygonal Editor Context Menu"), -1, 0);
    // The submenu open at each depth.
    QorMenuItem* open[3] = {tree.get(), nullptr, nullptr};
    for (const MenuRow& row : kRows) {
        // Leaves out what does not fit the element mode. In mode 4 the "Vertices" and "Edges"
        // submenus are skipped with all their rows, and "Faces" stays.
        if (row.mode != 0 && row.mode != elementMode)
            continue;
        QorMenuItem* parent = open[row.level];
        // A row deeper than any submenu opened so far has nowhere to go and is dropped.
        if (parent == nullptr)
            continue;
        if (row.text == nullptr) {
            parent->AddSeparator();
        } else if (row.submenu) {
            QorMenuItem* group = parent->AddGroup(QorString(row.text), 0);
            // AddGroup is given no id, so it is set here. Prepare needs the ids of the camera,
            // spot light and orbit node submenus to find them.
            group->SetCommandId(row.id);
            // Replaces the submenu that was open at this depth, which is how the earlier one ends:
            // once "Select View Type" is stored in slot 1, the level 1 rows go there and no longer
            // to "Quick Mode Change". The slot is not cleared when a level 0 row follows.
            open[row.level + 1] = group;
        } else {
            parent->AddCommand(QorString(row.text), row.id, 0);
        }
    }
    return tree;
}

std::unique_ptr<QorMenuItem> CQorEditEditorPolygonal::BuildContextMenu(QorViewContextMenu& viewMenu,
                                                                       const QorViewState* record) {
    // The tree must exist before anything is filled in or checked, because both steps look entries
    // up by id. Prepare comes next and the editor's own marks last, so for an id that both touch,
    // the state written below is the one shown.
    std::unique_ptr<QorMenuItem> tree = BuildContextMenuTree(bridge_.elementMode);
    QorGlobal* global = QorGlobal::Get();
    QorStructGlobal* editing = QorStructGlobal::Global();
    if (global != nullptr && editing != nullptr && global->GetWorld() != nullptr && record != nullptr)
        viewMenu.Prepare(*tree, *record, *editing, *global->GetWorld());
    if (editing != nullptr) {
        // Goes through the whole table, so besides checking the active tool's entry it unchecks
        // the others. The tool numbers in the table are distinct, hence at most one entry ends up
        // checked.
        for (const ModeEntry& entry : kModeEntries)
            Mark(*tree, entry.id, entry.mode == editing->GetTool());
        // The pivot lock is a switch of its own and can be checked together with a tool.
        Mark(*tree, 8198, editing->pivotLock != 0);
    }
    // The ids follow the value of coordinateMode, not the order in the menu: 13312 is Local with 0
    // and 13313 is World with 1, although World is listed first.
    Mark(*tree, 13312, bridge_.coordinateMode == 0);
    Mark(*tree, 13313, bridge_.coordinateMode == 1);
    // Two blocks of four ids share this loop but count differently: elementMode starts at 1,
    // selectionOperation at 0. With k = 3, 13331 (Faces) is checked for element mode 4 and 13347
    // (Toggle Mode) for operation 3.
    for (int32_t k = 0; k < 4; ++k) {
        Mark(*tree, 13328 + k, bridge_.elementMode == k + 1);
        Mark(*tree, 13344 + k, bridge_.selectionOperation == k);
    }
    const QorEditorStatePolygonal& state = bridge_.state;
    // Both arrays hold their five flags in menu order: vertices, edges, faces, normals, centers.
    // With k = 2 these are 13458 (Selected Faces) and 13463 (Unselected Faces).
    for (int32_t k = 0; k < 5; ++k) {
        Mark(*tree, 13456 + k, state.showSelected[static_cast<size_t>(k)] != 0);
        Mark(*tree, 13461 + k, state.showUnselected[static_cast<size_t>(k)] != 0);
    }
    Mark(*tree, 13466, state.useVertexColors != 0);
    Mark(*tree, 13467, state.transparent != 0);
    Mark(*tree, 13468, state.doubleSided != 0);
    return tree;
}

// Builds the menu, shows it at the cursor and runs the chosen id. It returns true in every case,
// also when the editor is not ready or nothing was run.
bool CQorEditEditorPolygonal::ViewRButtonUp(QorEditorView* view, const QorViewEvent&) {
    if (!ready_)
        return true;
    // One object serves the whole course: Prepare fills the menu through it and Choose later
    // interprets the id through it. A fresh one made for the second step would know nothing of the
    // lists shown.
    QorViewContextMenu viewMenu;
    QorViewState* record = WritableRecord(view);
    const std::unique_ptr<QorMenuItem> tree = BuildContextMenu(viewMenu, record);
    const int32_t id = QorContextMenuRun::Popup(*tree, QorGetCommandTable(), QCursor::pos());
    RunContextMenuCommand(id, viewMenu, view, record);
    return true;
}

// Sorts the id into the editor's own block, 13312 to 13468, or hands it to the view menu and then
// the command table. True means the id found a handler, not that the surface changed: deleting
// with nothing selected also returns true, since the results of the called operations are not
// looked at.
bool CQorEditEditorPolygonal::RunContextMenuCommand(int32_t id, const QorViewContextMenu& viewMenu, QorEditorView* view,
                                                    QorViewState* record) {
    // Separators carry 0 and plain submenus -1, so ids of 0 and below never name a command.
    if (id <= 0 || !ready_)
        return false;
    QorEditorStatePolygonal& state = bridge_.state;
    // Flips one display flag in the bridge's state and refreshes the display. UpdateDisplay also
    // gets a callback that puts the former value back. The callback refers to the flag itself, so
    // the flag passed in must be a member of the state and not a local copy. Any nonzero value
    // counts as on and becomes 0.
    const auto display = [this](uint8_t& flag) {
        const uint8_t was = flag;
        flag = was != 0 ? 0 : 1;
        UpdateDisplay(kRestored, [&flag, was] { flag = was; });
        return true;
    };
    if (id == 13312 || id == 13313) {
        select_->OnCoordinateMode(id == 13313 ? 1 : 0);
    } else if (id >= 13328 && id <= 13331) {
        // Element modes start at 1, so 13330 (Triangles) gives 13330 - 13328 + 1 = 3. The
        // selection operations and select commands below start at 0 and need no added 1.
        select_->OnSelectionMode(id - 13328 + 1);
    } else if (id >= 13344 && id <= 13347) {
        select_->OnSelectionOperation(id - 13344);
    } else if (id >= 13360 && id <= 13362) {
        select_->OnSelectCommand(id - 13360);
    } else if (id == 13376) {
        vertices_->OnDelete();
    } else if (id == 13377) {
        vertices_->OnDeleteIsolated();
    } else if (id == 13378) {
        vertices_->OnChangeColor();
    } else if (id == 13379) {
        vertices_->OnSeparate();
    } else if (id == 13380 || id == 13381) {
        // Combine and Weld share one action and differ in this switch, which must be set before
        // OnWeld runs: true for 13380, false for 13381.
        vertices_->SetCombine(id == 13380);
        vertices_->OnWeld();
    } else if (id >= 13392 && id <= 13393) {
        OnMessage(kEdgeMessages[id - 13392], 1, 0);
    } else if (id >= 13408 && id <= 13412) {
        OnMessage(kFaceMessages[id - 13408], 1, 0);
    } else if (id == 13424) {
        OnElementMessage(QOR_MESSAGE_EDITPOLY_SET_MIRROR_ENABLE);
    } else if (id >= 13425 && id <= 13427) {
        // Relies on the X, Y and Z messages having consecutive numbers in that order: 13427 (Z
        // Axis) sends the X message plus 2.
        OnElementMessage(QOR_MESSAGE_EDITPOLY_SET_MIRROR_X + (id - 13425));
    } else if (id == 13428) {
        CreateMirrorSurface();
    } else if (id >= 13440 && id <= 13446) {
        OnElementMessage(kSubdivideMessages[id - 13440]);
    } else if (id >= 13456 && id <= 13460) {
        return display(state.showSelected[static_cast<size_t>(id - 13456)]);
    } else if (id >= 13461 && id <= 13465) {
        return display(state.showUnselected[static_cast<size_t>(id - 13461)]);
    } else if (id == 13466) {
        return display(state.useVertexColors);
    } else if (id == 13467) {
        return display(state.transparent);
    } else if (id == 13468) {
        return display(state.doubleSided);
    } else if (id >= 13312 && id <= 13468) {
        // Ids of the editor's range that no entry carries.
        return false;
    } else {
        // Reached for ids outside the editor's block, such as tools, view types and the entries of
        // the filled lists. The view menu is asked first, as it alone can tell which ids it gave
        // to list entries. Without a view record it has nothing to act on, and the id is treated
        // as an ordinary command.
        QorGlobal* global = QorGlobal::Get();
        const QorViewContextMenu::Outcome outcome =
            record != nullptr ? viewMenu.Choose(id, *record, global != nullptr ? &global->GetSelection() : nullptr)
                              : QorViewContextMenu::kCommand;
        // The choice was carried out on the view record itself, so this view is redrawn and no
        // command is run.
        if (outcome == QorViewContextMenu::kViewChanged) {
            if (view != nullptr)
                view->Redraw(true);
            return true;
        }
        if (outcome != QorViewContextMenu::kCommand)
            return false;
        // What is left belongs to the application's command table, and the result of the command
        // is the result of this method.
        return QorContextMenuRun::RunCommand(QorGetCommandTable(), id, "CQorEditEditorPolygonal");
    }
    return true;
}
