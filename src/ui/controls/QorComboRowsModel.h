#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A combo box's rows as one vector of (text, data): the popup asks only for the rows it draws, so a
// list of thousands of materials costs one small entry per row and no item object. The combo box's
// own calls (insertItem, removeItem, setItemText, setItemData, findData, findText) reach it through
// the model interface; findData of an integer id is answered from an index of the ids, not a walk.
class QorComboRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Item = std::pair<QString, QVariant>;

    explicit QorComboRowsModel(QObject* parent = nullptr);
    ~QorComboRowsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // The items as rows row, row + 1, … in one insertion.
    void InsertItems(int row, std::vector<Item> items);
    // The text as UTF-8, the order the sorted lists keep.
    const QByteArray& KeyAt(int row) const { return rows_[static_cast<size_t>(row)].key; }
    // True when every row's key is no greater than the next one's; remembered until a row changes
    // other than through an ordered insertion.
    bool IsOrdered() const;
    // After an insertion that kept the order.
    void KeepOrdered() { ordered_ = Order::kYes; }

private:
    struct Row {
        QString text;
        QByteArray key;
        QVariant data;
        // Roles other than the text and Qt::UserRole, rarely set: no storage until one is.
        std::unique_ptr<std::vector<std::pair<int, QVariant>>> other;
    };
    enum class Order : uint8_t { kUnknown, kYes, kNo };

    void Changed() const;
    // The (id, row) pairs ordered by id, rows rising within an id; false when some row's data is not
    // a plain integer, which only a walk compares as Qt does.
    bool IndexIds() const;

    std::vector<Row> rows_;
    mutable Order ordered_ = Order::kYes;
    mutable bool idsIndexed_ = false;
    mutable bool idsUsable_ = false;
    mutable std::vector<std::pair<int, int>> ids_;
};
