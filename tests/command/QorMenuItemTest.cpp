/*
 * Checks the menu tree, whose items keep their children in order, know their parent and can be
 * found by command id. The tests build small trees with the Add methods, which return the new
 * child, then insert, swap, move and remove items and compare the order and the parents. A parent
 * owns its children and deletes them with itself, so an item must sit in exactly one slot, and a
 * pointer a test holds is valid only until its item or an ancestor is removed.
 */
#include "command/QorMenuItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Names of the direct children in menu order; deeper levels are not visited. A separator shows up
// as an empty string.
std::vector<std::string> ChildNames(const QorMenuItem& item) {
    std::vector<std::string> names;
    for (int i = 0; i < item.GetChildCount(); ++i)
        names.push_back(item.GetChild(i)->GetName().ToStdString());
    return names;
}

TEST(QorMenuItem, BuildersAppendChildrenWithTheirKinds) {
    QorMenuItem root(QorMenuItem::kRoot, "Main Menu", -1, 0);
    QorMenuItem* file = root.AddCategory("&File", QorMenuItem::kNoDelete);
    QorMenuItem* open = file->AddCommand("&Open", 0x1001, QorMenuItem::kNoDelete);
    QorMenuItem* separator = file->AddSeparator();
    QorMenuItem* import = file->AddGroup("Import", 0);

    EXPECT_EQ(file->GetKind(), QorMenuItem::kCategory);
    EXPECT_EQ(file->GetCommandId(), -1);
    EXPECT_EQ(file->GetParent(), &root);
    EXPECT_EQ(open->GetKind(), QorMenuItem::kCommand);
    EXPECT_EQ(open->GetCommandId(), 0x1001);
    EXPECT_EQ(open->GetParent(), file);
    EXPECT_EQ(separator->GetKind(), QorMenuItem::kSeparator);
    EXPECT_EQ(separator->GetName().ToStdString(), "");
    EXPECT_EQ(separator->GetCommandId(), -1);
    EXPECT_EQ(separator->GetFlags(), 0u);
    EXPECT_EQ(import->GetKind(), QorMenuItem::kGroup);
    EXPECT_EQ(import->GetCommandId(), -1);
    EXPECT_EQ(ChildNames(*file), (std::vector<std::string>{"&Open", "", "Import"}));
    // Three children have the indexes 0 to 2, so 3 is the first one past the end. An index out of
    // range gives null.
    EXPECT_EQ(file->GetChild(3), nullptr);
    EXPECT_EQ(file->GetChild(-1), nullptr);
}

TEST(QorMenuItem, FlagsSetAndClear) {
    QorMenuItem item(QorMenuItem::kCommand, "&Save", 0x1002, QorMenuItem::kNoDelete | QorMenuItem::kDisabled);
    EXPECT_TRUE(item.HasFlag(QorMenuItem::kDisabled));
    item.SetFlag(QorMenuItem::kDisabled, false);
    item.SetFlag(QorMenuItem::kChecked, true);
    // kNoDelete was set at construction and must survive both calls: SetFlag changes only the bit
    // it is given.
    EXPECT_EQ(item.GetFlags(), static_cast<uint32_t>(QorMenuItem::kNoDelete | QorMenuItem::kChecked));
    item.SetName("Save &As");
    EXPECT_EQ(item.GetName().ToStdString(), "Save &As");
}

TEST(QorMenuItem, FindByIdIsDepthFirstInMenuOrder) {
    QorMenuItem root(QorMenuItem::kCategory, "Top", -1, 0);
    QorMenuItem* group = root.AddGroup("Group", 0);
    // Shares id 7 with the item "Later". The search enters the group before it looks at the next
    // sibling, so this one is found first although it lies a level deeper.
    QorMenuItem* deep = group->AddCommand("Deep", 7, 0);
    QorMenuItem* later = root.AddCommand("Later", 7, 0);
    QorMenuItem* camera = root.AddGroup("Select Camera", 0);
    // A group can carry an id too, and the search finds it like a command.
    camera->SetCommandId(0x2200);
    EXPECT_EQ(root.FindById(7), deep);
    EXPECT_EQ(root.FindById(0x2200), camera);
    EXPECT_EQ(root.FindById(99), nullptr);
    // Deletes the group together with deep, whose pointer must not be used from here on; the other
    // item with id 7 is now the first match.
    root.RemoveChild(group);
    EXPECT_EQ(root.FindById(7), later);
    // The search begins with the item it is called on, so the root now comes before its children.
    root.SetCommandId(7);
    EXPECT_EQ(root.FindById(7), &root);
}

