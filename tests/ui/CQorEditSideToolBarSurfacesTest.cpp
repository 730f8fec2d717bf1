// The Surfaces page: the selected node's surface records as rows, their sort orders, the page's
// selection as the surface tools and the views see it, and the tools panel it hosts.

#include "SideBarTestSupport.h"

#include "core/QorResourceManager.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "shading/QorMaterial.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"
#include "ui/sidebar/QorSideBarPages.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using SurfacesPanel = CQorEditSideToolBarSurfaces;
using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// Makes an empty panel as the surface tools and counts how often its pages were rebuilt, with the
// selection it saw then.
class CountingTools : public QorEditPanelFactory {
public:
    void* CreateToolPanel(const char*, void*, void*) override { return nullptr; }
    void* CreateSurfaceToolsPanel(QorSurfaceInfoList*, QorSurfaceSelection* selection, void* parent) override {
        ++made;
        // The selection given at creation is kept, so that the update below can ask it for its
        // count at that very moment.
        this->selection = selection;
        auto* panel = new CQorEditDialog(static_cast<QWidget*>(parent));
        last = panel;
        return static_cast<CQorEditDialog*>(panel);
    }
    // Checks that the page updates the panel made last and not one it has already replaced, then
    // notes how many records were selected during the call.
    void UpdateSurfaceToolPages(void* panel) override {
        ++updates;
        EXPECT_EQ(static_cast<CQorEditDialog*>(panel), last.data());
        // -1 stands for no selection object at all, which keeps it apart from 0, an empty
        // selection.
        seen = selection != nullptr ? selection->GetSelectedCount() : -1;
    }
    int made = 0;
    int updates = 0;
    int seen = -1;
    QorSurfaceSelection* selection = nullptr;
    QPointer<CQorEditDialog> last;
};

// Gives the group three records with known numbers, names and materials and builds the page alone,
// outside the side bar. The page is not shown here: tests that click on rows show it themselves.
class SurfacesPage : public SideBarFixture {
protected:
    SurfacesPage() {
        auto* material = new QorMaterial();
        material->SetName(QorString("Brass"));
        const int32_t brass = global.GetResourceManager().Add(material);
        // The group "Grp" gets three records: 7 and 12 with a material, 3 without.
        QorSurfaceInfoList& list = Node("Grp")->GetSurfaceInfos();
        // Records the group already has would add rows, so the list is emptied first.
        list.RemoveAll();
        // The records go in as 12, 7, 3, which is neither the order by number (3, 7, 12) nor by
        // name (7, 12, 3). A list left unsorted would therefore be noticed.
        const struct {
            int32_t id;
            const char* name;
            bool material;
        } rows[] = {{12, "Lid", true}, {7, "Body", true}, {3, "Zinc", false}};
        for (const auto& row : rows) {
            auto* record = new QorSurfaceInfo(&list, 1, QorString(row.name));
            list.Add(record);
            // Set after the record has joined the list, so the number holds whatever Add does with
            // ids.
            record->SetId(row.id);
            // -1 means no material, which the table shows as "---".
            record->SetMaterialId(row.material ? brass : -1);
            // The four switches are set explicitly, so the "NO" cells expected by the tests do not
            // rest on the defaults of a new record.
            record->SetSmooth(false);
            record->SetFlipNormals(false);
            record->SetDoubleSided(false);
            record->SetDisplayAsBox(false);
        }
        page = std::make_unique<SurfacesPanel>(global);
        page->resize(400, 600);
    }
    ~SurfacesPage() override {
        // The page goes first and the factory is uninstalled after it, so that no test leaves its
        // factory to the next.
        page.reset();
        QorEditPanelFactory::Install(nullptr);
    }
    void Show(const std::vector<int32_t>& ids) {
        SelectOnly(ids);
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
    }
    QTableView& table() { return *page->GetTable(); }
    int RowCount() { return table().model()->rowCount(); }
    // Asks the model and not the view, so it gives the cell's text even while the page is hidden.
    std::string Cell(int row, int column) {
        return table().model()->data(table().model()->index(row, column)).toString().toStdString();
    }
    std::vector<std::string> Column(int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < RowCount(); ++row)
            cells.push_back(Cell(row, column));
        return cells;
    }
    // The selection as the surface tools get it, in the page's own order. A null entry would show
    // as -1 and fail the comparison rather than crash.
    std::vector<int32_t> SelectedIds() {
        std::vector<int32_t> ids;
        for (int i = 0; i < page->GetSelectedCount(); ++i)
            ids.push_back(page->GetSelected(i) != nullptr ? page->GetSelected(i)->GetId() : -1);
        return ids;
    }
    // The marks on the records themselves, which are separate from the rows selected in the table.
    // They come in the order of the list, not of the rows.
    std::vector<int32_t> Highlighted() {
        std::vector<int32_t> ids;
        const QorSurfaceInfoList& list = Node("Grp")->GetSurfaceInfos();
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->IsSelected())
                ids.push_back(list.GetAt(i)->GetId());
        return ids;
    }
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        // Takes the cell in the name column. The rectangle is usable only once the table is laid
        // out, hence the page shown before any click.
        const QRect cell = table().visualRect(table().model()->index(row, 1));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    std::unique_ptr<SurfacesPanel> page;
};

