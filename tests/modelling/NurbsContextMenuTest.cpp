// The NURBS editor's right-button menu: its tree as data, the marks and disabled items of each
// opening, and what every kind of choice does, answered through the test chooser (no test opens a
// real popup).

#include "NurbsEditorFixture.h"
#include "PolyEditorView.h"

#include "command/QorMenuItem.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorMessageIds.h"
#include "modelling/nurbs/QorNurbsContextMenu.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorViewState.h"
#include "ui/QorContextMenuRun.h"
#include "ui/QorMenuBuilder.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;
namespace NMenu = QorNurbsContextMenu;

// A view whose record is the engine's first view record, as the program's views are.
class MenuView : public PolyEditorView {
public:
    // Keeps the pointer itself, so the record must outlive the view and a null one must not be
    // passed. Values a test writes to global.GetViewState(0) are therefore what GetViewRecord()
    // shows at the next call, with no copy to bring up to date.
    explicit MenuView(QorViewState* state) : state_(state) {}
    const QorViewState& GetViewRecord() const override { return *state_; }

private:
    QorViewState* state_;
};

// "Name id" per item, "-" per separator, a group's children in brackets after it.
std::string Describe(const QorMenuItem& item) {
    // Only the children are described; the item's own name and id are left to the caller, which is
    // why the root's title is checked apart from this text. The recursion puts a nested group's
    // text in its parent's brackets.
    std::string text;
    for (int i = 0; i < item.GetChildCount(); ++i) {
        const QorMenuItem& child = *item.GetChild(i);
        // An empty text marks the first child. This holds because a child adds at least a "-" or a
        // space and a number, even if its name is empty.
        if (!text.empty())
            text += ", ";
        if (child.GetKind() == QorMenuItem::kSeparator) {
            text += "-";
            continue;
        }
        text += child.GetName().ToStdString() + " " + std::to_string(child.GetCommandId());
        // The brackets depend on the kind, not on having children, so a group without any shows as
        // "Select Camera 8704 []".
        if (child.GetKind() == QorMenuItem::kGroup)
            text += " [" + Describe(child) + "]";
    }
    return text;
}

// Fixture for two ways into the menu: Tree() builds it without opening it, for reading marks and
// children, while Choose() goes through ShowContextMenu and runs the choice. Both use the same
// view, whose record is view record 0, so a choice's effect can be read back there.
class NurbsMenu : public NurbsEditor {
protected:
    // The NurbsEditor base is constructed before the members, so its own construction is over when
    // the view record is fetched.
    NurbsMenu() : view(global.GetViewState(0)) {}

    // The caller owns the tree. The build also gets this fixture's menu object, so the camera and
    // spot light ids in it are to be read after this call.
    std::unique_ptr<QorMenuItem> Tree() { return editor->BuildContextMenu(&view, menu); }
    bool Checked(const QorMenuItem& tree, int32_t id) {
        const QorMenuItem* item = const_cast<QorMenuItem&>(tree).FindById(id);
        EXPECT_NE(item, nullptr) << id;
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    bool Disabled(const QorMenuItem& tree, int32_t id) {
        const QorMenuItem* item = const_cast<QorMenuItem&>(tree).FindById(id);
        // EXPECT does not leave the function, so the null test below is still needed. An absent id
        // is reported here and then answers false, which keeps an EXPECT_FALSE on the result from
        // passing unnoticed.
        EXPECT_NE(item, nullptr) << id;
        return item != nullptr && item->HasFlag(QorMenuItem::kDisabled);
    }
    // The ids of a run that carry a tick.
    std::vector<int32_t> Ticked(const QorMenuItem& tree, int32_t first, int32_t last) {
        std::vector<int32_t> ticked;
        // Both ends are included and the result is in rising id order. Ids with no item are
        // skipped silently, so a range may span gaps such as 8197, but a missing item then looks
        // the same as an unticked one.
        for (int32_t id = first; id <= last; ++id)
            if (const QorMenuItem* item = const_cast<QorMenuItem&>(tree).FindById(id);
                item != nullptr && item->HasFlag(QorMenuItem::kChecked))
                ticked.push_back(id);
        return ticked;
    }
    // Opens the menu as a right click does, answering it with id.
    void Choose(int32_t id) {
        // The chooser stands in for the popup's answer and is scoped to this function, so it must
        // be created before ShowContextMenu is called. Returning 0 from it counts as a dismissal.
        QorContextMenuRun::ScopedChooser chooser([&](QMenu& popup) -> int32_t {
            EXPECT_EQ(popup.title().toStdString(), NMenu::kTitle);
            // Lets a test prove that its choices really reached the popup, since an unopened menu
            // would otherwise look like a choice without effect.
            ++opened;
            return id;
        });
        editor->ShowContextMenu(&view, 10, 10);
    }
    std::vector<std::string> MenuEvents() {
        std::vector<std::string> events;
        QorEventManager& log = global.GetEventLog();
        // Reads the log from its first entry, so the result covers all menu events logged so far
        // and not just those of the last choice.
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetType() == QOR_EVENT_MENU)
                events.push_back(event.GetSource().ToStdString() + " " + event.GetDescription().ToStdString());
        }
        return events;
    }

    MenuView view;
    QorViewContextMenu menu;
    int opened = 0;
};

