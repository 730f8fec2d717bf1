// The curves editor's right-button menu: the tree, its marks and value labels as the editor stands,
// and what every chosen id does. No popup is opened: the tree is built and its ids dispatched.

#include "CurvesEditorFixture.h"

#include "command/QorMenuItem.h"
#include "modelling/curves/CQorEditEditorCurvesCurves.h"
#include "modelling/curves/QorCurvesContextMenu.h"
#include "raster/QorViewContextMenu.h"
#include "scene/QorViewState.h"
#include "ui/QorContextMenuRun.h"

#include <QCheckBox>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace modelling_test;
namespace CSel = QorCurvesEditSelection;
namespace CMenu = QorCurvesContextMenu;

// Build and Run share one view and one viewMenu on purpose: building the tree leaves the camera
// list in viewMenu, and a camera id is later matched against that list.
class CurvesMenu : public CurvesEditor {
protected:
    std::unique_ptr<QorMenuItem> Build() { return editor->BuildContextMenu(&view, viewMenu); }
    void Run(int32_t id) { editor->RunMenuCommand(&view, viewMenu, id); }
    // Returns a marker text for an id that is not in the tree, so a test can compare for absence
    // without dereferencing null.
    static std::string Name(QorMenuItem& tree, int32_t id) {
        QorMenuItem* item = tree.FindById(id);
        return item != nullptr ? item->GetName().ToStdString() : std::string("<absent>");
    }
    // This and Checked dereference the item they find, so the id must be in the tree; use Name to
    // test whether it is there.
    static bool Disabled(QorMenuItem& tree, int32_t id) { return tree.FindById(id)->HasFlag(QorMenuItem::kDisabled); }
    static bool Checked(QorMenuItem& tree, int32_t id) { return tree.FindById(id)->HasFlag(QorMenuItem::kChecked); }

    CurvesEditorView view;
    QorViewContextMenu viewMenu;
};

// Walks the tree depth first and gathers the ids of command items. Separators and submenus add no
// id of their own, but their children are still visited. Repeated ids are kept, because the caller
// finds duplicates by comparing counts.
void CollectIds(const QorMenuItem& item, std::vector<int32_t>& ids) {
    for (int32_t i = 0; i < item.GetChildCount(); ++i) {
        const QorMenuItem* child = item.GetChild(i);
        if (child->GetKind() == QorMenuItem::kCommand)
            ids.push_back(child->GetCommandId());
        CollectIds(*child, ids);
    }
}

