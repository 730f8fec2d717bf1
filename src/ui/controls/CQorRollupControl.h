#pragma once

#include "ui/controls/QorRollupPage.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

// Dialog pages stacked vertically, each under a header button that rolls it out (expanded) or in
// (collapsed). A stack taller than the window scrolls by the thin strip at the right edge, the wheel, or
// a drag of any page's background; a right click offers expanding or collapsing all pages or one.
// Optionally the pages flow into columns of a fixed width.
//
// Every operation that changes the pages ends with RecalcLayout unless told not to; the total height is
// what the last layout found.
class CQorRollupControl : public QWidget {
    Q_OBJECT
public:
    // Context menu command ids; page i toggles with kTogglePage + i.
    enum : int32_t { kExpandAll = 256, kCollapseAll = 257, kTogglePage = 258 };
    // Layout sizes in pixels.
    enum : int32_t {
        kStripWidth = 6,
        kCollapsedHeight = 23,
        kExpandedExtra = 31,
        kHeaderHeight = 18,
        kMinimumColumnWidth = 17
    };

    explicit CQorRollupControl(QWidget* parent = nullptr);
    ~CQorRollupControl() override;

    // The page's index, or -1 without a dialog. An index of -1 or at or beyond the count appends. The
    // page starts collapsed and enabled; its dialog becomes a child of the control.
    int32_t InsertPage(const QString& title, QWidget* dialog, bool ownsDialog = false, int32_t index = -1,
                       bool relayout = true);
    // A page whose dialog the control makes (with itself as the parent) and owns; -1 when the factory
    // makes none.
    int32_t InsertPage(const QString& title, const std::function<QWidget*(QWidget* parent)>& create, int32_t index = -1,
                       bool relayout = true);
    void RemovePage(int32_t index, bool relayout = true);
    void RemoveAllPages(bool relayout = true);

    void ExpandPage(int32_t index, bool expand, bool scrollIntoView = true, bool relayout = true);
    void ExpandAllPages(bool expand);
    void EnablePage(int32_t index, bool enable);
    void EnableAllPages(bool enable);
    // The new index, or -1 when from = to or from is out of range; a target at or beyond the count
    // appends.
    int32_t MovePage(int32_t from, int32_t to);
    // Brings the page's header to the top when forced or when its dialog reaches out of the window.
    void ScrollToPage(int32_t index, bool force);

    int32_t GetPageCount() const { return static_cast<int32_t>(pages_.size()); }
    bool IsPageExpanded(int32_t index) const;
    bool IsPageEnabled(int32_t index) const;
    // Null when out of range.
    const QorRollupPage* GetPage(int32_t index) const;
    int32_t FindPageByButton(const QWidget* button) const;
    bool SetPageTitle(int32_t index, const QString& title);
    void SetPageExpandedFlag(int32_t index, bool* flag);

    void SetMultiColumn(bool multiColumn);
    bool IsMultiColumn() const { return multiColumn_; }
    // Refused (false) below 17.
    bool SetColumnWidth(int32_t width);
    int32_t GetColumnWidth() const { return columnWidth_; }

    void RecalcLayout();
    int32_t GetScroll() const { return scroll_; }
    int32_t GetTotalHeight() const { return total_; }
    // The strip is there only while the pages are taller than the window.
    bool HasScrollStrip() const { return total_ > height(); }

    // The right-click menu (owned by the caller); each action's data is its command id.
    QMenu* BuildContextMenu() const;
    // Runs a command id of the menu; false when it is none of them.
    bool ActOnCommand(int32_t id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static int DialogHeight(const QWidget& dialog);
    // Sets the state without a layout; nothing for a disabled page or an unchanged state.
    void SetExpanded(QorRollupPage& page, bool expand);
    void TogglePage(int32_t index);
    void ShowContextMenu(const QPoint& globalPosition);
    void OnHeaderClicked(QToolButton* button);
    // Unhooks the dialog and gives it back (unowned) or deletes it (owned).
    void ReleaseDialog(QorRollupPage& page);
    int32_t IndexOfDialog(const QObject* dialog) const;
    void ScrollFromStrip(int y);

    std::vector<std::unique_ptr<QorRollupPage>> pages_;
    int32_t scroll_ = 0;
    int32_t total_ = 0;
    int32_t lastCursorY_ = 0;
    int32_t grabOffset_ = 0;
    int32_t columnWidth_ = 200;
    bool multiColumn_ = false;
    bool draggingPage_ = false;
    bool draggingStrip_ = false;
};
