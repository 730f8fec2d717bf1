// Every window of the debug group opened and closed on a small scene: the five words run as command
// lines through the application's window registry (each dialog runs once through the modal runner,
// parented to the main window, and is gone afterwards), the splash on a stepped clock and the
// progress window.

#include "app/QorWindowRegistry.h"
#include "commands/CommandsTestSupport.h"
#include "commands/QorCommandWindow.h"
#include "dialogs/debug/CQorEditProgressBar.h"
#include "dialogs/debug/CQorSplashScreen.h"
#include "dialogs/debug/QorDebugWindows.h"
#include "ui/QorModalRunner.h"
#include "ui/QtTestApp.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The main window as the word handlers see it: its windows come from the registry.
class DebugRegistryWindow : public QorCommandWindow {
public:
    // The registry is built on the main window first and then filled with the debug openers, so
    // every OpenWindow call finds them registered.
    DebugRegistryWindow(QWidget* main, QorGlobal& global) : registry(main) { RegisterDebugWindows(registry, global); }
    void SetTitle(const QorString&) override {}
    void MenuChanged(int32_t) override {}
    QorWindowAnswer OpenWindow(int32_t wordId) override { return registry.Open(wordId); }

    QorWindowRegistry registry;
};

class QorDebugWindowsSmokeTest : public commands_test::CommandsFixture {
protected:
    QorDebugWindowsSmokeTest() : host(&main, global) {
        // Checked with EXPECT because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(Run("create polyCube \"Box\"").done);
        EXPECT_TRUE(Run("create lightPoint \"Lamp\"").done);
        handlers.SetWindow(&host);
    }
    // The handlers outlive host, which is a member here, so they are pointed back at the base
    // fixture's window before host is destroyed.
    ~QorDebugWindowsSmokeTest() override { handlers.SetWindow(&window); }

    // Windows of any kind still shown, other than the main window.
    static int ShownWindows(const QWidget* except) {
        int shown = 0;
        // Dialogs parented to the main window are still top-level widgets in Qt, so they are
        // counted as well.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget != except && widget->isVisible())
                ++shown;
        }
        return shown;
    }

    // Must stay above host, which receives its address in the constructor and is destroyed before
    // it.
    QWidget main;
    DebugRegistryWindow host;
};

struct Opened {
    std::string className;
    std::string title;
    // Lets whole vectors be compared, so one check covers the number of windows, their classes and
    // their titles.
    bool operator==(const Opened&) const = default;
};

TEST_F(QorDebugWindowsSmokeTest, EveryWordOpensItsWindowOnceAndLeavesNothingBehind) {
    struct Case {
        const char* word;
        const char* className;
        const char* title;
    };
    const Case cases[] = {
        {"about", "CQorEditAbout", "About \"Vantor\""},
        {"debugnodes", "CQorEditDebugNodesResources", "DEBUG - Nodes & Resources Viewer"},
        {"debugevents", "CQorEditDebugEvents", "DEBUG - Event Viewer"},
        {"debugscript", "CQorEditDebugScript", "DEBUG - Script History"},
        {"debugprofiler", "CQorEditDebugProfiler", "DEBUG - Profiler"},
    };
    main.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // A list, not a single value: a word that opened its window twice would leave two entries
        // and fail the comparison below.
        std::vector<Opened> opened;
        QPointer<QDialog> ran;
        {
            // The handler stands in for the modal loop, which would otherwise wait for a user. It
            // applies only inside this inner block.
            QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
                opened.push_back({dialog.metaObject()->className(), dialog.windowTitle().toStdString()});
                EXPECT_EQ(dialog.parentWidget(), &main);
                dialog.show();
                QApplication::processEvents();
                EXPECT_TRUE(dialog.isVisible());
                // A QPointer turns null when its object is destroyed, which is how the deletion is
                // seen after the run.
                ran = &dialog;
                // Rejecting hides the dialog and sets its result, which the handler then hands
                // back as the outcome of the run.
                dialog.reject();
                return dialog.result();
            });
            const commands_test::Outcome outcome = Run(c.word);
            EXPECT_TRUE(outcome.done) << outcome.text;
        }
        EXPECT_EQ(opened, (std::vector<Opened>{{c.className, c.title}}));
        EXPECT_TRUE(ran.isNull()) << "the registry deletes a modal window after its run";
        EXPECT_TRUE(main.findChildren<QDialog*>().isEmpty());
        EXPECT_EQ(ShownWindows(&main), 0);
    }
}

TEST_F(QorDebugWindowsSmokeTest, TheSplashRunsItsCourseOnItsClockAndIsGone) {
    int64_t now = 0;
    QPointer<CQorSplashScreen> splash = new CQorSplashScreen(&main, QStringLiteral("Starting"), 3000, 0x0F);
    // The clock reads now by reference, so time passes only when the test adds to it and no real
    // waiting is needed.
    splash->SetClock([&now] { return now; });
    splash->SetOpacitySupported(true);
    QPixmap picture(64, 32);
    picture.fill(QColor(20, 20, 20));
    splash->SetPicture(picture);
    splash->Show();
    EXPECT_TRUE(splash->isVisible());
    // Time goes to the end of the fade-in, then 3000 ms further, then past the fade-out. The
    // splash must still exist before each step and may vanish only after the last.
    for (int64_t step : {int64_t{CQorSplashScreen::kFadeInMs}, int64_t{3000}, int64_t{CQorSplashScreen::kFadeOutMs}}) {
        now += step;
        ASSERT_FALSE(splash.isNull());
        splash->Step();
    }
    // No event loop is running here, so a deletion Qt has deferred happens only when its event is
    // delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(ShownWindows(&main), 0);
}

TEST_F(QorDebugWindowsSmokeTest, TheProgressWindowOpensModelessAndItsOperationClosesIt) {
    {
        // Lives on the stack with main as its parent, so leaving the block destroys it and takes
        // it off main's list of children.
        CQorEditProgressBar progress(QStringLiteral("Rendering"), &main);
        progress.show();
        EXPECT_FALSE(progress.isModal());
        EXPECT_TRUE(progress.isVisible());
        progress.SetFraction(0.5);
        // Closing only has to hide the window here; the object itself lasts until the block ends,
        // so it can still be asked whether it is visible.
        progress.close();
        EXPECT_FALSE(progress.isVisible());
    }
    EXPECT_TRUE(main.findChildren<QDialog*>().isEmpty());
    EXPECT_EQ(ShownWindows(&main), 0);
}

} // namespace
