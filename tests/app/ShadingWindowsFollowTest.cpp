// The shading editor in the real program, its pages read back from their widgets and pixels as a
// user sees them once the event loop has run: the preview's own resources are out of the words'
// reach and out of the saved scene, and every page shows the scene as it is after each source of
// change (a word, an OBJ import, Edit > Undo and Redo, File > New and Open).

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/ShadingEditorInput.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/shader/CQorMaterialPaletteView.h"
#include "platform/QorPaths.h"
#include "raster/QorMaterialPalette.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/QorToolTipHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;
using Materials = CQorEditShaderMaterials;
using Selector = CQorEditShaderSelector;
using Shaders = CQorEditShaderShaders;

class ShadingWindowsFollow : public app_test::EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    QorResourceManager& Resources() { return Global().GetResourceManager(); }
    std::string ShaderFile() { return QorPaths::DataFolder() + "/Shaders/SurfaceGI_OBJSimple.yvs"; }

    // Window > Shader Editor..., from the main window's menu bar.
    CQorEditShader* OpenShadingEditor() {
        if (!user::Activate(&Frame()) || !app_test::ChooseFromMenuBar(*Frame().menuBar(), "Window", "Shader Editor..."))
            return nullptr;
        return app_test::WaitShownWindow<CQorEditShader>();
    }
    static bool ShowPage(CQorEditShader& shader, int page) { return app_test::ShowShadingPage(shader, page); }
    static void Settle(CQorEditShader& shader) { app_test::SettleShadingEditor(shader); }
    bool FromMenu(const char* title, const char* entry) {
        QApplication::processEvents();
        return user::Activate(&Frame()) && app_test::ChooseFromMenuBar(*Frame().menuBar(), title, entry);
    }
    bool SaveAs(const std::string& path) {
        prompts_.QueuePath(path);
        return FromMenu("File", "Save As...") && std::filesystem::exists(path);
    }
    bool NewScene() {
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        return FromMenu("File", "New");
    }
    bool OpenScene(const std::string& path) {
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        prompts_.QueuePath(path);
        return FromMenu("File", "Open");
    }
    static std::vector<char> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names of the visible resources of the kind, sorted.
    std::vector<std::string> Named(int32_t kind) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Resources().GetCount(kind, false); ++i)
            names.push_back(Resources().GetByType(kind, i, false, false)->GetName().ToStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The list's texts but those skipped (the " " of no shader), sorted.
    static std::vector<std::string> Listed(const QComboBox& list, int skip = 0) {
        std::vector<std::string> names;
        for (int i = skip; i < list.count(); ++i)
            names.push_back(list.itemText(i).toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every page's lists name what the scene holds, and the palette scrolls over all its materials:
    // the page on show once the window has caught up, each other one once it is shown.
    void ExpectPagesShowTheScene(CQorEditShader& shader) {
        Settle(shader);
        const std::vector<std::string> materials = Named(QorResource::kMaterial);
        const std::vector<std::string> shaders = Named(QorResource::kShader);
        const int shown = shader.GetTabs()->currentIndex();
        for (int page : {shown, int{CQorEditShader::kPageSelector}, int{CQorEditShader::kPageMaterials},
                         int{CQorEditShader::kPageShaders}}) {
            SCOPED_TRACE(page);
            if (page != shader.GetTabs()->currentIndex()) {
                ASSERT_TRUE(ShowPage(shader, page));
                Settle(shader);
            }
            if (page == CQorEditShader::kPageSelector) {
                Selector& selector = *shader.GetSelector();
                EXPECT_EQ(Listed(*qobject_cast<QComboBox*>(selector.GetControl(Selector::kMaterialList))), materials);
                const int32_t range = QorMaterialPalette::GetScrollRange(static_cast<int32_t>(materials.size()));
                EXPECT_EQ(selector.GetScrollRange(), range);
                EXPECT_EQ(selector.GetScrollBar()->isEnabled(), range > selector.GetPageSize());
                EXPECT_EQ(selector.GetScrollBar()->maximum(), std::max(range - selector.GetPageSize(), 0));
            } else if (page == CQorEditShader::kPageMaterials) {
                Materials& edit = *shader.GetMaterials();
                EXPECT_EQ(Listed(*qobject_cast<QComboBox*>(edit.GetControl(Materials::kMaterialList))), materials);
                EXPECT_EQ(Listed(*qobject_cast<QComboBox*>(edit.GetControl(Materials::kSlotListSurface)), 1), shaders);
            } else if (page == CQorEditShader::kPageShaders) {
                EXPECT_EQ(Listed(*qobject_cast<QComboBox*>(shader.GetShaders()->GetControl(Shaders::kShaderList))),
                          shaders);
            }
        }
        ASSERT_TRUE(ShowPage(shader, shown));
    }
    // An OBJ file whose library holds the materials, one triangle of each.
    std::string ObjWithMaterials(int count) {
        const std::string folder = vantor_test::MakeTempDir("follow-obj");
        std::ofstream mtl(folder + "/many.mtl");
        std::ofstream obj(folder + "/many.obj");
        obj << "mtllib many.mtl\n";
        for (int i = 0; i < count; ++i) {
            mtl << "newmtl Imported" << i << "\nKd 0.2 0.4 0.6\nKa 0 0 0\nKs 0 0 0\nNs 10\nd 1\n";
            obj << "v " << i << " 0 0\nv " << i << " 1 0\nv " << i + 1 << " 0 0\n";
        }
        for (int i = 0; i < count; ++i)
            obj << "usemtl Imported" << i << "\nf " << 3 * i + 1 << " " << 3 * i + 2 << " " << 3 * i + 3 << "\n";
        return folder + "/many.obj";
    }
    // The colour at the middle of the widget as it is painted.
    static QColor Centre(QWidget* widget) {
        const QImage shown = user::Grab(widget);
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    }
    // The middle of the material's thumbnail in the palette as it is painted; black while it has none.
    static QColor Thumbnail(Selector& selector, const QString& name) {
        QorToolTipHelper& tips = *selector.GetPaletteTips();
        for (int32_t i = 0; i < tips.GetToolCount(); ++i) {
            const QorToolTipItem* tool = tips.GetTool(i);
            if (tool->text != name)
                continue;
            const QImage shown = user::Grab(selector.GetPaletteView());
            return shown.pixelColor((tool->left + tool->right) / 2, (tool->top + tool->bottom) / 2);
        }
        return QColor(0, 0, 0);
    }
    static bool Reddish(const QColor& c) { return c.red() > c.blue() + 40; }
    static bool Bluish(const QColor& c) { return c.blue() > c.red() + 40; }
};

// Fault: the preview's hidden background material, named "Material" as every new material is, was
// found first by the words, so the user's material could not be selected.
TEST_F(ShadingWindowsFollow, AWordNamesTheUsersMaterialWithTheEditorOpen) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    CQorEditShader* shader = OpenShadingEditor();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(Run("materials.create \"Material\""));
    ASSERT_TRUE(Run("materials.select \"Material\""));
    EXPECT_TRUE(Run("materials.ior 2.2"));
    auto* material = dynamic_cast<QorMaterial*>(Resources().FindByName(QorString("Material"), false));
    ASSERT_NE(material, nullptr);
    EXPECT_FALSE(material->IsHidden());
    EXPECT_DOUBLE_EQ(material->GetData()->ior, 2.2);

    // The Material Editor's "New Material" names its material "Material" too.
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageMaterials));
    Materials& page = *shader->GetMaterials();
    user::Click(page.GetControl(Materials::kNewMaterial));
    QorMaterial* made = page.GetCurrentMaterial();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetName().ToStdString(), "Material");
    EXPECT_TRUE(Run("materials.select \"Material\""));
    EXPECT_TRUE(Run("materials.ior 1.7"));
    EXPECT_DOUBLE_EQ(dynamic_cast<QorMaterial*>(Resources().FindByName(QorString("Material"), false))->GetData()->ior,
                     1.7);
    shader->close();
}

