// The surface tools panel: which pages a selection gets, in which order, which of them stay rolled
// out, and how the old pages leave when the selection changes.

#include "SurfaceToolsPanelFixture.h"

#include "dialogs/framework/QorDialogControls.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "modelling/QorModellingEditors.h"
#include "modelling/surfacetools/CQorEditSurfaceToolAttachSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolProperties.h"
#include "scene/QorEditPanelFactory.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QPointer>
#include <QToolButton>

namespace modelling_test {
namespace {

using Pages = std::vector<std::string>;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own and a class
// for the member pointers in the table below.
class SurfaceToolsPanel : public SurfaceToolsPanelFixture {};

// Pages are recognised by these strings, which are compared with the object names of the pages. A
// page whose object name changes needs its string changed here as well.
const char* const kProperties = "CQorEditSurfaceToolProperties";
const char* const kQualityNURBS = "CQorEditSurfaceToolRenderQualityNURBS";
const char* const kQualityPoly = "CQorEditSurfaceToolRenderQualityPoly";
const char* const kMapping = "CQorEditSurfaceToolUVWMapping";
const char* const kAttachNURBS = "CQorEditSurfaceToolAttachSurfacesNURBS";
const char* const kAttachPoly = "CQorEditSurfaceToolAttachSurfacesPoly";
const char* const kDelete = "CQorEditSurfaceToolDeleteSurfaces";
const char* const kDetach = "CQorEditSurfaceToolDetachSurfaces";

TEST_F(SurfaceToolsPanel, ShowsExactlyTheToolsThatApplyInRegistrationOrder) {
    struct Case {
        const char* what;
        // A pointer to member lets the table name a node without holding one; it is resolved
        // against the running test in the loop.
        QorWorldNode* SurfaceToolsPanel::*node;
        std::vector<const char*> selected;
        Pages pages;
    };
    // The rows vary the number of surfaces, their kind and the node. Quality and mapping appear
    // for one surface, attach for two of the same kind, delete and detach on the editable node. A
    // mixed pair gets no attach page.
    const Case cases[] = {
        {"one polygonal surface of a primitive",
         &SurfaceToolsPanel::polyPrimitive,
         {"#0"},
         {kProperties, kQualityPoly, kMapping}},
        {"one NURBS surface of a primitive",
         &SurfaceToolsPanel::primitive,
         {"#0"},
         {kProperties, kQualityNURBS, kMapping}},
        {"two NURBS surfaces of an editable node",
         &SurfaceToolsPanel::editable,
         {"N", "M"},
         {kProperties, kAttachNURBS, kDelete, kDetach}},
        {"two polygonal surfaces of an editable node",
         &SurfaceToolsPanel::editable,
         {"A", "B"},
         {kProperties, kAttachPoly, kDelete, kDetach}},
        {"one NURBS and one polygonal surface",
         &SurfaceToolsPanel::editable,
         {"A", "N"},
         {kProperties, kDelete, kDetach}},
        {"one polygonal surface of an editable node",
         &SurfaceToolsPanel::editable,
         {"A"},
         {kProperties, kQualityPoly, kMapping, kDelete, kDetach}},
        {"nothing selected", &SurfaceToolsPanel::editable, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QorWorldNode& node = *(this->*c.node);
        // Opened with an empty selection, because "#0" stands for the first record by position and
        // is not a name that could be looked up. The records are then added by hand.
        Open(node, {});
        for (const char* name : c.selected)
            selection.records.push_back(std::string(name) == "#0" ? node.GetSurfaceInfos().GetAt(0)
                                                                  : Record(node, name));
        // Adding to the list does not by itself tell the panel anything; this call makes it build
        // its pages from the new selection.
        panel->UpdateToolPages();
        EXPECT_EQ(PageClasses(), c.pages);
        // The rollup is counted separately, so a page left over from an earlier selection would
        // show up. With nothing selected it must be empty.
        EXPECT_EQ(panel->GetRollup()->GetPageCount(), static_cast<int32_t>(c.pages.size()));
    }
}

TEST_F(SurfaceToolsPanel, PagesAreTitledWithTheirDescriptorsNames) {
    Open(*editable, {"A"});
    std::vector<std::string> titles;
    for (int i = 0; i < panel->GetRollup()->GetPageCount(); ++i)
        titles.push_back(panel->GetRollup()->GetPage(i)->title.toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Surface(s) Properties", "Render Quality", "UVW Mapping",
                                                "Delete Surfaces", "Detach Surfaces"}));
    // Counts the known tools, not the shown ones: eight are registered, while this selection shows
    // five pages.
    EXPECT_EQ(panel->GetToolCount(), 8);
}

TEST_F(SurfaceToolsPanel, OnlyTheFirstPageStartsRolledOut) {
    Open(*editable, {"A"});
    CQorRollupControl& rollup = *panel->GetRollup();
    // Checked first, because with fewer than two pages the loop below would pass without testing
    // anything.
    ASSERT_EQ(rollup.GetPageCount(), 5);
    EXPECT_TRUE(rollup.IsPageExpanded(0));
    for (int i = 1; i < rollup.GetPageCount(); ++i)
        EXPECT_FALSE(rollup.IsPageExpanded(i)) << i;
}

TEST_F(SurfaceToolsPanel, RolledStatesSurviveAChangeOfSelectionButNotANewPanel) {
    Open(*editable, {"A"});
    CQorRollupControl& rollup = *panel->GetRollup();
    // The user rolls the properties in and the mapping out by their headers.
    Click(*rollup.GetPage(0)->button);
    // For a single polygonal surface, position 2 is the mapping page; the positions hold for B and
    // C because they get the same list of pages.
    Click(*rollup.GetPage(2)->button);
    ASSERT_FALSE(rollup.IsPageExpanded(0));
    ASSERT_TRUE(rollup.IsPageExpanded(2));

    Reselect(*editable, {"B"});
    EXPECT_EQ(PageClasses(), (Pages{kProperties, kQualityPoly, kMapping, kDelete, kDetach}));
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    EXPECT_TRUE(rollup.IsPageExpanded(2));

    // The mapping page is not shown for two surfaces, and keeps its state meanwhile.
    Reselect(*editable, {"A", "B"});
    // Position 2 is the delete page for this selection, so its state says nothing about the
    // mapping page, and only the first page is checked.
    EXPECT_FALSE(rollup.IsPageExpanded(0));
    Reselect(*editable, {"C"});
    EXPECT_TRUE(rollup.IsPageExpanded(2));

    Open(*inner, {"P"});
    // The rollup is fetched again from the panel, since the reference above belongs to the panel
    // that Open has replaced. The new one starts with the default states.
    EXPECT_TRUE(panel->GetRollup()->IsPageExpanded(0));
    EXPECT_FALSE(panel->GetRollup()->IsPageExpanded(2));
}

TEST_F(SurfaceToolsPanel, OldPagesAreCutOffAndDeletedLater) {
    Open(*editable, {"A"});
    // A QPointer becomes null when its object is destroyed, which lets the test tell a page that
    // is merely cut off from one that is gone.
    QPointer<CQorEditSurfaceToolPage> old = panel->GetToolPage(0);
    auto* properties = dynamic_cast<CQorEditSurfaceToolProperties*>(old.data());
    ASSERT_NE(properties, nullptr);
    QLineEdit* name = properties->GetNameEdit();
    Reselect(*editable, {"B"});
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->IsDetached());
    // A focus-out from the page on its way out reaches no tool.
    name->setText(QStringLiteral("Late"));
    // setText() clears the modified flag, so it is set again to make the text look typed by the
    // user. The signal is then emitted by hand in place of a real loss of focus.
    name->setModified(true);
    emit name->editingFinished();
    EXPECT_EQ(Record(*editable, "Late"), nullptr);
    EXPECT_EQ(History().GetUndoCount(), 0);
    // Objects given to deleteLater() wait for a deferred-delete event. No event loop runs here to
    // deliver it, so the test sends it itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(old, nullptr);
}

