/*
 * Builds the five default menu trees and compares each with a listed outline. A recursive walk
 * turns a tree into one text line per item, the listed rows are turned into lines of the same
 * form, and the two lists are compared line by line. Further tests check that command items refer
 * to existing default commands, that certain items can be found by id with the expected flags, and
 * that building again gives a tree without earlier edits.
 */
#include "command/QorCommandTable.h"
#include "command/QorDefaultMenus.h"

#include "DefaultMenuOutline.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

// The words must be spelled as in the kind column of the outline rows. A kind without a case gives
// "?", which then shows up as a differing line.
const char* KindWord(int32_t kind) {
    switch (kind) {
    case QorMenuItem::kCommand:
        return "Command";
    case QorMenuItem::kSeparator:
        return "Separator";
    case QorMenuItem::kGroup:
        return "Group";
    case QorMenuItem::kCategory:
        return "Category";
    case QorMenuItem::kRoot:
        return "Root";
    }
    return "?";
}

// The letters always come in the order N, C, D, H, and the outline rows have to list theirs the
// same way: an item that is both No Delete and Disabled gives "ND". No flags give an empty text.
std::string FlagLetters(uint32_t flags) {
    std::string letters;
    if (flags & QorMenuItem::kNoDelete)
        letters += 'N';
    if (flags & QorMenuItem::kChecked)
        letters += 'C';
    if (flags & QorMenuItem::kDisabled)
        letters += 'D';
    if (flags & QorMenuItem::kHidden)
        letters += 'H';
    return letters;
}

// One line per item in menu order, in the outline's own form.
void Outline(const QorMenuItem& item, int depth, const QorMenuItem* parent, std::vector<std::string>& lines) {
    // The parent is not part of the text line, so it is checked during the walk; the root is
    // expected to have none.
    EXPECT_EQ(item.GetParent(), parent) << item.GetName().ToStdString();
    char id[16];
    // Negative ids print as plain decimals, such as -1, and all others as at least four upper-case
    // hex digits, such as 0x1002.
    std::snprintf(id, sizeof(id), item.GetCommandId() < 0 ? "%d" : "0x%04X", item.GetCommandId());
    lines.push_back(std::to_string(depth) + " " + KindWord(item.GetKind()) + " \"" + item.GetName().ToStdString() +
                    "\" " + id + " [" + FlagLetters(item.GetFlags()) + "]");
    // Each item is written before its children, so the lines follow the menu from top to bottom,
    // with the depth growing by one per level.
    for (int i = 0; i < item.GetChildCount(); ++i)
        Outline(*item.GetChild(i), depth + 1, &item, lines);
}

// Has to produce exactly the format of Outline; a change to one needs the same change in the
// other.
std::vector<std::string> Expected(std::span<const MenuOutlineRow> rows) {
    std::vector<std::string> lines;
    for (const MenuOutlineRow& row : rows) {
        char id[16];
        std::snprintf(id, sizeof(id), row.id < 0 ? "%d" : "0x%04X", row.id);
        lines.push_back(std::to_string(row.depth) + " " + row.kind + " \"" + row.name + "\" " + id + " [" + row.flags +
                        "]");
    }
    return lines;
}

// Calling build makes a new tree that the caller owns. The span only refers to the rows, so the
// arrays behind it must outlive the case.
struct TreeCase {
    const char* title;
    std::function<std::unique_ptr<QorMenuItem>()> build;
    std::span<const MenuOutlineRow> outline;
};

// The list is created on the first call and then shared by the tests that walk all five trees.
// Each title is also the name expected on that tree's root.
const std::vector<TreeCase>& Trees() {
    static const std::vector<TreeCase> trees = {
        {"Main Menu", QorDefaultMenus::BuildMainMenu, kMainMenuOutline},
        {"Animation Menu", QorDefaultMenus::BuildAnimationMenu, kAnimationMenuOutline},
        {"View Context Menu", QorDefaultMenus::BuildViewContextMenu, kViewContextMenuOutline},
        {"View Secondary Menu", QorDefaultMenus::BuildViewSecondaryMenu, kViewSecondaryMenuOutline},
        {"Outliner (Nodes) Menu", QorDefaultMenus::BuildOutlinerMenu, kOutlinerMenuOutline},
    };
    return trees;
}

TEST(QorDefaultMenus, EveryItemOfTheFiveTreesAsListed) {
    for (const TreeCase& tree : Trees()) {
        SCOPED_TRACE(tree.title);
        const std::unique_ptr<QorMenuItem> root = tree.build();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetName().ToStdString(), tree.title);
        std::vector<std::string> lines;
        Outline(*root, 0, nullptr, lines);
        const std::vector<std::string> expected = Expected(tree.outline);
        // Must stop the test on unequal sizes, as the loop below reads both lists with one index.
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], expected[i]) << "item " << i;
    }
}

