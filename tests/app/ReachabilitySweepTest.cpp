// The reachability sweep over the real program, its main window shown at 1280 × 800: the bars and
// the seven side-bar pages, every constructor's parameters (created from the Constructors ToolBar),
// every deformer's page, the light and camera pages, the pages of the polygonal, NURBS and curves
// editors, the surface tool pages, the shading editor with every texture type's page, the
// preferences, the scene tool dialogs and the other windows. Each visible, enabled control must be
// what a click at its centre lands on. Each test prints what it checked.
//
// Beside it, what the sweep exists for, tried as a user: a light's intensity and a camera's field of
// view typed into their pages, each undone by one Edit > Undo.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/ReachabilitySweep.h"

#include "command/QorScriptManager.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "dialogs/preferences/CQorEditPreferences.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorSurfaceTool.h"
#include "support/UserInput.h"
#include "ui/QorMenuBuilder.h"
#include "ui/QorModalRunner.h"
#include "ui/bars/CQorEditToolBarConstructors.h"
#include "ui/bars/CQorEditToolBarStatus.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include <cstdio>
#include <set>
#include <string>

namespace {

using app_test::ReachabilitySweep;
namespace user = vantor_test::user;

class ReachabilitySweepTest : public app_test::EditorSmokeFixture {
protected:
    // The program with software views, its main window shown at 1280 × 800 and active.
    bool ShowWide() { return ShowActiveMainWindow(1280, 800, true); }

    CQorEditSideToolBarModifiers* ShowTransformations() {
        return qobject_cast<CQorEditSideToolBarModifiers*>(ShowTab(1));
    }

    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }

    // A row of a table clicked through the window.
    static void ClickRow(QTableView& table, int row) {
        user::Click(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(row, 0)).center());
    }

    void TearDown() override {
        if (sweep_.windows + sweep_.pages > 0) {
            std::printf("reachability sweep: %d windows, %d pages, %d controls checked (%d scrolled out of sight, %d "
                        "exempted)\n",
                        sweep_.windows, sweep_.pages, sweep_.controls, sweep_.clipped, sweep_.exempted);
            RecordProperty("windows", sweep_.windows);
            RecordProperty("pages", sweep_.pages);
            RecordProperty("controls", sweep_.controls);
        }
        std::string faults;
        for (const std::string& fault : sweep_.faults)
            faults += "\n  " + fault;
        EXPECT_TRUE(sweep_.faults.empty()) << sweep_.faults.size() << " unreachable:" << faults;
        EditorSmokeFixture::TearDown();
    }

    ReachabilitySweep sweep_;
};

TEST_F(ReachabilitySweepTest, TheMainWindowAndTheSevenSideBarPages) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create polyCube Box"));
    sweep_.Window(Frame(), "main window");
    const char* const titles[] = {"Nodes",        "Transformations", "Surfaces", "Constrains",
                                  "Dependencies", "Editors",         "Curves"};
    for (int i = 0; i < 7; ++i) {
        CQorEditDialog* page = ShowTab(i);
        ASSERT_NE(page, nullptr) << titles[i];
        sweep_.Page(*page, std::string("side bar ") + titles[i]);
    }
    EXPECT_GE(sweep_.pages, 7);
}

// Each section of the Constructors ToolBar: every kind made by its button, then its parameters
// shown on the Transformations page.
class ConstructorPagesSweep : public ReachabilitySweepTest, public testing::WithParamInterface<int> {};

TEST_P(ConstructorPagesSweep, EveryKindOfTheSectionShowsItsParameters) {
    ASSERT_TRUE(ShowWide());
    auto* dock = Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Constructors ToolBar"));
    ASSERT_NE(dock, nullptr);
    // Sources for the kinds built from curves or objects.
    ASSERT_TRUE(Run("create curves SourceCurve"));
    ASSERT_TRUE(Run("create polyCube SourceObject"));
    int index = -1;
    int kinds = 0;
    for (const CQorEditToolBarConstructors::Row& row : CQorEditToolBarConstructors::Rows()) {
        if (row.tooltip == nullptr)
            continue;
        ++index;
        if (row.section != GetParam())
            continue;
        SCOPED_TRACE(row.tooltip);
        Global().GetSelection().Clear();
        // The bar is made again whenever a page swaps the modelling bars.
        auto* bar = qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow());
        ASSERT_NE(bar, nullptr);
        CQorPushButton* button = bar->GetButton(index);
        ASSERT_NE(button, nullptr);
        // The button when a user can click it; the bar's own command otherwise (a bar cut off at this
        // width is the bar's fault, not the page's).
        if (button->isVisible() && ReachabilitySweep::CentreShown(*button) && user::Reachable(button))
            user::Click(button);
        else
            bar->RunCommand(row.commandId);
        ASSERT_EQ(Global().GetSelection().GetCount(), 1) << "nothing made";
        CQorEditSideToolBarModifiers* page = ShowTransformations();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->GetPanel(), nullptr) << "no parameters shown";
        ++kinds;
        sweep_.Page(*page, std::string("parameters of ") + row.tooltip);
        ShowTab(0);
    }
    EXPECT_GT(kinds, 0);
}

