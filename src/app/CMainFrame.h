#pragma once

#include <QMainWindow>

// The main window. For now it carries only its title and the status bar; the frame's views,
// bars and menus are added as the subsystems that provide them arrive.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
};