TEST(QorDefaultMenus, TopLevels) {
    const auto main = QorDefaultMenus::BuildMainMenu();
    EXPECT_EQ(main->GetKind(), QorMenuItem::kRoot);
    std::vector<std::string> names;
    for (int i = 0; i < main->GetChildCount(); ++i)
        names.push_back(main->GetChild(i)->GetName().ToStdString());
    // The ampersands are part of the stored names and mark the access key in a Windows menu.
    // "&Create" comes before "&Display" here, unlike in the numbering of the command categories.
    EXPECT_EQ(names, (std::vector<std::string>{"&File", "&Edit", "&Tools", "&Create", "&Display", "&Window",
                                               "&Rendering", "&Help"}));
    EXPECT_EQ(QorDefaultMenus::BuildAnimationMenu()->GetChildCount(), 6);
    // Compares the whole flag value, so a further flag on this root would fail as well.
    EXPECT_EQ(QorDefaultMenus::BuildOutlinerMenu()->GetFlags(), static_cast<uint32_t>(QorMenuItem::kNoDelete));
    // Not every tree starts with kRoot; the root of this one is a category.
    EXPECT_EQ(QorDefaultMenus::BuildViewContextMenu()->GetKind(), QorMenuItem::kCategory);
}

TEST(QorDefaultMenus, EveryCommandNamesADefaultCommand) {
    const QorCommandTable table;
    // Declared as std::function because the lambda calls itself by name, which a plain auto
    // variable does not allow inside its own initializer.
    std::function<void(const QorMenuItem&)> check = [&](const QorMenuItem& item) {
        // Only command items are looked up. Groups may carry ids too, but those need not belong to
        // a command.
        if (item.GetKind() == QorMenuItem::kCommand) {
            EXPECT_NE(table.FindById(item.GetCommandId()), nullptr) << item.GetName().ToStdString();
        }
        for (int i = 0; i < item.GetChildCount(); ++i)
            check(*item.GetChild(i));
    };
    // The temporary tree lives until the end of this statement, which covers the whole recursive
    // check.
    for (const TreeCase& tree : Trees())
        check(*tree.build());
}

// The items that owners find by id to flip their flags carry No Delete, and the view's three
// groups carry their ids.
TEST(QorDefaultMenus, ItemsOwnersLookUp) {
    const auto main = QorDefaultMenus::BuildMainMenu();
    for (int32_t id : {0x1002, 0x1310, 0x1320, 0x1321, 0x1322, 0x1323, 0x1324, 0x1325, 0x1710}) {
        const QorMenuItem* item = main->FindById(id);
        // Has to stop on a missing item, because the flag test below uses the pointer.
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(item->HasFlag(QorMenuItem::kNoDelete)) << id;
    }
    EXPECT_TRUE(main->FindById(0x1002)->HasFlag(QorMenuItem::kDisabled));
    for (int32_t id = 0x1320; id <= 0x1325; ++id)
        EXPECT_TRUE(main->FindById(id)->HasFlag(QorMenuItem::kChecked)) << id;

    const auto view = QorDefaultMenus::BuildViewContextMenu();
    // These groups have an id but no children in the default tree.
    for (int32_t id : {0x2200, 0x2300, 0x21A0}) {
        const QorMenuItem* group = view->FindById(id);
        ASSERT_NE(group, nullptr) << id;
        EXPECT_EQ(group->GetKind(), QorMenuItem::kGroup);
        EXPECT_EQ(group->GetChildCount(), 0);
    }
    // The copied "&Create" groups are items of their own, not shared with the main menu.
    EXPECT_NE(view->FindById(0x1400), main->FindById(0x1400));
    ASSERT_NE(view->FindById(0x1480), nullptr);
}

TEST(QorDefaultMenus, RestoringGivesAFreshDefaultTree) {
    // The fresh tree has one child, a placeholder group. The edits add a second child and rename
    // the first, so a builder that handed out shared items would show both changes later.
    auto secondary = QorDefaultMenus::BuildViewSecondaryMenu();
    secondary->AddCommand("Select", 0x2000, 0);
    secondary->GetChild(0)->SetName("edited");
    // The assignment destroys the edited tree and takes over a new one, which must again hold just
    // the placeholder under its own name.
    secondary = QorDefaultMenus::BuildViewSecondaryMenu();
    ASSERT_EQ(secondary->GetChildCount(), 1);
    EXPECT_EQ(secondary->GetChild(0)->GetName().ToStdString(), "Empty - Add Commands");
    EXPECT_EQ(secondary->GetChild(0)->GetKind(), QorMenuItem::kGroup);
    EXPECT_EQ(secondary->GetChild(0)->GetChildCount(), 0);
}

} // namespace
