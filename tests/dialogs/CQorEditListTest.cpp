// "Select...": a sorted list of named ids, picked by typing the beginning of an entry or by
// clicking; the dialog runs only through the modal runner.

#include "dialogs/toolkit/CQorEditList.h"

#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Drives the list dialog through its own controls and reads the result back as an index and an id.
// GoogleTest builds a new fixture for each test, so each starts from the same three items with
// nothing selected. Most tests work on the dialog without running it; the last one goes through
// Run(), with a handler doing the user's part.
class CQorEditListTest : public testing::Test {
protected:
    CQorEditListTest() {
        dialog.SetTitle("Pick an object");
        // Ids and names are added out of order on purpose: sorted by name, the ids read 10, 20,
        // 30, so an id that did not move with its text would show up.
        dialog.AddItem(30, "Cube");
        dialog.AddItem(10, "Camera");
        dialog.AddItem(20, "Cone");
    }
    // The index is asked as well as the item, because clearSelection() leaves Qt's current item in
    // place.
    std::string Selected() const {
        QListWidgetItem* item = dialog.GetList()->currentItem();
        return dialog.GetSelectedIndex() < 0 || item == nullptr ? "" : item->text().toStdString();
    }
    // Replaces the search text as typing over it does.
    void Type(const char* text) {
        dialog.GetSearchEdit()->selectAll();
        QTest::keyClicks(dialog.GetSearchEdit(), QString::fromUtf8(text));
    }
    CQorEditList dialog;
};

TEST_F(CQorEditListTest, TheListIsSortedWithItsTitleAndNothingSelected) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Pick an object");
    std::vector<std::string> texts;
    for (int row = 0; row < dialog.GetList()->count(); ++row)
        texts.push_back(dialog.GetList()->item(row)->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Camera", "Cone", "Cube"}));
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
    EXPECT_EQ(dialog.GetSelectedId(), -1);
    CQorEditList untitled;
    EXPECT_EQ(untitled.windowTitle().toStdString(), "Select...");
}

struct SearchCase {
    const char* typed;
    const char* selected;
    int32_t id;
};

TEST_F(CQorEditListTest, TypingSelectsTheFirstEntryStartingWithTheText) {
    // The cases share one dialog and their order matters: "x" keeps the Cube that "CU" chose, and
    // "cones" keeps the Cone already reached while typing "cone". Case is ignored.
    const SearchCase cases[] = {
        {"co", "Cone", 20},   {"c", "Camera", 10},
        {"CU", "Cube", 30},   {"x", "Cube", 30}, // no entry starts with it: the selection stays
        {"cone", "Cone", 20}, {"cones", "Cone", 20},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(dialog.GetSelectedId(), c.id);
    }
}

TEST_F(CQorEditListTest, AClickSelectsAndClearingTheSelectionForgetsIt) {
    QListWidget* list = dialog.GetList();
    list->setCurrentRow(2);
    EXPECT_EQ(dialog.GetSelectedIndex(), 2);
    EXPECT_EQ(dialog.GetSelectedId(), 30);
    list->clearSelection();
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
    EXPECT_EQ(dialog.GetSelectedId(), -1);
}

TEST_F(CQorEditListTest, OkAndCancelAnswerThroughTheRunner) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        QorModalRunner::ScopedHandler handler([&](QDialog& d) {
            auto& shown = dynamic_cast<CQorEditList&>(d);
            QTest::keyClicks(shown.GetSearchEdit(), "cu");
            QTest::mouseClick(ok ? shown.GetOkButton() : shown.GetCancelButton(), Qt::LeftButton);
            return shown.result();
        });
        // Empties the text of the pass before, so that the handler's keys give "cu" and not
        // "cucu". Both passes end on id 30: Cancel changes what Run() answers, not the selection.
        dialog.GetSearchEdit()->clear();
        EXPECT_EQ(dialog.Run(), ok);
        EXPECT_EQ(dialog.GetSelectedId(), 30);
    }
}

} // namespace
