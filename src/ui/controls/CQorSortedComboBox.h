#pragma once

#include <QComboBox>

#include <cstdint>

// A combo box whose items stay ordered by their texts, compared byte by byte as UTF-8 (the
// engine's string order), whatever their length.
class CQorSortedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CQorSortedComboBox(QWidget* parent = nullptr, int32_t id = 0);

    // Inserts the item at its place in the order and returns its index; equal texts go after
    // the ones already there.
    int AddSortedItem(const QString& text, const QVariant& data = QVariant());
};