TEST_F(SurfaceToolsPanel, ANameStillBeingTypedIsCommittedForItsOwnSurfaceOnly) {
    Open(*editable, {"A"});
    Activate();
    auto* properties = PageOf<CQorEditSurfaceToolProperties>();
    ASSERT_NE(properties, nullptr);
    QLineEdit* name = properties->GetNameEdit();
    name->setFocus(Qt::OtherFocusReason);
    // Focus may arrive some time after it is asked for, and keys sent earlier would not be handled
    // as typing in a focused field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }));
    // Selects the old name first, so the typed text replaces it; otherwise the result would mix
    // "A" and "Front".
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Front"));
    // The same selection again (a refresh of the list): the typed name goes to A first.
    panel->UpdateToolPages();
    EXPECT_NE(Record(*editable, "Front"), nullptr);
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Surface(s) Properties Change"}));

    // The update has replaced the pages, so the page and its name field must be fetched again; the
    // old pointers lead to a page on its way out.
    properties = PageOf<CQorEditSurfaceToolProperties>();
    name = properties->GetNameEdit();
    name->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Wrong"));
    // Another surface is selected now: the name was typed for A, so B does not take it.
    Reselect(*editable, {"B"});
    EXPECT_EQ(Record(*editable, "Wrong"), nullptr);
    EXPECT_NE(Record(*editable, "B"), nullptr);
    // Still the one step from "Front". The second text is dropped altogether: no record is called
    // "Wrong", not even the one it was typed for.
    EXPECT_EQ(History().GetUndoCount(), 1);
}

