#pragma once

#include <QBrush>
#include <QItemSelection>
#include <QString>
#include <QTreeWidget>

#include <cstdint>
#include <unordered_map>
#include <vector>

// A tree in which several items can be selected at once. The caret (Qt's current item) is kept
// apart from the selected state, which this control sets itself, announcing every change to the
// owner, with the usual Ctrl and Shift rules for mouse and keyboard. It also shows chosen items in
// their own text colours and in bold, sorts node items by kind rank then name, and keeps a small
// index from objects to names. Walks of the selection go in visible order: items inside collapsed
// branches are never visited.
class CQorMultiTree : public QTreeWidget {
    Q_OBJECT
public:
    // Notification codes, as the owner hears them through Notify.
    static constexpr int kSelectionChanging = -401;
    static constexpr int kSelectionChanged = -402;
    static constexpr int kClick = -2;
    static constexpr int kRightClick = -5;
    static constexpr int kBeginDrag = -407;
    static constexpr int kBeginRightDrag = -408;

    // The item's object (a node, a channel ...) and its sort rank.
    static constexpr int kObjectRole = Qt::UserRole + 1;
    static constexpr int kSortRankRole = Qt::UserRole + 2;
    static constexpr int kColorRole = Qt::UserRole + 3;

    explicit CQorMultiTree(QWidget* parent = nullptr);
    ~CQorMultiTree() override;

    // --- Selection ---

    // Multi-select: selects the item; otherwise it becomes the caret.
    bool SelectItem(QTreeWidgetItem* item);
    // The item becomes the caret without a change of selection; null removes the caret (false
    // when there was none).
    bool FocusItem(QTreeWidgetItem* item);
    QTreeWidgetItem* GetCaret() const { return currentItem(); }
    // Sets the selected bit, announcing it; false when the owner vetoed the change.
    bool SetItemSelected(QTreeWidgetItem* item, bool selected);
    // The same for many items at once, each announced and open to the veto; nulls are passed over.
    void SetItemsSelected(const std::vector<QTreeWidgetItem*>& items, bool selected);
    // From the selection model: the item's own flag is not kept when many change at once.
    bool IsItemSelected(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetFirstSelectedItem() const;
    QTreeWidgetItem* GetNextSelectedItem(QTreeWidgetItem* item) const;
    int GetSelectedCount() const;
    std::vector<QTreeWidgetItem*> GetSelectedList() const;
    // Every visible item selected, or every visible item deselected and the caret removed.
    void SelectAll(bool select);
    void SelectAllIgnore(bool select, QTreeWidgetItem* except);
    // The visible items from first to last (either order); with only, every other one deselected.
    void SelectRange(QTreeWidgetItem* first, QTreeWidgetItem* last, bool only);
    // A rubber band over the viewport rectangle: every visible item whose row meets it is selected
    // (with Ctrl one selected before is deselected instead; with Shift it leaves the before-list),
    // every other visible item gets back its state from before (selected when in the before-list).
    void SelectItemsInRect(const QRect& rect, Qt::KeyboardModifiers keys, std::vector<QTreeWidgetItem*>& before);
    // Returns whether the caret was among the children.
    bool SelectChildren(QTreeWidgetItem* parent, bool select, bool recurse);
    // Returns the old mode; switching it off keeps only the caret selected.
    bool SetMultiSelect(bool multi);
    bool IsMultiSelect() const { return multi_; }
    // Selected items keep the highlight colour while the tree lacks the focus.
    void SetAlwaysShowSelection(bool always);
    bool IsNotifying() const { return notifying_; }

    // --- Look ---

    void SetItemBold(QTreeWidgetItem* item, bool bold);
    bool IsItemBold(const QTreeWidgetItem* item) const;
    // 0x00BBGGRR; -1 the window-text colour.
    void SetItemColor(QTreeWidgetItem* item, int64_t color);
    // -1 when the item has no colour of its own.
    int64_t GetItemColor(const QTreeWidgetItem* item) const;
    // Object, text colour and node sort rank in one step.
    void SetItemObject(QTreeWidgetItem* item, quintptr object, int64_t color, int sortRank = -1);
    static quintptr GetItemObject(const QTreeWidgetItem* item);

    // Items with a sort rank by rank, then by name (bytes); an item without one compares equal.
    void SortChildren(QTreeWidgetItem* parent);
    // The children by their text (bytes).
    void SortChildrenByText(QTreeWidgetItem* parent);

    // --- Object index ---

    // Of several entries of one name (or object) the first registered wins. Hashed: a tree of a
    // hundred thousand nodes is looked up on every click.
    void AddObjectName(const QString& name, quintptr object);
    QString GetObjectName(quintptr object) const;
    // 0 when absent.
    quintptr FindObjectByName(const QString& name) const;
    bool HasObjectName(const QString& name) const { return byName_.count(name) != 0; }
    // How many entries were registered under the name.
    int CountObjectName(const QString& name) const {
        const auto found = byName_.find(name);
        return found != byName_.end() ? found->second.count : 0;
    }
    // Room for so many entries, so a large fill does not grow the index step by step.
    void ReserveObjectNames(int count);
    void RemoveAllObjectNames();

    // Visible order from the top.
    QTreeWidgetItem* FirstVisible() const;
    QTreeWidgetItem* NextVisible(QTreeWidgetItem* item) const;

signals:
    // code: one of the notification codes; for the selection codes, selecting tells the direction.
    // A slot that sets *veto on kSelectionChanging keeps the item as it was.
    void Notify(int code, QTreeWidgetItem* item, bool selecting, bool* veto);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class SelectionGate;
    class Raised;

    // A click (press, drag start, release) refused for memory leaves the selection, the caret and the
    // anchor as its press found them.
    void KeepClick();
    void PutBackClick();
    template <typename Click> void AsClick(const Click& click);
    void Press(QMouseEvent* event);
    void Move(QMouseEvent* event);
    void Release(QMouseEvent* event);

    bool OnExpandButton(QTreeWidgetItem* item, const QPoint& at) const;
    // Whether every ancestor is open.
    bool IsVisibleItem(const QTreeWidgetItem* item) const;
    // The rows from the top level down: visible order is the order of these paths.
    std::vector<int> PathOf(const QTreeWidgetItem* item) const;
    void DeselectAllBut(QTreeWidgetItem* keep);
    void Collapsing(QTreeWidgetItem* item);
    void EndTracking();

    bool multi_ = true;
    bool notifying_ = false;
    bool gateOpen_ = false;
    QTreeWidgetItem* anchor_ = nullptr;
    // Cut in the destructor: the base classes remove the model's rows while they tear down.
    QMetaObject::Connection rowsRemoved_;
    struct NameEntry {
        quintptr object = 0;
        int count = 0;
    };
    // Standard maps: a Qt hash that finds no memory for an insertion ends the program, where a tree
    // filled inside a word must let the word be refused.
    struct TextHash {
        size_t operator()(const QString& text) const;
    };
    std::unordered_map<QString, NameEntry, TextHash> byName_;
    std::unordered_map<quintptr, QString> byObject_;
    // One brush per colour: a tree of a hundred thousand items shares a handful.
    std::unordered_map<int64_t, QBrush> brushes_;

    // The press being tracked until it ends as a click or a drag.
    QTreeWidgetItem* pressed_ = nullptr;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    Qt::KeyboardModifiers pressModifiers_;
    QPoint pressAt_;
    QItemSelection clickSelection_;
    QPersistentModelIndex clickCaret_;
    QPersistentModelIndex clickAnchor_;
};
