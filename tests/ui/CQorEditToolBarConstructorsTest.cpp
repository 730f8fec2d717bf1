// The create buttons: the bar's table row by row, a click running its command-table entry at click
// time (edited, removed), the focus going back to the view, and the sections' states kept in the
// editing state's bytes.

#include "ui/bars/CQorEditToolBarConstructors.h"

#include "BarsTestSupport.h"
#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bars_test::BarsFixture;

// One row describes one button: where it stands, its tip, and the id that ties it to its entry in
// the command table.
struct ExpectedButton {
    int section;
    const char* tooltip;
    int32_t id;
    int gapsBefore; // gaps between this button and the one before it in its section
};

// A row's position is the button's index in the bar, and rows of one section stand together. The
// ids do not follow that order: 0x140E comes right after 0x1406, and 0x1461 before 0x1460. Sorting
// the rows by id would break the test.
const ExpectedButton kButtons[] = {
    {0, "Create Polygonal Plane", 0x1400, 0},
    {0, "Create Polygonal Cube", 0x1401, 0},
    {0, "Create Polygonal Cone", 0x1402, 0},
    {0, "Create Polygonal Cylinder", 0x1403, 0},
    {0, "Create Polygonal Sphere", 0x1404, 0},
    {0, "Create Polygonal Torus", 0x1405, 0},
    {0, "Create Polygonal Teapot", 0x1406, 1},
    {0, "Create Polygonal Text Object", 0x140E, 0},
    {0, "Create Polygonal Bevel Object", 0x1407, 1},
    {0, "Create Polygonal Birail Object", 0x1408, 0},
    {0, "Create Polygonal Extrude Object", 0x1409, 0},
    {0, "Create Polygonal Lathe Object", 0x140A, 0},
    {0, "Create Polygonal Loft Object", 0x140B, 0},
    {0, "Create Polygonal Planar Object", 0x140C, 0},
    {0, "Create Polygonal Cookie Object", 0x140D, 1},
    {1, "Create Polygonal Quick Edit Plane", 0x141A, 0},
    {1, "Create Polygonal Quick Edit Tetrahedron", 0x141B, 0},
    {1, "Create Polygonal Quick Edit Cube", 0x141C, 0},
    {2, "Create NURBS Plane", 0x1420, 0},
    {2, "Create NURBS Cube", 0x1421, 0},
    {2, "Create NURBS Cone", 0x1422, 0},
    {2, "Create NURBS Cylinder", 0x1423, 0},
    {2, "Create NURBS Sphere", 0x1424, 0},
    {2, "Create NURBS Torus", 0x1425, 0},
    {2, "Create NURBS Teapot", 0x1426, 1},
    {2, "Create NURBS Bevel Object", 0x1427, 1},
    {2, "Create NURBS Birail Object", 0x1428, 0},
    {2, "Create NURBS Extrude Object", 0x1429, 0},
    {2, "Create NURBS Lathe Object", 0x142A, 0},
    {2, "Create NURBS Loft Object", 0x142B, 0},
    {3, "Create Uniform Sphere", 0x1440, 0},
    {3, "Create Quadric", 0x1441, 0},
    {3, "Create Uniform Torus", 0x1442, 0},
    {3, "Create Heightfield", 0x1443, 0},
    {4, "Create NURBS Curves", 0x1450, 0},
    {5, "Morph Curves", 0x1461, 0},
    {5, "Morph Objects", 0x1460, 0},
    {6, "Boolean Tool", 0x1462, 0},
    {7, "Create Ambient Light", 0x1470, 0},
    {7, "Create Point Light", 0x1471, 0},
    {7, "Create Spot Light", 0x1472, 0},
    {7, "Create Directional Light", 0x1473, 0},
    {7, "Create Object Light", 0x1474, 0},
    {7, "Create Sky Light", 0x1475, 0},
    {8, "Create Camera", 0x1480, 0},
};

// Indexed by the section number used in the button rows, so the order here counts as well.
const char* const kSections[] = {"Polygonal Objects Constructors",
                                 "Polygonal Quick Edit Constructors",
                                 "NURBS Objects Constructors",
                                 "Other Objects Constructors",
                                 "Curves Constructors",
                                 "Morph Constructors",
                                 "Boolean Constructors",
                                 "Lights Constructors",
                                 "Cameras Constructors"};

