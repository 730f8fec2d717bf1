// The whole window under the real platform: every dock hosts its real dialog, the hosted bars survive
// the modelling-bar swaps, and the window words answer. Each bar, page, window and word that comes
// to the interface joins these tables.

#include "app/AppTestSupport.h"

#include "command/QorMenuItem.h"
#include "command/QorScriptManager.h"
#include "scene/QorStructGlobal.h"
#include "ui/QorMenuBuilder.h"
#include "app/CCorvaneApp.h"
#include "core/QorStructAnimation.h"
#include "ui/bars/CQorEditToolBarAnimation.h"
#include "ui/bars/CQorEditToolBarConstructors.h"
#include "ui/bars/CQorEditToolBarModeling.h"
#include "ui/bars/CQorEditToolBarStatus.h"
#include "ui/bars/CQorSizingControlBar.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorEditDialog.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"
#include "core/QorResourceManager.h"
#include "dialogs/textures/CQorEditTextureDialog.h"
#include "dialogs/textures/QorTextureDialogFactory.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QTabBar>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <string>

namespace {

using app_test::AppFixture;

struct HostedDialog {
    const char* dock;
    const char* dialogClass;
};
const HostedDialog kHostedDialogs[] = {
    {"Constructors ToolBar", "CQorEditToolBarConstructors"},
    {"ToolBox", "CQorEditToolBarTools"},
    {"Status ToolBar", "CQorEditToolBarStatus"},
    {"Animation ToolBar", "CQorEditToolBarAnimation"},
    {"Side ToolBar", "CQorEditSideToolBar"},
};

// Words that must be handled with the real window, as (line, how many times in a row).
struct Word {
    const char* line;
    int times;
};
const Word kWords[] = {
    {"toggledocking", 2},
};

const char* const kNotProcessed = "Command has not been processed.";

class UiSmokeTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
    CQorSizingControlBar* Dock(const char* title) {
        return Frame().findChild<CQorSizingControlBar*>(QString::fromLatin1(title));
    }
    void SetMode(intptr_t mode) {
        Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, 255, mode);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Run(const char* line) {
        QorString result("Success");
        Global().GetScriptManager().ExecuteWithResult(QorString(line), result);
        return result.ToStdString();
    }
    bool DockingTicked() {
        const QorMenuItem* item = Global().GetMenu(0)->FindById(0x1310);
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    bool DockingActionChecked() {
        for (QAction* action : Frame().menuBar()->findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == 0x1310)
                return action->isChecked();
        return false;
    }
};

TEST_F(UiSmokeTest, EveryDockHostsItsRealDialog) {
    for (const HostedDialog& hosted : kHostedDialogs) {
        SCOPED_TRACE(hosted.dock);
        CQorSizingControlBar* dock = Dock(hosted.dock);
        ASSERT_NE(dock, nullptr);
        ASSERT_NE(dock->GetChildWindow(), nullptr);
        EXPECT_STREQ(dock->GetChildWindow()->metaObject()->className(), hosted.dialogClass);
        EXPECT_EQ(dock->widget(), dock->GetChildWindow());
    }
}

// The texture types whose dialog is built open it through their definition with the program's own
// panel factory, in a host frame as the texture editor page places it.
TEST_F(UiSmokeTest, EveryTextureDialogOpensThroughTheProgramsFactory) {
    size_t count = 0;
    const QorTextureDialogFactory::Entry* entries = QorTextureDialogFactory::GetEntries(count);
    ASSERT_EQ(count, 9u);
    CQorEditDialog host;
    for (size_t e = 0; e < count; ++e) {
        const char* className = entries[e].layout->className;
        SCOPED_TRACE(className);
        auto* texture = new QorTexture();
        texture->SetName(QorString(className));
        for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i)
            if (QorTextureRegistry::GetBuiltInType(i)->GetClassName() == std::string(entries[e].layout->engineClass))
                texture->SetDefinition(QorTextureRegistry::GetBuiltInType(i)->Create(texture));
        Global().GetResourceManager().Add(texture);
        CQorEditDialog* dialog = texture->GetDefinition()->CreateEditPanel(&host);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->metaObject()->className(), className);
        EXPECT_EQ(dialog->parentWidget(), &host);
        dialog->Detach();
        delete dialog;
    }
}

