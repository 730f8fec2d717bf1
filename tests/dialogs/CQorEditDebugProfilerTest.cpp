// The profiler viewer: the sections as a four-column tree, reset, expand and collapse all, and the
// save of the table as text through the prompts.

#include "dialogs/debug/CQorEditDebugProfiler.h"

#include "core/QorProfiler.h"
#include "platform/QorPrompts.h"
#include "support/TestFiles.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the profiler viewer on a small, hand-built set of sections and compares its tree with the
// profiler's own figures. The fixture names four sections, times each of them and only then builds
// the viewer. Click finds a button by its caption, and AllItems flattens the tree so that a test
// can check nested rows too. File dialogs and messages go to scripted prompts, which take a path
// queued beforehand and record what was asked and said.
class CQorEditDebugProfilerTest : public testing::Test {
protected:
    CQorEditDebugProfilerTest() {
        // The last argument is the index of the parent section, with -1 for the top level: Shade
        // lies under Draw, which lies under Frame. Index 5 leaves a gap at 3 and 4, which must not
        // produce rows.
        profiler.SetSectionName(0, "Frame", -1);
        profiler.SetSectionName(1, "Draw", 0);
        profiler.SetSectionName(2, "Shade", 1);
        profiler.SetSectionName(5, "Load", -1);
        for (int index : {0, 1, 2, 5}) {
            profiler.GetSection(index)->Start();
            profiler.GetSection(index)->Stop();
        }
        // One more Stop without a Start brings Draw to two runs, so its iteration count can't be
        // confused with that of a section run once.
        profiler.GetSection(1)->Stop();
        dialog = std::make_unique<CQorEditDebugProfiler>(profiler);
        dialog->show();
    }
    void Click(const char* caption) {
        QPushButton* button = dialog->GetButton(QString::fromLatin1(caption));
        ASSERT_NE(button, nullptr) << caption;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    std::vector<QTreeWidgetItem*> AllItems() const {
        std::vector<QTreeWidgetItem*> items;
        // The iterator walks the whole tree depth first, inside collapsed branches too, and yields
        // null after the last item.
        for (QTreeWidgetItemIterator it(dialog->GetTree()); *it != nullptr; ++it)
            items.push_back(*it);
        return items;
    }

    QorProfiler profiler;
    QorScriptedPrompts prompts;
    // The scope points to the prompts and so is declared after them. Destruction runs backwards:
    // first the viewer, then the scope, then the prompts and the profiler.
    QorPromptsScope scope{&prompts};
    std::unique_ptr<CQorEditDebugProfiler> dialog;
};

TEST_F(CQorEditDebugProfilerTest, ShowsTheSectionsAsATreeWithFourColumns) {
    QTreeWidget* tree = dialog->GetTree();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DEBUG - Profiler"));
    ASSERT_EQ(tree->columnCount(), 4);
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Profile Name"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Iteration Count"));
    EXPECT_EQ(tree->headerItem()->text(2), QStringLiteral("Time (Cycles)"));
    EXPECT_EQ(tree->headerItem()->text(3), QStringLiteral("Time (Seconds)"));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* frame = tree->topLevelItem(0);
    EXPECT_EQ(frame->text(0), QStringLiteral("Frame"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Load"));
    ASSERT_EQ(frame->childCount(), 1);
    QTreeWidgetItem* draw = frame->child(0);
    EXPECT_EQ(draw->text(1), QStringLiteral("2"));
    EXPECT_EQ(draw->text(2).toLongLong(), profiler.GetSection(1)->GetTotal());
    // The seconds are the total converted by the profiler and printed with eight decimals. No
    // section runs any more, so the total can't have moved since the viewer read it.
    EXPECT_EQ(draw->text(3), QString::number(profiler.TicksToSeconds(profiler.GetSection(1)->GetTotal()), 'f', 8));
    ASSERT_EQ(draw->childCount(), 1);
    EXPECT_EQ(draw->child(0)->text(0), QStringLiteral("Shade"));
    EXPECT_FALSE(frame->isExpanded());
}

TEST_F(CQorEditDebugProfilerTest, ExpandAndCollapseAllReachEveryItem) {
    Click("Expand All Results");
    // Items without children have nothing to open and are left out of this check.
    for (QTreeWidgetItem* item : AllItems())
        EXPECT_TRUE(item->childCount() == 0 || item->isExpanded()) << item->text(0).toStdString();
    Click("Collapse All Results");
    for (QTreeWidgetItem* item : AllItems())
        EXPECT_FALSE(item->isExpanded()) << item->text(0).toStdString();
}

TEST_F(CQorEditDebugProfilerTest, ResetShowsZeroRunsAndTicksAndKeepsTheNames) {
    Click("Reset Profiler Results");
    const std::vector<QTreeWidgetItem*> items = AllItems();
    // Four rows must still be there, or the loop would pass on an empty tree.
    ASSERT_EQ(items.size(), 4u);
    for (QTreeWidgetItem* item : items) {
        EXPECT_FALSE(item->text(0).isEmpty());
        EXPECT_EQ(item->text(1), QStringLiteral("0"));
        EXPECT_EQ(item->text(2), QStringLiteral("0"));
        EXPECT_EQ(item->text(3), QStringLiteral("0.00000000"));
    }
    EXPECT_EQ(profiler.GetSection(1)->GetRuns(), 0);
    EXPECT_EQ(profiler.GetSection(1)->GetTotal(), 0);
}

TEST_F(CQorEditDebugProfilerTest, SaveWritesTheTableToTheChosenFile) {
    const std::string path = vantor_test::MakeTempDir("profiler") + "/results.txt";
    // The path has to be queued before the click, because the save asks for it while the click is
    // being handled.
    prompts.QueuePath(path);
    Click("Save Profiler Results");
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "txt");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // filter begins with the text entry.
    EXPECT_EQ(prompts.FileRequests()[0].filter.rfind("TXT Files (*.txt)|*.txt|", 0), 0u);
    const std::vector<uint8_t> bytes = vantor_test::ReadBytes(path);
    // The file must equal the profiler's own text byte for byte, with nothing added or converted
    // by the viewer.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), profiler.FormatResults());
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(CQorEditDebugProfilerTest, ASaveThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    // A regular file in place of the folder: no write can go there, whoever runs the test.
    const std::string dir = vantor_test::MakeTempDir("profiler");
    ASSERT_TRUE(vantor_test::WriteBytes(dir + "/blocked", {'x'}));
    prompts.QueuePath(dir + "/blocked/results.txt");
    Click("Save Profiler Results");
    // Exactly one message is expected, so the failure is reported and not repeated.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_NE(prompts.Messages()[0].text.find("could not be written"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/blocked/results.txt"));
}

TEST_F(CQorEditDebugProfilerTest, ACancelledSaveWritesNothingAndSaysNothing) {
    // No path is queued, which the prompts answer as a cancel. The recorded request shows that the
    // save did ask.
    Click("Save Profiler Results");
    EXPECT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_TRUE(prompts.Messages().empty());
}

} // namespace
