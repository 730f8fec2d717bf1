#pragma once

#include <QDockWidget>
#include <QMargins>
#include <QSize>

class QMainWindow;

// The dockable bar of the main window that hosts one child dialog and fits it. Along its dock it
// stretches; across it, it is the child plus a 6-pixel edge on the workspace side and a 3-pixel
// border on the far side (a bar at the top is the child's height + 9 high, one at the left the
// child's width + 9 wide). Floating, it is the child's size, never below 32 x 32.
//
// While docking is off a bar stays where it is and shows no gripper. With docking on its gripper
// (the dock's title bar, at the side for a bar at the top or bottom) drags it to another allowed
// edge or floats it, and a double click on a docked bar's background floats it.
class CQorSizingControlBar : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kEdge = 6;
    static constexpr int kBorder = 3;
    static constexpr int kMinimumFloating = 32;

    // Top and bottom bars (allowed at the top or the bottom) have their gripper at the side.
    CQorSizingControlBar(const QString& title, Qt::DockWidgetAreas allowed, QMainWindow* frame);
    ~CQorSizingControlBar() override;

    // The new child takes the old one's place; the old one is deleted once control returns to the
    // event loop (the swap may come from inside the old child's own handler).
    void SetChildWindow(QWidget* child);
    QWidget* GetChildWindow() const { return widget(); }

    void SetDockingEnabled(bool enabled);
    bool IsDockingEnabled() const { return docking_; }

    // The side the bar was last docked at (none while floating) and the margins it keeps there.
    Qt::DockWidgetArea GetDockArea() const { return area_; }
    static QMargins MarginsFor(Qt::DockWidgetArea area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void UpdateMargins();
    void UpdateFeatures();

    bool topBottom_;
    bool docking_ = false;
    Qt::DockWidgetArea area_ = Qt::NoDockWidgetArea;
    QMainWindow* frame_;
};
