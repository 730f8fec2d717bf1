// The write sweep over the real program, its main window shown at 1280 × 800: every value control of
// the Environment Setup window, the node's Object Properties window, the curves properties window,
// the light effects window, the Nodes page, every surface tool page of the Surfaces page, every
// deformer's, constructor's and constraint's page, every page of the polygonal, NURBS and curves
// editors, the shading editor's shader, material (with each slot's shader inputs and the preview
// options), selector and texture pages with the texture filter, operated as a user does after every
// other value of the record was set from outside; colour swatches through the picker, which a
// scripted handler answers. The record must change in that control's value alone (and the values
// named below as derived from it), in the undo steps the page files, and Undo must give the record
// back. Where the page files one step, the Undo row follows: every other value is set from outside
// again, Edit > Undo must take back the control's value alone and Edit > Redo give it again, the
// values set since staying (left out, and said so, where the steps still give back whole copies).
// Auto-key is off but for one row. The other windows the reachability sweep opens are modal, or
// say why they are left out. Each test prints what it checked.
//
// Beside it, the case that asked for the sweep, as a row of its own: a half distance set by its word
// while the environment window is open survives an edit of another field in the window; and the two
// that asked for the Undo row: a half distance, and a spot light's intensity, set by their words
// after an edit of another field survive the edit's Undo and Redo from the Edit menu.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/MenuBarInput.h"
#include "app/WindowGestures.h"
#include "app/ReachabilitySweep.h"
#include "app/ShadingRecords.h"

#include "command/QorScriptManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "dialogs/camera_light/CQorEditModifierCtrLight.h"
#include "dialogs/camera_light/CQorEditModifierCtrLightFX.h"
#include "dialogs/camera_light/QorLightFXDialogTemplate.h"
#include "dialogs/curves/CQorEditCurvesCtr.h"
#include "dialogs/tools/CQorEditEditorTool.h"
#include "dialogs/scene/CQorEditEnviormentSetup.h"
#include "dialogs/scene/CQorEditPropertiesCurves.h"
#include "dialogs/scene/CQorEditPropertiesObject.h"
#include "editors/material/CQorEditShaderInputDialog.h"
#include "editors/script/CQorEditScript.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "render/QorMaterialPreviewScene.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "scene/QorStructGlobal.h"
#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/CQorEditEditorCurvesCreator.h"
#include "modelling/curves/CQorEditEditorCurvesCurves.h"
#include "modelling/curves/CQorEditEditorCurvesDisplay.h"
#include "modelling/curves/CQorEditEditorCurvesKnots.h"
#include "modelling/curves/CQorEditEditorCurvesPoints.h"
#include "modelling/curves/CQorEditEditorCurvesSelect.h"
#include "modelling/curves/CQorEditEditorCurvesSpans.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "constructors/QorEditableResource.h"
#include "scene/QorEditorBridgeCurves.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/CQorEditEditorNURBSDisplay.h"
#include "modelling/nurbs/CQorEditEditorNURBSPatches.h"
#include "modelling/nurbs/CQorEditEditorNURBSPoints.h"
#include "modelling/nurbs/CQorEditEditorNURBSSelect.h"
#include "modelling/nurbs/CQorEditEditorNURBSTools.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/CQorEditEditorPolygonalDisplay.h"
#include "modelling/polygonal/CQorEditEditorPolygonalEdges.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"
#include "modelling/polygonal/CQorEditEditorPolygonalTools.h"
#include "modelling/polygonal/CQorEditEditorPolygonalFaces.h"
#include "modelling/polygonal/CQorEditEditorPolygonalGroups.h"
#include "modelling/polygonal/CQorEditEditorPolygonalMirror.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSubdivision.h"
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorNURBSPatch.h"
#include "modelling/surfacetools/CQorEditSurfaceToolDeleteSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolDetachSurfaces.h"
#include "modelling/surfacetools/CQorEditSurfaceToolProperties.h"
#include "modelling/surfacetools/CQorEditSurfaceToolRenderQuality.h"
#include "modelling/surfacetools/CQorEditSurfaceToolUVWMapping.h"
#include "scenetools/QorSurfaceTool.h"
#include "scene/QorPolyVertexOperations.h"
#include "scene/QorSurfacePolygonal.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "scene/QorConstrain.h"
#include "scene/QorLightFX.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorNodePropertiesObject.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderInput.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"
#include "support/UserInput.h"
#include "ui/bars/CQorEditToolBarConstructors.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/sidebar/CQorEditSideToolBarConstrains.h"
#include "ui/sidebar/CQorEditSideToolBarCurves.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTabBar>

#include <cstdio>
#include <set>
#include <type_traits>
#include <vector>
#include <string>
#include <tuple>

namespace {

using app_test::MaterialRecord;
using app_test::PageRecord;
using app_test::RecordField;
using app_test::TextureRecord;
using app_test::WriteSweep;
namespace user = vantor_test::user;

constexpr int32_t kUndoCommand = 0x1100;
constexpr int32_t kRedoCommand = 0x1101;
// The colour button of a light's page.
constexpr int32_t kLightColourButton = 1070;

class WriteSweepTest : public app_test::EditorSmokeFixture {
protected:
    bool ShowWide() {
        if (!ShowActiveMainWindow(1280, 800, true))
            return false;
        // The quadric's equation terms follow its radii and height on every commit, and a predefined
        // type sets them with the y exponent.
        sweep_.derived.push_back([](const std::string& where, const std::string& edited, const std::string& other) {
            if (where.find("Quadric") == std::string::npos)
                return false;
            const bool term =
                other == "field A (X²) #1266" || other == "field + B (Y) #1267" || other == "field + C (Z²) #1006";
            return term || (edited == "field Predefined Type #1263" &&
                            (other == "field Y exponent #1005" || other == "field = D #1238"));
        });
        // A Boolean operation of one output surface sets the output mode to its first.
        sweep_.derived.push_back([](const std::string& where, const std::string& edited, const std::string& other) {
            return where.find("Boolean") != std::string::npos && edited == "field Union (ADD) #1880" &&
                   other == "field Leave Seperated #2991";
        });
        // Room for every step the sweep counts, as a user sets the undo levels in the preferences.
        Global().GetHistory().SetDepth(256);
        sweep_.undo = [this] { Frame().RunMenuCommand(kUndoCommand); };
        sweep_.redo = [this] { Frame().RunMenuCommand(kRedoCommand); };
        // The sweep sets the values as the words do; a word runs through the command line, which
        // first ends the step of the edit before it.
        sweep_.outside = [this](const std::function<void()>& change) {
            Global().GetHistory().SealNewest();
            change();
        };
        sweep_.undoCount = [this] { return Global().GetHistory().GetUndoCount(); };
        return true;
    }

    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }

    // Window > Script Editor..., the text typed over what it holds, Run Script, and the editor closed.
    bool RunInScriptEditor(const QString& text) {
        bool ran = false;
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            dialog.show();
            auto* script = dynamic_cast<CQorEditScript*>(&dialog);
            if (script == nullptr || !user::Activate(&dialog))
                return static_cast<int>(QDialog::Rejected);
            QWidget* editor = script->GetEditor();
            user::Click(editor);
            user::Key(editor, Qt::Key_A, Qt::ControlModifier);
            user::Type(editor, text);
            user::Click(script->GetControl(CQorEditScript::kRunScript));
            QCoreApplication::processEvents();
            ran = true;
            return static_cast<int>(QDialog::Rejected);
        });
        return app_test::ChooseFromMenuBar(*Frame().menuBar(), "Window", "Script Editor...") && ran;
    }

    // Edit > Undo or Edit > Redo from the main window's menu bar.
    bool Choose(const char* entry) {
        return user::Activate(&Frame()) && app_test::ChooseFromMenuBar(*Frame().menuBar(), "Edit", entry);
    }

    // Types the value into the field and leaves it with Tab, as a user commits a field.
    static bool TypeInto(QLineEdit* field, const QString& value) {
        if (field == nullptr || !user::Activate(field) || !user::Reachable(field))
            return false;
        user::Click(field);
        if (!user::WaitFor([&] { return field->hasFocus(); }))
            return false;
        user::Key(field, Qt::Key_A, Qt::ControlModifier);
        user::Type(field, value);
        user::Key(field, Qt::Key_Tab);
        return true;
    }

    // The record behind every parameter page shown under the root.
    static PageRecord ParameterPages(QWidget* root) {
        PageRecord record;
        if (root == nullptr)
            return record;
        // Pages shown only: a page replaced waits for its deletion meanwhile.
        for (auto* page : root->findChildren<CQorEditParameterDialog*>()) {
            if (!page->isVisible() || page->IsDetached())
                continue;
            PageRecord one = app_test::ParameterPageRecord(*page);
            // A light's colour through the picker: the swatch's red part is its colour track's.
            const bool light = dynamic_cast<CQorEditModifierCtrLightGeneral*>(page) != nullptr;
            for (RecordField& field : one.fields) {
                if (light && field.name == "Color.Red")
                    field.controls.insert(kLightColourButton);
                record.fields.push_back(std::move(field));
            }
        }
        return record;
    }

    // The Transformations page with the parameters of the stack's current entry.
    void SweepTransformations(const std::string& where) {
        const auto page = [this]() -> QWidget* { return Side()->GetTabs()->GetPage(1); };
        for (auto* general : page()->findChildren<CQorEditModifierCtrLightGeneral*>())
            for (auto* button : general->findChildren<QPushButton*>())
                if (button->property("controlId").toInt() == kLightColourButton)
                    WriteSweep::MarkSwatch(button, kLightColourButton);
        sweep_.Page(
            page, [page] { return ParameterPages(page()); }, where);
    }

    // Each kind of the Constructors ToolBar's section made by its button, its parameters swept.
    void SweepConstructorSection(int section) {
        ASSERT_TRUE(ShowWide());
        // A constructor's own settings outside its tracks (its light's, its profile's, its equation's)
        // go back whole with an edit of one of them or of a track they follow.
        sweep_.laterValuesKept = false;
        auto* dock = Frame().findChild<CQorSizingControlBar*>(QStringLiteral("Constructors ToolBar"));
        ASSERT_NE(dock, nullptr);
        ASSERT_TRUE(Run("create curves SourceCurve"));
        ASSERT_TRUE(Run("create polyCube SourceObject"));
        int index = -1;
        for (const CQorEditToolBarConstructors::Row& row : CQorEditToolBarConstructors::Rows()) {
            if (row.tooltip == nullptr)
                continue;
            ++index;
            if (row.section != section)
                continue;
            SCOPED_TRACE(row.tooltip);
            Global().GetSelection().Clear();
            auto* bar = qobject_cast<CQorEditToolBarConstructors*>(dock->GetChildWindow());
            ASSERT_NE(bar, nullptr);
            CQorPushButton* button = bar->GetButton(index);
            ASSERT_NE(button, nullptr);
            if (button->isVisible() && app_test::ReachabilitySweep::CentreShown(*button) && user::Reachable(button))
                user::Click(button);
            else
                bar->RunCommand(row.commandId);
            ASSERT_EQ(Global().GetSelection().GetCount(), 1) << "nothing made";
            ASSERT_NE(ShowTab(1), nullptr);
            SweepTransformations(std::string("parameters of ") + row.tooltip);
            ShowTab(0);
        }
        EXPECT_GT(sweep_.pages, 0);
    }

    // The selected node's transformation and colour tracks.
    void SweepTheNodesPage() {
        ASSERT_TRUE(ShowWide());
        ASSERT_TRUE(Run("create polyCube Box"));
        Global().GetSelection().Clear();
        ASSERT_TRUE(Run("select Box"));
        QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
        ASSERT_NE(node, nullptr);
        auto* page = qobject_cast<CQorEditSideToolBarXForm*>(ShowTab(0));
        ASSERT_NE(page, nullptr);
        // The node's colour through the picker as well: the swatch's red part is its colour track's.
        static constexpr int32_t kColourId = 91500;
        WriteSweep::MarkSwatch(page->GetSetColorButton(), kColourId);
        sweep_.Page([page] { return page; },
                    [node] {
                        PageRecord record;
                        app_test::AddTrackFields(record, node->GetTransform());
                        app_test::AddTrackFields(record, node->GetColorTracks());
                        for (RecordField& field : record.fields)
                            if (field.name == "Color.Red")
                                field.controls.insert(kColourId);
                        return record;
                    },
                    "side bar Nodes");
        EXPECT_GE(sweep_.controls, 19);
    }

    void TearDown() override {
        if (sweep_.windows + sweep_.pages > 0) {
            std::printf("write sweep: %d windows, %d pages, %d value controls operated (%d exempted, %d out of a "
                        "click's reach)\n",
                        sweep_.windows, sweep_.pages, sweep_.controls, sweep_.exempted, sweep_.outOfReach);
            RecordProperty("windows", sweep_.windows);
            RecordProperty("pages", sweep_.pages);
            RecordProperty("controls", sweep_.controls);
        }
        std::string faults;
        for (const std::string& fault : sweep_.faults)
            faults += "\n  " + fault;
        EXPECT_TRUE(sweep_.faults.empty()) << sweep_.faults.size() << " faults:" << faults;
        Global().GetAnimation()->SetAutoKey(false);
        EditorSmokeFixture::TearDown();
    }

    WriteSweep sweep_;
};

