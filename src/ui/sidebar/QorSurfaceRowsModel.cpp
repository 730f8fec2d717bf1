/*
 * Keeps its own copy of what each surface record shows, so drawing and sorting never touch the
 * records. Fill replaces all rows from a list, Refresh reads them again in place by id, and Sort
 * reorders them; Read is the step that the first two share. The copy does not follow the list by
 * itself, so a changed record shows only after Fill or Refresh. Refresh does not sort, so a
 * changed name can leave rows out of order until the next Sort.
 */
#include "ui/sidebar/QorSurfaceRowsModel.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "ui/sidebar/QorPageButtonIcons.h"

#include <QIcon>

#include <algorithm>
#include <numeric>

namespace {

struct SurfaceColumn {
    const char* title;
    bool centred;
};
constexpr SurfaceColumn kSurfaceColumns[QorSurfaceRowsModel::kColumnCount] = {
    {"ID", false},          {"Surface Name", false}, {"Material", false},   {"Soft Shading", true},
    {"Flip Normals", true}, {"Double Sided", true},  {"Show As Box", true},
};

// Pads a single digit to two, so 7 shows as 07; negative ids and those from 10 up are left as they
// are.
QString SurfaceNumber(int32_t id) {
    return id >= 0 && id < 10 ? QStringLiteral("0") + QString::number(id) : QString::number(id);
}

QByteArray RecordBytes(const QorString& text) {
    return QByteArray(text.GetBuffer(), text.GetLength());
}

// Names compare byte by byte as unsigned characters; QByteArray's order is that.
bool RowLess(const QorSurfaceRowsModel::Row& a, const QorSurfaceRowsModel::Row& b, int column) {
    switch (column) {
    case 0:
        return a.id < b.id;
    case 1:
        return a.name < b.name;
    // Sort lets only columns 0 to 2 through, so this is column 2.
    default:
        return a.material < b.material;
    }
}

} // namespace

QorSurfaceRowsModel::QorSurfaceRowsModel(const QorResourceManager& resources, QObject* parent)
    : QAbstractTableModel(parent), resources_(resources) {}

int QorSurfaceRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int QorSurfaceRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant QorSurfaceRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return SurfaceNumber(row.id);
        if (column == 1)
            return QString::fromUtf8(row.name);
        if (column == 2)
            return row.hasMaterial ? QString::fromUtf8(row.material) : QStringLiteral("---");
        // Columns 3 to 6 stand for bits 0 to 3: column 5 tests 1 << 2 = 4, the double sided bit
        // that Read sets.
        return (row.switches & (1u << (column - 3))) != 0 ? QStringLiteral("YES") : QStringLiteral("NO");
    case Qt::DecorationRole:
        return column == 0 ? QVariant(QorPageButtonIcons::SurfaceKindIcon(row.kind)) : QVariant();
    case Qt::TextAlignmentRole:
        return column >= 3 ? QVariant(int(Qt::AlignCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant QorSurfaceRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kSurfaceColumns[section].title);
    if (role == Qt::TextAlignmentRole)
        return int((kSurfaceColumns[section].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags QorSurfaceRowsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Leaves id and kind alone, as Refresh finds the record by the one and never repaints the icon
// drawn from the other. A negative material id is not looked up; it and an id without a resource
// both end as no material.
void QorSurfaceRowsModel::Read(Row& row, const QorSurfaceInfo& record) const {
    row.name = RecordBytes(record.GetName());
    const QorResource* material =
        record.GetMaterialId() >= 0 ? resources_.Find(record.GetMaterialId(), false) : nullptr;
    row.hasMaterial = material != nullptr;
    row.material = material != nullptr ? RecordBytes(material->GetName()) : QByteArray();
    row.switches = static_cast<uint8_t>((record.IsSmooth() ? 1 : 0) | (record.IsFlipNormals() ? 2 : 0) |
                                        (record.IsDoubleSided() ? 4 : 0) | (record.IsDisplayAsBox() ? 8 : 0));
}

void QorSurfaceRowsModel::Fill(const QorSurfaceInfoList* list) {
    // Rows out and rows in rather than a reset: a reset would give the columns their default widths.
    if (!rows_.empty()) {
        // The last row is worked out while rows_ is still full, and rows_ changes only between the
        // begin and end calls, because views act on both.
        beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
        rows_.clear();
        endRemoveRows();
    }
    const int count = list != nullptr ? list->GetCount() : 0;
    if (count == 0)
        return;
    // Filled on the side, so that rows_ stays empty until beginInsertRows has announced the new
    // rows.
    std::vector<Row> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QorSurfaceInfo& record = *list->GetAt(i);
        Row& row = rows[static_cast<size_t>(i)];
        row.id = record.GetId();
        row.kind = record.GetKind();
        Read(row, record);
    }
    beginInsertRows(QModelIndex(), 0, count - 1);
    rows_.swap(rows);
    endInsertRows();
}

void QorSurfaceRowsModel::Refresh(const QorSurfaceInfoList& list) {
    if (rows_.empty())
        return;
    for (Row& row : rows_) {
        const int32_t at = list.LastIndexOfId(row.id);
        if (const QorSurfaceInfo* record = at >= 0 ? list.GetAt(at) : nullptr)
            Read(row, *record);
    }
    // Column 0 is left out because Read changes nothing that it shows.
    emit dataChanged(index(0, 1), index(rowCount() - 1, kColumnCount - 1));
}

void QorSurfaceRowsModel::Sort(int column, bool ascending) {
    if (column < 0 || column >= kSortableColumns || rows_.size() < 2)
        return;
    // order[new row] = old row.
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // Descending order swaps the operands rather than negating the result: equal rows then still
    // count as not less, which stable_sort needs to keep their order.
    std::stable_sort(order.begin(), order.end(), [this, column, ascending](int a, int b) {
        const Row& left = rows_[static_cast<size_t>(a)];
        const Row& right = rows_[static_cast<size_t>(b)];
        return ascending ? RowLess(left, right, column) : RowLess(right, left, column);
    });
    bool moved = false;
    for (size_t i = 0; i < order.size() && !moved; ++i)
        moved = order[i] != static_cast<int>(i);
    if (!moved)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    // The inverse of order: with order {2, 0, 1}, old row 2 goes to row 0 and newRowOf is {1, 2,
    // 0}.
    std::vector<int> newRowOf(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    rows_.swap(sorted);
    // Read only after layoutAboutToBeChanged, since a selection model may make further persistent
    // indexes when it gets that signal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(index(newRowOf[static_cast<size_t>(old.row())], old.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
