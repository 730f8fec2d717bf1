// The status bar as the bus fills it: which params act, the light's colours, the progress, the
// rounded read-outs, the focus mark, and values sent from a worker thread.

#include "support/TestDisplay.h"
#include "ui/CQorEditStatusBar.h"

#include "QtTestApp.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorVector.h"
#include "ui/controls/CQorImagePreview.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The filter returns false, so the paint is counted and still carried out. Qt drops a destroyed
// filter by itself, which lets a local counter go before the widget it watches.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

// Alpha is left out, so two colours that differ only there count as the same.
bool SameColor(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

class StatusBarTest : public ::testing::Test {
protected:
    StatusBarTest() : bar(std::make_unique<CQorEditStatusBar>(&bus, nullptr, &scheme)) {
        bar->resize(1200, 28);
        bar->show();
        // A window that is not exposed yet gets no normal paints, so the paint counts in the tests
        // would mean little without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(bar.get(), vantor_test::kWindowWaitMs));
    }
    // For the status messages data carries the address of a value, not the value. That value must
    // stay alive until the call returns.
    void Send(int32_t id, int32_t param, intptr_t data) { bus.Send(QorString("Test"), id, param, data); }
    // The string ends with this call, so a test that reads the bar afterwards also proves that the
    // text was copied.
    void SendText(const char* text, int32_t param = 1) {
        const QorString value(text);
        Send(QOR_MESSAGE_STATUS_INFO, param, reinterpret_cast<intptr_t>(&value));
    }
    void SendKind(int32_t kind) { Send(QOR_MESSAGE_STATUS_STATUS, 1, reinterpret_cast<intptr_t>(&kind)); }
    void SendDouble(int32_t id, double value) { Send(id, 1, reinterpret_cast<intptr_t>(&value)); }

    QorMessageManager bus;
    QorColorScheme scheme;
    // Declared last, so it is built after the bus and the scheme whose addresses it gets, and
    // destroyed before them, while the bus it has to leave still exists.
    std::unique_ptr<CQorEditStatusBar> bar;
};

TEST_F(StatusBarTest, OnlyAnOddParamActsAndTheNineIdsAreAnswered) {
    const int32_t kind = 3;
    const int32_t percent = 70;
    const QorVector point{1, 2, 3, 1};
    const double value = 4;
    const uint8_t flag = 1;
    const QorString text("Saving");
    // The data type belongs to the id: int32_t for kind and progress, a vector for the point,
    // double for angle, scale and tool, and a byte for the focus flag. A pointer to another type
    // would be misread.
    const struct {
        int32_t id;
        intptr_t data;
    } ids[] = {{QOR_MESSAGE_SETUP, 0},
               {QOR_MESSAGE_STATUS_INFO, reinterpret_cast<intptr_t>(&text)},
               {QOR_MESSAGE_STATUS_STATUS, reinterpret_cast<intptr_t>(&kind)},
               {QOR_MESSAGE_STATUS_PROGRESS, reinterpret_cast<intptr_t>(&percent)},
               {QOR_MESSAGE_STATUS_XYZ, reinterpret_cast<intptr_t>(&point)},
               {QOR_MESSAGE_STATUS_ANGLE, reinterpret_cast<intptr_t>(&value)},
               {QOR_MESSAGE_STATUS_SCALE, reinterpret_cast<intptr_t>(&value)},
               {QOR_MESSAGE_STATUS_TOOL, reinterpret_cast<intptr_t>(&value)},
               {QOR_MESSAGE_STATUS_FOCUS, reinterpret_cast<intptr_t>(&flag)}};
    // The lowest bit decides. 254 has all the other bits of 255 set and must still be ignored, and
    // this holds for the setup message too.
    for (int32_t param : {0, 2, 254}) {
        for (const auto& message : ids)
            EXPECT_EQ(bar->OnMessage(message.id, param, message.data), 0) << param << " " << message.id;
    }
    EXPECT_EQ(bar->GetText(), QStringLiteral("Ready"));
    EXPECT_EQ(bar->GetKind(), 0);
    EXPECT_EQ(bar->GetProgress(), 0);
    EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kAngle), QStringLiteral("0"));
    EXPECT_EQ(bar->GetFocusText(), QString());
    // Setup is the first row of the table, so in each round its reset comes before the values, and
    // those checked below are the ones sent after it.
    for (int32_t param : {1, 255}) {
        for (const auto& message : ids)
            EXPECT_EQ(bar->OnMessage(message.id, param, message.data), 1) << param << " " << message.id;
    }
    EXPECT_EQ(bar->GetText(), QStringLiteral("Saving"));
    EXPECT_EQ(bar->GetKind(), 3);
    EXPECT_EQ(bar->GetProgress(), 70);
    EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kY), QStringLiteral("2"));
    EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kTool), QStringLiteral("4"));
    EXPECT_EQ(bar->GetFocusText(), QStringLiteral("FOCUS"));
    // The neighbours just outside the status ids are refused even with an odd param. Their data is
    // 0, so it must not be read either.
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_STATUS_INFO - 1, 1, 0), 0);
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_STATUS_FOCUS + 1, 1, 0), 0);
}

