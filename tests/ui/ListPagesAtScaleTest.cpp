// The side bar's long lists at a few hundred rows, worked as a user works them: the rows, their texts
// and order, the selection a click, a key or a header click makes, and what the page tells its
// readers (the surface tools, the views' highlight). A page hidden while the scene changes, then
// shown again, gives what a page shown throughout gives, and answers its readers the same while
// hidden.

#include "SideBarTestSupport.h"

#include "scene/QorEditPanelFactory.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "support/UserInput.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/QorMenuBuilder.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;
using sidebar_test::SideBarFixture;

constexpr int kSurfaces = 300;
constexpr int kNodesTab = 0;
constexpr int kSurfacesTab = 2;

// An empty panel as the surface tools, which keeps the list it was made for and the selection it
// read when it last rebuilt its pages.
class RecordingTools : public QorEditPanelFactory {
public:
    void* CreateToolPanel(const char*, void*, void*) override { return nullptr; }
    void* CreateSurfaceToolsPanel(QorSurfaceInfoList* list, QorSurfaceSelection* selection, void* parent) override {
        madeFor = list;
        this->selection = selection;
        auto* panel = new CQorEditDialog(static_cast<QWidget*>(parent));
        last = panel;
        return static_cast<CQorEditDialog*>(panel);
    }
    void UpdateSurfaceToolPages(void*) override {
        seen.clear();
        for (int i = 0; selection != nullptr && i < selection->GetSelectedCount(); ++i)
            seen.push_back(selection->GetSelected(i) != nullptr ? selection->GetSelected(i)->GetId() : -1);
    }
    QorSurfaceInfoList* madeFor = nullptr;
    QorSurfaceSelection* selection = nullptr;
    std::vector<int32_t> seen;
    QPointer<CQorEditDialog> last;
};

// What the page answers its readers, hidden or shown.
struct Answers {
    bool listed = false;
    int32_t records = 0;
    std::vector<int32_t> selected;
    std::vector<int32_t> highlighted;
    bool tools = false;
    std::vector<int32_t> toolsSeen;
    bool operator==(const Answers&) const = default;
};

// What the user sees of the page.
struct Shown {
    bool enabled = false;
    std::vector<std::vector<std::string>> rows;
    std::vector<int32_t> selectedRows;
    int sortColumn = 0;
    bool ascending = true;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Answers& a, std::ostream* out) {
    *out << "listed " << a.listed << " records " << a.records << " selected " << ::testing::PrintToString(a.selected)
         << " highlighted " << ::testing::PrintToString(a.highlighted) << " tools " << a.tools << " saw "
         << ::testing::PrintToString(a.toolsSeen);
}

void PrintTo(const Shown& s, std::ostream* out) {
    *out << "enabled " << s.enabled << " rows " << s.rows.size() << " first "
         << (s.rows.empty() ? std::string() : ::testing::PrintToString(s.rows.front())) << " selected rows "
         << ::testing::PrintToString(s.selectedRows) << " sort " << s.sortColumn << (s.ascending ? " up" : " down");
}

class ListPagesAtScale : public SideBarFixture {
protected:
    ListPagesAtScale() {
        QorEditPanelFactory::Install(&tools);
        // One object of kSurfaces one-face groups, as an import of a model split by groups makes it.
        std::string text = "v -1 -1 0\nv 1 -1 0\nv 0 1 0\n";
        for (int g = 0; g < kSurfaces; ++g)
            text += "g G" + std::to_string(g) + "\nf 1 2 3\n";
        objPath = Path("groups.obj");
        std::ofstream(objPath, std::ios::binary) << text;
        EXPECT_TRUE(Run("materials.create Gold").done);
    }
    ~ListPagesAtScale() override {
        bar.reset();
        QorEditPanelFactory::Install(nullptr);
    }

    // A side bar of its own as a top-level window, on the Surfaces tab.
    void OpenSideBar() {
        bar = std::make_unique<CQorSideBarTabCtrl>();
        bar->CreatePages({global, engine.GetCommandTable(), bar.get()});
        bar->resize(360, 900);
        ASSERT_TRUE(user::Activate(bar.get()));
        ClickTab(kSurfacesTab);
        ASSERT_EQ(bar->GetShownIndex(), kSurfacesTab);
    }
    CQorEditSideToolBarSurfaces& Page() {
        return *static_cast<CQorEditSideToolBarSurfaces*>(bar->GetPage(kSurfacesTab));
    }
    QTableView& View() { return *Page().GetTable(); }

