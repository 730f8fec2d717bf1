// The whole window under the real platform: every dock hosts its real dialog, the hosted bars survive
// the modelling-bar swaps, and the window words answer. Each bar, page, window and word that comes
// to the interface joins these tables.

#include "support/TestDisplay.h"
#include "app/AppTestSupport.h"

#include "command/QorMenuItem.h"
#include "command/QorScriptManager.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/QorModalRunner.h"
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
#include "dialogs/scene/CQorEditEnviormentSetup.h"
#include "dialogs/textures/CQorEditTextureDialog.h"
#include "dialogs/textures/QorTextureDialogFactory.h"
#include "raster/tools/QorEditorTool.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorConstrainCurve.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorCurvesCtrShapes.h"
#include "scene/QorCurvesCtrText.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureRegistry.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QTabBar>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using app_test::AppFixture;

// Pairs a dock's object name with the class its content must have. The class is compared as text
// with Qt's runtime class name, so the string must match the class exactly.
struct HostedDialog {
    const char* dock;
    const char* dialogClass;
};
// A title here must equal the object name given to the dock, since the lookup goes through
// findChild. Text that matches no dock gives null and fails that row's first assertion.
const HostedDialog kHostedDialogs[] = {
    {"Constructors ToolBar", "CQorEditToolBarConstructors"},
    {"ToolBox", "CQorEditToolBarTools"},
    {"Status ToolBar", "CQorEditToolBarStatus"},
    {"Animation ToolBar", "CQorEditToolBarAnimation"},
    {"Side ToolBar", "CQorEditSideToolBar"},
};

// Words that must be handled with the real window, as (line, how many times in a row).
struct Word {
    // The script line exactly as it is handed to the script manager, arguments included.
    const char* line;
    // A word that flips a state is run an even number of times, so that it works in both
    // directions and ends where it began: toggledocking with 2 goes on, then off.
    int times;
};
const Word kWords[] = {
    {"toggledocking", 2},
};

// The result text that marks a word no handler took. The tests compare against it for inequality,
// so a word that was taken but answered with some other text still passes.
const char* const kNotProcessed = "Command has not been processed.";

