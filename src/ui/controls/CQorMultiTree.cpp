/*
 * Turns mouse, keyboard and program calls into selection changes of a tree, each announced to the
 * owner, who may veto it. SetItemSelected and SetItemsSelected ask first, then raise gateOpen_ so
 * that SelectionGate lets the change through to Qt; a selection that Qt's own handlers make finds
 * the gate closed and is turned back into those calls. In multi-select mode pressed_ ties a press
 * to the move or release after it, and anchor_ holds the fixed end of a range. Colours, objects
 * and sort ranks live in the items' data roles, while two maps tie names to objects.
 */
#include "ui/controls/CQorMultiTree.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>
#include <new>
#include <unordered_set>

namespace {

// The lowest byte is red: 0xFF8000 gives red 0, green 128 and blue 255.
QColor FromColorRef(int64_t color) {
    const auto value = static_cast<uint32_t>(color);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Compares UTF-8 bytes, so the order does not depend on the locale and capitals come first:
// "Zebra" sorts before "apple".
bool TextLess(const QString& a, const QString& b) {
    return a.toUtf8() < b.toUtf8();
}

} // namespace

// Every change of the selected state goes through SetItemSelected, so the owner hears it and can
// veto it: what Qt's own handlers select (Home, End, Page keys, Ctrl+A) is turned into such
// calls here.
class CQorMultiTree::SelectionGate : public QItemSelectionModel {
public:
    SelectionGate(CQorMultiTree& tree, QAbstractItemModel* model) : QItemSelectionModel(model), tree_(&tree) {}
    // The tree is going: its base classes still reset the selection, which then passes plainly.
    void Forget() { tree_ = nullptr; }
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // With the gate open the request comes from the tree itself, after the owner was asked.
        // Sending it through SetItemSelected again would ask twice and never reach Qt's selection.
        if (tree_ == nullptr || tree_->gateOpen_ || command == QItemSelectionModel::NoUpdate) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        std::vector<QTreeWidgetItem*> items;
        for (const QModelIndex& index : selection.indexes())
            if (index.column() == 0)
                items.push_back(tree_->itemFromIndex(index));
        // Items that are also in the new selection are left alone here. With A and B selected, a
        // clear-and-select of B announces just the loss of A, because the later call for B finds
        // it selected already.
        if ((command & QItemSelectionModel::Clear) != 0) {
            // A copy, since the calls in the loop change the selection it is taken from.
            const QModelIndexList selected = selectedIndexes();
            for (const QModelIndex& index : selected) {
                QTreeWidgetItem* item = tree_->itemFromIndex(index);
                if (std::find(items.begin(), items.end(), item) == items.end())
                    tree_->SetItemSelected(item, false);
            }
        }
        for (QTreeWidgetItem* item : items) {
            if ((command & QItemSelectionModel::Toggle) != 0)
                tree_->SetItemSelected(item, !tree_->IsItemSelected(item));
            else if ((command & QItemSelectionModel::Deselect) != 0)
                tree_->SetItemSelected(item, false);
            else if ((command & QItemSelectionModel::Select) != 0)
                tree_->SetItemSelected(item, true);
        }
    }

private:
    CQorMultiTree* tree_;
};

// Set while the tree itself changes the selection or tells the owner of a change, and cleared again
// when that runs out of memory.
class CQorMultiTree::Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    // A copied guard would lower the flag when the first of the two goes, while the other still
    // counts on it.
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

size_t CQorMultiTree::TextHash::operator()(const QString& text) const {
    return qHash(text);
}

CQorMultiTree::CQorMultiTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setSelectionModel does not delete the model it replaces, so the old one is kept here and
    // deleted once the gate is in place.
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(new SelectionGate(*this, model()));
    delete old;
    connect(this, &QTreeWidget::itemCollapsed, this, &CQorMultiTree::Collapsing);
    // Items about to go must not stay behind as the anchor or the press.
    rowsRemoved_ = connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] {
        // Both are dropped whichever rows go. A removal during a press therefore ends the
        // tracking, and the move and release that follow are handled by QTreeWidget.
        anchor_ = nullptr;
        pressed_ = nullptr;
    });
}

