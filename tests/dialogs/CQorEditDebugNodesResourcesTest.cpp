// The nodes and resources viewer on a started engine: hidden nodes marked, children in rank and
// name order, stack results under their node, and presses that fill the information groups.

#include "dialogs/debug/CQorEditDebugNodesResources.h"

#include "commands/CommandsTestSupport.h"
#include "core/QorResource.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QtTestApp.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

namespace {

// Compares the viewer's two trees with the engine's world and resource manager. The fixture
// creates three cubes, out of name order, and hides one of them before any viewer is opened. Press
// sends a mouse click to an item in either tree, and NodeField and ResourceField read the
// information groups that the click fills. The two groups are cleared separately, so the tests
// check after a press what was kept as well as what changed.
class CQorEditDebugNodesResourcesTest : public commands_test::CommandsFixture {
protected:
    CQorEditDebugNodesResourcesTest() {
        EXPECT_TRUE(Run("create polyCube \"Zed\"").done);
        EXPECT_TRUE(Run("create polyCube \"Alpha\"").done);
        EXPECT_TRUE(Run("create polyCube \"Ghost\"").done);
        global.GetWorld()->FindNodeByName(QorString("Ghost"), false)->SetHidden(true);
    }
    void Open() {
        dialog = std::make_unique<CQorEditDebugNodesResources>(global.GetWorld(), global.GetResourceManager());
        dialog->show();
    }
    QTreeWidgetItem* Root() const { return dialog->GetNodeTree()->topLevelItem(0); }
    // Matches the displayed text exactly, so a hidden node is found only with the star in its
    // name.
    QTreeWidgetItem* NodeItem(const QString& text) const {
        for (int i = 0; i < Root()->childCount(); ++i) {
            if (Root()->child(i)->text(0) == text)
                return Root()->child(i);
        }
        return nullptr;
    }
    void Press(QTreeWidget& tree, QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        // An item inside a collapsed branch has no rectangle to click, so its ancestors are opened
        // first, from the parent up to the top.
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(item).center());
    }
    QString NodeField(const char* label) const { return dialog->GetNodeField(QString::fromLatin1(label))->text(); }
    QString ResourceField(const char* label) const {
        return dialog->GetResourceField(QString::fromLatin1(label))->text();
    }

    std::unique_ptr<CQorEditDebugNodesResources> dialog;
};

TEST_F(CQorEditDebugNodesResourcesTest, EveryNodeIsListedHiddenOnesWithAStar) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DEBUG - Nodes & Resources Viewer"));
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(Root()->text(0), QStringLiteral("World Nodes"));
    EXPECT_TRUE(Root()->isExpanded());
    // The root holds one direct child per node, hidden ones included; the tree does not nest nodes
    // under each other.
    EXPECT_EQ(Root()->childCount(), global.GetWorld()->GetNodeCount(true));
    EXPECT_NE(NodeItem(QStringLiteral("Ghost*")), nullptr);
    // The star is part of the item's text, so the plain name must not be found.
    EXPECT_EQ(NodeItem(QStringLiteral("Ghost")), nullptr);
    EXPECT_NE(NodeItem(QStringLiteral("Zed")), nullptr);
}

// Comparing each node with the one before it is enough to prove the order of the whole list. Names
// count only between equal ranks, and they compare by bytes, so "Zed" would come before "alpha".
TEST_F(CQorEditDebugNodesResourcesTest, ChildrenAreInRankOrderThenNameBytes) {
    Open();
    const QorWorldNode* previous = nullptr;
    for (int i = 0; i < Root()->childCount(); ++i) {
        QTreeWidgetItem* item = Root()->child(i);
        // Checked before the cast below, because the stored address may be read as a node only for
        // an item of the node kind.
        ASSERT_EQ(item->data(0, CQorEditDebugNodesResources::kKindRole).toInt(), CQorEditDebugNodesResources::kNodeItem);
        const auto* node = reinterpret_cast<const QorWorldNode*>(
            item->data(0, CQorEditDebugNodesResources::kObjectRole).value<quintptr>());
        // The name comes from the node and not from the item's text, so the star of a hidden node
        // plays no part in the order.
        const std::string name = node != nullptr ? node->GetName().ToStdString() : std::string();
        ASSERT_NE(node, nullptr) << name;
        if (previous != nullptr) {
            ASSERT_LE(previous->GetSortRank(), node->GetSortRank()) << name;
            if (previous->GetSortRank() == node->GetSortRank()) {
                EXPECT_LE(previous->GetName().ToStdString(), name);
            }
        }
        previous = node;
    }
}

TEST_F(CQorEditDebugNodesResourcesTest, APressOnAResultShowsTheResourceAndKeepsTheNode) {
    Open();
    QTreeWidgetItem* cube = NodeItem(QStringLiteral("Alpha"));
    ASSERT_NE(cube, nullptr);
    Press(*dialog->GetNodeTree(), cube);
    EXPECT_EQ(NodeField("Name"), QStringLiteral("Alpha"));
    EXPECT_FALSE(NodeField("Class").isEmpty());
    EXPECT_GE(dialog->GetNodeList(QStringLiteral("Modifiers"))->count(), 1);
    ASSERT_GE(cube->childCount(), 1) << "a created cube has its stack's result filed";
    // The result is a child of the cube's item. Pressing it fills the resource group and leaves
    // "Alpha" in the node group.
    Press(*dialog->GetNodeTree(), cube->child(0));
    EXPECT_EQ(ResourceField("Name"), cube->child(0)->text(0));
    EXPECT_FALSE(ResourceField("Type").isEmpty());
    EXPECT_EQ(NodeField("Name"), QStringLiteral("Alpha"));
    // The root stands for no node, so the node's fields and lists are emptied, while the resource
    // shown by the previous press remains.
    Press(*dialog->GetNodeTree(), Root());
    EXPECT_TRUE(NodeField("Name").isEmpty());
    EXPECT_EQ(dialog->GetNodeList(QStringLiteral("Modifiers"))->count(), 0);
    EXPECT_FALSE(ResourceField("Name").isEmpty());
}

TEST_F(CQorEditDebugNodesResourcesTest, ResourcesAreGroupedByTypeAndGroupsClearTheInfo) {
    Open();
    QTreeWidget* tree = dialog->GetResourceTree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("Resources"));
    // The position in this array is the kind number: the loop uses it for the child index and for
    // GetCount, so the groups must stand in the order of the kinds.
    const char* groups[] = {"Unknown", "Camera", "Light", "Object", "Texture", "Shader", "Material", "Curves", "Deleted"};
    ASSERT_EQ(root->childCount(), 9);
    for (int kind = 0; kind < 9; ++kind) {
        EXPECT_EQ(root->child(kind)->text(0).toStdString(), groups[kind]);
        EXPECT_EQ(root->child(kind)->childCount(), global.GetResourceManager().GetCount(kind, true)) << kind;
    }
    QTreeWidgetItem* objects = root->child(QorResource::kObject);
    // The fixture's three cubes should each have brought an object resource.
    ASSERT_GE(objects->childCount(), 3);
    Press(*tree, objects->child(0));
    EXPECT_EQ(ResourceField("Name"), objects->child(0)->text(0));
    EXPECT_EQ(ResourceField("Type").toStdString(), QorResource::GetKindName(QorResource::kObject).ToStdString());
    // A group row is not a resource, so pressing it blanks the fields filled by the press before.
    Press(*tree, objects);
    EXPECT_TRUE(ResourceField("Name").isEmpty());
}

} // namespace