// --- The environment window ---------------------------------------------------------------------

class EnvironmentWindow : public WriteSweepTest {
protected:
    CQorEditEnviormentSetup* Open() {
        if (!Run("setupenviorment"))
            return nullptr;
        return app_test::WaitShownWindow<CQorEditEnviormentSetup>();
    }

    QorStructEnviorment& Environment() { return *Global().GetEnvironment(); }

    // Ids the sweep finds the window's radio buttons and lists by (the window gives them none).
    static constexpr int32_t kAxisIds = 90000;
    static constexpr int32_t kTextureListId = 90010;
    static constexpr int32_t kMediaListId = 90011;
    static constexpr int32_t kFogColourId = 90012;
    static constexpr int32_t kBackgroundColourId = 90013;

    static void LabelControls(CQorEditEnviormentSetup& window) {
        for (QAbstractButton* button : window.GetAxisGroup()->buttons())
            button->setProperty("controlId", kAxisIds + window.GetAxisGroup()->id(button));
        window.GetTextureCombo()->setProperty("controlId", kTextureListId);
        window.GetMediaCombo()->setProperty("controlId", kMediaListId);
    }

    int32_t ResourceId(const char* name) {
        const QorResource* resource = Global().GetResourceManager().FindByName(QorString(name), false);
        return resource != nullptr ? resource->GetId() : -2;
    }

    // The record: its tracks, the ground-fog axis and the two resources chosen.
    PageRecord Record() {
        PageRecord record;
        QorStructEnviorment& environment = Environment();
        app_test::AddTrackFields(record, environment);
        RecordField axis;
        axis.name = "ground fog axis";
        axis.whole = true;
        axis.choices = {0, 1, 2};
        axis.controls = {kAxisIds, kAxisIds + 1, kAxisIds + 2};
        axis.get = [&environment] { return environment.GetFogGroundAxis(); };
        axis.set = [&environment](double value) { environment.SetFogGroundAxis(static_cast<int32_t>(value)); };
        record.fields.push_back(axis);
        RecordField texture;
        texture.name = "background texture";
        texture.whole = true;
        texture.choices = {-1.0, static_cast<double>(ResourceId("Sky"))};
        texture.controls = {kTextureListId};
        texture.get = [&environment] { return environment.GetBackgroundTextureId(); };
        texture.set = [&environment](double id) { environment.SetBackgroundTextureId(static_cast<int32_t>(id)); };
        record.fields.push_back(texture);
        RecordField media = texture;
        media.name = "media material";
        media.choices = {-1.0, static_cast<double>(ResourceId("Haze"))};
        media.controls = {kMediaListId};
        media.get = [&environment] { return environment.GetMediaMaterialId(); };
        media.set = [&environment](double id) { environment.SetMediaMaterialId(static_cast<int32_t>(id)); };
        record.fields.push_back(media);
        return record;
    }

    void SweepEveryValueControl() {
        ASSERT_TRUE(ShowWide());
        ASSERT_TRUE(Run("textures.create Sky"));
        ASSERT_TRUE(Run("materials.create Haze"));
        CQorEditEnviormentSetup* window = Open();
        ASSERT_NE(window, nullptr);
        LabelControls(*window);
        // The fog and background colours through the picker: the swatch's red part is its colour track's.
        WriteSweep::MarkSwatch(window->GetColorButton(true), kFogColourId);
        WriteSweep::MarkSwatch(window->GetColorButton(false), kBackgroundColourId);
        sweep_.Page([window] { return window; },
                    [this] {
                        PageRecord record = Record();
                        for (RecordField& field : record.fields) {
                            if (field.name == "Fog Color.Red")
                                field.controls.insert(kFogColourId);
                            if (field.name == "Background Color.Red")
                                field.controls.insert(kBackgroundColourId);
                        }
                        return record;
                    },
                    "Enviorment Setup", true);
        // Six fields, six gliders, two axes not shown, two lists and two colours.
        EXPECT_GE(sweep_.controls, 18);
        window->close();
    }
};

// The case that asked for the sweep, by the word and by the window's field.
TEST_F(EnvironmentWindow, AHalfDistanceSetByItsWordSurvivesAnEditOfAnotherFieldAndTheWindowOpenedAgain) {
    ASSERT_TRUE(ShowWide());
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetEdit(CQorEditEnviormentSetup::kHalfDistance)->text().toDouble(), 10.0);
    ASSERT_TRUE(Run("enviorment.foghalf 7"));
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    // The word announces its change: the window shows it.
    EXPECT_EQ(window->GetEdit(CQorEditEnviormentSetup::kHalfDistance)->text().toDouble(), 7.0);
    const int undos = Global().GetHistory().GetUndoCount();
    CQorParameterEdit* translucency = window->GetEdit(CQorEditEnviormentSetup::kTranslucency);
    ASSERT_TRUE(user::Activate(window));
    ASSERT_TRUE(user::Reachable(translucency));
    user::Click(translucency);
    ASSERT_TRUE(user::WaitFor([&] { return translucency->hasFocus(); }));
    user::Key(translucency, Qt::Key_A, Qt::ControlModifier);
    user::Type(translucency, QStringLiteral("0.4"));
    user::Key(translucency, Qt::Key_Tab);
    EXPECT_EQ(Environment().GetFogTranslucency(), 0.4);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    EXPECT_EQ(Global().GetHistory().GetUndoCount(), undos + 1);
    // Closed by Escape and opened again by its word: the field shows the record's 7.
    // A closed window deletes itself, as soon as the key's events are handled.
    const QPointer<CQorEditEnviormentSetup> closing(window);
    user::Key(window, Qt::Key_Escape);
    ASSERT_TRUE(user::WaitFor([&] { return closing.isNull() || !closing->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetEdit(CQorEditEnviormentSetup::kHalfDistance)->text().toDouble(), 7.0);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    // The edit's Undo gives the translucency back and keeps the word's value.
    Frame().RunMenuCommand(kUndoCommand);
    EXPECT_EQ(Environment().GetFogTranslucency(), 0.0);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    window->close();
}

// The Undo of a field's edit takes back that field alone: a half distance set by its word after the
// edit stays through Edit > Undo and Edit > Redo.
TEST_F(EnvironmentWindow, UndoOfATranslucencyEditKeepsAHalfDistanceSetByItsWordSince) {
    ASSERT_TRUE(ShowWide());
    CQorEditEnviormentSetup* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(TypeInto(window->GetEdit(CQorEditEnviormentSetup::kTranslucency), QStringLiteral("0.4")));
    ASSERT_EQ(Environment().GetFogTranslucency(), 0.4);
    ASSERT_TRUE(RunInScriptEditor(QStringLiteral("enviorment.foghalf 7;")));
    ASSERT_EQ(Environment().GetFogHalfDistance(), 7.0);
    ASSERT_EQ(Global().GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Enviorment Change");
    ASSERT_TRUE(Choose("Undo"));
    EXPECT_EQ(Environment().GetFogTranslucency(), 0.0);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    ASSERT_TRUE(Choose("Redo"));
    EXPECT_EQ(Environment().GetFogTranslucency(), 0.4);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
    window->close();
}

TEST_F(EnvironmentWindow, EveryValueControl) {
    SweepEveryValueControl();
}

// Return in a field takes its value as Tab does, and leaves the window open.
TEST_F(EnvironmentWindow, EveryValueControlTakenWithReturn) {
    sweep_.commitKey = Qt::Key_Return;
    SweepEveryValueControl();
}

// --- The Nodes page ------------------------------------------------------------------------------

TEST_F(WriteSweepTest, TheNodesPage) {
    SweepTheNodesPage();
}

// Return in a field of the page takes its value as Tab does.
TEST_F(WriteSweepTest, TheNodesPageTakenWithReturn) {
    sweep_.commitKey = Qt::Key_Return;
    SweepTheNodesPage();
}

// A spot light's Max Range typed on its Light Constructor page, then its intensity set by the word:
// Edit > Undo takes back the Max Range alone, Edit > Redo gives it again, the intensity staying 80.
TEST_F(WriteSweepTest, UndoOfAMaxRangeEditKeepsAnIntensitySetByItsWordSince) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create lightSpot Lamp"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Lamp"));
    ASSERT_TRUE(Run("trselectindex 0"));
    ASSERT_TRUE(Run("trsetvalue intensity 60"));
    QorModifier* constructor = Global().GetWorld()->FindNodeByName("Lamp", false)->GetStack().GetCurrent();
    ASSERT_NE(constructor, nullptr);
    QorController* range = constructor->GetAnimatable().Find(QorString("Max Range"));
    QorController* intensity = constructor->GetAnimatable().Find(QorString("Intensity"));
    ASSERT_NE(range, nullptr);
    ASSERT_NE(intensity, nullptr);
    const auto value = [](const QorController* track) {
        double v = 0.0;
        track->ReadVariable(v);
        return v;
    };
    const double rangeBefore = value(range);
    ASSERT_NE(rangeBefore, 50.0);
    ASSERT_EQ(value(intensity), 60.0);
    QWidget* page = ShowTab(1);
    ASSERT_NE(page, nullptr);
    constexpr int32_t kMaxRangeField = 1613;
    QLineEdit* field = nullptr;
    for (auto* edit : page->findChildren<QLineEdit*>())
        if (edit->property("controlId").toInt() == kMaxRangeField && edit->isVisible())
            field = edit;
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(WriteSweep::BringIntoView(*field));
    ASSERT_TRUE(TypeInto(field, QStringLiteral("50")));
    ASSERT_EQ(value(range), 50.0);
    ASSERT_TRUE(RunInScriptEditor(QStringLiteral("trsetvalue intensity 80;")));
    ASSERT_EQ(value(intensity), 80.0);
    ASSERT_TRUE(Choose("Undo"));
    EXPECT_EQ(value(range), rangeBefore);
    EXPECT_EQ(value(intensity), 80.0);
    ASSERT_TRUE(Choose("Redo"));
    EXPECT_EQ(value(range), 50.0);
    EXPECT_EQ(value(intensity), 80.0);
}

// --- The Surfaces page ---------------------------------------------------------------------------

