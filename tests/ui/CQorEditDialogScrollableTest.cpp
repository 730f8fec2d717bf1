// The panel bases: the active flag, refresh, Enter and Escape, and the scrolling panel's steps,
// wheel, background drag and resize.

#include "ui/controls/CQorEditDialogScrollable.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/QorQtControlExchange.h"

#include "ControlTestSupport.h"
#include "QtTestApp.h"
#include "scene/QorStructGlobal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The main frame's focus seam, recording the views it was asked to focus.
class RecordingViewFocus : public QorViewFocus {
public:
    // Reports a running application, so that a focus request is made as in normal use and gets
    // recorded.
    bool IsExiting() const override { return false; }
    void FocusView(int32_t activeView) override { focused.push_back(activeView); }
    std::vector<int32_t> focused;
};

// An editing state with the recording seam installed as the global one.
class WithViewFocus : public testing::Test {
protected:
    void SetUp() override {
        // The earlier global state is kept and put back in TearDown(), so that other tests in the
        // same process are not affected.
        previous_ = QorStructGlobal::Global();
        QorStructGlobal::SetGlobal(&editing);
        editing.SetViewFocus(&focus);
        // A view number other than 0 makes it clear that the recorded argument comes from this
        // state and is not a default.
        editing.activeView = 2;
    }
    void TearDown() override {
        // Both pointers refer to members of this fixture and must be dropped before it is
        // destroyed.
        editing.SetViewFocus(nullptr);
        QorStructGlobal::SetGlobal(previous_);
    }
    RecordingViewFocus focus;
    QorStructGlobal editing;

private:
    QorStructGlobal* previous_ = nullptr;
};

// A panel of the given content height: a strut in the content's layout.
class TallPanel : public CQorEditDialogScrollable {
public:
    // The field's 20 pixels and the spacer add up to contentHeight. Margins and spacing are set to
    // 0 because any default would change that sum and with it every scroll range expected below.
    explicit TallPanel(int contentHeight, Placement placement = Placement::kHosted)
        : CQorEditDialogScrollable(nullptr, placement) {
        auto* layout = new QVBoxLayout(GetContent());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        field = new QLineEdit(GetContent());
        field->setFixedHeight(20);
        layout->addWidget(field);
        layout->addSpacing(contentHeight - 20);
    }
    QLineEdit* field = nullptr;
    int exchanges = 0;

protected:
    // Counts the exchanges and notes the direction of the latest, so tests can tell a refresh that
    // writes the controls from a read of them.
    void DoDataExchange(QorControlExchange& exchange) override {
        ++exchanges;
        lastReading = exchange.IsReading();
    }

public:
    // Starts as true, so that finding false after a refresh proves that an exchange ran in the
    // writing direction.
    bool lastReading = true;
};

// Only the angle delta is filled in; the pixel delta stays empty. One notch of a common wheel is
// 120, and a negative delta scrolls down.
void Wheel(QWidget& widget, int delta) {
    QWheelEvent event(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// A release reports no held button and a move names no causing one, as Qt does. Moves always carry
// the left button as held, even after a release.
void Mouse(QWidget& widget, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(CQorEditDialog, ActiveFlagAndRefresh) {
    TallPanel panel(50);
    EXPECT_FALSE(panel.IsActive());
    panel.Activate();
    EXPECT_TRUE(panel.IsActive());
    panel.Deactivate();
    EXPECT_FALSE(panel.IsActive());
    // With false the call must not exchange data at all; with true it writes the values to the
    // controls, which is not a read.
    panel.Refresh(false);
    EXPECT_EQ(panel.exchanges, 0);
    panel.Refresh(true);
    EXPECT_EQ(panel.exchanges, 1);
    EXPECT_FALSE(panel.lastReading);
    EXPECT_TRUE(panel.UpdateData(true));
    EXPECT_TRUE(panel.lastReading);
}

TEST(CQorEditDialog, UpdateDataNamesTheFieldItCouldNotRead) {
    class Panel : public CQorEditDialog {
    public:
        Panel() {
            // The panel owns the edit as its parent. The number 55 is the id that ties the edit to
            // the exchange below.
            auto* edit = new CQorParameterEdit(this, 55);
            edit->setText("abc");
        }
        double value = 3.0;

    protected:
        void DoDataExchange(QorControlExchange& exchange) override { exchange.ExchangeDouble(55, value); }
    } panel;
    EXPECT_FALSE(panel.UpdateData(true));
    EXPECT_EQ(panel.GetFailedControl(), 55);
    // A failed read must leave the variable as it was and not store a zero or a partial number.
    EXPECT_EQ(panel.value, 3.0);
    EXPECT_TRUE(panel.UpdateData(false));
    // A successful pass clears the id of the failed control, so the earlier failure does not
    // linger.
    EXPECT_EQ(panel.GetFailedControl(), 0);
}

TEST(CQorEditDialog, HostedPanelsAreWidgetsAndTopLevelPanelsWindows) {
    QWidget host;
    CQorEditDialog hosted(&host);
    EXPECT_TRUE(hosted.IsHosted());
    // A QDialog is a window even when it has a parent, unless its window flags are changed, so
    // hosted placement has to change them.
    EXPECT_FALSE(hosted.isWindow());
    CQorEditDialog window(&host, CQorEditDialog::Placement::kTopLevel);
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isModal());
}

class PanelKeys : public WithViewFocus {};

TEST_F(PanelKeys, EnterInAFieldKeepsThePanelAndFocusesTheActiveView) {
    QWidget host;
    auto* panel = new TallPanel(400);
    // The host now owns the panel and deletes it. Reparenting also hides a widget, hence the
    // separate show() further down.
    panel->setParent(&host);
    auto* ok = new QPushButton("OK", panel->GetContent());
    // A plain QDialog clicks its default button on Enter. The button is here to show that the
    // panel stops this.
    ok->setDefault(true);
    int clicked = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicked; });
    host.resize(200, 100);
    panel->resize(200, 100);
    host.show();
    panel->show();
    QTest::keyClick(panel->field, Qt::Key_Return);
    QTest::keyClick(panel->field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->result(), 0);
    EXPECT_EQ(clicked, 0);
    // One focus request for each key, both for the active view set by the fixture.
    EXPECT_EQ(focus.focused, (std::vector<int32_t>{2, 2}));
}