TEST_F(StatusBarTest, EachKindLightsInItsSchemeColourAndAnotherKindKeepsIt) {
    Send(QOR_MESSAGE_SETUP, 255, 0);
    ASSERT_TRUE(bar->GetLight()->HasBuffer());
    EXPECT_TRUE(SameColor(bar->GetLightColor(), scheme.GetColor(14)));
    // Kind k takes scheme colour 14 + k: kind 0 gives 14 and kind 4 gives 18.
    for (int32_t kind = 0; kind < 5; ++kind) {
        SendKind(kind);
        EXPECT_TRUE(SameColor(bar->GetLightColor(), scheme.GetColor(14 + kind))) << kind;
        const QRgb pixel = bar->GetLight()->GetBuffer().pixel(2, 2);
        // Reading a pixel proves that the buffer was really filled and the colour not just
        // remembered. The tolerance of 1 covers rounding from the float range to 0 to 255.
        EXPECT_NEAR(qRed(pixel), scheme.GetColor(14 + kind).r * 255, 1.0) << kind;
    }
    PaintCounter paints;
    bar->GetLight()->installEventFilter(&paints);
    // Kind 5 is stored but has no colour of its own. The light stays at 18, left by kind 4 at the
    // end of the loop, and does not go on to 14 + 5 = 19.
    SendKind(5);
    EXPECT_TRUE(SameColor(bar->GetLightColor(), scheme.GetColor(18)));
    EXPECT_EQ(bar->GetKind(), 5);
    // Painted at the next turn of the event loop, never inside the send.
    EXPECT_EQ(paints.count, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count >= 1; }, 2000));
    // A colour changed in the scheme shows at the next fill.
    scheme.SetColor(15, 0.5f, 0.25f, 1.0f, 1.0f);
    // Kind 1 reads scheme entry 14 + 1 = 15, the one just changed, so the bar must look the colour
    // up at each fill and not keep a copy from the start.
    SendKind(1);
    EXPECT_TRUE(SameColor(bar->GetLightColor(), QorColor(0.5f, 0.25f, 1.0f, 1.0f)));
}

TEST_F(StatusBarTest, TheProgressFollowsAndSetupResetsIt) {
    for (int32_t percent : {0, 1, 50, 100}) {
        Send(QOR_MESSAGE_STATUS_PROGRESS, 1, reinterpret_cast<intptr_t>(&percent));
        EXPECT_EQ(bar->GetProgress(), percent);
    }
    Send(QOR_MESSAGE_SETUP, 255, 0);
    EXPECT_EQ(bar->GetProgress(), 0);
}

TEST_F(StatusBarTest, TheReadOutsRoundHalvesAwayFromZero) {
    // Two decimals without trailing zeros: 0.006 is 0.6 hundredths and becomes 0.01, while -0.004
    // becomes 0 and must not show as -0. The last two cases check the range, since 25000000.25 is
    // 2500000025 hundredths, more than a 32-bit int can hold.
    const struct {
        double value;
        const char* shown;
    } cases[] = {{0.004, "0"},
                 {0.006, "0.01"},
                 {-0.006, "-0.01"},
                 {12.5, "12.5"},
                 {-0.004, "0"},
                 {0.0149, "0.01"},
                 {-2.25, "-2.25"},
                 {1234.5678, "1234.57"},
                 {25000000.25, "25000000.25"},
                 {-30000000.5, "-30000000.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        for (int32_t id : {QOR_MESSAGE_STATUS_ANGLE, QOR_MESSAGE_STATUS_SCALE, QOR_MESSAGE_STATUS_TOOL})
            SendDouble(id, c.value);
        EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kAngle), QString::fromLatin1(c.shown));
        EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kScale), QString::fromLatin1(c.shown));
        EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kTool), QString::fromLatin1(c.shown));
    }
}