// Needs no editor: BuildTree gives the full tree, with the three element groups together, whereas
// the tree built for an open editor leaves out groups that do not apply.
TEST(CurvesMenuTree, TheTreeHoldsItsGroupsAndEveryCommandOnce) {
    const std::unique_ptr<QorMenuItem> tree = CMenu::BuildTree();
    EXPECT_EQ(tree->GetName().ToStdString(), "Curves Editor Context Menu");
    std::vector<std::string> top;
    for (int32_t i = 0; i < tree->GetChildCount(); ++i)
        top.push_back(
            tree->GetChild(i)->GetKind() == QorMenuItem::kSeparator ? "-" : tree->GetChild(i)->GetName().ToStdString());
    EXPECT_EQ(top, (std::vector<std::string>{"Quick Mode Change",
                                             "-",
                                             "Select View Type",
                                             "Select Camera",
                                             "Select Spot Light",
                                             "Select Orbit Node",
                                             "-",
                                             "Freeze View Updates",
                                             "-",
                                             "Snap To",
                                             "Snap Angles",
                                             "Snap Scale",
                                             "-",
                                             "Show",
                                             "Selectable",
                                             "-",
                                             "Lighting",
                                             "-",
                                             "Coordinate System",
                                             "Editor Mode",
                                             "Selection Mode",
                                             "-",
                                             "Select",
                                             "-",
                                             "Control Points",
                                             "Knots",
                                             "Spans",
                                             "-",
                                             "Curves",
                                             "-",
                                             "Display Options"}));
    std::vector<int32_t> ids;
    CollectIds(*tree, ids);
    const std::set<int32_t> unique(ids.begin(), ids.end());
    // A set folds duplicates, so an id used twice would make it smaller than the list.
    EXPECT_EQ(unique.size(), ids.size());
    std::set<int32_t> expected = {0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2006, 0x2010,
                                  0x2011, 0x2012, 0x2100, 0x2101, 0x2102, 0x2103, 0x2120};
    // Three blocks of four ids, such as 0x2130 to 0x2133.
    for (int32_t first : {0x2130, 0x2140, 0x2150})
        for (int32_t i = 0; i < 4; ++i)
            expected.insert(first + i);
    for (int32_t i = 0; i < 9; ++i)
        expected.insert(0x2160 + i);
    for (int32_t i = 0; i < 6; ++i)
        expected.insert(0x2170 + i);
    for (int32_t id :
         {0x2180, 0x2181, 0x2182, 0x3300, 0x3301, 0x3330, 0x3331, 0x3332, 0x3350, 0x3351, 0x3352, 0x3360, 0x3361})
        expected.insert(id);
    for (int32_t i = 0; i < 4; ++i) {
        expected.insert(0x3310 + i);
        expected.insert(0x3320 + i);
    }
    for (int32_t i = 0; i < 6; ++i)
        expected.insert(0x3340 + i);
    // The upper bound is included, so each block has thirteen ids: 0x3370 to 0x337C and 0x3380 to
    // 0x338C.
    for (int32_t i = 0; i <= 0xC; ++i) {
        expected.insert(0x3370 + i);
        expected.insert(0x3380 + i);
    }
    // Comparing whole sets catches a missing command as well as an unexpected one, so a new menu
    // command has to be added to the expected ids above.
    EXPECT_EQ(unique, expected);
    // These three ids belong to submenus, which CollectIds leaves out, so they are looked up one
    // by one.
    EXPECT_EQ(tree->FindById(0x2200)->GetName().ToStdString(), "Select Camera");
    EXPECT_EQ(tree->FindById(0x2300)->GetName().ToStdString(), "Select Spot Light");
    EXPECT_EQ(tree->FindById(0x21A0)->GetName().ToStdString(), "Select Orbit Node");
    // The label takes the weight to be reached and prints it with four decimals; it does not work
    // out the step itself.
    EXPECT_EQ(CMenu::WeightLabel("Increase Weight", 2.0).ToStdString(), "Increase Weight to 2.0000");
    EXPECT_EQ(CMenu::WeightLabel("Decrease Weight", 0.1).ToStdString(), "Decrease Weight to 0.1000");
}

// Index and weight labels name the value the command would produce. Point 2 of 0 to 3 can move to
// 3 or 1, and the weights 2.0000 and 0.5000 fit a start of 1 doubled and halved.
TEST_F(CurvesMenu, APointsLabelsShowWhereTheyLead) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {2});
    std::unique_ptr<QorMenuItem> tree = Build();
    EXPECT_EQ(Name(*tree, 0x3340), "Increase Index to 3");
    EXPECT_EQ(Name(*tree, 0x3341), "Decrease Index to 1");
    EXPECT_EQ(Name(*tree, 0x3342), "Increase Weight to 2.0000");
    EXPECT_EQ(Name(*tree, 0x3343), "Decrease Weight to 0.5000");
    EXPECT_FALSE(Disabled(*tree, 0x3340));
    EXPECT_TRUE(Checked(*tree, 0x3310));
    // In point mode the knot and span commands are taken out of the tree, not just disabled.
    EXPECT_EQ(Name(*tree, 0x3350), "<absent>");
    EXPECT_EQ(Name(*tree, 0x3360), "<absent>");

    // Point 3 is the last one, so there is no index to move up to: the label loses its number and
    // the item is disabled.
    SelectElements(0, CSel::kPoints, {3});
    tree = Build();
    EXPECT_EQ(Name(*tree, 0x3340), "Increase Index");
    EXPECT_TRUE(Disabled(*tree, 0x3340));
    // With two points selected there is no single weight to step, so that item is disabled, while
    // deleting still works on both.
    SelectElements(0, CSel::kPoints, {1, 3});
    tree = Build();
    EXPECT_TRUE(Disabled(*tree, 0x3342));
    EXPECT_FALSE(Disabled(*tree, 0x3344));
}

