// The README's "A first session", step by step, as a new user works it in the real main window with
// OpenGL views: menus, tabs, fields, buttons, view drags and keys go to the windows at window
// coordinates, modal dialogs are answered by scripted handlers, and each step checks what the README
// says the user then sees: the scene, the undo steps, the views' pixels and the files written. A change
// to the README's steps changes this test with it.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/MenuBarInput.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorStructAnimation.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "dialogs/CQorEditExportPOV.h"
#include "dialogs/CQorEditRendering.h"
#include "dialogs/framework/QorDialogControls.h"
#include "editors/animation/CQorEditAnimation.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/script/CQorEditScript.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/shader/CQorMaterialPaletteView.h"
#include "modelling/collapse/CQorEditEditorCollapse.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSelect.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "platform/QorPaths.h"
#include "raster/QorTimeBar.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "ui/QorModalRunner.h"
#include "ui/QorQtStrings.h"
#include "ui/bars/CQorEditToolBarAnimation.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/QorToolTipHelper.h"
#include "ui/controls/CQorMultiTreeView.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace {

using app_test::ButtonOf;
using app_test::ChooseFromMenuBar;
using app_test::Painted;
using app_test::ScreenOf;
using app_test::TypeInto;
namespace user = vantor_test::user;
namespace PSel = QorPolyEditSelection;

class FirstSessionTest : public app_test::EditorSmokeFixture {
protected:
    // The main window with OpenGL views and no grid or axis drawn, so an object's lines stand alone
    // on the background; false without it.
    bool ShowWindow() {
        if (!ShowActiveMainWindow(1280, 980, false))
            return false;
        // The session outgrows the default undo depth; with room for all of it the count tells each step.
        History().SetDepth(100);
        QorStructGlobal& editing = *Global().GetEditingState();
        editing.showFilter.grid = 0;
        editing.showFilter.axis = 0;
        for (CQorEditView* view : Frame().GetViews())
            if (view == nullptr || view->IsSoftware())
                return false;
        return true;
    }

    bool Choose(const QString& title, const QStringList& path) {
        return user::Activate(&Frame()) && ChooseFromMenuBar(*Frame().menuBar(), title, path);
    }

    // The side bar's page of the tab's tool tip, its tab clicked.
    template <typename Page> Page* ShowTabPage(const QString& tip) {
        QWidget* shown = app_test::ClickTabOfTip(Frame(), tip);
        if (shown == nullptr)
            return nullptr;
        if (auto* page = qobject_cast<Page*>(shown))
            return page;
        return shown->findChild<Page*>();
    }

    QorWorldNode* SelectedNode() {
        QorSelectionManager& selection = Global().GetSelection();
        return selection.GetCount() == 1 ? Global().GetWorld()->FindNode(selection.GetAt(0)) : nullptr;
    }

    // The view redrawn, below its title strip.
    static QImage Picture(CQorEditView& view) { return app_test::BelowTitleStrip(Painted(view)); }

    // What the view shows now, below its title strip, without a redraw.
    static QImage Shot(CQorEditView& view) { return app_test::BelowTitleStrip(user::Grab(view.GetPane())); }

    // Whether a pixel within two of the view point differs from the view's background (its corner).
    static bool DrawnAt(const QImage& image, QPoint at) {
        const double ratio = image.devicePixelRatio();
        const QColor background = image.pixelColor(image.width() - 3, image.height() - 3);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c =
                    image.pixelColor(static_cast<int>((at.x() + dx) * ratio), static_cast<int>((at.y() + dy) * ratio));
                if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                        std::abs(c.blue() - background.blue()) >
                    24)
                    return true;
            }
        return false;
    }

    static QorVector World(const QorWorldNode& node, const QorVector& local) {
        return QorMatrix::Transform(node.GetWorldMatrix(), local);
    }

    // The current-time field of the "Animation ToolBar" typed into and entered.
    void EnterTime(const QString& time) {
        QLineEdit* field = Frame().GetAnimationBar()->findChild<QLineEdit*>(QStringLiteral("Current time"));
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->toolTip(), QStringLiteral("Current time"));
        ASSERT_TRUE(user::Reachable(field));
        TypeInto(*field, time, Qt::Key_Return);
        ASSERT_EQ(Global().GetAnimation()->GetCurrentTime(), time.toDouble());
    }

    QorHistoryManager& History() { return Global().GetHistory(); }

    static QorLight* LightOf(const QorWorldNode& node) {
        auto* constructor = dynamic_cast<QorModifierCtrLight*>(node.GetStack().GetEntry(0)->modifier);
        return constructor != nullptr ? constructor->GetLight() : nullptr;
    }
};