    void ClickTab(int index) {
        QTabBar* tabs = bar->tabBar();
        user::Click(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QApplication::processEvents();
    }
    // The view's row brought into sight, then clicked at window coordinates.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        const QModelIndex cell = View().model()->index(row, 1);
        View().scrollTo(cell);
        QApplication::processEvents();
        user::Click(View().viewport(), button, modifiers, View().visualRect(cell).center());
        QApplication::processEvents();
    }
    void ClickHeader(int column) {
        QHeaderView* header = View().horizontalHeader();
        user::Click(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 6, 6));
        QApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        user::Key(bar.get(), key, modifiers);
        QApplication::processEvents();
    }

    std::string Cell(int row, int column) {
        return View().model()->data(View().model()->index(row, column)).toString().toStdString();
    }
    int32_t RowId(int row) { return std::stoi(Cell(row, 0)); }
    int RowCount() { return View().model()->rowCount(); }
    std::vector<int32_t> RowIds(const std::vector<int>& rows) {
        std::vector<int32_t> ids;
        for (int row : rows)
            ids.push_back(RowId(row));
        return ids;
    }

    Answers Read() {
        CQorEditSideToolBarSurfaces& page = Page();
        Answers a;
        const QorSurfaceInfoList* list = page.GetList();
        a.listed = list != nullptr;
        a.records = list != nullptr ? list->GetCount() : 0;
        for (int i = 0; i < page.GetSelectedCount(); ++i)
            a.selected.push_back(page.GetSelected(i) != nullptr ? page.GetSelected(i)->GetId() : -1);
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
            if (list->GetAt(i)->IsSelected())
                a.highlighted.push_back(list->GetAt(i)->GetId());
        a.tools = page.GetToolsPanel() != nullptr && page.GetToolsPanel() == tools.last.data() && tools.madeFor == list;
        if (a.tools) {
            // What the panel's pages show is what they read at their last rebuild.
            a.toolsSeen = tools.seen;
        }
        return a;
    }
    Shown See() {
        Shown s;
        QTableView& view = View();
        s.enabled = view.isEnabled();
        const QAbstractItemModel& model = *view.model();
        for (int row = 0; row < model.rowCount(); ++row) {
            std::vector<std::string> texts;
            for (int column = 0; column < model.columnCount(); ++column)
                texts.push_back(model.data(model.index(row, column)).toString().toStdString());
            s.rows.push_back(std::move(texts));
        }
        std::vector<int> rows;
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        s.selectedRows = RowIds(rows);
        s.sortColumn = Page().GetSortColumn();
        s.ascending = Page().IsAscending();
        return s;
    }

    // The object just imported: the last object the import made, selected alone.
    void ImportAndSelect() {
        ASSERT_TRUE(Run("importobj -file \"" + objPath + "\"").done);
        ASSERT_TRUE(Run("select -allobjects").done);
        // Earlier objects of the fixture are selected too: the import's object alone is taken.
        const std::vector<int32_t> selected = Selection();
        const int32_t newest = selected.empty() ? -1 : *std::max_element(selected.begin(), selected.end());
        SelectOnly({newest});
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
        QApplication::processEvents();
    }

    // --- The scene tree of the Nodes page ---

    CQorWorldTreeCtrl& Tree() { return *static_cast<CQorEditSideToolBarXForm*>(bar->GetPage(kNodesTab))->GetTree(); }
    // The visible rows from the top, each its text and whether it is selected, the caret marked.
    std::vector<std::string> TreeRows() {
        std::vector<std::string> rows;
        CQorWorldTreeCtrl& tree = Tree();
        for (QModelIndex index = tree.FirstVisible(); index.isValid(); index = tree.NextVisible(index))
            rows.push_back((tree.IsItemSelected(index) ? "+" : " ") +
                           std::string(index == tree.GetCaret() ? ">" : " ") + index.data().toString().toStdString());
        return rows;
    }
    // The visible row of the node, -1 when it has none or is not in sight.
    int TreeRowOf(const char* name) {
        const std::vector<std::string> rows = TreeRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].substr(2) == name)
                return static_cast<int>(i);
        return -1;
    }
    QModelIndex TreeItemOf(const char* name) { return Tree().ItemOfNode(Id(name)); }
    void ClickNode(const char* name, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        const QModelIndex index = TreeItemOf(name);
        ASSERT_TRUE(index.isValid()) << name;
        Tree().scrollTo(index);
        QApplication::processEvents();
        user::Click(Tree().viewport(), button, modifiers, Tree().visualRect(index).center());
        QApplication::processEvents();
    }
    std::vector<std::string> SelectedNames() {
        std::vector<std::string> names;
        for (int32_t id : Selection())
            names.push_back(NodeById(id) != nullptr ? NodeById(id)->GetName().ToStdString() : "?");
        std::sort(names.begin(), names.end());
        return names;
    }
    // kSurfaces objects "O0" ... under the import's group.
    void ImportObjects() {
        std::string text;
        for (int o = 0; o < kSurfaces; ++o) {
            const int first = 3 * o + 1;
            text += "o O" + std::to_string(o) + "\nv " + std::to_string(o) + " 0 0\nv " + std::to_string(o) +
                    ".5 0 0\nv " + std::to_string(o) + " 1 0\nf " + std::to_string(first) + " " +
                    std::to_string(first + 1) + " " + std::to_string(first + 2) + "\n";
        }
        const std::string path = Path("objects.obj");
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_TRUE(Run("importobj -file \"" + path + "\"").done);
        QApplication::processEvents();
    }

    // Command lines run one by one, as typed.
    void Words(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            EXPECT_TRUE(Run(line).done) << line;
    }

    RecordingTools tools;
    std::string objPath;
    std::unique_ptr<CQorSideBarTabCtrl> bar;
};

