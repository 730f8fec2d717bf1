/*
 * Presents a tree of channel items to Qt views through a flat table of rows, where a row's place
 * in the table is also the internal id of its model index. Reset lays the table out so that a
 * row's children lie side by side, which lets index, parent and rowCount work by arithmetic
 * instead of walking the items. A map from channel handle to place serves the lookups by channel
 * and has to change together with the table. Removing a channel shifts its later siblings and
 * blanks places but never shortens the table, so the ids of other rows stay good.
 */
#include "editors/animation/QorChannelTreeModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>

#include <new>
#include <utility>

size_t qHash(const QorChannelHandle& handle, size_t seed) {
    return qHashMulti(seed, handle.owner, handle.id, handle.sub, handle.part, handle.track);
}

size_t QorChannelTreeModel::ChannelHash::operator()(const QorChannelHandle& handle) const {
    return qHash(handle);
}

QorChannelTreeModel::QorChannelTreeModel(std::function<QIcon(int32_t)> image, QObject* parent)
    : QAbstractItemModel(parent), image_(std::move(image)) {}

QorChannelTreeModel::~QorChannelTreeModel() = default;

// The new rows are built aside, so that running out of memory leaves the listing as it was and the
// reset is never begun without its end: between the two the model itself allocates nothing.
void QorChannelTreeModel::Reset(QorChannelTreeItem root) {
    // A top item with children A and B, where A has three children, gives place 0 with firstChild
    // 1 and count 2, A at place 1 with firstChild 3, and B at place 2 with firstChild 6 and count
    // 0.
    std::vector<Row> rows;
    Channels channels;
    // The rows point into root's children, whose places stay as root moves into root_; the top row
    // points at root_ itself once it is there.
    rows.push_back({&root, -1, 0, 0, 0});
    // Breadth first: the children of each row are appended together, so a row's children are the
    // table's places firstChild .. firstChild + count - 1.
    for (size_t place = 0; place < rows.size(); ++place) {
        // The item pointer is copied out because the push_back below may move the rows themselves.
        const QorChannelTreeItem* item = rows[place].item;
        rows[place].firstChild = static_cast<int32_t>(rows.size());
        rows[place].childCount = static_cast<int32_t>(item->children.size());
        if (item->isChannel)
            channels.insert_or_assign(item->handle, static_cast<int32_t>(place));
        for (size_t i = 0; i < item->children.size(); ++i)
            rows.push_back({&item->children[i], static_cast<int32_t>(place), static_cast<int32_t>(i), 0, 0});
    }
    try {
        beginResetModel();
    } catch (const std::bad_alloc&) {
        // A view that ran out of memory hearing of the reset hears it end, on the rows it had.
        endResetModel();
        throw;
    }
    // This frees the items the old rows_ still point at, so nothing may ask the model for a row
    // until the swap below.
    root_ = std::move(root);
    rows.front().item = &root_;
    rows_.swap(rows);
    channels_.swap(channels);
    // The bold row was a place in the old table; the caller has to name the bold channel again
    // after a reset.
    bold_ = -1;
    removed_ = 0;
    endResetModel();
}

const QorChannelTreeItem* QorChannelTreeModel::ItemAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() >= rows_.size())
        return nullptr;
    // Null for a place that a removal has blanked.
    return rows_[index.internalId()].item;
}

QorChannelHandle QorChannelTreeModel::ChannelOf(const QModelIndex& index) const {
    const QorChannelTreeItem* item = ItemAt(index);
    return item != nullptr && item->isChannel ? item->handle : QorChannelHandle{};
}

QModelIndex QorChannelTreeModel::IndexOf(const QorChannelHandle& channel) const {
    const auto found = channels_.find(channel);
    return found != channels_.end() ? IndexOfRow(found->second) : QModelIndex();
}

// A channel that is not listed clears the bold row.
void QorChannelTreeModel::SetBoldChannel(const QorChannelHandle& channel) {
    const auto found = channels_.find(channel);
    const int32_t bold = found != channels_.end() ? found->second : -1;
    if (bold == bold_)
        return;
    const int32_t was = bold_;
    // Set before the signals, since a view may ask for the font while it handles them.
    bold_ = bold;
    for (int32_t place : {was, bold}) {
        if (place >= 0) {
            const QModelIndex at = IndexOfRow(place);
            emit dataChanged(at, at, {Qt::FontRole});
        }
    }
}

