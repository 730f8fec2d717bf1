// The glider and the spinner, one implementation with two bindings: steps, auto-repeat, drags
// with their remainder, the coarse middle button, resets, clamping, and the one 0x200 that ends
// every gesture whatever ends it.

#include "support/TestDisplay.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorSpinnerControl.h"

#include "ControlTestSupport.h"
#include "QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>
#include <limits>
#include <memory>

namespace {

using controls_test::Parameters;
using controls_test::RecordingParent;

// Sends synthetic mouse, key and focus events to a glider and a spinner, then checks the value
// written and the notification codes heard by the parent. The table's gliders are mostly bound to
// a typed variable through Parameters, while the spinner writes through a raw pointer given to
// SetValue. Driver turns a gesture into events and remembers the held buttons; GliderCases runs
// one table row at a time and expects an idle control afterwards. Separate tests cover binding,
// repeat intervals, auto-key, destruction while pressed and the pointer wrap, and SpinnerFixture
// checks limits and resets on plain variables.
constexpr int kGliderId = 300;
// The controls are sized 13 by 20, so y 4 lies in the upper half, which steps up, and y 15 in the
// lower half, which steps down.
const QPoint kUpper(6, 4);
const QPoint kLower(6, 15);
const QPoint kOutside(40, 60);

// Plain mouse, key and focus events on one control.
class Driver {
public:
    explicit Driver(QWidget& control) : control_(control) {}

    // The held set changes before the event is built, because Qt counts a button as already held
    // in its own press event and as gone in its release event.
    void Press(Qt::MouseButton button, QPoint at, bool doubleClick = false) {
        buttons_ |= button;
        Mouse(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, button, at);
    }
    void Release(Qt::MouseButton button, QPoint at) {
        buttons_ &= ~button;
        Mouse(QEvent::MouseButtonRelease, button, at);
    }
    void Move(QPoint to) { Mouse(QEvent::MouseMove, Qt::NoButton, to); }
    void Click(Qt::MouseButton button, QPoint at) {
        Press(button, at);
        Release(button, at);
    }
    void FocusOut() {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(&control_, &out);
    }
    // A press without a release, so the Escape case shows the gesture ending on the press of the
    // key.
    void Key(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&control_, &press);
    }

private:
    // The pointer's screen position stays mid-screen: a display that can move the pointer would
    // otherwise wrap it at the edges the client positions of a long drag stand for.
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        // The local position carries the gesture and may lie far outside the control, since
        // sendEvent delivers to it without hit testing.
        QMouseEvent event(type, at, QPoint(400, 300), button, buttons_, Qt::NoModifier);
        QApplication::sendEvent(&control_, &event);
    }

    QWidget& control_;
    Qt::MouseButtons buttons_;
};

// One gesture with its start and outcome. An empty codes list means the sequence is not compared,
// though the value and the final idle state still are. Without a track, expected is not used.
struct GliderCase {
    const char* name;
    // The bound track (Parameters order), or -1 for none.
    int track;
    double start;
    double dragStep;
    double clickStep;
    std::function<void(Driver&, CQorGliderControl&)> gesture;
    double expected;
    std::vector<int> codes;
};

// Widens the bound variable to double so that one comparison serves the int, byte, float and
// double tracks.
double Read(Parameters& p, int track) {
    switch (track) {
    case 0:
        return p.count;
    case 1:
        return p.enabled;
    case 2:
        return p.angle;
    case 3:
        return p.amount;
    default:
        return p.seed;
    }
}

// Stores the start value in the variable's own type. A fraction would be cut off for an int or the
// byte, so the rows for tracks 0 and 1 start on whole numbers.
void Write(Parameters& p, int track, double value) {
    switch (track) {
    case 0:
        p.count = static_cast<int32_t>(value);
        break;
    case 1:
        p.enabled = static_cast<uint8_t>(value);
        break;
    case 2:
        p.angle = static_cast<float>(value);
        break;
    case 3:
        p.amount = value;
        break;
    default:
        p.seed = static_cast<int32_t>(value);
        break;
    }
}