// The rows a user sees: one per record, numbered, named and sorted as the header says, the
// selection a click, a control-click, a shift-click, a right-click and the walking keys make, and
// what the surface tools and the views' highlight read of it.
TEST_F(ListPagesAtScale, TheSurfacesPageListsSortsAndSelectsAsTheUserWorksIt) {
    OpenSideBar();
    ImportAndSelect();
    const QorSurfaceInfoList* list = Page().GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), kSurfaces);
    ASSERT_EQ(RowCount(), kSurfaces);

    // By number: the records in order, below ten with a leading zero, no material, switches off.
    for (int row = 0; row < kSurfaces; ++row) {
        const QorSurfaceInfo& record = *list->GetAt(row);
        const int32_t id = record.GetId();
        ASSERT_EQ(Cell(row, 0), (id < 10 ? "0" : "") + std::to_string(id)) << row;
        ASSERT_EQ(Cell(row, 1), record.GetName().ToStdString()) << row;
        ASSERT_EQ(Cell(row, 2), "---") << row;
        ASSERT_EQ(Cell(row, 4), "NO") << row;
    }
    EXPECT_EQ(View().model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Surface Name");
    // The first record is selected, the tools read it and the views highlight it.
    EXPECT_EQ(See().selectedRows, RowIds({0}));
    EXPECT_EQ(Read().selected, RowIds({0}));
    EXPECT_EQ(Read().toolsSeen, RowIds({0}));
    EXPECT_EQ(Read().highlighted, RowIds({0}));

    // By name, as bytes: G0, G1, G10, G100, G101 ...
    ClickHeader(1);
    EXPECT_EQ(Cell(0, 1), "G0");
    EXPECT_EQ(Cell(2, 1), "G10");
    EXPECT_EQ(Cell(3, 1), "G100");
    for (int row = 1; row < RowCount(); ++row)
        ASSERT_LT(Cell(row - 1, 1), Cell(row, 1)) << row;
    ClickHeader(1);
    EXPECT_FALSE(Page().IsAscending());
    EXPECT_EQ(Cell(0, 1), "G99");
    ClickHeader(1);

    // Clicks: one row, a control-click adds, a shift-click adds the run; the selection is in row order.
    ClickRow(40);
    EXPECT_EQ(Read().selected, RowIds({40}));
    ClickRow(44, Qt::ShiftModifier);
    EXPECT_EQ(Read().selected, RowIds({40, 41, 42, 43, 44}));
    ClickRow(250, Qt::ControlModifier);
    EXPECT_EQ(Read().selected, RowIds({40, 41, 42, 43, 44, 250}));
    EXPECT_EQ(Read().toolsSeen, RowIds({40, 41, 42, 43, 44, 250}));
    EXPECT_EQ(Read().highlighted.size(), 6u);
    ClickRow(44);

    // The walking keys move the current row and the selection with it; with Control held the current
    // row moves alone.
    struct Walk {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> rows;
        int current;
    };
    const int last = kSurfaces - 1;
    const Walk walks[] = {
        {Qt::Key_Down, {}, {45}, 45},
        {Qt::Key_Down, {}, {46}, 46},
        {Qt::Key_Down, Qt::ShiftModifier, {46, 47}, 47},
        {Qt::Key_Up, {}, {46}, 46},
        // End and Home walk the row's cells; with Control, the rows.
        {Qt::Key_End, {}, {46}, 46},
        {Qt::Key_End, Qt::ControlModifier, {46}, last},
        // Down from the last row goes nowhere and leaves the selection.
        {Qt::Key_Down, {}, {46}, last},
        {Qt::Key_Up, {}, {last - 1}, last - 1},
        {Qt::Key_Home, Qt::ControlModifier, {last - 1}, 0},
        {Qt::Key_Down, {}, {1}, 1},
        {Qt::Key_Down, Qt::ShiftModifier, {1, 2}, 2},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(::testing::Message() << walk.key << " " << walk.modifiers.toInt());
        Key(walk.key, walk.modifiers);
        EXPECT_EQ(View().currentIndex().row(), walk.current);
        EXPECT_EQ(See().selectedRows, RowIds(walk.rows));
        EXPECT_EQ(Read().selected, RowIds(walk.rows));
        EXPECT_EQ(Read().toolsSeen, RowIds(walk.rows));
    }
    const int scrolled = View().verticalScrollBar()->value();
    Key(Qt::Key_PageDown);
    EXPECT_GT(View().verticalScrollBar()->value(), scrolled);
    ASSERT_EQ(Read().selected.size(), 1u);

    // A right-click selects its row and opens no menu.
    ClickRow(7, {}, Qt::RightButton);
    EXPECT_EQ(Read().selected, RowIds({7}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // No edit opens under a double-click: the names change only through the tools.
    user::DoubleClick(View().viewport(), Qt::LeftButton, {}, View().visualRect(View().model()->index(7, 1)).center());
    QApplication::processEvents();
    EXPECT_EQ(Cell(7, 1), list->GetAt(list->LastIndexOfId(RowId(7)))->GetName().ToStdString());
    EXPECT_EQ(View().findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(Read().selected, RowIds({7}));
}

// A scene changed while the Surfaces page is hidden behind another tab, then the tab clicked
// again: the same rows, order, selection and tools as a page shown throughout, and the same
// answers to its readers while hidden (the views' highlight is off while it is hidden).
TEST_F(ListPagesAtScale, AHiddenSurfacesPageShowsWhatAPageShownThroughoutShows) {
    struct Trace {
        std::vector<Answers> answers;
        std::vector<Shown> shown;
        std::vector<std::string> undo;
    };
    const auto scenario = [this](bool hide) {
        Trace run;
        OpenSideBar();
        ImportAndSelect();
        QorSurfaceInfoList& list = *Page().GetList();
        // The user sorts by name and picks rows.
        ClickHeader(1);
        ClickRow(10);
        ClickRow(12, Qt::ShiftModifier);
        ClickRow(200, Qt::ControlModifier);
        run.shown.push_back(See());
        const auto step = [&](const std::function<void()>& change) {
            change();
            QApplication::processEvents();
            Answers a = Read();
            if (!hide) {
                // The highlight is the selection while shown, none while hidden: the rest must agree.
                EXPECT_EQ(a.highlighted, a.selected);
                a.highlighted.clear();
            }
            run.answers.push_back(a);
        };
        if (hide)
            ClickTab(kNodesTab);
        // A tool renames two records, one of them selected, and refills the list.
        step([&] {
            Words({"srselectid " + std::to_string(RowId(11)), "srrename \"AAA\"",
                   "srselectid " + std::to_string(RowId(100)), "srrename \"zzz\""});
            global.GetBus().Send(QorString("Tool"), QOR_MESSAGE_UI_SURFACES_LIST, 255, 0);
        });
        // A tool deletes a selected record.
        step([&] {
            list.Remove(list.FindById(run.shown.front().selectedRows.front()));
            global.GetBus().Send(QorString("Tool"), QOR_MESSAGE_UI_SURFACES_LIST, 255, 0);
        });
        // A material is assigned to some records, switches change, and the selector tells the pages.
        step([&] {
            Words({"srselectindex 3", "srmaterial \"Gold\"", "srselectindex 4", "srsmooth true"});
            global.GetBus().Send(QorString("Selector"), QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SURFACE_TOOL, 255, 0);
        });
        if (hide)
            ClickTab(kSurfacesTab);
        run.shown.push_back(See());
        // By material: most rows have none and compare equal, so their order is the one the changes left.
        ClickHeader(2);
        run.shown.push_back(See());
        if (hide)
            ClickTab(kNodesTab);
        step([&] { ASSERT_TRUE(this->Run("tradd bend").done); });
        step([&] { ASSERT_TRUE(this->Run("undo").done); });
        step([&] {
            ASSERT_TRUE(this->Run("select -none").done);
            QApplication::processEvents();
        });
        step([&] {
            SelectOnly({list.GetOwner() != nullptr ? list.GetOwner()->GetId() : -1});
            global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
        });
        step([&] {
            list.Remove(list.GetAt(0));
            global.GetBus().Send(QorString("Tool"), QOR_MESSAGE_UI_SURFACES_LIST, 255, 0);
        });
        step([&] {
            Words({"srselectindex 8", "srmaterial \"Gold\"", "srselectindex 2", "srmaterial \"Gold\""});
            global.GetBus().Send(QorString("Selector"), QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SURFACE_TOOL, 255, 0);
        });
        if (hide)
            ClickTab(kSurfacesTab);
        run.shown.push_back(See());
        Answers last = Read();
        EXPECT_EQ(last.highlighted, last.selected);
        // The user goes on from what is shown.
        ClickRow(5);
        ClickRow(6, Qt::ShiftModifier);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        run.shown.push_back(See());
        run.answers.push_back(Read());
        for (int i = 0; i < global.GetHistory().GetUndoCount(); ++i)
            run.undo.push_back(global.GetHistory().GetUndoAt(i)->GetDescription().ToStdString());
        // The next run starts from a scene without this object.
        bar.reset();
        Words({"select -allobjects", "delete"});
        global.GetHistory().Clear();
        return run;
    };
    const Trace shown = scenario(false);
    ASSERT_FALSE(HasFailure());
    // The shown page followed: the renamed records sorted in, the deleted one gone, the bend's
    // rebuild selected the first record.
    ASSERT_EQ(shown.shown.size(), 5u);
    EXPECT_EQ(shown.shown[1].rows.front()[1], "AAA");
    EXPECT_EQ(shown.shown[1].rows.back()[1], "zzz");
    EXPECT_EQ(shown.shown[1].rows.size(), static_cast<size_t>(kSurfaces - 1));
    // Four rows were picked and one of them deleted.
    EXPECT_EQ(shown.shown[1].selectedRows.size(), 3u);
    EXPECT_EQ(shown.answers[2].selected, shown.answers[1].selected);
    EXPECT_EQ(shown.shown[3].rows.size(), static_cast<size_t>(kSurfaces - 2));
    // The rebuild selected the first record, and a tool then deleted it.
    EXPECT_TRUE(shown.shown[3].selectedRows.empty());
    EXPECT_EQ(shown.shown[3].rows.back()[2], "Gold");
    EXPECT_TRUE(shown.answers[7].selected.empty());
    EXPECT_EQ(shown.answers[6].selected.size(), 1u);
    EXPECT_FALSE(shown.answers[5].listed);
    EXPECT_EQ(shown.shown[4].selectedRows.size(), 3u);

    const Trace hidden = scenario(true);
    ASSERT_EQ(hidden.shown.size(), shown.shown.size());
    for (size_t i = 0; i < shown.shown.size(); ++i)
        EXPECT_EQ(hidden.shown[i], shown.shown[i]) << "shown " << i;
    ASSERT_EQ(hidden.answers.size(), shown.answers.size());
    for (size_t i = 0; i + 1 < shown.answers.size(); ++i) {
        EXPECT_TRUE(hidden.answers[i].highlighted.empty()) << "answers " << i;
        Answers expected = shown.answers[i];
        expected.highlighted.clear();
        EXPECT_EQ(hidden.answers[i], expected) << "answers " << i;
    }
    EXPECT_EQ(hidden.answers.back(), shown.answers.back());
    EXPECT_EQ(hidden.undo, shown.undo);
}

// The scene tree at a few hundred nodes: the rows in sight, a click, a control-click and a
// shift-click, the arrow keys, and the right-click menu, with the engine's selection and the
// command lines they leave.
TEST_F(ListPagesAtScale, TheSceneTreeListsSelectsAndWalksAsTheUserWorksIt) {
    OpenSideBar();
    ClickTab(kNodesTab);
    ImportObjects();
    ASSERT_TRUE(Run("select -none").done);
    QApplication::processEvents();
    // The import's group opened by the user: a click on it and the right arrow.
    const std::vector<std::string> closed = TreeRows();
    std::string group;
    for (const std::string& row : closed)
        if (row.find("Import") != std::string::npos)
            group = row.substr(2);
    ASSERT_FALSE(group.empty()) << ::testing::PrintToString(closed);
    ClickNode(group.c_str());
    Key(Qt::Key_Right);
    const std::vector<std::string> open = TreeRows();
    ASSERT_EQ(open.size(), closed.size() + kSurfaces);
    // The objects in the order the import made them (the tree sorts only when asked to).
    const int first = TreeRowOf("O0");
    ASSERT_GT(first, 0);
    for (int o = 0; o < kSurfaces; ++o)
        ASSERT_EQ(open[static_cast<size_t>(first + o)].substr(2), "O" + std::to_string(o));

    const int32_t lines = HistoryCount();
    ClickNode("O150");
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"O150"});
    ClickNode("O152", Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"O150", "O152"}));
    // A shift-click selects from the first click's node, which keeps the caret.
    ClickNode("O155", Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"O150", "O151", "O152", "O153", "O154", "O155"}));
    const std::vector<std::string> clicked = TreeRows();
    EXPECT_EQ(clicked[static_cast<size_t>(TreeRowOf("O155"))], "+ O155");
    EXPECT_EQ(clicked[static_cast<size_t>(TreeRowOf("O150"))], "+>O150");

    // The arrows walk the caret and the tree's selection with it.
    struct Walk {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> selected;
        const char* caret;
    };
    const Walk walks[] = {
        {Qt::Key_Down, {}, {"O151"}, "O151"},
        {Qt::Key_Down, Qt::ShiftModifier, {"O151", "O152"}, "O152"},
        {Qt::Key_Up, {}, {"O151"}, "O151"},
        // With Control the caret moves alone.
        {Qt::Key_Up, Qt::ControlModifier, {"O151"}, "O150"},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(::testing::Message() << walk.key << " " << walk.modifiers.toInt());
        Key(walk.key, walk.modifiers);
        std::vector<std::string> selected;
        for (const std::string& row : TreeRows())
            if (row[0] == '+')
                selected.push_back(row.substr(2));
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, walk.selected);
        ASSERT_TRUE(Tree().GetCaret().isValid());
        EXPECT_EQ(Tree().GetCaret().data().toString().toStdString(), walk.caret);
    }
    const std::vector<std::string> walked = SelectedNames();

    // The right button opens the node's menu and leaves the selection; a chosen entry runs its line.
    std::vector<std::string> entries;
    CQorWorldTreeCtrl::SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                entries.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        return nullptr;
    });
    ClickNode("O200", {}, Qt::RightButton);
    EXPECT_FALSE(entries.empty());
    EXPECT_EQ(SelectedNames(), walked);
    CQorWorldTreeCtrl::SetMenuTracker([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == 0x3001)
                return action;
        return nullptr;
    });
    const int32_t beforeCopy = HistoryCount();
    ClickNode("O200", {}, Qt::RightButton);
    CQorWorldTreeCtrl::SetMenuTracker({});
    EXPECT_EQ(LinesSince(beforeCopy), std::vector<std::string>{"copy"});
    EXPECT_GT(HistoryCount(), lines);
}

