/*
 * Puts a Qt scroll area round an editor model: the model holds the text, caret, selection, undo
 * and scroll position, while the widget translates events and draws. Most input and host calls
 * follow one path, changing the model and then calling Refresh, which copies the scroll state to
 * the bars and schedules a repaint. Painting reads everything back from the model on a grid of
 * equal character cells. The model needs the cell size, taken from the font at the first show, and
 * the client size, passed on at construction, show and resize. Notices to the host leave through
 * the Notify signal together with the control's id.
 */
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/QorQtStrings.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <string>

namespace {

// The colour is packed with red in the lowest byte, then green, then blue. 0x00FF8000 gives red 0,
// green 128 and blue 255, and the top byte is ignored.
QColor ToQColor(QorColorEditColor color) {
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

// Goes by Unicode, so accented and non-Latin letters count as well. An underscore is neither
// letter nor number and fails this test.
bool IsToolkitWordCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c);
}

} // namespace

CQorColorEditControl::CQorColorEditControl(QWidget* parent, const QRect& rect, int32_t id, int32_t tabWidth,
                                           int32_t fontSizeTenths, bool withHorizontalBar)
    : QAbstractScrollArea(parent), model_(tabWidth), id_(id) {
    setProperty("controlId", id);
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size comes in tenths of a point, so 95 means 9.5 points. Values below 10 are raised to 1
    // point, as Qt needs a size above zero.
    font_.setPointSizeF(std::max(fontSizeTenths, 10) / 10.0);
    setFont(font_);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Tells Qt not to erase the viewport before painting. paintEvent must therefore cover the
    // whole area itself, which its first fillRect does.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this attribute Qt sends no input method events, and composed text would not arrive.
    setAttribute(Qt::WA_InputMethodEnabled);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(withHorizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    model_.SetWordTest(&IsToolkitWordCharacter);
    // The lambda holds a bare this, so the notifier must not outlive the widget; the destructor
    // removes it.
    model_.SetNotifier([this](int32_t code) { emit Notify(id_, code); });
    // actionTriggered reports what the user does to the bar, not the setValue calls of
    // SyncScrollBars, so updating a bar does not come back here as a scroll.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CQorColorEditControl::OnVerticalAction);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &CQorColorEditControl::OnHorizontalAction);
    // A rectangle with zero width and height leaves the geometry to the parent or a layout.
    if (!rect.isNull())
        setGeometry(rect);
    model_.SetClientSize(viewport()->width(), viewport()->height());
    ResetContent();
}

CQorColorEditControl::~CQorColorEditControl() {
    // The model is destroyed after this body has run. Clearing the notifier first keeps a late
    // notice from emitting on a half-destroyed widget.
    model_.SetNotifier(nullptr);
}

// ---------------------------------------------------------------- host calls

void CQorColorEditControl::SetBackgroundColor(QorColorEditColor color) {
    background_ = color;
    viewport()->update();
}

void CQorColorEditControl::SetSelectionBackgroundColor(QorColorEditColor color) {
    selectionBackground_ = color;
    viewport()->update();
}

void CQorColorEditControl::SetSelectedTextColor(QorColorEditColor color) {
    selectedText_ = color;
    viewport()->update();
}

void CQorColorEditControl::SetColorizer(QorColorEditColorizer* colorizer) {
    model_.SetColorizer(colorizer);
    Refresh();
}

// Changes how the text looks and not where it is, so it repaints without touching the bars or
// announcing the caret.
void CQorColorEditControl::Recolor() {
    model_.Recolor();
    viewport()->update();
}

void CQorColorEditControl::SetCursorPosition(int32_t column, int32_t line) {
    model_.SetCursorPosition(column, line);
    Refresh();
}

void CQorColorEditControl::SetSelectionAnchor(int32_t column, int32_t line) {
    model_.SetSelectionAnchor(column, line);
    Refresh();
}

void CQorColorEditControl::SetSelection(int32_t anchorColumn, int32_t anchorLine, int32_t caretColumn,
                                        int32_t caretLine) {
    model_.SetSelection(anchorColumn, anchorLine, caretColumn, caretLine);
    Refresh();
}

void CQorColorEditControl::EnsureCursorVisible() {
    model_.EnsureCursorVisible();
    Refresh();
}

void CQorColorEditControl::EnsureLineVisible(int32_t line) {
    model_.EnsureLineVisible(line);
    Refresh();
}

void CQorColorEditControl::SetFirstVisibleLine(int32_t line) {
    model_.SetFirstVisibleLine(line);
    Refresh();
}

// Hands back the amount it was given, not the resulting spacing. AddLineSpacing does the same.
// Both change the cell grid, so the bars are synchronised again.
int32_t CQorColorEditControl::AddCharacterSpacing(int32_t n) {
    model_.AddCharacterSpacing(n);
    Refresh();
    return n;
}

int32_t CQorColorEditControl::AddLineSpacing(int32_t n) {
    model_.AddLineSpacing(n);
    Refresh();
    return n;
}

void CQorColorEditControl::ResetContent() {
    model_.ResetContent();
    Refresh();
}

void CQorColorEditControl::InsertLine(const QorString& text, int32_t line) {
    model_.InsertLine(text, line);
    Refresh();
}

void CQorColorEditControl::SetLineText(const QorString& text, int32_t line) {
    model_.SetLineText(text, line);
    Refresh();
}

void CQorColorEditControl::InsertText(const QorString& text) {
    model_.InsertText(text);
    Refresh();
}

void CQorColorEditControl::SetText(const QorString& text) {
    model_.SetText(text);
    Refresh();
}

void CQorColorEditControl::Undo() {
    model_.Undo();
    Refresh();
}

void CQorColorEditControl::Redo() {
    model_.Redo();
    Refresh();
}

void CQorColorEditControl::Copy() {
    // Copying nothing leaves the clipboard as it was.
    if (!model_.HasSelection())
        return;
    const QorString text = model_.GetSelectedText();
    // The text is converted with its explicit length, so the conversion does not depend on a
    // terminating zero.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text.GetBuffer(), text.GetLength()));
}

void CQorColorEditControl::Cut() {
    QorString copied;
    // When the model refuses, the clipboard and the view stay as they were.
    if (!model_.Cut(copied))
        return;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(copied.GetBuffer(), copied.GetLength()));
    Refresh();
}

