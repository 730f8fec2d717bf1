// The merge dialog: objects move between the list of objects and the sources, "OK" merges two or
// more sources into one undo step, "Cancel" and Escape merge nothing.

#include "SceneToolDialogTestSupport.h"

#include "dialogs/scenetools/CQorEditToolMerge.h"
#include "scenetools/QorToolMerge.h"

#include <QTableWidget>

#include <memory>

namespace {

using namespace tooldialogs_test;

// Checks that the merge dialog keeps its source table, its list of further objects and the tool's
// own sources in step, and what each way of closing leaves in the world. The fixture selects Box
// alone, so a test that wants a real merge has to add a second source. Choosing an entry in the
// list moves it to the table, and removing the selected row moves it back. The merge itself
// happens on closing, so its effects are checked after the dialog and tool are destroyed.
class MergeDialogTest : public ToolDialogFixture {
protected:
    MergeDialogTest() {
        Select({box});
        tool = std::make_unique<QorToolMerge>(Context());
        dialog = std::make_unique<CQorEditToolMerge>(*tool);
    }
    void SetUp() override { Show(*dialog); }
    // The dialog was built on a reference to the tool and so has to go first. Both pointers are
    // null afterwards, and a test may build a second pair.
    void Finish() {
        dialog.reset();
        tool.reset();
    }
    // Reads the first column from top to bottom, so comparisons also check the order of the
    // sources. A missing table yields an empty list.
    std::vector<std::string> Sources() {
        std::vector<std::string> names;
        auto* table = Control<QTableWidget>(*dialog, CQorEditToolMerge::kSourcesId);
        for (int row = 0; table != nullptr && row < table->rowCount(); ++row)
            names.push_back(table->item(row, 0)->text().toStdString());
        return names;
    }
    bool Offered(const char* name) {
        const std::vector<std::string> offered = ListTexts(*dialog, CQorEditToolMerge::kAddListId);
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    }
    // The assertion needs a void function and leaves only this helper when it fails, not the
    // calling test.
    void SelectRow(int row) {
        auto* table = Control<QTableWidget>(*dialog, CQorEditToolMerge::kSourcesId);
        ASSERT_NE(table, nullptr);
        table->selectRow(row);
    }

    std::unique_ptr<QorToolMerge> tool;
    std::unique_ptr<CQorEditToolMerge> dialog;
};

TEST_F(MergeDialogTest, ObjectsMoveBetweenTheListAndTheSources) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Merge Tool"));
    EXPECT_EQ(Sources(), std::vector<std::string>{"Box"});
    EXPECT_FALSE(Offered("Box"));
    EXPECT_TRUE(Offered("Far"));
    EXPECT_TRUE(Offered("Inner"));
    EXPECT_FALSE(Offered("Line"));
    // No entry is preselected, so nothing is added until the user chooses.
    EXPECT_EQ(Control<QComboBox>(*dialog, CQorEditToolMerge::kAddListId)->currentIndex(), -1);
    Choose(*dialog, CQorEditToolMerge::kAddListId, far);
    EXPECT_EQ(Sources(), (std::vector<std::string>{"Box", "Far"}));
    EXPECT_FALSE(Offered("Far"));
    EXPECT_EQ(tool->GetSourceCount(), 2);
    // Without a row chosen nothing is removed.
    Control<QTableWidget>(*dialog, CQorEditToolMerge::kSourcesId)->clearSelection();
    Click(*dialog, CQorEditToolMerge::kRemoveId);
    EXPECT_EQ(tool->GetSourceCount(), 2);
    // Row 1 is Far, because sources keep the order in which they were added: Box, then Far.
    SelectRow(1);
    Click(*dialog, CQorEditToolMerge::kRemoveId);
    EXPECT_EQ(Sources(), std::vector<std::string>{"Box"});
    EXPECT_TRUE(Offered("Far"));
    EXPECT_FALSE(tool->Contains(far));
    // Editing the list of sources does not alter the scene, so no view is told.
    EXPECT_TRUE(SentBy("CQorEditToolMerge").empty());
}

TEST_F(MergeDialogTest, OkWithOneSourceChangesNothing) {
    // Counted before OK, so that a merged node added or a source removed would show as a
    // difference.
    const int32_t nodes = World().GetNodeCount(false);
    Click(*dialog, CQorEditToolDialog::kOkId);
    EXPECT_FALSE(dialog->isVisible());
    Finish();
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(World().GetNodeCount(false), nodes);
}

TEST_F(MergeDialogTest, OkWithTwoSourcesMergesIntoOneStep) {
    Choose(*dialog, CQorEditToolMerge::kAddListId, far);
    // Sets the name of the merged node, by which the test finds it and then sees it vanish with a
    // single undo.
    Type(*dialog, 1148, "Joined");
    Click(*dialog, CQorEditToolDialog::kOkId);
    Finish();
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Merge Objects"});
    EXPECT_NE(Find("Joined"), nullptr);
    History().Undo();
    EXPECT_EQ(Find("Joined"), nullptr);
}

TEST_F(MergeDialogTest, CancelAndEscapeMergeNothing) {
    Choose(*dialog, CQorEditToolMerge::kAddListId, far);
    // Switches the option off, from 1 to 0, so that the reset done by Cancel can be seen.
    Click(*dialog, 1720);
    Type(*dialog, 1148, "Joined");
    ASSERT_EQ(tool->transformSources, 0);
    Click(*dialog, CQorEditToolDialog::kCancelId);
    // Cancel puts the tool's options back to their defaults, the name included. This has to be
    // read before Finish() deletes the tool.
    EXPECT_EQ(tool->transformSources, 1);
    EXPECT_EQ(tool->name.ToStdString(), "Merged Object");
    Finish();
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(Find("Joined"), nullptr);

    // The second round starts with two sources, enough for a merge, so an empty history proves
    // that Escape cancelled.
    Select({box, far});
    tool = std::make_unique<QorToolMerge>(Context());
    dialog = std::make_unique<CQorEditToolMerge>(*tool);
    Show(*dialog);
    EXPECT_EQ(Sources(), (std::vector<std::string>{"Box", "Far"}));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    Finish();
    EXPECT_EQ(Undos(), 0);
    // The name was not edited this time, so a merge would have used the default one.
    EXPECT_EQ(Find("Merged Object"), nullptr);
}

} // namespace
