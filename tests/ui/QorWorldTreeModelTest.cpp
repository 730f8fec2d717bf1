// The scene tree's model held to the world it lists: after each change, a rebuild gives the rows a
// walk of the world gives (the root, then the listed and shown children in child order, nested),
// each with its text and colour, found again by its node id; a rebuild is one reset of the model.

#include "SideBarTestSupport.h"

#include "scene/QorConstrainLockPosition.h"
#include "ui/sidebar/QorSideBarIcons.h"
#include "ui/sidebar/QorWorldTreeModel.h"

#include <QBrush>
#include <QIcon>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using sidebar_test::SideBarFixture;

class WorldTreeModel : public SideBarFixture {
protected:
    WorldTreeModel() {
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, [this] { ++inserts; });
    }

    // Each row indented by its depth, its text, and "(constrained)" when drawn in that colour.
    std::vector<std::string> ModelRows(const QModelIndex& parent = QModelIndex(), int depth = 0) {
        std::vector<std::string> rows;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            const QColor color = index.data(Qt::ForegroundRole).value<QBrush>().color();
            rows.push_back(std::string(2 * static_cast<size_t>(depth), ' ') + index.data().toString().toStdString() +
                           (color == QColor(128, 0, 0) ? " (constrained)" : ""));
            for (std::string& child : ModelRows(index, depth + 1))
                rows.push_back(std::move(child));
        }
        return rows;
    }
    // The same from the world itself.
    std::vector<std::string> WorldRows(const QorWorldNode* node = nullptr, int depth = 0) {
        if (node == nullptr)
            node = global.GetWorld()->GetRoot();
        const bool constrained = depth > 0 && node->GetConstraints().GetCount() > 0;
        std::vector<std::string> rows = {std::string(2 * static_cast<size_t>(depth), ' ') +
                                         node->GetName().ToStdString() + (constrained ? "* (constrained)" : "")};
        for (int i = 0; i < node->GetChildCount(); ++i) {
            const QorWorldNode* child = node->GetChild(i);
            if (child == nullptr || child->IsNotListed() || child->IsHidden())
                continue;
            for (std::string& row : WorldRows(child, depth + 1))
                rows.push_back(std::move(row));
        }
        return rows;
    }
    // Every row found again by its node id, with its node's picture.
    void ExpectRowsFoundById(const QModelIndex& parent = QModelIndex()) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            const int32_t id = model.NodeIdOf(index);
            const QorWorldNode* node = NodeById(id);
            ASSERT_NE(node, nullptr) << index.data().toString().toStdString();
            EXPECT_EQ(model.IndexOfNode(id), index);
            EXPECT_EQ(index.data(QorWorldTreeModel::kNodeIdRole).toLongLong(), id);
            const int code = parent.isValid() ? node->GetTypeCode() : 0;
            EXPECT_TRUE(index.data(Qt::DecorationRole).value<QIcon>().pixmap(18, 15).toImage() ==
                        QorSideBarIcons::NodeIcon(code).pixmap(18, 15).toImage())
                << node->GetName().ToStdString();
            ExpectRowsFoundById(index);
        }
    }
    bool Lists(const std::string& row) {
        const std::vector<std::string> rows = ModelRows();
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }
    void Words(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            EXPECT_TRUE(Run(line).done) << line;
    }

    QorWorldTreeModel model{global};
    int resets = 0;
    int inserts = 0;
};

TEST_F(WorldTreeModel, RowsFollowTheWorldThroughEveryChange) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> listed;    // rows present after the change, indented by depth
        std::vector<std::string> notListed; // rows absent after it
    };
    // Held from the start: a hidden node is not found by its name or id.
    QorWorldNode* child2 = Node("Child2");
    const int32_t spot = Id("Spot");
    const int32_t chained = Id("Chained");
    const Case cases[] = {
        {"the scene as made",
         [] {},
         {"  Grp", "    Child1", "    Child2", "  Chained* (constrained)", "  Box"},
         {"  Secret", "    Hidden1"}},
        {"a group inside a group",
         [&] {
             SelectOnly({Id("Child1")});
             Words({"group Inner"});
         },
         {"  Grp", "    Inner", "      Child1", "    Child2"},
         {"    Child1"}},
        {"a node hidden and one left unlisted",
         [&] {
             child2->SetHidden(true);
             NodeById(spot)->SetNotListed(true);
         },
         {"  Grp", "    Inner"},
         {"    Child2", "  Spot"}},
        {"both back, one constrained",
         [&] {
             child2->SetHidden(false);
             NodeById(spot)->SetNotListed(false);
             child2->GetConstraints().Append(QorConstrainLockPosition::Create(&child2->GetConstraints()));
         },
         {"    Child2* (constrained)", "  Spot"},
         {"    Child2"}},
        {"a rename",
         [&] {
             SelectOnly({spot});
             Words({"rename \"Lamp\""});
         },
         {"  Lamp"},
         {"  Spot"}},
        {"a delete",
         [&] {
             SelectOnly({chained});
             Words({"delete"});
         },
         {"  Lamp"},
         {"  Chained* (constrained)"}},
        {"undo", [&] { Words({"undo"}); }, {"  Chained* (constrained)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        resets = 0;
        inserts = 0;
        model.Rebuild();
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(inserts, 0);
        EXPECT_EQ(ModelRows(), WorldRows());
        for (const std::string& row : c.listed)
            EXPECT_TRUE(Lists(row)) << row << "\n" << ::testing::PrintToString(ModelRows());
        for (const std::string& row : c.notListed)
            EXPECT_FALSE(Lists(row)) << row;
        ExpectRowsFoundById();
        EXPECT_EQ(model.GetRowTotal(), static_cast<int>(WorldRows().size()));
    }
    // Ids without a row: a node out of the tree, an unknown one.
    EXPECT_FALSE(model.IndexOfNode(Id("Hidden1")).isValid());
    EXPECT_FALSE(model.IndexOfNode(-1).isValid());
    EXPECT_FALSE(model.IndexOfNode(global.GetWorld()->GetNextId() + 10).isValid());
    EXPECT_TRUE(model.IndexOfNode(spot).isValid());
    EXPECT_TRUE(model.IndexOfNode(chained).isValid());
}

TEST_F(WorldTreeModel, ANodeGoneBeforeTheRebuildShowsNothingAndIsNotFound) {
    model.Rebuild();
    const int32_t id = Id("Child1");
    const QModelIndex row = model.IndexOfNode(id);
    ASSERT_TRUE(row.isValid());
    SelectOnly({id});
    Words({"delete"});
    // The row stays until the rebuild, but reads nothing of a node that is gone.
    EXPECT_FALSE(model.data(row).isValid());
    EXPECT_EQ(model.NodeIdOf(row), id);
    model.Rebuild();
    EXPECT_FALSE(model.IndexOfNode(id).isValid());
    EXPECT_EQ(ModelRows(), WorldRows());
}

} // namespace