// In the bound rows a click step is heard as two 0x400, a drag move as one and a reset as one.
// IntDrag99PixelsUnchanged thus has 0x100, two for the press, one for the move, and 0x200.
const GliderCase kGliderCases[] = {
    {"FloatClickUpper",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) { d.Click(Qt::LeftButton, kUpper); },
     1.01,
     {0x100, 0x400, 0x400, 0x200}},
    {"FloatLowerHeldTimerFiredTwice",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl& g) {
         // The press takes the first step itself and the two calls stand for timer ticks: 1.0 - 3
         // × 0.01 = 0.97.
         d.Press(Qt::LeftButton, kLower);
         g.RepeatStep();
         g.RepeatStep();
         d.Release(Qt::LeftButton, kLower);
     },
     0.97,
     {0x100, 0x400, 0x400, 0x400, 0x400, 0x400, 0x400, 0x200}},
    {"IntDrag99PixelsUnchanged",
     0,
     5,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Press(Qt::LeftButton, kUpper);
         // From y 4 to y -95 is 99 pixels, and 99 × 0.01 = 0.99 falls short of a whole unit, so
         // the int stays at 5 while the move is still notified.
         d.Move({6, kUpper.y() - 99});
         d.Release(Qt::LeftButton, {6, kUpper.y() - 99});
     },
     5,
     {0x100, 0x400, 0x400, 0x400, 0x200}},
    {"IntDrag100PixelsInTwoMovesAddsOne",
     0,
     5,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Press(Qt::LeftButton, kUpper);
         d.Move({6, kUpper.y() - 99});
         // One more pixel joins the 0.99 left over from the move before and makes a whole unit, so
         // 5 becomes 6. Losing the remainder between moves would leave 5.
         d.Move({6, kUpper.y() - 100});
         d.Release(Qt::LeftButton, {6, kUpper.y() - 100});
     },
     6,
     {0x100, 0x400, 0x400, 0x400, 0x400, 0x200}},
    {"IntDragOnePixelAtATime",
     0,
     5,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Press(Qt::LeftButton, kUpper);
         // This move covers 5 pixels and the loop 104 more, 109 in all or 1.09 units. No single
         // move is worth a whole unit, so the result depends on the carried fractions.
         d.Move({6, -1});
         for (int y = -2; y >= -105; --y)
             d.Move({6, y});
         d.Release(Qt::LeftButton, {6, -105});
     },
     6,
     {}},
    {"HorizontalMoveStaysAClick",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl& g) {
         d.Press(Qt::LeftButton, kUpper);
         // The pointer leaves sideways at the same y, which must not turn the press into a drag.
         d.Move({200, kUpper.y()});
         EXPECT_EQ(g.GetMode(), CQorGliderControl::kUpHeld);
         d.Release(Qt::LeftButton, {200, kUpper.y()});
     },
     1.01,
     {0x100, 0x400, 0x400, 0x200}},
    {"MiddleButtonFiveTimes",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) { d.Click(Qt::MiddleButton, kUpper); },
     1.05,
     {0x100, 0x400, 0x400, 0x200}},
    {"RightReleasedOutsideChangesNothing",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl& g) {
         d.Press(Qt::RightButton, kUpper);
         d.Move(kOutside);
         // A redraw while the pointer is outside must neither write nor notify: the expected codes
         // hold just the start and the end.
         g.Redraw();
         d.Release(Qt::RightButton, kOutside);
     },
     1.0,
     {0x100, 0x200}},
    {"RightReleasedInsideResets",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Press(Qt::RightButton, kUpper);
         d.Move(kOutside);
         // Coming back inside makes the reset valid again, and the other half will do for the
         // release. 2.5 is the default of track 2.
         d.Move(kLower);
         d.Release(Qt::RightButton, kLower);
     },
     2.5,
     {0x100, 0x400, 0x200}},
    {"RightResetOfAnInt",
     0,
     50,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) { d.Click(Qt::RightButton, kUpper); },
     8,
     {0x100, 0x400, 0x200}},
    {"FocusLostWhileHeldEndsOnce",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl& g) {
         d.Press(Qt::LeftButton, kUpper);
         // Losing the focus must stop the repeat at once, and the release that follows must not
         // add a second 0x200.
         d.FocusOut();
         EXPECT_FALSE(g.GetRepeatTimer().isActive());
         d.Release(Qt::LeftButton, kUpper);
     },
     1.01,
     {0x100, 0x400, 0x400, 0x200}},
    {"EscapeEndsTheGesture",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Press(Qt::LeftButton, kUpper);
         d.Key(Qt::Key_Escape);
         d.Release(Qt::LeftButton, kUpper);
     },
     1.01,
     {0x100, 0x400, 0x400, 0x200}},
    {"HidingEndsTheGesture",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl& g) {
         // Qt sends a hide event to a widget that was visible, so the window is shown first;
         // otherwise hide() would not reach the control as an event.
         g.window()->show();
         d.Press(Qt::RightButton, kUpper);
         g.hide();
         d.Release(Qt::RightButton, kUpper);
     },
     1.0,
     {0x100, 0x200}},
    {"ASecondButtonJoinsTheGesture",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Press(Qt::LeftButton, kUpper);
         // The right button goes down within the left one's gesture: no second 0x100, no reset on
         // its release, and one 0x200 for both.
         d.Press(Qt::RightButton, kUpper);
         d.Release(Qt::RightButton, kUpper);
         d.Release(Qt::LeftButton, kUpper);
     },
     1.01,
     {0x100, 0x400, 0x400, 0x200}},
    {"DoubleClickIsAPress",
     2,
     1.0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Click(Qt::LeftButton, kUpper);
         // Qt reports the second press of a fast pair as a double click. It must step like a plain
         // press, giving 1.0 + 0.01 + 0.01.
         d.Press(Qt::LeftButton, kUpper, true);
         d.Release(Qt::LeftButton, kUpper);
     },
     1.02,
     {0x100, 0x400, 0x400, 0x200, 0x100, 0x400, 0x400, 0x200}},
    {"FarBeyondTheMaximum",
     3,
     0.5,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) {
         d.Press(Qt::LeftButton, kUpper);
         // 10004 pixels × 0.01 is about 100 units, far past the track's maximum of 1.0, where the
         // value stops.
         d.Move({6, -10000});
         d.Release(Qt::LeftButton, {6, -10000});
     },
     1.0,
     {0x100, 0x400, 0x400, 0x400, 0x200}},
    {"FloatRoundsToThreeDecimals",
     2,
     1.0,
     0.00001,
     0.00049,
     [](Driver& d, CQorGliderControl&) { d.Click(Qt::LeftButton, kUpper); },
     1.0,
     {0x100, 0x400, 0x400, 0x200}},
    {"BoolUnchangedButNotified",
     1,
     0,
     0.01,
     0.01,
     [](Driver& d, CQorGliderControl&) { d.Click(Qt::LeftButton, kUpper); },
     0,
     {0x100, 0x400, 0x400, 0x200}},
    {"UnboundChangesNothing",
     -1,
     5,
     0.01,
     1.0,
     [](Driver& d, CQorGliderControl&) {
         d.Click(Qt::LeftButton, kUpper);
         d.Click(Qt::RightButton, kUpper);
     },
     5,
     {0x100, 0x400, 0x200, 0x100, 0x400, 0x200}},
};

