#pragma once

#include <QAbstractTableModel>
#include <QByteArray>

#include <cstdint>
#include <vector>

class QorResourceManager;
class QorSurfaceInfo;
class QorSurfaceInfoList;

// The Surfaces page's rows: what each record showed when the page last read it, in the order the
// page sorted them. The view asks only for the cells it draws, so a list of tens of thousands of
// records costs one small entry per row and no widget item.
class QorSurfaceRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 7;
    // The columns that sort.
    static constexpr int kSortableColumns = 3;

    struct Row {
        int32_t id = 0;
        int32_t kind = 0;
        QByteArray name;
        // Empty when the record has no material; it sorts as an empty name.
        QByteArray material;
        bool hasMaterial = false;
        // Soft shading, flip normals, double sided, show as box: bits 0 to 3.
        uint8_t switches = 0;
    };

    explicit QorSurfaceRowsModel(const QorResourceManager& resources, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // One row per record of the list, in the list's order (none without a list).
    void Fill(const QorSurfaceInfoList* list);
    // Every row's columns 1 to 6 read again from the last record of the list with its id; a row
    // whose record is gone keeps what it showed.
    void Refresh(const QorSurfaceInfoList& list);
    // Ordered by the column, keeping the order of rows that compare equal; the view's selection and
    // current row stay with their rows. Columns past the sortable ones leave the order as it is.
    void Sort(int column, bool ascending);

    int32_t IdAt(int row) const { return rows_[static_cast<size_t>(row)].id; }
    const std::vector<Row>& GetRows() const { return rows_; }

private:
    void Read(Row& row, const QorSurfaceInfo& record) const;

    const QorResourceManager& resources_;
    std::vector<Row> rows_;
};
