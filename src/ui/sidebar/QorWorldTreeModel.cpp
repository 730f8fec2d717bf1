/*
 * Flattens the world's node tree into one table and answers questions about the tree's shape from
 * that table alone. Rebuild fills it; every valid index carries its row's place in the table as
 * internal id and is made in IndexOfPlace. Names, icons and colours are looked up in the live
 * world by node id, so a node removed since the last Rebuild keeps its row but has no text. The
 * highlight is kept as a place too, which is why Rebuild drops it.
 */
#include "ui/sidebar/QorWorldTreeModel.h"

#include "engine/QorGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QColor>
#include <QString>

#include <algorithm>

QorWorldTreeModel::QorWorldTreeModel(QorGlobal& global, QObject* parent)
    : QAbstractItemModel(parent), global_(global) {}

QorWorldTreeModel::~QorWorldTreeModel() = default;

void QorWorldTreeModel::Rebuild() {
    beginResetModel();
    rows_.clear();
    placeOf_.clear();
    highlight_ = -1;
    const QorWorld* world = global_.GetWorld();
    if (world != nullptr && world->GetRoot() != nullptr) {
        // Sized by the world's next id so that the table seldom has to grow; the resize in the
        // loop covers an id beyond it.
        placeOf_.assign(static_cast<size_t>(std::max(world->GetNextId(), 0)), -1);
        rows_.reserve(static_cast<size_t>(std::max(world->GetNodeCount(false), 0)) + 1);
        // The nodes of the rows, in step with the table while it is built.
        std::vector<const QorWorldNode*> nodes{world->GetRoot()};
        rows_.push_back({world->GetRoot()->GetId(), -1, 0, 0, 0});
        // The table is its own work queue: the loop goes on until no row adds children. A root
        // with children A and B fills places 0, 1 and 2; A's children then start at place 3 and
        // B's follow them.
        for (size_t place = 0; place < rows_.size(); ++place) {
            // Refers to the node itself, not to the slot in nodes, so it stays good when nodes
            // grows below.
            const QorWorldNode& node = *nodes[place];
            const auto id = static_cast<size_t>(node.GetId());
            if (id >= placeOf_.size())
                placeOf_.resize(id + 1, -1);
            placeOf_[id] = static_cast<int32_t>(place);
            const auto first = static_cast<int32_t>(rows_.size());
            int32_t count = 0;
            for (int i = 0; i < node.GetChildCount(); ++i) {
                const QorWorldNode* child = node.GetChild(i);
                // A skipped child takes no row number, and as it never enters the table, its whole
                // subtree stays out as well.
                if (child == nullptr || child->IsNotListed() || child->IsHidden())
                    continue;
                rows_.push_back({child->GetId(), static_cast<int32_t>(place), count++, 0, 0});
                nodes.push_back(child);
            }
            // Reached through the place again because push_back may have moved the rows. Without
            // children, first is merely the end of the table, and a childCount of 0 keeps it from
            // being used.
            rows_[place].firstChild = first;
            rows_[place].childCount = count;
        }
    }
    endResetModel();
}

// Place -1 gives the invalid index, so callers pass the root's parent, a node without a row or an
// absent highlight without a test of their own.
QModelIndex QorWorldTreeModel::IndexOfPlace(int32_t place) const {
    if (place < 0 || static_cast<size_t>(place) >= rows_.size())
        return {};
    return createIndex(rows_[static_cast<size_t>(place)].row, 0, static_cast<quintptr>(place));
}

QModelIndex QorWorldTreeModel::RootIndex() const {
    return IndexOfPlace(0);
}

QModelIndex QorWorldTreeModel::IndexOfNode(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= placeOf_.size())
        return {};
    return IndexOfPlace(placeOf_[static_cast<size_t>(id)]);
}

int32_t QorWorldTreeModel::NodeIdOf(const QModelIndex& index) const {
    // The model is compared first because an internal id is a place only in this model's indexes;
    // the bound turns away an index kept from a longer table.
    if (!index.isValid() || index.model() != this || index.internalId() >= rows_.size())
        return -1;
    return rows_[index.internalId()].id;
}

