// The side bar: seven icon tabs, the page switch and its Activate and Deactivate, a click on any
// tab (the shown one too) redrawing the views and closing an open UV editor, the switch message
// only once initialised, and the layout reaching hidden pages.

#include "support/TestDisplay.h"
#include "SideBarTestSupport.h"

#include "ui/sidebar/CQorEditSideToolBar.h"
#include "scene/QorUVEditorHost.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"
#include "ui/sidebar/QorSideBarPages.h"

#include <QTabBar>
#include <QTest>

#include <memory>

namespace {

using sidebar_test::Sent;
using sidebar_test::SideBarFixture;

// The host starts open and Close clears that flag, so a caller that asks IsOpen first closes it
// once. A higher count in closed would mean that the question was skipped.
class FakeUVEditor : public QorUVEditorHost {
public:
    void Open(QorObject&) override { open = true; }
    bool IsOpen() const override { return open; }
    void Close() override {
        open = false;
        ++closed;
    }
    bool open = true;
    int closed = 0;
};

class SideBar : public SideBarFixture {
protected:
    SideBar() { bar = std::make_unique<CQorEditSideToolBar>(global, engine.GetCommandTable()); }
    // The installed host can be a local of the test body, which is gone by now. Clearing the
    // pointer here, before the bar member is destroyed, leaves nothing dangling for the bar or the
    // next test.
    ~SideBar() override { QorUVEditorHost::Install(nullptr); }
    CQorSideBarTabCtrl& tabs() { return *bar->GetTabs(); }
    // This is a real mouse click on the middle of the tab. Setting the current index again would
    // signal no change in Qt, so it could not stand for a click on the shown tab.
    void ClickTab(int index) {
        QTabBar* strip = tabs().tabBar();
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(index).center());
    }
    void SwitchMessage(int index) {
        global.GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_SWITCH, 255, index);
    }
    std::unique_ptr<CQorEditSideToolBar> bar;
};

TEST_F(SideBar, SevenIconTabsNamedByTheirTooltips) {
    const char* const names[] = {"Nodes",        "Transformations", "Surfaces", "Constrains",
                                 "Dependencies", "Editors",         "Curves"};
    const char* const classes[] = {"CQorEditSideToolBarXForm",        "CQorEditSideToolBarModifiers",
                                   "CQorEditSideToolBarSurfaces",     "CQorEditSideToolBarConstrains",
                                   "CQorEditSideToolBarDependencies", "CQorEditSideToolBarEditors",
                                   "CQorEditSideToolBarCurves"};
    ASSERT_EQ(tabs().count(), 7);
    ASSERT_EQ(tabs().GetPageCount(), 7);
    EXPECT_EQ(tabs().iconSize(), QSize(20, 20));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs().tabToolTip(i).toStdString(), names[i]);
        EXPECT_TRUE(tabs().tabText(i).isEmpty());
        EXPECT_FALSE(tabs().tabIcon(i).isNull());
        EXPECT_EQ(tabs().GetPage(i)->objectName().toStdString(), classes[i]);
        // Tooltip, page and row table are compared at the same index, so reordering one without
        // the others fails here.
        EXPECT_EQ(std::string(QorSideBarPages::Rows()[static_cast<size_t>(i)].className), classes[i]);
    }
    EXPECT_NE(qobject_cast<CQorEditSideToolBarXForm*>(tabs().GetPage(0)), nullptr);
    // The page shown at start is told it is active.
    EXPECT_TRUE(tabs().GetPage(0)->IsActive());
    EXPECT_FALSE(tabs().GetPage(1)->IsActive());
}