void CQorColorEditControl::Paste() {
    // Checked before the clipboard is read, so a read-only pane does no work. An empty clipboard
    // text also ends here, before the model is touched, and leaves a selection in place.
    if (model_.IsReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Override cursors form a stack, so this call has to be matched by the restore below. A return
    // added between them would leave the wait cursor on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    model_.Paste(ToQorString(text));
    QGuiApplication::restoreOverrideCursor();
    Refresh();
}

void CQorColorEditControl::SelectAll() {
    model_.SelectAll();
    Refresh();
}

void CQorColorEditControl::DeleteSelection() {
    model_.DeleteSelection();
    Refresh();
}

void CQorColorEditControl::FillContextMenu(QMenu& menu) {
    // Read-only panes grey what they would refuse.
    const bool editable = !model_.IsReadOnly();
    // Qt may hand out a null pointer when the clipboard has no data, hence the test before
    // hasText.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    const bool clipText = clip != nullptr && clip->hasText();
    // The helper is used just while the menu is filled, so it may capture by reference. The inner
    // lambda runs later, when the item is chosen, and so copies the member pointer. Naming this as
    // the context drops the connection if the control is destroyed first.
    auto add = [&](const char* text, bool enabled, void (CQorColorEditControl::*slot)()) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    add("Undo", editable && model_.CanUndo(), &CQorColorEditControl::Undo);
    add("Redo", editable && model_.CanRedo(), &CQorColorEditControl::Redo);
    menu.addSeparator();
    add("Cut", editable && model_.HasSelection(), &CQorColorEditControl::Cut);
    add("Copy", model_.HasSelection(), &CQorColorEditControl::Copy);
    add("Paste", editable && clipText, &CQorColorEditControl::Paste);
    menu.addSeparator();
    add("Select All", true, &CQorColorEditControl::SelectAll);
}

// ---------------------------------------------------------------- view

void CQorColorEditControl::Refresh() {
    // The bars are brought up to date before the notice goes out, so a host reacting to it finds
    // them matching the model. update() merely schedules the paint, and several Refresh calls in a
    // row can end in one repaint.
    SyncScrollBars();
    viewport()->update();
    if (hasFocus())
        emit Notify(id_, QorColorEditModel::kCaretShown);
}

void CQorColorEditControl::SyncScrollBars() {
    // The model's bars count the last page in their maximum; the toolkit's stop where it begins.
    auto apply = [this](QScrollBar* bar, const QorColorEditModel::ScrollBar& state) {
        const int maximum = state.maximum > 0 ? std::max(state.maximum - state.page + 1, 0) : 0;
        syncing_ = true;
        // The range comes before the value because Qt clamps the value to the current range; in
        // the other order a position beyond the old end would be cut short.
        bar->setRange(0, maximum);
        bar->setPageStep(std::max(state.page, 1));
        bar->setSingleStep(1);
        bar->setValue(state.position);
        bar->setEnabled(state.maximum > 0);
        syncing_ = false;
    };
    apply(verticalScrollBar(), model_.GetVerticalBar());
    apply(horizontalScrollBar(), model_.GetHorizontalBar());
}

namespace {
// Serves both directions: on the horizontal bar the line and page actions stand for columns. Codes
// without a case, such as SliderNoAction, end the scroll.
QorColorEditModel::ScrollAction ToScrollAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return QorColorEditModel::kLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return QorColorEditModel::kLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return QorColorEditModel::kPageUpAction;
    case QAbstractSlider::SliderPageStepAdd:
        return QorColorEditModel::kPageDownAction;
    case QAbstractSlider::SliderToMinimum:
        return QorColorEditModel::kTop;
    case QAbstractSlider::SliderToMaximum:
        return QorColorEditModel::kBottom;
    case QAbstractSlider::SliderMove:
        return QorColorEditModel::kThumb;
    default:
        return QorColorEditModel::kEndScroll;
    }
}
} // namespace