// The scene tree's pictures and open branches at a few hundred nodes: each row shows its node's
// picture, and a branch the user opens or closes is the node's own flag, kept through the rebuild
// that a change of the scene makes.
TEST_F(ListPagesAtScale, TheSceneTreeKeepsPicturesAndOpenBranchesThroughRebuilds) {
    OpenSideBar();
    ClickTab(kNodesTab);
    ImportObjects();
    ASSERT_TRUE(Run("select -none").done);
    QApplication::processEvents();
    std::string group;
    for (const std::string& row : TreeRows())
        if (row.find("Import") != std::string::npos)
            group = row.substr(2);
    ASSERT_FALSE(group.empty());
    const auto objectsInSight = [this] {
        int count = 0;
        for (const std::string& row : TreeRows())
            count += row.size() > 3 && row[2] == 'O' && std::isdigit(static_cast<unsigned char>(row[3])) != 0 ? 1 : 0;
        return count;
    };
    ClickNode(group.c_str());
    Key(Qt::Key_Right);
    ASSERT_EQ(objectsInSight(), kSurfaces);
    const QorWorldNode* groupNode = NodeById(Id(group.c_str()));
    ASSERT_NE(groupNode, nullptr);
    EXPECT_TRUE(groupNode->IsExpanded());

    // Every row's picture: the root's is the first, every other node's its kind's.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(18, 15)).toImage(); };
    int rows = 0;
    for (QModelIndex index = Tree().FirstVisible(); index.isValid(); index = Tree().NextVisible(index), ++rows) {
        const QorWorldNode* node = Tree().NodeOf(index);
        const std::string text = index.data().toString().toStdString();
        ASSERT_NE(node, nullptr) << text;
        const int code = node->GetRole() == QorWorldNode::kRoleRoot ? 0 : node->GetTypeCode();
        ASSERT_TRUE(picture(index.data(Qt::DecorationRole).value<QIcon>()) == picture(QorSideBarIcons::NodeIcon(code)))
            << text;
    }
    EXPECT_EQ(rows, static_cast<int>(TreeRows().size()));

    // A node made elsewhere rebuilds the tree: the open branch stays open.
    Words({"create polyCube Late"});
    QApplication::processEvents();
    EXPECT_EQ(objectsInSight(), kSurfaces);
    EXPECT_GE(TreeRowOf("Late"), 0);
    // Closed by the user, it stays closed through the next rebuild, and opens again as it was.
    ClickNode(group.c_str());
    Key(Qt::Key_Left);
    EXPECT_FALSE(groupNode->IsExpanded());
    EXPECT_EQ(objectsInSight(), 0);
    Words({"create polyCube Later"});
    QApplication::processEvents();
    EXPECT_EQ(objectsInSight(), 0);
    EXPECT_GE(TreeRowOf("Later"), 0);
    ClickNode(group.c_str());
    Key(Qt::Key_Right);
    EXPECT_EQ(objectsInSight(), kSurfaces);
    EXPECT_TRUE(groupNode->IsExpanded());
}

