#include "ui/controls/CQorSortedComboBox.h"

#include "ui/controls/QorComboRowsModel.h"

#include <QByteArray>

#include <algorithm>

CQorSortedComboBox::CQorSortedComboBox(QWidget* parent, int32_t id)
    : QComboBox(parent), rows_(new QorComboRowsModel(this)) {
    setProperty("controlId", id);
    setModel(rows_);
}

int CQorSortedComboBox::AddSortedItem(const QString& text, const QVariant& data) {
    const QByteArray key = text.toUtf8();
    const int rows = rows_->rowCount();
    int index = 0;
    // A list put out of order by an insertItem places the item as a walk from the top does: before
    // the first text greater than its own. QByteArray compares as unsigned bytes.
    const bool ordered = rows_->IsOrdered();
    if (ordered) {
        int high = rows;
        while (index < high) {
            const int middle = index + (high - index) / 2;
            if (rows_->KeyAt(middle) <= key)
                index = middle + 1;
            else
                high = middle;
        }
    } else {
        while (index < rows && rows_->KeyAt(index) <= key)
            ++index;
    }
    insertItem(index, text, data);
    if (ordered)
        rows_->KeepOrdered();
    return index;
}

void CQorSortedComboBox::AddSortedItems(std::vector<std::pair<QString, QVariant>> items) {
    if (items.empty())
        return;
    const bool ordered = rows_->IsOrdered();
    const int rows = rows_->rowCount();
    // Keys made once; the stable sort keeps equal texts in the order given, after the ones there.
    // The rows there keep their own order; the new items take the places the sort gives them.
    std::vector<std::pair<QByteArray, size_t>> keys;
    keys.reserve(items.size() + static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        keys.emplace_back(rows_->KeyAt(i), SIZE_MAX);
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(items[i].first.toUtf8(), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Runs of new items at consecutive places go in as one insertion each. An item placed at or
    // above the current row goes in alone, so the current row moves, and says so, once per item
    // as it always has.
    size_t at = 0;
    while (at < keys.size()) {
        if (keys[at].second == SIZE_MAX) {
            ++at;
            continue;
        }
        const int first = static_cast<int>(at);
        const int current = currentIndex();
        std::vector<std::pair<QString, QVariant>> run;
        do {
            run.push_back(std::move(items[keys[at].second]));
            ++at;
        } while (at < keys.size() && keys[at].second != SIZE_MAX && !(current >= 0 && first <= current));
        rows_->InsertItems(first, std::move(run));
    }
    if (ordered)
        rows_->KeepOrdered();
}
