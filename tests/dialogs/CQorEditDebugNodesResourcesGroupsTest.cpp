// The nodes and resources viewer's "Modifier" and "Constrain" groups, filled by choosing a line of
// the node's lists, and the node tree's pictures, which are the scene tree's.

#include "dialogs/debug/CQorEditDebugNodesResources.h"

#include "commands/CommandsTestSupport.h"
#include "scene/QorConstrain.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QtTestApp.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Checks that the viewer's groups show the live state of a modifier and a constraint. The fixture
// creates two cubes by script command, takes the first modifier on the stack of "Held" and appends
// a lock constraint to that node; "Free" gets no constraint. A test opens the viewer, presses a
// node in the tree, which fills the node's lists, and then chooses a line, which fills the group
// of that list. Press therefore has to come before Choose. ExpectShows and GroupEmpty read the
// result back through Field and Checked.
class CQorEditDebugNodesResourcesGroupsTest : public commands_test::CommandsFixture {
protected:
    CQorEditDebugNodesResourcesGroupsTest() {
        EXPECT_TRUE(Run("create polyCube \"Held\"").done);
        EXPECT_TRUE(Run("create polyCube \"Free\"").done);
        held = Node("Held");
        // A constructor can't end a test with a fatal assertion, so a failed lookup leaves the
        // pointers null, and the tests that dereference them assert on them first.
        if (held == nullptr)
            return;
        modifier = held->GetStack().GetEntry(0)->modifier;
        // The constraint is created for this node's own set and then appended to it. The fixture
        // keeps just a raw pointer and never deletes it.
        constraint = QorConstrainLockPosition::Create(&held->GetConstraints());
        constraint->SetName(QorString("Lock"));
        held->GetConstraints().Append(constraint);
    }
    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(QorString(name), false); }
    void Open() {
        dialog = std::make_unique<CQorEditDebugNodesResources>(global.GetWorld(), global.GetResourceManager());
        dialog->show();
    }
    QTreeWidgetItem* Root() const { return dialog->GetNodeTree()->topLevelItem(0); }
    // Looks only at the root's direct children and compares the whole displayed text. The result
    // is null when nothing matches, which Press reports as a failure.
    QTreeWidgetItem* NodeItem(const QString& text) const {
        for (int i = 0; i < Root()->childCount(); ++i) {
            if (Root()->child(i)->text(0) == text)
                return Root()->child(i);
        }
        return nullptr;
    }
    void Press(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        QTreeWidget& tree = *dialog->GetNodeTree();
        // The click goes to viewport coordinates, so the item must be in view before its rectangle
        // is taken. Scrolling to an item also opens its collapsed parents, which a press on a
        // stack result relies on.
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(item).center());
    }
    void Choose(const char* caption, int row) {
        QListWidget* list = dialog->GetNodeList(QString::fromLatin1(caption));
        ASSERT_NE(list, nullptr);
        // A fatal assertion in a helper leaves only the helper, so the test goes on after a
        // missing row and its later checks fail as well.
        ASSERT_LT(row, list->count());
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
    }
    QString Field(const char* group, const char* label) const {
        QLineEdit* field = dialog->GetField(QString::fromLatin1(group), QString::fromLatin1(label));
        // A missing control is recorded as a failure here, and the empty text returned keeps the
        // caller running. GroupEmpty may then still say true, but the test has already failed.
        EXPECT_NE(field, nullptr) << group << " " << label;
        return field != nullptr ? field->text() : QString();
    }
    bool Checked(const char* group, const char* caption) const {
        QCheckBox* check = dialog->GetCheck(QString::fromLatin1(group), QString::fromLatin1(caption));
        EXPECT_NE(check, nullptr) << group << " " << caption;
        return check != nullptr && check->isChecked();
    }
    // True when the four fields are blank and the three boxes are off. It stops at the first
    // control that is filled, so a false result means at least one, not all of them.
    bool GroupEmpty(const char* group) const {
        for (const char* label : {"ID", "Name", "References", "Size"}) {
            if (!Field(group, label).isEmpty())
                return false;
        }
        for (const char* caption : {"Private", "Enabled", "Animatable"}) {
            if (Checked(group, caption))
                return false;
        }
        return true;
    }
    // Compares the group with the object as it is at the time of the call, reference count and
    // size included, so a test should not change the object after choosing its line. The enabled
    // and animated flags come from the caller, which keeps them independent of the object's own
    // getters.
    void ExpectShows(const char* group, const QorBaseClass& object, bool enabled, bool animated) const {
        EXPECT_EQ(Field(group, "ID"), QString::number(object.GetId())) << group;
        EXPECT_EQ(Field(group, "Name").toStdString(), object.GetName().ToStdString()) << group;
        EXPECT_EQ(Field(group, "References"), QString::number(object.GetRefCount())) << group;
        EXPECT_EQ(Field(group, "Size"), QString::number(object.GetSaveSize(0))) << group;
        EXPECT_EQ(Checked(group, "Private"), object.IsHidden()) << group;
        EXPECT_EQ(Checked(group, "Enabled"), enabled) << group;
        EXPECT_EQ(Checked(group, "Animatable"), animated) << group;
    }

    QorWorldNode* held = nullptr;
    QorModifier* modifier = nullptr;
    QorConstrain* constraint = nullptr;
    // As a member of the derived class, the viewer is destroyed before the CommandsFixture part is
    // torn down.
    std::unique_ptr<CQorEditDebugNodesResources> dialog;
};

