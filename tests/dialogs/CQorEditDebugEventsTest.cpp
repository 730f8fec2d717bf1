// The event viewer over a seeded log: the switches filter by type and by message range, clicks
// store them in the log (so they outlive the viewer), and old events are deleted.

#include "dialogs/debug/CQorEditDebugEvents.h"

#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the event viewer with mouse clicks and compares its rows with the QorEventManager beneath
// it. The fixture fills the log with seven events of different types and ids before it opens the
// viewer, since the tests rely on their positions. A click on a switch has to show up in two
// places, the filter value in the log and the rows of the list. The values of this enum index both
// GetSwitch and GetFilter, so one constant serves for both checks. The log belongs to the fixture,
// which lets a test destroy the viewer and open another on the same filters.
enum Switch { kMessages = 0, kMenus = 1, kSystem = 5, kGeneralUi = 17, kStatusBar = 18 };

class CQorEditDebugEventsTest : public testing::Test {
protected:
    CQorEditDebugEventsTest() {
        // The order of these calls fixes the log indexes used below: the menu event is event 1 and
        // "interface refresh" is event 2.
        Add(QOR_EVENT_MESSAGE, 0x0010, "system");
        Add(QOR_EVENT_MENU, 1001, "menu");
        Add(QOR_EVENT_MESSAGE, 0x1105, "interface refresh");
        Add(QOR_EVENT_MESSAGE, 0x1201, "status text");
        Add(QOR_EVENT_MESSAGE, 0x0A00, "outside every range");
        Add(QOR_EVENT_ERROR, 7, "error");
        Add(QOR_EVENT_REDRAW, 0, "redraw");
        Open();
    }
    void Add(int type, int code, const char* description) {
        log.AddEvent(QorEvent(type, code, QorString("Test"), QorString(description), QorString("")));
    }
    void Open() {
        // An assignment builds the new viewer before it destroys the old one, so the test that
        // reopens it resets the pointer first.
        dialog = std::make_unique<CQorEditDebugEvents>(log);
        dialog->show();
    }
    // A click on the box itself, where a user aims.
    void Click(int index) {
        QCheckBox* check = dialog->GetSwitch(index);
        QStyleOptionButton option;
        option.initFrom(check);
        // The style decides where the indicator sits, so its rectangle is asked for with an option
        // taken from this very widget. The centre of a widget stretched by its layout could miss
        // the part that reacts.
        const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, box.center());
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> texts;
        QTreeWidget* list = dialog->GetList();
        // Column 4 is "Event Description", and each seeded event has its own text there, so a
        // description identifies one event.
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts.push_back(list->topLevelItem(row)->text(4).toStdString());
        return texts;
    }
    bool IsListed(const std::string& description) const {
        const std::vector<std::string> texts = Listed();
        return std::find(texts.begin(), texts.end(), description) != texts.end();
    }

    QorEventManager log;
    // Declared after the log, so it is destroyed before the log it was built on.
    std::unique_ptr<CQorEditDebugEvents> dialog;
};

TEST_F(CQorEditDebugEventsTest, ColumnsAndSwitchCaptionsFollowTheLog) {
    QTreeWidget* list = dialog->GetList();
    const char* headers[] = {"Event Type", "Event ID", "Time", "Event Source", "Event Description", "Event Data"};
    ASSERT_EQ(list->columnCount(), 6);
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(list->headerItem()->text(column).toStdString(), headers[column]);
    EXPECT_EQ(dialog->GetSwitch(0)->text(), QStringLiteral("Show Message Events"));
    EXPECT_EQ(dialog->GetSwitch(22)->text(), QStringLiteral("Windows"));
    for (int i = 0; i < CQorEditDebugEvents::kSwitchCount; ++i)
        EXPECT_EQ(dialog->GetSwitch(i)->isChecked(), log.GetFilter(i) != 0) << i;
    EXPECT_FALSE(dialog->GetSwitch(kGeneralUi)->isChecked());
    EXPECT_FALSE(dialog->GetSwitch(kStatusBar)->isChecked());
    // The row of the menu event: its type name, id and image.
    ASSERT_GE(list->topLevelItemCount(), 2);
    // Row 1 is event 1 only because neither of the first two events is filtered out; after the
    // first hidden message, rows and log indexes differ.
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Menu"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QString::number(log.GetEvent(1).GetId()));
    EXPECT_FALSE(list->topLevelItem(1)->icon(0).isNull());
}