TEST_F(SurfacesPage, ListsTheRecordsNumberedAndSortedByNumber) {
    Show({Id("Grp")});
    EXPECT_TRUE(table().isEnabled());
    // Numbers are padded to two digits, and the order is by value: 3, 7, 12.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"03", "07", "12"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Zinc", "Body", "Lid"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"---", "Brass", "Brass"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>(3, "NO")));
    EXPECT_EQ(table().model()->headerData(6, Qt::Horizontal).toString().toStdString(), "Show As Box");
}

TEST_F(SurfacesPage, TheSwitchesShowYesOrNo) {
    // Record 12 has the highest number and so takes the last row, where the two "YES" cells are
    // expected.
    QorSurfaceInfo* lid = Node("Grp")->GetSurfaceInfos().FindById(12);
    lid->SetSmooth(true);
    lid->SetDisplayAsBox(true);
    Show({Id("Grp")});
    EXPECT_EQ(Column(3), (std::vector<std::string>{"NO", "NO", "YES"}));
    // Nothing set this column's switch, which shows that each switch has its own column.
    EXPECT_EQ(Column(4), (std::vector<std::string>{"NO", "NO", "NO"}));
    EXPECT_EQ(Column(6), (std::vector<std::string>{"NO", "NO", "YES"}));
}