CQorMultiTree::~CQorMultiTree() {
    // The base destructor removes the items after this class's members are gone; the connection
    // would then write to them.
    disconnect(rowsRemoved_);
    // The gate belongs to the model and lives on into the base destructor, where it must no longer
    // call back into this tree.
    if (auto* gate = dynamic_cast<SelectionGate*>(selectionModel()))
        gate->Forget();
}

// --- Selection ---

bool CQorMultiTree::SetItemSelected(QTreeWidgetItem* item, bool selected) {
    if (item == nullptr)
        return false;
    // The result tells whether the item is in the state asked for, so an item already there counts
    // as success, and the owner hears nothing.
    if (IsItemSelected(item) == selected)
        return true;
    const Raised notifying(notifying_);
    bool veto = false;
    // The owner answers through the pointer before emit returns, so the slot must be connected
    // directly; a queued one would run too late and find the local variable gone.
    emit Notify(kSelectionChanging, item, selected, &veto);
    if (!veto) {
        {
            // Open just around Qt's own change. The signals are sent with the gate closed, so what
            // a handler selects through the model is announced as well.
            const Raised open(gateOpen_);
            item->setSelected(selected);
        }
        emit Notify(kSelectionChanged, item, selected, nullptr);
    }
    return !veto;
}

void CQorMultiTree::SetItemsSelected(const std::vector<QTreeWidgetItem*>& items, bool selected) {
    // One change of the selection model for all: item by item, each change compares the whole
    // selection before and after, which grows with the square of a large selection.
    // Standard sets: a Qt set that finds no memory for an insertion ends the program.
    std::vector<QTreeWidgetItem*> changing;
    // An item listed twice is asked about and announced once.
    std::unordered_set<QTreeWidgetItem*> seen;
    std::unordered_set<QTreeWidgetItem*> selectedNow;
    // A snapshot from before the first notification; the tests below and the choice of a plain
    // clear both rely on it.
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        selectedNow.insert(itemFromIndex(index));
    QItemSelection selection;
    const Raised notifying(notifying_);
    for (QTreeWidgetItem* item : items) {
        if (item == nullptr || (selectedNow.count(item) != 0) == selected || !seen.insert(item).second)
            continue;
        // A veto takes out this item alone; the rest of the batch goes on.
        bool veto = false;
        emit Notify(kSelectionChanging, item, selected, &veto);
        if (veto)
            continue;
        changing.push_back(item);
        const QModelIndex index = indexFromItem(item);
        selection.select(index, index);
    }
    if (!changing.empty()) {
        {
            // A plain clear is right only when each selected item agreed to go. With three
            // selected and one vetoed, two are changing, the counts differ, and the range deselect
            // leaves the third one alone.
            const Raised open(gateOpen_);
            // Qt merges a selection range by range against the ranges it holds; deselecting all of
            // them is a plain clear, and a selection made into an empty one has nothing to merge with.
            if (!selected && changing.size() == selectedNow.size())
                selectionModel()->clearSelection();
            else
                selectionModel()->select(selection,
                                         (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                             QItemSelectionModel::Rows);
        }
        // Sent after the whole batch has been applied, so a handler that looks at the selection
        // sees the final state and not a half-way one.
        for (QTreeWidgetItem* item : changing)
            emit Notify(kSelectionChanged, item, selected, nullptr);
    }
}

bool CQorMultiTree::SelectItem(QTreeWidgetItem* item) {
    if (!multi_) {
        // Without this test a null item would reach DeselectAllBut, which then keeps nothing.
        if (item == nullptr)
            return false;
        DeselectAllBut(item);
        FocusItem(item);
        return SetItemSelected(item, true);
    }
    // In multi-select mode the item joins the selection; neither the others nor the caret change.
    return SetItemSelected(item, true);
}

bool CQorMultiTree::FocusItem(QTreeWidgetItem* item) {
    if (item == nullptr) {
        const bool had = currentItem() != nullptr;
        // NoUpdate moves the caret without touching the selection. For a null item the result
        // tells whether there was a caret to remove.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return had;
    }
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    return currentItem() == item;
}

QTreeWidgetItem* CQorMultiTree::FirstVisible() const {
    return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
}

// Steps through the rows from top to bottom, going into open items only. "Visible" means that
// every parent is open, not that the row is scrolled into view. With A open over B and C, followed
// by D, the order is A, B, C, D and then null.
QTreeWidgetItem* CQorMultiTree::NextVisible(QTreeWidgetItem* item) const {
    if (item == nullptr)
        return nullptr;
    if (item->isExpanded() && item->childCount() > 0)
        return item->child(0);
    // Climbs until some ancestor, or the item itself, has a following sibling; running out of
    // parents means the last row was reached.
    for (QTreeWidgetItem* at = item; at != nullptr; at = at->parent()) {
        QTreeWidgetItem* parent = at->parent();
        const int index = parent != nullptr ? parent->indexOfChild(at) : indexOfTopLevelItem(at);
        const int count = parent != nullptr ? parent->childCount() : topLevelItemCount();
        if (index + 1 < count)
            return parent != nullptr ? parent->child(index + 1) : topLevelItem(index + 1);
    }
    return nullptr;
}

QTreeWidgetItem* CQorMultiTree::GetFirstSelectedItem() const {
    const std::vector<QTreeWidgetItem*> list = GetSelectedList();
    return list.empty() ? nullptr : list.front();
}

QTreeWidgetItem* CQorMultiTree::GetNextSelectedItem(QTreeWidgetItem* item) const {
    // The search starts after the given item, so passing each result back in walks the whole
    // selection downwards.
    item = NextVisible(item);
    while (item != nullptr && !IsItemSelected(item))
        item = NextVisible(item);
    return item;
}

int CQorMultiTree::GetSelectedCount() const {
    // Counts what GetSelectedList returns, so a selected item below a closed parent is not
    // included.
    return static_cast<int>(GetSelectedList().size());
}

bool CQorMultiTree::IsItemSelected(const QTreeWidgetItem* item) const {
    return item != nullptr && selectionModel()->isSelected(indexFromItem(item));
}

bool CQorMultiTree::IsVisibleItem(const QTreeWidgetItem* item) const {
    // The item must not be null. Only its ancestors matter; whether it is open itself plays no
    // part.
    for (const QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent())
        if (!parent->isExpanded())
            return false;
    return true;
}

// From the selection model rather than a walk over the visible items: a tree of a hundred thousand
// open items is walked in tens of milliseconds, its few selected items sorted in microseconds.
std::vector<QTreeWidgetItem*> CQorMultiTree::GetSelectedList() const {
    std::vector<std::pair<std::vector<int>, QTreeWidgetItem*>> placed;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (index.column() != 0)
            continue;
        QTreeWidgetItem* item = itemFromIndex(index);
        if (item == nullptr || !IsVisibleItem(item))
            continue;
        // The row numbers from the top level down to the item form the sort key. The third child
        // of the first top-level item has {0, 2}, which sorts after its parent {0} and before the
        // next top-level item {1}.
        std::vector<int> path;
        for (QModelIndex at = index; at.isValid(); at = at.parent())
            path.push_back(at.row());
        std::reverse(path.begin(), path.end());
        placed.emplace_back(std::move(path), item);
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QTreeWidgetItem*> list;
    list.reserve(placed.size());
    for (auto& [path, item] : placed)
        list.push_back(item);
    return list;
}

void CQorMultiTree::SelectAll(bool select) {
    if (select) {
        for (QTreeWidgetItem* item = FirstVisible(); item != nullptr; item = NextVisible(item))
            SetItemSelected(item, true);
        return;
    }
    // Deselecting goes through one bulk change and also removes the caret, which selecting all
    // leaves where it was.
    SetItemsSelected(GetSelectedList(), false);
    FocusItem(nullptr);
}

void CQorMultiTree::SelectAllIgnore(bool select, QTreeWidgetItem* except) {
    if (!select) {
        std::vector<QTreeWidgetItem*> items = GetSelectedList();
        // A null exception matches nothing in the list, so DeselectAllBut(nullptr) clears every
        // selected row on show.
        items.erase(std::remove(items.begin(), items.end(), except), items.end());
        SetItemsSelected(items, false);
        return;
    }
    for (QTreeWidgetItem* item = FirstVisible(); item != nullptr; item = NextVisible(item)) {
        if (item != except)
            SetItemSelected(item, select);
    }
}

void CQorMultiTree::DeselectAllBut(QTreeWidgetItem* keep) {
    SelectAllIgnore(false, keep);
}

// Only the rows of the run and the rows selected now can change, visited in the order a walk from
// the top would meet them: a walk over every row made a shift-click cost the whole tree.
void CQorMultiTree::SelectRange(QTreeWidgetItem* first, QTreeWidgetItem* last, bool only) {
    // An item that belongs to no tree or another one, or that sits below a closed parent, cannot
    // be an edge, because the downward walk would never meet it.
    const auto shown = [this](QTreeWidgetItem* item) {
        return item != nullptr && item->treeWidget() == this && IsVisibleItem(item);
    };
    // With neither edge usable start stays null, and the last loop then deselects the old
    // selection when only is set.
    QTreeWidgetItem* start = shown(first) ? first : (shown(last) ? last : nullptr);
    // Without its other edge in sight the run goes on to the last row.
    QTreeWidgetItem* end = shown(first) && shown(last) ? last : nullptr;
    // The walk goes downwards only, so a click above the anchor swaps the two ends.
    if (end != nullptr && PathOf(end) < PathOf(start))
        std::swap(start, end);
    // Taken before anything changes and sorted top to bottom. Without only it is empty, so the
    // deselecting loops do nothing and the run is added to what is selected.
    const std::vector<QTreeWidgetItem*> selected = only ? GetSelectedList() : std::vector<QTreeWidgetItem*>();
    size_t next = 0;
    if (start != nullptr) {
        const std::vector<int> startPath = PathOf(start);
        // Example with rows 1, 4 and 9 selected and a run from 3 to 5: row 1 is deselected here,
        // rows 3 to 5 are selected next, row 4 is skipped as part of the run, and row 9 goes in
        // the last loop.
        for (; next < selected.size() && PathOf(selected[next]) < startPath; ++next)
            SetItemSelected(selected[next], false);
        for (QTreeWidgetItem* item = start; item != nullptr; item = NextVisible(item)) {
            SetItemSelected(item, true);
            if (item == end)
                break;
        }
        // The run went on to the last row, so no selected row can lie below it.
        if (end == nullptr)
            return;
        const std::vector<int> endPath = PathOf(end);
        while (next < selected.size() && !(endPath < PathOf(selected[next])))
            ++next;
    }
    for (; next < selected.size(); ++next)
        SetItemSelected(selected[next], false);
}

std::vector<int> CQorMultiTree::PathOf(const QTreeWidgetItem* item) const {
    std::vector<int> path;
    for (QModelIndex at = indexFromItem(item); at.isValid(); at = at.parent())
        path.push_back(at.row());
    std::reverse(path.begin(), path.end());
    return path;
}

void CQorMultiTree::SelectItemsInRect(const QRect& rect, Qt::KeyboardModifiers keys,
                                      std::vector<QTreeWidgetItem*>& before) {
    // before holds the selection from which the rectangle started, and it is also written to. The
    // rectangle is in viewport coordinates, like the rows it is compared with.
    const std::unordered_set<QTreeWidgetItem*> wasSelected(before.begin(), before.end());
    std::unordered_set<QTreeWidgetItem*> dropped;
    std::vector<QTreeWidgetItem*> select;
    std::vector<QTreeWidgetItem*> deselect;
    const int width = viewport()->width();
    for (QTreeWidgetItem* item = FirstVisible(); item != nullptr; item = NextVisible(item)) {
        // The whole row counts, indentation and empty space right of the text included.
        QRect row = visualItemRect(item);
        row.setLeft(0);
        row.setRight(std::max(row.right(), width - 1));
        const bool inBefore = wasSelected.count(item) != 0;
        // A row outside the rectangle falls back to its state in before, so shrinking the
        // rectangle undoes what it had picked up.
        bool selected = inBefore;
        if (row.intersects(rect)) {
            // Touched rows become selected, except that with Ctrl a row selected before becomes
            // deselected.
            selected = !(keys.testFlag(Qt::ControlModifier) && inBefore);
            // With Shift a touched row is also struck from before, so a later call with the
            // rectangle moved off it leaves it deselected.
            if (keys.testFlag(Qt::ShiftModifier) && inBefore)
                dropped.insert(item);
        }
        (selected ? select : deselect).push_back(item);
    }
    if (!dropped.empty())
        before.erase(std::remove_if(before.begin(), before.end(),
                                    [&dropped](QTreeWidgetItem* item) { return dropped.count(item) != 0; }),
                     before.end());
    // The walk has only sorted the rows into two lists; the selection changes here, in two bulk
    // steps, so rows already in the right state cost no notification.
    SetItemsSelected(deselect, false);
    SetItemsSelected(select, true);
    viewport()->update();
}

bool CQorMultiTree::SelectChildren(QTreeWidgetItem* parent, bool select, bool recurse) {
    bool caretAmong = false;
    if (parent == nullptr)
        return false;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        caretAmong = caretAmong || child == currentItem();
        SetItemSelected(child, select);
        // The recursive call stands on the left of the ||. The other way round, a caret already
        // found would skip it and leave the deeper items unchanged. Children of a closed child are
        // not visited.
        if (recurse && child->isExpanded())
            caretAmong = SelectChildren(child, select, true) || caretAmong;
    }
    return caretAmong;
}

