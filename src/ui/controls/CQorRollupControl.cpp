/*
 * Stacks dialogs under clickable headers, in one column or several, and scrolls the stack when it
 * is taller than the window. Changes to pages, sizes and scroll_ lead to RecalcLayout, which
 * clamps scroll_, gives each page its place and shows or hides its widgets; callers that pass
 * relayout as false must see to a layout later. scroll_ is zero or negative and is added to the
 * page positions, while total_ is the height of the tallest column. The strip, the wheel and a
 * drag on a page's background all just change scroll_ and lay out again.
 */
#include "ui/controls/CQorRollupControl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// The strip's thumb.
const QColor kThumbColor(0x96, 0xB4, 0xB4);

} // namespace

CQorRollupControl::CQorRollupControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QorRollupControl"));
    // A header click hands the keyboard focus here, away from the page it just rolled.
    setFocusPolicy(Qt::ClickFocus);
}

// Dialogs the host owns must leave before the QWidget destructor runs, since it deletes whatever
// is still a child.
CQorRollupControl::~CQorRollupControl() {
    for (auto& page : pages_)
        ReleaseDialog(*page);
}

int CQorRollupControl::DialogHeight(const QWidget& dialog) {
    // A dialog its host sized keeps that height; one never sized takes what its layout asks for.
    if (dialog.testAttribute(Qt::WA_Resized))
        return dialog.height();
    // An invalid hint has height -1 and falls back to the present height. The setGeometry call in
    // RecalcLayout sets WA_Resized too, so the hint counts until a dialog is first laid out open;
    // from then on its height is kept.
    const int hint = dialog.sizeHint().height();
    return hint > 0 ? hint : dialog.height();
}

// Returns the index the page got, or -1 without a dialog. With ownsDialog the roll-up deletes the
// dialog when the page goes; otherwise it hands it back without a parent. Pages behind the new one
// move up by one index.
int32_t CQorRollupControl::InsertPage(const QString& title, QWidget* dialog, bool ownsDialog, int32_t index,
                                      bool relayout) {
    if (dialog == nullptr)
        return -1;
    auto page = std::make_unique<QorRollupPage>();
    page->title = title;
    page->dialog = dialog;
    page->ownsDialog = ownsDialog;
    // Flags and cursor state are noted before setParent, which strips the window type from the
    // flags; ReleaseDialog needs both to hand the dialog back as it came.
    page->dialogFlags = dialog->windowFlags();
    page->dialogHadCursor = dialog->testAttribute(Qt::WA_SetCursor);
    page->frame = new QGroupBox(this);
    page->frame->hide();
    auto* button = new QToolButton(this);
    button->setText(title);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    // The button is captured rather than an index, because inserting, moving and removing pages
    // shift the indexes.
    connect(button, &QToolButton::clicked, this, [this, button] { OnHeaderClicked(button); });
    page->button = button;
    if (dialog->parentWidget() != this)
        dialog->setParent(this);
    // A dialog made with the roll-up as parent lies under the frame made just now, which would take
    // every click meant for its controls: the frame goes below every other child.
    page->frame->lower();
    // Frame, button and dialog stay hidden until RecalcLayout places them, so a page inserted
    // without relayout is not seen before the next layout.
    dialog->hide();
    dialog->installEventFilter(this);

    int32_t at = index;
    // With three pages, index 1 puts the new page second, while -1 or 7 appends it at 3.
    if (at < 0 || at >= GetPageCount())
        at = GetPageCount();
    pages_.insert(pages_.begin() + at, std::move(page));
    if (relayout)
        RecalcLayout();
    return at;
}

// The factory gets the roll-up as parent, and its dialog belongs to the page. An empty factory or
// a null result gives -1.
int32_t CQorRollupControl::InsertPage(const QString& title, const std::function<QWidget*(QWidget* parent)>& create,
                                      int32_t index, bool relayout) {
    QWidget* dialog = create ? create(this) : nullptr;
    return InsertPage(title, dialog, true, index, relayout);
}