// Starts the program for each test and gives the tests their shared ways in: docks by name,
// modelling bar swaps by message, script words by line, and the docking state read from the menu
// model and from the Qt menu.
class UiSmokeTest : public AppFixture {
protected:
    // The base fixture must be set up before Start. A fatal failure here keeps googletest from
    // running the test body, so the tests can take a started program for granted.
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
    // Searches the frame's children by object name and type, at any depth. It returns null when
    // either does not match, so check the result before using it.
    CQorSizingControlBar* Dock(const char* title) {
        return Frame().findChild<CQorSizingControlBar*>(QString::fromLatin1(title));
    }
    // Swaps the bar in the constructors dock by sending the status bar's mode message. In these
    // tests 0 brings the constructors bar, 1 the polygonal and 2 the NURBS bar. Qt holds back
    // deleteLater until control returns to an event loop, so the deferred deletions are sent by
    // hand; otherwise a replaced bar could still be alive when the test looks.
    void SetMode(intptr_t mode) {
        Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, 255, mode);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The result starts as "Success", so a word that leaves it untouched reads as successful, and
    // only text written during the run can change the answer.
    std::string Run(const char* line) {
        QorString result("Success");
        Global().GetScriptManager().ExecuteWithResult(QorString(line), result);
        return result.ToStdString();
    }
    // Reads the tick from the program's own menu model, while DockingActionChecked reads the Qt
    // action carrying the same command id. Comparing both shows that the model and the visible
    // menu agree.
    bool DockingTicked() {
        const QorMenuItem* item = Global().GetMenu(0)->FindById(0x1310);
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    bool DockingActionChecked() {
        for (QAction* action : Frame().menuBar()->findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == 0x1310)
                return action->isChecked();
        // No action with the id also reads as unchecked, so a missing menu entry shows up only
        // where the test expects the tick to be on.
        return false;
    }
};

TEST_F(UiSmokeTest, EveryDockHostsItsRealDialog) {
    for (const HostedDialog& hosted : kHostedDialogs) {
        SCOPED_TRACE(hosted.dock);
        CQorSizingControlBar* dock = Dock(hosted.dock);
        ASSERT_NE(dock, nullptr);
        ASSERT_NE(dock->GetChildWindow(), nullptr);
        // Comparing the runtime class name asks for this very class; a qobject_cast would also
        // accept a class derived from it.
        EXPECT_STREQ(dock->GetChildWindow()->metaObject()->className(), hosted.dialogClass);
        EXPECT_EQ(dock->widget(), dock->GetChildWindow());
    }
}

// The texture types whose dialog is built open it through their definition with the program's own
// panel factory, in a host frame as the texture editor page places it.
TEST_F(UiSmokeTest, EveryTextureDialogOpensThroughTheProgramsFactory) {
    size_t count = 0;
    const QorTextureDialogFactory::Entry* entries = QorTextureDialogFactory::GetEntries(count);
    // The count is pinned, so adding or removing an entry in the factory table fails here until
    // the number is changed too.
    ASSERT_EQ(count, 17u);
    CQorEditDialog host;
    for (size_t e = 0; e < count; ++e) {
        const char* className = entries[e].layout->className;
        SCOPED_TRACE(className);
        auto* texture = new QorTexture();
        texture->SetName(QorString(className));
        // The entry names its engine class only as text, so the built-in types are searched for
        // the one whose class name equals it, and that type creates the definition for this
        // texture.
        for (int i = 0; i < QorTextureRegistry::kBuiltInCount; ++i)
            if (QorTextureRegistry::GetBuiltInType(i)->GetClassName() == std::string(entries[e].layout->engineClass))
                texture->SetDefinition(QorTextureRegistry::GetBuiltInType(i)->Create(texture));
        Global().GetResourceManager().Add(texture);
        CQorEditDialog* dialog = texture->GetDefinition()->CreateEditPanel(&host);
        ASSERT_NE(dialog, nullptr);
        EXPECT_STREQ(dialog->metaObject()->className(), className);
        EXPECT_EQ(dialog->parentWidget(), &host);
        // The dialog is a child of the host. Deleting it here removes it from the host's children,
        // so the host does not delete it a second time at the end of the test.
        dialog->Detach();
        delete dialog;
    }
}

// The twelve tools, the six constraint kinds and the five curve constructors open their dialogs
// through their engine objects with the program's own panel factory, in a host frame as their pages
// place them.
TEST_F(UiSmokeTest, EveryToolConstraintAndCurveConstructorDialogOpensThroughItsObject) {
    CQorEditDialog host;
    // Takes an untyped pointer because the engine objects create their dialogs without naming the
    // dialog type. An ASSERT inside a lambda returns only from the lambda, so one missing dialog
    // is reported and the loops go on with the next object.
    auto check = [&host](void* made, const char* className) {
        auto* dialog = static_cast<CQorEditDialog*>(made);
        ASSERT_NE(dialog, nullptr) << className;
        EXPECT_STREQ(dialog->metaObject()->className(), className);
        EXPECT_EQ(dialog->parentWidget(), &host);
        dialog->Detach();
        delete dialog;
    };
    for (int i = 0; i < QorEditorTools::kCount; ++i) {
        QorEditorTool* tool = Global().GetEditorTool(i);
        ASSERT_NE(tool, nullptr);
        // The expected name comes from the tool itself, so this checks that a tool opens the class
        // it declares. The two tables below state their names independently.
        check(tool->CreateDialog(&host), tool->GetDialogClass());
    }
    QorConstrainManager& list = Global().GetWorld()->GetRoot()->GetConstraints();
    const std::pair<QorConstrain* (*)(QorConstrainManager*), const char*> kinds[] = {
        {&QorConstrainLockPosition::Create, "CQorEditConstrainLockPosition"},
        {&QorConstrainLockXForm::Create, "CQorEditConstrainLockXForm"},
        {&QorConstrainCurve::Create, "CQorEditConstrainCurve"},
        {&QorConstrainNodeOffset::Create, "CQorEditConstrainNodeOffset"},
        {&QorConstrainNodeDistance::Create, "CQorEditConstrainNodeDistance"},
        {&QorConstrainNodeAverage::Create, "CQorEditConstrainNodeAverage"}};
    for (const auto& [create, className] : kinds) {
        QorConstrain* constraint = create(&list);
        check(constraint->CreateEditor(&host), className);
        // The constraint was created on the root node's own list. It is destroyed once its editor
        // is gone, so the next kind does not find it there.
        constraint->Destroy();
    }
    const std::pair<QorCurvesCtr* (*)(), const char*> constructors[] = {
        {&QorCurvesCtrCircle::Create, "CQorEditCurvesCtrCircle"},
        {&QorCurvesCtrGear::Create, "CQorEditCurvesCtrGear"},
        {&QorCurvesCtrNGon::Create, "CQorEditCurvesCtrNGon"},
        {&QorCurvesCtrSpiral::Create, "CQorEditCurvesCtrSpiral"},
        {&QorCurvesCtrText::Create, "CQorEditCurvesCtrText"}};
    for (const auto& [create, className] : constructors) {
        // The constructor belongs to this scope and is freed at the end of the pass, after check
        // has deleted the dialog made from it.
        std::unique_ptr<QorCurvesCtr> constructor(create());
        check(constructor->CreateEditor(&host), className);
    }
}

TEST_F(UiSmokeTest, TheWindowWordsAreHandled) {
    for (const Word& word : kWords)
        for (int i = 0; i < word.times; ++i)
            EXPECT_NE(Run(word.line), kNotProcessed) << word.line;
}

TEST_F(UiSmokeTest, TheSceneWindowsOpenFromTheProgram) {
    std::vector<std::string> modal;
    // Answers each modal dialog in place of a user, noting its title and rejecting it. The titles
    // are compared in order below, so swapping the two words would fail the test.
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        modal.push_back(dialog.windowTitle().toStdString());
        return int(QDialog::Rejected);
    });
    EXPECT_NE(Run("recentcommands"), kNotProcessed);
    EXPECT_NE(Run("windowoutliner"), kNotProcessed);
    EXPECT_EQ(modal, (std::vector<std::string>{"Undo/Redo Commands", "Outliner"}));

    // Running the word twice must leave one window: the second run may not build another beside
    // the first.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(Run("setupenviorment"), kNotProcessed);
    EXPECT_EQ(Frame().findChildren<CQorEditEnviormentSetup*>().size(), 1);

    ASSERT_EQ(Run("create nurbsCube Smoke"), "Success");
    QorWorldNode* node = Global().GetWorld()->FindNodeByName(QorString("Smoke"), false);
    ASSERT_NE(node, nullptr);
    // The selection is emptied first, so that the new cube is the only selected node when the
    // parameters word runs.
    Global().GetSelection().Clear();
    Global().GetSelection().Add(node->GetId());
    EXPECT_EQ(Run("parameters"), "Success");
    EXPECT_NE(node->GetProperties()->GetDialog(), nullptr);
    // Fatal on purpose: the next line takes record 0, which exists only when the count is above
    // zero.
    ASSERT_GT(node->GetSurfaceInfos().GetCount(), 0);
    QorSurfaceInfo* record = node->GetSurfaceInfos().GetAt(0);
    record->GetMapping().OpenEditor(record, QorString("Smoke"));
    EXPECT_NE(record->GetMapping().GetEditor(), nullptr);
    // The windows are closed in the reverse order of opening, the mapping editor before the
    // properties dialog, and the deferred deletions are then sent so that they are carried out
    // within this test.
    record->GetMapping().CloseEditor();
    node->GetProperties()->CloseDialog();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(UiSmokeTest, TheConstructorsBarSurvivesTheModellingSwapsWithItsSections) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    CQorSizingControlBar* dock = Dock("Constructors ToolBar");
    ASSERT_NE(dock, nullptr);
    // A QPointer turns null when its widget is destroyed, which lets the test prove that the old
    // bar is really gone after the swap and not merely hidden.
    QPointer<QWidget> first = dock->GetChildWindow();
    auto* bar = qobject_cast<CQorEditToolBarConstructors*>(first.data());
    ASSERT_NE(bar, nullptr);
    // Collapsed by its button, the section stays collapsed in the bar built after the editor closes.
    QTest::mouseClick(bar->GetSection(2)->GetButton(), Qt::LeftButton, {}, QPoint(3, 3));
    // The editing state keeps one flag per section, at the section's index, and 0 means collapsed.
    // The flag outlives the bar, so the rebuilt bar can take its layout from it.
    EXPECT_EQ(Global().GetEditingState()->toolBarFlags[2], 0);

    SetMode(1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Frame().GetModellingBarTemplate(), CMainFrame::kPolygonalBar);
    EXPECT_EQ(qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow()), nullptr);

    SetMode(0);
    auto* rebuilt = qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow());
    ASSERT_NE(rebuilt, nullptr);
    // isVisible holds only when the parents are shown as well, which is one reason the frame is
    // shown at the start.
    EXPECT_TRUE(rebuilt->isVisible());
    EXPECT_FALSE(rebuilt->GetSection(2)->IsExpanded());
    // Section 0 was never clicked. It guards against a rebuild that collapses everything, which
    // the check on section 2 alone would not notice.
    EXPECT_TRUE(rebuilt->GetSection(0)->IsExpanded());
    // Docked at the top the bar is its dialog's height + 9.
    EXPECT_EQ(dock->height(), rebuilt->height() + 9);
}