TEST_F(NurbsMenu, TheTreeHoldsItsItemsInOrder) {
    // Built with no editor or view given, so the camera, spot light and orbit groups are still
    // empty and the tree holds just its fixed items.
    const std::unique_ptr<QorMenuItem> tree = NMenu::BuildTree();
    EXPECT_EQ(tree->GetKind(), QorMenuItem::kCategory);
    EXPECT_EQ(tree->GetName().ToStdString(), "NURBS Editor Context Menu");
    EXPECT_EQ(
        Describe(*tree),
        "Quick Mode Change -1 [Select 8192, -, Translate 8193, Rotate 8194, Scale 8195, -, Move Pivot 8196, -, "
        "Lock Pivot 8198, -, Move Normal 8272, -, Bend Tool 8288, Skew Tool 8289, Squeeze Tool 8290, Stretch Tool "
        "8291, Taper Tool 8292, Twist Tool 8293, Noise Tool 8294, Smooth Tool 8295, Pole Tool 8296, Vortex Tool "
        "8297], -, Select View Type -1 [X-Y (Front) 8448, X-Z (Top) 8449, Z-Y (Side) 8450, Ortho-Ball 8451], "
        "Select Camera 8704 [], Select Spot Light 8960 [], Select Orbit Node 8608 [], -, Freeze View Updates -1 "
        "[Enable 8480], -, Snap To -1 [None 8496, Points 8497, Grid 8498, Subdivided Grid 8499], Snap Angles -1 "
        "[None 8512, To 1 Degree 8513, To 5 Degree 8514, To 15 Degree 8515], Snap Scale -1 [None 8528, To 0.01 "
        "8529, To 0.05 8530, To 0.1 8531], -, Show -1 [All 8544, None 8545, -, Objects 8546, Curves 8547, Lights "
        "8548, Cameras 8549, Pivots 8550, Grid 8551, Axis 8552], Selectable -1 [All 8560, None 8561, -, Objects "
        "8562, Curves 8563, Lights 8564, Cameras 8565], -, Lighting -1 [Use Default 8576, Use All 8577, Use "
        "Selected 8578], -, Coordinate System -1 [World Coordinates 13569, Local Coordinates 13568], Editor Mode -1 "
        "[Control Points 13584, Patches 13585], Selection Mode -1 [Set Mode 13600, Add Mode 13601, Remove Mode "
        "13602, Toggle Mode 13603], -, Select -1 [All 13616, None 13617, Toggle 13618], -, Patches -1 [Delete "
        "13648, Flip Normals 13649, Reverse U 13650, Reverse V 13651], -, Display Options -1 [Selected Patches "
        "13665, Selected Control Points 13664, Selected Control Net 13666, Selected Isoparms 13667, Selected "
        "Wireframe 13668, -, Unselected Patches 13670, Unselected Control Points 13669, Unselected Control Net "
        "13671, Unselected Isoparms 13672, Unselected Wireframe 13673, -, Show Transparent (D3D) 13674, Show Double "
        "Sided (D3D) 13675, Quality - Low 13676, Quality - Normal 13677, Quality - High 13678]");
    // The fixed items carry the no-delete flag and no other.
    EXPECT_EQ(tree->FindById(13650)->GetFlags(), QorMenuItem::kNoDelete);
}

