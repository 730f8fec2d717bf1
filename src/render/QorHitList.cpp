/*
 * Records stay where they arrive and only the index array is reordered, so an insertion moves
 * integers and not whole records. Append has to come before InsertSorted: it hands out the slot at
 * count_, which InsertSorted then files and counts.
 */
#include "render/QorHitList.h"

QorHitList::QorHitList() {
    Free();
}

void QorHitList::Free() {
    records_.assign(kStartCapacity, QorRayHit{});
    order_.assign(kStartCapacity, 0);
    records_.shrink_to_fit();
    order_.shrink_to_fit();
    count_ = 0;
}

QorRayHit& QorHitList::Append() {
    // Growing can move the records, which invalidates references from earlier calls.
    if (count_ >= GetCapacity()) {
        const size_t capacity = records_.size() * 2;
        records_.resize(capacity);
        order_.resize(capacity);
    }
    records_[static_cast<size_t>(count_)] = QorRayHit{};
    return records_[static_cast<size_t>(count_)];
}

void QorHitList::InsertSorted() {
    if (count_ >= GetCapacity())
        return;
    const double distance = records_[static_cast<size_t>(count_)].distance;
    int32_t at = count_;
    // Distances arriving as 2, 5, 3 leave order_ as 0, 2, 1.
    for (int32_t i = 0; i < count_; ++i) {
        if (records_[static_cast<size_t>(order_[static_cast<size_t>(i)])].distance > distance) {
            at = i;
            break;
        }
    }
    for (int32_t i = count_; i > at; --i)
        order_[static_cast<size_t>(i)] = order_[static_cast<size_t>(i - 1)];
    order_[static_cast<size_t>(at)] = count_;
    ++count_;
}

const QorRayHit& QorHitList::GetHit(int32_t position) const {
    static const QorRayHit none{};
    if (position < 0 || position >= count_)
        return none;
    return records_[static_cast<size_t>(order_[static_cast<size_t>(position)])];
}

void QorHitList::SetNodeFrom(int32_t first, const QorWorldNode* node) {
    for (int32_t i = first < 0 ? 0 : first; i < count_; ++i)
        records_[static_cast<size_t>(i)].node = node;
}