TEST_F(UiSmokeTest, TheDockingWordSwitchesTheBarsTheTickAndTheMenu) {
    const char* const docks[] = {"Status ToolBar", "Constructors ToolBar", "Animation ToolBar", "ToolBox",
                                 "Side ToolBar"};
    EXPECT_FALSE(Frame().IsDockingEnabled());
    EXPECT_FALSE(DockingTicked());
    // Docking starts off, so the first run of the word must turn everything on and the second must
    // turn it off again. Each pass compares the frame, the menu tick, the Qt action and the five
    // docks with the same value.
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    CQorSizingControlBar* dock = Dock("ToolBox");
    QWidget* tools = dock->GetChildWindow();
    // Below the last button: the bar's own background.
    const QPoint background(tools->width() / 2, tools->height() - 1);
    // With docking off the double click must change nothing. The same click at the same point is
    // repeated once docking is on, so the setting is the only difference between the two.
    QTest::mouseDClick(tools, Qt::LeftButton, {}, background);
    EXPECT_FALSE(dock->isFloating());
    Frame().SetDockingEnabled(true);
    QTest::mouseDClick(tools, Qt::LeftButton, {}, background);
    EXPECT_TRUE(dock->isFloating());
    // Ending the floating state puts the dock back into its area, which must still be the left
    // one.
    dock->setFloating(false);
    EXPECT_EQ(Frame().dockWidgetArea(dock), Qt::LeftDockWidgetArea);
}

