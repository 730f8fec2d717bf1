// The Dependencies page: the links of the selected node in both directions, rows only for nodes that
// are there, and a double click that selects the node at the other end.

#include "SideBarTestSupport.h"

#include "core/QorDependency.h"
#include "scene/QorDependenciesManager.h"
#include "ui/sidebar/CQorEditSideToolBarDependencies.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

using DependenciesPanel = CQorEditSideToolBarDependencies;
using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// The links are made before the page, so tests begin with known rows: for Box two inputs, Child1
// and Child2, and one output, Spot. Tests then show a node and compare the two tables, the
// selection and the messages with that.
class DependenciesPage : public SideBarFixture {
protected:
    DependenciesPage() {
        // Box takes input from Child1 and Child2; Spot takes input from Box.
        QorDependenciesManager& box = Node("Box")->GetDependencies();
        // Link returns a negative value when it fails. EXPECT is used because the ASSERT macros
        // contain a return statement and cannot be used in a constructor.
        EXPECT_GE(box.Link(std::make_unique<QorDependency>(Id("Child1"), QorString("Lock Position"), 1)), 0);
        EXPECT_GE(box.Link(std::make_unique<QorDependency>(Id("Child2"), QorString("Node Offset"), 1)), 0);
        EXPECT_GE(Node("Spot")->GetDependencies().Link(
                      std::make_unique<QorDependency>(firstBox, QorString("Look At"), 1)),
                  0);
        page = std::make_unique<DependenciesPanel>(global);
        page->resize(300, 500);
        page->show();
    }
    // The page fills its lists in answer to this message, so links added directly to a manager
    // beforehand are included.
    void Show(const std::vector<int32_t>& ids) {
        SelectOnly(ids);
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    }
    // Every cell must have an item, since a missing one would come back as null and is not checked
    // for here.
    static std::vector<std::vector<std::string>> Rows(const QTableWidget& list) {
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < list.rowCount(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < list.columnCount(); ++column)
                cells.push_back(list.item(row, column)->text().toStdString());
            rows.push_back(cells);
        }
        return rows;
    }
    void DoubleClick(QTableWidget& list, int row) {
        // The name column is the target because the ID column is only 25 pixels wide. The
        // rectangle is in viewport coordinates, which is also where an item view takes its mouse
        // events, so the clicks go to the viewport and not to the table.
        const QRect cell = list.visualItemRect(list.item(row, 1));
        // A plain click comes first, as it does with a real mouse, so the row has already been
        // pressed when the double click arrives.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
    }

    std::unique_ptr<DependenciesPanel> page;
};

TEST_F(DependenciesPage, ListsInputsAndOutputsWithIdNameAndDescription) {
    Show({firstBox});
    const std::string child1 = std::to_string(Id("Child1"));
    const std::string child2 = std::to_string(Id("Child2"));
    const std::string spot = std::to_string(Id("Spot"));
    EXPECT_EQ(Rows(*page->GetInputs()), (std::vector<std::vector<std::string>>{{child1, "Child1", "Lock Position"},
                                                                                {child2, "Child2", "Node Offset"}}));
    // This link was made on Spot's manager, yet it shows up as an output of Box: Link enters the
    // connection at both ends.
    EXPECT_EQ(Rows(*page->GetOutputs()), (std::vector<std::vector<std::string>>{{spot, "Spot", "Look At"}}));
    EXPECT_TRUE(page->GetInputs()->isEnabled());
    EXPECT_TRUE(page->GetOutputs()->isEnabled());
    const QHeaderView& header = *page->GetInputs()->horizontalHeader();
    EXPECT_EQ(page->GetInputs()->horizontalHeaderItem(0)->text().toStdString(), "ID");
    EXPECT_EQ(page->GetInputs()->horizontalHeaderItem(1)->text().toStdString(), "Node Name");
    EXPECT_EQ(page->GetInputs()->horizontalHeaderItem(2)->text().toStdString(), "Description");
    EXPECT_EQ(header.sectionSize(0), 25);
}