// A control of a surface tool page of the kind given.
template <typename Page> bool OnToolPage(const QWidget& control) {
    for (const QWidget* up = &control; up != nullptr; up = up->parentWidget())
        if (const auto* page = qobject_cast<const CQorEditSurfaceToolPage*>(up))
            return page->metaObject() == &Page::staticMetaObject;
    return false;
}

// The shown tool page of the kind given, looked up again as an undo may make the panel anew.
template <typename Page> Page* ShownToolPage(CQorEditSideToolBarSurfaces& surfaces) {
    QWidget* panel = surfaces.GetToolsPanel();
    if (panel == nullptr)
        return nullptr;
    for (Page* page : panel->findChildren<Page*>())
        if (page->metaObject() == &Page::staticMetaObject && !page->IsDetached())
            return page;
    return nullptr;
}

// A radio group of the record, its choices the buttons' places.
RecordField RadioField(const char* name, const int32_t (&ids)[3], std::function<double()> get,
                       std::function<void(double)> set) {
    RecordField field;
    field.name = name;
    field.controls = {ids[0], ids[1], ids[2]};
    field.whole = true;
    field.choices = {0.0, 1.0, 2.0};
    field.get = std::move(get);
    field.set = std::move(set);
    return field;
}

// The first surface of the node picked in the page's table, through every page of its tools: its
// material and four switches, and its render quality (each value, the tessellation method and the
// acceleration structure; a method's values with that method chosen, as only then are they enabled).
// The name fields are text, and the mapping page's two channel lists are the page's own choice of
// what its copy buttons copy, no record's: they are left out. The delete and detach pages hold no
// other value control.
TEST_F(WriteSweepTest, TheSurfaceToolPages) {
    ASSERT_TRUE(ShowWide());
    // The surface records' steps still give back whole copies of the surface records.
    sweep_.laterValuesKept = false;
    ASSERT_TRUE(Run("create rawCube Box"));
    ASSERT_TRUE(Run("materials.create Haze"));
    const QorResource* haze = Global().GetResourceManager().FindByName(QorString("Haze"), false);
    ASSERT_NE(haze, nullptr);
    const double hazeId = haze->GetId();
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Box"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Box", false);
    ASSERT_NE(node, nullptr);
    auto* page = qobject_cast<CQorEditSideToolBarSurfaces*>(ShowTab(2));
    ASSERT_NE(page, nullptr);
    QTableView& table = *page->GetTable();
    ASSERT_GT(table.model()->rowCount(), 0);
    user::Click(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(0, 0)).center());
    ASSERT_NE(page->GetToolsPanel(), nullptr);
    ASSERT_GT(node->GetSurfaceInfos().GetCount(), 0);
    QorSurfaceInfo* surface = node->GetSurfaceInfos().GetAt(0);
    sweep_.exemptions.push_back([](const QWidget& control) {
        const int32_t id = control.property("controlId").toInt();
        // Text, no number: the surface's name, the name of the node a detach makes.
        const bool name = id == 1148 && (OnToolPage<CQorEditSurfaceToolProperties>(control) ||
                                         OnToolPage<CQorEditSurfaceToolDetachSurfaces>(control));
        // The channels the copy buttons read: the page's own choice.
        const bool channels = (id == 1460 || id == 2529) && OnToolPage<CQorEditSurfaceToolUVWMapping>(control);
        return name || channels;
    });
    const auto root = [page]() -> QWidget* { return page->GetToolsPanel(); };

    using S = QorSurfaceInfo;
    const struct {
        const char* name;
        int32_t id;
        bool (S::*get)() const;
        void (S::*set)(bool);
    } switches[] = {{"smooth shading", 1838, &S::IsSmooth, &S::SetSmooth},
                    {"flip normals", 1720, &S::IsFlipNormals, &S::SetFlipNormals},
                    {"double sided", 1223, &S::IsDoubleSided, &S::SetDoubleSided},
                    {"show as box", 1721, &S::IsDisplayAsBox, &S::SetDisplayAsBox}};
    sweep_.Page(
        root,
        [surface, &switches, hazeId] {
            PageRecord record;
            for (const auto& row : switches) {
                RecordField field;
                field.name = row.name;
                field.controls = {row.id};
                field.whole = true;
                field.choices = {0.0, 1.0};
                const auto get = row.get;
                const auto set = row.set;
                field.get = [surface, get] { return (surface->*get)() ? 1.0 : 0.0; };
                field.set = [surface, set](double value) { (surface->*set)(value != 0.0); };
                record.fields.push_back(std::move(field));
            }
            RecordField material;
            material.name = "material";
            material.controls = {1839};
            material.whole = true;
            material.choices = {-1.0, hazeId};
            material.get = [surface] { return static_cast<double>(surface->GetMaterialId()); };
            material.set = [surface](double value) { surface->SetMaterialId(static_cast<int32_t>(value)); };
            record.fields.push_back(std::move(material));
            return record;
        },
        "surface properties", false, &OnToolPage<CQorEditSurfaceToolProperties>);
    const int properties = sweep_.controls;
    EXPECT_EQ(properties, 5);

    using Quality = CQorEditSurfaceToolRenderQualityPoly;
    const Quality::Layout& layout = Quality::GetLayout();
    // The values, with the method and the structure when the method is the sweep's to set too.
    const auto qualityRecord = [surface, &layout](bool choices) {
        PageRecord record;
        if (choices) {
            record.fields.push_back(RadioField(
                "tessellation method", layout.methodIds, [surface] { return surface->GetPolyQualityMode(); },
                [surface](double value) { surface->SetPolyQualityMode(static_cast<int32_t>(value)); }));
            record.fields.push_back(RadioField(
                "acceleration structure", layout.accelerationIds,
                [surface] { return surface->GetRaySearchStructure(); },
                [surface](double value) { surface->SetRaySearchStructure(static_cast<int32_t>(value)); }));
        }
        for (int i = 0; i < layout.count; ++i) {
            const Quality::Setting& setting = layout.settings[i];
            RecordField field;
            field.name = setting.label;
            field.controls = {setting.id};
            field.whole = setting.integer;
            field.minimum = setting.minimum;
            field.maximum = setting.maximum;
            field.get = [surface, &setting] { return setting.get(*surface); };
            field.set = [surface, &setting](double value) { setting.set(*surface, value); };
            record.fields.push_back(std::move(field));
        }
        return record;
    };
    ASSERT_NE(ShownToolPage<Quality>(*page), nullptr);
    sweep_.Page(
        root, [&] { return qualityRecord(true); }, "surface render quality", false, &OnToolPage<Quality>);
    // The fields of the other methods, each method chosen by its button first and kept meanwhile.
    for (int method = 0; method < Quality::kRadioCount; ++method) {
        Quality* shown = ShownToolPage<Quality>(*page);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(WriteSweep::BringIntoView(*shown->GetMethodButton(method)));
        const QRadioButton* button = shown->GetMethodButton(method);
        user::Click(shown->GetMethodButton(method), Qt::LeftButton, {},
                    QPoint(button->height() / 2, button->height() / 2));
        ASSERT_EQ(surface->GetPolyQualityMode(), method);
        sweep_.Page(
            root, [&] { return qualityRecord(false); }, "surface render quality, method " + std::to_string(method),
            false,
            [&layout, method](const QWidget& control) {
                const int32_t id = control.property("controlId").toInt();
                for (int i = 0; i < layout.count; ++i)
                    if (layout.settings[i].id == id)
                        return OnToolPage<Quality>(control) && layout.settings[i].method == method;
                return false;
            });
    }
    const int quality = sweep_.controls - properties;
    // Three methods, three structures, the six values.
    EXPECT_EQ(quality, 12);

    sweep_.PageWithoutValues(ShownToolPage<CQorEditSurfaceToolUVWMapping>(*page), "surface mapping");
    sweep_.PageWithoutValues(ShownToolPage<CQorEditSurfaceToolDeleteSurfaces>(*page), "surface delete");
    sweep_.PageWithoutValues(ShownToolPage<CQorEditSurfaceToolDetachSurfaces>(*page), "surface detach");
    // The pages a single surface of an editable mesh shows: each swept above.
    for (auto* shown : page->GetToolsPanel()->findChildren<CQorEditSurfaceToolPage*>()) {
        const QMetaObject* kind = shown->metaObject();
        if (!shown->IsDetached() && kind != &CQorEditSurfaceToolProperties::staticMetaObject &&
            kind != &Quality::staticMetaObject && kind != &CQorEditSurfaceToolUVWMapping::staticMetaObject &&
            kind != &CQorEditSurfaceToolDeleteSurfaces::staticMetaObject &&
            kind != &CQorEditSurfaceToolDetachSurfaces::staticMetaObject)
            ADD_FAILURE() << kind->className() << " is shown and not swept";
    }
    std::printf("surface tool pages: %d properties, %d render quality controls\n", properties, quality);
}

// --- The texture pages ----------------------------------------------------------------------------

class ShadingEditor : public WriteSweepTest {
protected:
    // The shading editor opened by its word, shown.
    CQorEditShader* Open() {
        if (!Run("windowshader"))
            return nullptr;
        return app_test::WaitShownWindow<CQorEditShader>();
    }
};

// The material page of a new material: its properties, media sampling and the shader inputs of
// each slot.
TEST_F(ShadingEditor, TheMaterialPageAndTheInputsOfEachSlot) {
    ASSERT_TRUE(ShowWide());
    // The material steps still give back whole copies of the material.
    sweep_.laterValuesKept = false;
    // A texture for the viewport preview's list to offer.
    ASSERT_TRUE(Run("textures.create Sky"));
    CQorEditShader* shader = Open();
    ASSERT_NE(shader, nullptr);
    QTabWidget& tabs = *shader->GetTabs();
    user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(CQorEditShader::kPageMaterials).center());
    CQorEditShaderMaterials* materials = shader->GetMaterials();
    ASSERT_NE(materials, nullptr);
    ASSERT_TRUE(user::WaitFor([&] { return materials->isVisible(); }));
    user::Click(materials->GetControl(CQorEditShaderMaterials::kNewMaterial));
    ASSERT_NE(materials->GetCurrentMaterial(), nullptr);
    WriteSweep::MarkSwatch(materials->GetControl(CQorEditShaderMaterials::kGlowButton),
                           CQorEditShaderMaterials::kGlowButton);
    WriteSweep::MarkSwatch(materials->GetControl(CQorEditShaderMaterials::kPickColor),
                           CQorEditShaderMaterials::kPickColor);
    materials->GetControl(CQorEditShaderMaterials::kViewportResolution)
        ->setProperty("controlId", CQorEditShaderMaterials::kViewportResolution);
    WriteSweep::MarkSwatch(materials->GetControl(CQorEditShaderMaterials::kSubsurfaceButton),
                           CQorEditShaderMaterials::kSubsurfaceButton);
    for (const int32_t radio :
         {CQorEditShaderMaterials::kSlotRadioSurface, CQorEditShaderMaterials::kSlotRadioDisplacement,
          CQorEditShaderMaterials::kSlotRadioMedia, CQorEditShaderMaterials::kSlotRadioGi}) {
        auto* button = qobject_cast<QAbstractButton*>(materials->GetControl(radio));
        ASSERT_NE(button, nullptr);
        if (!button->isChecked() && button->isEnabled() && user::Reachable(button))
            user::Click(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sweep_.Page([materials] { return materials; }, [materials] { return MaterialRecord(*materials); },
                    "material page, slot " + std::to_string(materials->GetChosenSlot()));
    }
    // The viewport preview by a texture: its list and resolution take the colour button's place.
    auto* byTexture = qobject_cast<QAbstractButton*>(materials->GetControl(CQorEditShaderMaterials::kUseTexture));
    ASSERT_NE(byTexture, nullptr);
    ASSERT_TRUE(WriteSweep::BringIntoView(*byTexture));
    user::Click(byTexture, Qt::LeftButton, {}, QPoint(byTexture->height() / 2, byTexture->height() / 2));
    ASSERT_EQ(materials->GetCurrentMaterial()->GetData()->displayType, 1);
    const int before = sweep_.controls;
    sweep_.Page([materials] { return materials; }, [materials] { return MaterialRecord(*materials); },
                "material page, viewport by texture");
    EXPECT_GT(sweep_.controls - before, 0);
    EXPECT_GE(sweep_.controls, 10);
    shader->close();
}