// Four points at degree 2 give knots 0 to 6, which leaves 2, 3 and 4 between the end knots.
// Stepping down from 2 would land on end knot 1, so that item is disabled and shows no target,
// while stepping up to 3 and deleting stay possible.
TEST_F(CurvesMenu, AKnotStepTowardsAnEndKnotIsDisabledWithItsPlainText) {
    bridge->elementMode = CSel::kKnots;
    // Degree 2 clamped on four points: knots 0, 1, 5 and 6 are end knots.
    SelectElements(0, CSel::kKnots, {2});
    std::unique_ptr<QorMenuItem> tree = Build();
    EXPECT_EQ(Name(*tree, 0x3351), "Decrease Index");
    EXPECT_TRUE(Disabled(*tree, 0x3351));
    EXPECT_EQ(Name(*tree, 0x3350), "Increase Index to 3");
    EXPECT_FALSE(Disabled(*tree, 0x3350));
    EXPECT_FALSE(Disabled(*tree, 0x3352));
}

// Covers both limits and a value between them. At degree 8 just the step down to 7 is offered, at
// degree 1 just the step up to 2, and at degree 3 both.
TEST_F(CurvesMenu, DegreeItemsStopAtOneAndEight) {
    struct Case {
        int degree;
        std::string up, down;
        bool upDisabled, downDisabled;
    };
    const Case cases[] = {{8, "Increase Degree", "Decrease Degree to 7", true, false},
                          {1, "Increase Degree to 2", "Decrease Degree", false, true},
                          {3, "Increase Degree to 4", "Decrease Degree to 2", false, false}};
    SelectCurve(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degree);
        // Written straight to the curve, without a command or a knot rebuild; the tree built next
        // reads the degree from there.
        Curve(1).SetDegree(c.degree);
        std::unique_ptr<QorMenuItem> tree = Build();
        EXPECT_EQ(Name(*tree, 0x3376), c.up);
        EXPECT_EQ(Name(*tree, 0x3377), c.down);
        EXPECT_EQ(Disabled(*tree, 0x3376), c.upDisabled);
        EXPECT_EQ(Disabled(*tree, 0x3377), c.downDisabled);
        // Curve 1 was made with clamped knots and no case changes that, so this mark stays on at
        // each degree.
        EXPECT_TRUE(Checked(*tree, 0x3374));
    }
}

// The element groups depend on a current curve as well as on the mode, so without one they are
// gone in each of the five modes. The Curves group remains, with its degree steps disabled and the
// first parametrization unmarked, as there is no curve to read them from.
TEST_F(CurvesMenu, WithoutACurrentCurveTheElementGroupsAreAbsentInEveryMode) {
    SelectCurve(-1);
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        std::unique_ptr<QorMenuItem> tree = Build();
        EXPECT_EQ(CMenu::FindGroup(*tree, "Control Points"), nullptr);
        EXPECT_EQ(CMenu::FindGroup(*tree, "Knots"), nullptr);
        EXPECT_EQ(CMenu::FindGroup(*tree, "Spans"), nullptr);
        EXPECT_NE(CMenu::FindGroup(*tree, "Curves"), nullptr);
        EXPECT_TRUE(Disabled(*tree, 0x3376));
        EXPECT_TRUE(Disabled(*tree, 0x3377));
        EXPECT_FALSE(Checked(*tree, 0x3370));
    }
}

TEST_F(CurvesMenu, TheViewsSwitchesAreMarkedAsTheyStand) {
    SetTool(13);
    global.GetEditingState()->showFilter.grid = 0;
    // The marks are fixed when the tree is built. Changing the grid switch later does not alter
    // this tree, which is why it is built again below.
    std::unique_ptr<QorMenuItem> tree = Build();
    EXPECT_TRUE(Checked(*tree, 0x2010));
    EXPECT_FALSE(Checked(*tree, 0x2000));
    EXPECT_FALSE(Checked(*tree, 0x2167));
    // The neighbouring switch stays marked while the grid is off, which shows that the two are
    // read separately.
    EXPECT_TRUE(Checked(*tree, 0x2168));
    EXPECT_TRUE(Checked(*tree, 0x3300));
    EXPECT_TRUE(Checked(*tree, 0x3380));
    EXPECT_FALSE(Checked(*tree, 0x3383));
    EXPECT_TRUE(Checked(*tree, 0x338B));
    global.GetEditingState()->showFilter.grid = 1;
    tree = Build();
    EXPECT_TRUE(Checked(*tree, 0x2167));
    EXPECT_EQ(Name(*tree, 0x21A1), "World Origin");
}

