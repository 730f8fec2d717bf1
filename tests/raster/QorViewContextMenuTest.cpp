/*
 * Builds a view's context menu from the view and editing state, then picks ids from it and looks
 * at what each pick did to the view. Prepare comes first, since it writes the check marks, the
 * camera and spotlight lists and the orbit node's name into the shared menu tree. Choose then
 * turns an id into a change of the view state and answers whether the view changed, a command is
 * left to run or nothing happened. The steps of a test work on the same state, so later
 * expectations depend on the picks before them.
 */
#include "PickTestSupport.h"
#include "command/QorMenuItem.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorLight.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class ContextMenuFixture : public pick_test::PickFixture {
protected:
    QorMenuItem& Tree() { return *global.GetMenu(2); }
    // A missing item reads as unchecked, so a false result does not prove that the id is in the
    // tree.
    bool Checked(int32_t id) {
        const QorMenuItem* item = Tree().FindById(id);
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    QorViewContextMenu menu;
};

} // namespace

TEST_F(ContextMenuFixture, MarksFollowTheToolSnapsFiltersAndTheRecordOnEveryOpening) {
    // Tree() dereferences this menu, so the test has to stop here when there is none.
    ASSERT_NE(global.GetMenu(2), nullptr);
    QorStructGlobal& editing = *global.GetEditingState();
    editing.SetTool(2);
    editing.showFilter.lights = 0;
    state.shadingMode = 1;
    state.freeze = 1;
    menu.Prepare(Tree(), state, editing, *global.GetWorld());
    // Tool 2 marks 8194, which is 8192 + 2, and leaves 8192 and 8195 clear; freeze marks 8480.
    const struct {
        int32_t id;
        bool on;
    } marks[] = {{8192, false}, {8194, true},  {8195, false}, {8480, true}, {8592, false}, {8593, true},
                 {8546, true},  {8548, false}, {8562, true},  {8597, true}, {8598, true}};
    for (const auto& m : marks)
        EXPECT_EQ(Checked(m.id), m.on) << m.id;
    // Unfrozen and a tool outside the group: reopening clears the marks.
    state.freeze = 0;
    editing.SetTool(9);
    menu.Prepare(Tree(), state, editing, *global.GetWorld());
    EXPECT_FALSE(Checked(8480));
    // Counted the same way, tool 9 would be 8201, past the group's last id 8196, so none of the
    // five keeps a mark.
    for (int32_t id = 8192; id <= 8196; ++id)
        EXPECT_FALSE(Checked(id)) << id;
}