bool CQorMultiTree::SetMultiSelect(bool multi) {
    const bool old = multi_;
    multi_ = multi;
    if (old && !multi) {
        // Leaving multi-select mode keeps at most the caret's item. It is not selected if it was
        // not before, and without a caret everything on show is deselected.
        QTreeWidgetItem* caret = currentItem();
        DeselectAllBut(caret);
    }
    return old;
}

void CQorMultiTree::SetAlwaysShowSelection(bool always) {
    QPalette look = palette();
    // Read from the application, not from this widget, whose inactive colours may have been
    // overwritten by an earlier call; that way switching off finds the normal ones again.
    const QPalette base = QApplication::palette(this);
    look.setColor(QPalette::Inactive, QPalette::Highlight,
                  base.color(always ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    look.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  base.color(always ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    setPalette(look);
}

// --- Look ---

void CQorMultiTree::SetItemBold(QTreeWidgetItem* item, bool bold) {
    if (item == nullptr)
        return;
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
}

bool CQorMultiTree::IsItemBold(const QTreeWidgetItem* item) const {
    return item != nullptr && item->font(0).bold();
}

void CQorMultiTree::SetItemColor(QTreeWidgetItem* item, int64_t color) {
    if (item == nullptr)
        return;
    // The number is stored as given, negative ones too, so GetItemColor returns what was set and
    // not what is drawn.
    item->setData(0, kColorRole, QVariant::fromValue<qlonglong>(color));
    // A negative colour stands for the palette's normal text colour, looked up at the time of the
    // call.
    if (color < 0) {
        item->setForeground(0, palette().color(QPalette::WindowText));
        return;
    }
    // One brush is kept per colour number and used again for later items of that colour.
    auto brush = brushes_.find(color);
    if (brush == brushes_.end())
        brush = brushes_.emplace(color, QBrush(FromColorRef(color))).first;
    item->setForeground(0, brush->second);
}

int64_t CQorMultiTree::GetItemColor(const QTreeWidgetItem* item) const {
    const QVariant color = item != nullptr ? item->data(0, kColorRole) : QVariant();
    // An item that never had a colour gives -1, as does a null item.
    return color.isValid() ? color.toLongLong() : -1;
}

void CQorMultiTree::SetItemObject(QTreeWidgetItem* item, quintptr object, int64_t color, int sortRank) {
    if (item == nullptr)
        return;
    item->setData(0, kObjectRole, QVariant::fromValue<qulonglong>(object));
    // A negative rank leaves a rank from an earlier call in place instead of removing it.
    if (sortRank >= 0)
        item->setData(0, kSortRankRole, sortRank);
    SetItemColor(item, color);
}

quintptr CQorMultiTree::GetItemObject(const QTreeWidgetItem* item) {
    return item != nullptr ? static_cast<quintptr>(item->data(0, kObjectRole).toULongLong()) : 0;
}

void CQorMultiTree::SortChildren(QTreeWidgetItem* parent) {
    if (parent == nullptr)
        return;
    // Taking the children out fires rowsAboutToBeRemoved, so anchor_ and pressed_ are dropped by a
    // sort.
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const QVariant ra = a->data(0, kSortRankRole);
        const QVariant rb = b->data(0, kSortRankRole);
        if (!ra.isValid() || !rb.isValid())
            return false;
        // A lower rank goes first whatever the text: "z" with rank 1 comes before "a" with rank 2.
        // Equal ranks are ordered by text.
        if (ra.toInt() != rb.toInt())
            return ra.toInt() < rb.toInt();
        return TextLess(a->text(0), b->text(0));
    });
    parent->addChildren(children);
}

void CQorMultiTree::SortChildrenByText(QTreeWidgetItem* parent) {
    if (parent == nullptr)
        return;
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    // The sort is stable, so children with the same text keep their former order.
    std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return TextLess(a->text(0), b->text(0));
    });
    parent->addChildren(children);
}

