/*
 * Shows a tall content widget through a shorter panel by moving the widget up behind it. Layout
 * measures the content and places it and the bar, after each resize and whenever a changed size
 * hint asks for it. The bar, the wheel and the background drag turn their input into a position
 * and end in MoveTo, which alone changes position_ and moves the content to match. The range is
 * worked out anew at each call from the height last measured, so it is meaningful only once Layout
 * has run.
 */
#include "ui/controls/CQorEditDialogScrollable.h"

#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Qt reports wheel angles in eighths of a degree; a common mouse turns 15 degrees per notch, which
// makes 120.
constexpr int kWheelNotch = 120;

} // namespace

CQorEditDialogScrollable::CQorEditDialogScrollable(QWidget* parent, Placement placement)
    : CQorEditDialog(parent, placement) {
    content_ = new QWidget(this);
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setEnabled(false);
    connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            Scroll(kLineDown);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            Scroll(kLineUp);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            Scroll(kPageDown);
            break;
        case QAbstractSlider::SliderPageStepSub:
            Scroll(kPageUp);
            break;
        case QAbstractSlider::SliderToMinimum:
            Scroll(kTop);
            break;
        case QAbstractSlider::SliderToMaximum:
            Scroll(kBottom);
            break;
        // A thumb move arrives here as an action too; it is left to sliderMoved below.
        default:
            return;
        }
        // The bar applies its own step after this signal; it must land where the panel went.
        scrollBar_->setSliderPosition(position_);
    });
    connect(scrollBar_, &QScrollBar::sliderMoved, this, [this](int value) { ScrollTo(value); });
}

void CQorEditDialogScrollable::Layout(bool toTop) {
    const int barWidth = scrollBar_->sizeHint().width();
    // The content's height is asked at every layout: panels fill their content after creation.
    contentHeight_ =
        content_->layout() != nullptr ? content_->layout()->sizeHint().height() : content_->sizeHint().height();
    // A plain widget without a layout has a size hint of -1, which must not count as a height.
    contentHeight_ = std::max(contentHeight_, 0);
    const int range = GetRange();
    scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
    // Set before MoveTo, because the bar cuts a value to the range it has at that moment.
    scrollBar_->setRange(0, std::max(range, 0));
    scrollBar_->setPageStep(std::max(height(), 1));
    scrollBar_->setEnabled(range > 0);
    content_->resize(width() - barWidth, std::max(contentHeight_, height()));
    MoveTo(toTop ? 0 : position_);
    content_->setCursor(range > 0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CQorEditDialogScrollable::resizeEvent(QResizeEvent* event) {
    CQorEditDialog::resizeEvent(event);
    StopDrag();
    Layout(true);
}

void CQorEditDialogScrollable::MoveTo(int position) {
    // Content 500 high in a panel of 300 has a range of 200: a wish for 250 becomes 200 and the
    // content sits at y -200. A panel taller than its content has a negative range, which gives 0.
    position_ = std::clamp(position, 0, std::max(GetRange(), 0));
    content_->move(0, -position_);
    if (scrollBar_->value() != position_)
        scrollBar_->setValue(position_);
}

void CQorEditDialogScrollable::Scroll(Action action) {
    const int range = GetRange();
    if (range < 1)
        return;
    // A range of 400 gives a line of 20 and a page of 40; a range of 60 would give a line of 3, so
    // 5 is used.
    const int line = std::max(range / 20, 5);
    const int page = std::max(range / 10, 5);
    switch (action) {
    case kLineUp:
        MoveTo(position_ - std::min(line, position_));
        break;
    case kLineDown:
        MoveTo(position_ + std::min(line, range - position_));
        break;
    case kPageUp:
        MoveTo(position_ - std::min(page, position_));
        break;
    case kPageDown:
        MoveTo(position_ + std::min(page, range - position_));
        break;
    case kTop:
        MoveTo(0);
        break;
    case kBottom:
        MoveTo(range);
        break;
    }
}

void CQorEditDialogScrollable::ScrollTo(int position) {
    if (GetRange() < 1)
        return;
    MoveTo(position);
}

void CQorEditDialogScrollable::wheelEvent(QWheelEvent* event) {
    const int range = GetRange();
    const int delta = event->angleDelta().y();
    if (range < 1 || delta == 0) {
        // Turns the panel has no use for go to the base, which leaves them to the parent widget.
        CQorEditDialog::wheelEvent(event);
        return;
    }
    // Touchpads send small deltas; a step is taken per notch's worth.
    if ((wheel_ > 0) != (delta > 0))
        wheel_ = 0;
    // Deltas of 50, 50 and 50 add up to 150: one step is taken and 30 stay for the next event.
    wheel_ += delta;
    const int step = range / 20 > 10 ? range / 20 : 10;
    while (wheel_ >= kWheelNotch || wheel_ <= -kWheelNotch) {
        if (wheel_ > 0) {
            wheel_ -= kWheelNotch;
            MoveTo(position_ - std::min(step, position_));
        } else {
            wheel_ += kWheelNotch;
            MoveTo(position_ + std::min(step, range - position_));
        }
    }
    event->accept();
}

void CQorEditDialogScrollable::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsScrollable()) {
        dragging_ = true;
        // Measured against the panel, not the moving content, so scrolling does not disturb the
        // next difference.
        lastY_ = event->position().toPoint().y();
        content_->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    CQorEditDialog::mousePressEvent(event);
}

void CQorEditDialogScrollable::mouseMoveEvent(QMouseEvent* event) {
    const int y = event->position().toPoint().y();
    if (dragging_ && GetRange() >= 1) {
        // Moving the pointer down brings the top of the content into view.
        MoveTo(position_ + (lastY_ - y));
        // Taken over even when MoveTo stopped at an end, so that turning back scrolls at once.
        lastY_ = y;
        event->accept();
        return;
    }
    CQorEditDialog::mouseMoveEvent(event);
}

void CQorEditDialogScrollable::StopDrag() {
    if (!dragging_)
        return;
    dragging_ = false;
    content_->setCursor(IsScrollable() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void CQorEditDialogScrollable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        StopDrag();
    CQorEditDialog::mouseReleaseEvent(event);
}

void CQorEditDialogScrollable::focusOutEvent(QFocusEvent* event) {
    CQorEditDialog::focusOutEvent(event);
    StopDrag();
}

bool CQorEditDialogScrollable::event(QEvent* event) {
    // A content that changes its size hint after creation is measured again.
    if (event->type() == QEvent::LayoutRequest && !moving_) {
        // A layout request delivered while Layout is resizing the content must not start a second
        // layout inside the first.
        moving_ = true;
        Layout(false);
        moving_ = false;
    }
    return CQorEditDialog::event(event);
}
