#include "ui/controls/CQorMultiTreeView.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>
#include <new>
#include <set>

// What Qt's own handlers select (Home, End, Page keys, Ctrl+A) is turned into plain selects and
// deselects of rows, as the tree's own selection gate does: a range Qt would replace is added to.
class CQorMultiTreeView::SelectionGate : public QItemSelectionModel {
public:
    SelectionGate(CQorMultiTreeView& view, QAbstractItemModel* model) : QItemSelectionModel(model), view_(&view) {}
    // The view is going: its base classes still reset the selection, which then passes plainly.
    void Forget() { view_ = nullptr; }
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        if (view_ == nullptr || view_->gateOpen_ || command == QItemSelectionModel::NoUpdate) {
            QItemSelectionModel::select(selection, command);
            return;
        }
        // Standard containers: a Qt set that finds no memory for an insertion ends the program.
        std::vector<QModelIndex> rows;
        std::set<QModelIndex> listed;
        for (const QModelIndex& index : selection.indexes())
            if (index.column() == 0) {
                rows.push_back(index);
                listed.insert(index);
            }
        if ((command & QItemSelectionModel::Clear) != 0) {
            std::vector<QModelIndex> dropped;
            for (const QModelIndex& index : selectedIndexes())
                if (listed.count(index) == 0)
                    dropped.push_back(index);
            view_->SetItemsSelected(dropped, false);
        }
        if ((command & QItemSelectionModel::Toggle) != 0) {
            std::vector<QModelIndex> on;
            std::vector<QModelIndex> off;
            for (const QModelIndex& index : rows)
                (view_->IsItemSelected(index) ? off : on).push_back(index);
            view_->SetItemsSelected(off, false);
            view_->SetItemsSelected(on, true);
        } else if ((command & QItemSelectionModel::Deselect) != 0) {
            view_->SetItemsSelected(rows, false);
        } else if ((command & QItemSelectionModel::Select) != 0) {
            view_->SetItemsSelected(rows, true);
        }
    }

private:
    CQorMultiTreeView* view_;
};

// The gate stays open while the view itself changes the selection, and shuts again when that change
// runs out of memory.
class CQorMultiTreeView::GateOpen {
public:
    explicit GateOpen(CQorMultiTreeView& view) : view_(view) { view_.gateOpen_ = true; }
    ~GateOpen() { view_.gateOpen_ = false; }
    GateOpen(const GateOpen&) = delete;
    GateOpen& operator=(const GateOpen&) = delete;

private:
    CQorMultiTreeView& view_;
};

CQorMultiTreeView::CQorMultiTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Every row is one line of text beside a fixed-size image: the view need not ask each row's size.
    setUniformRowHeights(true);
    connect(this, &QTreeView::collapsed, this, &CQorMultiTreeView::Collapsing);
}

CQorMultiTreeView::~CQorMultiTreeView() {
    if (auto* gate = dynamic_cast<SelectionGate*>(selectionModel()))
        gate->Forget();
}

void CQorMultiTreeView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    QItemSelectionModel* made = selectionModel();
    auto* gate = new SelectionGate(*this, model);
    gate->setParent(this);
    setSelectionModel(gate);
    delete made;
}

// --- Selection ---

bool CQorMultiTreeView::SetItemSelected(const QModelIndex& index, bool selected) {
    if (!index.isValid() || selectionModel() == nullptr)
        return false;
    if (IsItemSelected(index) != selected) {
        const GateOpen open(*this);
        selectionModel()->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                            QItemSelectionModel::Rows);
    }
    return true;
}

void CQorMultiTreeView::SetItemsSelected(const std::vector<QModelIndex>& indexes, bool selected) {
    if (selectionModel() == nullptr)
        return;
    // One change of the selection model for all: row by row, each change compares the whole
    // selection before and after, which grows with the square of a large selection.
    QItemSelection selection;
    // Looked up in sorted lists: the selection model's own test walks every selected range, once per
    // row. Standard containers: a Qt hash that finds no memory for an insertion ends the program,
    // where a tree filled inside a word must let the word be refused.
    const QModelIndexList now = selectionModel()->selectedIndexes();
    std::vector<QModelIndex> on(now.begin(), now.end());
    std::sort(on.begin(), on.end());
    std::set<QModelIndex> seen;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || std::binary_search(on.begin(), on.end(), index) == selected ||
            !seen.insert(index).second)
            continue;
        selection.select(index, index);
    }
    const auto changing = seen.size();
    if (changing == 0)
        return;
    const GateOpen open(*this);
    // Deselecting every selected row is a plain clear.
    if (!selected && changing == on.size())
        selectionModel()->clearSelection();
    else
        selectionModel()->select(selection, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                QItemSelectionModel::Rows);
}