// --- Object index ---

void CQorMultiTree::AddObjectName(const QString& name, quintptr object) {
    // The first object added under a name stays the one found by it; later ones merely raise the
    // count. After adding "Lamp" for 5 and then for 9, FindObjectByName gives 5, while
    // GetObjectName gives "Lamp" for both.
    NameEntry& entry = byName_[name];
    if (entry.count++ == 0)
        entry.object = object;
    // try_emplace does not overwrite, so an object added under a second name keeps its first.
    byObject_.try_emplace(object, name);
}

void CQorMultiTree::ReserveObjectNames(int count) {
    // A negative count would turn into a huge size_t, so it is raised to 0 first.
    byName_.reserve(static_cast<size_t>(std::max(count, 0)));
    byObject_.reserve(static_cast<size_t>(std::max(count, 0)));
}

QString CQorMultiTree::GetObjectName(quintptr object) const {
    const auto found = byObject_.find(object);
    return found != byObject_.end() ? found->second : QString();
}

quintptr CQorMultiTree::FindObjectByName(const QString& name) const {
    const auto found = byName_.find(name);
    // An unknown name gives 0, so 0 is no use as the value of a real object.
    return found != byName_.end() ? found->second.object : 0;
}

void CQorMultiTree::RemoveAllObjectNames() {
    byName_.clear();
    byObject_.clear();
}