TEST_F(FirstSessionTest, EveryStepOfTheReadmesFirstSessionDoesWhatItSaysInTheWindow) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no OpenGL views on the offscreen platform";
    ASSERT_TRUE(ShowWindow());
    CQorEditView& front = *Frame().GetViews()[0];
    ASSERT_EQ(front.GetViewState()->viewType, QorViewState::kTypeFront);

    // 1. Create > Polygonal Objects > Cube: the new cube is selected; its constructor's fields on the
    // Transformations tab; a typed Width and Tab is one undo step, and the cube shows wider.
    ASSERT_TRUE(Choose("Create", {"Polygonal Objects", "Cube"}));
    QorWorldNode* cube = SelectedNode();
    ASSERT_NE(cube, nullptr) << "the new cube is not selected";
    auto* constructor = dynamic_cast<QorModifierCtrCube*>(cube->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(constructor, nullptr);
    auto* stackPage = ShowTabPage<CQorEditSideToolBarModifiers>("Transformations");
    ASSERT_NE(stackPage, nullptr);
    QListWidget& stackList = *stackPage->GetList();
    ASSERT_EQ(stackList.count(), 1);
    user::Click(stackList.viewport(), Qt::LeftButton, {}, stackList.visualItemRect(stackList.item(0)).center());
    CQorParameterEdit* width = nullptr;
    ASSERT_TRUE(user::WaitFor([&] { return (width = app_test::ParameterField(*stackPage, "Width")) != nullptr; }));
    for (const char* label : {"Height", "Depth"})
        EXPECT_NE(app_test::ParameterField(*stackPage, label), nullptr) << label;
    const QorVector rightEdge(2.0, 0.0, 1.0, 1.0);
    const QImage narrow = Picture(front);
    EXPECT_FALSE(DrawnAt(narrow, ScreenOf(front, World(*cube, rightEdge)) - QPoint(0, 30)));
    int undos = History().GetUndoCount();
    ASSERT_TRUE(user::Reachable(width));
    TypeInto(*width, "4");
    EXPECT_EQ(constructor->width, 4.0);
    EXPECT_EQ(History().GetUndoCount(), undos + 1);
    const QImage wide = Picture(front);
    EXPECT_TRUE(DrawnAt(wide, ScreenOf(front, World(*cube, rightEdge)) - QPoint(0, 30)))
        << "the resized cube does not show wider";
    ASSERT_TRUE(ChooseFromMenuBar(*Frame().menuBar(), "Edit", "Undo"));
    EXPECT_EQ(constructor->width, 2.0);
    ASSERT_TRUE(ChooseFromMenuBar(*Frame().menuBar(), "Edit", "Redo"));
    EXPECT_EQ(constructor->width, 4.0);

    // 2. A modifier picked beside "Add" goes on top of the stack, its parameters below; one of them
    // typed turns the cube in the views.
    ASSERT_TRUE(app_test::ChooseInCombo(*stackPage->GetAddCombo(), "Twist"));
    undos = History().GetUndoCount();
    ASSERT_TRUE(user::Reachable(stackPage->GetAddButton()));
    user::Click(stackPage->GetAddButton());
    ASSERT_EQ(cube->GetStack().GetCount(), 2);
    EXPECT_EQ(History().GetUndoCount(), undos + 1);
    QorModifier* twist = cube->GetStack().GetEntry(1)->modifier;
    EXPECT_EQ(stackPage->GetCurrent(), twist);
    ASSERT_EQ(stackList.count(), 2);
    EXPECT_EQ(stackList.currentRow(), 1);
    CQorParameterEdit* angle = nullptr;
    ASSERT_TRUE(
        user::WaitFor([&] { return (angle = app_test::ParameterField(*stackPage, "Start Angle (deg)")) != nullptr; }));
    ASSERT_TRUE(user::Reachable(angle));
    const QImage straight = Picture(front);
    TypeInto(*angle, "30");
    EXPECT_TRUE(Picture(front) != straight) << "the twist does not show";
    for (int b = 0; b < CQorEditSideToolBarModifiers::kButtonCount; ++b)
        EXPECT_NE(stackPage->GetButton(static_cast<CQorEditSideToolBarModifiers::Button>(b)), nullptr);

    // 3. The Editors tab's prompt collapses the stack into an editable object and opens the polygonal
    // editor; "Faces" in its "Selection Parameters" roll-up, a click on a face's centre, Extrude Faces
    // from the view's menu and a drag grow the face out, one undo step.
    CQorEditSideToolBarEditors* editors = ShowEditorsPage();
    ASSERT_NE(editors, nullptr);
    CQorEditEditorCollapse* collapse = nullptr;
    ASSERT_TRUE(user::WaitFor([&] { return (collapse = editors->findChild<CQorEditEditorCollapse*>()) != nullptr; }));
    ASSERT_EQ(collapse->GetCreateButton()->text(), QStringLiteral("Create \"Editable Object\" Constructor"));
    ASSERT_TRUE(user::Reachable(collapse->GetCreateButton()));
    user::Click(collapse->GetCreateButton());
    CQorEditEditorPolygonal* poly = nullptr;
    ASSERT_TRUE(user::WaitFor([&] {
        return (poly = dynamic_cast<CQorEditEditorPolygonal*>(editors->GetEditorWindow())) != nullptr;
    })) << "the polygonal editor does not open";
    EXPECT_EQ(cube->GetStack().GetCount(), 1);
    QorSurfacePolygonal* surface = poly->GetSurface();
    ASSERT_NE(surface, nullptr);
    CQorRollupControl& rollup = *poly->GetRollup();
    EXPECT_EQ(rollup.GetPage(CQorEditEditorPolygonal::kPageSelect)->title, QStringLiteral("Selection Parameters"));
    EXPECT_FALSE(rollup.IsPageExpanded(CQorEditEditorPolygonal::kPageSelect)) << "the README says it opens closed";
    app_test::ShowPage(rollup, CQorEditEditorPolygonal::kPageSelect, *poly->GetSelectPage());
    QAbstractButton* faces = ButtonOf(*poly->GetSelectPage(), "Faces");
    ASSERT_NE(faces, nullptr);
    user::Click(faces);
    ASSERT_EQ(poly->GetBridge().elementMode, PSel::kFaces);
    ASSERT_GT(surface->GetFaceCount(), 0);
    const QPoint faceCentre = ScreenOf(front, World(*cube, PSel::FaceCentre(*surface, 0)));
    user::Click(front.GetPane(), Qt::LeftButton, {}, faceCentre);
    ASSERT_TRUE(PSel::IsSelected(surface->GetFaces()[0])) << "the click on the face's centre picks nothing";
    app_test::RightClickMenu(front, faceCentre + QPoint(200, 150), {"Quick Mode Change", "Extrude Faces"});
    ASSERT_EQ(Global().GetEditingState()->GetTool(), 10);
    const int32_t faceCount = surface->GetFaceCount();
    undos = History().GetUndoCount();
    const QImage flat = Picture(front);
    user::Drag(front.GetPane(), faceCentre, faceCentre + QPoint(0, -60));
    QCoreApplication::processEvents();
    EXPECT_GT(surface->GetFaceCount(), faceCount);
    EXPECT_EQ(History().GetUndoCount(), undos + 1);
    EXPECT_TRUE(Picture(front) != flat) << "the extruded face does not show";
    Global().GetEditingState()->SetTool(0);
    poly->close();
    QCoreApplication::processEvents();

    // 4. Window > Shader Editor...: "Load Shader..." on the "Shader Editor" page, "New Material" with it
    // as the "Surface Shader" on the "Material Editor" page, and on the "Material Selector" page "Select
    // All Surfaces", the material's thumbnail and "Assign Material": one undo step, and the surfaces'
    // rows name the material.
    ASSERT_TRUE(Choose("Window", {"Shader Editor..."}));
    CQorEditShader* shader = nullptr;
    ASSERT_TRUE(user::WaitFor([&] { return (shader = app_test::ShownWindow<CQorEditShader>()) != nullptr; }));
    ASSERT_TRUE(user::Activate(shader));
    QTabWidget& shaderTabs = *shader->GetTabs();
    const auto showShaderPage = [&](int32_t page) {
        user::Click(shaderTabs.tabBar(), Qt::LeftButton, {}, shaderTabs.tabBar()->tabRect(page).center());
        return user::WaitFor([&] { return shaderTabs.currentIndex() == page; });
    };
    ASSERT_TRUE(showShaderPage(CQorEditShader::kPageShaders));
    QAbstractButton* load = ButtonOf(*shader->GetShaders(), "Load Shader...");
    ASSERT_NE(load, nullptr);
    const std::string shaderFile = QorPaths::DataFolder() + "/Shaders/SurfaceGI_OBJSimple.yvs";
    ASSERT_TRUE(std::filesystem::exists(shaderFile)) << shaderFile;
    prompts_.QueuePath(shaderFile);
    user::Click(load);
    ASSERT_TRUE(showShaderPage(CQorEditShader::kPageMaterials));
    CQorEditShaderMaterials& materials = *shader->GetMaterials();
    QAbstractButton* newMaterial = ButtonOf(materials, "New Material");
    ASSERT_NE(newMaterial, nullptr);
    user::Click(newMaterial);
    QorMaterial* material = materials.GetCurrentMaterial();
    ASSERT_NE(material, nullptr) << "no new material";
    auto* surfaceShader = qobject_cast<QComboBox*>(materials.GetControl(CQorEditShaderMaterials::kSlotListSurface));
    ASSERT_NE(surfaceShader, nullptr);
    ASSERT_TRUE(app_test::ChooseInCombo(*surfaceShader, "SurfaceGI OBJSimple"))
        << surfaceShader->count() << " shaders listed";
    ASSERT_TRUE(showShaderPage(CQorEditShader::kPageSelector));
    CQorEditShaderSelector& selector = *shader->GetSelector();
    user::Click(selector.GetControl(CQorEditShaderSelector::kSelectAllSurfaces));
    EXPECT_EQ(static_cast<int32_t>(selector.GetSelectedSurfaces().size()), cube->GetSurfaceInfos().GetCount());
    // The button does nothing before the thumbnail is clicked.
    QWidget* assign = selector.GetControl(CQorEditShaderSelector::kAssignMaterial);
    undos = History().GetUndoCount();
    EXPECT_EQ(selector.GetCurrentMaterialId(), -1);
    ASSERT_TRUE(assign->isEnabled());
    user::Click(assign);
    EXPECT_EQ(History().GetUndoCount(), undos);
    EXPECT_NE(cube->GetSurfaceInfos().GetAt(0)->GetMaterialId(), material->GetId());
    {
        const QorToolTipItem* thumbnail = nullptr;
        for (int32_t i = 0; i < selector.GetPaletteTips()->GetToolCount(); ++i)
            if (selector.GetPaletteTips()->GetTool(i)->text == ToQString(material->GetName()))
                thumbnail = selector.GetPaletteTips()->GetTool(i);
        ASSERT_NE(thumbnail, nullptr);
        const QPoint at((thumbnail->left + thumbnail->right) / 2, (thumbnail->top + thumbnail->bottom) / 2);
        user::Move(selector.GetPaletteView(), at);
        user::Click(selector.GetPaletteView(), Qt::LeftButton, {}, at);
        ASSERT_EQ(selector.GetCurrentMaterialId(), material->GetId());
    }
    user::Click(assign);
    EXPECT_EQ(History().GetUndoCount(), undos + 1);
    for (int32_t i = 0; i < cube->GetSurfaceInfos().GetCount(); ++i) {
        const QorSurfaceInfo& info = *cube->GetSurfaceInfos().GetAt(i);
        EXPECT_EQ(info.GetMaterialId(), material->GetId()) << i;
        const QModelIndex row = selector.FindSurfaceRow(cube->GetId(), info.GetId());
        ASSERT_TRUE(row.isValid());
        bool named = false;
        for (int c = 0; c < row.model()->columnCount(row.parent()); ++c)
            named = named || row.siblingAtColumn(c).data().toString() == ToQString(material->GetName());
        EXPECT_TRUE(named) << "the surface's row does not name the material";
    }

    // 8, first half: the material's POV-Ray text from the "Material Editor" page.
    ASSERT_TRUE(showShaderPage(CQorEditShader::kPageMaterials));
    QAbstractButton* generate = ButtonOf(materials, "Generate Texture Definition Based on View Appearance");
    ASSERT_NE(generate, nullptr);
    user::Click(generate);
    shader->close();
    QCoreApplication::processEvents();

    // 5. Two keys with the Nodes tab's "Key" button at two times: the time bar marks them, and the
    // cube moves between them when the time changes.
    ASSERT_TRUE(user::Activate(&Frame()));
    auto* nodes = ShowTabPage<CQorEditSideToolBarXForm>("Nodes");
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(SelectedNode(), cube);
    EnterTime("0");
    ASSERT_TRUE(user::Reachable(nodes->GetKeyButton()));
    user::Click(nodes->GetKeyButton());
    EnterTime("30");
    CQorParameterEdit* translateX = nodes->GetEdit(0);
    ASSERT_NE(translateX, nullptr);
    ASSERT_TRUE(user::Reachable(translateX));
    TypeInto(*translateX, "3");
    ASSERT_NEAR(cube->GetWorldMatrix().m[0][3], 3.0, 1e-9);
    user::Click(nodes->GetKeyButton());
    // The second key holds the value typed after the first: the cube stands at 3 at time 30, at 0 at
    // time 0 and between them at 15, in the views too.
    EXPECT_NEAR(cube->GetWorldMatrix().m[0][3], 3.0, 1e-9) << "the second key does not hold the typed value";
    const QImage atThirty = Picture(front);
    EnterTime("0");
    EXPECT_NEAR(cube->GetWorldMatrix().m[0][3], 0.0, 1e-9) << "the first key does not hold the cube at 0";
    EXPECT_TRUE(Picture(front) != atThirty) << "the cube does not move between its keys";
    EnterTime("15");
    EXPECT_NEAR(cube->GetWorldMatrix().m[0][3], 1.5, 0.5) << "the cube is not between its keys";
    // Away from both keys the time bar marks each.
    std::set<int32_t> marks;
    for (const QorTimeBar::Mark& mark : Frame().GetAnimationBar()->GetTimeBarLayout().marks)
        if (mark.line.element == QorTimeBar::kKeyMark)
            marks.insert(mark.frame);
    EXPECT_EQ(marks, (std::set<int32_t>{0, 30}));
    // Window > Animation Editor... lists the keyed channel.
    ASSERT_TRUE(Choose("Window", {"Animation Editor..."}));
    CQorEditAnimation* animation = nullptr;
    ASSERT_TRUE(user::WaitFor([&] { return (animation = app_test::ShownWindow<CQorEditAnimation>()) != nullptr; }));
    EXPECT_TRUE(app_test::TreeIndexUnder(*animation->GetTree(), ToQString(cube->GetName()), "Translate X").isValid());
    animation->close();
    QCoreApplication::processEvents();
    EnterTime("30");
    EXPECT_NEAR(cube->GetWorldMatrix().m[0][3], 3.0, 1e-9) << "the second key does not hold the typed value";
    EXPECT_TRUE(Picture(front) == atThirty);

    // 6. Create > Lights > Point Light, moved by the Nodes tab's Translate fields; Intensity 1 and
    // "Quadratic" at first, raised on the Transformations tab to about the square of the distance.
    ASSERT_TRUE(Choose("Create", {"Lights", "Point Light"}));
    QorWorldNode* lamp = SelectedNode();
    ASSERT_NE(lamp, nullptr);
    QorLight* light = LightOf(*lamp);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetIntensity(), 1.0);
    EXPECT_EQ(light->GetDecay(), QorLight::kDecayQuadratic);
    nodes = ShowTabPage<CQorEditSideToolBarXForm>("Nodes");
    ASSERT_NE(nodes, nullptr);
    TypeInto(*nodes->GetEdit(2), "-8");
    EXPECT_NEAR(lamp->GetWorldPosition().z, -8.0, 1e-9);
    stackPage = ShowTabPage<CQorEditSideToolBarModifiers>("Transformations");
    ASSERT_NE(stackPage, nullptr);
    user::Click(stackPage->GetList()->viewport(), Qt::LeftButton, {},
                stackPage->GetList()->visualItemRect(stackPage->GetList()->item(0)).center());
    CQorParameterEdit* intensity = nullptr;
    ASSERT_TRUE(
        user::WaitFor([&] { return (intensity = app_test::ParameterField(*stackPage, "Intensity")) != nullptr; }));
    ASSERT_TRUE(user::Reachable(intensity));
    bool quadratic = false;
    for (QComboBox* list : stackPage->findChildren<QComboBox*>())
        quadratic = quadratic || (list->isVisible() && list->currentText() == QStringLiteral("Quadratic"));
    EXPECT_TRUE(quadratic) << "no Decay Rate reads \"Quadratic\"";
    undos = History().GetUndoCount();
    TypeInto(*intensity, "64");
    EXPECT_EQ(light->GetIntensity(), 64.0);
    EXPECT_EQ(History().GetUndoCount(), undos + 1);

    // 7. The title strip's "R" ray-traces the view in place: the picture changes from the wireframe.
    const QImage wireframe = Picture(front);
    user::Click(front.GetPane(), Qt::LeftButton, {}, QPoint(front.GetPane()->width() - 101, 8));
    ASSERT_TRUE(user::WaitFor([&] { return front.IsShowingRender(); }));
    EXPECT_TRUE(user::WaitFor([&] { return Shot(front) != wireframe; })) << "the view shows no render";

    // Rendering > Render... writes the frame, numbered by the current one, to the data folder.
    QorRenderSettings& render = *Global().GetRenderSettings();
    EXPECT_TRUE(render.GetOutputFolder().IsEmpty());
    // A small picture keeps the render short.
    render.SetWidth(64);
    render.SetHeight(48);
    render.SetNoSave(false);
    render.SetSingleFrame(true);
    bool rendered = false;
    {
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            auto& progress = dynamic_cast<CQorEditRendering&>(dialog);
            dialog.show();
            rendered = user::WaitFor([&] { return !progress.IsInProgress(); });
            return static_cast<int>(QDialog::Accepted);
        });
        ASSERT_TRUE(Choose("Rendering", {"Render..."}));
    }
    ASSERT_TRUE(rendered);
    // The time step 5 left: the file is numbered by it.
    const int frame = static_cast<int>(Global().GetAnimation()->GetCurrentTime());
    EXPECT_EQ(frame, 30);
    char name[32];
    std::snprintf(name, sizeof name, "OutputFile_%05d.tga", frame);
    QorPicture picture;
    ASSERT_TRUE(QorImageIO::LoadImage(QorPaths::DataFolder() + "/" + name, picture)) << name;
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    // Lit at about the square of its distance the cube renders bright, well above the grey background
    // (at Intensity 1 it renders almost black).
    const auto level = [](uint32_t pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}); };
    int brightest = 0;
    for (uint32_t pixel : picture.pixels)
        brightest = std::max(brightest, level(pixel));
    EXPECT_GT(brightest, level(picture.At(0, 0)) + 60) << "the lit cube does not render bright";

    // 8. File > Export > POV Scene (.pov) with an Output Folder: the scene, its .inc files and the
    // material's texture written there.
    const std::string povFolder = vantor_test::MakeTempDir("first-session-pov");
    bool exported = false;
    {
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog, vantor_test::kWindowWaitMs))
                return static_cast<int>(QDialog::Rejected);
            auto* folder = dynamic_cast<QLineEdit*>(dialog_controls::FindControl(dialog, 1006));
            QAbstractButton* run = ButtonOf(dialog, "Export...");
            QAbstractButton* done = ButtonOf(dialog, "Done");
            auto* prefix = dynamic_cast<QLineEdit*>(dialog_controls::FindControl(dialog, 1084));
            if (folder == nullptr || run == nullptr || done == nullptr || prefix == nullptr)
                return static_cast<int>(QDialog::Rejected);
            EXPECT_EQ(prefix->text(), QStringLiteral("YVPOVScene"));
            TypeInto(*folder, QString::fromStdString(povFolder));
            user::Click(run);
            exported = user::WaitFor([&] { return std::filesystem::exists(povFolder + "/YVPOVScene.pov"); });
            user::Click(done);
            return dialog.result();
        });
        ASSERT_TRUE(Choose("File", {"Export", "POV Scene (.pov)"}));
    }
    ASSERT_TRUE(exported) << "no YVPOVScene.pov in " << povFolder;
    int includes = 0;
    int shells = 0;
    QString written;
    for (const auto& entry : std::filesystem::directory_iterator(povFolder)) {
        includes += entry.path().extension() == ".inc" ? 1 : 0;
        shells += entry.path().extension() == ".sh" ? 1 : 0;
        QFile file(QString::fromStdString(entry.path().string()));
        if (file.open(QIODevice::ReadOnly))
            written += QString::fromUtf8(file.readAll());
    }
    EXPECT_GT(includes, 0);
    EXPECT_EQ(shells, 1);
    EXPECT_TRUE(written.contains(QStringLiteral("texture"))) << "no material reached the export";

    // 9. Window > Script Editor... (modal): "Test Script" runs the example in test mode, where nothing is
    // made, so its move and intensity report failures; "Run Script" makes the cube and the lamp.
    ASSERT_TRUE(Choose("Edit", {"Select None"}));
    ASSERT_EQ(Global().GetSelection().GetCount(), 0);
    QString testOutput;
    bool testMadeNothing = false;
    {
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            dialog.show();
            auto* script = dynamic_cast<CQorEditScript*>(&dialog);
            if (script == nullptr || !user::Activate(&dialog))
                return static_cast<int>(QDialog::Rejected);
            QWidget* editor = script->GetEditor();
            user::Click(editor);
            for (const char* line : {"create polycube \"Box\";", "create lightpoint \"Lamp\";", "move <3, 4, -6>;",
                                     "trsetvalue intensity 60;"}) {
                user::Type(editor, QString::fromLatin1(line));
                user::Key(editor, Qt::Key_Return);
            }
            user::Click(script->GetControl(CQorEditScript::kTestScript));
            QCoreApplication::processEvents();
            testOutput = script->GetOutput()->toPlainText();
            testMadeNothing = Global().GetWorld()->FindNodeByName("Box", false) == nullptr;
            user::Click(script->GetControl(CQorEditScript::kRunScript));
            QCoreApplication::processEvents();
            return static_cast<int>(QDialog::Rejected);
        });
        ASSERT_TRUE(Choose("Window", {"Script Editor..."}));
    }
    EXPECT_TRUE(testMadeNothing) << "the test run made the cube";
    EXPECT_TRUE(testOutput.contains(QStringLiteral("Selected node expected."))) << testOutput.toStdString();
    EXPECT_TRUE(testOutput.contains(QStringLiteral("FAILED"))) << testOutput.toStdString();
    QorWorldNode* box = Global().GetWorld()->FindNodeByName("Box", false);
    QorWorldNode* scriptLamp = Global().GetWorld()->FindNodeByName("Lamp", false);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(scriptLamp, nullptr);
    EXPECT_NEAR(scriptLamp->GetWorldPosition().x, 3.0, 1e-9);
    EXPECT_NEAR(scriptLamp->GetWorldPosition().y, 4.0, 1e-9);
    EXPECT_NEAR(scriptLamp->GetWorldPosition().z, -6.0, 1e-9);
    QorLight* scriptLight = LightOf(*scriptLamp);
    ASSERT_NE(scriptLight, nullptr);
    EXPECT_EQ(scriptLight->GetIntensity(), 60.0);

    // File > Open and Run Script runs a .ysl file.
    const std::string scriptFile = vantor_test::MakeTempDir("first-session-script") + "/Crate.ysl";
    {
        QFile file(QString::fromStdString(scriptFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("create polycube \"Crate\";\n");
    }
    prompts_.QueuePath(scriptFile);
    ASSERT_TRUE(Choose("File", {"Open and Run Script"}));
    EXPECT_NE(Global().GetWorld()->FindNodeByName("Crate", false), nullptr);
}

} // namespace