TEST_F(ShadingEditor, EveryTexturePage) {
    ASSERT_TRUE(ShowWide());
    // The texture steps still give back whole copies of the texture.
    sweep_.laterValuesKept = false;
    CQorEditShader* shader = Open();
    ASSERT_NE(shader, nullptr);
    QTabWidget& tabs = *shader->GetTabs();
    user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(CQorEditShader::kPageTextures).center());
    CQorEditShaderTextures* textures = shader->GetTextures();
    ASSERT_NE(textures, nullptr);
    ASSERT_TRUE(textures->isVisible());
    user::Click(textures->GetControl(CQorEditShaderTextures::kNewTexture));
    ASSERT_NE(textures->GetCurrentTexture(), nullptr);
    auto* types = qobject_cast<QComboBox*>(textures->GetControl(CQorEditShaderTextures::kTextureType));
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i) {
        types->setCurrentIndex(i);
        textures->ChangeType(i);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The type's panel and the filter rows beside it reuse each other's control ids: each is
        // swept on its own, the filter rows once.
        for (const bool filter : {false, true}) {
            if (filter && i > 0)
                continue;
            const auto inPanel = [textures](const QWidget& control) {
                QWidget* panel = textures->GetDefinitionPanel();
                return panel != nullptr && panel->isAncestorOf(&control);
            };
            sweep_.Page([textures] { return textures; },
                        [textures, filter] {
                            QorTexture* texture = textures->GetCurrentTexture();
                            return texture != nullptr ? TextureRecord(*texture, filter) : PageRecord{};
                        },
                        (filter ? "texture filter " : "texture page ") + types->itemText(i).toStdString(), false,
                        [inPanel, filter](const QWidget& control) { return inPanel(control) != filter; });
        }
    }
    EXPECT_GE(types->count(), 17);
    shader->close();
}

// The preview's object and options in the editing state, which the material page and the selector
// page both set: the object by its buttons, each option by its box (ids with their option's place).
PageRecord PreviewOptions(QorStructGlobal& editing, const std::set<int32_t>& objects,
                          const std::vector<std::pair<int32_t, size_t>>& options) {
    PageRecord record;
    // The editing state files no step.
    record.undoSteps = 0;
    RecordField object;
    object.name = "preview object";
    object.controls = objects;
    object.whole = true;
    for (int32_t i = 0; i < 8; ++i)
        object.choices.push_back(i);
    object.get = [&editing] { return editing.previewValue; };
    object.set = [&editing](double value) { editing.previewValue = static_cast<int32_t>(value); };
    record.fields.push_back(std::move(object));
    for (const auto& [id, flag] : options) {
        RecordField option;
        option.name = "preview option " + std::to_string(flag);
        option.controls = {id};
        option.whole = true;
        option.choices = {0.0, 1.0};
        option.get = [&editing, flag] { return static_cast<double>(editing.previewFlags[flag]); };
        option.set = [&editing, flag](double value) { editing.previewFlags[flag] = value != 0.0 ? 1 : 0; };
        record.fields.push_back(std::move(option));
    }
    return record;
}

// The page's controls of the ids carry them for the sweep (these pages keep them in a table only).
template <typename Page> void LabelControls(Page& page, std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        if (QWidget* control = page.GetControl(id))
            control->setProperty("controlId", id);
}

// The preview options of the material page and of the selector page, and the type of the shader
// page's current input. The lists that choose what a page shows and the name fields (text, no
// number) are left out.
TEST_F(ShadingEditor, ThePreviewOptionsOfTheMaterialAndSelectorPagesAndTheShadersInputType) {
    ASSERT_TRUE(ShowWide());
    CQorEditShader* shader = Open();
    ASSERT_NE(shader, nullptr);
    QTabWidget& tabs = *shader->GetTabs();
    QorStructGlobal& editing = *Global().GetEditingState();
    const auto show = [&](int page) {
        user::Click(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(page).center());
        return user::WaitFor([&] { return tabs.currentIndex() == page; });
    };

    using Selector = CQorEditShaderSelector;
    ASSERT_TRUE(show(CQorEditShader::kPageSelector));
    Selector* selector = shader->GetSelector();
    ASSERT_NE(selector, nullptr);
    LabelControls(*selector,
                  {Selector::kMaterialList, Selector::kShaderList, Selector::kShowBackground, Selector::kTwoLights,
                   Selector::kAmbientLight, Selector::kUvwMapping, Selector::kAntiAliasing, Selector::kMedia});
    for (int32_t id : Selector::kObjectRadios)
        LabelControls(*selector, {id});
    // What the page shows is chosen by these lists: no value of a record.
    sweep_.exemptions.push_back([selector](const QWidget& control) {
        const int32_t id = control.property("controlId").toInt();
        return (id == Selector::kMaterialList || id == Selector::kShaderList) && selector->isAncestorOf(&control);
    });
    const auto inside = [](QWidget* part) {
        QPointer<QWidget> at(part);
        return [at](const QWidget& control) { return at != nullptr && at->isAncestorOf(&control); };
    };
    sweep_.Page([selector] { return selector; },
                [&editing] {
                    using P = QorPreviewOptions;
                    return PreviewOptions(editing,
                                          {std::begin(Selector::kObjectRadios), std::end(Selector::kObjectRadios)},
                                          {{Selector::kShowBackground, P::kBackground},
                                           {Selector::kTwoLights, P::kTwoLights},
                                           {Selector::kAmbientLight, P::kAmbientLight},
                                           {Selector::kUvwMapping, P::kUvwMapping},
                                           {Selector::kAntiAliasing, P::kAntiAliasing},
                                           {Selector::kMedia, P::kMedia}});
                },
                "shading editor Material Selector", false, inside(selector));
    const int selectorControls = sweep_.controls;
    // Seven of the eight objects (the one shown takes no click) and six options.
    EXPECT_EQ(selectorControls, 13);

    using Materials = CQorEditShaderMaterials;
    ASSERT_TRUE(show(CQorEditShader::kPageMaterials));
    Materials* materials = shader->GetMaterials();
    ASSERT_NE(materials, nullptr);
    user::Click(materials->GetControl(Materials::kNewMaterial));
    ASSERT_NE(materials->GetCurrentMaterial(), nullptr);
    std::vector<std::pair<int32_t, size_t>> options;
    for (size_t i = 0; i < Materials::kOptionChecks.size(); ++i) {
        LabelControls(*materials, {Materials::kOptionChecks[i]});
        options.emplace_back(Materials::kOptionChecks[i], i);
    }
    for (int32_t id : Materials::kObjectRadios)
        LabelControls(*materials, {id});
    QWidget* box = materials->GetControl(Materials::kObjectRadios[0])->parentWidget();
    sweep_.Page(
        [materials] { return materials; },
        [&editing, options] {
            return PreviewOptions(editing, {Materials::kObjectRadios.begin(), Materials::kObjectRadios.end()}, options);
        },
        "shading editor Material Editor preview options", false, inside(box));
    EXPECT_GE(sweep_.controls - selectorControls, 14);

    using Shaders = CQorEditShaderShaders;
    ASSERT_TRUE(show(CQorEditShader::kPageShaders));
    Shaders* shaders = shader->GetShaders();
    ASSERT_NE(shaders, nullptr);
    user::Click(shaders->GetControl(Shaders::kNewShader));
    ASSERT_NE(shaders->GetCurrentShader(), nullptr);
    user::Click(shaders->GetControl(Shaders::kAddInput));
    ASSERT_EQ(shaders->GetCurrentInput(), 0);
    LabelControls(*shaders, {Shaders::kShaderList, Shaders::kShaderName, Shaders::kInputType, Shaders::kInputName});
    // The list chooses the shader shown; the two names are text, held by the page's own tests.
    sweep_.exemptions.push_back([shaders](const QWidget& control) {
        const int32_t id = control.property("controlId").toInt();
        return (id == Shaders::kShaderList || id == Shaders::kShaderName || id == Shaders::kInputName) &&
               shaders->isAncestorOf(&control);
    });
    const int before = sweep_.controls;
    sweep_.Page([shaders] { return shaders; },
                [shaders] {
                    PageRecord record;
                    QorShader* current = shaders->GetCurrentShader();
                    if (current == nullptr || current->GetData()->GetInputCount() == 0)
                        return record;
                    QorShaderInput* input = current->GetData()->GetInput(0);
                    // The list's place: the type less one.
                    RecordField type;
                    type.name = "input type";
                    type.controls = {Shaders::kInputType};
                    type.whole = true;
                    type.choices = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
                    type.get = [input] { return input->type - 1.0; };
                    type.set = [input](double value) { input->type = static_cast<int32_t>(value) + 1; };
                    record.fields.push_back(std::move(type));
                    return record;
                },
                "shading editor Shader Editor", false, inside(shaders));
    EXPECT_EQ(sweep_.controls - before, 1);
    shader->close();
}

// --- The curves editor's constructors ------------------------------------------------------------

// The numbers and choices of every curve constructor shown under the root.
PageRecord CurveConstructors(QWidget* root) {
    PageRecord record;
    // A curve constructor's dialog writes its fields and files no step.
    record.undoSteps = 0;
    if (root == nullptr)
        return record;
    for (auto* page : root->findChildren<CQorEditCurvesCtr*>()) {
        QorCurvesCtr* constructor = page->GetConstructor();
        if (!page->isVisible() || constructor == nullptr)
            continue;
        RecordField* choice = nullptr;
        for (const QorCurvesCtrDialogRow& row : page->GetTemplate().rows) {
            if (row.kind == QorCurvesCtrDialogRow::kNumber) {
                RecordField field;
                field.name = std::string(page->GetTemplate().className) + " " + row.label;
                field.controls = {row.id};
                field.minimum = row.minimum;
                field.maximum = row.maximum;
                field.whole = row.integer != nullptr;
                const QorCurvesCtrDialogRow* at = &row;
                field.get = [constructor, at] {
                    return at->number != nullptr ? *at->number(*constructor) : *at->integer(*constructor);
                };
                field.set = [constructor, at](double value) {
                    if (at->number != nullptr)
                        *at->number(*constructor) = value;
                    else
                        *at->integer(*constructor) = static_cast<int32_t>(value);
                };
                record.fields.push_back(std::move(field));
                choice = nullptr;
            } else if (row.kind == QorCurvesCtrDialogRow::kRadio) {
                if (choice == nullptr) {
                    RecordField field;
                    field.name = std::string(page->GetTemplate().className) + " " + row.label;
                    field.whole = true;
                    int32_t* (*integer)(QorCurvesCtr&) = row.integer;
                    field.get = [constructor, integer] { return *integer(*constructor); };
                    field.set = [constructor, integer](double value) {
                        *integer(*constructor) = static_cast<int32_t>(value);
                    };
                    record.fields.push_back(std::move(field));
                    choice = &record.fields.back();
                }
                choice->controls.insert(row.id);
                choice->choices.push_back(row.value);
            }
        }
    }
    return record;
}