// --- Input ---

bool CQorMultiTree::OnExpandButton(QTreeWidgetItem* item, const QPoint& at) const {
    // Everything left of the item's text area counts, the whole indentation included, even for an
    // item without children.
    return at.x() < visualItemRect(item).left();
}

void CQorMultiTree::KeepClick() {
    // The selected ranges, not an item per selected item: a large selection is kept in a few.
    clickSelection_ = selectionModel()->selection();
    clickCaret_ = currentIndex();
    // Persistent indexes follow their rows when others come or go and turn invalid when their own
    // row is removed, so PutBackClick can test them where a bare item pointer would dangle.
    clickAnchor_ = anchor_ != nullptr ? QPersistentModelIndex(indexFromItem(anchor_)) : QPersistentModelIndex();
}

// Each item put back is announced, as every change of the selected state is.
void CQorMultiTree::PutBackClick() {
    // First of all the press is forgotten, so a later move or release does not carry on the click
    // being undone.
    EndTracking();
    std::vector<QTreeWidgetItem*> select;
    std::unordered_set<QTreeWidgetItem*> kept;
    // kept does two jobs: it drops duplicates here, and below it tells which of the items selected
    // now were not selected before the click.
    for (const QModelIndex& index : clickSelection_.indexes())
        if (QTreeWidgetItem* item = index.column() == 0 ? itemFromIndex(index) : nullptr;
            item != nullptr && kept.insert(item).second)
            select.push_back(item);
    std::vector<QTreeWidgetItem*> deselect;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (QTreeWidgetItem* item = index.column() == 0 ? itemFromIndex(index) : nullptr;
            item != nullptr && kept.count(item) == 0)
            deselect.push_back(item);
    // Both calls ask the owner as usual, so a veto can leave an item as the click had made it.
    SetItemsSelected(deselect, false);
    SetItemsSelected(select, true);
    FocusItem(clickCaret_.isValid() ? itemFromIndex(clickCaret_) : nullptr);
    anchor_ = clickAnchor_.isValid() ? itemFromIndex(clickAnchor_) : nullptr;
}