// The Nodes page hidden while nodes are made, renamed, deleted and selected by command lines, then
// its tab clicked: the rows, their order and the selection of a page shown throughout.
TEST_F(ListPagesAtScale, AHiddenNodesPageShowsWhatAPageShownThroughoutShows) {
    const auto scenario = [this](bool hide) {
        std::vector<std::vector<std::string>> seen;
        // Each run from the same empty scene.
        Words({"new"});
        OpenSideBar();
        ClickTab(kNodesTab);
        ImportObjects();
        Words({"select \"O10\""});
        QApplication::processEvents();
        seen.push_back(TreeRows());
        if (hide)
            ClickTab(kSurfacesTab);
        Words({"rename \"A10\"", "select \"O20\"", "delete", "create polyCube Late", "select \"O30\"", "undo"});
        QApplication::processEvents();
        if (hide)
            ClickTab(kNodesTab);
        seen.push_back(TreeRows());
        seen.push_back(SelectedNames());
        bar.reset();
        return seen;
    };
    const std::vector<std::vector<std::string>> shown = scenario(false);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], std::vector<std::string>{"O30"});
    const auto has = [](const std::vector<std::string>& rows, const std::string& text) {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.substr(2) == text; });
    };
    EXPECT_TRUE(has(shown[0], "O20"));
    EXPECT_TRUE(has(shown[1], "A10"));
    EXPECT_FALSE(has(shown[1], "O20"));
    EXPECT_FALSE(has(shown[1], "O10"));
    const std::vector<std::vector<std::string>> hidden = scenario(true);
    EXPECT_EQ(hidden, shown);
}