TEST_F(SurfacesPage, ColumnClicksSortAndReverse) {
    Show({Id("Grp")});
    // The cases build on one another: each click starts from the order and direction left by the
    // one before.
    struct Case {
        int column;
        bool ascending;
        std::vector<std::string> ids;
    };
    // The same column again reverses the direction, while another column keeps it. After column 0
    // has turned to descending, the first click on column 1 gives Zinc, Lid, Body, and the second
    // gives Body, Lid, Zinc. Records of equal material keep their order: 07 stays before 12 in
    // both directions of column 2.
    const Case cases[] = {
        {0, false, {"12", "07", "03"}},
        {1, false, {"03", "12", "07"}},
        {1, true, {"07", "12", "03"}},
        // No material sorts as an empty name, first going up.
        {2, true, {"03", "07", "12"}},
        {2, false, {"07", "12", "03"}},
        // The switches do not sort: the order stays.
        {4, false, {"07", "12", "03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const int focused = focus.count;
        // Clicks five pixels into the section's header, as a user would, instead of calling the
        // sorting directly.
        QTest::mouseClick(table().horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(table().horizontalHeader()->sectionViewportPosition(c.column) + 5, 5));
        EXPECT_EQ(page->IsAscending(), c.ascending);
        EXPECT_EQ(Column(0), c.ids);
        EXPECT_GT(focus.count, focused);
    }
}

TEST_F(SurfacesPage, NamesCompareAsUnsignedBytes) {
    // In UTF-8 this name starts with the byte 0xC3, 195 when unsigned. Compared as signed bytes it
    // would be negative and come first; it has to come after "Lid" (76) and "body" (98).
    Node("Grp")->GetSurfaceInfos().FindById(3)->SetName(QorString("\xc3\xa9t\xc3\xa9"));
    Node("Grp")->GetSurfaceInfos().FindById(7)->SetName(QorString("body"));
    Show({Id("Grp")});
    // Column 0 was ascending, and a change of column keeps the direction, so this sorts the names
    // upwards.
    page->SortBy(1);
    // Upper case before lower case before anything beyond ASCII.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"12", "07", "03"}));
}

TEST_F(SurfacesPage, TheFirstRecordIsSelectedAfterARebuild) {
    CountingTools tools;
    QorEditPanelFactory::Install(&tools);
    Show({Id("Grp")});
    // The first record means the first in the node's list, 12, and not the one in the top row,
    // which is 3.
    EXPECT_EQ(SelectedIds(), std::vector<int32_t>{12});
    ASSERT_EQ(table().selectionModel()->selectedRows().size(), 1);
    // The highlighted row is looked up and its number read, because record 12 sits in the last
    // row.
    EXPECT_EQ(Cell(table().selectionModel()->selectedRows().front().row(), 0), "12");
    EXPECT_EQ(tools.made, 1);
    // The tools get the page itself as their selection, so they see its current state whenever
    // they ask.
    EXPECT_EQ(tools.selection, page.get());
    // The selection is already in place when the tools' pages are brought up to date.
    EXPECT_EQ(tools.seen, 1);
    ASSERT_NE(page->GetToolsPanel(), nullptr);
    EXPECT_EQ(page->GetToolsPanel()->parentWidget(), page->GetToolsFrame());
}

TEST_F(SurfacesPage, ClicksSelectRowsInRowOrderAndAClickOutsideEmptiesTheSelection) {
    CountingTools tools;
    QorEditPanelFactory::Install(&tools);
    page->show();
    Show({Id("Grp")});
    // Showing the node has caused updates of its own, so the clicks are measured from here.
    const int updates = tools.updates;
    ClickRow(2);
    ClickRow(0, Qt::ControlModifier);
    // Row 2 was clicked first, yet 3 comes before 12: the selection follows the rows, not the
    // order of the clicks.
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{3, 12}));
    EXPECT_GT(tools.updates, updates);
    EXPECT_EQ(tools.seen, 2);
    // Three pixels above the lower edge, where three rows do not reach. The tools are told of the
    // emptied selection too.
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, QPoint(5, table().viewport()->height() - 3));
    EXPECT_EQ(page->GetSelectedCount(), 0);
    EXPECT_EQ(tools.seen, 0);
}

TEST_F(SurfacesPage, ARefillKeepsNoRemovedRecordSelected) {
    page->show();
    Show({Id("Grp")});
    ClickRow(1);
    ClickRow(2, Qt::ControlModifier);
    ASSERT_EQ(SelectedIds(), (std::vector<int32_t>{7, 12}));
    QorSurfaceInfoList& list = Node("Grp")->GetSurfaceInfos();
    // The record leaves the list while the page still has it selected. The message after this is
    // what makes the page fill its table again.
    list.Remove(list.FindById(12));
    global.GetBus().Send(QorString("Tool"), QOR_MESSAGE_UI_SURFACES_LIST, 255, 0);
    // The surviving record stays selected. The page does not fall back on the first record of the
    // list, and it keeps nothing of the one that was removed.
    EXPECT_EQ(SelectedIds(), std::vector<int32_t>{7});
    EXPECT_EQ(Column(0), (std::vector<std::string>{"03", "07"}));
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 1);
}

TEST_F(SurfacesPage, ANodeWithoutSurfacesDisablesTheList) {
    CountingTools tools;
    QorEditPanelFactory::Install(&tools);
    // The group is shown first, so that there are rows, a selection and a tools panel to take
    // away.
    Show({Id("Grp")});
    Node("Spot")->GetSurfaceInfos().RemoveAll();
    Show({Id("Spot")});
    EXPECT_FALSE(table().isEnabled());
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(page->GetSelectedCount(), 0);
    // With no surfaces to work on, the tools panel is removed, not left in place disabled.
    EXPECT_EQ(page->GetToolsPanel(), nullptr);
}

TEST_F(SurfacesPage, ATargetListsItsParentsSurfaces) {
    QorWorldNode* spot = Node("Spot");
    QorSurfaceInfoList& list = spot->GetSurfaceInfos();
    // The target gets no record of its own, so the "Lens" row can only come from its parent.
    list.Add(new QorSurfaceInfo(&list, 1, QorString("Lens")));
    QorWorldNode* target = nullptr;
    for (int i = 0; i < spot->GetChildCount(); ++i)
        if (spot->GetChild(i)->GetTargetMode() == QorWorldNode::kTargetTarget)
            target = spot->GetChild(i);
    ASSERT_NE(target, nullptr);
    Show({target->GetId()});
    // The same list object, not a copy, so changes made through the page reach the parent's
    // records.
    EXPECT_EQ(page->GetList(), &list);
    EXPECT_EQ(Column(1), std::vector<std::string>{"Lens"});
}