// Undoes what InsertPage and RecalcLayout did to the dialog: the event filter, the drag cursor and
// the parent. The page's pointer is cleared at the end, so a second call does nothing.
void CQorRollupControl::ReleaseDialog(QorRollupPage& page) {
    QWidget* dialog = page.dialog;
    if (dialog == nullptr)
        return;
    dialog->removeEventFilter(this);
    if (!page.dialogHadCursor)
        dialog->unsetCursor();
    dialog->hide();
    if (page.ownsDialog) {
        // The removal may come from the page's own handler, which must be allowed to return first.
        dialog->deleteLater();
    } else {
        // The dialog becomes a window of its own again with its first flags, and stays hidden
        // until the host shows it.
        dialog->setParent(nullptr, page.dialogFlags);
        dialog->hide();
    }
    page.dialog = nullptr;
}

void CQorRollupControl::RemovePage(int32_t index, bool relayout) {
    if (index < 0 || index >= GetPageCount())
        return;
    // The page leaves the list before its widgets are touched, so events raised on the way no
    // longer find it through IndexOfDialog or FindPageByButton.
    std::unique_ptr<QorRollupPage> page = std::move(pages_[static_cast<size_t>(index)]);
    pages_.erase(pages_.begin() + index);
    ReleaseDialog(*page);
    page->button->hide();
    // Deferred, as the removal may have been started by this button's own click.
    page->button->deleteLater();
    page->frame->hide();
    page->frame->deleteLater();
    if (relayout)
        RecalcLayout();
}

// Goes from the last page to the first, so no remaining page shifts, and lays out once at the end.
void CQorRollupControl::RemoveAllPages(bool relayout) {
    while (!pages_.empty())
        RemovePage(GetPageCount() - 1, false);
    if (relayout)
        RecalcLayout();
}

// The host's flag is written on a real change alone; a disabled page refuses both opening and
// closing.
void CQorRollupControl::SetExpanded(QorRollupPage& page, bool expand) {
    if (!page.enabled || page.expanded == expand)
        return;
    page.expanded = expand;
    if (page.expandedFlag != nullptr)
        *page.expandedFlag = expand;
}

// Without relayout the wish to scroll is dropped as well.
void CQorRollupControl::ExpandPage(int32_t index, bool expand, bool scrollIntoView, bool relayout) {
    if (index < 0 || index >= GetPageCount())
        return;
    SetExpanded(*pages_[static_cast<size_t>(index)], expand);
    if (!relayout)
        return;
    RecalcLayout();
    // Only a page the layout has placed can be measured against the window.
    if (expand && scrollIntoView)
        ScrollToPage(index, false);
}

void CQorRollupControl::ExpandAllPages(bool expand) {
    for (auto& page : pages_)
        SetExpanded(*page, expand);
    RecalcLayout();
}

// A page that was disabled comes back collapsed when it is enabled again, while the host's flag
// still holds the last state written to it.
void CQorRollupControl::EnablePage(int32_t index, bool enable) {
    if (index < 0 || index >= GetPageCount())
        return;
    QorRollupPage& page = *pages_[static_cast<size_t>(index)];
    page.enabled = enable;
    // Collapsed without telling the host: the page was not closed by the user.
    if (!enable)
        page.expanded = false;
    RecalcLayout();
}

void CQorRollupControl::EnableAllPages(bool enable) {
    for (auto& page : pages_) {
        page->enabled = enable;
        if (!enable)
            page->expanded = false;
    }
    RecalcLayout();
}

// The target counts in the list after the page was taken out: moving A of A B C D to 2 gives B C A
// D and returns 2. A negative or too large target means the end. Moving a page to its own index
// returns -1 and changes nothing.
int32_t CQorRollupControl::MovePage(int32_t from, int32_t to) {
    if (from < 0 || from >= GetPageCount() || from == to)
        return -1;
    std::unique_ptr<QorRollupPage> page = std::move(pages_[static_cast<size_t>(from)]);
    pages_.erase(pages_.begin() + from);
    int32_t at = to;
    if (at < 0 || at >= GetPageCount())
        at = GetPageCount();
    pages_.insert(pages_.begin() + at, std::move(page));
    RecalcLayout();
    return at;
}

void CQorRollupControl::ScrollToPage(int32_t index, bool force) {
    if (index < 0 || index >= GetPageCount())
        return;
    const QorRollupPage& page = *pages_[static_cast<size_t>(index)];
    if (page.dialog == nullptr)
        return;
    const QRect placed = page.dialog->geometry();
    // Without force, a dialog that lies wholly inside the window is left where it is.
    if (force || placed.y() + placed.height() > height() || placed.y() < 0) {
        // The button stands at page.y + scroll_, so this makes scroll_ equal to -page.y and brings
        // the header to the top. With page.y 300 and scroll_ -100 the button is at 200 and scroll_
        // becomes -300. RecalcLayout then stops it at the end of the stack.
        scroll_ -= page.button->y();
        RecalcLayout();
    }
}