// Only the row goes: the item stays in root_ until the next Reset. The top row, having no parent,
// is refused.
bool QorChannelTreeModel::RemoveChannel(const QorChannelHandle& channel) {
    const auto found = channels_.find(channel);
    if (found == channels_.end() || rows_[static_cast<size_t>(found->second)].parent < 0)
        return false;
    // Copied out because Forget erases the map entry that found points to.
    const int32_t place = found->second;
    const int32_t parent = rows_[static_cast<size_t>(place)].parent;
    const int32_t row = rows_[static_cast<size_t>(place)].row;
    beginRemoveRows(IndexOfRow(parent), row, row);
    Forget(place);
    // The later siblings move up one place, so that the children of a row stay side by side.
    Row& owner = rows_[static_cast<size_t>(parent)];
    // With firstChild 3 and count 3, removing place 4 copies place 5 into 4, turns its row 2 into
    // 1, blanks place 5 and leaves a count of 2.
    const int32_t last = owner.firstChild + owner.childCount - 1;
    for (int32_t at = place; at < last; ++at) {
        Row& moved = rows_[static_cast<size_t>(at)];
        moved = rows_[static_cast<size_t>(at) + 1];
        --moved.row;
        if (moved.item->isChannel)
            channels_[moved.item->handle] = at;
        if (bold_ == at + 1)
            bold_ = at;
        // The moved row's children keep their own places and only learn their parent's new one.
        for (int32_t child = moved.firstChild; child < moved.firstChild + moved.childCount; ++child)
            rows_[static_cast<size_t>(child)].parent = at;
    }
    rows_[static_cast<size_t>(last)] = Row{};
    --owner.childCount;
    endRemoveRows();
    return true;
}

// Blanks a row and everything below it, children first, because the row's own firstChild and
// childCount are needed to find them.
void QorChannelTreeModel::Forget(int32_t place) {
    Row& gone = rows_[static_cast<size_t>(place)];
    for (int32_t child = gone.firstChild; child < gone.firstChild + gone.childCount; ++child)
        Forget(child);
    if (gone.item->isChannel)
        channels_.erase(gone.item->handle);
    if (bold_ == place)
        bold_ = -1;
    gone = Row{};
    ++removed_;
}

QModelIndex QorChannelTreeModel::IndexOfRow(int32_t place) const {
    if (place < 0 || static_cast<size_t>(place) >= rows_.size())
        return {};
    return createIndex(rows_[static_cast<size_t>(place)].row, 0, static_cast<quintptr>(place));
}

QModelIndex QorChannelTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || rows_.empty())
        return {};
    // The top item is itself a visible row, the single one under the invalid index.
    if (!parent.isValid())
        return row == 0 ? IndexOfRow(0) : QModelIndex();
    if (parent.model() != this || parent.internalId() >= rows_.size())
        return {};
    const Row& owner = rows_[parent.internalId()];
    if (owner.item == nullptr || row >= owner.childCount)
        return {};
    return IndexOfRow(owner.firstChild + row);
}

QModelIndex QorChannelTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.model() != this || child.internalId() >= rows_.size())
        return {};
    // The top row's parent is -1, which IndexOfRow turns into the invalid index Qt expects.
    return IndexOfRow(rows_[child.internalId()].parent);
}

int QorChannelTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return rows_.empty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    return ItemAt(parent) != nullptr ? rows_[parent.internalId()].childCount : 0;
}

int QorChannelTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant QorChannelTreeModel::data(const QModelIndex& index, int role) const {
    const QorChannelTreeItem* item = ItemAt(index);
    if (item == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(item->text);
    case Qt::DecorationRole:
        return image_ ? image_(item->image) : QIcon();
    case kImageRole:
        return item->image;
    // For example, 0x00FF8000 gives red 0, green 128 and blue 255.
    case Qt::ForegroundRole:
        // 0x00BBGGRR, black for every row but a channel.
        return QBrush(QColor(static_cast<int>(item->color & 0xFF), static_cast<int>((item->color >> 8) & 0xFF),
                             static_cast<int>((item->color >> 16) & 0xFF)));
    case Qt::FontRole: {
        // Other rows return no font, which leaves the choice to the view.
        if (bold_ < 0 || index.internalId() != static_cast<quintptr>(bold_))
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}
