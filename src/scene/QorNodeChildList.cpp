#include "scene/QorNodeChildList.h"

#include "core/QorReserveMore.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

QorNodeChildList::~QorNodeChildList() {
    TakeAll();
}

void QorNodeChildList::MoveGap(size_t index) {
    const size_t width = gapEnd_ - gapStart_;
    if (width == 0) {
        gapStart_ = gapEnd_ = index;
        return;
    }
    const auto slot = [this](size_t at) { return slots_.begin() + static_cast<std::ptrdiff_t>(at); };
    if (index < gapStart_)
        std::move_backward(slot(index), slot(gapStart_), slot(gapEnd_));
    else if (index > gapStart_)
        std::move(slot(gapEnd_), slot(gapEnd_ + (index - gapStart_)), slot(gapStart_));
    gapStart_ = index;
    gapEnd_ = index + width;
}

void QorNodeChildList::Join(QorWorldNode* node, size_t index) {
    QorChildPlace& place = node->place_;
    ++place.lists;
    place.list = this;
    place.index = index;
}

void QorNodeChildList::Leave(QorWorldNode* node) {
    // Called once the node's slot is taken or gone.
    QorChildPlace& place = node->place_;
    if (--place.lists <= 0) {
        place.lists = 0;
        place.list = nullptr;
    } else if (place.list == this && !(place.index < Size() && At(place.index) == node)) {
        // Which of the others still holds it is not known: the next search walks. A node still at
        // its place here (two children trading places pass through holding one twice) stays known.
        place.list = nullptr;
    }
}

void QorNodeChildList::PushBack(QorWorldNode* node) {
    const size_t count = Size();
    // A gap at the end is the end; one elsewhere stays where it is.
    if (gapEnd_ == slots_.size() && gapStart_ < gapEnd_)
        slots_[gapStart_++] = node;
    else
        slots_.push_back(node);
    Join(node, count);
    if (renumbered_ == count)
        renumbered_ = count + 1;
}

void QorNodeChildList::Insert(size_t index, QorWorldNode* node) {
    const size_t count = Size();
    if (index >= count) {
        PushBack(node);
        return;
    }
    LowerMark(index);
    if (gapStart_ == gapEnd_) {
        // Room for half as many again, so that the next insertions near here move nothing.
        const size_t room = std::max<size_t>(16, count / 2);
        slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(index), room, nullptr);
        gapStart_ = index;
        gapEnd_ = index + room;
    } else {
        MoveGap(index);
    }
    slots_[gapStart_++] = node;
    Join(node, index);
    if (renumbered_ == index)
        renumbered_ = index + 1;
}

void QorNodeChildList::Erase(size_t index) {
    QorWorldNode* node = At(index);
    const size_t count = Size();
    LowerMark(index);
    if (index + 1 == count && gapEnd_ < slots_.size()) {
        slots_.pop_back();
    } else {
        MoveGap(index);
        ++gapEnd_;
    }
    if (count == 1) {
        slots_.clear();
        gapStart_ = gapEnd_ = 0;
    }
    Leave(node);
}

void QorNodeChildList::Set(size_t index, QorWorldNode* node) {
    QorWorldNode*& slot = slots_[Slot(index)];
    if (slot == node) {
        node->place_.index = index;
        return;
    }
    QorWorldNode* old = slot;
    slot = node;
    Leave(old);
    Join(node, index);
}

void QorNodeChildList::Move(size_t from, size_t to) {
    if (from == to)
        return;
    QorWorldNode* node = At(from);
    const size_t low = std::min(from, to);
    const size_t high = std::max(from, to);
    LowerMark(low);
    if (high < gapStart_ || low >= gapStart_) {
        // One side of the gap: the slots are contiguous.
        const auto slot = [this](size_t at) { return slots_.begin() + static_cast<std::ptrdiff_t>(Slot(at)); };
        if (from < to)
            std::move(slot(from + 1), slot(to) + 1, slot(from));
        else
            std::move_backward(slot(to), slot(from), slot(from) + 1);
    } else if (from < to) {
        for (size_t i = from; i < to; ++i)
            slots_[Slot(i)] = slots_[Slot(i + 1)];
    } else {
        for (size_t i = from; i > to; --i)
            slots_[Slot(i)] = slots_[Slot(i - 1)];
    }
    slots_[Slot(to)] = node;
    if (node->place_.list == this)
        node->place_.index = to;
    if (renumbered_ == to)
        renumbered_ = to + 1;
}

std::ptrdiff_t QorNodeChildList::IndexOf(const QorWorldNode* node) const {
    if (node == nullptr || node->place_.lists == 0)
        return -1;
    const QorChildPlace& place = node->place_;
    const size_t count = Size();
    if (place.lists == 1 && place.list == this) {
        if (place.index < count && At(place.index) == node)
            return static_cast<std::ptrdiff_t>(place.index);
        // Every node below the mark carries its own index, so this one stands above it.
        for (size_t i = renumbered_; i < count; ++i) {
            QorWorldNode* at = At(i);
            if (at->place_.list == this)
                at->place_.index = i;
            renumbered_ = i + 1;
            if (at == node)
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    if (place.lists == 1 && place.list != nullptr)
        return -1;
    // Held by more lists, or by one not known: the walk, from the end.
    for (size_t i = count; i-- > 0;) {
        if (At(i) == node) {
            if (place.lists == 1) {
                place.list = this;
                place.index = i;
            }
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

void QorNodeChildList::Reorder(const std::vector<QorWorldNode*>& nodes) {
    slots_.assign(nodes.begin(), nodes.end());
    gapStart_ = gapEnd_ = 0;
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]->place_.list == this)
            slots_[i]->place_.index = i;
    renumbered_ = slots_.size();
}

std::vector<QorWorldNode*> QorNodeChildList::TakeAll() {
    // The gap closed at the end and cut off, the slots handed over: nothing is allocated, so a tree
    // is taken down where memory has run out.
    MoveGap(Size());
    slots_.resize(gapStart_);
    std::vector<QorWorldNode*> nodes;
    nodes.swap(slots_);
    gapStart_ = gapEnd_ = 0;
    renumbered_ = 0;
    for (QorWorldNode* node : nodes)
        Leave(node);
    return nodes;
}

void QorNodeChildList::Reserve(size_t more) {
    QorReserveMore(slots_, more);
}

std::vector<QorWorldNode*> QorNodeChildList::ToVector() const {
    std::vector<QorWorldNode*> nodes;
    nodes.reserve(Size());
    nodes.insert(nodes.end(), slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(gapStart_));
    nodes.insert(nodes.end(), slots_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), slots_.end());
    return nodes;
}
