/*
 * Serves a two-level tree to a Qt view straight from a vector of nodes, without an item object per
 * row. An index's internal id tells its level and, for a surface row, its node; index, parent,
 * rowCount and data rest on that encoding. Fill replaces the nodes inside a model reset and builds
 * a sorted table of ids, which FindSurface searches to get back to a row. Show then changes one
 * surface row in place and announces its changed cells.
 */
#include "editors/shader/QorSurfaceMaterialsModel.h"

#include <algorithm>

namespace {

constexpr const char* kHeaders[QorSurfaceMaterialsModel::kColumnCount] = {
    "Node/Surface Name", "Material", "Displacement Shader", "Surface Shader", "Media Shader",
};

// A node row's index carries 0; a surface row's carries its node's row + 1.
constexpr quintptr kNodeRow = 0;

} // namespace

QorSurfaceMaterialsModel::QorSurfaceMaterialsModel(QString none, QObject* parent)
    : QAbstractItemModel(parent), none_(std::move(none)) {}

QModelIndex QorSurfaceMaterialsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumnCount)
        return {};
    if (!parent.isValid())
        return row < static_cast<int>(nodes_.size()) ? createIndex(row, column, kNodeRow) : QModelIndex();
    // A surface row has no children, so a parent that is not a node row gives an invalid index.
    if (parent.internalId() != kNodeRow || parent.row() >= static_cast<int>(nodes_.size()))
        return {};
    const Node& node = nodes_[static_cast<size_t>(parent.row())];
    if (row >= static_cast<int>(node.surfaces.size()))
        return {};
    // For example, surface 2 of node 0 carries id 1, and parent takes the 1 off again to reach
    // node row 0.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex QorSurfaceMaterialsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kNodeRow)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kNodeRow);
}

int QorSurfaceMaterialsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return static_cast<int>(nodes_.size());
    if (parent.internalId() != kNodeRow)
        return 0;
    return static_cast<int>(nodes_[static_cast<size_t>(parent.row())].surfaces.size());
}

int QorSurfaceMaterialsModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant QorSurfaceMaterialsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool surfaceRow = index.internalId() != kNodeRow;
    // A surface row with internal id 3 and row 1 reads nodes_[2].surfaces[1]; a node row uses its
    // own row number.
    const Node& node = nodes_[static_cast<size_t>(surfaceRow ? index.internalId() - 1 : index.row())];
    const Surface* surface = surfaceRow ? &node.surfaces[static_cast<size_t>(index.row())] : nullptr;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return surface != nullptr ? surface->name : node.name;
        // Columns 1 to 4 read shown[0] to shown[3], as the name in column 0 is kept apart.
        return surface != nullptr ? surface->shown[static_cast<size_t>(column - 1)] : none_;
    case kNodeRole:
        return column == 0 ? QVariant(node.id) : QVariant();
    case kSurfaceRole:
        return column == 0 ? QVariant(surface != nullptr ? surface->id : -1) : QVariant();
    default:
        return {};
    }
}

QVariant QorSurfaceMaterialsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return QString::fromUtf8(kHeaders[section]);
}

Qt::ItemFlags QorSurfaceMaterialsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void QorSurfaceMaterialsModel::Fill(std::vector<Node> nodes) {
    beginResetModel();
    nodes_ = std::move(nodes);
    // The table holds row numbers, so it must be rebuilt together with nodes_, before the reset
    // ends and the view asks again.
    surfaceRows_.clear();
    for (size_t n = 0; n < nodes_.size(); ++n)
        for (size_t s = 0; s < nodes_[n].surfaces.size(); ++s)
            surfaceRows_.push_back(
                {{nodes_[n].id, nodes_[n].surfaces[s].id}, {static_cast<int>(n), static_cast<int>(s)}});
    std::sort(surfaceRows_.begin(), surfaceRows_.end());
    endResetModel();
}

void QorSurfaceMaterialsModel::Show(const QModelIndex& surfaceRow, Shown shown) {
    if (!surfaceRow.isValid() || surfaceRow.internalId() == kNodeRow)
        return;
    nodes_[static_cast<size_t>(surfaceRow.internalId() - 1)].surfaces[static_cast<size_t>(surfaceRow.row())].shown =
        std::move(shown);
    // Column 0 is left out because the name and ids do not change here.
    emit dataChanged(surfaceRow.siblingAtColumn(1), surfaceRow.siblingAtColumn(kColumnCount - 1),
                     {Qt::DisplayRole, Qt::EditRole});
}

QModelIndex QorSurfaceMaterialsModel::FindSurface(int32_t nodeId, int32_t surfaceId) const {
    const std::pair<int32_t, int32_t> key(nodeId, surfaceId);
    // The comparison looks at the ids alone, as the wanted key has no row numbers. If the pair is
    // missing, the search stops at a later pair or the end, hence the test below.
    const auto found = std::lower_bound(surfaceRows_.begin(), surfaceRows_.end(), key,
                                        [](const auto& entry, const auto& wanted) { return entry.first < wanted; });
    if (found == surfaceRows_.end() || found->first != key)
        return {};
    return index(found->second.second, 0, index(found->second.first, 0));
}