class ConstructorsBarTest : public BarsFixture {
protected:
    // Builds a new bar on the fixture's global and command table. A test may call it twice to see
    // what a later bar takes over, or change the table afterwards to see what an existing bar
    // does.
    std::unique_ptr<CQorEditToolBarConstructors> Make() {
        return std::make_unique<CQorEditToolBarConstructors>(global, engine.GetCommandTable());
    }
    // The buttons carry their tip as object name, which makes them findable without an index. A
    // tip that no button has gives nullptr.
    CQorPushButton* ButtonWithTip(const CQorEditToolBarConstructors& bar, const char* tooltip) {
        return bar.findChild<CQorPushButton*>(QString::fromLatin1(tooltip));
    }
};

TEST_F(ConstructorsBarTest, TheBarHoldsTheTableRowByRow) {
    auto bar = Make();
    ASSERT_EQ(bar->GetSectionCount(), 9);
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(bar->GetSection(s)->GetTitle(), QString::fromLatin1(kSections[s])) << s;
    ASSERT_EQ(std::size(kButtons), 45u);
    // The index one past the last button gives nullptr, so the bar holds no more buttons than the
    // table has rows.
    EXPECT_EQ(bar->GetButton(45), nullptr);

    // No section has this number, so the first row starts section 0 through the same branch as
    // later section changes.
    int section = -1;
    int entry = 0;
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ExpectedButton& expected = kButtons[i];
        SCOPED_TRACE(expected.tooltip);
        if (expected.section != section) {
            section = expected.section;
            entry = 0;
        }
        const QorDialogToolBarSection* holder = bar->GetSection(section);
        // Gaps take up places of their own in a section. In section 0 the six buttons up to the
        // torus fill entries 0 to 5, the gap is entry 6, and the teapot is entry 7.
        for (int gap = 0; gap < expected.gapsBefore; ++gap)
            EXPECT_TRUE(holder->IsGap(entry++));
        CQorPushButton* button = bar->GetButton(static_cast<int>(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(holder->GetControl(entry++), button);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(expected.tooltip));
        EXPECT_EQ(button->property("controlId").toInt(), expected.id);
        // Each runs a "create" line of the default table.
        const QorCommand* command = engine.GetCommandTable().FindById(expected.id);
        ASSERT_NE(command, nullptr);
        // A search from position 0 backwards can only match at the very start, so this asks
        // whether the script begins with the word.
        EXPECT_EQ(command->GetScript().ToStdString().rfind("create ", 0), 0u);
        EXPECT_FALSE(button->icon().isNull());
        // The check for the last row comes first, so the row after it is never read. At the end of
        // a section the count shows that nothing follows its last button: section 0 has 15 buttons
        // and 3 gaps, 18 entries.
        if (i + 1 == std::size(kButtons) || kButtons[i + 1].section != section) {
            EXPECT_EQ(holder->GetControlCount(), entry);
        }
    }
    EXPECT_EQ(bar->objectName(), QStringLiteral("CQorEditToolBarConstructors"));
    EXPECT_FALSE(bar->IsVertical());
}

TEST_F(ConstructorsBarTest, AClickRunsTheEntrysLineAndGivesTheFocusBack) {
    auto bar = Make();
    bar->show();
    const int32_t nodes = NodeCount();
    const int32_t undo = global.GetHistory().GetUndoCount();
    Click(ButtonWithTip(*bar, "Create Polygonal Plane"));
    EXPECT_EQ(NewestCommand(), "create polyPlane");
    // A creation may add more than one node, so only growth is asked for, while the undo count has
    // to rise by exactly one.
    EXPECT_GT(NodeCount(), nodes);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undo + 1);
    // At least one, because the create line gives the focus back itself and the bar may do so as
    // well.
    EXPECT_GE(focus.count, 1);
}

TEST_F(ConstructorsBarTest, MorphCurvesStandsBeforeMorphObjects) {
    auto bar = Make();
    bar->show();
    CQorPushButton* curves = ButtonWithTip(*bar, "Morph Curves");
    CQorPushButton* objects = ButtonWithTip(*bar, "Morph Objects");
    ASSERT_NE(curves, nullptr);
    ASSERT_NE(objects, nullptr);
    // Compares the places on screen, which the row order alone would not prove.
    EXPECT_LT(curves->x(), objects->x());
    Click(curves);
    EXPECT_EQ(NewestCommand(), "create morphcurves");
    Click(objects);
    EXPECT_EQ(NewestCommand(), "create morphobjects");
}