TEST_F(WriteSweepTest, TheCurveConstructorsOfTheCurvesEditor) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create curves Crv"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Crv"));
    auto* page = qobject_cast<CQorEditSideToolBarCurves*>(ShowTab(CQorEditSideToolBarCurves::kPageIndex));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetEditorWindow(), nullptr);
    auto* creator = page->findChild<CQorEditEditorCurvesCreator*>();
    ASSERT_NE(creator, nullptr);
    // Each constructor of the Creator page's list (no focus of its own: chosen as the list chooses).
    for (int row = 0; row < creator->GetList()->count(); ++row) {
        creator->Choose(row);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        sweep_.Page([page] { return page; }, [page] { return CurveConstructors(page); },
                    "curves editor " + creator->GetList()->itemText(row).toStdString());
    }
    // A taller constructor grows the page: none of its rows lies under the frame's edge.
    EXPECT_EQ(sweep_.outOfReach, 0);
    EXPECT_GT(sweep_.controls, 10);
}

// The settings of the editor tool a Tools page shows, as its panel's template lists them. A tool's
// settings are the editor's, kept with no step.
PageRecord ToolSettings(QWidget* page) {
    PageRecord record;
    record.undoSteps = 0;
    auto* panel = page != nullptr ? page->findChild<CQorEditEditorTool*>() : nullptr;
    QorEditorTool* tool = panel != nullptr ? panel->GetTool() : nullptr;
    if (tool == nullptr)
        return record;
    using Row = QorEditorToolDialogRow;
    std::map<int32_t* (*)(QorEditorTool&), size_t> choices;
    for (const Row& row : panel->GetTemplate().rows) {
        RecordField field;
        field.name = std::string(panel->GetTemplate().className) + " " + row.label;
        field.controls = {row.id};
        if (row.kind == Row::kNumber && row.number != nullptr) {
            field.controls.insert(row.spinner);
            field.minimum = row.minimum;
            field.maximum = row.maximum;
            double* (*number)(QorEditorTool&) = row.number;
            field.get = [tool, number] { return *number(*tool); };
            field.set = [tool, number](double value) { *number(*tool) = value; };
        } else if (row.kind == Row::kCheck && row.flag != nullptr) {
            field.whole = true;
            field.choices = {0.0, 1.0};
            bool* (*flag)(QorEditorTool&) = row.flag;
            field.get = [tool, flag] { return *flag(*tool) ? 1.0 : 0.0; };
            field.set = [tool, flag](double value) { *flag(*tool) = value != 0.0; };
        } else if ((row.kind == Row::kRadio || row.kind == Row::kCombo) && row.choice != nullptr) {
            if (const auto found = choices.find(row.choice); found != choices.end()) {
                record.fields[found->second].controls.insert(row.id);
                record.fields[found->second].choices.push_back(row.value);
                continue;
            }
            field.whole = true;
            if (row.kind == Row::kRadio)
                field.choices = {static_cast<double>(row.value)};
            for (size_t i = 0; i < row.items.size(); ++i)
                field.choices.push_back(static_cast<double>(i));
            int32_t* (*choice)(QorEditorTool&) = row.choice;
            field.get = [tool, choice] { return *choice(*tool); };
            field.set = [tool, choice](double value) { *choice(*tool) = static_cast<int32_t>(value); };
            choices.emplace(row.choice, record.fields.size());
        } else {
            continue;
        }
        record.fields.push_back(std::move(field));
    }
    return record;
}

// A switch of an editor's display state, which its context menu sets too.
RecordField StateSwitch(const std::string& name, int32_t control, uint8_t& byte) {
    RecordField field;
    field.name = name;
    field.controls = {control};
    field.whole = true;
    field.choices = {0.0, 1.0};
    field.get = [&byte] { return static_cast<double>(byte); };
    field.set = [&byte](double value) { byte = value != 0.0 ? 1 : 0; };
    return field;
}

// The curves editor's other pages: the Curves page's choices for the current curve, the Points page's
// weight of its one selected point, the Display page's switches. Knots, Spans and Select hold buttons
// and read-only numbers only.
constexpr int32_t kCurvesIds = 92000;

TEST_F(WriteSweepTest, TheOtherPagesOfTheCurvesEditor) {
    ASSERT_TRUE(ShowWide());
    // The curves editor's steps still give back a whole copy of the curves.
    sweep_.laterValuesKept = false;
    ASSERT_TRUE(Run("create curves Crv"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Crv", false);
    ASSERT_NE(node, nullptr);
    QorCurves* curves = QorEditableResource::FindCurves(*node);
    ASSERT_NE(curves, nullptr);
    auto* line = new QorCurve();
    line->SetDegree(1);
    for (int i = 0; i < 3; ++i) {
        QorControlPoint point;
        point.SetPosition(QorVector(-0.5 + 0.5 * i, 0.0, 0.0, 1.0));
        line->AddControlPoint(point);
    }
    curves->AddCurve(line);
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Crv"));
    auto* page = qobject_cast<CQorEditSideToolBarCurves*>(ShowTab(CQorEditSideToolBarCurves::kPageIndex));
    ASSERT_NE(page, nullptr);
    auto* editor = qobject_cast<CQorEditEditorCurves*>(page->GetHostedWidget());
    ASSERT_NE(editor, nullptr);
    const int32_t last = editor->GetCurves()->GetCurveCount() - 1;
    editor->SetCurrentCurve(last);
    editor->SetElementMode(QorCurvesEditSelection::kPoints);
    QorCurvesEditSelection::SetElementSelected(*editor->GetCurves()->GetCurve(last), QorCurvesEditSelection::kPoints, 1,
                                               true);
    editor->UpdateAfterEdit(CQorEditEditorCurves::kSelectionChanged);
    QApplication::processEvents();
    const auto curve = [editor] { return editor->GetCurves()->GetCurve(editor->GetCurrentCurve()); };

    // Ids the sweep finds the Curves page's choices and the weight field by (the pages give them none).
    auto* choices = editor->findChild<CQorEditEditorCurvesCurves*>();
    ASSERT_NE(choices, nullptr);
    for (QRadioButton* radio : choices->findChildren<QRadioButton*>()) {
        const auto* box = qobject_cast<const QGroupBox*>(radio->parentWidget());
        ASSERT_NE(box, nullptr);
        const int32_t first = box->title() == QStringLiteral("Parametrization") ? kCurvesIds : kCurvesIds + 10;
        radio->setProperty("controlId", first + radio->group()->id(radio));
    }
    auto* points = editor->findChild<CQorEditEditorCurvesPoints*>();
    ASSERT_NE(points, nullptr);
    points->GetWeightField()->setProperty("controlId", kCurvesIds + 20);
    // "Bridge Curves" is what the Attach button reads next, no record's.
    auto* bridge = choices->findChild<QCheckBox*>(QStringLiteral("Bridge Curves"));
    ASSERT_NE(bridge, nullptr);
    bridge->setProperty("controlId", kCurvesIds + 30);
    sweep_.exemptions.push_back([bridge](const QWidget& control) { return &control == bridge; });
    const auto inside = [](QWidget* part) {
        QPointer<QWidget> at(part);
        return [at](const QWidget& control) { return at != nullptr && at->isAncestorOf(&control); };
    };
    const auto root = [page]() -> QWidget* { return page; };

    sweep_.Page(
        root,
        [curve] {
            PageRecord record;
            for (const int32_t first : {kCurvesIds, kCurvesIds + 10}) {
                RecordField field;
                field.name = first == kCurvesIds ? "parametrization" : "knot type";
                field.controls = {first, first + 1, first + 2};
                field.whole = true;
                field.choices = {0.0, 1.0, 2.0};
                field.get = [curve, first] {
                    return first == kCurvesIds ? curve()->GetParametrization() : curve()->GetKnotType();
                };
                field.set = [curve, first](double value) {
                    if (first == kCurvesIds)
                        curve()->SetParametrization(static_cast<int32_t>(value));
                    else
                        curve()->SetKnotType(static_cast<int32_t>(value));
                };
                record.fields.push_back(std::move(field));
            }
            return record;
        },
        "curves editor Curves", false, inside(choices));

    sweep_.Page(
        root,
        [curve] {
            PageRecord record;
            RecordField weight;
            weight.name = "point weight";
            weight.controls = {kCurvesIds + 20};
            weight.minimum = 0.01;
            weight.maximum = 100;
            weight.get = [curve] { return curve()->GetControlPointPtr(1)->weight; };
            weight.set = [curve](double value) { curve()->GetControlPointPtr(1)->weight = value; };
            record.fields.push_back(std::move(weight));
            return record;
        },
        "curves editor Points", false, inside(points));

    auto* display = editor->findChild<CQorEditEditorCurvesDisplay*>();
    ASSERT_NE(display, nullptr);
    sweep_.Page(
        root,
        [editor] {
            using D = CQorEditEditorCurvesDisplay;
            QorEditorStateCurves& state = editor->GetState();
            PageRecord record;
            record.undoSteps = 0;
            for (size_t i = 0; i < 5; ++i) {
                record.fields.push_back(
                    StateSwitch("selected " + std::to_string(i), D::kSwitchIds[i], state.showSelected[i]));
                record.fields.push_back(
                    StateSwitch("unselected " + std::to_string(i), D::kSwitchIds[i + 5], state.showUnselected[i]));
            }
            RecordField quality;
            quality.name = "display quality";
            quality.controls = {D::kQualityIds.begin(), D::kQualityIds.end()};
            quality.whole = true;
            quality.choices = {0.0, 1.0, 2.0};
            quality.get = [&state] { return state.displayQuality; };
            quality.set = [&state](double value) { state.displayQuality = static_cast<int32_t>(value); };
            record.fields.push_back(std::move(quality));
            return record;
        },
        "curves editor Display", false, inside(display));
    sweep_.PageWithoutValues(editor->findChild<CQorEditEditorCurvesKnots*>(), "curves editor Knots");
    sweep_.PageWithoutValues(editor->findChild<CQorEditEditorCurvesSpans*>(), "curves editor Spans");
    sweep_.PageWithoutValues(editor->findChild<CQorEditEditorCurvesSelect*>(), "curves editor Select");
    EXPECT_EQ(sweep_.pages, 6);
    EXPECT_EQ(sweep_.outOfReach, 0);
    // Two choices of each group on the Curves page (the shown one takes no click), the weight, ten
    // switches and two qualities.
    EXPECT_GE(sweep_.controls, 17);
    EXPECT_EQ(sweep_.exempted, 1);
}

// A node's colour, set from outside as its "color" word sets it.
PageRecord NodeColour(QorWorldNode& node, int32_t button) {
    PageRecord record;
    app_test::AddColourFields(
        record, "node colour", button, [&node] { return node.GetColor(); },
        [&node](const QorColor& colour) { node.SetColor(colour); });
    return record;
}

// --- The other windows ----------------------------------------------------------------------------

// The windows the other words of the reachability sweep open. A modal one keeps its own exchange:
// nothing else changes its record while it runs. A modeless one is swept, or says why not.
struct OtherWindow {
    const char* word;
    const char* exemption;
};
constexpr OtherWindow kOtherWindows[] = {
    {"setupenviorment", nullptr},
    {"parameters", nullptr},
    {"setuprender", "modal"},
    {"viewphotons", "modal"},
    {"windowscript", "modal"},
    {"windowoutliner", "modal"},
    {"recentcommands", "modal"},
    {"about", "modal"},
    {"debugnodes", "modal"},
    {"debugevents", "modal"},
    {"debugscript", "modal"},
    {"debugprofiler", "modal"},
    {"setuppreferences", "modal"},
    // Its two fields show the time and value of the key picked in its graph, and edit that key, not a
    // record a word sets: the key edits' own tests hold them.
    {"windowanimation", "its fields edit the picked key"},
};

// The node's display switches, its display type and its NURBS quality: the record behind the node's
// window. The window's controls get ids for the sweep to find them by.
constexpr int32_t kPropertyIds = 91000;

PageRecord PropertiesRecord(QorNodePropertiesObject& record) {
    using R = QorNodePropertiesObject;
    static constexpr uint8_t R::*kFlags[] = {
        &R::renderable,        &R::castsShadows,     &R::receivesShadows,  &R::visibleInSecondaryRays,
        &R::motionBlur,        &R::displayNodeColor, &R::displayTriangles, &R::displayNormals,
        &R::displayVertices,   &R::displayIsoparms,  &R::displayWireframe, &R::receivesCaustics,
        &R::generatesCaustics, &R::globalMapTarget};
    // The window edits the node's record in place; its step comes with its change.
    PageRecord page;
    for (int32_t i = 0; i < CQorEditPropertiesObject::kCheckCount; ++i) {
        RecordField field;
        field.name = "switch " + std::to_string(i);
        field.controls = {kPropertyIds + i};
        field.whole = true;
        field.choices = {0.0, 1.0};
        uint8_t R::*flag = kFlags[i];
        field.get = [&record, flag] { return record.*flag; };
        field.set = [&record, flag](double value) { record.*flag = value != 0.0 ? 1 : 0; };
        page.fields.push_back(std::move(field));
    }
    for (const auto& [name, member, first, count] :
         {std::tuple{"display type", &R::displayType, kPropertyIds + 100, 4},
          std::tuple{"NURBS quality", &R::nurbsQuality, kPropertyIds + 200, 3}}) {
        RecordField field;
        field.name = name;
        field.whole = true;
        for (int32_t v = 0; v < count; ++v) {
            field.controls.insert(first + v);
            field.choices.push_back(v);
        }
        int32_t R::*value = member;
        field.get = [&record, value] { return record.*value; };
        field.set = [&record, value](double v) { record.*value = static_cast<int32_t>(v); };
        page.fields.push_back(std::move(field));
    }
    return page;
}

TEST_F(WriteSweepTest, TheOtherWindowsAreSweptOrExempted) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create polyCube First"));
    int modal = 0;
    QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
        ++modal;
        dialog.reject();
        return dialog.result();
    });
    int exempted = 0;
    for (const OtherWindow& row : kOtherWindows) {
        SCOPED_TRACE(row.word);
        std::set<QWidget*> before;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                before.insert(top);
        Global().GetSelection().Clear();
        ASSERT_TRUE(Run("select First"));
        const int modalBefore = modal;
        ASSERT_TRUE(Run(row.word));
        const bool ranModal = modal > modalBefore;
        if (row.exemption != nullptr && std::string(row.exemption) == "modal") {
            EXPECT_TRUE(ranModal) << "exempted as modal, but ran modeless";
            ++exempted;
            continue;
        }
        EXPECT_FALSE(ranModal);
        // Gathered first: closing a window may delete others.
        std::vector<QPointer<QWidget>> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && before.count(top) == 0 && qobject_cast<QMenu*>(top) == nullptr)
                shown.emplace_back(top);
        for (const QPointer<QWidget>& top : shown) {
            if (top == nullptr)
                continue;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(top, vantor_test::kWindowWaitMs));
            if (row.exemption != nullptr) {
                ++exempted;
            } else if (auto* properties = qobject_cast<CQorEditPropertiesObject*>(top)) {
                for (int32_t i = 0; i < CQorEditPropertiesObject::kCheckCount; ++i)
                    properties->GetCheck(i)->setProperty("controlId", kPropertyIds + i);
                for (QAbstractButton* button : properties->GetDisplayTypeGroup()->buttons())
                    button->setProperty("controlId",
                                        kPropertyIds + 100 + properties->GetDisplayTypeGroup()->id(button));
                for (QAbstractButton* button : properties->GetQualityGroup()->buttons())
                    button->setProperty("controlId", kPropertyIds + 200 + properties->GetQualityGroup()->id(button));
                QorWorldNode* node = Global().GetWorld()->FindNodeByName("First", false);
                ASSERT_NE(node, nullptr);
                auto* record = dynamic_cast<QorNodePropertiesObject*>(node->GetProperties());
                ASSERT_NE(record, nullptr);
                sweep_.Page([properties] { return properties; }, [record] { return PropertiesRecord(*record); },
                            top->windowTitle().toStdString(), true);
                WriteSweep::MarkSwatch(properties->GetColorButton(), kPropertyIds + 300);
                sweep_.Page([properties] { return properties; },
                            [node] { return NodeColour(*node, kPropertyIds + 300); },
                            top->windowTitle().toStdString() + " colour");
            } else if (qobject_cast<CQorEditEnviormentSetup*>(top) != nullptr) {
                // Swept with its record by EnvironmentWindow.EveryValueControl.
                ++exempted;
            } else {
                ADD_FAILURE() << top->windowTitle().toStdString() << " is neither swept nor exempted";
            }
            top->close();
        }
    }
    // The scene tool dialogs of the menu, as the reachability sweep opens them: each runs modal.
    ASSERT_TRUE(Run("create polyCube Second"));
    app_test::EachSceneToolEntry(
        [this](const char* selection) {
            Global().GetSelection().Clear();
            ASSERT_TRUE(Run(selection));
        },
        [&](int32_t id) {
            const int modalBefore = modal;
            EXPECT_TRUE(Frame().RunMenuCommand(id)) << id;
            EXPECT_EQ(modal, modalBefore + 1) << "menu entry " << id << " exempted as modal, but ran modeless";
            ++exempted;
        });
    std::printf("other windows: %d exempted (modal, or swept on their own)\n", exempted);
    EXPECT_EQ(exempted, 20);
    EXPECT_GE(sweep_.controls, 14);
}

