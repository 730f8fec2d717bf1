#include "app/CMainFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

TEST(CMainFrame, OpensUntitledWithReadyStatus) {
    App();
    CMainFrame frame;
    frame.showMaximized();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vantor - Untitled"));
    EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
    EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
}

} // namespace