// Runs a table of ids, each on freshly reset curves: prepare, build the menu, run the id, check
// the effect. A case with no check expects the command to change neither the saved curves nor the
// undo count.
TEST_F(CurvesMenu, EveryIdDoesItsJob) {
    using Step = std::function<void()>;
    struct Case {
        int32_t id;
        Step before;
        Step check;
    };
    // Point 1 has a neighbour on both sides, so the index can step up to 2 and down to 0. The mode
    // is written first because SelectElements then refreshes the editor.
    const auto points = [this] {
        bridge->elementMode = CSel::kPoints;
        SelectElements(0, CSel::kPoints, {1});
    };
    // Knot 3 is the middle one of the free knots 2 to 4, so it can step either way without
    // reaching an end knot.
    const auto knots = [this] {
        bridge->elementMode = CSel::kKnots;
        SelectElements(0, CSel::kKnots, {3});
    };
    const auto spans = [this] {
        bridge->elementMode = CSel::kSpans;
        SelectElements(0, CSel::kSpans, {0});
    };
    const auto curve0 = [this] { SelectCurve(0); };
    // Makes a check on the newest undo text, for example "Curves - Crv - Delete Knot". The
    // returned function keeps just the pointer, which works because string literals live as long
    // as the program.
    const auto undo = [this](const char* action) {
        return [this, action] { EXPECT_EQ(NewestUndo(), std::string("Curves - Crv - ") + action); };
    };
    // Some cases start from a value other than the reset one so that the change shows. Choosing
    // the mode that is already active turns it off: 0x3311 run in mode 2 ends in mode 0. Id 0
    // stands for no command and must leave everything as it was.
    const Case cases[] = {
        {0x3301, nullptr, [this] { EXPECT_EQ(bridge->coordinateMode, 1); }},
        {0x3300, [this] { bridge->coordinateMode = 1; }, [this] { EXPECT_EQ(bridge->coordinateMode, 0); }},
        {0x3310, nullptr, [this] { EXPECT_EQ(bridge->elementMode, 1); }},
        {0x3313, nullptr, [this] { EXPECT_EQ(bridge->elementMode, 4); }},
        {0x3311, [this] { SetMode(2); }, [this] { EXPECT_EQ(bridge->elementMode, 0); }},
        {0x3312, nullptr, [this] { EXPECT_EQ(bridge->elementMode, 3); }},
        {0x3322, nullptr, [this] { EXPECT_EQ(bridge->selectionOperation, 2); }},
        {0x3323, nullptr, [this] { EXPECT_EQ(bridge->selectionOperation, 3); }},
        {0x3330, points,
         [this] {
             // Starting from point 1 alone, the command selects all four.
             EXPECT_EQ(Selected(0, CSel::kPoints), (std::vector<int>{0, 1, 2, 3}));
         }},
        {0x3331, points, [this] { EXPECT_TRUE(Selected(0, CSel::kPoints).empty()); }},
        {0x3332, points,
         [this] {
             // The selection is inverted: the one selected point drops out and the other three
             // come in.
             EXPECT_EQ(Selected(0, CSel::kPoints), (std::vector<int>{0, 2, 3}));
         }},
        {0x3340, points, [this] { EXPECT_EQ(Selected(0, CSel::kPoints), std::vector<int>{2}); }},
        {0x3341, points, [this] { EXPECT_EQ(Selected(0, CSel::kPoints), std::vector<int>{0}); }},
        {0x3342, points, [this] { EXPECT_EQ(Curve(0).GetControlPoint(1).weight, 2.0); }},
        {0x3343, points, [this] { EXPECT_EQ(Curve(0).GetControlPoint(1).weight, 0.5); }},
        {0x3344, points, [this] { EXPECT_EQ(Curve(0).GetControlPointCount(), 3); }},
        {0x3345, points, [this] { EXPECT_EQ(Curve(0).GetControlPointCount(), 5); }},
        {0x3350, knots, [this] { EXPECT_EQ(Selected(0, CSel::kKnots), std::vector<int>{4}); }},
        {0x3351, knots, [this] { EXPECT_EQ(Selected(0, CSel::kKnots), std::vector<int>{2}); }},
        {0x3352, knots, undo("Delete Knot")},
        {0x3360, spans, [this] { EXPECT_EQ(Curve(0).GetControlPointCount(), 5); }},
        {0x3361, spans, [this] { EXPECT_EQ(Curves()->GetCurveCount(), 4); }},
        {0x3370,
         [this] {
             SelectCurve(0);
             // Set to 2 beforehand, since a curve already at 0 would pass even if the command did
             // nothing.
             Curve(0).SetParametrization(2);
         },
         [this] { EXPECT_EQ(Curve(0).GetParametrization(), 0); }},
        {0x3371, curve0, [this] { EXPECT_EQ(Curve(0).GetParametrization(), 1); }},
        {0x3372, curve0, [this] { EXPECT_EQ(Curve(0).GetParametrization(), 2); }},
        {0x3373, curve0, [this] { EXPECT_EQ(Curve(0).GetKnotType(), 0); }},
        {0x3374, [this] { SelectCurve(2); }, [this] { EXPECT_EQ(Curve(2).GetKnotType(), 1); }},
        {0x3375, curve0, [this] { EXPECT_EQ(Curve(0).GetKnotType(), 2); }},
        {0x3376, curve0, [this] { EXPECT_EQ(Curve(0).GetDegree(), 3); }},
        {0x3377, curve0, [this] { EXPECT_EQ(Curve(0).GetDegree(), 1); }},
        {0x3378, curve0, [this] { EXPECT_EQ(Curves()->GetCurveCount(), 2); }},
        {0x3379, curve0, [this] { EXPECT_EQ(Point(0, 0).x, 300.0); }},
        {0x337A,
         [this] {
             SelectCurve(0);
             // Lifts two points off the straight row, one in y and one in z, so that flattening
             // has something to change.
             Curve(0).GetControlPointPtr(1)->y = 50;
             Curve(0).GetControlPointPtr(2)->z = 40;
         },
         undo("Flatten Curves")},
        {0x337B,
         [this] {
             bridge->elementMode = CSel::kPoints;
             // Point 3 is an end of the open curve, the place from which another curve is
             // attached.
             SelectElements(0, CSel::kPoints, {3});
         },
         [this] {
             // Two effects are checked: bridging is switched off, and a pick request for the curve
             // to attach is left waiting. Nothing is attached yet.
             EXPECT_FALSE(editor->GetBridgeCurves());
             EXPECT_EQ(global.GetEditingState()->pickRequest, CQorEditEditorCurves::kAttachPick);
         }},
        {0x337C,
         [this] {
             // Switched off first, so the check proves that the command turns it on.
             editor->SetBridgeCurves(false);
             bridge->elementMode = CSel::kPoints;
             SelectElements(0, CSel::kPoints, {3});
         },
         [this] {
             EXPECT_TRUE(editor->GetBridgeCurves());
             // The check box on the curves page must follow the setting, not just the editor's own
             // value.
             auto* page = dynamic_cast<CQorEditEditorCurvesCurves*>(editor->GetPage(CQorEditEditorCurves::kPageCurves));
             EXPECT_TRUE(page->GetBridgeBox()->isChecked());
             EXPECT_EQ(global.GetEditingState()->pickPending, 1);
         }},
        {0x3380, nullptr, [this] { EXPECT_EQ(bridge->state.showSelected[0], 0); }},
        {0x3383, nullptr, [this] { EXPECT_EQ(bridge->state.showSelected[3], 1); }},
        {0x3389, nullptr, [this] { EXPECT_EQ(bridge->state.showUnselected[4], 0); }},
        {0x338A, nullptr, [this] { EXPECT_EQ(bridge->state.displayQuality, 0); }},
        {0x338C, nullptr, [this] { EXPECT_EQ(bridge->state.displayQuality, 2); }},
        {0x21A3, nullptr,
         [this] {
             // The view starts as a front view in each case, so the orbit type must come from the
             // command; -1 means that no node is orbited.
             EXPECT_EQ(view.record.viewType, QorViewState::kTypeOrbit);
             EXPECT_EQ(view.record.orbitNodeId, -1);
         }},
        {0x2001, nullptr, [this] { EXPECT_EQ(global.GetEditingState()->GetTool(), 1); }},
        {0x2131, nullptr, [this] { EXPECT_EQ(global.GetEditingState()->GetSnapMode(), 1); }},
        {0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The trace prints the id in decimal: a failure in case 0x3301 is reported as 13057.
        SCOPED_TRACE(c.id);
        ResetCurves();
        // ResetCurves does not set the tool, the pick fields or the view type, so they are put
        // back here; otherwise a pick started by one case could satisfy the check of a later one.
        SetTool(0);
        global.GetEditingState()->pickPending = 0;
        global.GetEditingState()->pickRequest = 0;
        view.record.viewType = QorViewState::kTypeFront;
        if (c.before)
            c.before();
        std::unique_ptr<QorMenuItem> tree = Build();
        // Taken after the preparation, so the comparison covers just what running the id did.
        const std::vector<uint8_t> before = Saved();
        // Earlier cases may have left undo steps, so the count is compared with this one and not
        // with zero.
        const int undos = Undos();
        Run(c.id);
        if (c.check) {
            c.check();
        } else {
            EXPECT_EQ(Saved(), before);
            EXPECT_EQ(Undos(), undos);
        }
    }
}

// Goes through the popup path instead of calling Run: the chooser is handed the finished menu and
// returns the id to run.
TEST_F(CurvesMenu, TheChosenIdOfThePopupIsRun) {
    SelectCurve(0);
    bool asked = false;
    QorContextMenuRun::ScopedChooser chooser([&](QMenu& menu) -> int32_t {
        // Proves both that the chooser was called and that the menu given to it had entries.
        asked = !menu.actions().isEmpty();
        return 0x3379;
    });
    editor->ShowContextMenu(&view, 10, 10);
    EXPECT_TRUE(asked);
    // The row ran from x = 0 to x = 300, so after the reversal its first point is the former last
    // one.
    EXPECT_EQ(Point(0, 0).x, 300.0);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Reverse Curves");
}

// Camera items are made from the cameras in the world, one child for each. 0x2200 is the submenu
// itself, so the items start at 0x2201, which stands for the first camera in the list.
TEST_F(CurvesMenu, ACameraItemShowsItsNodeInTheView) {
    std::unique_ptr<QorMenuItem> tree = Build();
    // Read after Build, which fills the list.
    const std::vector<int32_t> cameras = viewMenu.GetCameraIds();
    ASSERT_FALSE(cameras.empty());
    EXPECT_EQ(tree->FindById(0x2200)->GetChildCount(), static_cast<int32_t>(cameras.size()));
    Run(0x2201);
    EXPECT_EQ(view.record.viewType, QorViewState::kTypeCamera);
    EXPECT_EQ(view.record.cameraNodeId, cameras[0]);
}

// Sends a press and a release at the same place, a click without movement, and expects the editor
// to take both. The chosen id must have run by the time the release returns.
TEST_F(CurvesMenu, ARightClickInAViewOpensTheMenuAndRunsItsChoice) {
    QorContextMenuRun::ScopedChooser chooser([](QMenu&) -> int32_t { return 0x3313; });
    // Starts with no mode, because choosing the curves mode while it is active would turn it off.
    SetMode(CSel::kNone);
    QorViewEvent event;
    event.x = 40;
    event.y = 50;
    EXPECT_TRUE(editor->ViewRButtonDown(&view, event));
    EXPECT_TRUE(editor->ViewRButtonUp(&view, event));
    EXPECT_EQ(bridge->elementMode, CSel::kCurves);
}

} // namespace
