#pragma once

// The preferences dialog on a started engine: scripted prompts, a window that records its menu
// changes, the bus listened to, and helpers that type, leave fields and click as a user does.

#include "support/TestDisplay.h"
#include "commands/CommandsTestSupport.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "dialogs/preferences/CQorEditPreferences.h"
#include "engine/QorConfigFile.h"
#include "ui/QtTestApp.h"
#include "support/UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace preferences_test {

inline void Leave(QWidget& field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &out);
}

inline void TypeAndLeave(QLineEdit& edit, const QString& text) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    edit.selectAll();
    QTest::keyClicks(&edit, text);
    Leave(edit);
}

// A click on the box itself, where a user aims.
inline void ClickCheck(QCheckBox& check) {
    QStyleOptionButton option;
    option.initFrom(&check);
    const QRect box = check.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &check);
    QTest::mouseClick(&check, Qt::LeftButton, Qt::NoModifier, box.center());
}

// A click on a tree's item, opened up to it and scrolled into view first.
inline void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
        up->setExpanded(true);
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(item).center());
}

// Chooses an entry of a drop-down list as the user does.
inline void Choose(QComboBox& box, int index) {
    box.setCurrentIndex(index);
    emit box.activated(index);
}

// A press and a release of a spinner's upper or lower half, or of the right button (its reset).
inline void Mouse(QWidget& control, QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, QPoint(400, 300), button, held, Qt::NoModifier);
    QApplication::sendEvent(&control, &event);
}
inline const QPoint kSpinnerUp(6, 4);
inline const QPoint kSpinnerDown(6, 15);

class PreferencesFixture : public commands_test::CommandsFixture {
protected:
    PreferencesFixture() { std::filesystem::remove(QorConfigFile::DefaultPath()); }

    QorPreferencesContext Context() { return {global, engine.GetCommandTable(), &window}; }
    std::unique_ptr<CQorEditPreferences> Open() {
        auto dialog = std::make_unique<CQorEditPreferences>(Context());
        dialog->show();
        EXPECT_TRUE(vantor_test::user::Activate(dialog.get()));
        return dialog;
    }
    template <typename Page> static Page& PageOf(CQorEditPreferences& dialog, int index) {
        auto* page = dynamic_cast<Page*>(dialog.GetTabs()->GetPage(index));
        EXPECT_NE(page, nullptr) << index;
        return *page;
    }
    // The dialog with the page on show.
    std::unique_ptr<CQorEditPreferences> OpenOn(int index) {
        auto dialog = Open();
        dialog->GetTabs()->ShowPage(index);
        return dialog;
    }
    static bool ConfigWritten() { return std::filesystem::exists(QorConfigFile::DefaultPath()); }
    // The senders of every interface refresh recorded since the fixture began.
    std::vector<std::string> RefreshSenders() const {
        std::vector<std::string> senders;
        QorEventManager& log = const_cast<QorGlobal&>(global).GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetType() == QOR_EVENT_MESSAGE && event.GetCode() == QOR_MESSAGE_UI_REFRESH)
                senders.push_back(event.GetSource().ToStdString());
        }
        return senders;
    }
};

} // namespace preferences_test