bool CQorRollupControl::IsPageExpanded(int32_t index) const {
    const QorRollupPage* page = GetPage(index);
    return page != nullptr && page->expanded;
}

bool CQorRollupControl::IsPageEnabled(int32_t index) const {
    const QorRollupPage* page = GetPage(index);
    return page != nullptr && page->enabled;
}

const QorRollupPage* CQorRollupControl::GetPage(int32_t index) const {
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return pages_[static_cast<size_t>(index)].get();
}

int32_t CQorRollupControl::FindPageByButton(const QWidget* button) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->button == button)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t CQorRollupControl::IndexOfDialog(const QObject* dialog) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->dialog == dialog)
            return static_cast<int32_t>(i);
    return -1;
}

bool CQorRollupControl::SetPageTitle(int32_t index, const QString& title) {
    if (index < 0 || index >= GetPageCount())
        return false;
    QorRollupPage& page = *pages_[static_cast<size_t>(index)];
    page.title = title;
    page.button->setText(title);
    return true;
}

// The flag is borrowed: it must outlive the page or be replaced by null. It is not written here,
// but at the next change of state through SetExpanded.
void CQorRollupControl::SetPageExpandedFlag(int32_t index, bool* flag) {
    if (index < 0 || index >= GetPageCount())
        return;
    pages_[static_cast<size_t>(index)]->expandedFlag = flag;
}

void CQorRollupControl::SetMultiColumn(bool multiColumn) {
    if (multiColumn_ == multiColumn)
        return;
    multiColumn_ = multiColumn;
    RecalcLayout();
}

// A width below the minimum is refused and the old one stays. The width matters to the layout in
// multi-column mode alone.
bool CQorRollupControl::SetColumnWidth(int32_t width) {
    if (width < kMinimumColumnWidth)
        return false;
    columnWidth_ = width;
    RecalcLayout();
    return true;
}

// Works in two passes: the first places the pages as if unscrolled and measures total_, the second
// moves the widgets there with scroll_ added. Between them scroll_ is clamped to the new height.
void CQorRollupControl::RecalcLayout() {
    const int H = height();
    const int W = width();
    // The order matters: the bottom test may push scroll_ above zero, and the top test then wins.
    // With H 500 and total_ 300, scroll_ goes from 0 to 200 and back to 0. With H 300 and total_
    // 500, a scroll_ of -350 becomes -200, which puts the end of the stack at the window's bottom.
    const auto clampScroll = [&] {
        if (scroll_ + total_ < H)
            scroll_ = H - total_;
        if (scroll_ > 0)
            scroll_ = 0;
    };
    clampScroll();
    int C = W - kStripWidth;
    if (multiColumn_)
        C = std::min(columnWidth_, W - kStripWidth);

    const auto isOpen = [](const QorRollupPage& page) {
        return page.expanded && page.enabled && page.dialog != nullptr;
    };
    int x = 0;
    int y = 0;
    total_ = 0;
    for (size_t i = 0; i < pages_.size(); ++i) {
        QorRollupPage& page = *pages_[i];
        const int h = isOpen(page) ? DialogHeight(*page.dialog) + kExpandedExtra : kCollapsedHeight;
        // A new column needs room for two columns and the strip, and a page that would end mostly below.
        if (multiColumn_ && i > 0 && columnWidth_ < W - columnWidth_ - x - kStripWidth && H < h / 2 + y) {
            // The test looks at the page's middle. With H 400 and y 350, a page 120 high has it at
            // 410 and opens the next column; one 80 high has it at 390 and stays.
            x += columnWidth_;
            y = 0;
        }
        page.x = x;
        page.y = y;
        y += h;
        // Columns scroll together, so the tallest one sets the height.
        total_ = std::max(total_, y);
    }
    // Closing a page may have shortened the stack; without this second clamp an empty gap would
    // stay at the bottom.
    clampScroll();

    const bool canScroll = total_ > H;
    for (auto& pagePointer : pages_) {
        QorRollupPage& page = *pagePointer;
        const bool open = isOpen(page);
        const int px = page.x;
        const int py = page.y + scroll_;
        // A click toggles a checkable button by itself, so the check is set again from the page's
        // real state.
        page.button->setChecked(open);
        page.button->setEnabled(page.enabled);
        if (open) {
            const int dh = DialogHeight(*page.dialog);
            // The dialog begins 22 below the page's top and the frame ends at dh + 24, which
            // leaves 2 pixels of frame under the dialog.
            page.frame->setGeometry(px + 2, py, C - 3, dh + 24);
            page.dialog->setGeometry(px + 6, py + 22, C - 12, dh);
        } else {
            page.frame->setGeometry(px + 2, py - 4, C - 3, 20);
        }
        page.frame->show();
        page.button->setGeometry(px + 6, py, C - 12, kHeaderHeight);
        page.button->show();
        if (page.dialog != nullptr) {
            page.dialog->setVisible(open);
            // The cursor tells the user that the page's background can be dragged. A dialog that
            // came with its own cursor keeps it.
            if (!page.dialogHadCursor) {
                if (canScroll)
                    page.dialog->setCursor(Qt::SizeVerCursor);
                else
                    page.dialog->unsetCursor();
            }
        }
    }
    update();
}

