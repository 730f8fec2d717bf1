#pragma once

#include <QItemSelection>
#include <QModelIndex>
#include <QTreeView>

#include <cstdint>
#include <vector>

// A tree view over an item model in which several rows can be selected at once, with the same
// rules as CQorMultiTree: the caret (Qt's current index) is kept apart from the selected state,
// Ctrl and Shift act on the mouse and the keyboard as they do there (Qt's own keys included), and
// the owner hears clicks through Notify. The view makes rows only for what it shows, so a listing of tens of thousands
// of rows costs no widget item per row. Walks of the selection go in visible order: rows inside collapsed branches are
// never visited.
class CQorMultiTreeView : public QTreeView {
    Q_OBJECT
public:
    // Notification codes, as CQorMultiTree gives them.
    static constexpr int kClick = -2;
    static constexpr int kRightClick = -5;
    static constexpr int kBeginDrag = -407;
    static constexpr int kBeginRightDrag = -408;

    explicit CQorMultiTreeView(QWidget* parent = nullptr);
    ~CQorMultiTreeView() override;

    void setModel(QAbstractItemModel* model) override;

    // --- Selection ---

    bool SelectItem(const QModelIndex& index);
    // The row becomes the caret without a change of selection; an invalid index removes the caret
    // (false when there was none).
    bool FocusItem(const QModelIndex& index);
    QModelIndex GetCaret() const { return currentIndex(); }
    bool SetItemSelected(const QModelIndex& index, bool selected);
    // The same for many rows at once, in one change of the selection model; invalid ones are passed over.
    void SetItemsSelected(const std::vector<QModelIndex>& indexes, bool selected);
    bool IsItemSelected(const QModelIndex& index) const;
    // The selected rows in sight, in visible order.
    std::vector<QModelIndex> GetSelectedList() const;
    QModelIndex GetFirstSelectedItem() const;
    // Every visible row selected, or every visible row deselected and the caret removed.
    void SelectAll(bool select);
    // The visible rows from first to last (either order); with only, every other one deselected.
    void SelectRange(const QModelIndex& first, const QModelIndex& last, bool only);
    // Selected rows keep the highlight colour while the view lacks the focus.
    void SetAlwaysShowSelection(bool always);

    // --- Look, as the model gives it ---

    bool IsItemBold(const QModelIndex& index) const;
    // 0x00BBGGRR of the row's text; -1 without a colour of its own.
    int64_t GetItemColor(const QModelIndex& index) const;

    // Visible order from the top.
    QModelIndex FirstVisible() const;
    QModelIndex NextVisible(const QModelIndex& index) const;

signals:
    // code: kClick or kRightClick, on the row pressed; kBeginDrag or kBeginRightDrag when the pointer
    // moved past the drag distance with the button down on a row, if drags are enabled.
    void Notify(int code, const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class SelectionGate;
    class GateOpen;

    // A click (press, drag start, release) refused for memory leaves the selection, the caret and the
    // anchor as its press found them.
    void KeepClick();
    void PutBackClick();
    template <typename Click> void AsClick(const Click& click);
    void Press(QMouseEvent* event);
    void Move(QMouseEvent* event);
    void Release(QMouseEvent* event);

    bool OnExpandButton(const QModelIndex& index, const QPoint& at) const;
    // Whether every ancestor is open.
    bool IsVisibleItem(const QModelIndex& index) const;
    // The rows from the top level down: visible order is the order of these paths.
    static std::vector<int> PathOf(const QModelIndex& index);
    void DeselectAllBut(const QModelIndex& keep);
    void Collapsing(const QModelIndex& index);
    void EndTracking();

    bool gateOpen_ = false;
    QPersistentModelIndex anchor_;
    // The press being tracked until it ends as a click or a drag.
    QPersistentModelIndex pressed_;
    bool tracking_ = false;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    Qt::KeyboardModifiers pressModifiers_;
    QPoint pressAt_;
    QItemSelection clickSelection_;
    QPersistentModelIndex clickCaret_;
    QPersistentModelIndex clickAnchor_;
};