void CQorColorEditControl::OnVerticalAction(int action) {
    // Qt emits this signal after moving the slider position but before it changes the value, so
    // sliderPosition() is already the target of a drag.
    model_.ScrollVertical(ToScrollAction(action), verticalScrollBar()->sliderPosition());
    // Qt takes the slider position as the new value once this handler returns. Writing the model's
    // line there replaces Qt's own step, so the bar ends where the model does.
    verticalScrollBar()->setSliderPosition(model_.GetFirstVisibleLine());
    Refresh();
}

void CQorColorEditControl::OnHorizontalAction(int action) {
    // The same exchange as for the vertical bar, with the first visible column in place of the
    // line.
    model_.ScrollHorizontal(ToScrollAction(action), horizontalScrollBar()->sliderPosition());
    horizontalScrollBar()->setSliderPosition(model_.GetFirstColumn());
    Refresh();
}

void CQorColorEditControl::scrollContentsBy(int, int) {
    // The model holds the scroll position; the bars only show it.
    viewport()->update();
}

void CQorColorEditControl::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, ToQColor(background_));
    painter.setFont(font_);
    const int32_t width = model_.GetCharacterWidth();
    const int32_t height = model_.GetLineHeight();
    const int32_t first = model_.GetFirstVisibleLine();
    const int32_t firstColumn = model_.GetFirstColumn();
    // One past the last line to draw, as the loop stops before it.
    const int32_t end = model_.GetPaintEndLine();
    const int ascent = QFontMetrics(font_).ascent();
    const QColor selectionBackground = ToQColor(selectionBackground_);
    const QColor selectedText = ToQColor(selectedText_);
    const QorColorEditText& text = model_.GetText();
    paintedLines_ = 0;
    for (int32_t line = first; line < end; ++line) {
        const int32_t top = (line - first) * height;
        const std::u32string& characters = text.GetLine(line);
        ++paintedLines_;
        for (int32_t column = firstColumn; column < static_cast<int32_t>(characters.size()); ++column) {
            // Columns scrolled off to the left are skipped, so the first visible one starts at the
            // margin. With a first column of 10 and a width of 8, column 12 starts 16 pixels after
            // it.
            const int32_t left = QorColorEditModel::kMargin + (column - firstColumn) * width;
            if (left >= client.width())
                break;
            // The selection background is painted before the test for spaces below, so selected
            // spaces are highlighted although no glyph is drawn for them.
            const bool selected = model_.IsSelected(line, column);
            if (selected)
                painter.fillRect(left, top, width, height, selectionBackground);
            const char32_t c = characters[static_cast<size_t>(column)];
            if (c == U' ')
                continue;
            painter.setPen(selected ? selectedText : ToQColor(text.GetColor(line, column)));
            // drawText takes the baseline, not the top, hence the ascent. The conversion from
            // UCS-4 turns a character beyond the 16-bit range into its surrogate pair.
            painter.drawText(left, top + ascent, QString::fromUcs4(&c, 1));
        }
    }
    if (hasFocus()) {
        const QorColorEditModel::Position caret = model_.GetCaret();
        // White in difference mode inverts the pixels beneath, so the caret shows on dark and
        // light backgrounds without a colour of its own. It is drawn last, so the mode does not
        // affect the text and need not be reset.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect((caret.column - firstColumn) * width + 1, (caret.line - first) * height, 2, height, Qt::white);
    }
}