TEST_F(NurbsMenu, TheMarksFollowTheEditorTheViewAndTheScene) {
    QorStructGlobal& editing = *QorStructGlobal::Global();
    // Tool numbers are not offsets into the ids: 17 ticks Squeeze Tool 8290, 5 ticks Move Normal
    // 8272 and 1 ticks Translate 8193.
    editing.SetTool(17);
    // Ticks 8198 beside the current tool's item. It stays set for the rest of the test, so 8198
    // appears in all three tool lists below.
    editing.pivotLock = 1;
    // A cleared filter field takes the tick from its item: 8547 is absent from the Show list
    // below, and 8564 from the Selectable list through the lights field.
    editing.showFilter.curves = 0;
    editing.showFilter.axis = 1;
    editing.selectableFilter.lights = 0;
    // Counts from the first Lighting item: 8576 + 2 = 8578, Use Selected.
    global.GetViewState(0)->lightingMode = 2;
    global.GetViewState(0)->freeze = 1;
    bridge->coordinateMode = 1;
    bridge->elementMode = NSel::kPatches;
    bridge->selectionOperation = NSel::kRemove;
    // Index 0 is for selected patches and index 1 for unselected ones. {1, 0} ticks 13668 but not
    // 13673, and the {0, 1} of the control net ticks 13671 but not 13666.
    bridge->state.showWireframe = {1, 0};
    bridge->state.showControlNet = {0, 1};
    // Counts from Quality - Low: 13676 + 2 = 13678.
    bridge->state.displayQuality = 2;
    const std::unique_ptr<QorMenuItem> tree = Tree();
    EXPECT_EQ(Ticked(*tree, 8192, 8297), (std::vector<int32_t>{8198, 8290}));
    EXPECT_EQ(Ticked(*tree, 8480, 8480), (std::vector<int32_t>{8480}));
    EXPECT_EQ(Ticked(*tree, 8546, 8552), (std::vector<int32_t>{8546, 8548, 8549, 8550, 8551, 8552}));
    EXPECT_EQ(Ticked(*tree, 8562, 8565), (std::vector<int32_t>{8562, 8563, 8565}));
    EXPECT_EQ(Ticked(*tree, 8576, 8578), (std::vector<int32_t>{8578}));
    EXPECT_EQ(Ticked(*tree, 13568, 13603), (std::vector<int32_t>{13569, 13585, 13602}));
    // The switches not set above show the state the fixture starts with: 13669, 13674 and 13675
    // are off, the other patch, control point and isoparm items on.
    EXPECT_EQ(Ticked(*tree, 13664, 13678),
              (std::vector<int32_t>{13664, 13665, 13667, 13668, 13670, 13671, 13672, 13678}));

    // Move Normal and the first tools; then no selection mode ticks no "Editor Mode" item.
    editing.SetTool(5);
    bridge->elementMode = NSel::kNone;
    const std::unique_ptr<QorMenuItem> other = Tree();
    EXPECT_EQ(Ticked(*other, 8192, 8297), (std::vector<int32_t>{8198, 8272}));
    EXPECT_EQ(Ticked(*other, 13584, 13585), (std::vector<int32_t>{}));
    editing.SetTool(1);
    // The temporary tree lives until the end of the full expression, and the result holds ids
    // rather than item pointers, so nothing dangles.
    EXPECT_EQ(Ticked(*Tree(), 8192, 8297), (std::vector<int32_t>{8193, 8198}));
}

TEST_F(NurbsMenu, ThePatchItemsNeedASelectedPatch) {
    Preselect(NSel::kPatches, {});
    const std::unique_ptr<QorMenuItem> none = Tree();
    for (int32_t id : {13648, 13649, 13650, 13651})
        EXPECT_TRUE(Disabled(*none, id)) << id;
    // Select None serves as the counter-check: an empty patch selection must not disable the whole
    // menu.
    EXPECT_FALSE(Disabled(*none, 13617));
    Preselect(NSel::kPatches, {1});
    const std::unique_ptr<QorMenuItem> one = Tree();
    for (int32_t id : {13648, 13649, 13650, 13651})
        EXPECT_FALSE(Disabled(*one, id)) << id;
}

