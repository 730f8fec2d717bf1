#include "app/CMainFrame.h"

#include <QStatusBar>

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Vantor - Untitled"));
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1280, 800);
}