INSTANTIATE_TEST_SUITE_P(Sections, ConstructorPagesSweep,
                         testing::Range(0, CQorEditToolBarConstructors::kSectionCount));

TEST_F(ReachabilitySweepTest, EveryDeformerShowsItsPage) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create polyCube Box"));
    CQorEditSideToolBarModifiers* page = ShowTransformations();
    ASSERT_NE(page, nullptr);
    for (const CQorEditSideToolBarModifiers::AddWord& word : CQorEditSideToolBarModifiers::AddWords()) {
        SCOPED_TRACE(word.descriptor);
        QComboBox* combo = page->GetAddCombo();
        const int at = combo->findText(QString::fromLatin1(word.descriptor));
        ASSERT_GE(at, 0);
        combo->setCurrentIndex(at);
        ASSERT_TRUE(user::Reachable(page->GetAddButton()));
        const QorModifier* before = page->GetCurrent();
        user::Click(page->GetAddButton());
        ASSERT_NE(page->GetCurrent(), before) << "nothing added";
        ASSERT_NE(page->GetPanel(), nullptr) << "no page shown";
        sweep_.Page(*page, std::string("deformer ") + word.descriptor);
    }
}

TEST_F(ReachabilitySweepTest, ThePolygonalEditorsPages) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create rawCube Box"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Box"));
    CQorEditSideToolBarEditors* page = qobject_cast<CQorEditSideToolBarEditors*>(ShowTab(5));
    ASSERT_NE(page, nullptr);
    ASSERT_GE(OpenEditorOfKind(*page, QStringLiteral("Polygonal")), 0);
    ASSERT_NE(page->GetEditorWindow(), nullptr);
    sweep_.Page(*page, "polygonal editor");
    EXPECT_GT(sweep_.pages, 5);
}

TEST_F(ReachabilitySweepTest, TheNurbsEditorsPages) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create rawCube Edit"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Edit", false);
    ASSERT_NE(node, nullptr);
    QorObject* object = QorSurfaceTool::GetEditableObject(*node);
    ASSERT_NE(object, nullptr);
    // A 4 × 4 bicubic sheet beside the cube.
    AddFlatNurbsSheet(*node, *object);
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Edit"));
    CQorEditSideToolBarEditors* page = qobject_cast<CQorEditSideToolBarEditors*>(ShowTab(5));
    ASSERT_NE(page, nullptr);
    ASSERT_GE(OpenEditorOfKind(*page, QStringLiteral("NURBS")), 0);
    ASSERT_NE(page->GetEditorWindow(), nullptr);
    sweep_.Page(*page, "NURBS editor");
    EXPECT_GT(sweep_.pages, 3);
}

TEST_F(ReachabilitySweepTest, TheCurvesEditorsPages) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create curves Crv"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Crv"));
    auto* page = qobject_cast<CQorEditSideToolBarCurves*>(ShowTab(CQorEditSideToolBarCurves::kPageIndex));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetEditorWindow(), nullptr);
    sweep_.Page(*page, "curves editor");
    EXPECT_GT(sweep_.pages, 3);
}

TEST_F(ReachabilitySweepTest, TheSurfaceToolPages) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create rawCube Box"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Box"));
    auto* page = qobject_cast<CQorEditSideToolBarSurfaces*>(ShowTab(2));
    ASSERT_NE(page, nullptr);
    QTableView& table = *page->GetTable();
    ASSERT_GT(table.model()->rowCount(), 0);
    ClickRow(table, 0);
    ASSERT_NE(page->GetToolsPanel(), nullptr);
    sweep_.Page(*page, "surface tools");
    EXPECT_GT(sweep_.pages, 2);
}

