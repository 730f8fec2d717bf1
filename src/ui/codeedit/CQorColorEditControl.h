#pragma once

#include "ui/codeedit/QorColorEditModel.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <cstdint>

class QMenu;

// The program's source editor: fixed-pitch text coloured character by character by a host's
// colourer, caret and selection by mouse and keys, both scroll bars and the wheel, undo and redo
// per action, the clipboard and a context menu. The text and every editing rule live in the
// window-free QorColorEditModel; this view paints the visible lines, maps the input and reports
// to the host through Notify (the model's codes: focus gained 0x100, lost 0x200, text may have
// changed 0x300, caret shown 0x400).
//
// Text goes in and out as UTF-8. Note that SetText(GetText()) adds an empty last line each time:
// hosts that keep text line by line use InsertLine, GetLineCount and GetLine.
class CQorColorEditControl : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Characters 10 x 10 pixels until the control is first shown and knows its font.
    static constexpr int32_t kInitialCell = 10;

    // The font is the system's fixed-pitch font at the size asked, in tenths of a point.
    CQorColorEditControl(QWidget* parent, const QRect& rect, int32_t id, int32_t tabWidth = 4,
                         int32_t fontSizeTenths = 100, bool withHorizontalBar = true);
    ~CQorColorEditControl() override;

    QorColorEditModel& GetModel() { return model_; }
    const QorColorEditModel& GetModel() const { return model_; }
    int32_t GetId() const { return id_; }

    void SetReadOnly(bool on) { model_.SetReadOnly(on); }
    bool IsReadOnly() const { return model_.IsReadOnly(); }
    void SetAutoIndent(bool on) { model_.SetAutoIndent(on); }

    void SetBackgroundColor(QorColorEditColor color);
    void SetSelectionBackgroundColor(QorColorEditColor color);
    void SetSelectedTextColor(QorColorEditColor color);
    QorColorEditColor GetBackgroundColor() const { return background_; }
    QorColorEditColor GetSelectionBackgroundColor() const { return selectionBackground_; }
    QorColorEditColor GetSelectedTextColor() const { return selectedText_; }
    // The control never owns the colourer; none returns to the default one.
    void SetColorizer(QorColorEditColorizer* colorizer);
    void Recolor();

    void SetCursorPosition(int32_t column, int32_t line);
    void SetSelectionAnchor(int32_t column, int32_t line);
    void SetSelection(int32_t anchorColumn, int32_t anchorLine, int32_t caretColumn, int32_t caretLine);
    void EnsureCursorVisible();
    void EnsureLineVisible(int32_t line);
    void SetFirstVisibleLine(int32_t line);
    int32_t GetFirstVisibleLine() const { return model_.GetFirstVisibleLine(); }
    int32_t GetCharacterWidth() const { return model_.GetCharacterWidth(); }
    int32_t GetLineHeight() const { return model_.GetLineHeight(); }
    int32_t AddCharacterSpacing(int32_t n);
    int32_t AddLineSpacing(int32_t n);

    void ResetContent();
    void EmptyUndoBuffer() { model_.EmptyUndoBuffer(); }
    void InsertLine(const QorString& text, int32_t line);
    void SetLineText(const QorString& text, int32_t line);
    void InsertText(const QorString& text);
    void SetText(const QorString& text);
    void GetText(QorString& text) const { model_.GetText(text); }
    QorString GetLine(int32_t line) const { return model_.GetLine(line); }
    int32_t GetLineCount() const { return model_.GetLineCount(); }

    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    void DeleteSelection();

    // The context menu's entries, enabled as they apply now; the control shows it on a right click.
    void FillContextMenu(QMenu& menu);
    // How many lines the last paint drew.
    int32_t GetPaintedLineCount() const { return paintedLines_; }

    QSize sizeHint() const override { return {400, 300}; }

signals:
    void Notify(int id, int code);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Text an input method composes arrives here rather than as key events.
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // What every action ends with: the bars follow the model, the view repaints and, with the
    // focus, the caret is shown at its place.
    void Refresh();
    void SyncScrollBars();
    void OnVerticalAction(int action);
    void OnHorizontalAction(int action);
    bool IsSwallowedShortcut(const QKeyEvent* event) const;

    QorColorEditModel model_;
    int32_t id_;
    QFont font_;
    bool metricsTaken_ = false;
    bool syncing_ = false;
    QorColorEditColor background_ = 0xFFFFFFu;
    QorColorEditColor selectionBackground_ = 0x000000u;
    QorColorEditColor selectedText_ = 0xFFFFFFu;
    int32_t paintedLines_ = 0;
};