// --- The curves properties window ------------------------------------------------------------------

// A curves node's window from the "parameters" word: its display quality and its two display
// switches, edited in the node's record in place, the window's step taken with the change. Ids the
// sweep finds them by.
constexpr int32_t kCurvesPropertyIds = 93000;

TEST_F(WriteSweepTest, TheCurvesPropertiesWindow) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create curves Crv"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Crv"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Crv", false);
    ASSERT_NE(node, nullptr);
    auto* record = dynamic_cast<QorNodePropertiesCurves*>(node->GetProperties());
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(Run("parameters"));
    CQorEditPropertiesCurves* window = nullptr;
    ASSERT_TRUE(user::WaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CQorEditPropertiesCurves*>(top); found != nullptr && found->isVisible())
                window = found;
        return window != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, vantor_test::kWindowWaitMs));
    for (QAbstractButton* button : window->GetQualityGroup()->buttons())
        button->setProperty("controlId", kCurvesPropertyIds + window->GetQualityGroup()->id(button));
    window->GetHideCheck()->setProperty("controlId", kCurvesPropertyIds + 10);
    window->GetStartCheck()->setProperty("controlId", kCurvesPropertyIds + 11);
    sweep_.Page([window] { return window; },
                [record] {
                    using R = QorNodePropertiesCurves;
                    PageRecord page;
                    RecordField quality;
                    quality.name = "display quality";
                    quality.controls = {kCurvesPropertyIds, kCurvesPropertyIds + 1, kCurvesPropertyIds + 2};
                    quality.whole = true;
                    quality.choices = {0.0, 1.0, 2.0};
                    quality.get = [record] { return record->quality; };
                    quality.set = [record](double value) { record->quality = static_cast<int32_t>(value); };
                    page.fields.push_back(std::move(quality));
                    for (const auto& [name, id, flag] :
                         {std::tuple{"hidden", kCurvesPropertyIds + 10, &R::hidden},
                          std::tuple{"starting point", kCurvesPropertyIds + 11, &R::showStartingPoint}}) {
                        RecordField field;
                        field.name = name;
                        field.controls = {id};
                        field.whole = true;
                        field.choices = {0.0, 1.0};
                        uint8_t R::*member = flag;
                        field.get = [record, member] { return static_cast<double>(record->*member); };
                        field.set = [record, member](double value) { record->*member = value != 0.0 ? 1 : 0; };
                        page.fields.push_back(std::move(field));
                    }
                    return page;
                },
                "Curves Properties", true);
    // The node's colour through the picker, one step like its word's.
    WriteSweep::MarkSwatch(window->GetColorButton(), kCurvesPropertyIds + 20);
    sweep_.Page([window] { return window; }, [node] { return NodeColour(*node, kCurvesPropertyIds + 20); },
                "Curves Properties colour");
    // Two qualities (the shown one takes no click), the two switches and the colour.
    EXPECT_GE(sweep_.controls, 5);
    window->close();
}

// --- The light effects window ---------------------------------------------------------------------

// The window a light's page opens by its "FX" button: the effect tracks, each field and glider, and
// the glow and halo types. Its zoom list and its two preview switches are the window's settings, no
// light's: they record nothing and are left out.
TEST_F(WriteSweepTest, TheLightEffectsWindow) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create lightPoint Lamp"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Lamp"));
    CQorEditDialog* page = ShowTab(1);
    ASSERT_NE(page, nullptr);
    QWidget* button = nullptr;
    for (auto* candidate : page->findChildren<QPushButton*>())
        if (candidate->property("controlId").toInt() == 1002 && candidate->isVisible())
            button = candidate;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(WriteSweep::BringIntoView(*button));
    user::Click(button);
    CQorEditModifierCtrLightFX* window = nullptr;
    ASSERT_TRUE(user::WaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CQorEditModifierCtrLightFX*>(top); found != nullptr && found->isVisible())
                window = found;
        return window != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, vantor_test::kWindowWaitMs));
    namespace LightFxT = QorLightFXDialogTemplate;
    sweep_.exemptions.push_back([window](const QWidget& control) {
        const int32_t id = control.property("controlId").toInt();
        return window->isAncestorOf(&control) &&
               (id == LightFxT::kZoomList || id == LightFxT::kAutoUpdate || id == LightFxT::kChecker);
    });
    // The three colours through the picker: the swatch's red part is its colour track's.
    const std::pair<int32_t, const char*> colours[] = {{LightFxT::kGlowColor, "Glow Color.Red"},
                                                       {LightFxT::kHaloColor, "Halo Color.Red"},
                                                       {LightFxT::kFlareColor, "Flare Color.Red"}};
    for (const auto& [id, track] : colours)
        WriteSweep::MarkSwatch(window->GetControl(id), id);
    sweep_.Page([window] { return window; },
                [window, colours] {
                    PageRecord record;
                    QorLightFX* effects = window->GetEffects();
                    if (effects == nullptr)
                        return record;
                    app_test::AddTrackFields(record, *effects);
                    for (RecordField& field : record.fields)
                        for (const auto& [id, track] : colours)
                            if (field.name == track)
                                field.controls.insert(id);
                    for (const auto& [name, id, glow] : {std::tuple{"glow type", LightFxT::kGlowType, true},
                                                         std::tuple{"halo type", LightFxT::kHaloType, false}}) {
                        RecordField type;
                        type.name = name;
                        type.controls = {id};
                        type.whole = true;
                        for (int32_t i = 0; i < QorLightFX::kEffectTypeCount; ++i)
                            type.choices.push_back(i);
                        const bool isGlow = glow;
                        type.get = [effects, isGlow] {
                            return isGlow ? effects->GetFields().glowType : effects->GetFields().haloType;
                        };
                        type.set = [effects, isGlow](double value) {
                            QorLightFX::Fields fields = effects->GetFields();
                            (isGlow ? fields.glowType : fields.haloType) = static_cast<int32_t>(value);
                            effects->SetFields(fields);
                        };
                        record.fields.push_back(std::move(type));
                    }
                    return record;
                },
                "light effects window", true);
    EXPECT_GE(sweep_.controls, 53);
    EXPECT_EQ(sweep_.exempted, 3);
    window->close();
}

// --- Parameter pages ----------------------------------------------------------------------------

