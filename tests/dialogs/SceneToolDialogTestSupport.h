#pragma once

// The scene tool dialogs on the scene tools' test scene (boxes "Box" at x 0 and "Far" at x 5, "Inner"
// in the group "G" moved to z 10, the curves "Line" and "Arc"), driven with QTest events on a shown,
// active dialog, with the bus's messages recorded.

// The engine's headers come first: one of them names a member "slots", which Qt defines away.
#include "support/TestDisplay.h"
#include "scenetools/SceneToolsTestSupport.h"

#include "DialogTestSupport.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"
#include "dialogs/scenetools/CQorEditToolDialog.h"
#include "ui/controls/CQorNumericEdit.h"
#include "support/UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

namespace tooldialogs_test {

using dialogs_test::Control;

// The (id, parameter) of every message on the bus.
class MessageRecorder : public QorMessageClient {
public:
    explicit MessageRecorder(QorMessageManager& bus) : bus_(bus) { bus_.AddClient(this); }
    ~MessageRecorder() override { bus_.RemoveClient(this); }
    int OnMessage(int32_t id, int32_t param, intptr_t) override {
        messages.emplace_back(id, param);
        return 0;
    }
    QorString GetClientName() const override { return "MessageRecorder"; }

    std::vector<std::pair<int32_t, int32_t>> messages;

private:
    QorMessageManager& bus_;
};

class ToolDialogFixture : public scenetools_test::SceneToolsFixture {
protected:
    ToolDialogFixture() : recorder(global.GetBus()) { global.GetHistory().SetDepth(1000); }

    // Shows the dialog as the modal run would, active so that focus and keys reach it.
    static void Show(QDialog& dialog) {
        dialog.show();
        ASSERT_TRUE(vantor_test::user::Activate(&dialog));
    }
    static CQorNumericEdit* Edit(QWidget& dialog, int32_t id) {
        CQorNumericEdit* edit = Control<CQorNumericEdit>(dialog, id);
        EXPECT_NE(edit, nullptr) << "edit " << id;
        return edit;
    }
    static QString Shown(QWidget& dialog, int32_t id) {
        QLineEdit* edit = Control<QLineEdit>(dialog, id);
        return edit != nullptr ? edit->text() : QStringLiteral("<no field %1>").arg(id);
    }
    // Types into the field and leaves it, as a click elsewhere would.
    static void Type(QWidget& dialog, int32_t id, const QString& text) {
        QLineEdit* edit = Control<QLineEdit>(dialog, id);
        ASSERT_NE(edit, nullptr) << "field " << id;
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    static void Click(QWidget& dialog, int32_t id) {
        QAbstractButton* button = Control<QAbstractButton>(dialog, id);
        ASSERT_NE(button, nullptr) << "button " << id;
        ASSERT_TRUE(button->isEnabled()) << "button " << id;
        // A radio or check box reacts over its mark and label only, which a wide one's centre misses.
        const bool marked =
            qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                          marked ? QPoint(6, button->height() / 2) : button->rect().center());
    }
    static bool Checked(QWidget& dialog, int32_t id) {
        QAbstractButton* button = Control<QAbstractButton>(dialog, id);
        return button != nullptr && button->isChecked();
    }
    static bool Enabled(QWidget& dialog, int32_t id) {
        QWidget* widget = Control<QWidget>(dialog, id);
        return widget != nullptr && widget->isEnabled();
    }
    // Chooses the item of the list that shows the node.
    static void Choose(QWidget& dialog, int32_t listId, const QorWorldNode* node) {
        QComboBox* list = Control<QComboBox>(dialog, listId);
        ASSERT_NE(list, nullptr) << "list " << listId;
        const int index = node != nullptr ? list->findData(node->GetId()) : -1;
        ASSERT_TRUE(node == nullptr || index >= 0);
        list->setCurrentIndex(index);
    }
    static std::vector<std::string> ListTexts(QWidget& dialog, int32_t listId) {
        std::vector<std::string> texts;
        if (QComboBox* list = Control<QComboBox>(dialog, listId)) {
            for (int i = 0; i < list->count(); ++i)
                texts.push_back(list->itemText(i).toStdString());
        }
        return texts;
    }
    // The ids of the messages the sender sent, oldest first, as the event log holds them.
    std::vector<int32_t> SentBy(const char* sender) const {
        std::vector<int32_t> ids;
        const QorEventManager& log = global.GetEventLog();
        for (int i = 0; i < log.GetCount(); ++i) {
            const QorEvent event = log.GetEvent(i);
            if (event.GetSource().ToStdString() == sender)
                ids.push_back(event.GetCode());
        }
        return ids;
    }
    int Undos() { return History().GetUndoCount(); }

    MessageRecorder recorder;
};

} // namespace tooldialogs_test