// Fault: the preview's camera and lights were filed with the user's scene and saved in it.
TEST_F(ShadingWindowsFollow, ASceneSavedWithTheEditorOpenHoldsWhatItHoldsClosed) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    const std::string folder = vantor_test::MakeTempDir("follow-save");
    ASSERT_TRUE(SaveAs(folder + "/closed.yvf"));
    CQorEditShader* shader = OpenShadingEditor();
    ASSERT_NE(shader, nullptr);
    // Every page once, each building what it shows.
    for (int page : {CQorEditShader::kPageMaterials, CQorEditShader::kPageShaders, CQorEditShader::kPageSelector})
        ASSERT_TRUE(ShowPage(*shader, page));
    Settle(*shader);
    ASSERT_TRUE(SaveAs(folder + "/open.yvf"));
    const std::vector<char> closed = Bytes(folder + "/closed.yvf");
    const std::vector<char> open = Bytes(folder + "/open.yvf");
    EXPECT_EQ(open.size(), closed.size());
    EXPECT_TRUE(open == closed);
    shader->close();
}

// Each source of change, then every page's lists and the palette's scroll read back.
TEST_F(ShadingWindowsFollow, EveryPageFollowsEverySource) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    const std::string saved = vantor_test::MakeTempDir("follow-open") + "/saved.yvf";
    const std::string obj = ObjWithMaterials(24);
    CQorEditShader* shader = OpenShadingEditor();
    ASSERT_NE(shader, nullptr);
    Materials& page = *shader->GetMaterials();
    const struct {
        const char* source;
        std::function<bool()> act;
        int32_t materials; // the materials after it
    } rows[] = {
        {"word", [&] { return Run("materials.create \"Word\"") && Run("shaders.load \"" + ShaderFile() + "\""); }, 1},
        {"OBJ import", [&] { return Run("importobj -file \"" + obj + "\""); }, 25},
        {"the Material Editor's New Material",
         [&] {
             return ShowPage(*shader, CQorEditShader::kPageMaterials) &&
                    (user::Click(page.GetControl(Materials::kNewMaterial)), page.GetCurrentMaterial() != nullptr);
         },
         26},
        {"Edit > Undo", [&] { return FromMenu("Edit", "Undo"); }, 25},
        {"Edit > Redo", [&] { return FromMenu("Edit", "Redo"); }, 26},
        {"File > Save As", [&] { return SaveAs(saved); }, 26},
        {"File > New", [&] { return NewScene(); }, 0},
        {"File > Open", [&] { return OpenScene(saved); }, 26},
    };
    for (int page_ : {CQorEditShader::kPageSelector, CQorEditShader::kPageShaders}) {
        SCOPED_TRACE(page_);
        ASSERT_TRUE(NewScene());
        ASSERT_TRUE(ShowPage(*shader, page_));
        for (const auto& row : rows) {
            SCOPED_TRACE(row.source);
            ASSERT_TRUE(row.act());
            EXPECT_EQ(Resources().GetCount(QorResource::kMaterial, false), row.materials);
            ExpectPagesShowTheScene(*shader);
        }
    }
    shader->close();
}

