#pragma once

#include <QComboBox>

#include <cstdint>
#include <utility>
#include <vector>

class QorComboRowsModel;

// A combo box whose items stay ordered by their texts, compared byte by byte as UTF-8 (the
// engine's string order), whatever their length. Its rows live in a QorComboRowsModel: thousands
// of them make no item object each, and findData of an id is no walk of the list.
class CQorSortedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CQorSortedComboBox(QWidget* parent = nullptr, int32_t id = 0);

    // Inserts the item at its place in the order and returns its index; equal texts go after
    // the ones already there.
    int AddSortedItem(const QString& text, const QVariant& data = QVariant());
    // Appends the items, each at its place in the order as AddSortedItem puts it, in one sort:
    // a list of thousands is filled without a walk of the list for every item.
    void AddSortedItems(std::vector<std::pair<QString, QVariant>> items);

    QorComboRowsModel* GetRows() const { return rows_; }

private:
    QorComboRowsModel* rows_;
};