// The fixture base is already a testing::Test, so WithParamInterface is added instead of
// TestWithParam, which would bring in a second one.
class GliderCases : public controls_test::AnimationTimeReset, public testing::WithParamInterface<GliderCase> {};

TEST_P(GliderCases, GestureValueAndNotifications) {
    const GliderCase& c = GetParam();
    // Declared before the parent and so destroyed after it: the glider goes with its parent while
    // the variables it is bound to still exist.
    Parameters params;
    RecordingParent parent;
    auto* glider = new CQorGliderControl(&parent, kGliderId);
    glider->resize(13, 20);
    parent.Listen(glider);
    if (c.track >= 0) {
        Write(params, c.track, c.start);
        params.table.BindSpinner(Parameters::kIntSlider + c.track, glider, c.dragStep, c.clickStep);
    } else {
        glider->SetSteps(c.dragStep, c.clickStep);
    }
    Driver driver(*glider);
    c.gesture(driver, *glider);
    if (c.track >= 0) {
        // The tolerance absorbs float storage of values such as 1.01, yet still tells 1.0 from the
        // 1.00049 that FloatRoundsToThreeDecimals would give without rounding.
        EXPECT_NEAR(Read(params, c.track), c.expected, 1e-6);
    } else {
        EXPECT_EQ(params.count, 5);
    }
    if (!c.codes.empty()) {
        EXPECT_EQ(parent.Codes(), c.codes);
    }
    for (const auto& [id, code] : parent.received) {
        EXPECT_EQ(id, kGliderId);
    }
    EXPECT_EQ(glider->GetMode(), CQorGliderControl::kIdle);
    EXPECT_FALSE(glider->IsPressed());
    EXPECT_FALSE(glider->GetRepeatTimer().isActive());
}