TEST_F(DependenciesPage, LinksToMissingOrHiddenNodesShowNoRow) {
    // AddOutgoing writes only this end, which allows a link to an id that no node has. Box now has
    // three links, and with Child2 hidden and 99999 missing one row is left.
    Node("Box")->GetDependencies().AddOutgoing(std::make_unique<QorDependency>(99999, QorString("Gone"), 1));
    QorWorldNode* hidden = Node("Child2");
    hidden->SetHidden(true);
    Show({firstBox});
    EXPECT_EQ(Rows(*page->GetInputs()).size(), 1u);
    EXPECT_EQ(page->GetInputs()->item(0, 1)->text().toStdString(), "Child1");
    hidden->SetHidden(false);
}

TEST_F(DependenciesPage, ALinkMessageRefillsTheLists) {
    Show({firstBox});
    ASSERT_EQ(page->GetInputs()->rowCount(), 2);
    // Unlinking announces the change on the bus.
    Node("Box")->GetDependencies().UnlinkAllTo(Id("Child1"));
    // Show is not called again, so the drop from 2 rows to 1 can only come from the page reacting
    // to the unlink message.
    EXPECT_EQ(page->GetInputs()->rowCount(), 1);
}

TEST_F(DependenciesPage, ADoubleClickSelectsTheOtherNodeAlone) {
    Show({firstBox});
    const int32_t mark = Mark();
    // Row 0 of the outputs is Spot. The double click must replace the selection, not add to it.
    DoubleClick(*page->GetOutputs(), 0);
    EXPECT_EQ(Selection(), std::vector<int32_t>{Id("Spot")});
    const std::vector<Sent> sent = MessagesSince(mark);
    // The comparison depends on order: the side bar update goes out before the view update, each
    // once. Messages from other senders are filtered out below.
    const std::vector<Sent> expected = {{QOR_MESSAGE_UI_SIDE_BAR_UPDATE, DependenciesPanel::kClientName},
                                        {QOR_MESSAGE_UI_VIEW_UPDATE, DependenciesPanel::kClientName}};
    std::vector<Sent> own;
    for (const Sent& one : sent)
        if (one.sender == DependenciesPanel::kClientName)
            own.push_back(one);
    EXPECT_EQ(own, expected);
    // The page follows the new selection.
    EXPECT_EQ(page->GetNodeId(), Id("Spot"));
}

TEST_F(DependenciesPage, ADoubleClickOnTheRootsRowDoesNothing) {
    const int32_t root = global.GetWorld()->GetRoot()->GetId();
    // Only this end of the link is needed to get a row for the root. It comes after the two links
    // from the fixture, so it is row 2 of 3.
    Node("Box")->GetDependencies().AddOutgoing(std::make_unique<QorDependency>(root, QorString("Root"), 1));
    Show({firstBox});
    ASSERT_EQ(page->GetInputs()->rowCount(), 3);
    const int32_t mark = Mark();
    DoubleClick(*page->GetInputs(), 2);
    EXPECT_EQ(Selection(), std::vector<int32_t>{firstBox});
    // Besides keeping the selection, the page must stay silent, as a message would refresh other
    // panels for nothing.
    EXPECT_TRUE(MessagesSince(mark).empty());
}

TEST_F(DependenciesPage, TwoNodesOrNoneEmptyAndDisableBothLists) {
    for (const std::vector<int32_t>& ids : {std::vector<int32_t>{firstBox, Id("Spot")}, std::vector<int32_t>{}}) {
        // Box is shown before each case, so the lists have rows to lose and are enabled before
        // they must go off.
        Show({firstBox});
        Show(ids);
        EXPECT_EQ(page->GetInputs()->rowCount(), 0);
        EXPECT_EQ(page->GetOutputs()->rowCount(), 0);
        EXPECT_FALSE(page->GetInputs()->isEnabled());
        EXPECT_FALSE(page->GetOutputs()->isEnabled());
    }
}

TEST_F(DependenciesPage, DeletingTheShownNodeEmptiesThePage) {
    Show({firstBox});
    // Spot is linked to Box but is not the shown node, so its message must leave the two inputs in
    // place. Only the message is sent; the nodes themselves stay in the world.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, Id("Spot"));
    EXPECT_EQ(page->GetInputs()->rowCount(), 2);
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, firstBox);
    EXPECT_EQ(page->GetInputs()->rowCount(), 0);
    EXPECT_FALSE(page->GetInputs()->isEnabled());
}

} // namespace