bool CQorMultiTreeView::SelectItem(const QModelIndex& index) {
    return SetItemSelected(index, true);
}

bool CQorMultiTreeView::FocusItem(const QModelIndex& index) {
    if (selectionModel() == nullptr)
        return false;
    if (!index.isValid()) {
        const bool had = currentIndex().isValid();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return had;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return currentIndex() == index;
}

bool CQorMultiTreeView::IsItemSelected(const QModelIndex& index) const {
    return index.isValid() && selectionModel() != nullptr && selectionModel()->isSelected(index);
}

bool CQorMultiTreeView::IsVisibleItem(const QModelIndex& index) const {
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        if (!isExpanded(parent))
            return false;
    return true;
}

std::vector<int> CQorMultiTreeView::PathOf(const QModelIndex& index) {
    std::vector<int> path;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        path.push_back(at.row());
    std::reverse(path.begin(), path.end());
    return path;
}

// From the selection model rather than a walk over the visible rows: its few selected rows are
// sorted in microseconds.
std::vector<QModelIndex> CQorMultiTreeView::GetSelectedList() const {
    std::vector<std::pair<std::vector<int>, QModelIndex>> placed;
    if (selectionModel() == nullptr)
        return {};
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        if (index.column() != 0 || !IsVisibleItem(index))
            continue;
        placed.emplace_back(PathOf(index), index);
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QModelIndex> list;
    list.reserve(placed.size());
    for (auto& [path, index] : placed)
        list.push_back(index);
    return list;
}

QModelIndex CQorMultiTreeView::GetFirstSelectedItem() const {
    const std::vector<QModelIndex> list = GetSelectedList();
    return list.empty() ? QModelIndex() : list.front();
}

QModelIndex CQorMultiTreeView::FirstVisible() const {
    return model() != nullptr ? model()->index(0, 0, rootIndex()) : QModelIndex();
}

QModelIndex CQorMultiTreeView::NextVisible(const QModelIndex& index) const {
    if (!index.isValid() || model() == nullptr)
        return {};
    if (isExpanded(index) && model()->rowCount(index) > 0)
        return model()->index(0, 0, index);
    for (QModelIndex at = index; at.isValid() && at != rootIndex(); at = at.parent()) {
        const QModelIndex next = at.siblingAtRow(at.row() + 1);
        if (next.isValid())
            return next;
    }
    return {};
}

void CQorMultiTreeView::SelectAll(bool select) {
    if (select) {
        std::vector<QModelIndex> rows;
        for (QModelIndex index = FirstVisible(); index.isValid(); index = NextVisible(index))
            rows.push_back(index);
        SetItemsSelected(rows, true);
        return;
    }
    SetItemsSelected(GetSelectedList(), false);
    FocusItem(QModelIndex());
}

void CQorMultiTreeView::DeselectAllBut(const QModelIndex& keep) {
    std::vector<QModelIndex> rows = GetSelectedList();
    rows.erase(std::remove(rows.begin(), rows.end(), keep), rows.end());
    SetItemsSelected(rows, false);
}

// Only the rows of the run and the rows selected now can change, visited in the order a walk from
// the top would meet them.
void CQorMultiTreeView::SelectRange(const QModelIndex& first, const QModelIndex& last, bool only) {
    const auto shown = [this](const QModelIndex& index) {
        return index.isValid() && index.model() == model() && IsVisibleItem(index);
    };
    QModelIndex start = shown(first) ? first : (shown(last) ? last : QModelIndex());
    // Without its other edge in sight the run goes on to the last row.
    QModelIndex end = shown(first) && shown(last) ? last : QModelIndex();
    if (end.isValid() && PathOf(end) < PathOf(start))
        std::swap(start, end);
    const std::vector<QModelIndex> selected = only ? GetSelectedList() : std::vector<QModelIndex>();
    std::vector<QModelIndex> deselect;
    std::vector<QModelIndex> select;
    size_t next = 0;
    if (start.isValid()) {
        const std::vector<int> startPath = PathOf(start);
        for (; next < selected.size() && PathOf(selected[next]) < startPath; ++next)
            deselect.push_back(selected[next]);
        for (QModelIndex index = start; index.isValid(); index = NextVisible(index)) {
            select.push_back(index);
            if (index == end)
                break;
        }
        if (end.isValid()) {
            const std::vector<int> endPath = PathOf(end);
            while (next < selected.size() && !(endPath < PathOf(selected[next])))
                ++next;
        } else {
            next = selected.size();
        }
    }
    for (; next < selected.size(); ++next)
        deselect.push_back(selected[next]);
    SetItemsSelected(deselect, false);
    SetItemsSelected(select, true);
}

void CQorMultiTreeView::SetAlwaysShowSelection(bool always) {
    QPalette look = palette();
    const QPalette base = QApplication::palette(this);
    look.setColor(QPalette::Inactive, QPalette::Highlight,
                  base.color(always ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
    look.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  base.color(always ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    setPalette(look);
}

// --- Look ---

bool CQorMultiTreeView::IsItemBold(const QModelIndex& index) const {
    return index.isValid() && index.data(Qt::FontRole).value<QFont>().bold();
}

int64_t CQorMultiTreeView::GetItemColor(const QModelIndex& index) const {
    const QVariant brush = index.isValid() ? index.data(Qt::ForegroundRole) : QVariant();
    if (!brush.isValid())
        return -1;
    const QColor c = brush.value<QBrush>().color();
    return static_cast<int64_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// --- Input ---

bool CQorMultiTreeView::OnExpandButton(const QModelIndex& index, const QPoint& at) const {
    return at.x() < visualRect(index).left();
}

void CQorMultiTreeView::KeepClick() {
    // The selected ranges, not a row per selected row: a large selection is kept in a few.
    clickSelection_ = selectionModel() != nullptr ? selectionModel()->selection() : QItemSelection();
    clickCaret_ = currentIndex();
    clickAnchor_ = anchor_;
}

void CQorMultiTreeView::PutBackClick() {
    EndTracking();
    anchor_ = clickAnchor_;
    if (selectionModel() == nullptr)
        return;
    {
        const GateOpen open(*this);
        selectionModel()->select(clickSelection_, QItemSelectionModel::ClearAndSelect);
    }
    FocusItem(clickCaret_);
}

template <typename Click> void CQorMultiTreeView::AsClick(const Click& click) {
    try {
        click();
    } catch (const std::bad_alloc&) {
        PutBackClick();
        throw;
    }
}

void CQorMultiTreeView::mousePressEvent(QMouseEvent* event) {
    const bool tracks = (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
                        indexAt(event->position().toPoint()).isValid();
    // A press that may begin a click keeps the selection as it found it, for a click refused on the way.
    if (!tracks) {
        Press(event);
        return;
    }
    KeepClick();
    AsClick([&] { Press(event); });
}

void CQorMultiTreeView::Press(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    if ((!left && !right) || (index.isValid() && OnExpandButton(index, at))) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (!index.isValid())
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    if (left) {
        if (!shift) {
            if (ctrl) {
                anchor_ = QPersistentModelIndex();
            } else {
                if (!IsItemSelected(index))
                    DeselectAllBut(index);
                SetItemSelected(index, true);
                FocusItem(index);
                anchor_ = QPersistentModelIndex();
            }
        } else {
            if (!anchor_.isValid())
                anchor_ = currentIndex();
            SelectRange(anchor_.isValid() ? QModelIndex(anchor_) : index, index, !ctrl);
            FocusItem(index);
        }
    } else {
        if (ctrl || shift) {
            if (ctrl && !shift)
                anchor_ = index;
        } else {
            if (!IsItemSelected(index))
                DeselectAllBut(index);
            SetItemSelected(index, true);
            FocusItem(index);
        }
    }
    pressed_ = index;
    tracking_ = true;
    pressButton_ = event->button();
    pressModifiers_ = mods;
    pressAt_ = at;
    event->accept();
}

void CQorMultiTreeView::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    AsClick([&] { Move(event); });
}

void CQorMultiTreeView::Move(QMouseEvent* event) {
    const QPoint delta = event->position().toPoint() - pressAt_;
    const int threshold = QApplication::startDragDistance();
    if (std::abs(delta.x()) <= threshold && std::abs(delta.y()) <= threshold)
        return;
    const QModelIndex index = pressed_;
    const bool right = pressButton_ == Qt::RightButton;
    EndTracking();
    SetItemSelected(index, true);
    FocusItem(index);
    // Qt's own drag machinery stays out: the owner hears the start and tracks the drag itself.
    if (index.isValid() && (dragDropMode() != QAbstractItemView::NoDragDrop || dragEnabled()))
        emit Notify(right ? kBeginRightDrag : kBeginDrag, index);
}

void CQorMultiTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (!tracking_) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    AsClick([&] { Release(event); });
}

void CQorMultiTreeView::Release(QMouseEvent* event) {
    const QModelIndex index = pressed_;
    const bool right = pressButton_ == Qt::RightButton;
    const Qt::KeyboardModifiers mods = pressModifiers_;
    EndTracking();
    // The row went while the button was down (the tree was built again): nothing was clicked.
    if (!index.isValid()) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    if (!right && (mods & Qt::ShiftModifier) == 0) {
        if ((mods & Qt::ControlModifier) != 0) {
            SetItemSelected(index, !IsItemSelected(index));
            FocusItem(index);
        } else {
            DeselectAllBut(index);
            SetItemSelected(index, true);
            FocusItem(index);
        }
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    emit Notify(right ? kRightClick : kClick, index);
    event->accept();
}

// The owner hears a double click on a row (doubleClicked) whatever the press did before it; a row
// with children also opens or closes.
void CQorMultiTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || event->button() != Qt::LeftButton || OnExpandButton(index, at)) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    EndTracking();
    const QPersistentModelIndex kept(index);
    emit doubleClicked(index);
    if (kept.isValid() && model()->rowCount(kept) > 0)
        setExpanded(kept, !isExpanded(kept));
    event->accept();
}

void CQorMultiTreeView::EndTracking() {
    pressed_ = QPersistentModelIndex();
    tracking_ = false;
    pressButton_ = Qt::NoButton;
}

void CQorMultiTreeView::keyPressEvent(QKeyEvent* event) {
    const bool up = event->key() == Qt::Key_Up;
    if (!up && event->key() != Qt::Key_Down) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const QModelIndex caret = currentIndex();
    if (!anchor_.isValid())
        anchor_ = caret;
    QModelIndex target = !caret.isValid() ? FirstVisible() : (up ? indexAbove(caret) : indexBelow(caret));
    if (!target.isValid())
        target = caret;
    if (!ctrl && !shift) {
        anchor_ = QPersistentModelIndex();
        DeselectAllBut(QModelIndex());
        if (target.isValid()) {
            FocusItem(target);
            SetItemSelected(target, true);
        }
    } else if (shift) {
        SelectRange(anchor_.isValid() ? QModelIndex(anchor_) : target, target, true);
        FocusItem(target);
    } else {
        FocusItem(target);
    }
    if (target.isValid())
        scrollTo(target);
    event->accept();
}

// A branch that closes takes the selection from the rows inside it; the caret inside it goes too,
// unless the branch's own row is selected.
void CQorMultiTreeView::Collapsing(const QModelIndex& index) {
    if (!index.isValid() || selectionModel() == nullptr)
        return;
    const auto inside = [&index](QModelIndex at) {
        for (at = at.parent(); at.isValid(); at = at.parent())
            if (at == index)
                return true;
        return false;
    };
    std::vector<QModelIndex> deselect;
    for (const QModelIndex& selected : selectionModel()->selectedIndexes())
        if (inside(selected))
            deselect.push_back(selected);
    SetItemsSelected(deselect, false);
    if (inside(currentIndex()) && !IsItemSelected(index))
        FocusItem(QModelIndex());
}