INSTANTIATE_TEST_SUITE_P(Cases, GliderCases, testing::ValuesIn(kGliderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CQorGliderControl, BindingCopiesStepsAndTheDefault) {
    Parameters params;
    CQorGliderControl glider;
    params.table.BindSpinner(Parameters::kFloatSlider, &glider, 0.005, 0.5);
    EXPECT_DOUBLE_EQ(glider.GetDragStep(), 0.005);
    EXPECT_DOUBLE_EQ(glider.GetClickStep(), 0.5);
    EXPECT_DOUBLE_EQ(glider.GetResetValue(), 2.5);
    // The link runs both ways: the glider knows its controller, and the controller knows the
    // glider.
    EXPECT_EQ(glider.GetController(), params.Track(2));
    EXPECT_EQ(params.Track(2)->GetSliderControl(), &glider);
}

TEST(CQorGliderControl, AHeldHalfRepeatsAfter500AndThenEvery80) {
    CQorGliderControl glider;
    glider.resize(13, 20);
    Driver driver(glider);
    driver.Press(Qt::LeftButton, kLower);
    EXPECT_EQ(glider.GetMode(), CQorGliderControl::kDownHeld);
    EXPECT_TRUE(glider.GetRepeatTimer().isActive());
    EXPECT_EQ(glider.GetRepeatTimer().interval(), 500);
    // Called directly, as no event loop runs here to fire the timer. The first repeat shortens the
    // interval and later ones leave it alone.
    glider.RepeatStep();
    EXPECT_EQ(glider.GetRepeatTimer().interval(), 80);
    glider.RepeatStep();
    EXPECT_EQ(glider.GetRepeatTimer().interval(), 80);
    driver.Release(Qt::LeftButton, kLower);
    EXPECT_FALSE(glider.GetRepeatTimer().isActive());
}

TEST(CQorGliderControl, AutoKeyAsksForAKeyAtTheNextExchange) {
    controls_test::Parameters params;
    QorAnimationTime::Get().SetAutoKey(true);
    CQorGliderControl glider;
    glider.resize(13, 20);
    params.table.BindSpinner(Parameters::kDoubleSlider, &glider, 0.01, 0.01);
    Driver(glider).Click(Qt::LeftButton, kUpper);
    // Auto-key is shared by the whole process and this test has no fixture to restore it, so it is
    // switched off by hand.
    QorAnimationTime::Get().SetAutoKey(false);
    EXPECT_TRUE(params.Track(3)->GetFlags() & QorController::kFlagKeyOnExchange);
}

TEST(CQorGliderControl, DestroyedMidGestureStillEndsIt) {
    RecordingParent parent;
    auto glider = std::make_unique<CQorGliderControl>(&parent, kGliderId);
    glider->resize(13, 20);
    parent.Listen(glider.get());
    Driver(*glider).Press(Qt::LeftButton, kUpper);
    // The 0x200 has to come from the destruction itself, as no release is sent. Nothing is bound,
    // so the press gave a single 0x400.
    glider.reset();
    EXPECT_EQ(parent.Codes(), (std::vector<int>{0x100, 0x400, 0x200}));
}

TEST(CQorGliderControl, DraggingToTheTopOfTheScreenWrapsThePointerAndGoesOn) {
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform.startsWith("wayland"))
        GTEST_SKIP() << "the pointer cannot be moved on " << platform.toStdString();
    double value = 0.0;
    CQorSpinnerControl spinner;
    // Both steps are 1.0 so that the value counts pixels, and the wide bounds keep clamping out of
    // the sums.
    spinner.SetValue(2, &value, -1e9, 1e9, 1.0, 1.0, 0.0);
    spinner.resize(13, 20);
    // Away from the top, so that reaching the edge is a drag out of the pressed half.
    spinner.move(200, 300);
    spinner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spinner, vantor_test::kWindowWaitMs));
    const QRect area = spinner.screen()->availableGeometry();
    const QPoint origin = spinner.mapToGlobal(QPoint(0, 0));
    // Unlike Driver, this passes the real screen position, which the wrap depends on. The local y
    // turns negative above the spinner.
    const auto send = [&](QEvent::Type type, QPoint screen, Qt::MouseButtons held) {
        const QPoint local = screen - origin;
        QMouseEvent event(type, local, screen, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&spinner, &event);
    };
    send(QEvent::MouseButtonPress, origin + kUpper, Qt::LeftButton);
    const QPoint top(origin.x() + 6, area.top() + 1);
    send(QEvent::MouseMove, top, Qt::LeftButton);
    const double beforeWrap = value;
    // One step for the press plus one unit per pixel. With the origin at y 300 and the area
    // starting at 0, that is 1 + (300 + 4 - 1) = 304.
    EXPECT_EQ(beforeWrap, 1.0 + (origin.y() + kUpper.y() - top.y()));
    const int wrapped = area.top() + area.height() - 8;
    EXPECT_EQ(QCursor::pos().y(), wrapped);
    // The next move is counted from where the pointer now is.
    send(QEvent::MouseMove, QPoint(top.x(), wrapped - 3), Qt::LeftButton);
    EXPECT_EQ(value, beforeWrap + 3.0);
    send(QEvent::MouseButtonRelease, QPoint(top.x(), wrapped - 3), Qt::NoButton);
}

