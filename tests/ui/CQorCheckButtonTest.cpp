// The parameter check box: its own check state, one toggle per completed click, the key request
// and the one notification, and presses that end elsewhere.

#include "ui/controls/CQorCheckButton.h"

#include "ControlTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

using controls_test::Parameters;
using controls_test::RecordingParent;

// Drives a check box with mouse and key events and compares its own state, the key flag of the
// controller behind it and the notifications its parent recorded. SetUp ties the three together:
// the box is bound to the boolean track of params and the parent listens to it, so one click can
// be followed from the event to both ends. Auto key is switched on after the base class has done
// its own set-up.
class CheckButton : public controls_test::AnimationTimeReset {
protected:
    void SetUp() override {
        AnimationTimeReset::SetUp();
        QorAnimationTime::Get().SetAutoKey(true);
        check = new CQorCheckButton("Enabled", &parent, Parameters::kBoolEdit);
        check->resize(100, 20);
        params.table.BindControl(Parameters::kBoolEdit, check);
        parent.Listen(check);
    }

    // A release names the left button as the one that changed but reports no button as still held,
    // as Qt's own events do.
    void Send(QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, check->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(check, &event);
    }
    bool KeyRequested() const { return (params.Track(1)->GetFlags() & QorController::kFlagKeyOnChange) != 0; }

    const QPoint inside{5, 10};
    // Beyond the 100 x 20 box in both directions.
    const QPoint outside{150, 40};
    Parameters params;
    // Declared after params, so the parent and the box it owns are destroyed while params still
    // exists.
    RecordingParent parent;
    CQorCheckButton* check = nullptr;
};

TEST_F(CheckButton, AClickTogglesNotifiesOnceAndRequestsAKey) {
    QTest::mouseClick(check, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(check->IsChecked());
    EXPECT_TRUE(KeyRequested());
    EXPECT_EQ(parent.received, (std::vector<std::pair<int, int>>{{Parameters::kBoolEdit, 0}}));
    QTest::mouseClick(check, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(check->IsChecked());
    EXPECT_EQ(parent.received.size(), 2u);
}

// Qt sends the double-click event in place of a second press, so it must arm the box as a press
// does; the toggle waits for the release.
TEST_F(CheckButton, ADoubleClickIsOnePress) {
    Send(QEvent::MouseButtonDblClick, inside);
    EXPECT_FALSE(check->IsChecked());
    Send(QEvent::MouseButtonRelease, inside);
    EXPECT_TRUE(check->IsChecked());
    EXPECT_EQ(parent.received.size(), 1u);
}

TEST_F(CheckButton, APressReleasedOutsideIsForgotten) {
    Send(QEvent::MouseButtonPress, inside);
    Send(QEvent::MouseButtonRelease, outside);
    EXPECT_FALSE(check->IsChecked());
    // A later stray release over the box finds nothing armed.
    Send(QEvent::MouseButtonRelease, inside);
    EXPECT_FALSE(check->IsChecked());
    EXPECT_TRUE(parent.received.empty());
    EXPECT_FALSE(KeyRequested());
}

TEST_F(CheckButton, SpaceWorksAsAClick) {
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_TRUE(check->IsChecked());
    EXPECT_EQ(parent.received.size(), 1u);
}

TEST_F(CheckButton, AnUnboundButtonTogglesWithoutAController) {
    // Id 7 is not bound in the table, so the click has no controller to reach, yet the parent must
    // still get the pair {7, 0}.
    CQorCheckButton loose("Loose", &parent, 7);
    loose.resize(100, 20);
    parent.Listen(&loose);
    QTest::mouseClick(&loose, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(loose.IsChecked());
    EXPECT_EQ(parent.received, (std::vector<std::pair<int, int>>{{7, 0}}));
}

TEST_F(CheckButton, TheControllerShowsItsValueInTheBox) {
    // The value is written behind the box's back; UpdateControl on the track is what carries it
    // over.
    params.enabled = 1;
    params.Track(1)->UpdateControl();
    EXPECT_TRUE(check->IsChecked());
    params.enabled = 0;
    params.Track(1)->UpdateControl();
    EXPECT_FALSE(check->IsChecked());
}

} // namespace