TEST_F(PanelKeys, EscapeClosesATopLevelPanelOnly) {
    QWidget host;
    auto* hosted = new TallPanel(50);
    hosted->setParent(&host);
    host.show();
    hosted->show();
    // Unhandled, Escape would reject the dialog and leave an empty place in its host.
    QTest::keyClick(hosted->field, Qt::Key_Escape);
    EXPECT_TRUE(hosted->isVisible());

    TallPanel window(50, CQorEditDialog::Placement::kTopLevel);
    window.show();
    ASSERT_TRUE(window.isVisible());
    QTest::keyClick(window.field, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    // Unlike Enter, Escape asks for no view to be focused, in either placement.
    EXPECT_TRUE(focus.focused.empty());
}

// ---- Scrolling -------------------------------------------------------------------------------

// A panel 100 pixels tall whose content is range + 100 tall.
class Scrolling : public testing::Test {
protected:
    // The panel is shown so that its layout is done and the range is known. A negative range gives
    // content shorter than the panel.
    std::unique_ptr<TallPanel> Make(int range) {
        auto panel = std::make_unique<TallPanel>(range + 100);
        panel->resize(150, 100);
        panel->show();
        return panel;
    }
};

// The distances expected from one line step, one page step and one wheel notch for a given scroll
// range.
struct StepCase {
    int range;
    int line;
    int page;
    int wheel;
};

TEST_F(Scrolling, StepsAreFractionsOfTheRange) {
    // The numbers fit a line of range / 20 and a page of range / 10, each at least 5, and a notch
    // of range / 20, at least 10. For range 40 that is 2 raised to 5, 4 raised to 5, and 2 raised
    // to 10.
    const StepCase cases[] = {{100, 5, 10, 10}, {1000, 50, 100, 50}, {40, 5, 5, 10}, {300, 15, 30, 15}};
    for (const StepCase& c : cases) {
        auto panel = Make(c.range);
        ASSERT_EQ(panel->GetRange(), c.range);
        EXPECT_TRUE(panel->IsScrollable());
        panel->Scroll(CQorEditDialogScrollable::kLineDown);
        EXPECT_EQ(panel->GetPosition(), c.line) << c.range;
        panel->Scroll(CQorEditDialogScrollable::kPageDown);
        EXPECT_EQ(panel->GetPosition(), c.line + c.page) << c.range;
        // Returns to 0 so that the wheel step is measured by itself.
        panel->Scroll(CQorEditDialogScrollable::kTop);
        Wheel(*panel, -120);
        EXPECT_EQ(panel->GetPosition(), c.wheel) << c.range;
        Wheel(*panel, 120);
        EXPECT_EQ(panel->GetPosition(), 0) << c.range;
        EXPECT_EQ(panel->GetContent()->y(), 0);
    }
}

TEST_F(Scrolling, StepsStopAtTheEnds) {
    auto panel = Make(100);
    // Thirty pages of 10 ask for 300, three times the range, so the position has to stop at 100.
    for (int i = 0; i < 30; ++i)
        panel->Scroll(CQorEditDialogScrollable::kPageDown);
    EXPECT_EQ(panel->GetPosition(), 100);
    // Scrolling moves the content widget up, so its y is the negated position.
    EXPECT_EQ(panel->GetContent()->y(), -100);
    EXPECT_EQ(panel->GetScrollBar()->value(), 100);
    panel->Scroll(CQorEditDialogScrollable::kTop);
    // 97 + 5 would be 102, so the step is cut short at 100; the step back is then a full 5 from
    // the end. Likewise 3 - 10 stops at 0.
    panel->ScrollTo(97);
    panel->Scroll(CQorEditDialogScrollable::kLineDown);
    EXPECT_EQ(panel->GetPosition(), 100);
    panel->Scroll(CQorEditDialogScrollable::kLineUp);
    EXPECT_EQ(panel->GetPosition(), 95);
    panel->ScrollTo(3);
    panel->Scroll(CQorEditDialogScrollable::kPageUp);
    EXPECT_EQ(panel->GetPosition(), 0);
    panel->Scroll(CQorEditDialogScrollable::kBottom);
    EXPECT_EQ(panel->GetPosition(), 100);
}

TEST_F(Scrolling, TheScrollBarStepsAsThePanelDoes) {
    auto panel = Make(1000);
    // Works the bar itself and not the panel. For range 1000 its single step must be the panel's
    // 50 and its page step 100, with bar and panel ending at the same value.
    panel->GetScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(panel->GetPosition(), 50);
    EXPECT_EQ(panel->GetScrollBar()->value(), 50);
    panel->GetScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(panel->GetPosition(), 150);
    EXPECT_EQ(panel->GetScrollBar()->value(), 150);
}

TEST_F(Scrolling, TouchpadDeltasAddUpAndZeroDoesNothing) {
    auto panel = Make(100);
    Wheel(*panel, 0);
    EXPECT_EQ(panel->GetPosition(), 0);
    // Half a notch only accumulates; the second half completes 120 and moves one step of 10.
    Wheel(*panel, -60);
    EXPECT_EQ(panel->GetPosition(), 0);
    Wheel(*panel, -60);
    EXPECT_EQ(panel->GetPosition(), 10);
    // Three notches in a single event count as three steps: 10 + 30 = 40.
    Wheel(*panel, -360);
    EXPECT_EQ(panel->GetPosition(), 40);
}

TEST_F(Scrolling, DraggingTheBackgroundPinsAtTheEnds) {
    auto panel = Make(100);
    Mouse(*panel, QEvent::MouseButtonPress, {60, 50});
    EXPECT_TRUE(panel->IsDragging());
    // The content follows the pointer, so moving 30 pixels up from y = 50 scrolls 30 down.
    Mouse(*panel, QEvent::MouseMove, {60, 20});
    EXPECT_EQ(panel->GetPosition(), 30);
    // The pointer is 550 above the press point, and the position is limited to the range of 100.
    Mouse(*panel, QEvent::MouseMove, {60, -500});
    EXPECT_EQ(panel->GetPosition(), 100);
    Mouse(*panel, QEvent::MouseMove, {60, 2000});
    EXPECT_EQ(panel->GetPosition(), 0);
    Mouse(*panel, QEvent::MouseButtonRelease, {60, 2000});
    EXPECT_FALSE(panel->IsDragging());
    // The helper still reports the left button as held here, so only the ended drag keeps the
    // position at 0.
    Mouse(*panel, QEvent::MouseMove, {60, 0});
    EXPECT_EQ(panel->GetPosition(), 0);
}

TEST_F(Scrolling, APanelTallerThanItsContentIgnoresItAll) {
    // The content is 60 tall in a panel of 100, so there is nothing to scroll; steps, wheel and
    // drag must all leave the position at 0.
    auto panel = Make(-40);
    EXPECT_FALSE(panel->IsScrollable());
    EXPECT_FALSE(panel->GetScrollBar()->isEnabled());
    panel->Scroll(CQorEditDialogScrollable::kLineDown);
    Wheel(*panel, -120);
    Mouse(*panel, QEvent::MouseButtonPress, {60, 50});
    EXPECT_FALSE(panel->IsDragging());
    Mouse(*panel, QEvent::MouseMove, {60, 10});
    EXPECT_EQ(panel->GetPosition(), 0);
}

TEST_F(Scrolling, EveryResizeReturnsToTheTop) {
    auto panel = Make(100);
    panel->Scroll(CQorEditDialogScrollable::kBottom);
    panel->resize(150, 120);
    EXPECT_EQ(panel->GetPosition(), 0);
    EXPECT_EQ(panel->GetContent()->y(), 0);
    // The content stays 200 tall, so a panel of 120 leaves a range of 80, and the bar's maximum
    // must follow.
    EXPECT_EQ(panel->GetRange(), 80);
    EXPECT_EQ(panel->GetScrollBar()->maximum(), 80);
}

TEST_F(Scrolling, ContentAddedAfterCreationIsMeasuredAtTheNextLayout) {
    auto panel = Make(0);
    EXPECT_FALSE(panel->IsScrollable());
    auto* extra = new QWidget(panel->GetContent());
    extra->setFixedHeight(60);
    panel->GetContent()->layout()->addWidget(extra);
    // Delivers the layout request that adding the widget posts, since no event loop runs here.
    QApplication::sendPostedEvents();
    // Setting the present size again would cause no resize event, so the height goes to 101 and
    // back. At 100 the content of 100 + 60 leaves a range of 60.
    panel->resize(150, 101);
    panel->resize(150, 100);
    EXPECT_EQ(panel->GetRange(), 60);
}

} // namespace
