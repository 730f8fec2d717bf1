// The polygonal editor's context menu: its tree, its marks and what each chosen id does. The ids
// are dispatched directly; no popup is opened.

#include "PolyEditorFixture.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "core/QorEventManager.h"
#include "core/QorMessageIds.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorViewState.h"
#include "ui/QorMenuBuilder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace modelling_test;
namespace PSel = QorPolyEditSelection;

// A submenu's entries as "text id", separators as "---".
std::vector<std::string> Entries(const QorMenuItem& menu) {
    // Children are read by index so the result keeps the menu's own order; a moved entry fails a
    // comparison just as a missing one does.
    std::vector<std::string> out;
    for (int i = 0; i < menu.GetChildCount(); ++i) {
        const QorMenuItem* item = menu.GetChild(i);
        // The kind is tested first, so a divider in the wrong place shows up as "---" at that
        // position, whatever name or id it holds.
        if (item->GetKind() == QorMenuItem::kSeparator)
            out.push_back("---");
        else
            out.push_back(item->GetName().ToStdString() + " " + std::to_string(item->GetCommandId()));
    }
    return out;
}

// Looks at the direct children and does not go deeper. A plain command with the wanted name is
// passed over, so the result can be listed with Entries. Null means no such submenu, which the
// mode test below reads as its answer and the other callers must check before they dereference.
const QorMenuItem* Submenu(const QorMenuItem& tree, const std::string& name) {
    for (int i = 0; i < tree.GetChildCount(); ++i)
        if (tree.GetChild(i)->GetName().ToStdString() == name && tree.GetChild(i)->GetKind() != QorMenuItem::kCommand)
            return tree.GetChild(i);
    return nullptr;
}