TEST_F(NurbsMenu, CamerasAreListedByNameAndSpotLightsOnlyWhenThereAreAny) {
    // Must come before the reads of menu.GetCameraIds() and GetSpotLightIds() below, as it is this
    // build that is handed the menu object.
    const std::unique_ptr<QorMenuItem> tree = Tree();
    const QorMenuItem* cameras = tree->FindById(QorViewContextMenu::kSelectCamera);
    const QorMenuItem* spots = tree->FindById(QorViewContextMenu::kSelectSpotLight);
    ASSERT_NE(cameras, nullptr);
    ASSERT_NE(spots, nullptr);
    EXPECT_EQ(spots->GetChildCount(), 0);
    // Children and ids have to agree in number because they are paired by index: child 0 is
    // compared with the node whose id is at index 0.
    ASSERT_EQ(cameras->GetChildCount(), static_cast<int>(menu.GetCameraIds().size()));
    ASSERT_GE(cameras->GetChildCount(), 1);
    const int32_t cameraId = menu.GetCameraIds()[0];
    QorWorldNode* camera = global.GetWorld()->FindNode(cameraId, false);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(cameras->GetChild(0)->GetName().ToStdString(), camera->GetName().ToStdString());
    // Targets never appear, though the scene's camera has one.
    int targets = 0;
    for (const QorWorldNode* node : global.GetWorld()->GetNodes(0, true)) {
        if (node == nullptr || node->GetTargetMode() != QorWorldNode::kTargetTarget)
            continue;
        // Counted so that the loop cannot pass merely because the scene had no target to look at.
        ++targets;
        for (const std::vector<int32_t>* listed : {&menu.GetCameraIds(), &menu.GetSpotLightIds()})
            EXPECT_EQ(std::count(listed->begin(), listed->end(), node->GetId()), 0) << node->GetName().ToStdString();
    }
    EXPECT_GE(targets, 1);
    // The orbit entry names the world origin for a view without an orbit node.
    EXPECT_EQ(tree->FindById(QorViewContextMenu::kOrbitNodeName)->GetName().ToStdString(), "World Origin");

    // The id comes from the tree built above, while the choice is made in a newly opened menu, so
    // this also relies on the first camera getting the same id both times.
    Choose(cameras->GetChild(0)->GetCommandId());
    EXPECT_EQ(global.GetViewState(0)->viewType, QorViewState::kTypeCamera);
    EXPECT_EQ(global.GetViewState(0)->cameraNodeId, cameraId);
    EXPECT_EQ(view.redraws, 1);
    Choose(QorViewContextMenu::kSetWorldOrigin);
    EXPECT_EQ(global.GetViewState(0)->viewType, QorViewState::kTypeOrbit);
    // -1 stands for no orbit node, which is the world origin.
    EXPECT_EQ(global.GetViewState(0)->orbitNodeId, -1);
    // The counter is not reset between the choices, so one redraw for the camera and one for the
    // origin make 2.
    EXPECT_EQ(view.redraws, 2);
    EXPECT_TRUE(MenuEvents().empty());
}

TEST_F(NurbsMenu, TheEditorsItemsRunTheirPagesHandlers) {
    // The choices below build on one another, so their order matters: patch mode makes Select All
    // pick patches 0 and 1, and that selection is what the reverse, the flip and the delete work
    // on.
    Choose(NMenu::kPatchesMode);
    EXPECT_EQ(bridge->elementMode, NSel::kPatches);
    Choose(NMenu::kWorldCoordinates);
    EXPECT_EQ(bridge->coordinateMode, 1);
    Choose(13601);
    EXPECT_EQ(bridge->selectionOperation, NSel::kAdd);
    Choose(NMenu::kSelectAll);
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{0, 1}));
    // Taken after the selecting, so the difference below is the reversal's single undo step.
    const int undos = Undos();
    Choose(NMenu::kReverseV);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_NE(NewestUndo().find(" - Reverse Patch(es) in V Direction"), std::string::npos);
    Choose(NMenu::kFlipNormals);
    EXPECT_EQ(Surface()->GetPatch(1)->GetFlip(), 1);
    Choose(NMenu::kQualityLow);
    EXPECT_EQ(bridge->state.displayQuality, 0);
    EXPECT_EQ(Surface()->GetPatch(0)->GetLevel(), 1);
    Choose(NMenu::kDeletePatches);
    EXPECT_EQ(Surface()->GetPatchCount(), 0);
    Choose(NMenu::kSelectNone);
    // One opening for each of the nine choices above, including Select None, which is made with no
    // patch left.
    EXPECT_EQ(opened, 9);
    // None of them is a command-table entry.
    EXPECT_TRUE(MenuEvents().empty());
}

