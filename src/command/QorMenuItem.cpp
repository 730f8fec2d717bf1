/*
 * Builds and edits a menu tree in which each parent owns its children through its list and each
 * child points back at its parent. The Add calls for commands, separators, groups and categories
 * create an item and hand it to AddChild. Adding and inserting both check CanAdopt, then detach
 * the item from its old parent before linking it, so the list and the parent pointer change
 * together.
 */
#include "command/QorMenuItem.h"

#include <utility>
#include <vector>

QorMenuItem::QorMenuItem(int32_t kind, QorString name, int32_t commandId, uint32_t flags)
    : kind_(kind), name_(std::move(name)), commandId_(commandId), flags_(flags) {}

// Deletes the whole subtree but leaves the parent's list alone, so a child that is still linked
// has to go through RemoveChild.
QorMenuItem::~QorMenuItem() {
    children_.RemoveAll(true);
}

QorMenuItem* QorMenuItem::AddCommand(const QorString& name, int32_t commandId, uint32_t flags) {
    auto* item = new QorMenuItem(kCommand, name, commandId, flags);
    // Adoption cannot fail for a new item, which is neither null nor an ancestor, so the pointer
    // returned is owned by this item.
    AddChild(item);
    return item;
}

QorMenuItem* QorMenuItem::AddSeparator() {
    auto* item = new QorMenuItem(kSeparator, QorString(), -1, 0);
    AddChild(item);
    return item;
}

QorMenuItem* QorMenuItem::AddGroup(const QorString& name, uint32_t flags) {
    auto* item = new QorMenuItem(kGroup, name, -1, flags);
    AddChild(item);
    return item;
}

QorMenuItem* QorMenuItem::AddCategory(const QorString& name, uint32_t flags) {
    auto* item = new QorMenuItem(kCategory, name, -1, flags);
    AddChild(item);
    return item;
}

bool QorMenuItem::CanAdopt(const QorMenuItem* item) const {
    if (item == nullptr)
        return false;
    // Adopting itself or an ancestor would close a loop, and FindById and the destructor would
    // then recurse without end.
    for (const QorMenuItem* ancestor = this; ancestor != nullptr; ancestor = ancestor->parent_)
        if (ancestor == item)
            return false;
    return true;
}

void QorMenuItem::Detach(QorMenuItem* item) {
    if (item->parent_ != nullptr)
        item->parent_->children_.Remove(item, false);
    item->parent_ = nullptr;
}

bool QorMenuItem::AddChild(QorMenuItem* item) {
    if (!CanAdopt(item))
        return false;
    Detach(item);
    item->parent_ = this;
    children_.Append(item);
    return true;
}

bool QorMenuItem::InsertChildAfter(QorMenuItem* after, QorMenuItem* item) {
    if (!CanAdopt(item))
        return false;
    // Once detached, the item would no longer be found as its own predecessor and would jump to
    // the front.
    if (after == item && item->parent_ == this)
        return true;
    Detach(item);
    item->parent_ = this;

    // The list inserts only at its ends, so the children are laid out again around the new one.
    std::vector<QorMenuItem*> order;
    // With children A, B, C, inserting C after A first detaches C, then lays out A, C, B. If after
    // is not a child, the item goes first.
    order.reserve(static_cast<size_t>(children_.GetCount()) + 1);
    bool placed = false;
    for (int i = 0; i < children_.GetCount(); ++i) {
        QorMenuItem* child = children_.GetAt(i);
        order.push_back(child);
        if (child == after) {
            order.push_back(item);
            placed = true;
        }
    }
    if (!placed)
        order.insert(order.begin(), item);
    // The false keeps the children alive, since the same pointers are appended again.
    children_.RemoveAll(false);
    for (QorMenuItem* child : order)
        children_.Append(child);
    return true;
}

bool QorMenuItem::SwapChildren(int first, int second) {
    QorMenuItem* a = children_.GetAt(first);
    QorMenuItem* b = children_.GetAt(second);
    if (a == nullptr || b == nullptr)
        return false;
    children_.SetAt(first, b);
    children_.SetAt(second, a);
    return true;
}

bool QorMenuItem::RemoveChild(QorMenuItem* item) {
    if (item == nullptr || item->parent_ != this)
        return false;
    item->parent_ = nullptr;
    return children_.Remove(item, true);
}

void QorMenuItem::RemoveAllChildren() {
    children_.RemoveAll(true);
}

// Separators and new groups share id -1, so searching for -1 gives only the first such item.
QorMenuItem* QorMenuItem::FindById(int32_t id) {
    if (commandId_ == id)
        return this;
    for (int i = 0; i < children_.GetCount(); ++i)
        if (QorMenuItem* hit = children_.GetAt(i)->FindById(id); hit != nullptr)
            return hit;
    return nullptr;
}