// The caller owns the menu. Each action carries its command id as data; the entry of page 2 holds
// kTogglePage + 2, from which ActOnCommand gets the index back. The ids fit as long as the pages
// do not change.
QMenu* CQorRollupControl::BuildContextMenu() const {
    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("Expand All Pages..."))->setData(static_cast<int>(kExpandAll));
    menu->addAction(QStringLiteral("Collapse All Pages..."))->setData(static_cast<int>(kCollapseAll));
    menu->addSeparator();
    for (size_t i = 0; i < pages_.size(); ++i) {
        QAction* action = menu->addAction(pages_[i]->title);
        action->setData(static_cast<int>(kTogglePage + static_cast<int32_t>(i)));
        action->setCheckable(true);
        action->setChecked(pages_[i]->expanded);
    }
    return menu;
}

// The index must be valid; both callers check it. The layout comes before the scrolling, because
// ScrollToPage measures the dialog where it was last placed.
void CQorRollupControl::TogglePage(int32_t index) {
    QorRollupPage& page = *pages_[static_cast<size_t>(index)];
    SetExpanded(page, !page.expanded);
    RecalcLayout();
    if (page.expanded)
        ScrollToPage(index, false);
}

// Returns whether the id was one of the menu's; an id outside the present pages is refused.
bool CQorRollupControl::ActOnCommand(int32_t id) {
    if (id == kExpandAll || id == kCollapseAll) {
        ExpandAllPages(id == kExpandAll);
        return true;
    }
    const int32_t index = id - kTogglePage;
    if (index < 0 || index >= GetPageCount())
        return false;
    TogglePage(index);
    return true;
}

void CQorRollupControl::OnHeaderClicked(QToolButton* button) {
    const int32_t index = FindPageByButton(button);
    if (index < 0)
        return;
    TogglePage(index);
    setFocus(Qt::MouseFocusReason);
}

void CQorRollupControl::ShowContextMenu(const QPoint& globalPosition) {
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    // Blocks until the menu closes and gives null when it is dismissed. The action belongs to the
    // menu, so its id is read while the menu still lives.
    const QAction* chosen = menu->exec(globalPosition);
    if (chosen != nullptr)
        ActOnCommand(chosen->data().toInt());
}

void CQorRollupControl::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos());
    event->accept();
}

bool CQorRollupControl::eventFilter(QObject* watched, QEvent* event) {
    if (IndexOfDialog(watched) < 0)
        return QWidget::eventFilter(watched, event);
    // The dialog still sees every event: a drag of its background scrolls the stack as well.
    switch (event->type()) {
    case QEvent::ContextMenu:
        // A dialog answers a right click itself (with its "What's This?" menu), so the control's menu
        // is offered here for the whole page.
        ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag starts only while there is something to scroll. The event is not consumed, so the
        // dialog acts on the press too.
        if (HasScrollStrip() && (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton)) {
            lastCursorY_ = static_cast<int32_t>(mouse->globalPosition().y());
            draggingPage_ = true;
            setFocus(Qt::MouseFocusReason);
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Compares the whole button state: with both buttons down the move is passed over.
        if (draggingPage_ && (mouse->buttons() == Qt::LeftButton || mouse->buttons() == Qt::MiddleButton)) {
            // Global coordinates are needed because the dialog itself moves with the scroll, which
            // would falsify a position relative to it.
            const auto cursorY = static_cast<int32_t>(mouse->globalPosition().y());
            scroll_ += cursorY - lastCursorY_;
            RecalcLayout();
            // Updated even when the clamp swallowed the movement, so that at the end of the stack
            // a turn of direction scrolls at once.
            lastCursorY_ = cursorY;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton)
            draggingPage_ = false;
        break;
    }
    default:
        break;
    }
    return false;
}