TEST_F(NurbsMenu, ADisplaySwitchChosenTwiceComesBackAndRefreshesTwice) {
    const uint8_t before = bridge->state.showWireframe[0];
    const int64_t tessellations = editor->GetTessellationCount();
    for (int i = 0; i < 2; ++i) {
        // Cleared in both passes so that the view update is counted per choice. The tessellation
        // count is a running total instead: 2 more after the first choice, 4 more after the
        // second.
        listener->messages.clear();
        Choose(13668);
        EXPECT_EQ(bridge->state.showWireframe[0], i == 0 ? 1 - before : before);
        EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1) << i;
        EXPECT_EQ(editor->GetTessellationCount(), tessellations + 2 * (i + 1));
    }
    // Display switches are not undoable steps, even though they change the editor's state.
    EXPECT_EQ(Undos(), 0);
}

TEST_F(NurbsMenu, ACommandTableChoiceRunsAsAMenuEventAndADismissalDoesNothing) {
    const std::vector<uint8_t> before = Saved();
    Choose(0);
    // Shows that the menu did open, so the unchanged state below comes from the dismissal.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(MenuEvents().empty());
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Undos(), 0);

    // Starts from another tool, so that finding tool 1 afterwards can only be the work of the
    // choice.
    QorStructGlobal::Global()->SetTool(0);
    Choose(8193);
    EXPECT_EQ(QorStructGlobal::Global()->GetTool(), 1);
    const std::vector<std::string> events = MenuEvents();
    ASSERT_EQ(events.size(), 1u);
    // rfind with position 0 tests for a prefix. The space in it makes the event's source match as
    // a whole word.
    EXPECT_EQ(events[0].rfind("CQorEditEditorNURBS ", 0), 0u) << events[0];
    // ":Translate" is 10 characters long. The size test comes first because size() - 10 would wrap
    // around on a shorter text and compare would throw.
    EXPECT_TRUE(events[0].size() > 10 && events[0].compare(events[0].size() - 10, 10, ":Translate") == 0) << events[0];
}

TEST_F(NurbsMenu, TheShownPopupCarriesTheMarksAndTheShortcutTexts) {
    Preselect(NSel::kPatches, {});
    // The expectations inside the chooser run only if it is called, so the flag guards against a
    // menu that never opened.
    bool seen = false;
    QorContextMenuRun::ScopedChooser chooser([&](QMenu& popup) -> int32_t {
        std::map<int32_t, const QAction*> actions;
        // Walks the submenus with a stack instead of recursion. An action that opens a submenu is
        // followed, not recorded, and actions sharing an id overwrite one another, so only ids
        // that are unique in the menu can be looked up below.
        std::vector<QMenu*> menus{&popup};
        while (!menus.empty()) {
            QMenu* current = menus.back();
            menus.pop_back();
            for (const QAction* action : current->actions()) {
                if (action->menu() != nullptr)
                    menus.push_back(action->menu());
                else
                    actions[QorMenuBuilder::CommandIdOf(action)] = action;
            }
        }
        EXPECT_FALSE(actions.at(13648)->isEnabled());
        // Preselecting patches does not switch the editor mode, so Control Points still carries
        // the tick.
        EXPECT_TRUE(actions.at(13584)->isChecked());
        const QString shortcut =
            QorMenuBuilder::CommandIdOf(actions.at(8193)) == 8193 ? actions.at(8193)->text() : QString();
        // Only the start is compared, which leaves room for a shortcut text after the name.
        EXPECT_TRUE(shortcut.startsWith("Translate")) << shortcut.toStdString();
        seen = true;
        // Answers as a dismissal, so looking at the popup runs no command.
        return 0;
    });
    editor->ShowContextMenu(&view, 5, 5);
    EXPECT_TRUE(seen);
}

} // namespace