TEST_F(SurfaceToolsPanel, TheSurfacesPageHostsThePanelThroughTheFactory) {
    QorQtEditPanelFactory factory;
    RegisterModellingEditors(factory);
    // The side bar page gets its tools panel from the installed factory, so this has to come
    // before the page is given a node.
    QorEditPanelFactory::Install(&factory);
    {
        // The inner block destroys the page while the factory is still installed and alive.
        CQorEditSideToolBarSurfaces page(global);
        page.SetNode(editable);
        auto* tools = qobject_cast<CQorEditSurfaceTools*>(page.GetToolsPanel());
        ASSERT_NE(tools, nullptr);
        // The page selects the first record (A) when it is rebuilt.
        EXPECT_EQ(tools->GetPageCount(), 5);
        page.SelectSurface(Record(*editable, "N"));
        // The same panel pointer is used after the selection changed: the panel stays and its
        // pages are exchanged. Position 1 now holds the quality page for NURBS surfaces.
        EXPECT_EQ(tools->GetToolPage(1)->objectName().toStdString(), kQualityNURBS);
        page.SetNode(nullptr);
        EXPECT_EQ(page.GetToolsPanel(), nullptr);
    }
    // The factory is a local object, so it is taken out before the test returns; otherwise later
    // tests would find a pointer to a destroyed object.
    QorEditPanelFactory::Install(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Attach removes records and has the page list them again, which makes a new panel while the old
// one's button is still running.
TEST_F(SurfaceToolsPanel, AttachingFromTheSurfacesPageLeavesAFreshPanel) {
    QorQtEditPanelFactory factory;
    RegisterModellingEditors(factory);
    QorEditPanelFactory::Install(&factory);
    {
        CQorEditSideToolBarSurfaces page(global);
        page.SetNode(editable);
        // Rows by number: A, B, C, N, M.
        QTableView& table = *page.GetTable();
        // Selects the rectangle from row 0 to row 2 over all columns, which makes whole rows of A,
        // B and C, the three polygonal surfaces.
        table.selectionModel()->select(
            QItemSelection(table.model()->index(0, 0),
                           table.model()->index(2, CQorEditSideToolBarSurfaces::kColumnCount - 1)),
            QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(page.GetSelectedCount(), 3);
        // Held weakly, because the click below makes the side bar page replace this panel.
        QPointer<QWidget> old = page.GetToolsPanel();
        auto* tools = qobject_cast<CQorEditSurfaceTools*>(old.data());
        ASSERT_NE(tools, nullptr);
        CQorEditSurfaceToolAttachSurfacesPoly* attach = nullptr;
        // Searches by type, so the test does not depend on where the attach page stands, and stops
        // at the first match.
        for (int i = 0; i < tools->GetPageCount() && attach == nullptr; ++i)
            attach = dynamic_cast<CQorEditSurfaceToolAttachSurfacesPoly*>(tools->GetToolPage(i));
        ASSERT_NE(attach, nullptr);
        Click(*dialog_controls::FindControl(*attach, 2427));
        // A, B and C have become one record, which stands before the untouched N and M. The whole
        // operation is a single undo step.
        EXPECT_EQ(RecordNames(*editable), (std::vector<std::string>{"Attached Surfaces", "N", "M"}));
        EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Attach Surfaces"}));
        // The old panel cannot be destroyed inside its own button's click, so its deletion is
        // deferred; sending the event here completes it before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(old, nullptr);
        auto* fresh = qobject_cast<CQorEditSurfaceTools*>(page.GetToolsPanel());
        ASSERT_NE(fresh, nullptr);
        // After three selected rows a single one remains, so the fresh panel starts again with the
        // properties page for one surface.
        EXPECT_EQ(page.GetSelectedCount(), 1);
        EXPECT_EQ(fresh->GetToolPage(0)->objectName().toStdString(), kProperties);
    }
    QorEditPanelFactory::Install(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace modelling_test
