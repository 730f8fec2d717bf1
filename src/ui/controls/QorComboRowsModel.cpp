/*
 * Stores combo box rows as plain structs, each holding its text, the UTF-8 key made from it, the
 * user data and a rarely needed list for other roles. Two answers are worked out on demand and
 * remembered: whether the keys are in order, and a sorted index from integer data to row. Edits
 * only mark these stale, and the next IsOrdered or match call pays for the rebuild. Each path that
 * changes texts, data or row positions must therefore drop whichever answer it affects.
 */
#include "ui/controls/QorComboRowsModel.h"

#include <algorithm>
#include <iterator>

QorComboRowsModel::QorComboRowsModel(QObject* parent) : QAbstractListModel(parent) {}

QorComboRowsModel::~QorComboRowsModel() = default;

int QorComboRowsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant QorComboRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return row.text;
    if (role == Qt::UserRole)
        return row.data;
    // The list exists only once setData has stored some further role in this row.
    if (row.other != nullptr)
        for (const auto& [held, value] : *row.other)
            if (held == role)
                return value;
    return {};
}

bool QorComboRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || index.row() >= rowCount())
        return false;
    Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        row.text = value.toString();
        // The key has to follow the text, since ordering reads the key alone.
        row.key = row.text.toUtf8();
        ordered_ = Order::kUnknown;
    } else if (role == Qt::UserRole) {
        row.data = value;
        // The order depends on texts only, so new data makes just the id index stale.
        idsIndexed_ = false;
    } else {
        if (row.other == nullptr)
            row.other = std::make_unique<std::vector<std::pair<int, QVariant>>>();
        auto held =
            std::find_if(row.other->begin(), row.other->end(), [role](const auto& r) { return r.first == role; });
        // As an item model's item does, an invalid value takes the role away.
        if (!value.isValid()) {
            if (held != row.other->end())
                row.other->erase(held);
        } else if (held != row.other->end()) {
            held->second = value;
        } else {
            row.other->emplace_back(role, value);
        }
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags QorComboRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool QorComboRowsModel::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || row > rowCount() || count <= 0)
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    std::vector<Row> made(static_cast<size_t>(count));
    rows_.insert(rows_.begin() + row, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    // Marked stale before endInsertRows, whose signal may lead a listener straight back into match
    // or IsOrdered.
    Changed();
    endInsertRows();
    return true;
}

bool QorComboRowsModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    // Fewer rows may be in order where more were not.
    if (ordered_ == Order::kNo)
        ordered_ = Order::kUnknown;
    // Rows below the removed ones move up, so the row numbers held in the index no longer fit.
    idsIndexed_ = false;
    endRemoveRows();
    return true;
}

void QorComboRowsModel::InsertItems(int row, std::vector<Item> items) {
    if (items.empty())
        return;
    // Unlike insertRows, which refuses a bad position, this moves it to the nearest end: row 9 in
    // a list of 4 appends.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows(QModelIndex(), row, row + static_cast<int>(items.size()) - 1);
    std::vector<Row> made;
    made.reserve(items.size());
    for (auto& [text, data] : items) {
        Row& added = made.emplace_back();
        // The key is made first, because the next line moves the text away.
        added.key = text.toUtf8();
        added.text = std::move(text);
        added.data = std::move(data);
    }
    rows_.insert(rows_.begin() + row, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    Changed();
    endInsertRows();
}

void QorComboRowsModel::Changed() const {
    ordered_ = Order::kUnknown;
    idsIndexed_ = false;
}

bool QorComboRowsModel::IsOrdered() const {
    if (ordered_ == Order::kUnknown) {
        // Looks for a neighbour pair that falls. Equal keys pass, so "a", "c", "c" is in order and
        // "c", "a" is not; an empty list is in order too.
        const auto disorder =
            std::adjacent_find(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return b.key < a.key; });
        ordered_ = disorder == rows_.end() ? Order::kYes : Order::kNo;
    }
    return ordered_ == Order::kYes;
}

bool QorComboRowsModel::IndexIds() const {
    if (idsIndexed_)
        return idsUsable_;
    // Set before the walk so that a failure is remembered as well: later calls return false at
    // once until the data or rows change.
    idsIndexed_ = true;
    idsUsable_ = true;
    ids_.clear();
    ids_.reserve(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r) {
        const QVariant& data = rows_[r].data;
        if (!data.isValid())
            continue;
        // Qt compares numbers of other types by value, and some of them with strings; a walk answers those.
        if (data.typeId() != QMetaType::Int) {
            idsUsable_ = false;
            ids_.clear();
            return false;
        }
        ids_.emplace_back(data.toInt(), static_cast<int>(r));
    }
    // Pairs sort by id, then by row, so among duplicates the topmost row comes first.
    std::sort(ids_.begin(), ids_.end());
    return true;
}

QModelIndexList QorComboRowsModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                         Qt::MatchFlags flags) const {
    // The combo box's findData: the first row from the top whose data is that integer.
    const bool exact = (flags & Qt::MatchTypeMask) == Qt::MatchExactly && !(flags & Qt::MatchRecursive);
    // IndexIds comes last, so the index is built only for a search it could answer.
    if (role != Qt::UserRole || hits != 1 || !exact || start.row() != 0 || start.column() != 0 ||
        start.parent().isValid() || value.typeId() != QMetaType::Int || !IndexIds())
        return QAbstractListModel::match(start, role, value, hits, flags);
    const int id = value.toInt();
    // Row -1 sorts before any real row. With data 7, 3, 7 the index is (3,1), (7,0), (7,2);
    // searching for (7,-1) lands on (7,0), the first row from the top.
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), std::pair<int, int>(id, -1));
    if (found == ids_.end() || found->first != id)
        return {};
    return {index(found->second, 0)};
}