TEST(QorMenuItem, InsertChildAfter) {
    QorMenuItem root(QorMenuItem::kCategory, "Top", -1, 0);
    QorMenuItem* a = root.AddCommand("a", 1, 0);
    QorMenuItem* b = root.AddCommand("b", 2, 0);

    EXPECT_TRUE(root.InsertChildAfter(a, new QorMenuItem(QorMenuItem::kCommand, "x", 3, 0)));
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "x", "b"}));
    EXPECT_TRUE(root.InsertChildAfter(b, new QorMenuItem(QorMenuItem::kCommand, "last", 4, 0)));
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "x", "b", "last"}));

    // An item that is not a child puts the new one first.
    QorMenuItem stranger(QorMenuItem::kCommand, "stranger", 5, 0);
    QorMenuItem* first = new QorMenuItem(QorMenuItem::kCommand, "first", 6, 0);
    EXPECT_TRUE(root.InsertChildAfter(&stranger, first));
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"first", "a", "x", "b", "last"}));
    EXPECT_EQ(first->GetParent(), &root);
    // Null is handled like an item that is not a child: the new one goes to the front.
    EXPECT_TRUE(root.InsertChildAfter(nullptr, new QorMenuItem(QorMenuItem::kSeparator, "", -1, 0)));
    EXPECT_EQ(root.GetChild(0)->GetKind(), QorMenuItem::kSeparator);
}

// The menu preference page's move up and down: one item never sits in two slots, so deleting the
// tree deletes each item once (the sanitizer build catches a second delete).
TEST(QorMenuItem, SwapOfNeighboursKeepsEveryItemOnce) {
    QorMenuItem root(QorMenuItem::kCategory, "Top", -1, 0);
    QorMenuItem* a = root.AddCommand("a", 1, 0);
    QorMenuItem* b = root.AddCommand("b", 2, 0);
    root.AddCommand("c", 3, 0);
    EXPECT_TRUE(root.SwapChildren(0, 1));
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(b->GetParent(), &root);
    // The last valid index is 2. A refused swap leaves the order as it was.
    EXPECT_FALSE(root.SwapChildren(2, 3));
    EXPECT_FALSE(root.SwapChildren(-1, 0));
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"b", "a", "c"}));
    // Swapping an item with itself succeeds and changes nothing.
    EXPECT_TRUE(root.SwapChildren(2, 2));
    EXPECT_EQ(root.GetChildCount(), 3);
}

TEST(QorMenuItem, AddingAChildOfAnotherParentMovesIt) {
    QorMenuItem root(QorMenuItem::kRoot, "Root", -1, 0);
    QorMenuItem* left = root.AddCategory("left", 0);
    QorMenuItem* right = root.AddCategory("right", 0);
    QorMenuItem* item = left->AddCommand("item", 1, 0);
    left->AddCommand("other", 2, 0);

    // The item still has a parent here. It has to leave the old list as it enters the new one, or
    // both parents would delete it.
    EXPECT_TRUE(right->AddChild(item));
    EXPECT_EQ(item->GetParent(), right);
    EXPECT_EQ(ChildNames(*left), (std::vector<std::string>{"other"}));
    EXPECT_EQ(ChildNames(*right), (std::vector<std::string>{"item"}));

    EXPECT_TRUE(left->InsertChildAfter(left->GetChild(0), item));
    EXPECT_EQ(ChildNames(*left), (std::vector<std::string>{"other", "item"}));
    EXPECT_EQ(right->GetChildCount(), 0);

    // Inserting an item after itself leaves it where it is.
    EXPECT_TRUE(left->InsertChildAfter(item, item));
    EXPECT_EQ(ChildNames(*left), (std::vector<std::string>{"other", "item"}));
}

