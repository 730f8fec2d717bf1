#include "ui/controls/CQorScrolledBody.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

CQorScrolledBody::CQorScrolledBody(QWidget* contents, int largestHeight, QWidget* parent)
    : QScrollArea(parent), largestHeight_(largestHeight) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(contents);
}

QSize CQorScrolledBody::sizeHint() const {
    const QWidget* contents = widget();
    if (contents == nullptr)
        return QScrollArea::sizeHint();
    const QSize wanted = contents->sizeHint().expandedTo(contents->minimumSizeHint());
    const int frame = 2 * frameWidth();
    const bool scrolls = wanted.height() + frame > largestHeight_;
    // Room for the scroll bar beside the contents, so they never lose width to it.
    const int bar = scrolls ? verticalScrollBar()->sizeHint().width() : 0;
    return {wanted.width() + frame + bar, std::min(wanted.height() + frame, largestHeight_)};
}

QSize CQorScrolledBody::minimumSizeHint() const {
    // A window sized by hand (or by its minimum) still shows the whole body up to the largest height.
    return sizeHint();
}

bool CQorScrolledBody::eventFilter(QObject* watched, QEvent* event) {
    // Contents filled after the body joined its window's layout (a kind's settings) ask for room again,
    // before the window first takes its size.
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded))
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void CQorScrolledBody::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Laid out now, as the window is, not once the event loop runs: the contents take clicks at once.
    if (QWidget* contents = widget(); contents != nullptr && contents->layout() != nullptr)
        contents->layout()->activate();
}