TEST_F(ReachabilitySweepTest, ThePreferencesAndEachOfItsTabs) {
    ASSERT_TRUE(ShowWide());
    int tabsSwept = 0;
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        auto& preferences = dynamic_cast<CQorEditPreferences&>(dialog);
        dialog.show();
        if (QTest::qWaitForWindowExposed(&dialog, vantor_test::kWindowWaitMs)) {
            sweep_.Window(dialog, "preferences");
            CQorPreferencesTabCtrl& tabs = *preferences.GetTabs();
            for (int i = 0; i < tabs.count(); ++i) {
                user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(i).center());
                if (tabs.GetShownIndex() != i)
                    continue;
                sweep_.Page(*tabs.GetPage(i), "preferences " + tabs.tabText(i).toStdString());
                ++tabsSwept;
            }
        }
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(Run("setuppreferences"));
    EXPECT_EQ(tabsSwept, 6);
}

// The shading editor's pages, and on its texture page the panel of every texture type.
TEST_F(ReachabilitySweepTest, TheShadingEditorAndEveryTexturePage) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("windowshader"));
    CQorEditShader* shader = nullptr;
    ASSERT_TRUE(user::WaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CQorEditShader*>(top); found != nullptr && found->isVisible())
                shader = found;
        return shader != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shader, vantor_test::kWindowWaitMs));
    sweep_.Window(*shader, "shading editor");
    QTabWidget& tabs = *shader->GetTabs();
    for (int i = 0; i < tabs.count(); ++i) {
        user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(i).center());
        ASSERT_TRUE(user::WaitFor([&] { return tabs.currentIndex() == i; }));
        sweep_.Page(*tabs.currentWidget(), "shading editor " + tabs.tabText(i).toStdString());
    }
    CQorEditShaderTextures* textures = shader->GetTextures();
    ASSERT_NE(textures, nullptr);
    user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(CQorEditShader::kPageTextures).center());
    ASSERT_TRUE(textures->isVisible());
    QWidget* create = textures->GetControl(CQorEditShaderTextures::kNewTexture);
    ASSERT_NE(create, nullptr);
    user::Click(create);
    ASSERT_NE(textures->GetCurrentTexture(), nullptr);
    auto* types = qobject_cast<QComboBox*>(textures->GetControl(CQorEditShaderTextures::kTextureType));
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i) {
        types->setCurrentIndex(i);
        textures->ChangeType(i);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sweep_.Page(*textures, "texture page " + types->itemText(i).toStdString());
    }
    EXPECT_GE(types->count(), 17);
    shader->close();
}

// The scene tool dialogs from their menu entries, and the windows the other words open: modal ones
// are swept while they run, the others once they show; each is closed again.
TEST_F(ReachabilitySweepTest, TheSceneToolDialogsAndTheOtherWindows) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create polyCube First"));
    ASSERT_TRUE(Run("create polyCube Second"));
    int modal = 0;
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        dialog.show();
        if (QTest::qWaitForWindowExposed(&dialog, vantor_test::kWindowWaitMs)) {
            sweep_.Window(dialog, dialog.windowTitle().toStdString());
            ++modal;
        }
        dialog.reject();
        return dialog.result();
    });
    const auto shownWindows = [] {
        std::set<QWidget*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                shown.insert(top);
        return shown;
    };
    int others = 0;
    const auto sweepNewWindows = [&](const std::set<QWidget*>& before, const std::string& word) {
        for (QWidget* top : shownWindows()) {
            if (before.count(top) != 0 || qobject_cast<QMenu*>(top) != nullptr)
                continue;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(top, vantor_test::kWindowWaitMs)) << word;
            sweep_.Window(*top, word + ": " + top->windowTitle().toStdString());
            ++others;
            top->close();
        }
    };
    // The type-in, the arrays and the spacing tool work on one node, the others on several.
    app_test::EachSceneToolEntry(
        [this](const char* selection) {
            Global().GetSelection().Clear();
            ASSERT_TRUE(Run(selection));
        },
        [&](int32_t id) {
            const std::set<QWidget*> before = shownWindows();
            EXPECT_TRUE(Frame().RunMenuCommand(id)) << id;
            sweepNewWindows(before, "menu entry " + std::to_string(id));
        });
    for (const char* word :
         {"setupenviorment", "setuprender", "viewphotons", "windowanimation", "windowscript", "windowoutliner",
          "recentcommands", "about", "debugnodes", "debugevents", "debugscript", "debugprofiler"}) {
        SCOPED_TRACE(word);
        const std::set<QWidget*> before = shownWindows();
        EXPECT_TRUE(Run(word));
        sweepNewWindows(before, word);
    }
    // A node's own window.
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select First"));
    const std::set<QWidget*> before = shownWindows();
    EXPECT_TRUE(Run("parameters"));
    sweepNewWindows(before, "parameters");
    EXPECT_GE(modal, 7);
    EXPECT_EQ(modal + others, 20);
}