// Pins the whole menu as text: the comparisons are exact, so an added, renamed, renumbered or
// moved entry has to be changed here too. In the top level most submenus show the id -1, while
// Select Camera, Select Spot Light and Select Orbit Node carry an id of their own and can be found
// by it.
TEST(PolyEditorMenuTree, TheOrderAndIdsOfEveryEntry) {
    // The argument is the element mode. Mode 1 puts Vertices between the dividers after Select,
    // which is where the top list expects it.
    const auto tree = CQorEditEditorPolygonal::BuildContextMenuTree(1);
    EXPECT_EQ(tree->GetName().ToStdString(), "Polygonal Editor Context Menu");
    const std::vector<std::string> top = {"Quick Mode Change -1",
                                          "---",
                                          "Select View Type -1",
                                          "Select Camera 8704",
                                          "Select Spot Light 8960",
                                          "Select Orbit Node 8608",
                                          "---",
                                          "Freeze View Updates -1",
                                          "---",
                                          "Snap To -1",
                                          "Snap Angles -1",
                                          "Snap Scale -1",
                                          "---",
                                          "Show -1",
                                          "Selectable -1",
                                          "---",
                                          "Lighting -1",
                                          "---",
                                          "Coordinate System -1",
                                          "Editor Mode -1",
                                          "Selection Mode -1",
                                          "---",
                                          "Select -1",
                                          "---",
                                          "Vertices -1",
                                          "---",
                                          "Mirror -1",
                                          "Subdivide -1",
                                          "---",
                                          "Display Options -1"};
    EXPECT_EQ(Entries(*tree), top);
    // The map is keyed by the submenu's name, so the order of its keys says nothing about the
    // menu. Inside a value the order does count, dividers included.
    const std::map<std::string, std::vector<std::string>> submenus = {
        {"Quick Mode Change",
         {"Select 8192",
          "---",
          "Translate 8193",
          "Rotate 8194",
          "Scale 8195",
          "---",
          "Move Pivot 8196",
          "---",
          "Lock Pivot 8198",
          "---",
          "Move Normal 8224",
          "Scale Normal 8225",
          "Move Magnet 8226",
          "Move Normal Magnet 8227",
          "---",
          "Bend Tool 8240",
          "Skew Tool 8241",
          "Squeeze Tool 8242",
          "Stretch Tool 8243",
          "Taper Tool 8244",
          "Twist Tool 8245",
          "Noise Tool 8246",
          "Smooth Tool 8247",
          "Pole Tool 8248",
          "Vortex Tool 8249",
          "---",
          "Extrude Faces 8256",
          "Inset Faces 8257",
          "Bevel Faces 8258"}},
        {"Select View Type", {"X-Y (Front) 8448", "X-Z (Top) 8449", "Z-Y (Side) 8450", "Ortho-Ball 8451"}},
        {"Freeze View Updates", {"Enable 8480"}},
        {"Snap To", {"None 8496", "Points 8497", "Grid 8498", "Subdivided Grid 8499"}},
        {"Snap Angles", {"None 8512", "To 1 Degree 8513", "To 5 Degree 8514", "To 15 Degree 8515"}},
        {"Snap Scale", {"None 8528", "To 0.01 8529", "To 0.05 8530", "To 0.1 8531"}},
        {"Show",
         {"All 8544", "None 8545", "---", "Objects 8546", "Curves 8547", "Lights 8548", "Cameras 8549", "Pivots 8550",
          "Grid 8551", "Axis 8552"}},
        {"Selectable", {"All 8560", "None 8561", "---", "Objects 8562", "Curves 8563", "Lights 8564", "Cameras 8565"}},
        {"Lighting", {"Use Default 8576", "Use All 8577", "Use Selected 8578"}},
        {"Coordinate System", {"World Coordinates 13313", "Local Coordinates 13312"}},
        {"Editor Mode", {"Vertices 13328", "Edges 13329", "Triangles 13330", "Faces 13331"}},
        {"Selection Mode", {"Set Mode 13344", "Add Mode 13345", "Remove Mode 13346", "Toggle Mode 13347"}},
        {"Select", {"All 13360", "None 13361", "Toggle 13362"}},
        {"Vertices",
         {"Delete 13376", "Delete Isolated 13377", "---", "Change Color 13378", "---", "Separate Welded Vertices 13379",
          "Combine Vertices 13380", "Weld Vertices 13381"}},
        {"Mirror",
         {"Enable Mirror Preview 13424", "---", "Use X Axis 13425", "Use Y Axis 13426", "Use Z Axis 13427", "---",
          "Create Mirror Surface 13428"}},
        {"Subdivide",
         {"Increase Iterations (+) 13440", "Decrease Iterations (-) 13441", "---", "Use Faces Edges 13442",
          "Freeze Contour 13443", "Hide Source Surface 13444", "Use Selected Faces 13445", "---",
          "Subdivide Current Surface 13446"}},
        {"Display Options",
         {"Selected Vertices 13456", "Selected Edges 13457", "Selected Faces 13458", "Selected Normals 13459",
          "Selected Centers 13460", "---", "Unselected Vertices 13461", "Unselected Edges 13462",
          "Unselected Faces 13463", "Unselected Normals 13464", "Unselected Centers 13465", "---",
          "Use Vertex Colors 13466", "Show Transparent (D3D) 13467", "Show Double Sided (D3D) 13468"}},
    };
    // The name goes into both messages, since a failure in this loop would otherwise not tell
    // which submenu it came from.
    for (const auto& [name, entries] : submenus) {
        const QorMenuItem* menu = Submenu(*tree, name);
        // Must be an ASSERT: the next line dereferences the pointer, so a missing submenu has to
        // end the test here.
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(Entries(*menu), entries) << name;
    }
    // The tree of mode 1 has no Edges or Faces submenu, so these two lists need trees built for
    // modes 2 and 4.
    const auto edges = CQorEditEditorPolygonal::BuildContextMenuTree(2);
    ASSERT_NE(Submenu(*edges, "Edges"), nullptr);
    EXPECT_EQ(Entries(*Submenu(*edges, "Edges")), (std::vector<std::string>{"Delete 13392", "Loop Cut 13393"}));
    const auto faces = CQorEditEditorPolygonal::BuildContextMenuTree(4);
    ASSERT_NE(Submenu(*faces, "Faces"), nullptr);
    EXPECT_EQ(Entries(*Submenu(*faces, "Faces")),
              (std::vector<std::string>{"Delete 13408", "Extract 13409", "Flatten 13410", "Flip Normals 13411",
                                        "Split Faces 13412"}));
}