TEST_F(StatusBarTest, ThePointShowsThreeRoundedValuesAndIgnoresTheFourth) {
    // The fourth value, 77, must turn up nowhere. The loop at the end checks that the fields after
    // Z still show their starting 0.
    const QorVector point{1.234, -0.006, 12.5, 77.0};
    Send(QOR_MESSAGE_STATUS_XYZ, 1, reinterpret_cast<intptr_t>(&point));
    EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kX), QStringLiteral("1.23"));
    EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kY), QStringLiteral("-0.01"));
    EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kZ), QStringLiteral("12.5"));
    for (int f = CQorEditStatusBar::kAngle; f < CQorEditStatusBar::kFieldCount; ++f)
        EXPECT_EQ(bar->GetFieldText(static_cast<CQorEditStatusBar::Field>(f)), QStringLiteral("0"));
}

TEST_F(StatusBarTest, TheFocusFlagShowsFocusOrNothing) {
    // 7 shows the mark just as 1 does, so any value but 0 counts as set. The 0 after each of them
    // checks that the mark goes away again.
    for (uint8_t flag : {1, 0, 7, 0}) {
        Send(QOR_MESSAGE_STATUS_FOCUS, 1, reinterpret_cast<intptr_t>(&flag));
        EXPECT_EQ(bar->GetFocusText(), flag != 0 ? QStringLiteral("FOCUS") : QString());
    }
}

// A text sent on the interface thread is taken at once and painted at the next turn of the event
// loop: a paint inside the send would flush the whole window, the views with it, once per message
// of a running command.
TEST_F(StatusBarTest, ATextOnTheInterfaceThreadIsTakenAtOnceAndPaintedAfterTheSend) {
    PaintCounter paints;
    bar->installEventFilter(&paints);
    // The count is read right after the send, before the event loop has run, so any paint seen
    // there would have happened inside it.
    SendText("Rendering...");
    EXPECT_EQ(bar->GetText(), QStringLiteral("Rendering..."));
    EXPECT_EQ(paints.count, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count >= 1; }, 2000));
}

TEST_F(StatusBarTest, ValuesFromAWorkerThreadAreCopiedAndShownOnTheInterfaceThread) {
    std::thread worker([this] {
        // Every value lives only for its send.
        {
            const QorString text("Tracing photons");
            Send(QOR_MESSAGE_STATUS_INFO, 1, reinterpret_cast<intptr_t>(&text));
        }
        {
            const int32_t kind = 1;
            Send(QOR_MESSAGE_STATUS_STATUS, 1, reinterpret_cast<intptr_t>(&kind));
        }
        {
            const int32_t percent = 40;
            Send(QOR_MESSAGE_STATUS_PROGRESS, 1, reinterpret_cast<intptr_t>(&percent));
        }
        {
            const double angle = 33.333;
            Send(QOR_MESSAGE_STATUS_ANGLE, 1, reinterpret_cast<intptr_t>(&angle));
        }
    });
    // join waits without running the event loop. The worker has finished by then, yet what it
    // queued for this thread is still undelivered, so the bar must show its starting state.
    worker.join();
    // Nothing was touched from the worker.
    EXPECT_EQ(bar->GetText(), QStringLiteral("Ready"));
    EXPECT_EQ(bar->GetProgress(), 0);
    // Delivers the queued values. The worker's locals are long gone, so correct results here mean
    // that the bar took copies during the sends.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->GetText(), QStringLiteral("Tracing photons"));
    EXPECT_EQ(bar->GetKind(), 1);
    EXPECT_TRUE(SameColor(bar->GetLightColor(), scheme.GetColor(15)));
    EXPECT_EQ(bar->GetProgress(), 40);
    EXPECT_EQ(bar->GetFieldText(CQorEditStatusBar::kAngle), QStringLiteral("33.33"));
}

TEST_F(StatusBarTest, ItJoinsAndLeavesTheBus) {
    // The constructor alone has registered the bar, and destroying it must take it off again, or
    // the bus would go on sending to a dead client.
    EXPECT_EQ(bus.GetClientCount(), 1);
    EXPECT_EQ(bar->GetClientName().ToStdString(), "CQorEditStatusBar");
    bar.reset();
    EXPECT_EQ(bus.GetClientCount(), 0);
}

} // namespace
