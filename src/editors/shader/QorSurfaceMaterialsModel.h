#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The Material Selector's tree: a row per node with surface records and under it a row per record,
// with its material and that material's three shaders as the page last read them. The view asks
// only for the cells it draws: thousands of surfaces cost one small entry each and no widget item.
// Rows hold node and surface ids, never engine pointers.
class QorSurfaceMaterialsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 5;
    // Column 0 of a row: the node id, and the surface record's id (-1 on a node row).
    static constexpr int kNodeRole = Qt::UserRole;
    static constexpr int kSurfaceRole = Qt::UserRole + 1;

    // The material column and the displacement, surface and media shader columns.
    using Shown = std::array<QString, kColumnCount - 1>;
    struct Surface {
        int32_t id = -1;
        QString name;
        Shown shown;
    };
    struct Node {
        int32_t id = -1;
        QString name;
        std::vector<Surface> surfaces;
    };

    // `none` fills a node row's material and shader columns.
    explicit QorSurfaceMaterialsModel(QString none, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The rows made anew from the nodes, in their order; the view lets go of its selection.
    void Fill(std::vector<Node> nodes);
    void Clear() { Fill({}); }
    // The surface row's material and shader columns as now read.
    void Show(const QModelIndex& surfaceRow, Shown shown);
    // Column 0 of the first surface row with these ids, or an invalid index.
    QModelIndex FindSurface(int32_t nodeId, int32_t surfaceId) const;

private:
    QString none_;
    std::vector<Node> nodes_;
    // ((node id, surface id), (node row, surface row)), ordered: the first row of a pair comes first.
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<int, int>>> surfaceRows_;
};