TEST_F(SurfacesPage, NoNodeTwoNodesOrAHelperShowNothing) {
    Node("Box")->SetKind(QorWorldNode::kKindHelper);
    for (const std::vector<int32_t>& ids :
         {std::vector<int32_t>{}, std::vector<int32_t>{Id("Grp"), firstBox}, std::vector<int32_t>{firstBox}}) {
        // Filled before each case, so an empty table is the result of the selection under test.
        Show({Id("Grp")});
        Show(ids);
        EXPECT_EQ(page->GetList(), nullptr);
        EXPECT_EQ(RowCount(), 0);
    }
}

TEST_F(SurfacesPage, DeletingTheShownNodeEmptiesThePageAndTakesItsHighlight) {
    // The marks on the records are only set while the page is active. In this test no tab control
    // does that, so it is done by hand.
    page->Activate();
    page->show();
    Show({Id("Grp")});
    ASSERT_EQ(Highlighted(), std::vector<int32_t>{12});
    // Another node's deletion leaves all three rows in place.
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, firstBox);
    EXPECT_EQ(RowCount(), 3);
    global.GetBus().Send(QorString("Test"), QOR_MESSAGE_WORLD_NODE_DELETED, 255, Id("Grp"));
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(page->GetSelectedCount(), 0);
    // The node is still in the scene, so its records can be examined: the page has to take its
    // marks off them before it lets the list go.
    EXPECT_TRUE(Highlighted().empty());
}

// The four pages on the side bar, and the highlight that follows the Surfaces tab.
TEST_F(SurfacesPage, SwitchingTabsClearsAndRestoresTheHighlight) {
    // The fixture's own page would work on the same records and set or clear the same marks, so it
    // makes way for the one on the side bar.
    page.reset();
    CQorSideBarTabCtrl tabs;
    tabs.CreatePages({global, engine.GetCommandTable(), &tabs});
    tabs.resize(320, 700);
    tabs.show();
    for (int index : {1, 2, 3, 4}) {
        ASSERT_NE(tabs.GetPage(index), nullptr);
        // The index of a tab is also the index of its row in the table of pages, so the two orders
        // have to stay the same.
        EXPECT_EQ(tabs.GetPage(index)->objectName().toStdString(), QorSideBarPages::Rows()[index].className);
    }
    auto* surfaces = static_cast<SurfacesPanel*>(tabs.GetPage(2));
    Show({Id("Grp")});
    // The hidden page may well have a selection, but it must not mark any record while its tab is
    // not in front.
    EXPECT_TRUE(Highlighted().empty());
    tabs.SwitchTo(2);
    EXPECT_EQ(Highlighted(), std::vector<int32_t>{12});
    // Separates the messages sent on leaving the tab from those sent on entering it.
    const int32_t mark = Mark();
    tabs.SwitchTo(1);
    EXPECT_TRUE(Highlighted().empty());
    bool told = false;
    // Clearing the marks changes what the views show, so the page has to ask for a redraw. One
    // such message among any others is enough.
    for (const Sent& sent : MessagesSince(mark))
        told = told || sent == Sent{QOR_MESSAGE_UI_VIEW_UPDATE, SurfacesPanel::kClientName};
    EXPECT_TRUE(told);
    tabs.SwitchTo(2);
    EXPECT_EQ(Highlighted(), std::vector<int32_t>{12});
    // Only the marks were taken away while the tab was hidden. The selection itself was kept,
    // which is why the same record is marked again.
    EXPECT_EQ(surfaces->GetSelectedCount(), 1);
    // Every page follows the selection on the fixture.
    for (int index : {0, 1, 2, 3, 4}) {
        // No values are checked here: each page in turn is in front while the selection changes to
        // one node and then to another, and it has to get through both.
        tabs.SwitchTo(index);
        Show({Id("Chained")});
        Show({Id("Spot")});
    }
}

} // namespace
