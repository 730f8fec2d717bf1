#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// The engine's container: a singly linked list of element pointers. A cursor remembers the node
// of the last access by index, so walking indices 0, 1, 2, ... costs one step per element and the
// same index again costs nothing, the last index too; any other jump walks from the head.
//
// Only access by index takes the list's lock, to keep the cursor whole when the interface and the
// render thread read the same list. Appending, prepending and removing take no lock: the engine
// keeps other threads from walking a list while it changes.
//
// The list owns its nodes, never its elements: they are deleted only when a removal asks for it,
// so the owner of a list of owned elements calls RemoveAll(true) in its own destructor.
template <typename T> class QorList {
public:
    QorList() = default;
    QorList(const QorList&) = delete;
    QorList& operator=(const QorList&) = delete;
    ~QorList() { RemoveAll(false); }

    int32_t GetCount() const { return count_; }

    // key is kept with the element (the registries pass the element's id, others 0).
    T* Append(T* item, int32_t key = 0) {
        Node* node = new Node{key, item, nullptr};
        if (tail_ != nullptr)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        ++count_;
        ResetCursor();
        return item;
    }

    void Prepend(T* item, int32_t key = 0) {
        head_ = new Node{key, item, head_};
        if (tail_ == nullptr)
            tail_ = head_;
        ++count_;
        ResetCursor();
    }

    // The element at index, or null when index is out of range (the cursor is then left alone).
    T* GetAt(int index) const {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        Node* node = Seek(index);
        return node != nullptr ? node->item : nullptr;
    }

    // Hands each element, in list order, to `each` under one taking of the lock (a walk by GetAt takes
    // it once per element); the cursor is left alone. `each` must not change the list.
    template <typename Each> void ForEach(Each each) const {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        for (const Node* node = head_; node != nullptr; node = node->next)
            each(node->item);
    }

    // Replaces the element at index in place (nothing is deleted); false when index is out of range.
    bool SetAt(int index, T* item) {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        Node* node = Seek(index);
        if (node == nullptr)
            return false;
        node->item = item;
        return true;
    }

    // Removes every node that holds item; true when there was at least one. With deleteItem the
    // element is deleted once, after it has left the list, however often the list held it.
    bool Remove(T* item, bool deleteItem) {
        bool removed = false;
        Node* previous = nullptr;
        Node* node = head_;
        while (node != nullptr) {
            Node* next = node->next;
            if (node->item == item) {
                if (previous != nullptr)
                    previous->next = next;
                else
                    head_ = next;
                if (tail_ == node)
                    tail_ = previous;
                delete node;
                --count_;
                removed = true;
            } else {
                previous = node;
            }
            node = next;
        }
        ResetCursor();
        if (removed && deleteItem)
            delete item;
        return removed;
    }

    // Frees every node; with deleteItems each distinct non-null element is deleted once, after the
    // list is already empty (an element's destructor may look at the list). Never allocates: the
    // nodes are sorted by element in place, so duplicates meet and need no list of their own, and
    // a list is taken down where memory has run out.
    void RemoveAll(bool deleteItems) {
        Node* node = head_;
        head_ = tail_ = nullptr;
        count_ = 0;
        ResetCursor();
        if (deleteItems)
            node = SortByItem(node);
        uintptr_t deleted = 0;
        while (node != nullptr) {
            Node* next = node->next;
            T* item = node->item;
            delete node;
            const auto address = reinterpret_cast<uintptr_t>(item);
            if (deleteItems && item != nullptr && address != deleted) {
                deleted = address;
                delete item;
            }
            node = next;
        }
    }

    // Frees every node and then hands each element, in list order, to `each`: the list is already
    // empty when it does. Never allocates.
    template <typename Each> void TakeAll(Each each) {
        Node* node = head_;
        head_ = tail_ = nullptr;
        count_ = 0;
        ResetCursor();
        while (node != nullptr) {
            Node* next = node->next;
            T* item = node->item;
            delete node;
            each(item);
            node = next;
        }
    }

    // Exchanges the elements with the other list's; never allocates. An order built aside in a
    // list of its own and swapped in changes nothing when building it runs out of memory.
    void Swap(QorList& other) {
        if (&other == this)
            return;
        std::scoped_lock lock(lock_, other.lock_);
        std::swap(head_, other.head_);
        std::swap(tail_, other.tail_);
        std::swap(count_, other.count_);
        ResetCursor();
        other.ResetCursor();
    }

    // Index of the last element reached by index, -1 when none (after any change to the list).
    int32_t GetCursorIndex() const {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        return cursorIndex_;
    }

private:
    struct Node {
        int32_t key;
        T* item;
        Node* next;
    };

    void ResetCursor() {
        cursorIndex_ = -1;
        cursorNode_ = nullptr;
    }

    // The chain ordered by element address: a merge sort of runs of 1, 2, 4, ... nodes, in place.
    static Node* SortByItem(Node* chain) {
        if (chain == nullptr)
            return nullptr;
        for (size_t width = 1;; width *= 2) {
            Node* p = chain;
            Node* tail = nullptr;
            chain = nullptr;
            size_t merges = 0;
            while (p != nullptr) {
                ++merges;
                Node* q = p;
                size_t pLeft = 0;
                for (; pLeft < width && q != nullptr; ++pLeft)
                    q = q->next;
                size_t qLeft = width;
                while (pLeft > 0 || (qLeft > 0 && q != nullptr)) {
                    Node* taken = nullptr;
                    if (pLeft > 0 && (qLeft == 0 || q == nullptr ||
                                      reinterpret_cast<uintptr_t>(p->item) <= reinterpret_cast<uintptr_t>(q->item))) {
                        taken = p;
                        p = p->next;
                        --pLeft;
                    } else {
                        taken = q;
                        q = q->next;
                        --qLeft;
                    }
                    if (tail != nullptr)
                        tail->next = taken;
                    else
                        chain = taken;
                    tail = taken;
                }
                p = q;
            }
            tail->next = nullptr;
            if (merges <= 1)
                return chain;
        }
    }

    // Caller holds the lock.
    Node* Seek(int index) const {
        if (index < 0 || index >= count_)
            return nullptr;
        if (cursorIndex_ != -1) {
            if (index == cursorIndex_)
                return cursorNode_;
            if (index == cursorIndex_ + 1 && cursorNode_->next != nullptr) {
                cursorNode_ = cursorNode_->next;
                cursorIndex_ = index;
                return cursorNode_;
            }
        }
        // The last element is kept at hand: reading what was just appended walks nothing.
        Node* node = tail_;
        if (index != count_ - 1) {
            node = head_;
            for (int i = 0; i < index && node != nullptr; ++i)
                node = node->next;
        }
        if (node == nullptr)
            return nullptr;
        cursorNode_ = node;
        cursorIndex_ = index;
        return node;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int32_t count_ = 0;
    mutable int32_t cursorIndex_ = -1;
    mutable Node* cursorNode_ = nullptr;
    mutable std::recursive_mutex lock_;
};