// Fault: a value word left the Material Editor's Quick-Render preview and the material's thumbnail as
// they were.
TEST_F(ShadingWindowsFollow, AValueWordRendersThePreviewAndTheThumbnailAgain) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    CQorEditShader* shader = OpenShadingEditor();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(Run("shaders.load \"" + ShaderFile() + "\""));
    ASSERT_TRUE(Run("materials.create \"Paint\"") && Run("materials.setshader \"SurfaceGI OBJSimple\""));
    ASSERT_TRUE(Run("materials.setvalue \"cDiffuseColor\" (0, 0, 1)"));
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageMaterials));
    Materials& page = *shader->GetMaterials();
    Settle(*shader);
    ASSERT_TRUE(app_test::ChooseInCombo(*qobject_cast<QComboBox*>(page.GetControl(Materials::kMaterialList)),
                                        QStringLiteral("Paint")));
    QWidget* preview = page.GetControl(Materials::kPreviewImage);
    ASSERT_TRUE(user::WaitFor([&] { return Bluish(Centre(preview)); }, 60000)) << Centre(preview).name().toStdString();

    ASSERT_TRUE(Run("materials.select \"Paint\"") && Run("materials.setvalue \"cDiffuseColor\" (1, 0, 0)"));
    EXPECT_TRUE(user::WaitFor([&] { return Reddish(Centre(preview)); }, 60000)) << Centre(preview).name().toStdString();

    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageSelector));
    Selector& selector = *shader->GetSelector();
    EXPECT_TRUE(user::WaitFor([&] { return Reddish(Thumbnail(selector, QStringLiteral("Paint"))); }, 60000))
        << Thumbnail(selector, QStringLiteral("Paint")).name().toStdString();
    ASSERT_TRUE(Run("materials.setvalue \"cDiffuseColor\" (0, 0, 1)"));
    EXPECT_TRUE(user::WaitFor([&] { return Bluish(Thumbnail(selector, QStringLiteral("Paint"))); }, 60000))
        << Thumbnail(selector, QStringLiteral("Paint")).name().toStdString();
    shader->close();
}

} // namespace
