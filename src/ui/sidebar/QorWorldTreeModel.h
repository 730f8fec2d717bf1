#pragma once

#include <QAbstractItemModel>
#include <QBrush>

#include <cstdint>
#include <functional>
#include <vector>

class QorGlobal;
class QorWorldNode;

// The scene tree's rows as an item model over the world's node hierarchy: the root row, then the
// listed, non-hidden children in the world's child order. Rows hold node ids, never node pointers;
// texts, images and colours are read from the world only when a view asks for a row it shows, so a
// tree of tens of thousands of nodes costs one small table entry per row. Rows are found by node id
// through a table rebuilt with the rows. The rows change only on Rebuild, a model reset.
class QorWorldTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The row's node id and its sort rank, at the places the widget tree kept them.
    static constexpr int kNodeIdRole = Qt::UserRole + 1;
    static constexpr int kSortRankRole = Qt::UserRole + 2;
    // 0x00BBGGRR text colour of a node with constraints.
    static constexpr int64_t kConstrainedColor = 0x000080;

    // Not owned; outlives the model.
    explicit QorWorldTreeModel(QorGlobal& global, QObject* parent = nullptr);
    ~QorWorldTreeModel() override;

    // Every row anew from the world (none without one).
    void Rebuild();
    // Rows now listed, the root's included.
    int GetRowTotal() const { return static_cast<int>(rows_.size()); }
    QModelIndex RootIndex() const;
    // The row of the node; invalid when it has none.
    QModelIndex IndexOfNode(int32_t id) const;
    // -1 for an invalid index or one of another model.
    int32_t NodeIdOf(const QModelIndex& index) const;
    // Every row, parents before children, with its node as the world has it now (rows whose node
    // is gone are passed over).
    void ForEachRow(const std::function<void(const QModelIndex&, const QorWorldNode&)>& visit) const;
    // One row shown with the background brush (the drop target of a drag); invalid: none.
    void SetHighlight(const QModelIndex& index, const QBrush& brush);
    QModelIndex GetHighlight() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        int32_t id = -1;
        // Place of the parent in the table (-1 for the root) and of the row among its siblings.
        int32_t parent = -1;
        int32_t row = 0;
        // Place of the first child in the table, and how many children are listed.
        int32_t firstChild = 0;
        int32_t childCount = 0;
    };

    QModelIndex IndexOfPlace(int32_t place) const;
    const QorWorldNode* NodeAt(const QModelIndex& index) const;

    QorGlobal& global_;
    // Breadth first: the children of a row lie side by side; the root is place 0.
    std::vector<Row> rows_;
    // By node id: the world hands out ids counting up from 0, so a table is the cheapest hash. -1: no row.
    std::vector<int32_t> placeOf_;
    int32_t highlight_ = -1;
    QBrush highlightBrush_;
};