// Runs one stage of a click: press, move or release. All three go back to the state kept at the
// press, which is there because pressed_ is set only by a press that went through KeepClick.
template <typename Click> void CQorMultiTree::AsClick(const Click& click) {
    try {
        click();
    } catch (const std::bad_alloc&) {
        PutBackClick();
        // Passed on after the selection is back, so the caller still learns that memory ran out.
        throw;
    }
}

void CQorMultiTree::mousePressEvent(QMouseEvent* event) {
    const bool tracks = multi_ && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
                        itemAt(event->position().toPoint()) != nullptr;
    // A press that may begin a click keeps the selection as it found it, for a click refused on the way.
    if (!tracks) {
        Press(event);
        return;
    }
    KeepClick();
    AsClick([&] { Press(event); });
}

void CQorMultiTree::Press(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    // Single-select mode, other buttons and the expand area are left to Qt. What Qt then selects
    // comes back through SelectionGate.
    if (!multi_ || (!left && !right) || (item != nullptr && OnExpandButton(item, at))) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    if (item == nullptr)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    if (left) {
        if (!shift) {
            if (ctrl) {
                // A Ctrl press selects nothing yet. Release toggles the item, and a drag selects
                // it.
                anchor_ = nullptr;
            } else {
                // A press on an item that is already selected keeps the whole group, so the group
                // can be dragged; if no drag follows, Release narrows it to this item.
                if (!IsItemSelected(item))
                    DeselectAllBut(item);
                SetItemSelected(item, true);
                FocusItem(item);
                anchor_ = nullptr;
            }
        } else {
            // The first Shift click takes the caret as the fixed end. The caret then moves on but
            // the anchor stays, so with the caret on row 3, Shift clicks on 8 and then on 5 give
            // rows 3 to 8 and then 3 to 5.
            if (anchor_ == nullptr)
                anchor_ = currentItem();
            if (!ctrl)
                SelectRange(anchor_ != nullptr ? anchor_ : item, item, true);
            else
                SelectRange(anchor_ != nullptr ? anchor_ : item, item, false);
            FocusItem(item);
        }
    } else {
        // A right press with a modifier leaves the selection alone; with Ctrl by itself it just
        // sets where a later Shift range begins.
        if (ctrl || shift) {
            if (ctrl && !shift)
                anchor_ = item;
        } else {
            if (!IsItemSelected(item))
                DeselectAllBut(item);
            SetItemSelected(item, true);
            FocusItem(item);
        }
    }
    pressed_ = item;
    pressButton_ = event->button();
    // Release goes by the modifiers of the press, so letting go of Ctrl before the button does not
    // turn a toggle into a plain click.
    pressModifiers_ = mods;
    pressAt_ = at;
    event->accept();
}

