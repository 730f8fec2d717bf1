/*
 * Answers one widget's tool-tip events from a list of rectangles. The constructor puts the object
 * in front of the widget's events, and eventFilter hit-tests the pointer position to show or hide
 * the tip. Where areas overlap, the one added first wins.
 */
#include "ui/controls/QorToolTipHelper.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

QorToolTipHelper::QorToolTipHelper(QWidget* parent) : QObject(parent), parent_(parent) {
    if (parent_ != nullptr)
        parent_->installEventFilter(this);
}

QorToolTipHelper::~QorToolTipHelper() {
    RemoveAllTools();
}

// The id is not a position: after removing index 0 from ids 0, 1 and 2, GetTool(0) returns the
// item with id 1. GetTool and RemoveTool take positions.
int32_t QorToolTipHelper::AddTool(const QorToolTipItem& item) {
    auto added = std::make_unique<QorToolTipItem>(item);
    added->id = nextId_++;
    items_.push_back(std::move(added));
    return items_.back()->id;
}

const QorToolTipItem* QorToolTipHelper::GetTool(int32_t index) const {
    if (index < 0 || index >= GetToolCount())
        return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

// Both edges count, so an area from left 10 to right 20 is 11 pixels wide.
const QorToolTipItem* QorToolTipHelper::HitTest(int32_t x, int32_t y) const {
    for (const auto& item : items_)
        if (x >= item->left && x <= item->right && y >= item->top && y <= item->bottom)
            return item.get();
    return nullptr;
}

void QorToolTipHelper::RemoveTool(int32_t index) {
    if (index < 0 || index >= GetToolCount())
        return;
    items_.erase(items_.begin() + index);
}

void QorToolTipHelper::RemoveAllTools() {
    items_.clear();
    nextId_ = 0;
}

bool QorToolTipHelper::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent_ || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QorToolTipItem* item = HitTest(help->pos().x(), help->pos().y());
    if (item == nullptr || item->text.isEmpty()) {
        // Returning true keeps the event from the widget's own handler; ignoring it lets Qt offer
        // it to the parent widget.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip stays while the pointer is inside the area it belongs to.
    const QRect area(QPoint(item->left, item->top), QPoint(item->right, item->bottom));
    // A QRect built from two corner points includes both, which matches the edges in HitTest.
    QToolTip::showText(help->globalPos(), item->text, parent_, area);
    return true;
}