// Maps a strip position to a scroll: with height 204, total_ 800 and grabOffset_ 0, y 50 gives
// -(50 * 800 / 200) = -200. The height must be above 4, which both callers check, or the divisor
// would be zero or negative. The product is taken in 64 bits so that a tall stack does not
// overflow it.
void CQorRollupControl::ScrollFromStrip(int y) {
    const int64_t e = height() - 4;
    scroll_ = static_cast<int32_t>(-((y + grabOffset_) * static_cast<int64_t>(total_) / e));
    RecalcLayout();
}

void CQorRollupControl::mousePressEvent(QMouseEvent* event) {
    const int H = height();
    const int x = static_cast<int>(event->position().x());
    const int y = static_cast<int>(event->position().y());
    if (event->button() != Qt::LeftButton || x < width() - kStripWidth || !HasScrollStrip() || H <= 4) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int64_t e = H - 4;
    const int64_t total = total_;
    // The thumb runs from -f to b - f, and b is its length. With H 204, total 800 and scroll_
    // -200, e is 200, f is -50 and b is 200 - 149 = 51: the thumb covers 50 to 101.
    const int64_t f = e * scroll_ / total;
    const int64_t b = e - (total - H) * e / total;
    // A press on the thumb keeps the grabbed point under the pointer: y 70 gives the offset -19.
    // Beside it, the nearer end jumps to the pointer: y 20 gives 0 and puts the top there, y 150
    // gives -51 and puts the bottom there.
    if (-f < y && y < b - f)
        grabOffset_ = static_cast<int32_t>(1 - f - y);
    else
        grabOffset_ = y + f < b - f - y ? 0 : static_cast<int32_t>(-b);
    draggingStrip_ = true;
    ScrollFromStrip(y);
    event->accept();
}

void CQorRollupControl::mouseMoveEvent(QMouseEvent* event) {
    // Tested again on each move, since pages or the window may have changed during the drag and
    // ScrollFromStrip divides by the height less 4.
    if (draggingStrip_ && (event->buttons() & Qt::LeftButton) && HasScrollStrip() && height() > 4) {
        ScrollFromStrip(static_cast<int>(event->position().y()));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CQorRollupControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        draggingStrip_ = false;
    QWidget::mouseReleaseEvent(event);
}

void CQorRollupControl::wheelEvent(QWheelEvent* event) {
    // A quarter of the angle: 30 pixels a notch, and a touchpad's small steps in proportion.
    scroll_ += event->angleDelta().y() / 4;
    RecalcLayout();
    // Accepted even when the stack cannot move, so the wheel does not scroll a parent instead.
    event->accept();
}

void CQorRollupControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size can change the number of columns and the scroll limits.
    RecalcLayout();
}

void CQorRollupControl::paintEvent(QPaintEvent*) {
    if (!HasScrollStrip())
        return;
    const int W = width();
    const int H = height();
    QPainter painter(this);
    qDrawShadePanel(&painter, W - kStripWidth, 0, kStripWidth, H, palette(), false, 1);
    if (H <= 4)
        return;
    const int64_t h = H - 4;
    const int64_t total = total_;
    // Same sums as in mousePressEvent, so the painted thumb and the one that is grabbed must be
    // changed together. With H 204, total 800 and scroll_ -200, t is 50 and l is 51.
    const int t = static_cast<int>(-(h * scroll_ / total));
    const int l = static_cast<int>(h - h * (total - H) / total);
    const int left = W - 4;
    const int right = W - 1;
    // QRect counts both corners in: t 50 and l 51 give black rows 2 to 51, the thumb at 52 to 102
    // and black again from 103 to 201. At scroll 0 the first rectangle is empty and paints
    // nothing.
    painter.fillRect(QRect(QPoint(left, 2), QPoint(right - 1, t + 1)), Qt::black);
    painter.fillRect(QRect(QPoint(left, t + 2), QPoint(right - 1, t + l + 1)), kThumbColor);
    painter.fillRect(QRect(QPoint(left, t + l + 2), QPoint(right - 1, H - 3)), Qt::black);
}
