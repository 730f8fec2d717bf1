// The splash on a stepped clock: fade in, time-out from the end of the fade-in, fade out and
// deletion; hiding on input only with its style bit; no fades without opacity; a colour mask.

#include "dialogs/debug/CQorSplashScreen.h"

#include "ui/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <cstdint>

namespace {

using Phase = CQorSplashScreen::Phase;

// Runs the splash screen through its phases without waiting, by giving it a clock that reads a
// number held in the fixture. Make() builds a splash, At() sets the time and makes it step, and
// Gone() carries out a pending deletion and reports whether the object is gone. The splash deletes
// itself, so the fixture holds it by QPointer, which turns null at that moment.
class CQorSplashScreenTest : public testing::Test {
protected:
    // The splash has no parent, so one that a test leaves alive has to be deleted here.
    ~CQorSplashScreenTest() override {
        if (splash != nullptr)
            delete splash.data();
    }
    void Make(int timeout, uint32_t style, bool opacity = true) {
        splash = new CQorSplashScreen(nullptr, QString(), timeout, style);
        // Reads the member at each call, so a later change of the time reaches the splash. It is
        // set before Show(), where the course begins.
        splash->SetClock([this] { return now; });
        splash->SetOpacitySupported(opacity);
        QPixmap picture(64, 32);
        picture.fill(QColor(20, 20, 20));
        splash->SetPicture(picture);
    }
    // Moves the clock on and lets the splash see it.
    void At(int64_t ms) {
        now = ms;
        if (splash != nullptr)
            splash->Step();
    }
    bool Gone() {
        // A deferred deletion waits for the event loop, which does not run here, so the event is
        // delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return splash == nullptr;
    }

    int64_t now = 1000;
    QPointer<CQorSplashScreen> splash;
};

TEST_F(CQorSplashScreenTest, StartUpCourseFadesInStaysThreeSecondsFadesOutAndIsDeleted) {
    Make(3000, 0x0F);
    splash->Show();
    EXPECT_EQ(splash->GetPhase(), Phase::kFadingIn);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_DOUBLE_EQ(splash->windowOpacity(), 0.0);
    // Shown at 1000 with a fade-in of 500 ms, so 1250 is halfway and 1500 is its end.
    At(1250);
    EXPECT_EQ(splash->GetPhase(), Phase::kFadingIn);
    EXPECT_NEAR(splash->windowOpacity(), 0.5, 0.01);
    At(1500);
    EXPECT_EQ(splash->GetPhase(), Phase::kShown);
    EXPECT_DOUBLE_EQ(splash->windowOpacity(), 1.0);
    At(4499); // 2999 ms after the fade-in ended
    EXPECT_EQ(splash->GetPhase(), Phase::kShown);
    // The 3000 ms count from 1500, not from Show(), which gives 4500.
    At(4500);
    EXPECT_EQ(splash->GetPhase(), Phase::kFadingOut);
    // The fade-out takes 200 ms: opacity is half at 4600 and the splash is deleted at 4700.
    At(4600);
    EXPECT_NEAR(splash->windowOpacity(), 0.5, 0.01);
    EXPECT_FALSE(Gone());
    At(4700);
    EXPECT_TRUE(Gone());
}

TEST_F(CQorSplashScreenTest, KeyPressesHideOnlyWithTheInputBit) {
    Make(2000, 0);
    splash->Show();
    QWidget other;
    other.show();
    // The key goes to another widget, because input anywhere in the application counts when the
    // bit is set.
    QTest::keyClick(&other, Qt::Key_A);
    QTest::mouseClick(splash.data(), Qt::LeftButton);
    EXPECT_EQ(splash->GetPhase(), Phase::kShown);
    // Make() overwrites the pointer, so the first splash has to be deleted before the second is
    // made.
    delete splash.data();

    Make(2000, CQorSplashScreen::kHideOnInput);
    splash->Show();
    QTest::keyClick(&other, Qt::Key_A);
    EXPECT_TRUE(Gone());
}

TEST_F(CQorSplashScreenTest, WithoutOpacityItShowsAndHidesPlainly) {
    Make(3000, 0x03, false);
    splash->Show();
    EXPECT_EQ(splash->GetPhase(), Phase::kShown);
    At(3999);
    EXPECT_EQ(splash->GetPhase(), Phase::kShown);
    // With no fade-in the 3000 ms count from Show() at 1000, and with no fade-out the splash goes
    // in the same step.
    At(4000);
    EXPECT_TRUE(Gone());
}

TEST_F(CQorSplashScreenTest, DefaultsAndAZeroTimeoutStays) {
    splash = new CQorSplashScreen(nullptr);
    EXPECT_EQ(splash->GetTimeout(), 2000);
    EXPECT_EQ(splash->GetTextFormat(), 0x15);
    EXPECT_EQ(splash->GetStyle(), 0u);
    delete splash.data();
    Make(0, 0);
    splash->Show();
    // Far beyond any time-out; with 0 only the explicit Hide() ends it.
    At(1000000);
    EXPECT_EQ(splash->GetPhase(), Phase::kShown);
    splash->Hide();
    EXPECT_TRUE(Gone());
}

TEST_F(CQorSplashScreenTest, ATransparentColourBecomesTheWindowsMask) {
    Make(2000, 0);
    QPixmap picture(40, 20);
    picture.fill(QColor(255, 0, 255));
    {
        // The inner scope ends the painter before the picture is handed over.
        QPainter painter(&picture);
        painter.fillRect(10, 5, 20, 10, QColor(0, 128, 0));
    }
    splash->SetPicture(picture, QColor(255, 0, 255));
    const QRegion mask = splash->mask();
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_TRUE(mask.contains(QPoint(15, 8)));
    EXPECT_FALSE(mask.contains(QPoint(2, 2)));
    EXPECT_FALSE(mask.contains(QPoint(35, 18)));
    // Only the green rectangle is left: x from 10 to 29 and y from 5 to 14.
    EXPECT_EQ(mask.boundingRect(), QRect(10, 5, 20, 10));
    // Setting a picture without a colour must also clear the mask of the one before.
    splash->SetPicture(picture);
    EXPECT_TRUE(splash->mask().isEmpty());
}

} // namespace