TEST_F(CQorEditDebugNodesResourcesGroupsTest, ChosenLinesFillTheirGroupsWithTheirFlags) {
    ASSERT_NE(modifier, nullptr);
    ASSERT_NE(constraint, nullptr);
    struct Case {
        const char* name;
        bool enabled;
        bool keyed;
        bool hidden;
    };
    // Both cases work on the same two objects, and nothing in the loop removes keys. The unkeyed
    // case has to come first, or its check that IsAnimated is false would fail.
    const Case cases[] = {
        {"plain", true, false, false},
        {"switched off, keyed and private", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modifier->SetEnabled(c.enabled);
        constraint->SetEnabled(c.enabled);
        modifier->SetHidden(c.hidden);
        constraint->SetHidden(c.hidden);
        if (c.keyed) {
            modifier->SetKey();
            constraint->SetKeysAtCurrentTime();
        }
        // Confirms that the keys were really set, so that a wrong "Animatable" box below points to
        // the viewer and not to the setup.
        ASSERT_EQ(modifier->IsAnimated(), c.keyed) << "the cube's constructor has parameters to key";
        ASSERT_EQ(constraint->IsAnimated(), c.keyed) << "the lock has parameters to key";
        Open();
        Press(NodeItem(QStringLiteral("Held")));
        ASSERT_EQ(dialog->GetNodeList(QStringLiteral("Modifiers"))->count(), held->GetStack().GetCount());
        ASSERT_EQ(dialog->GetNodeList(QStringLiteral("Constrains"))->count(), 1);
        EXPECT_TRUE(GroupEmpty("Modifier")) << "showing a node chooses no line";
        EXPECT_TRUE(GroupEmpty("Constrain"));

        Choose("Modifiers", 0);
        ExpectShows("Modifier", *modifier, c.enabled, c.keyed);
        // Each list fills only its own group: the first choice leaves "Constrain" blank, and the
        // second must not clear "Modifier".
        EXPECT_TRUE(GroupEmpty("Constrain"));
        Choose("Constrains", 0);
        ExpectShows("Constrain", *constraint, c.enabled, c.keyed);
        ExpectShows("Modifier", *modifier, c.enabled, c.keyed);
        EXPECT_EQ(Field("Node Info", "Name"), QStringLiteral("Held"));
    }
}

TEST_F(CQorEditDebugNodesResourcesGroupsTest, ShowingAnotherNodeOrTheRootClearsBothGroups) {
    ASSERT_NE(constraint, nullptr);
    Open();
    for (const char* other : {"Free", "root"}) {
        SCOPED_TRACE(other);
        Press(NodeItem(QStringLiteral("Held")));
        Choose("Modifiers", 0);
        Choose("Constrains", 0);
        // Both groups must hold something before the next press, or the checks for empty groups
        // would pass without anything having been cleared.
        ASSERT_FALSE(GroupEmpty("Modifier"));
        ASSERT_FALSE(GroupEmpty("Constrain"));
        // NodeItem searches below the root and can't return the root itself, so that case is
        // picked separately.
        Press(std::string(other) == "root" ? Root() : NodeItem(QString::fromLatin1(other)));
        EXPECT_TRUE(GroupEmpty("Modifier"));
        EXPECT_TRUE(GroupEmpty("Constrain"));
        EXPECT_EQ(dialog->GetNodeList(QStringLiteral("Constrains"))->count(), 0);
    }
}

TEST_F(CQorEditDebugNodesResourcesGroupsTest, APressOnAResultKeepsTheChosenModifier) {
    Open();
    QTreeWidgetItem* item = NodeItem(QStringLiteral("Held"));
    Press(item);
    Choose("Modifiers", 0);
    ASSERT_FALSE(GroupEmpty("Modifier"));
    ASSERT_GE(item->childCount(), 1);
    // The child is a result of the node's stack. Pressing it fills "Resource Info" but does not
    // count as showing another node, so the chosen modifier stays.
    Press(item->child(0));
    EXPECT_EQ(Field("Resource Info", "Name"), item->child(0)->text(0));
    EXPECT_FALSE(GroupEmpty("Modifier"));
}

TEST_F(CQorEditDebugNodesResourcesGroupsTest, TheNodeTreeDrawsTheSceneTreesPictures) {
    Open();
    // Copies of one icon share a cache key, while an equal picture built anew gets a different
    // one. The viewer must therefore use the very icons that NodeIcon hands out.
    const auto same = [](const QIcon& shown, int code) {
        return shown.cacheKey() == QorSideBarIcons::NodeIcon(code).cacheKey();
    };
    // The root and the stack results are checked against fixed codes, 20 and 19, while a node's
    // item uses the type code of its node.
    EXPECT_TRUE(same(Root()->icon(0), 20));
    for (int i = 0; i < Root()->childCount(); ++i) {
        QTreeWidgetItem* item = Root()->child(i);
        // The item carries the node's address as an integer, which is usable only while that node
        // exists.
        const auto* node = reinterpret_cast<const QorWorldNode*>(
            item->data(0, CQorEditDebugNodesResources::kObjectRole).value<quintptr>());
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(same(item->icon(0), node->GetTypeCode())) << item->text(0).toStdString();
        for (int j = 0; j < item->childCount(); ++j)
            EXPECT_TRUE(same(item->child(j)->icon(0), 19)) << item->child(j)->text(0).toStdString();
    }
    EXPECT_EQ(dialog->GetNodeTree()->iconSize(), QSize(18, 15));
}

TEST_F(CQorEditDebugNodesResourcesGroupsTest, UnknownGroupsAndLabelsGiveNoControl) {
    Open();
    EXPECT_EQ(dialog->GetField(QStringLiteral("Modifier"), QStringLiteral("Saved")), nullptr);
    // "Modifiers" is the caption of a list, while the group is called "Modifier". The last check
    // finds a real caption in "Constrain", so the null results come from the wrong names.
    EXPECT_EQ(dialog->GetField(QStringLiteral("Modifiers"), QStringLiteral("ID")), nullptr);
    EXPECT_EQ(dialog->GetCheck(QStringLiteral("Constrain"), QStringLiteral("Deleted")), nullptr);
    EXPECT_NE(dialog->GetCheck(QStringLiteral("Constrain"), QStringLiteral("Animatable")), nullptr);
}

} // namespace