// Runs from 0, no element mode, to 4. The submenus belong to 1, 2 and 4; mode 3, triangles, has
// none, so for it all three comparisons expect false, just as for 0.
TEST(PolyEditorMenuTree, TheElementSubmenuOnlyInItsMode) {
    for (int32_t mode = 0; mode <= 4; ++mode) {
        const auto tree = CQorEditEditorPolygonal::BuildContextMenuTree(mode);
        EXPECT_EQ(Submenu(*tree, "Vertices") != nullptr, mode == 1) << mode;
        EXPECT_EQ(Submenu(*tree, "Edges") != nullptr, mode == 2) << mode;
        EXPECT_EQ(Submenu(*tree, "Faces") != nullptr, mode == 4) << mode;
    }
}

// The tree is what the right button shows: it must build into a popup, its top entries in order.
TEST(PolyEditorMenuTree, BuildsIntoAPopupWithEveryTopEntry) {
    // Mode 4 is taken so that the popup also has to hold an element submenu, here Faces.
    const auto tree = CQorEditEditorPolygonal::BuildContextMenuTree(4);
    // The table is handed over as constructed, with no AddDefaults call, and the popup's texts are
    // still expected to be the tree's own names.
    const QorCommandTable table;
    // The builder returns a bare pointer and the menu is given no parent here, so the test takes
    // ownership and deletes it at the end.
    std::unique_ptr<QMenu> popup(QorMenuBuilder::BuildPopupMenu(*tree, table));
    ASSERT_NE(popup, nullptr);
    // Equal sizes are asserted before the loop because it uses one index for both the actions and
    // the tree's children.
    ASSERT_EQ(popup->actions().size(), tree->GetChildCount());
    for (int i = 0; i < tree->GetChildCount(); ++i) {
        const QAction* action = popup->actions()[i];
        if (tree->GetChild(i)->GetKind() == QorMenuItem::kSeparator)
            EXPECT_TRUE(action->isSeparator()) << i;
        else
            EXPECT_EQ(action->text().toStdString(), tree->GetChild(i)->GetName().ToStdString()) << i;
    }
}

// Holds the two objects that building and running the menu have in common. BuildContextMenu leaves
// the list of camera ids in viewMenu, and a dispatched view command writes its result to record,
// so a test can look at either after the call.
class PolyMenu : public PolyEditor {
protected:
    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. An id that
    // is not in the tree is therefore reported as a failure and then read as unmarked, and the
    // null test on the return keeps the rest of the test running.
    bool Checked(QorMenuItem& tree, int32_t id) {
        const QorMenuItem* item = tree.FindById(id);
        EXPECT_NE(item, nullptr) << id;
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    // Sends the id straight to the editor and passes on its answer, which is false for an id it
    // does not know. Inside this class the name hides the Run that takes a command line.
    bool Run(int32_t id) { return editor->RunContextMenuCommand(id, viewMenu, nullptr, &record); }

    QorViewContextMenu viewMenu;
    QorViewState record;
};

// The state is written directly to the bridge and the tree is built afterwards. The marks are put
// in while the tree is built, so a later change shows only in a new tree, as the second half does
// for the element mode.
TEST_F(PolyMenu, CheckMarksFollowTheModesAndSwitches) {
    // Tool numbers are not offsets into the ids: tool 9 marks 8225, not 8192 + 9 = 8201.
    QorStructGlobal::Global()->SetTool(9);
    // Mode 1 is world and mode 0 local, so the marked id is 13312 + 1 = 13313, although the menu
    // lists the world entry first.
    bridge->coordinateMode = 1;
    bridge->elementMode = PSel::kEdges;
    bridge->selectionOperation = PSel::kRemove;
    // The five flags stand in the order of the first five Display Options entries: vertices,
    // edges, faces, normals, centers. {1, 0, 1, 1, 0} thus marks 13456, 13458 and 13459.
    bridge->state.showSelected = {1, 0, 1, 1, 0};
    bridge->state.useVertexColors = 1;
    auto tree = editor->BuildContextMenu(viewMenu, &record);
    EXPECT_TRUE(Checked(*tree, 8225)) << "Scale Normal is mode 9";
    // The quick modes exclude one another: with tool 9 active, Select must have lost its mark.
    EXPECT_FALSE(Checked(*tree, 8192));
    EXPECT_TRUE(Checked(*tree, 13313));
    EXPECT_FALSE(Checked(*tree, 13312));
    EXPECT_TRUE(Checked(*tree, 13329));
    EXPECT_TRUE(Checked(*tree, 13346));
    const bool shown[5] = {true, false, true, true, false};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(Checked(*tree, 13456 + k), shown[k]) << k;
    EXPECT_TRUE(Checked(*tree, 13466));
    EXPECT_FALSE(Checked(*tree, 13467));
    EXPECT_FALSE(Checked(*tree, 13424)) << "the Mirror entries carry no marks";
    // The tree built before still carries the Edges mark, so it is built again. With no element
    // mode none of the four entries 13328 to 13331 may be marked.
    bridge->elementMode = PSel::kNone;
    tree = editor->BuildContextMenu(viewMenu, &record);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(Checked(*tree, 13328 + k)) << "no mode: no mark";
}

// Compares the camera submenu with the id list the build leaves in viewMenu and with the world
// itself, so a stale list or a node of another kind is noticed.
TEST_F(PolyMenu, TheCameraListHoldsTheWorldsCamerasAndTheOrbitNodeItsName) {
    auto tree = editor->BuildContextMenu(viewMenu, &record);
    // The entry is a submenu with an id of its own, which lets FindById reach it without knowing
    // its place in the tree.
    const QorMenuItem* cameras = tree->FindById(QorViewContextMenu::kSelectCamera);
    ASSERT_NE(cameras, nullptr);
    // One entry per listed camera node, by its name.
    const std::vector<int32_t>& ids = viewMenu.GetCameraIds();
    // The list and the submenu run in parallel, entry i belonging to ids[i]. The sizes must agree
    // before the loop may use one index for both.
    ASSERT_EQ(cameras->GetChildCount(), static_cast<int32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        const QorWorldNode* node = global.GetWorld()->FindNode(ids[i]);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetKind(), QorWorldNode::kKindCamera);
        EXPECT_EQ(cameras->GetChild(static_cast<int>(i))->GetName().ToStdString(), node->GetName().ToStdString());
    }
    const QorMenuItem* orbit = tree->FindById(QorViewContextMenu::kSelectOrbitNode);
    ASSERT_NE(orbit, nullptr);
    // The name sits in the first child of the orbit entry; in the fixture's starting state that is
    // the world origin.
    EXPECT_EQ(orbit->GetChild(0)->GetName().ToStdString(), "World Origin");
}

