#pragma once

#include "core/QorReserveMore.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// An ordered list of element pointers for registries that take elements out anywhere: appending is
// O(1), removing an element by its slot and reaching the i-th element O(log n), and walking the
// indices 0, 1, 2, ... O(1) per step. Removed elements leave holes in the slot array; a tree of
// live counts over the slots (a Fenwick tree) turns an index into a slot, and the holes are
// dropped once they outnumber the elements, so the array never grows beyond twice the count.
//
// The caller keeps each element's slot (Append returns it; Compact reports the new ones). Like
// QorList, only access by index takes the lock, for its cursor; changes take none.
template <typename T> class QorRankedList {
public:
    QorRankedList() = default;
    QorRankedList(const QorRankedList&) = delete;
    QorRankedList& operator=(const QorRankedList&) = delete;

    // Exchanges the elements and slots of the two lists (no allocation): the slots each element's
    // owner keeps stay valid in the list the element is now in.
    void Swap(QorRankedList& other) noexcept {
        slots_.swap(other.slots_);
        tree_.swap(other.tree_);
        std::swap(count_, other.count_);
        ResetCursor();
        other.ResetCursor();
    }

    int32_t GetCount() const { return count_; }
    // Grows with every change of the elements or their order (a swap included): what a caller
    // learnt of the list holds while it stays the same.
    uint64_t GetChangeCount() const { return changes_; }
    int32_t GetSlotCount() const { return static_cast<int32_t>(slots_.size()); }

    // Room for `more` appends without allocating: a caller that must not fail halfway makes it
    // first.
    void Reserve(size_t more) {
        QorReserveMore(slots_, more);
        QorReserveMore(tree_, more);
    }

    // Adds the element at the end and returns its slot.
    int32_t Append(T* item) {
        const int32_t slot = GetSlotCount();
        slots_.push_back(item);
        // The new tree node covers the slots (slot + 1 - low bit, slot]: the new element and the
        // live ones before it in that range.
        const int32_t position = slot + 1;
        const int32_t from = position - (position & -position);
        tree_.push_back(1 + Prefix(slot) - Prefix(from));
        ++count_;
        ResetCursor();
        return slot;
    }

    // The element in the slot, null for a hole or a slot out of range.
    T* GetSlot(int32_t slot) const {
        return slot >= 0 && slot < GetSlotCount() ? slots_[static_cast<size_t>(slot)] : nullptr;
    }

    // Empties the slot; false when it holds no element.
    bool RemoveSlot(int32_t slot) {
        if (GetSlot(slot) == nullptr)
            return false;
        slots_[static_cast<size_t>(slot)] = nullptr;
        for (int32_t position = slot + 1; position <= GetSlotCount(); position += position & -position)
            --tree_[static_cast<size_t>(position - 1)];
        --count_;
        ResetCursor();
        return true;
    }

    // The element at index in list order, or null when index is out of range.
    T* GetAt(int32_t index) const {
        if (index < 0 || index >= count_)
            return nullptr;
        std::lock_guard<std::mutex> lock(lock_);
        int32_t slot = -1;
        if (cursorIndex_ >= 0 && index == cursorIndex_) {
            slot = cursorSlot_;
        } else if (cursorIndex_ >= 0 && index == cursorIndex_ + 1) {
            // The holes are at most as many as the elements, so the step is O(1) on average.
            slot = cursorSlot_ + 1;
            while (slots_[static_cast<size_t>(slot)] == nullptr)
                ++slot;
        } else {
            slot = Select(index);
        }
        cursorIndex_ = index;
        cursorSlot_ = slot;
        return slots_[static_cast<size_t>(slot)];
    }

    // Calls visit(item) for every element in list order.
    template <typename Visit> void ForEach(Visit visit) const {
        for (T* item : slots_) {
            if (item != nullptr)
                visit(item);
        }
    }

    // When the holes outnumber the elements, closes them up and calls moved(item, slot) for every
    // element with its new slot. True when it did. In place, taking no memory: a removal that
    // compacts cannot run out halfway.
    template <typename Moved> bool CompactIfSparse(Moved moved) {
        if (GetSlotCount() - count_ <= count_)
            return false;
        int32_t kept = 0;
        for (int32_t slot = 0; slot < GetSlotCount(); ++slot) {
            if (T* item = slots_[static_cast<size_t>(slot)])
                slots_[static_cast<size_t>(kept++)] = item;
        }
        slots_.resize(static_cast<size_t>(kept));
        // Every slot live: each tree node counts its own element, then adds itself to its parent.
        tree_.assign(static_cast<size_t>(kept), 1);
        for (int32_t position = 1; position <= kept; ++position) {
            const int32_t parent = position + (position & -position);
            if (parent <= kept)
                tree_[static_cast<size_t>(parent - 1)] += tree_[static_cast<size_t>(position - 1)];
        }
        ResetCursor();
        for (int32_t slot = 0; slot < kept; ++slot)
            moved(slots_[static_cast<size_t>(slot)], slot);
        return true;
    }

    void RemoveAll() {
        slots_.clear();
        tree_.clear();
        count_ = 0;
        ResetCursor();
    }

private:
    void ResetCursor() {
        cursorIndex_ = -1;
        cursorSlot_ = -1;
        ++changes_;
    }

    // Live elements in the slots [0, end).
    int32_t Prefix(int32_t end) const {
        int32_t sum = 0;
        for (int32_t position = end; position > 0; position -= position & -position)
            sum += tree_[static_cast<size_t>(position - 1)];
        return sum;
    }

    // The slot of the element at index (0 <= index < count_): the tree is descended from its
    // highest power of two, keeping the largest position whose prefix is still at most index.
    int32_t Select(int32_t index) const {
        int32_t step = 1;
        while (step * 2 <= GetSlotCount())
            step *= 2;
        int32_t position = 0;
        int32_t remaining = index;
        for (; step > 0; step /= 2) {
            const int32_t next = position + step;
            if (next <= GetSlotCount() && tree_[static_cast<size_t>(next - 1)] <= remaining) {
                position = next;
                remaining -= tree_[static_cast<size_t>(next - 1)];
            }
        }
        return position;
    }

    std::vector<T*> slots_;
    std::vector<int32_t> tree_;
    int32_t count_ = 0;
    uint64_t changes_ = 0;
    mutable int32_t cursorIndex_ = -1;
    mutable int32_t cursorSlot_ = -1;
    mutable std::mutex lock_;
};
