#pragma once

#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>

// A node of a menu tree: a command, a separator, or a submenu (group, category) or menu bar (root)
// holding its children. The tree is engine data; the interface turns it into a window menu when it
// needs one, so a change shows in menus built afterwards.
//
// A parent owns its children. Every operation keeps an item in at most one child slot: adding an
// item that already has a parent moves it. Owners of a tree look items up by id each time rather
// than keep pointers, since restoring a default tree replaces every item.
class QorMenuItem {
public:
    enum Kind : int32_t { kCommand = 1, kSeparator = 2, kGroup = 3, kCategory = 4, kRoot = 5 };
    enum Flag : uint32_t { kDisabled = 1, kChecked = 2, kNoDelete = 4, kHidden = 8 };

    QorMenuItem(int32_t kind, QorString name, int32_t commandId, uint32_t flags);
    ~QorMenuItem();
    QorMenuItem(const QorMenuItem&) = delete;
    QorMenuItem& operator=(const QorMenuItem&) = delete;

    // New children appended at the end; the group and category forms return the child (id -1).
    QorMenuItem* AddCommand(const QorString& name, int32_t commandId, uint32_t flags);
    QorMenuItem* AddSeparator();
    QorMenuItem* AddGroup(const QorString& name, uint32_t flags);
    QorMenuItem* AddCategory(const QorString& name, uint32_t flags);

    // Makes this item the parent of item and appends it, taking it out of a previous parent first.
    // False (and nothing changes) for null, for this item or for one of its ancestors.
    bool AddChild(QorMenuItem* item);
    // Inserts item right after the child after; at the front when after is not a child. Moves item
    // like AddChild and refuses the same items.
    bool InsertChildAfter(QorMenuItem* after, QorMenuItem* item);
    // Exchanges two children (the menu preference page's move up and down); false when either index
    // is outside the children.
    bool SwapChildren(int first, int second);
    // Deletes the child with its subtree; false when item is not a child.
    bool RemoveChild(QorMenuItem* item);
    void RemoveAllChildren();

    int32_t GetChildCount() const { return children_.GetCount(); }
    // Null outside the children.
    QorMenuItem* GetChild(int index) const { return children_.GetAt(index); }
    QorMenuItem* GetParent() const { return parent_; }

    // This item when it has the id, else the first hit depth first in menu order; null when none.
    QorMenuItem* FindById(int32_t id);

    int32_t GetKind() const { return kind_; }
    QorString GetName() const { return name_; }
    void SetName(const QorString& name) { name_ = name; }
    int32_t GetCommandId() const { return commandId_; }
    // Owners give a group an id of its own so that they can find it.
    void SetCommandId(int32_t id) { commandId_ = id; }
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

private:
    bool CanAdopt(const QorMenuItem* item) const;
    // Takes item out of its parent's children without deleting it.
    static void Detach(QorMenuItem* item);

    int32_t kind_;
    QorString name_;
    int32_t commandId_;
    uint32_t flags_;
    QorMenuItem* parent_ = nullptr;
    QorList<QorMenuItem> children_;
};