TEST_F(UiSmokeTest, TheWindowWordsAreHandled) {
    for (const Word& word : kWords)
        for (int i = 0; i < word.times; ++i)
            EXPECT_NE(Run(word.line), kNotProcessed) << word.line;
}

TEST_F(UiSmokeTest, TheConstructorsBarSurvivesTheModellingSwapsWithItsSections) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    CQorSizingControlBar* dock = Dock("Constructors ToolBar");
    ASSERT_NE(dock, nullptr);
    QPointer<QWidget> first = dock->GetChildWindow();
    auto* bar = qobject_cast<CQorEditToolBarConstructors*>(first.data());
    ASSERT_NE(bar, nullptr);
    // Collapsed by its button, the section stays collapsed in the bar built after the editor closes.
    QTest::mouseClick(bar->GetSection(2)->GetButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(Global().GetEditingState()->toolBarFlags[2], 0);

    SetMode(1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Frame().GetModellingBarTemplate(), CMainFrame::kPolygonalBar);
    EXPECT_EQ(qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow()), nullptr);

    SetMode(0);
    auto* rebuilt = qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->isVisible());
    EXPECT_FALSE(rebuilt->GetSection(2)->IsExpanded());
    EXPECT_TRUE(rebuilt->GetSection(0)->IsExpanded());
    // Docked at the top the bar is its dialog's height + 9.
    EXPECT_EQ(dock->height(), rebuilt->height() + 9);
}

TEST_F(UiSmokeTest, TheDockingWordSwitchesTheBarsTheTickAndTheMenu) {
    const char* const docks[] = {"Status ToolBar", "Constructors ToolBar", "Animation ToolBar", "ToolBox",
                                 "Side ToolBar"};
    EXPECT_FALSE(Frame().IsDockingEnabled());
    EXPECT_FALSE(DockingTicked());
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        EXPECT_NE(Run("toggledocking"), kNotProcessed);
        EXPECT_EQ(Frame().IsDockingEnabled(), on);
        EXPECT_EQ(DockingTicked(), on);
        EXPECT_EQ(DockingActionChecked(), on);
        for (const char* title : docks) {
            CQorSizingControlBar* dock = Dock(title);
            ASSERT_NE(dock, nullptr) << title;
            EXPECT_EQ(dock->IsDockingEnabled(), on) << title;
            EXPECT_EQ(dock->features().testFlag(QDockWidget::DockWidgetMovable), on) << title;
        }
    }
}

TEST_F(UiSmokeTest, ADoubleClickFloatsADockedBarOnlyWithDockingOn) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    CQorSizingControlBar* dock = Dock("ToolBox");
    QWidget* tools = dock->GetChildWindow();
    // Below the last button: the bar's own background.
    const QPoint background(tools->width() / 2, tools->height() - 1);
    QTest::mouseDClick(tools, Qt::LeftButton, {}, background);
    EXPECT_FALSE(dock->isFloating());
    Frame().SetDockingEnabled(true);
    QTest::mouseDClick(tools, Qt::LeftButton, {}, background);
    EXPECT_TRUE(dock->isFloating());
    dock->setFloating(false);
    EXPECT_EQ(Frame().dockWidgetArea(dock), Qt::LeftDockWidgetArea);
}

