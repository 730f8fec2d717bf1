#pragma once

#include "commands/QorAnimationChannels.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

// The animation editor's channel tree as an item model over the engine's channel listing: rows are
// plain records of the listing, and texts, images, colours and fonts are made only when a view asks
// for a row it shows. One column. Each row's internal id is its place in a breadth-first table,
// where the children of a row lie next to each other.
class QorChannelTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The data role holding a row's image index, as the editor's tree items hold it.
    static constexpr int kImageRole = Qt::UserRole + 10;

    // image: the icon of an image index.
    explicit QorChannelTreeModel(std::function<QIcon(int32_t)> image, QObject* parent = nullptr);
    ~QorChannelTreeModel() override;

    // Lists the tree anew; no row is bold afterwards.
    void Reset(QorChannelTreeItem root);
    const QorChannelTreeItem* ItemAt(const QModelIndex& index) const;
    // The channel of a row; kNone for other rows.
    QorChannelHandle ChannelOf(const QModelIndex& index) const;
    // The row of a channel, or an invalid index.
    QModelIndex IndexOf(const QorChannelHandle& channel) const;
    // The active channel's row is shown bold; an unlisted channel makes none bold.
    void SetBoldChannel(const QorChannelHandle& channel);
    // Takes the channel's row out of the tree, as the editor drops a channel whose keys are all
    // gone; the other rows keep their places, expanded state and selection. False when the channel
    // is not listed.
    bool RemoveChannel(const QorChannelHandle& channel);
    // How many channels are listed.
    int GetChannelCount() const { return static_cast<int>(channels_.size()); }
    // Every row, parents before children, in the listing's order.
    int GetRowTotal() const { return static_cast<int>(rows_.size()) - removed_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        const QorChannelTreeItem* item = nullptr;
        // Place of the parent in the table (-1 at the top) and of the row among its siblings.
        int32_t parent = -1;
        int32_t row = 0;
        // Place of the first child in the table, and how many children are listed.
        int32_t firstChild = 0;
        int32_t childCount = 0;
    };

    // The row and the rows inside it leave the table; their places stay empty.
    void Forget(int32_t place);

    QModelIndex IndexOfRow(int32_t place) const;

    std::function<QIcon(int32_t)> image_;
    QorChannelTreeItem root_;
    // The top row (the listing's root) is row 0 of the table.
    std::vector<Row> rows_;
    // A standard map: a Qt hash that finds no memory for an insertion ends the program, where a
    // listing made inside a word must let the word be refused.
    struct ChannelHash {
        size_t operator()(const QorChannelHandle& handle) const;
    };
    using Channels = std::unordered_map<QorChannelHandle, int32_t, ChannelHash>;
    Channels channels_;
    int32_t bold_ = -1;
    // Places emptied by RemoveChannel.
    int32_t removed_ = 0;
};

size_t qHash(const QorChannelHandle& handle, size_t seed = 0);