void CQorMultiTree::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ == nullptr) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    AsClick([&] { Move(event); });
}

void CQorMultiTree::Move(QMouseEvent* event) {
    const QPoint delta = event->position().toPoint() - pressAt_;
    const int threshold = QApplication::startDragDistance();
    // Either direction alone is enough. With a drag distance of 10, a move of 10 by 3 still counts
    // as a click and one of 11 by 0 as a drag.
    if (std::abs(delta.x()) <= threshold && std::abs(delta.y()) <= threshold)
        return;
    // Copied first, because EndTracking clears both members. With the tracking over, the release
    // after a drag makes no click.
    QTreeWidgetItem* item = pressed_;
    const bool right = pressButton_ == Qt::RightButton;
    EndTracking();
    // A Ctrl press has not selected its item yet, so that is done here, before the drag is
    // announced.
    SetItemSelected(item, true);
    FocusItem(item);
    // With dragging switched off the owner hears nothing, yet the movement has still used up the
    // click.
    if (dragDropMode() != QAbstractItemView::NoDragDrop || dragEnabled())
        emit Notify(right ? kBeginRightDrag : kBeginDrag, item, false, nullptr);
}

void CQorMultiTree::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ == nullptr) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    AsClick([&] { Release(event); });
}

void CQorMultiTree::Release(QMouseEvent* event) {
    QTreeWidgetItem* item = pressed_;
    const bool right = pressButton_ == Qt::RightButton;
    const Qt::KeyboardModifiers mods = pressModifiers_;
    // Ended before any notification goes out, so a mouse event that arrives while a handler runs
    // does not find the old press.
    EndTracking();
    // Right and Shift presses finished their selecting in Press; only plain and Ctrl clicks have
    // something left to do.
    if (!right && (mods & Qt::ShiftModifier) == 0) {
        if ((mods & Qt::ControlModifier) != 0) {
            SetItemSelected(item, !IsItemSelected(item));
            FocusItem(item);
        } else {
            DeselectAllBut(item);
            SetItemSelected(item, true);
            FocusItem(item);
        }
    }
    // The focus is taken before the click is announced, so a handler that moves it elsewhere has
    // the last word.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    emit Notify(right ? kRightClick : kClick, item, false, nullptr);
    event->accept();
}

