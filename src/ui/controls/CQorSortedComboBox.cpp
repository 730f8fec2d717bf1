#include "ui/controls/CQorSortedComboBox.h"

#include <QByteArray>

#include <algorithm>

CQorSortedComboBox::CQorSortedComboBox(QWidget* parent, int32_t id) : QComboBox(parent) {
    setProperty("controlId", id);
}

int CQorSortedComboBox::AddSortedItem(const QString& text, const QVariant& data) {
    const QByteArray key = text.toUtf8();
    int index = 0;
    // QByteArray compares as unsigned bytes.
    while (index < count() && itemText(index).toUtf8() <= key)
        ++index;
    insertItem(index, text, data);
    return index;
}

void CQorSortedComboBox::AddSortedItems(std::vector<std::pair<QString, QVariant>> items) {
    // Keys made once; the stable sort keeps equal texts in the order given, after the ones there.
    std::vector<std::pair<QByteArray, size_t>> keys;
    keys.reserve(items.size() + static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i)
        keys.emplace_back(itemText(i).toUtf8(), SIZE_MAX);
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(items[i].first.toUtf8(), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int index = 0;
    for (const auto& [key, item] : keys) {
        if (item != SIZE_MAX)
            insertItem(index, items[item].first, items[item].second);
        ++index;
    }
}