// A loop in the tree would cut its items off from the root and send a recursive walk such as
// CountIds round without end. Both ways of adding refuse it, and after a refusal the parents are
// unchanged.
TEST(QorMenuItem, AnItemCannotHoldItselfOrAnAncestor) {
    QorMenuItem root(QorMenuItem::kRoot, "Root", -1, 0);
    QorMenuItem* category = root.AddCategory("c", 0);
    QorMenuItem* group = category->AddGroup("g", 0);
    EXPECT_FALSE(group->AddChild(group));
    EXPECT_FALSE(group->AddChild(category));
    EXPECT_FALSE(group->AddChild(&root));
    EXPECT_FALSE(group->InsertChildAfter(nullptr, category));
    EXPECT_FALSE(group->AddChild(nullptr));
    EXPECT_EQ(category->GetParent(), &root);
    EXPECT_EQ(group->GetParent(), category);
    EXPECT_EQ(group->GetChildCount(), 0);
}

TEST(QorMenuItem, RemoveChildDeletesItsSubtree) {
    QorMenuItem root(QorMenuItem::kRoot, "Root", -1, 0);
    QorMenuItem* category = root.AddCategory("c", 0);
    category->AddGroup("g", 0)->AddCommand("x", 1, 0);
    QorMenuItem other(QorMenuItem::kCommand, "other", 2, 0);
    // This item lives on the stack and is no child of root, so it must be refused and not deleted.
    EXPECT_FALSE(root.RemoveChild(&other));
    EXPECT_FALSE(root.RemoveChild(nullptr));
    // Takes the group and its command along, which is why id 1 is not found afterwards.
    EXPECT_TRUE(root.RemoveChild(category));
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.FindById(1), nullptr);

    root.AddCommand("a", 1, 0);
    root.AddCategory("b", 0)->AddCommand("c", 2, 0);
    root.RemoveAllChildren();
    EXPECT_EQ(root.GetChildCount(), 0);
}

// Counts how often each id from 0 to counts.size() - 1 occurs in the subtree and checks on the way
// down that every child names the item it was reached from as its parent. Other ids, such as the
// -1 of the root and the category, are not counted.
void CountIds(const QorMenuItem& item, std::vector<int>& counts) {
    if (item.GetCommandId() >= 0 && item.GetCommandId() < static_cast<int>(counts.size()))
        ++counts[static_cast<size_t>(item.GetCommandId())];
    for (int i = 0; i < item.GetChildCount(); ++i) {
        EXPECT_EQ(item.GetChild(i)->GetParent(), &item);
        CountIds(*item.GetChild(i), counts);
    }
}

// After swaps and moves every item is reached exactly once and names its true parent; freeing the
// tree then deletes each once (the sanitizer build catches a second delete).
TEST(QorMenuItem, SwapsAndMovesKeepOneSlotPerItem) {
    auto root = std::make_unique<QorMenuItem>(QorMenuItem::kRoot, "Root", -1, 0);
    QorMenuItem* c = root->AddCategory("c", 0);
    for (int i = 0; i < 5; ++i)
        c->AddCommand("x", i, 0);
    // The ids run 0 1 2 3 4. The swaps give 4 1 2 3 0 and then 4 3 2 1 0; id 2 moves to the root,
    // behind c at index 1, and returns after the first child, which leaves 4 2 3 1 0.
    c->SwapChildren(0, 4);
    c->SwapChildren(1, 3);
    root->AddChild(c->GetChild(2));
    c->InsertChildAfter(c->GetChild(0), root->GetChild(1));
    std::vector<int> counts(5, 0);
    CountIds(*root, counts);
    EXPECT_EQ(counts, std::vector<int>(5, 1));
    // Frees the tree inside the test body, after the last use of c, which dangles from here on.
    root.reset();
}

} // namespace