// The owner hears a double click on an item (itemDoubleClicked) whatever the press did before it;
// an item with children also opens or closes.
void CQorMultiTree::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(at);
    if (!multi_ || item == nullptr || event->button() != Qt::LeftButton || OnExpandButton(item, at)) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt delivers the second press as a double click, so pressed_ stays null and the release after
    // it goes to QTreeWidget without a second click notice.
    EndTracking();
    // The item is used again after the signal, so a handler must not delete it.
    emit itemDoubleClicked(item, 0);
    if (item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
    event->accept();
}

void CQorMultiTree::EndTracking() {
    pressed_ = nullptr;
    pressButton_ = Qt::NoButton;
}

void CQorMultiTree::keyPressEvent(QKeyEvent* event) {
    const bool up = event->key() == Qt::Key_Up;
    if (!multi_ || (!up && event->key() != Qt::Key_Down)) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    QTreeWidgetItem* caret = currentItem();
    // Fixed before the caret moves. Ctrl with an arrow leaves it set: from row 2, two Ctrl+Down
    // and then Shift+Down select rows 2 to 5.
    if (anchor_ == nullptr)
        anchor_ = caret;
    // Without a caret both keys go to the first row. At the top or bottom there is no neighbour,
    // and the caret stays where it is.
    QTreeWidgetItem* target = caret == nullptr ? FirstVisible() : (up ? itemAbove(caret) : itemBelow(caret));
    if (target == nullptr)
        target = caret;
    if (!ctrl && !shift) {
        anchor_ = nullptr;
        // Everything is deselected, the target included, so even at the edge of the tree a plain
        // arrow ends with just the target selected.
        DeselectAllBut(nullptr);
        if (target != nullptr) {
            FocusItem(target);
            SetItemSelected(target, true);
        }
    } else if (shift) {
        // The run is rebuilt from the anchor on each key, so going back towards the anchor shrinks
        // it.
        SelectRange(anchor_ != nullptr ? anchor_ : target, target, true);
        FocusItem(target);
    } else {
        FocusItem(target);
    }
    if (target != nullptr)
        scrollToItem(target);
    event->accept();
}

void CQorMultiTree::Collapsing(QTreeWidgetItem* item) {
    if (!multi_ || item == nullptr)
        return;
    // Items below the closed one are deselected because GetSelectedList would skip them while they
    // stayed selected unseen.
    bool caretAmong = false;
    std::vector<QTreeWidgetItem*> stack;
    for (int i = 0; i < item->childCount(); ++i)
        stack.push_back(item->child(i));
    while (!stack.empty()) {
        QTreeWidgetItem* child = stack.back();
        stack.pop_back();
        caretAmong = caretAmong || child == currentItem();
        SetItemSelected(child, false);
        // Goes on into closed children too, so the whole branch is covered at any depth; the
        // explicit stack avoids deep recursion.
        for (int i = 0; i < child->childCount(); ++i)
            stack.push_back(child->child(i));
    }
    // A caret inside the closed branch is removed unless the closed item is itself selected.
    if (caretAmong && !IsItemSelected(item))
        FocusItem(nullptr);
}