TEST_F(UiSmokeTest, TheStatusBarsLayoutButtonSwitchesBetweenFourViewsAndOne) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    auto* bar = qobject_cast<CQorEditToolBarStatus*>(Dock("Status ToolBar")->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(Frame().IsSingleView());
    QTest::mouseClick(bar->GetLayoutButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(Frame().IsSingleView());
    QTest::mouseClick(bar->GetLayoutButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(Frame().IsSingleView());
    // The tool of the record shows on the bar, whoever set it.
    Global().GetEditingState()->SetTool(2);
    // No button was clicked for this: the tool was set on the record directly, and the bar must
    // follow. The button is found by the message it sends, so its place on the bar does not
    // matter.
    EXPECT_TRUE(bar->FindByState(QOR_MESSAGE_STATUS_TOOLBAR_SET_ROTATE)->GetPressedLook());
}

TEST_F(UiSmokeTest, ThePlayButtonRunsTheIdlePassesUntilThePlaybackEnd) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    CQorEditToolBarAnimation* bar = Frame().GetAnimationBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Dock("Animation ToolBar")->GetChildWindow(), bar);
    QorStructAnimation& animation = *Global().GetAnimation();
    animation.SetPlaybackStart(2.0);
    animation.SetPlaybackEnd(6.0);
    // The current time starts at 0, outside the playback range of 2 to 6, so ending at exactly 6
    // shows that playback ran and stopped at the range's end.
    animation.SetCurrentTime(0.0);
    QTest::mouseClick(bar->GetButton(CQorEditToolBarAnimation::kPlay), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(app_->IsPlaybackTimerActive());
    // Keeps the event loop turning while it waits, which the playback needs in order to advance,
    // and goes on as soon as the timer stops; 5000 ms is only the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(!app_->IsPlaybackTimerActive(), 5000);
    EXPECT_DOUBLE_EQ(animation.GetCurrentTime(), 6.0);
    EXPECT_FALSE(animation.IsPlaying());
    EXPECT_EQ(bar->GetButtonIconKey(CQorEditToolBarAnimation::kPlay), QStringLiteral("play"));
}

TEST_F(UiSmokeTest, TheSideBarShowsEachOfItsSevenPages) {
    Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    CQorSizingControlBar* dock = Dock("Side ToolBar");
    ASSERT_NE(dock, nullptr);
    auto* bar = qobject_cast<CQorEditSideToolBar*>(dock->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsInitialized());
    CQorSideBarTabCtrl* tabs = bar->GetTabs();
    ASSERT_EQ(tabs->count(), 7);
    // Page 0 comes last, so its click follows page 6 and has to change the page. Clicked first, it
    // could pass merely because it was already showing.
    for (int i : {1, 2, 3, 4, 5, 6, 0}) {
        SCOPED_TRACE(i);
        // tabRect is given in the tab bar's own coordinates, so the click must go to the tab bar
        // and not to the control around it.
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame(), vantor_test::kWindowWaitMs));
    CQorSizingControlBar* dock = Dock("Constructors ToolBar");
    auto* bar = qobject_cast<CQorEditSideToolBar*>(Dock("Side ToolBar")->GetChildWindow());
    ASSERT_NE(bar, nullptr);
    CQorSideBarTabCtrl* tabs = bar->GetTabs();
    // Clicks a tab as a user does, then sends the deferred deletions, so a bar replaced by the
    // page change is gone before the next check. Pointers to a bar fetched earlier must not be
    // used after it.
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
    // Only the dock's content changes: its title stays the same while a modelling bar is in it.
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Constructors ToolBar"));
    QTest::mouseClick(poly->GetSection(7)->GetButton(), Qt::LeftButton, {}, QPoint(3, 3));

    showTab(0);
    EXPECT_NE(qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow()), nullptr);
    showTab(5);
    // The bar is fetched again because the dock was given other content in between. The collapsed
    // section must have been carried over by stored state, not by the old widget.
    poly = qobject_cast<CQorEditToolBarModelingPoly*>(dock->GetChildWindow());
    ASSERT_NE(poly, nullptr);
    EXPECT_FALSE(poly->GetSection(7)->IsExpanded());
    EXPECT_EQ(poly->GetSection(7)->GetTitle(), QStringLiteral("Mirror Tools"));

    // The curves object was created before the cube, so it is selected explicitly before the
    // curves page is opened.
    EXPECT_NE(Run("select Crv"), kNotProcessed);
    showTab(6);
    EXPECT_NE(qobject_cast<CQorEditToolBarModelingCurves*>(dock->GetChildWindow()), nullptr);
    EXPECT_EQ(Frame().GetModellingBarTemplate(), CMainFrame::kCurvesBar);
    // The NURBS bar is reached by the mode message instead of a tab. Returning to page 0 must then
    // bring back the constructors bar, whichever way the modelling bar came.
    SetMode(2);
    EXPECT_NE(qobject_cast<CQorEditToolBarModelingNURBS*>(dock->GetChildWindow()), nullptr);
    showTab(0);
    EXPECT_NE(qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow()), nullptr);
}

} // namespace
