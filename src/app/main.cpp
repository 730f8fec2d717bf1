#include "app/CMainFrame.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor"));
    CMainFrame frame;
    frame.showMaximized();
    return QApplication::exec();
}