TEST_F(WriteSweepTest, EveryDeformersPage) {
    ASSERT_TRUE(ShowWide());
    // A deformer's own settings outside its tracks go back whole with an edit of one of them.
    sweep_.settingsGoBackWhole = [](const std::string& where) {
        return where.find("Mapping (Projected") != std::string::npos || where.find("Subdivide") != std::string::npos;
    };
    ASSERT_TRUE(Run("create polyCube Box"));
    auto* page = qobject_cast<CQorEditSideToolBarModifiers*>(ShowTab(1));
    ASSERT_NE(page, nullptr);
    for (const CQorEditSideToolBarModifiers::AddWord& word : CQorEditSideToolBarModifiers::AddWords()) {
        SCOPED_TRACE(word.descriptor);
        QComboBox* combo = page->GetAddCombo();
        const int at = combo->findText(QString::fromLatin1(word.descriptor));
        ASSERT_GE(at, 0);
        combo->setCurrentIndex(at);
        const QorModifier* before = page->GetCurrent();
        user::Click(page->GetAddButton());
        ASSERT_NE(page->GetCurrent(), before) << "nothing added";
        SweepTransformations(std::string("deformer ") + word.descriptor);
    }
    EXPECT_GT(sweep_.controls, 40);
}

// One row with auto-key on: the commit keys the value edited, and nothing else changes.
TEST_F(WriteSweepTest, ABendsPageWithAutoKeyOn) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create polyCube Box"));
    auto* page = qobject_cast<CQorEditSideToolBarModifiers*>(ShowTab(1));
    ASSERT_NE(page, nullptr);
    QComboBox* combo = page->GetAddCombo();
    const int at = combo->findText(QStringLiteral("Bend"));
    ASSERT_GE(at, 0);
    combo->setCurrentIndex(at);
    user::Click(page->GetAddButton());
    ASSERT_NE(page->GetCurrent(), nullptr);
    Global().GetAnimation()->SetAutoKey(true);
    SweepTransformations("deformer Bend, auto-key on");
    EXPECT_GT(sweep_.controls, 3);
}

class ConstructorPages : public WriteSweepTest, public testing::WithParamInterface<int> {};

TEST_P(ConstructorPages, EveryKindOfTheSection) {
    SweepConstructorSection(GetParam());
}

// Return in a field of a constructor's parameters takes its value as Tab does.
TEST_F(WriteSweepTest, TheFirstSectionsParametersTakenWithReturn) {
    sweep_.commitKey = Qt::Key_Return;
    SweepConstructorSection(0);
}

INSTANTIATE_TEST_SUITE_P(Sections, ConstructorPages, testing::Range(0, CQorEditToolBarConstructors::kSectionCount));

// Each kind of constraint added on the Constrains page, its page swept.
TEST_F(WriteSweepTest, EveryConstraintsPage) {
    ASSERT_TRUE(ShowWide());
    ASSERT_TRUE(Run("create polyCube Source"));
    ASSERT_TRUE(Run("create polyCube Box"));
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Box"));
    auto* page = qobject_cast<CQorEditSideToolBarConstrains*>(ShowTab(3));
    ASSERT_NE(page, nullptr);
    QComboBox* combo = page->GetAddCombo();
    QStringList kinds;
    for (int i = 0; i < combo->count(); ++i)
        kinds.append(combo->itemText(i));
    ASSERT_FALSE(kinds.isEmpty());
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        // The list offers what the node can take next.
        const int at = combo->findText(kind);
        if (at < 0)
            continue;
        combo->setCurrentIndex(at);
        const int rows = page->GetList()->count();
        ASSERT_TRUE(user::Reachable(page->GetAddButton()));
        user::Click(page->GetAddButton());
        QListWidget& list = *page->GetList();
        ASSERT_EQ(list.count(), rows + 1) << "nothing added";
        // The new row clicked, as a user shows its page.
        list.scrollToItem(list.item(list.count() - 1));
        user::Click(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(list.count() - 1)).center());
        ASSERT_NE(page->GetEditor(), nullptr);
        const auto root = [page]() -> QWidget* { return page; };
        sweep_.Page(
            root, [root] { return ParameterPages(root()); }, "constraint " + kind.toStdString());
    }
    EXPECT_GT(sweep_.controls, 10);
}

// --- The polygonal editor's pages ------------------------------------------------------------------

// A number the editor keeps for its previews, set as another page of the editor would.
template <typename T, typename V>
RecordField EditorValue(const char* name, int32_t control, V& values, T V::*member, double minimum, double maximum) {
    RecordField field;
    field.name = name;
    field.controls = {control};
    field.whole = !std::is_floating_point_v<T>;
    if (std::is_same_v<T, bool>)
        field.choices = {0.0, 1.0};
    field.minimum = minimum;
    field.maximum = maximum;
    field.get = [&values, member] { return static_cast<double>(values.*member); };
    field.set = [&values, member](double value) { values.*member = static_cast<T>(value); };
    return field;
}

class PolygonalEditor : public WriteSweepTest {
protected:
    CQorEditEditorPolygonal* Open() {
        if (!Run("create rawCube Box") || !Run("materials.create Haze"))
            return nullptr;
        Global().GetSelection().Clear();
        if (!Run("select Box"))
            return nullptr;
        page_ = qobject_cast<CQorEditSideToolBarEditors*>(ShowTab(5));
        if (page_ == nullptr || OpenEditorOfKind(*page_, QStringLiteral("Polygonal")) < 0)
            return nullptr;
        return dynamic_cast<CQorEditEditorPolygonal*>(page_->GetEditorWindow());
    }

    // Every element of the kind selected, as the Select page's All does.
    static void SelectAll(CQorEditEditorPolygonal& editor, int32_t kind) {
        editor.GetBridge().elementMode = kind;
        QorPolyEditSelection::ApplyToAll(*editor.GetSurface(), kind, QorPolyEditSelection::kSelectAll);
        editor.UpdateAfterEdit(CQorEditEditorPolygonal::kSelectionChanged);
        QApplication::processEvents();
    }

    // The page's controls alone: the editor's pages reuse each other's control ids.
    void SweepPage(QWidget* part, const std::function<PageRecord()>& record, const std::string& where) {
        QPointer<QWidget> inside(part);
        sweep_.Page([this] { return page_; }, record, "polygonal editor " + where, false,
                    [inside](const QWidget& control) { return inside != nullptr && inside->isAncestorOf(&control); });
    }

    CQorEditSideToolBarEditors* page_ = nullptr;
};

TEST_F(PolygonalEditor, EveryPagesValueControls) {
    ASSERT_TRUE(ShowWide());
    // The polygonal editor's steps still give back a whole copy of the surface.
    sweep_.laterValuesKept = false;
    CQorEditEditorPolygonal* editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetSurface(), nullptr);
    using Vertices = CQorEditEditorPolygonalVertices;
    // The page's own settings, which choose what the next action reads and are no record's.
    sweep_.exemptions.push_back([](const QWidget& control) {
        const QWidget* page = control.parentWidget();
        while (page != nullptr && qobject_cast<const CQorEditEditorPolygonalPage*>(page) == nullptr)
            page = page->parentWidget();
        const int32_t id = control.property("controlId").toInt();
        if (qobject_cast<const Vertices*>(page) != nullptr)
            return id == Vertices::kChannel || id == Vertices::kChannelSpinner || id == Vertices::kRadius ||
                   id == Vertices::kRadiusSpinner || id == Vertices::kCombine;
        if (qobject_cast<const CQorEditEditorPolygonalGroups*>(page) != nullptr)
            return id == CQorEditEditorPolygonalGroups::kGroup || id == CQorEditEditorPolygonalGroups::kGroupSpinner;
        return false;
    });
    const auto surface = [editor] { return editor->GetSurface(); };

    // The mapping of the selected vertices in channel 0, their subdivision lock and their colour.
    SelectAll(*editor, QorPolyEditSelection::kVertices);
    WriteSweep::MarkSwatch(editor->GetVerticesPage()->GetControl(Vertices::kChangeColor), Vertices::kChangeColor);
    SweepPage(
        editor->GetVerticesPage(),
        [editor, surface] {
            PageRecord record;
            for (int32_t k = 0; k < 3; ++k) {
                RecordField field;
                field.name = std::string("mapping ") + "UVW"[k];
                field.controls = {k == 0   ? Vertices::kU
                                  : k == 1 ? Vertices::kV
                                           : Vertices::kW,
                                  k == 0   ? Vertices::kUSpinner
                                  : k == 1 ? Vertices::kVSpinner
                                           : Vertices::kWSpinner};
                field.get = [editor, surface, k] {
                    QorPolyVertexOperations::Shown shown;
                    QorPolyVertexOperations::ShowVertex(
                        *surface(), editor->LastSelected(QorPolyEditSelection::kVertices), 0, shown);
                    return k == 0 ? shown.u : k == 1 ? shown.v : shown.w;
                };
                field.set = [surface, k](double value) {
                    QorPolyVertexOperations::SetSelectedMapping(*surface(), 0, k, static_cast<float>(value));
                };
                record.fields.push_back(std::move(field));
            }
            RecordField locked;
            locked.name = "subdivision lock";
            locked.controls = {Vertices::kLocked};
            locked.whole = true;
            locked.choices = {0.0, 1.0};
            locked.get = [surface] {
                return (surface()->GetVertices()[0].flags & QorPolyVertex::kFlagSubdivisionLock) != 0 ? 1.0 : 0.0;
            };
            locked.set = [surface](double value) {
                QorPolyVertexOperations::SetSelectedLocked(*surface(), value != 0);
            };
            record.fields.push_back(std::move(locked));
            app_test::AddColourFields(
                record, "vertex colour", Vertices::kChangeColor,
                [surface] { return surface()->GetVertices()[0].color; },
                [surface](const QorColor& colour) { QorPolyVertexOperations::SetSelectedColor(*surface(), colour); });
            return record;
        },
        "Vertices");

    // The group of the selected faces.
    SelectAll(*editor, QorPolyEditSelection::kFaces);
    auto* faces = editor->findChild<CQorEditEditorPolygonalFaces*>();
    ASSERT_NE(faces, nullptr);
    SweepPage(
        faces,
        [editor, surface] {
            PageRecord record;
            RecordField field;
            field.name = "face group";
            field.controls = {CQorEditEditorPolygonalFaces::kGroup, CQorEditEditorPolygonalFaces::kGroupSpinner};
            field.whole = true;
            field.minimum = 0;
            field.maximum = 63;
            field.get = [editor, surface] {
                const int32_t first = editor->FirstSelected(QorPolyEditSelection::kFaces);
                return first >= 0 ? surface()->GetFaces()[static_cast<size_t>(first)].group : -1.0;
            };
            field.set = [surface](double value) {
                for (QorPolyFace& face : surface()->GetFaces())
                    if (QorPolyEditSelection::IsSelected(face))
                        face.group = static_cast<int32_t>(value);
            };
            record.fields.push_back(std::move(field));
            return record;
        },
        "Faces");

    // The material and shading override of group 0, the page's group.
    const QorResource* haze = Global().GetResourceManager().FindByName(QorString("Haze"), false);
    ASSERT_NE(haze, nullptr);
    const double hazeId = haze->GetId();
    SweepPage(
        editor->GetGroupsPage(),
        [surface, hazeId] {
            using G = CQorEditEditorPolygonalGroups;
            PageRecord record;
            RecordField material;
            material.name = "group material";
            material.controls = {G::kMaterial};
            material.whole = true;
            material.choices = {-1.0, hazeId};
            material.get = [surface] { return surface()->GetGroup(0)->materialId; };
            material.set = [surface](double id) { surface()->GetGroup(0)->materialId = static_cast<int32_t>(id); };
            record.fields.push_back(std::move(material));
            // Flat 0, smooth 1, no override 2, as the box's three states show them.
            RecordField shading;
            shading.name = "group shading";
            shading.controls = {G::kShading};
            shading.whole = true;
            shading.choices = {0.0, 1.0, 2.0};
            shading.get = [surface] {
                const int32_t flags = surface()->GetGroup(0)->flags;
                return (flags & QorPolyGroup::kFlagFlat) != 0     ? 0.0
                       : (flags & QorPolyGroup::kFlagSmooth) != 0 ? 1.0
                                                                  : 2.0;
            };
            shading.set = [surface](double value) {
                QorPolyGroup& group = *surface()->GetGroup(0);
                group.flags &= ~(QorPolyGroup::kFlagFlat | QorPolyGroup::kFlagSmooth);
                group.flags |= value == 0.0 ? QorPolyGroup::kFlagFlat : value == 1.0 ? QorPolyGroup::kFlagSmooth : 0;
            };
            record.fields.push_back(std::move(shading));
            return record;
        },
        "Groups");

    // What the mirror and subdivision previews read: the editor's, edited in place with no step.
    SweepPage(
        editor->GetMirrorPage(),
        [editor] {
            using M = CQorEditEditorPolygonalMirror;
            using V = CQorEditEditorPolygonal::MirrorValues;
            V& values = editor->GetMirrorValues();
            PageRecord record;
            record.undoSteps = 0;
            record.fields.push_back(EditorValue("mirror preview", M::kPreview, values, &V::preview, 0, 1));
            RecordField axis = EditorValue("mirror axis", M::kAxisX, values, &V::axis, 0, 2);
            axis.controls = {M::kAxisX, M::kAxisY, M::kAxisZ};
            axis.choices = {0.0, 1.0, 2.0};
            record.fields.push_back(std::move(axis));
            RecordField threshold = EditorValue("mirror threshold", M::kThreshold, values, &V::threshold, 0, 10);
            threshold.controls.insert(M::kThresholdSpinner);
            record.fields.push_back(std::move(threshold));
            return record;
        },
        "Mirror");
    SweepPage(
        editor->GetSubdivisionPage(),
        [editor] {
            using S = CQorEditEditorPolygonalSubdivision;
            using V = CQorEditEditorPolygonal::SubdivisionValues;
            V& values = editor->GetSubdivisionValues();
            PageRecord record;
            record.undoSteps = 0;
            RecordField iterations = EditorValue("iterations", S::kIterations, values, &V::iterations, 0, 2);
            iterations.controls.insert(S::kIterationsSpinner);
            record.fields.push_back(std::move(iterations));
            RecordField weight = EditorValue("weight", S::kWeight, values, &V::weight, 0, 1);
            weight.controls.insert(S::kWeightSpinner);
            record.fields.push_back(std::move(weight));
            record.fields.push_back(EditorValue("faces edges", S::kUseFacesEdges, values, &V::useFacesEdges, 0, 1));
            record.fields.push_back(EditorValue("freeze contour", S::kFreezeContour, values, &V::freezeContour, 0, 1));
            record.fields.push_back(EditorValue("hide source", S::kHideSource, values, &V::hideSource, 0, 1));
            record.fields.push_back(EditorValue("selected faces", S::kSelectedFaces, values, &V::selectedFaces, 0, 1));
            return record;
        },
        "Subdivision");
    // Which parts the views show, a redraw and no step.
    SweepPage(
        editor->GetDisplayPage(),
        [editor] {
            QorEditorStatePolygonal& state = editor->GetState();
            PageRecord record;
            record.undoSteps = 0;
            const auto& ids = CQorEditEditorPolygonalDisplay::kIds;
            for (size_t i = 0; i < 5; ++i) {
                record.fields.push_back(StateSwitch("selected " + std::to_string(i), ids[i], state.showSelected[i]));
                record.fields.push_back(
                    StateSwitch("unselected " + std::to_string(i), ids[i + 5], state.showUnselected[i]));
            }
            record.fields.push_back(StateSwitch("vertex colours", ids[10], state.useVertexColors));
            record.fields.push_back(StateSwitch("transparent", ids[11], state.transparent));
            record.fields.push_back(StateSwitch("double sided", ids[12], state.doubleSided));
            return record;
        },
        "Display");
    // The Tools page with the settings of each tool that has them.
    QorStructGlobal& editing = *Global().GetEditingState();
    int tools = 0;
    for (int32_t code = 1; code <= 24; ++code) {
        editing.SetTool(code);
        editor->SelectEditorTool();
        QApplication::processEvents();
        if (editor->GetToolsPage()->findChild<CQorEditEditorTool*>() == nullptr)
            continue;
        ++tools;
        SweepPage(
            editor->GetToolsPage(), [editor] { return ToolSettings(editor->GetToolsPage()); },
            "Tools, tool " + std::to_string(code));
    }
    EXPECT_GT(tools, 0);
    // The other two hold buttons only.
    sweep_.PageWithoutValues(editor->GetSelectPage(), "polygonal editor Select");
    sweep_.PageWithoutValues(editor->findChild<CQorEditEditorPolygonalEdges*>(), "polygonal editor Edges");
    EXPECT_EQ(sweep_.pages, 8 + tools);
    EXPECT_GE(sweep_.controls, 34);
}

