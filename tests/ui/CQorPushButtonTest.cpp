// The tool-bar button: a click on release wherever the pointer is, nothing when the hold is broken off,
// the focus left where it was, and a pressed look only its owner sets.

#include "support/TestDisplay.h"
#include "ui/controls/CQorPushButton.h"

#include "ControlTestSupport.h"
#include "QtTestApp.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace {

using controls_test::RecordingParent;

class PushButton : public testing::Test {
protected:
    // The parent owns the three widgets. Clicks are watched in two ways: Qt's own signal raises
    // the counter, and the parent records what it is sent, with the button's id 32771 first in the
    // pair.
    void SetUp() override {
        auto* layout = new QHBoxLayout(&parent);
        edit = new QLineEdit(&parent);
        other = new QLineEdit(&parent);
        button = new CQorPushButton("Move", &parent, 32771);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(button);
        parent.Listen(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    // Shown and active with the focus in the first field; false where no window can be activated.
    bool ShowActive() {
        // The order matters: a field can hold the application's focus only once its window is
        // active. The result is checked because the tests that use this depend on where the focus
        // starts.
        parent.show();
        if (!vantor_test::user::Activate(&parent))
            return false;
        edit->setFocus();
        return QApplication::focusWidget() == edit;
    }
    // Delivers the event directly to the button, whatever the position, as Qt does for a widget
    // that holds the mouse after a press. On a release the set of buttons still down is empty,
    // because Qt reports the state after the event.
    void Send(QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }

    RecordingParent parent;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    CQorPushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(PushButton, PressAndReleaseInsideIsOneClick) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(parent.received, (std::vector<std::pair<int, int>>{{32771, 0}}));
    EXPECT_FALSE(button->isDown());
    EXPECT_FALSE(button->IsHeld());
}

TEST_F(PushButton, AReleaseOffTheButtonStillClicks) {
    Send(QEvent::MouseButtonPress, {3, 3});
    EXPECT_TRUE(button->isDown());
    EXPECT_TRUE(button->IsHeld());
    Send(QEvent::MouseMove, {300, 200});
    // A plain QPushButton drops a click that is released outside it; here the release must count
    // all the same.
    Send(QEvent::MouseButtonRelease, {300, 200});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isDown());
    // A stray release finds nothing held.
    Send(QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PushButton, ADoubleClickIsAPress) {
    // Qt sends this event in place of the second press of a quick pair. Were it not taken as a
    // press, the second of two fast clicks would be lost.
    Send(QEvent::MouseButtonDblClick, {3, 3});
    EXPECT_TRUE(button->IsHeld());
    Send(QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PushButton, EscapeOrHidingWhileHeldSendsNothing) {
    Send(QEvent::MouseButtonPress, {3, 3});
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_FALSE(button->IsHeld());
    EXPECT_FALSE(button->isDown());
    // The release still arrives after Escape, as it would from a real mouse, and must find no hold
    // to complete.
    Send(QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 0);

    // A widget that is not visible gets no hide event, so the parent has to be shown before hiding
    // the button can break the hold.
    parent.show();
    Send(QEvent::MouseButtonPress, {3, 3});
    button->hide();
    EXPECT_FALSE(button->isDown());
    Send(QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(parent.received.empty());
}

TEST_F(PushButton, FocusLostWhileHeldRestoresTheLookAndSendsNothing) {
    if (!ShowActive())
        GTEST_SKIP() << "no window can be activated here";
    // With the look set beforehand, isDown is true both during the hold and after it, so IsHeld is
    // what shows that the hold ended.
    button->SetPressedLook(true);
    Send(QEvent::MouseButtonPress, {3, 3});
    other->setFocus();
    EXPECT_FALSE(button->IsHeld());
    EXPECT_TRUE(button->isDown()) << "the owner's pressed look comes back";
    Send(QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 0);
}

TEST_F(PushButton, AClickLeavesTheFocusWhereItWas) {
    if (!ShowActive())
        GTEST_SKIP() << "no window can be activated here";
    // The policy keeps clicks and Tab from moving the focus, but setFocus called in code ignores
    // it. That is why the direct call is tried separately below.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    // Given the focus in code, it hands it back.
    button->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

// One click is made with the look off and one with it on, and neither changes it. The final count
// of 2 also shows that setting the look sends no click of its own.
TEST_F(PushButton, ThePressedLookChangesOnlyWhenSet) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(button->GetPressedLook());
    EXPECT_FALSE(button->isDown());
    button->SetPressedLook(true);
    EXPECT_TRUE(button->isDown());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(button->GetPressedLook());
    EXPECT_TRUE(button->isDown());
    button->SetPressedLook(false);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(clicks, 2);
}

} // namespace