// --- Tried as a user -------------------------------------------------------------------------------

class ParameterThroughThePage : public ReachabilitySweepTest {
protected:
    // The edit of the id on the shown parameters, scrolled into view.
    CQorParameterEdit* Edit(CQorEditSideToolBarModifiers& page, int32_t id) {
        for (auto* edit : page.findChildren<CQorParameterEdit*>())
            if (edit->property("controlId").toInt() == id && edit->isVisible())
                return edit;
        return nullptr;
    }

    double Track(CQorEditSideToolBarModifiers& page, const char* name) {
        double value = 0.0;
        if (QorController* track = page.GetCurrent()->GetAnimatable().Find(QorString(name)))
            track->ReadVariable(value);
        return value;
    }

    // Edit > Undo: the menu opened by a click on the bar, the item clicked in it.
    void UndoFromTheMenu() {
        QMenuBar* bar = Frame().menuBar();
        QAction* edit = nullptr;
        for (QAction* action : bar->actions())
            if (action->text().remove('&') == QStringLiteral("Edit"))
                edit = action;
        ASSERT_NE(edit, nullptr);
        user::Click(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
        QMenu* menu = edit->menu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(user::WaitFor([&] { return menu->isVisible(); }));
        QAction* undo = nullptr;
        for (QAction* action : menu->actions())
            if (QorMenuBuilder::CommandIdOf(action) == 0x1100)
                undo = action;
        ASSERT_NE(undo, nullptr);
        ASSERT_TRUE(undo->isEnabled());
        user::Click(menu, Qt::LeftButton, {}, menu->actionGeometry(undo).center());
        ASSERT_TRUE(user::WaitFor([&] { return !menu->isVisible(); }));
    }

    // Types the value into the field of the id, with a click, the keys and Tab, and undoes it: the
    // value changes in one record and one Undo brings the old one back (the next field, left as it
    // was when the menu takes the focus, records nothing).
    void ChangeAndUndo(const char* create, int32_t id, const char* parameter, const QString& typed) {
        ASSERT_TRUE(ShowWide());
        ASSERT_TRUE(Run(create));
        CQorEditSideToolBarModifiers* page = ShowTransformations();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->GetPanel(), nullptr);
        CQorParameterEdit* edit = Edit(*page, id);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(user::Reachable(edit));
        const double before = Track(*page, parameter);
        ASSERT_NE(before, typed.toDouble());
        QorHistoryManager& history = Global().GetHistory();
        const int undos = history.GetUndoCount();

        user::Click(edit);
        ASSERT_TRUE(user::WaitFor([&] { return edit->hasFocus(); }));
        user::Key(edit, Qt::Key_A, Qt::ControlModifier);
        user::Type(edit, typed);
        user::Key(edit, Qt::Key_Tab);
        EXPECT_EQ(Track(*page, parameter), typed.toDouble());
        EXPECT_EQ(history.GetUndoCount(), undos + 1);

        UndoFromTheMenu();
        EXPECT_EQ(Track(*page, parameter), before);
        EXPECT_EQ(history.GetUndoCount(), undos);
    }
};

TEST_F(ParameterThroughThePage, ALightsIntensityTypedOnItsPageIsUndoneInOneStep) {
    ChangeAndUndo("create lightPoint Lamp", 1612, "Intensity", QStringLiteral("2.5"));
}

TEST_F(ParameterThroughThePage, ACamerasFieldOfViewTypedOnItsPageIsUndoneInOneStep) {
    ChangeAndUndo("create camera Cam", 1630, "FOV Horizontal", QStringLiteral("75"));
}

} // namespace