// --- The NURBS editor's pages -----------------------------------------------------------------------

class NurbsEditor : public WriteSweepTest {
protected:
    void SweepPage(QWidget* part, const std::function<PageRecord()>& record, const std::string& where) {
        QPointer<QWidget> inside(part);
        sweep_.Page([this] { return page_; }, record, "NURBS editor " + where, false,
                    [inside](const QWidget& control) { return inside != nullptr && inside->isAncestorOf(&control); });
    }

    CQorEditSideToolBarEditors* page_ = nullptr;
};

TEST_F(NurbsEditor, EveryPagesValueControls) {
    ASSERT_TRUE(ShowWide());
    // The NURBS editor's steps still give back a whole copy of the surface.
    sweep_.laterValuesKept = false;
    ASSERT_TRUE(Run("create rawCube Edit"));
    QorWorldNode* node = Global().GetWorld()->FindNodeByName("Edit", false);
    ASSERT_NE(node, nullptr);
    QorObject* object = QorSurfaceTool::GetEditableObject(*node);
    ASSERT_NE(object, nullptr);
    AddFlatNurbsSheet(*node, *object);
    Global().GetSelection().Clear();
    ASSERT_TRUE(Run("select Edit"));
    page_ = qobject_cast<CQorEditSideToolBarEditors*>(ShowTab(5));
    ASSERT_NE(page_, nullptr);
    ASSERT_GE(OpenEditorOfKind(*page_, QStringLiteral("NURBS")), 0);
    auto* editor = dynamic_cast<CQorEditEditorNURBS*>(page_->GetEditorWindow());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetSurface(), nullptr);
    // One point and the one patch selected, as clicks in a view pick them.
    namespace N = QorNurbsEditSelection;
    N::ApplyToElement(*editor->GetSurface(), N::kControlPoints, 5, N::kSet);
    N::ApplyToElement(*editor->GetSurface(), N::kPatches, 0, N::kSet);
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    QApplication::processEvents();
    const auto surface = [editor] { return editor->GetSurface(); };

    SweepPage(
        editor->GetPointsPage(),
        [surface] {
            PageRecord record;
            RecordField weight;
            weight.name = "point weight";
            weight.controls = {CQorEditEditorNURBSPoints::kWeight};
            weight.minimum = 0.01;
            weight.maximum = 100;
            weight.get = [surface] { return surface()->GetControlPoint(5)->weight; };
            weight.set = [surface](double value) { surface()->GetControlPoint(5)->weight = value; };
            record.fields.push_back(std::move(weight));
            return record;
        },
        "Points");

    SweepPage(
        editor->GetPatchesPage(),
        [surface] {
            using P = CQorEditEditorNURBSPatches;
            PageRecord record;
            for (const int32_t direction : {0, 1}) {
                RecordField type;
                type.name = direction == 0 ? "knot type U" : "knot type V";
                type.controls = direction == 0 ? std::set<int32_t>{P::kUOpen, P::kUClamped, P::kUClosed}
                                               : std::set<int32_t>{P::kVOpen, P::kVClamped, P::kVClosed};
                type.whole = true;
                type.choices = {0.0, 1.0, 2.0};
                type.get = [surface, direction] {
                    const QorNURBSPatch& patch = *surface()->GetPatch(0);
                    return direction == 0 ? patch.GetKnotTypeU() : patch.GetKnotTypeV();
                };
                type.set = [surface, direction](double value) {
                    QorNURBSPatch& patch = *surface()->GetPatch(0);
                    if (direction == 0)
                        patch.SetKnotTypeU(static_cast<int32_t>(value));
                    else
                        patch.SetKnotTypeV(static_cast<int32_t>(value));
                };
                record.fields.push_back(std::move(type));
            }
            return record;
        },
        "Patches");

    SweepPage(
        editor->GetDisplayPage(),
        [editor] {
            using D = CQorEditEditorNURBSDisplay;
            QorEditorStateNURBS& state = editor->GetState();
            PageRecord record;
            record.undoSteps = 0;
            for (size_t side = 0; side < 2; ++side) {
                const std::string at = side == 0 ? "selected " : "unselected ";
                record.fields.push_back(StateSwitch(
                    at + "patches", side == 0 ? D::kSelectedPatches : D::kUnselectedPatches, state.showPatches[side]));
                record.fields.push_back(StateSwitch(at + "points",
                                                    side == 0 ? D::kSelectedControlPoints : D::kUnselectedControlPoints,
                                                    state.showControlPoints[side]));
                record.fields.push_back(StateSwitch(at + "net",
                                                    side == 0 ? D::kSelectedControlNet : D::kUnselectedControlNet,
                                                    state.showControlNet[side]));
                record.fields.push_back(StateSwitch(at + "isoparms",
                                                    side == 0 ? D::kSelectedIsoparms : D::kUnselectedIsoparms,
                                                    state.showIsoparms[side]));
                record.fields.push_back(StateSwitch(at + "wireframe",
                                                    side == 0 ? D::kSelectedWireframe : D::kUnselectedWireframe,
                                                    state.showWireframe[side]));
            }
            record.fields.push_back(StateSwitch("transparent", D::kTransparent, state.transparent));
            record.fields.push_back(StateSwitch("double sided", D::kDoubleSided, state.doubleSided));
            RecordField quality;
            quality.name = "display quality";
            quality.controls = {D::kLowQuality, D::kNormalQuality, D::kHighQuality};
            quality.whole = true;
            quality.choices = {0.0, 1.0, 2.0};
            quality.get = [&state] { return state.displayQuality; };
            quality.set = [&state](double value) { state.displayQuality = static_cast<int32_t>(value); };
            record.fields.push_back(std::move(quality));
            return record;
        },
        "Display");
    QorStructGlobal& editing = *Global().GetEditingState();
    auto* toolsPage = editor->findChild<CQorEditEditorNURBSTools*>();
    ASSERT_NE(toolsPage, nullptr);
    int tools = 0;
    for (int32_t code = 1; code <= 24; ++code) {
        editing.SetTool(code);
        editor->SelectEditorTool();
        QApplication::processEvents();
        if (toolsPage->findChild<CQorEditEditorTool*>() == nullptr)
            continue;
        ++tools;
        SweepPage(
            toolsPage, [toolsPage] { return ToolSettings(toolsPage); }, "Tools, tool " + std::to_string(code));
    }
    EXPECT_GT(tools, 0);
    sweep_.PageWithoutValues(editor->findChild<CQorEditEditorNURBSSelect*>(), "NURBS editor Select");
    EXPECT_EQ(sweep_.pages, 4 + tools);
    EXPECT_GE(sweep_.controls, 19);
}

} // namespace