// The same with nested groups made, a node put under another, the engine's selection of several
// nodes and a branch opened while the page is hidden: the rows at their depths, their order and open
// branches, the selection and caret, and the tree's pixels are those of a page shown throughout.
TEST_F(ListPagesAtScale, AHiddenNodesPageKeepsDepthsOpenBranchesAndPixelsOfAPageShownThroughout) {
    struct Seen {
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> selected;
        QImage pixels;
    };
    // The visible rows, each indented by its depth and marked when its branch is open.
    const auto shape = [this] {
        std::vector<std::string> rows;
        CQorWorldTreeCtrl& tree = Tree();
        for (QModelIndex index = tree.FirstVisible(); index.isValid(); index = tree.NextVisible(index)) {
            std::string depth;
            for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                depth += "  ";
            rows.push_back(depth + index.data().toString().toStdString() + (tree.isExpanded(index) ? " [open]" : ""));
        }
        return rows;
    };
    const auto scenario = [&](bool hide) {
        Seen seen;
        Words({"new"});
        OpenSideBar();
        ClickTab(kNodesTab);
        ImportObjects();
        Words({"select -none"});
        QApplication::processEvents();
        std::string group;
        for (const std::string& row : TreeRows())
            if (row.find("Import") != std::string::npos)
                group = row.substr(2);
        EXPECT_FALSE(group.empty());
        ClickNode(group.c_str());
        Key(Qt::Key_Right);
        ClickNode("O10");
        ClickNode("O12", Qt::ControlModifier);
        seen.rows.push_back(TreeRows());
        if (hide)
            ClickTab(kSurfacesTab);
        Words({"select \"O40\"", "group Inner", "select \"O41\"", "parent \"Inner\"", "select \"O50\"",
               "rename \"A50\"", "select \"O60\"", "delete", "select \"O61\"", "delete", "undo"});
        // The new group opened elsewhere: the next rebuild shows it open.
        if (QorWorldNode* inner = Node("Inner"))
            inner->SetExpanded(true);
        Words({"create polyCube Late"});
        SelectOnly({Id("O70"), Id("A50"), Id("O41")});
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, 255, 0);
        QApplication::processEvents();
        if (hide)
            ClickTab(kNodesTab);
        seen.rows.push_back(TreeRows());
        seen.rows.push_back(shape());
        seen.selected = SelectedNames();
        // A hidden tree gave its focus away: both read with the focus in the tree, so the caret's frame
        // shows in each.
        Tree().setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        seen.pixels = user::Grab(Tree().viewport());
        bar.reset();
        return seen;
    };
    const Seen shown = scenario(false);
    ASSERT_EQ(shown.rows.size(), 3u);
    EXPECT_EQ(shown.selected, (std::vector<std::string>{"A50", "O41", "O70"}));
    const std::vector<std::string>& depths = shown.rows[2];
    const auto at = [&](const std::string& row) {
        return std::find(depths.begin(), depths.end(), row) - depths.begin();
    };
    // Inner under the import's group and open, with its two objects under it in the order they came.
    ASSERT_LT(at("    Inner [open]"), static_cast<long>(depths.size())) << ::testing::PrintToString(depths);
    EXPECT_EQ(at("      O40"), at("    Inner [open]") + 1);
    EXPECT_EQ(at("      O41"), at("    Inner [open]") + 2);
    EXPECT_LT(at("    A50"), static_cast<long>(depths.size()));
    EXPECT_EQ(at("    O60"), static_cast<long>(depths.size()));
    EXPECT_LT(at("    O61"), static_cast<long>(depths.size()));
    EXPECT_LT(at("  Late"), static_cast<long>(depths.size()));
    const Seen hidden = scenario(true);
    EXPECT_EQ(hidden.rows, shown.rows);
    EXPECT_EQ(hidden.selected, shown.selected);
    EXPECT_FALSE(shown.pixels.isNull());
    EXPECT_TRUE(hidden.pixels == shown.pixels);
}

} // namespace