TEST_F(ConstructorsBarTest, AnEditedEntryIsWhatTheButtonRunsNext) {
    auto bar = Make();
    // Changed after the bar was built, so a script copied at build time would still create the
    // plane.
    engine.GetCommandTable().FindById(0x1400)->SetScript(QorString("create polyCube"));
    Click(ButtonWithTip(*bar, "Create Polygonal Plane"));
    EXPECT_EQ(NewestCommand(), "create polyCube");
}

TEST_F(ConstructorsBarTest, WithItsEntryRemovedTheButtonDoesNothing) {
    auto bar = Make();
    // The button stays in the bar without an entry behind it. A click then runs nothing, records
    // nothing and does not even give the focus back.
    engine.GetCommandTable().RemoveById(0x1400);
    const int32_t history = HistoryCount();
    const int32_t nodes = NodeCount();
    Click(ButtonWithTip(*bar, "Create Polygonal Plane"));
    EXPECT_EQ(HistoryCount(), history);
    EXPECT_EQ(NodeCount(), nodes);
    EXPECT_EQ(focus.count, 0);
}

// The create words give the focus back themselves: an entry whose line does not shows the bar's own.
TEST_F(ConstructorsBarTest, TheBarGivesTheFocusBackUnlessTheProgramExits) {
    auto bar = Make();
    // This line does not touch the focus, so the count of exactly 1 can only come from the bar.
    engine.GetCommandTable().FindById(0x1480)->SetScript(QorString("clearhistory"));
    CQorPushButton* camera = ButtonWithTip(*bar, "Create Camera");
    Click(camera);
    EXPECT_EQ(NewestCommand(), "clearhistory");
    EXPECT_EQ(focus.count, 1);

    // The fixture's exiting state and the global's exit request are tried one at a time, and
    // either alone keeps the bar from giving the focus back. The count therefore stays at 1
    // through both clicks.
    focus.exiting = true;
    Click(camera);
    EXPECT_EQ(focus.count, 1);

    focus.exiting = false;
    global.ExitRequested().store(1);
    Click(camera);
    EXPECT_EQ(focus.count, 1);
    // Taken back so that the request does not stay set for the rest of the fixture's life.
    global.ExitRequested().store(0);
    EXPECT_EQ(NewestCommand(), "clearhistory");
}

TEST_F(ConstructorsBarTest, SectionStatesLiveInTheEditingStateBytes) {
    auto bar = Make();
    bar->show();
    QorStructGlobal& editing = *global.GetEditingState();
    const int widthBefore = bar->width();
    // Clicking a section's own button folds it. The section's index is also the index of its byte,
    // so byte 2 goes to 0, and the bar gets narrower as the buttons disappear.
    Click(bar->GetSection(2)->GetButton());
    EXPECT_EQ(editing.toolBarFlags[2], 0);
    EXPECT_LT(bar->width(), widthBefore);
    EXPECT_FALSE(ButtonWithTip(*bar, "Create NURBS Cube")->isVisible());
    // The neighbours are checked too, since a wrong index would write to another section's byte.
    for (size_t i : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 8u})
        EXPECT_EQ(editing.toolBarFlags[i], 1) << i;

    // A rebuilt bar starts from the bytes.
    auto rebuilt = Make();
    EXPECT_FALSE(rebuilt->GetSection(2)->IsExpanded());
    EXPECT_TRUE(rebuilt->GetSection(3)->IsExpanded());
    EXPECT_EQ(rebuilt->width(), bar->width());

    // A scene reset sets the bytes and leaves the built bars alone.
    editing.Reset();
    EXPECT_EQ(editing.toolBarFlags[2], 1);
    EXPECT_FALSE(bar->GetSection(2)->IsExpanded());
    EXPECT_FALSE(ButtonWithTip(*bar, "Create NURBS Cube")->isVisible());
}

TEST_F(ConstructorsBarTest, ItAnswersOnlyTheRefreshOnTheBus) {
    // Counted before the bar exists, so the test can follow it joining the bus when built and
    // leaving it when destroyed.
    const int32_t clients = global.GetBus().GetClientCount();
    auto bar = Make();
    EXPECT_EQ(global.GetBus().GetClientCount(), clients + 1);
    EXPECT_EQ(bar->GetClientName().ToStdString(), "CQorEditToolBarConstructors");
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_REFRESH, 255, 0), 1);
    // These return 0, which marks them as not handled; the refresh above returns 1.
    for (int32_t id : {QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, QOR_MESSAGE_SETUP})
        EXPECT_EQ(bar->OnMessage(id, 255, 0), 0) << id;
    bar.reset();
    EXPECT_EQ(global.GetBus().GetClientCount(), clients);
}

} // namespace
