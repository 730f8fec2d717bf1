#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QorNodeChildList;
class QorWorldNode;

// Where a node stands in the child lists that hold it; kept by the lists.
struct QorChildPlace {
    // The node's index when it was last placed or found: exact below the list's renumbered mark,
    // a hint above it.
    mutable size_t index = 0;
    // The list the node last joined, null when it is known to be in none; how many lists hold it
    // (more than one only for the moment an edit moves it between parents).
    mutable const QorNodeChildList* list = nullptr;
    int32_t lists = 0;
};

// The ordered children of a node. Reading by index costs one step; a child's index is found
// without a walk; an edit costs what the previous edit's place is away from it.
//
// The slots keep one gap: the edits next to each other (removing the first child again and again,
// putting back what was removed) move nothing but the gap, and appending or removing the last child
// never moves it. Each child carries its index; an edit renumbers nothing at once, it lowers the
// mark below which every index is exact, and a search renumbers from the mark up to the child it
// looks for. So finding the children in the order they are edited costs a step each.
//
// A node may sit in two lists for the moment an edit moves it; the lists then find it by a walk.
// No lock: the world's rules hold (one thread changes the tree while no other reads it).
class QorNodeChildList {
public:
    QorNodeChildList() = default;
    QorNodeChildList(const QorNodeChildList&) = delete;
    QorNodeChildList& operator=(const QorNodeChildList&) = delete;
    // The nodes left in the list leave it; none is released.
    ~QorNodeChildList();

    size_t Size() const { return slots_.size() - (gapEnd_ - gapStart_); }
    bool Empty() const { return Size() == 0; }
    // index < Size().
    QorWorldNode* At(size_t index) const { return slots_[Slot(index)]; }
    QorWorldNode* Back() const { return At(Size() - 1); }

    void PushBack(QorWorldNode* node);
    // index <= Size().
    void Insert(size_t index, QorWorldNode* node);
    // index < Size(); the node leaves the list.
    void Erase(size_t index);
    // The node at index leaves, the given one takes its place.
    void Set(size_t index, QorWorldNode* node);
    // The node at `from` moves to `to`; the ones between shift by one.
    void Move(size_t from, size_t to);
    // The node's index, -1 when the list does not hold it; of two places, the last.
    std::ptrdiff_t IndexOf(const QorWorldNode* node) const;
    // The same nodes in a new order (a sort); `nodes` must hold exactly the list's nodes.
    void Reorder(const std::vector<QorWorldNode*>& nodes);
    // Empties the list, allocating nothing; the nodes, in order, have left it.
    std::vector<QorWorldNode*> TakeAll();
    // Room for `more` appends without allocating.
    void Reserve(size_t more);
    std::vector<QorWorldNode*> ToVector() const;

    class Iterator {
    public:
        Iterator(const QorNodeChildList* list, size_t index) : list_(list), index_(index) {}
        QorWorldNode* operator*() const { return list_->At(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const QorNodeChildList* list_;
        size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, Size()); }

private:
    size_t Slot(size_t index) const { return index < gapStart_ ? index : index + (gapEnd_ - gapStart_); }
    // The gap starts at index afterwards.
    void MoveGap(size_t index);
    void Join(QorWorldNode* node, size_t index);
    void Leave(QorWorldNode* node);
    // Every node below index keeps an exact index.
    void LowerMark(size_t index) {
        if (index < renumbered_)
            renumbered_ = index;
    }

    std::vector<QorWorldNode*> slots_;
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
    // The nodes below this index carry their exact index.
    mutable size_t renumbered_ = 0;
};