TEST_F(PolyMenu, TheOrbitEntriesSetTheOrbitView) {
    // The returned tree is dropped; the call is made for what it leaves in viewMenu and record,
    // which the dispatches below are given.
    editor->BuildContextMenu(viewMenu, &record);
    for (int32_t id : {QorViewContextMenu::kSetCurrentNode, QorViewContextMenu::kSetWorldOrigin}) {
        // Cleared for each id, as the second one could otherwise pass on the values the first one
        // wrote.
        record = QorViewState();
        EXPECT_TRUE(Run(id)) << id;
        EXPECT_EQ(record.viewType, QorViewState::kTypeOrbit);
        // Both ids have to give the same view here. The centre is a point, so its w is 1 and a
        // translation moves it; the direction has w 0 and a translation leaves it alone.
        EXPECT_EQ(record.centre.x, 5.0);
        EXPECT_EQ(record.centre.w, 1.0);
        EXPECT_EQ(record.direction.z, 1.0);
        EXPECT_EQ(record.direction.w, 0.0);
    }
}

// Uses Increase Iterations (13440) to reach the upper limit, then checks that one more step and
// two unknown ids leave the mesh, the undo history and the views alone.
TEST_F(PolyMenu, IncreaseAtSixChangesNothingAndUnknownIdsDoNothing) {
    UseCube();
    // Six steps from 0 reach the limit; the dispatch in question is the seventh, further down.
    for (int i = 0; i < 6; ++i)
        Run(13440);
    EXPECT_EQ(editor->GetSubdivisionIterations(), 6);
    // The six steps that worked have sent messages of their own, so the count has to start from an
    // empty list.
    listener->messages.clear();
    const auto before = Saved();
    const int undos = Undos();
    Run(13440);
    EXPECT_EQ(editor->GetSubdivisionIterations(), 6);
    // A refused step must return before the refresh, or each further press at the limit would
    // redraw the views for nothing.
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
    // 13399 lies in the gap between the last Edges id, 13393, and the first Faces id, 13408, so it
    // catches a dispatch by range that takes too much. The other number is far above all the
    // menu's ids.
    EXPECT_FALSE(Run(13399));
    EXPECT_FALSE(Run(0x7fff0000));
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 0);
}