TEST_F(CQorEditDebugEventsTest, InterfaceAndStatusMessagesAreHiddenUntilTheirSwitchIsOn) {
    EXPECT_FALSE(IsListed("interface refresh"));
    EXPECT_FALSE(IsListed("status text"));
    // Only 0x1105 may appear. The status message 0x1201 has a switch of its own, which stays off.
    Click(kGeneralUi);
    EXPECT_TRUE(IsListed("interface refresh"));
    EXPECT_FALSE(IsListed("status text"));
    EXPECT_EQ(log.GetFilter(kGeneralUi), 1);
}

TEST_F(CQorEditDebugEventsTest, AMessageOutsideEveryRangeFollowsOnlyTheMessageSwitch) {
    // Starts at 5, which leaves the lower switches, Messages and Menus among them, as they were.
    // Unchecked switches are skipped because a click would turn them on.
    for (int i = kSystem; i < CQorEditDebugEvents::kSwitchCount; ++i) {
        if (dialog->GetSwitch(i)->isChecked())
            Click(i);
    }
    EXPECT_TRUE(IsListed("outside every range"));
    EXPECT_FALSE(IsListed("system"));
    // With the message switch off as well, 0x0A00 goes too, while the menu and error events do not
    // depend on it.
    Click(kMessages);
    EXPECT_FALSE(IsListed("outside every range"));
    EXPECT_TRUE(IsListed("menu"));
    Click(kMenus);
    EXPECT_FALSE(IsListed("menu"));
    EXPECT_TRUE(IsListed("error"));
}

TEST_F(CQorEditDebugEventsTest, TheSwitchesOutliveTheViewer) {
    Click(kGeneralUi);
    Click(kMenus);
    dialog.reset();
    Open();
    EXPECT_TRUE(dialog->GetSwitch(kGeneralUi)->isChecked());
    EXPECT_FALSE(dialog->GetSwitch(kMenus)->isChecked());
    EXPECT_TRUE(IsListed("interface refresh"));
    EXPECT_FALSE(IsListed("menu"));
}

TEST_F(CQorEditDebugEventsTest, DeleteAboveKeepsTheThirdRowsEventAsTheOldest) {
    Click(kGeneralUi);
    Click(kStatusBar);
    QTreeWidget* list = dialog->GetList();
    // With both switches on nothing is filtered and row n is event n. Without those clicks row 2
    // would be "outside every range", while event 2 is "interface refresh".
    ASSERT_EQ(list->topLevelItemCount(), log.GetCount());
    const int32_t thirdId = log.GetEvent(2).GetId();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->topLevelItem(2)).center());
    // Adds a lower row to the selection, to show that the uppermost selected row sets the cut:
    // seven events less rows 0 and 1 leave five.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->topLevelItem(4)).center());
    QTest::mouseClick(dialog->GetDeleteAboveButton(), Qt::LeftButton);
    EXPECT_EQ(log.GetEvent(0).GetId(), thirdId);
    EXPECT_EQ(log.GetCount(), 5);
    EXPECT_EQ(list->topLevelItemCount(), 5);
}

TEST_F(CQorEditDebugEventsTest, DeleteAboveWithoutASelectionDoesNothing) {
    const int before = log.GetCount();
    QTest::mouseClick(dialog->GetDeleteAboveButton(), Qt::LeftButton);
    EXPECT_EQ(log.GetCount(), before);
}

TEST_F(CQorEditDebugEventsTest, DeleteAllEmptiesTheLogAndTheList) {
    // Two of the seven events are hidden at this point, so a count of zero shows that filtered
    // events are deleted too.
    QTest::mouseClick(dialog->GetDeleteAllButton(), Qt::LeftButton);
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_EQ(dialog->GetList()->topLevelItemCount(), 0);
}

} // namespace