// ---- The spinner: the same gestures on a plain variable ----------------------------------------

struct SpinnerFixture : testing::Test {
    SpinnerFixture() {
        spinner = new CQorSpinnerControl(&parent, 400);
        spinner->resize(13, 20);
        parent.Listen(spinner);
    }
    RecordingParent parent;
    CQorSpinnerControl* spinner = nullptr;
};

TEST_F(SpinnerFixture, AnIntStopsAtItsEndsAndStillNotifies) {
    int32_t value = 1;
    // After the pointer come minimum, maximum, drag step, click step and reset value. Type 0 is an
    // int32, 1 a float and 2 a double.
    spinner->SetValue(0, &value, 1, 16, 0.01, 1, 8);
    Driver driver(*spinner);
    driver.Click(Qt::LeftButton, kLower);
    EXPECT_EQ(value, 1);
    // Changed without telling the spinner: the next click must start from the variable as it now
    // is, or it would write 2.
    value = 16;
    driver.Click(Qt::LeftButton, kUpper);
    EXPECT_EQ(value, 16);
    EXPECT_EQ(parent.Codes(), (std::vector<int>{0x100, 0x400, 0x400, 0x200, 0x100, 0x400, 0x400, 0x200}));
    driver.Click(Qt::LeftButton, kLower);
    EXPECT_EQ(value, 15);
}

TEST_F(SpinnerFixture, ARightClickWritesTheResetValueOfEachType) {
    int32_t count = 3;
    spinner->SetValue(0, &count, 1, 16, 0.01, 1, 8);
    Driver driver(*spinner);
    driver.Click(Qt::RightButton, kUpper);
    EXPECT_EQ(count, 8);
    float size = 3.0f;
    spinner->SetValue(1, &size, 1, 16, 0.01, 1, 8);
    driver.Click(Qt::RightButton, kUpper);
    EXPECT_EQ(size, 8.0f);
    double depth = 3.0;
    spinner->SetValue(2, &depth, 1, 16, 0.01, 1, 8.5);
    driver.Click(Qt::RightButton, kUpper);
    EXPECT_EQ(depth, 8.5);
    int32_t other = 3;
    // Type 7 is none of the three handled ones, so neither the reset nor the step may write
    // through the pointer.
    spinner->SetValue(7, &other, 1, 16, 0.01, 1, 8);
    driver.Click(Qt::RightButton, kUpper);
    driver.Click(Qt::LeftButton, kUpper);
    EXPECT_EQ(other, 3);
}

TEST_F(SpinnerFixture, HugeIntBoundsDoNotOverflow) {
    int32_t value = std::numeric_limits<int32_t>::max();
    // The bounds lie far outside int32 and cannot limit the result by themselves; a step past
    // either end of the type must stop there and not wrap round.
    spinner->SetValue(0, &value, -1e30, 1e30, 0.01, 1, 0);
    Driver driver(*spinner);
    driver.Click(Qt::LeftButton, kUpper);
    EXPECT_EQ(value, std::numeric_limits<int32_t>::max());
    value = std::numeric_limits<int32_t>::min();
    driver.Click(Qt::LeftButton, kLower);
    EXPECT_EQ(value, std::numeric_limits<int32_t>::min());
}

TEST_F(SpinnerFixture, AMaximumBelowTheMinimumWins) {
    double value = 5.0;
    // 5 - 1 = 4 passes the minimum of 3 and is then cut to the maximum of 2. With the limits
    // applied the other way round the result would be 3.
    spinner->SetValue(2, &value, 3, 2, 0.01, 1, 0);
    Driver(*spinner).Click(Qt::LeftButton, kLower);
    EXPECT_EQ(value, 2.0);
}

TEST_F(SpinnerFixture, ThePressShowsTheDragCursor) {
    double value = 5.0;
    spinner->SetValue(2, &value, 0, 10, 0.01, 1, 0);
    Driver driver(*spinner);
    driver.Press(Qt::LeftButton, kUpper);
    EXPECT_EQ(spinner->cursor().shape(), Qt::SizeVerCursor);
    driver.Release(Qt::LeftButton, kUpper);
    EXPECT_EQ(value, 6.0);
}

} // namespace