// The steps build on one another and cannot be reordered: the element mode decides what Select All
// selects, and that selection is what the weld works on.
TEST_F(PolyMenu, TheEditorEntriesRunThePagesOperations) {
    UseCube();
    // Starts with no mode so that the change to vertices must come from the command.
    bridge->elementMode = PSel::kNone;
    Run(13328);
    EXPECT_EQ(bridge->elementMode, PSel::kVertices);
    Run(13360);
    // The cube has 6 faces with 4 corners of their own, 6 * 4 = 24 vertices, and all of them must
    // be selected before the weld.
    EXPECT_EQ(QorPolyEditSelection::Count(*Surface(), PSel::kVertices).selected, 24);
    // Combine Vertices sets the option before the weld: the cube's rings become single vertices.
    Run(13380);
    EXPECT_TRUE(editor->GetVerticesPage()->IsCombine());
    // Three faces meet at a corner, so the 24 vertices form 24 / 3 = 8 rings and combining leaves
    // one vertex for each.
    EXPECT_EQ(Surface()->GetVertexCount(), 8);
    // Nothing is left to weld by now. The line shows that Weld Vertices clears the combine option
    // itself and does not inherit it from the command before.
    Run(13381);
    EXPECT_FALSE(editor->GetVerticesPage()->IsCombine());
    Run(13424);
    EXPECT_TRUE(editor->GetMirrorValues().preview);
    Run(13427);
    // The axes count from 0: X is 0, Y is 1 and Z is 2.
    EXPECT_EQ(editor->GetMirrorValues().axis, 2);
    Run(13443);
    EXPECT_TRUE(editor->GetSubdivisionValues().freezeContour);
    // This switch toggles, so its value is read first and the test does not depend on the default.
    const uint8_t before = bridge->state.doubleSided;
    Run(13468);
    EXPECT_NE(bridge->state.doubleSided, before);
    Run(13312);
    EXPECT_EQ(bridge->coordinateMode, 0);
}

// Ids from the command table take another path than the editor's own entries: the menu logs an
// event, then the command runs. The test checks both ends, the log entry and the changed tool.
TEST_F(PolyMenu, ACommandIdRecordsTheMenuEventAndRunsItsLine) {
    QorCommandTable& table = QorGetCommandTable();
    // The table is shared by the whole process and another test may have filled it already, so the
    // defaults are added only when the command is missing.
    if (table.FindById(8193) == nullptr)
        table.AddDefaults();
    ASSERT_NE(table.FindById(8193), nullptr);
    // Set to 0 so that the tool 1 found at the end can only come from this run.
    QorStructGlobal::Global()->SetTool(0);
    // The count before the run is also the index of the first event the run adds.
    const int events = global.GetEventLog().GetCount();
    EXPECT_TRUE(Run(8193));
    // Has to hold before GetEvent(events) below, which would otherwise ask for an event past the
    // end.
    ASSERT_GT(global.GetEventLog().GetCount(), events);
    // The command may log its own events after the menu's.
    QorEvent event = global.GetEventLog().GetEvent(events);
    // Takes the first new event whose source is the editor. If there is none, event keeps the
    // first new one, and the check after the loop fails showing that event's source.
    for (int i = events; i < global.GetEventLog().GetCount(); ++i)
        if (global.GetEventLog().GetEvent(i).GetSource().ToStdString() == "CQorEditEditorPolygonal") {
            event = global.GetEventLog().GetEvent(i);
            break;
        }
    EXPECT_EQ(event.GetSource().ToStdString(), "CQorEditEditorPolygonal");
    const QorCommand* command = table.FindById(8193);
    // The description is put together from the command itself, as category, colon and caption, so
    // renaming a command does not break this test.
    EXPECT_EQ(event.GetDescription().ToStdString(),
              command->GetCategoryName().ToStdString() + ":" + command->GetCaption().ToStdString());
    EXPECT_EQ(QorStructGlobal::Global()->GetTool(), 1) << "Translate ran";
}

} // namespace
