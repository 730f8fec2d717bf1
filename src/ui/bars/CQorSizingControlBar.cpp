/*
 * Adapts a dock widget so that its margins follow the side it is docked at and its gripper
 * vanishes while docking is off. Changes of docking, floating state, area or child all end in
 * UpdateMargins, which works the margins out afresh. The bar watches its child through an event
 * filter, because the padding of a floating bar depends on the child's size.
 */
#include "ui/bars/CQorSizingControlBar.h"

#include <QEvent>
#include <QMainWindow>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Stands in for the title bar while docking is off: no gripper, no room taken.
class NoGripper : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

// The allowed areas decide once, for the bar's whole life, whether the title bar is vertical.
CQorSizingControlBar::CQorSizingControlBar(const QString& title, Qt::DockWidgetAreas allowed, QMainWindow* frame)
    : QDockWidget(title, frame), topBottom_((allowed & (Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea)) != 0),
      frame_(frame) {
    setObjectName(title);
    setAllowedAreas(allowed);
    UpdateFeatures();
    // The signal's area is kept for the case where the frame reports none for this bar.
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        area_ = area;
        UpdateMargins();
    });
    connect(this, &QDockWidget::topLevelChanged, this, [this] { UpdateMargins(); });
}

CQorSizingControlBar::~CQorSizingControlBar() = default;

// Margins are given as left, top, right, bottom. kEdge falls on the side facing the middle of the
// frame: the bottom of a top bar, the right of a left bar.
QMargins CQorSizingControlBar::MarginsFor(Qt::DockWidgetArea area) {
    // The gripper side gets no margin: the title bar is there when it is shown.
    switch (area) {
    case Qt::TopDockWidgetArea:
        return {0, kBorder, kBorder, kEdge};
    case Qt::BottomDockWidgetArea:
        return {0, kEdge, kBorder, kBorder};
    case Qt::LeftDockWidgetArea:
        return {kBorder, 0, kEdge, kBorder};
    case Qt::RightDockWidgetArea:
        return {kEdge, 0, kBorder, kBorder};
    default:
        return {};
    }
}

// Takes ownership of the child and deletes the one it replaces. Null empties the bar.
void CQorSizingControlBar::SetChildWindow(QWidget* child) {
    QWidget* old = widget();
    // Setting the same child again must stop here, or the code below would hide and delete the
    // widget in use.
    if (old == child)
        return;
    if (old != nullptr)
        old->removeEventFilter(this);
    setWidget(child);
    if (child != nullptr)
        child->installEventFilter(this);
    // Still the bar's child until then, so a bar deleted first takes it along.
    if (old != nullptr) {
        old->hide();
        // Deletion waits for the event loop, so the old child may itself be handling an event that
        // led to this call.
        old->deleteLater();
    }
    UpdateMargins();
}

void CQorSizingControlBar::SetDockingEnabled(bool enabled) {
    docking_ = enabled;
    UpdateFeatures();
}

void CQorSizingControlBar::UpdateFeatures() {
    // DockWidgetClosable is not set in either case, so the bar offers no close button.
    DockWidgetFeatures features = topBottom_ ? DockWidgetVerticalTitleBar : NoDockWidgetFeatures;
    if (docking_)
        features |= DockWidgetMovable | DockWidgetFloatable;
    setFeatures(features);
    if (docking_) {
        QWidget* hidden = titleBarWidget();
        setTitleBarWidget(nullptr);
        delete hidden;
    } else if (titleBarWidget() == nullptr) {
        setTitleBarWidget(new NoGripper(this));
    }
    UpdateMargins();
}

void CQorSizingControlBar::UpdateMargins() {
    if (!isFloating()) {
        // While the frame has no area for the bar, as during construction, the last known area_
        // stays in use.
        if (frame_ != nullptr && frame_->dockWidgetArea(this) != Qt::NoDockWidgetArea)
            area_ = frame_->dockWidgetArea(this);
        setContentsMargins(MarginsFor(area_));
        return;
    }
    // A small child floats in a bar padded up to the least size.
    const QSize child = widget() != nullptr ? widget()->size() : QSize(0, 0);
    // A child 20 narrower than kMinimumFloating gets a right margin of 20; a wider one gets 0, as
    // the difference would be negative.
    setContentsMargins(0, 0, std::max(0, kMinimumFloating - child.width()),
                       std::max(0, kMinimumFloating - child.height()));
}

bool CQorSizingControlBar::eventFilter(QObject* watched, QEvent* event) {
    // Docked margins do not depend on the child's size, so its resizes matter only while floating.
    if (watched == widget() && event->type() == QEvent::Resize && isFloating())
        UpdateMargins();
    return QDockWidget::eventFilter(watched, event);
}

void CQorSizingControlBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a docked bar is floated here; a double click on a floating one goes to QDockWidget.
    if (event->button() == Qt::LeftButton && docking_ && !isFloating() && features().testFlag(DockWidgetFloatable)) {
        setFloating(true);
        event->accept();
        return;
    }
    QDockWidget::mouseDoubleClickEvent(event);
}
