// The undo history window on a started engine: its lists, newest first, with each record's
// sequence number, kind name and description.

// Before any Qt header: its slots macro would break the record's templates.
#include "core/QorHistoryRecord.h"

#include "dialogs/scene/CQorEditHistory.h"

#include "commands/CommandsTestSupport.h"
#include "core/QorHistoryManager.h"
#include "ui/QtTestApp.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test opens its own window on the history of the fixture's engine and compares the cells
// shown with the records behind them.
class CQorEditHistoryTest : public commands_test::CommandsFixture {
protected:
    // The history is emptied before each test, so the exact counts below cover only what the test
    // itself runs.
    CQorEditHistoryTest() { global.GetHistory().Clear(); }

    // One line of a list as text. The defaulted comparison lets whole lists be compared at once,
    // order included.
    struct Row {
        std::string id, kind, description;
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> Rows(const QTreeWidget& list) {
        std::vector<Row> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list.topLevelItem(i);
            rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(), item->text(2).toStdString()});
        }
        return rows;
    }
    // The expected row is built from the record itself, so no test has to fix a sequence number or
    // a description.
    static Row RowOf(const QorHistoryRecord* record) {
        return {std::to_string(record->GetSequence()), QorHistoryManager::GetKindName(record->GetKind()).ToStdString(),
                record->GetDescription().ToStdString()};
    }
};

TEST_F(CQorEditHistoryTest, TitleFramesAndColumns) {
    CQorEditHistory dialog(global.GetHistory());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Undo/Redo Commands");
    for (const QTreeWidget* list : {dialog.GetUndoList(), dialog.GetRedoList()}) {
        ASSERT_EQ(list->columnCount(), 3);
        const QTreeWidgetItem* header = list->headerItem();
        EXPECT_EQ(header->text(0).toStdString(), "ID");
        EXPECT_EQ(header->text(1).toStdString(), "Command Type");
        EXPECT_EQ(header->text(2).toStdString(), "Command Description");
        EXPECT_EQ(list->header()->sectionSize(0), 30);
        EXPECT_EQ(list->header()->sectionSize(1), 130);
        EXPECT_EQ(list->header()->sectionSize(2), 160);
    }
}

TEST_F(CQorEditHistoryTest, EmptyHistoriesShowTwoEmptyLists) {
    CQorEditHistory dialog(global.GetHistory());
    EXPECT_EQ(dialog.GetUndoList()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.GetRedoList()->topLevelItemCount(), 0);
}

TEST_F(CQorEditHistoryTest, ThreeChangesAndOneUndoShowTwoUndoRowsAndOneRedoRowNewestFirst) {
    for (const char* line : {"create polyCube First", "create polyCube Second", "create polyCube Third"})
        ASSERT_TRUE(Run(line).done) << line;
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 3);
    global.GetHistory().Undo();
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 2);
    ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);

    // The window is opened after the undo and Fill is not called here, so the constructor must
    // have filled both lists.
    CQorEditHistory dialog(global.GetHistory());
    const std::vector<Row> undo = Rows(*dialog.GetUndoList());
    const std::vector<Row> redo = Rows(*dialog.GetRedoList());
    // Index 0 is the latest record: with Third undone, the undo list reads Second, First and the
    // redo list holds Third alone.
    EXPECT_EQ(undo,
              (std::vector<Row>{RowOf(global.GetHistory().GetUndoAt(0)), RowOf(global.GetHistory().GetUndoAt(1))}));
    EXPECT_EQ(redo, (std::vector<Row>{RowOf(global.GetHistory().GetRedoAt(0))}));
    // Newest first: the higher sequence number on top.
    EXPECT_GT(std::stoi(undo[0].id), std::stoi(undo[1].id));
    // The expected rows use the same name lookup and record, so a missing kind name or an empty
    // description would match on both sides. These checks look at the text itself.
    EXPECT_NE(undo[0].kind, "Undefined");
    EXPECT_FALSE(undo[0].description.empty());
}

TEST_F(CQorEditHistoryTest, ShowingTheHistoryChangesNothing) {
    ASSERT_TRUE(Run("create polyCube First").done);
    const std::vector<uint8_t> before = Scene();
    CQorEditHistory dialog(global.GetHistory());
    // A second fill after the constructor's own: neither may add a record or alter the scene bytes
    // taken before.
    dialog.Fill();
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(global.GetHistory().GetRedoCount(), 0);
    EXPECT_EQ(Scene(), before);
}

} // namespace