TEST_F(SideBar, TheSwitchMessageWorksOnlyOnceInitialised) {
    // The bar has not been shown yet, so this message must leave both the page index and the tab
    // strip at 0.
    SwitchMessage(3);
    EXPECT_EQ(tabs().GetShownIndex(), 0);
    EXPECT_EQ(tabs().currentIndex(), 0);
    bar->resize(280, 700);
    bar->show();
    ASSERT_TRUE(bar->IsInitialized());
    SwitchMessage(3);
    EXPECT_EQ(tabs().GetShownIndex(), 3);
    // The tooltip is read through the strip's current index, which proves that the strip moved
    // along with the page.
    EXPECT_EQ(tabs().tabToolTip(tabs().currentIndex()).toStdString(), "Constrains");
    EXPECT_TRUE(tabs().GetPage(3)->IsActive());
    EXPECT_FALSE(tabs().GetPage(0)->IsActive());
    EXPECT_TRUE(tabs().GetPage(3)->isVisible());
    EXPECT_FALSE(tabs().GetPage(0)->isVisible());
    // Called directly to see the answer: 1 for the switch message, 0 for an id the bar does not
    // handle.
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_SIDE_BAR_SWITCH, 255, 2), 1);
    EXPECT_EQ(bar->OnMessage(QOR_MESSAGE_UI_VIEW_UPDATE, 255, 2), 0);
}

TEST_F(SideBar, ClickingTheShownTabRedrawsAndClosesTheUVEditorButKeepsThePageActive) {
    FakeUVEditor uv;
    QorUVEditorHost::Install(&uv);
    bar->resize(280, 700);
    bar->show();
    // Both counts are taken after the show, so nothing sent or focused while the bar came up is
    // included.
    const int32_t mark = Mark();
    const int focused = focus.count;
    ClickTab(0);
    EXPECT_EQ(uv.closed, 1);
    // The whole list is compared, so a second redraw or one from another sender would fail too.
    EXPECT_EQ(MessagesSince(mark), (std::vector<Sent>{{QOR_MESSAGE_UI_VIEW_UPDATE, "CQorEditSideToolBar"}}));
    EXPECT_EQ(focus.count, focused + 1);
    EXPECT_TRUE(tabs().GetPage(0)->IsActive());
    // Another tab switches; without an open editor nothing is closed.
    ClickTab(5);
    // The first click left the host closed, so the count stays at 1 although the host is still
    // installed.
    EXPECT_EQ(uv.closed, 1);
    EXPECT_EQ(tabs().GetShownIndex(), 5);
    EXPECT_TRUE(tabs().GetPage(5)->IsActive());
    EXPECT_FALSE(tabs().GetPage(0)->IsActive());
    // Without a host a click closes nothing and still works.
    QorUVEditorHost::Install(nullptr);
    ClickTab(1);
    EXPECT_EQ(tabs().GetShownIndex(), 1);
}

TEST_F(SideBar, ResizingReachesHiddenPages) {
    bar->resize(260, 600);
    bar->show();
    bar->resize(320, 820);
    // The window system answers a resize of a shown window in its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabs().GetPage(0)->height() > 600; }, vantor_test::kWindowWaitMs));
    // The bar was 600 high at first, so a page taller than 600 proves that the second resize has
    // arrived. Its real size is then the measure for the hidden pages.
    const QSize shown = tabs().GetPage(0)->size();
    EXPECT_GT(shown.height(), 600);
    for (int i = 1; i < 7; ++i) {
        EXPECT_FALSE(tabs().GetPage(i)->isVisible()) << i;
        EXPECT_EQ(tabs().GetPage(i)->size(), shown) << i;
    }
}

TEST_F(SideBar, EnterInAPageGivesTheFocusToTheView) {
    bar->resize(280, 700);
    bar->show();
    const int focused = focus.count;
    // One key goes to the page and one to the bar itself. Each must move the focus once, hence the
    // 2 below, and neither may close anything.
    QTest::keyClick(tabs().GetPage(0), Qt::Key_Return);
    QTest::keyClick(bar.get(), Qt::Key_Enter);
    EXPECT_EQ(focus.count, focused + 2);
    EXPECT_TRUE(tabs().GetPage(0)->isVisible());
    EXPECT_TRUE(bar->isVisible());
}

} // namespace