TEST_F(ContextMenuFixture, CamerasAndSpotLightsAreListedAndChoosingOneSwitchesTheView) {
    QorWorldNode* a = Create("create camera", "CamA", 0, 0, 0);
    QorWorldNode* b = Create("create camera", "CamB", 1, 0, 0);
    QorWorldNode* spot = Create("create lightSpot", "Spot", 2, 0, 0);
    QorWorldNode* notSpot = Create("create lightSpot", "Point", 3, 0, 0);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(notSpot, nullptr);
    // Made by the spot light command and then retyped: the light's current type keeps it out of
    // the spotlight list, not the way it was created.
    dynamic_cast<QorLight*>(notSpot->GetLightResource())->SetType(QorLight::kTypePoint);
    menu.Prepare(Tree(), state, *global.GetEditingState(), *global.GetWorld());
    // The default scene's hidden camera is listed too, all in the world's node order from 8705 on.
    const std::vector<int32_t> cameras = menu.GetCameraIds();
    ASSERT_EQ(cameras.size(), 3u);
    const auto at = std::find(cameras.begin(), cameras.end(), b->GetId());
    ASSERT_NE(at, cameras.end());
    EXPECT_NE(std::find(cameras.begin(), cameras.end(), a->GetId()), cameras.end());
    // Item ids follow list positions counted from 1, so the camera at index 2 has kSelectCamera +
    // 3. The position is looked up because the default scene's camera shares the list.
    const int32_t bId = QorViewContextMenu::kSelectCamera + 1 + int32_t(at - cameras.begin());
    const QorMenuItem* item = Tree().FindById(bId);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetName().ToStdString(), "CamB");
    ASSERT_EQ(menu.GetSpotLightIds().size(), 1u);
    EXPECT_EQ(menu.GetSpotLightIds()[0], spot->GetId());
    // One spotlight fills only the + 1 slot, so + 2 must have no item.
    EXPECT_EQ(Tree().FindById(QorViewContextMenu::kSelectSpotLight + 2), nullptr);
    EXPECT_EQ(Tree().FindById(QorViewContextMenu::kOrbitNodeName)->GetName().ToStdString(), "World Origin");

    // Reopening does not duplicate the lists.
    menu.Prepare(Tree(), state, *global.GetEditingState(), *global.GetWorld());
    EXPECT_EQ(Tree().FindById(QorViewContextMenu::kSelectCamera)->GetChildCount(), int32_t(cameras.size()));

    EXPECT_EQ(menu.Choose(bId, state, &global.GetSelection()), QorViewContextMenu::kViewChanged);
    EXPECT_EQ(state.viewType, QorViewState::kTypeCamera);
    EXPECT_EQ(state.cameraNodeId, b->GetId());
    // No selection or world is passed: the pick finds its node through the list that the last
    // Prepare stored in the menu.
    EXPECT_EQ(menu.Choose(QorViewContextMenu::kSelectSpotLight + 1, state, nullptr), QorViewContextMenu::kViewChanged);
    EXPECT_EQ(state.viewType, QorViewState::kTypeSpotlight);
    EXPECT_EQ(state.lightNodeId, spot->GetId());
    // An id behind no listed node, the orbit name and nothing chosen do nothing; others are commands.
    EXPECT_EQ(menu.Choose(QorViewContextMenu::kSelectSpotLight + 9, state, nullptr), QorViewContextMenu::kNothing);
    EXPECT_EQ(menu.Choose(QorViewContextMenu::kOrbitNodeName, state, nullptr), QorViewContextMenu::kNothing);
    EXPECT_EQ(menu.Choose(0, state, nullptr), QorViewContextMenu::kNothing);
    EXPECT_EQ(menu.Choose(8593, state, nullptr), QorViewContextMenu::kCommand);
}

TEST_F(ContextMenuFixture, SetCurrentNodeOrbitsTheSelectionOrTheOrigin) {
    QorWorldNode* a = Create("create polyCube", "Box", 0, 0, 0);
    ASSERT_NE(a, nullptr);
    // A leftover id that the empty selection has to replace; -1 stands for the world origin.
    state.orbitNodeId = 99;
    global.GetSelection().Clear();
    EXPECT_EQ(menu.Choose(QorViewContextMenu::kSetCurrentNode, state, &global.GetSelection()),
              QorViewContextMenu::kViewChanged);
    EXPECT_EQ(state.viewType, QorViewState::kTypeOrbit);
    EXPECT_EQ(state.orbitNodeId, -1);
    EXPECT_EQ(state.centre.x, 5.0);
    EXPECT_EQ(state.direction.z, 1.0);
    global.GetSelection().Add(a->GetId());
    menu.Choose(QorViewContextMenu::kSetCurrentNode, state, &global.GetSelection());
    EXPECT_EQ(state.orbitNodeId, a->GetId());
    // Choose is not handed the tree, so the item's text can follow the new orbit node only at the
    // next Prepare.
    menu.Prepare(Tree(), state, *global.GetEditingState(), *global.GetWorld());
    EXPECT_EQ(Tree().FindById(QorViewContextMenu::kOrbitNodeName)->GetName().ToStdString(), "Box");
    menu.Choose(QorViewContextMenu::kSetWorldOrigin, state, &global.GetSelection());
    EXPECT_EQ(state.orbitNodeId, -1);
}