void CQorColorEditControl::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes how much text fits, so the model must know it before the bars read their
    // page sizes. No caret notice is sent, as SyncScrollBars is called directly.
    model_.SetClientSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
}

void CQorColorEditControl::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // The font is measured once, at the first show; hiding and showing again keeps the cell size.
    if (!metricsTaken_) {
        // Every character is drawn in a cell of its own, so the cell is the fixed font's advance.
        const QFontMetrics metrics(font_);
        int advance = metrics.horizontalAdvance(QLatin1Char('M'));
        // A font may report no width for the letter M. The average width stands in, so the cells
        // do not collapse to nothing.
        if (advance <= 0)
            advance = metrics.averageCharWidth();
        model_.SetCellSize(advance, metrics.height());
        metricsTaken_ = true;
    }
    // Passed again after the cell size, so the model has both before the bars are read.
    model_.SetClientSize(viewport()->width(), viewport()->height());
    SyncScrollBars();
}

// ---------------------------------------------------------------- input

bool CQorColorEditControl::IsSwallowedShortcut(const QKeyEvent* event) const {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // The Meta key counts as Alt, here and in keyPressEvent.
    const bool alt = mods & (Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_F1:
    case Qt::Key_F6:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // The editing and navigation keys are claimed with Ctrl or Shift too, but an Alt
        // combination stays free for the window.
        return !alt;
    case Qt::Key_Z:
    case Qt::Key_X:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_N:
    case Qt::Key_O:
    case Qt::Key_S:
        // Claimed with Ctrl alone. Ctrl+Shift+Z falls through to the last line, where Ctrl makes
        // the answer false, while a plain z gets there and is claimed as printable text.
        if (ctrl && !shift && !alt)
            return true;
        break;
    default:
        break;
    }
    // Letters typed here are text, never a window's shortcut.
    return !ctrl && !alt && !event->text().isEmpty() && event->text().at(0).isPrint();
}

bool CQorColorEditControl::event(QEvent* event) {
    // Qt asks with this event before it runs a shortcut. Accepting it makes the key arrive as an
    // ordinary key press in keyPressEvent, so a window action bound to Ctrl+S does not run while
    // the control has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        if (IsSwallowedShortcut(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool CQorColorEditControl::focusNextPrevChild(bool) {
    // Tab is text here.
    return false;
}

// Handles a key in three stages: fixed editing keys first, then Ctrl combinations, then typed
// text. The helpers return void, which lets a case act and leave in one return statement.
void CQorColorEditControl::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool alt = mods & (Qt::AltModifier | Qt::MetaModifier);
    auto navigate = [&](QorColorEditModel::Key key) {
        model_.Navigate(key, shift, ctrl);
        Refresh();
    };
    switch (event->key()) {
    case Qt::Key_PageUp:
        return navigate(QorColorEditModel::kPageUp);
    case Qt::Key_PageDown:
        return navigate(QorColorEditModel::kPageDown);
    case Qt::Key_Home:
        return navigate(QorColorEditModel::kHome);
    case Qt::Key_End:
        return navigate(QorColorEditModel::kEnd);
    case Qt::Key_Left:
        return navigate(QorColorEditModel::kLeft);
    case Qt::Key_Right:
        return navigate(QorColorEditModel::kRight);
    case Qt::Key_Up:
        return navigate(QorColorEditModel::kUp);
    case Qt::Key_Down:
        return navigate(QorColorEditModel::kDown);
    case Qt::Key_Backspace:
        model_.Backspace();
        return Refresh();
    case Qt::Key_Delete:
        // Shift+Delete cuts, and below Ctrl+Insert copies and Shift+Insert pastes. Insert without
        // either modifier is consumed without effect.
        if (shift)
            return Cut();
        model_.Delete();
        return Refresh();
    case Qt::Key_Insert:
        if (ctrl)
            return Copy();
        if (shift)
            return Paste();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A line break reaches the model as a carriage return, not as a line feed.
        if (!model_.IsReadOnly())
            model_.TypeCharacter(U'\r');
        return Refresh();
    case Qt::Key_Tab:
        model_.TypeCharacter(U'\t');
        return Refresh();
    case Qt::Key_F1:
    // The next return consumes these keys: the event stays accepted and does not travel on to the
    // parent.
    case Qt::Key_F6:
        return;
    default:
        break;
    }
    // Shift is not tested here, so Ctrl+Shift+Z also undoes if no shortcut took it first.
    if (ctrl && !alt) {
        switch (event->key()) {
        case Qt::Key_Z:
            return Undo();
        case Qt::Key_X:
            return Cut();
        case Qt::Key_C:
            return Copy();
        case Qt::Key_V:
            return Paste();
        default:
            // Ctrl+N, Ctrl+O, Ctrl+S and the rest do nothing here.
            return;
        }
    }
    const QString text = event->text();
    // Whole code points are needed, as a character beyond the 16-bit range would otherwise be
    // tested and typed as two halves. An empty text, as from a bare Shift, satisfies none_of and
    // goes to the base class.
    const std::u32string typed = text.toStdU32String();
    // A key that types no character (Escape and the other control keys) is the window's: Escape
    // closes a dialog from here as from any of its fields.
    if (alt || std::none_of(typed.begin(), typed.end(), &QorColorEditModel::IsPrintable)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    for (char32_t c : typed)
        model_.TypeCharacter(c);
    Refresh();
}

void CQorColorEditControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // Qt delivers mouse events of the viewport to these handlers, so the position is in the same
    // coordinates as the client size given to the model.
    const QPoint at = event->position().toPoint();
    model_.Press(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier);
    Refresh();
}

void CQorColorEditControl::mouseMoveEvent(QMouseEvent* event) {
    // A move event carries no single button, so the held ones are read from buttons().
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    if (model_.DragTo(at.x(), at.y()))
        Refresh();
}

void CQorColorEditControl::mouseReleaseEvent(QMouseEvent* event) {
    // Ends the drag without a Refresh, as the last move has already shown its result.
    if (event->button() == Qt::LeftButton)
        model_.Release();
}

void CQorColorEditControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    model_.SelectWordAt(at.x(), at.y());
    Refresh();
}

void CQorColorEditControl::wheelEvent(QWheelEvent* event) {
    // Accepted before anything is decided, so a parent scroll area does not move when the text is
    // at its end or when Shift or Ctrl is held.
    event->accept();
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    // The view is refreshed just when the model reports a change.
    if (model_.Wheel(event->angleDelta().y()))
        Refresh();
}

void CQorColorEditControl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    // Sent directly rather than through Refresh, and ahead of the focus notice, so a host hears of
    // the caret first.
    emit Notify(id_, QorColorEditModel::kCaretShown);
    emit Notify(id_, QorColorEditModel::kFocusGained);
}

void CQorColorEditControl::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The button may be let go over another window after the focus is lost. Releasing here keeps a
    // later move from continuing the old drag.
    model_.Release();
    // Removes the caret, which paintEvent draws just while the control has the focus.
    viewport()->update();
    emit Notify(id_, QorColorEditModel::kFocusLost);
}

void CQorColorEditControl::contextMenuEvent(QContextMenuEvent* event) {
    setFocus(Qt::OtherFocusReason);
    QMenu menu(this);
    // The items are enabled by the state at this moment, so the menu is built anew for each
    // request. exec blocks until it closes, which is why it can live on the stack.
    FillContextMenu(menu);
    menu.exec(event->globalPos());
}

void CQorColorEditControl::inputMethodEvent(QInputMethodEvent* event) {
    // Takes just the finished text. While a composition is still open this string is empty, so the
    // model stays unchanged until the user commits.
    const QString text = event->commitString();
    event->accept();
    if (text.isEmpty())
        return;
    for (char32_t c : text.toUcs4())
        model_.TypeCharacter(c);
    Refresh();
}

QVariant CQorColorEditControl::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Input methods place their candidate window by this rectangle. It repeats the caret formula
    // of paintEvent, so the two have to change together. With column 5, first column 2 and width 8
    // the left edge is 3 * 8 + 1 = 25.
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) {
        const QorColorEditModel::Position caret = model_.GetCaret();
        const int32_t width = model_.GetCharacterWidth();
        const int32_t height = model_.GetLineHeight();
        return QRect((caret.column - model_.GetFirstColumn()) * width + 1,
                     (caret.line - model_.GetFirstVisibleLine()) * height, 2, height);
    }
    // A read-only pane answers false, so input methods do not start composing in it.
    if (query == Qt::ImEnabled)
        return !model_.IsReadOnly();
    return QAbstractScrollArea::inputMethodQuery(query);
}