TEST_F(UiSmokeTest, TheStatusBarsLayoutButtonSwitchesBetweenFourViewsAndOne) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    auto* bar = qobject_cast<CQorEditToolBarStatus*>(Dock("Status ToolBar")->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(Frame().IsSingleView());
    QTest::mouseClick(bar->GetLayoutButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(Frame().IsSingleView());
    QTest::mouseClick(bar->GetLayoutButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(Frame().IsSingleView());
    // The tool of the record shows on the bar, whoever set it.
    Global().GetEditingState()->SetTool(2);
    EXPECT_TRUE(bar->FindByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_ROTATE)->GetPressedLook());
}

TEST_F(UiSmokeTest, ThePlayButtonRunsTheIdlePassesUntilThePlaybackEnd) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    CQorEditToolBarAnimation* bar = Frame().GetAnimationBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Dock("Animation ToolBar")->GetChildWindow(), bar);
    QorStructAnimation& animation = *Global().GetAnimation();
    animation.SetPlaybackStart(2.0);
    animation.SetPlaybackEnd(6.0);
    animation.SetCurrentTime(0.0);
    QTest::mouseClick(bar->GetButton(CQorEditToolBarAnimation::kPlay), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(app_->IsPlaybackTimerActive());
    QTRY_VERIFY_WITH_TIMEOUT(!app_->IsPlaybackTimerActive(), 5000);
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 6.0);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_EQ(bar->GetButtonIconKey(CQorEditToolBarAnimation::kPlay), QStringLiteral("play"));
}

TEST_F(UiSmokeTest, TheSideBarShowsEachOfItsSevenPages) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    CQorSizingControlBar* dock = Dock("Side ToolBar");
    ASSERT_NE(dock, nullptr);
    auto* bar = qobject_cast<CQorEditSideToolBar*>(dock->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsInitialized());
    CQorSideBarTabCtrl* tabs = bar->GetTabs();
    ASSERT_EQ(tabs->count(), 7);
    for (int i : {1, 2, 3, 4, 5, 6, 0}) {
        SCOPED_TRACE(i);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        EXPECT_EQ(tabs->GetShownIndex(), i);
        EXPECT_TRUE(tabs->GetPage(i)->isVisible());
        EXPECT_TRUE(tabs->GetPage(i)->IsActive());
    }
}

// The editing pages put their modelling bar into the create buttons' dock, and the bar's sections
// come back as the user left them when the editor opens again.
TEST_F(UiSmokeTest, TheEditingPagesShowTheirModellingBarsInTheConstructorsDock) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    CQorSizingControlBar* dock = Dock("Constructors ToolBar");
    auto* bar = qobject_cast<CQorEditSideToolBar*>(Dock("Side ToolBar")->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    CQorSideBarTabCtrl* tabs = bar->GetTabs();
    const auto showTab = [&](int index) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    EXPECT_NE(Run("create curves Crv"), kNotProcessed);
    EXPECT_NE(Run("create rawCube Edit"), kNotProcessed);
    showTab(0);
    EXPECT_NE(qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow()), nullptr);
    showTab(5);
    auto* poly = qobject_cast<CQorEditToolBarModelingPoly*>(dock->GetChildWindow());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(Frame().GetModellingBarTemplate(), CMainFrame::kPolygonalBar);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Constructors ToolBar"));
    QTest::mouseClick(poly->GetSection(7)->GetButton(), Qt::LeftButton, {}, QPoint(3, 3));

    showTab(0);
    EXPECT_NE(qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow()), nullptr);
    showTab(5);
    poly = qobject_cast<CQorEditToolBarModelingPoly*>(dock->GetChildWindow());
    ASSERT_NE(poly, nullptr);
    EXPECT_FALSE(poly->GetSection(7)->IsExpanded());
    EXPECT_EQ(poly->GetSection(7)->GetTitle(), QStringLiteral("Mirror Tools"));

    EXPECT_NE(Run("select Crv"), kNotProcessed);
    showTab(6);
    EXPECT_NE(qobject_cast<CQorEditToolBarModelingCurves*>(dock->GetChildWindow()), nullptr);
    EXPECT_EQ(Frame().GetModellingBarTemplate(), CMainFrame::kCurvesBar);
    SetMode(2);
    EXPECT_NE(qobject_cast<CQorEditToolBarModelingNURBS*>(dock->GetChildWindow()), nullptr);
    showTab(0);
    EXPECT_NE(qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow()), nullptr);
}

} // namespace