const QorWorldNode* QorWorldTreeModel::NodeAt(const QModelIndex& index) const {
    const int32_t id = NodeIdOf(index);
    const QorWorld* world = global_.GetWorld();
    return id >= 0 && world != nullptr ? world->FindNode(id) : nullptr;
}

void QorWorldTreeModel::ForEachRow(const std::function<void(const QModelIndex&, const QorWorldNode&)>& visit) const {
    const QorWorld* world = global_.GetWorld();
    if (world == nullptr)
        return;
    for (size_t place = 0; place < rows_.size(); ++place)
        if (const QorWorldNode* node = world->FindNode(rows_[place].id))
            visit(IndexOfPlace(static_cast<int32_t>(place)), *node);
}

void QorWorldTreeModel::SetHighlight(const QModelIndex& index, const QBrush& brush) {
    const int32_t place = NodeIdOf(index) >= 0 ? static_cast<int32_t>(index.internalId()) : -1;
    if (place == highlight_)
        return;
    // The new place is stored before the signals go out, so a view that asks at once for the old
    // row's background already gets none.
    const int32_t was = highlight_;
    highlight_ = place;
    highlightBrush_ = brush;
    for (const int32_t changed : {was, place}) {
        if (changed >= 0) {
            const QModelIndex at = IndexOfPlace(changed);
            emit dataChanged(at, at, {Qt::BackgroundRole});
        }
    }
}

QModelIndex QorWorldTreeModel::GetHighlight() const {
    return IndexOfPlace(highlight_);
}

QModelIndex QorWorldTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || rows_.empty())
        return {};
    if (!parent.isValid())
        return row == 0 ? IndexOfPlace(0) : QModelIndex();
    if (NodeIdOf(parent) < 0)
        return {};
    const Row& owner = rows_[parent.internalId()];
    // Siblings lie side by side: with firstChild 3, row 2 is place 5.
    return row < owner.childCount ? IndexOfPlace(owner.firstChild + row) : QModelIndex();
}

QModelIndex QorWorldTreeModel::parent(const QModelIndex& child) const {
    if (NodeIdOf(child) < 0)
        return {};
    return IndexOfPlace(rows_[child.internalId()].parent);
}

int QorWorldTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return rows_.empty() ? 0 : 1;
    if (parent.column() != 0 || NodeIdOf(parent) < 0)
        return 0;
    return rows_[parent.internalId()].childCount;
}

int QorWorldTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

Qt::ItemFlags QorWorldTreeModel::flags(const QModelIndex& index) const {
    return NodeIdOf(index) >= 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant QorWorldTreeModel::data(const QModelIndex& index, int role) const {
    // This role and the background need only the table, so they are answered before the node is
    // looked up.
    if (role == kNodeIdRole) {
        const int32_t id = NodeIdOf(index);
        return id >= 0 ? QVariant::fromValue<qlonglong>(id) : QVariant();
    }
    if (role == Qt::BackgroundRole)
        return highlight_ >= 0 && NodeIdOf(index) >= 0 && index.internalId() == static_cast<quintptr>(highlight_)
                   ? QVariant(highlightBrush_)
                   : QVariant();
    const QorWorldNode* node = NodeAt(index);
    if (node == nullptr)
        return {};
    // The root is shown with icon code 0 and is not marked as constrained, whatever its node says.
    const bool root = index.internalId() == 0;
    const bool constrained = !root && node->GetConstraints().GetCount() > 0;
    switch (role) {
    case Qt::DisplayRole: {
        QString text = QString::fromUtf8(node->GetName().GetBuffer(), node->GetName().GetLength());
        if (constrained)
            text += QLatin1Char('*');
        return text;
    }
    case Qt::DecorationRole:
        return QorSideBarIcons::NodeIcon(root ? 0 : node->GetTypeCode());
    case Qt::ForegroundRole: {
        // Black, or the constrained colour (0x00BBGGRR).
        const int64_t color = constrained ? kConstrainedColor : 0;
        // The lowest byte is red: 0x000080 gives red 128, green 0 and blue 0.
        return QBrush(QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                             static_cast<int>((color >> 16) & 0xFF)));
    }
    case kSortRankRole:
        return node->GetSortRank();
    default:
        return {};
    }
}
