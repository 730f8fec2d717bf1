// The shading editor in the real program, every page's lists and name fields read back as a user
// sees them after each source of change to the names of materials, shaders and textures: their words,
// a page's own rename, Edit > Undo and Redo, File > New and File > Open. Each page is checked while
// it is on show at the end of the burst and, for the others, once it is shown; every entry of every
// list names its resource as the scene names it, and every name field names the page's current one.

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
#include "editors/texture/CQorEditShaderTextures.h"
#include "platform/QorPaths.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "textures/QorTexture.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/QorToolTipHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;
using Materials = CQorEditShaderMaterials;
using Selector = CQorEditShaderSelector;
using Shaders = CQorEditShaderShaders;
using Textures = CQorEditShaderTextures;
using Shading = CQorEditShader;

constexpr const char* kFollowedShader = "SurfaceGI OBJSimple";

class ShadingPagesFollowNames : public app_test::EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    QorResourceManager& Resources() { return Global().GetResourceManager(); }
    bool FromMenu(const char* title, const char* entry) {
        QApplication::processEvents();
        return user::Activate(&Frame()) && app_test::ChooseFromMenuBar(*Frame().menuBar(), title, entry);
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
    bool SaveAs(const std::string& path) {
        prompts_.QueuePath(path);
        return FromMenu("File", "Save As...");
    }
    static bool ShowPage(Shading& shader, int page) {
        if (shader.GetTabs()->currentIndex() == page)
            return true;
        return app_test::ShowShadingPage(shader, page);
    }

    // The names of the visible resources of the kind, sorted.
    std::vector<std::string> Named(int32_t kind) {
        std::vector<std::string> names;
        for (const QorResource* resource : Resources().GetVisible(kind))
            names.push_back(resource->GetName().ToStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every entry of the list that stands for a resource (its data the id, -1 for none) shows the
    // resource's name; whole: the entries are every resource of the kind. The named list's trace.
    void ExpectEntries(const QComboBox& list, int32_t kind, bool whole, const char* what) {
        SCOPED_TRACE(what);
        std::vector<std::string> shown;
        for (int i = 0; i < list.count(); ++i) {
            const int32_t id = list.itemData(i).toInt();
            if (id < 0)
                continue;
            const QorResource* resource = Resources().Find(id, false);
            ASSERT_NE(resource, nullptr) << list.itemText(i).toStdString();
            EXPECT_EQ(resource->GetKind(), kind);
            EXPECT_EQ(list.itemText(i).toStdString(), resource->GetName().ToStdString());
            shown.push_back(list.itemText(i).toStdString());
        }
        std::sort(shown.begin(), shown.end());
        if (whole) {
            EXPECT_EQ(shown, Named(kind));
        }
    }
    // The name field names the page's current resource, as the list's chosen entry does; empty
    // without one.
    static void ExpectNameField(const QLineEdit& field, const QComboBox& list, const QorResource* current,
                                const char* what) {
        SCOPED_TRACE(what);
        if (current == nullptr) {
            EXPECT_EQ(field.text().toStdString(), "");
            return;
        }
        EXPECT_EQ(field.text().toStdString(), current->GetName().ToStdString());
        EXPECT_EQ(list.currentText().toStdString(), current->GetName().ToStdString());
    }
    static QComboBox& Combo(QWidget* control) { return *qobject_cast<QComboBox*>(control); }
    static QLineEdit& Field(QWidget* control) { return *qobject_cast<QLineEdit*>(control); }

    // The page as it is on show: its lists and name fields.
    void ExpectPage(Shading& shader, int page) {
        SCOPED_TRACE(Shading::kPageTitles[page]);
        switch (page) {
        case Shading::kPageSelector: {
            Selector& selector = *shader.GetSelector();
            QComboBox& list = Combo(selector.GetControl(Selector::kMaterialList));
            ExpectEntries(list, QorResource::kMaterial, true, "materials");
            ExpectEntries(Combo(selector.GetControl(Selector::kShaderList)), QorResource::kShader, false, "shaders");
            ExpectNameField(Field(selector.GetControl(Selector::kMaterialName)), list,
                            Resources().Find(selector.GetCurrentMaterialId(), false), "material name");
            const auto& textures = *qobject_cast<QListWidget*>(selector.GetControl(Selector::kTextureList));
            for (int i = 0; i < textures.count(); ++i) {
                const QorResource* texture = Resources().Find(textures.item(i)->data(Qt::UserRole).toInt(), false);
                ASSERT_NE(texture, nullptr);
                EXPECT_EQ(textures.item(i)->text().toStdString(), texture->GetName().ToStdString());
            }
            // The palette's tips name the materials in view.
            QorToolTipHelper& tips = *selector.GetPaletteTips();
            for (int32_t i = 0; i < tips.GetToolCount(); ++i) {
                const std::vector<std::string> names = Named(QorResource::kMaterial);
                EXPECT_TRUE(std::find(names.begin(), names.end(), tips.GetTool(i)->text.toStdString()) != names.end())
                    << tips.GetTool(i)->text.toStdString();
            }
            break;
        }
        case Shading::kPageMaterials: {
            Materials& page = *shader.GetMaterials();
            QComboBox& list = Combo(page.GetControl(Materials::kMaterialList));
            ExpectEntries(list, QorResource::kMaterial, true, "materials");
            for (int32_t slot : Materials::kSlotLists)
                ExpectEntries(Combo(page.GetControl(slot)), QorResource::kShader, true, "a slot's shaders");
            ExpectEntries(Combo(page.GetControl(Materials::kViewportTexture)), QorResource::kTexture, true,
                          "viewport textures");
            ExpectNameField(Field(page.GetControl(Materials::kMaterialName)), list, page.GetCurrentMaterial(),
                            "\"Material Name\"");
            break;
        }
        case Shading::kPageShaders: {
            Shaders& page = *shader.GetShaders();
            QComboBox& list = Combo(page.GetControl(Shaders::kShaderList));
            ExpectEntries(list, QorResource::kShader, true, "shaders");
            ExpectNameField(Field(page.GetControl(Shaders::kShaderName)), list, page.GetCurrentShader(),
                            "\"Shader Name\"");
            break;
        }
        default: {
            Textures& page = *shader.GetTextures();
            QComboBox& list = Combo(page.GetControl(Textures::kTextureList));
            ExpectEntries(list, QorResource::kTexture, true, "textures");
            ExpectNameField(Field(page.GetControl(Textures::kTextureName)), list, page.GetCurrentTexture(),
                            "texture name");
            // A tip over every thumbnail, each naming its texture (the grid holds them all in view).
            std::vector<std::string> tipped;
            const QorToolTipHelper& tips = *page.GetGridTips();
            for (int32_t i = 0; i < tips.GetToolCount(); ++i) {
                const QorResource* texture = Resources().Find(page.GetGridTipTextures()[static_cast<size_t>(i)], false);
                ASSERT_NE(texture, nullptr);
                EXPECT_EQ(tips.GetTool(i)->text.toStdString(), texture->GetName().ToStdString());
                tipped.push_back(tips.GetTool(i)->text.toStdString());
            }
            std::sort(tipped.begin(), tipped.end());
            EXPECT_EQ(tipped, Named(QorResource::kTexture));
            break;
        }
        }
    }
    // The page on show once the window has caught up, then each other page once it is shown; the
    // page that was on show is shown again.
    void ExpectPagesShowTheNames(Shading& shader) {
        app_test::SettleShadingEditor(shader);
        const int shown = shader.GetTabs()->currentIndex();
        ExpectPage(shader, shown);
        for (int page :
             {Shading::kPageSelector, Shading::kPageMaterials, Shading::kPageShaders, Shading::kPageTextures}) {
            if (page == shown)
                continue;
            ASSERT_TRUE(ShowPage(shader, page));
            app_test::SettleShadingEditor(shader);
            ExpectPage(shader, page);
        }
        ASSERT_TRUE(ShowPage(shader, shown));
    }
    // A click on the texture's thumbnail in the Texture Editor's grid, at window coordinates: it
    // becomes the page's texture.
    void ClickThumbnail(Shading& shader, const std::string& name) {
        SCOPED_TRACE("a click on the thumbnail of " + name);
        ASSERT_TRUE(ShowPage(shader, Shading::kPageTextures));
        app_test::SettleShadingEditor(shader);
        Textures& page = *shader.GetTextures();
        const QorToolTipHelper& tips = *page.GetGridTips();
        const QorToolTipItem* tip = nullptr;
        for (int32_t i = 0; i < tips.GetToolCount() && tip == nullptr; ++i)
            if (tips.GetTool(i)->text.toStdString() == name)
                tip = tips.GetTool(i);
        ASSERT_NE(tip, nullptr);
        QWidget* grid = page.GetControl(Textures::kGrid);
        user::Click(grid, Qt::LeftButton, {}, QPoint((tip->left + tip->right) / 2, (tip->top + tip->bottom) / 2));
        ASSERT_NE(page.GetCurrentTexture(), nullptr);
        EXPECT_EQ(page.GetCurrentTexture()->GetName().ToStdString(), name);
        EXPECT_EQ(Field(page.GetControl(Textures::kTextureName)).text().toStdString(), name);
        EXPECT_EQ(Combo(page.GetControl(Textures::kTextureList)).currentText().toStdString(), name);
    }
    // A page's name field typed over and entered, the page shown for it.
    static bool RenameOnPage(Shading& shader, int page, int32_t field, const QString& name) {
        if (!ShowPage(shader, page))
            return false;
        QWidget* control = nullptr;
        switch (page) {
        case Shading::kPageMaterials:
            control = shader.GetMaterials()->GetControl(field);
            break;
        case Shading::kPageShaders:
            control = shader.GetShaders()->GetControl(field);
            break;
        default:
            control = shader.GetTextures()->GetControl(field);
            break;
        }
        app_test::TypeInto(*control, name, Qt::Key_Return);
        return true;
    }
    // Each page shows one resource of its kind: the material "Red", the shader and the texture "Wood".
    void ChooseOnEveryPage(Shading& shader) {
        const struct {
            int page;
            QComboBox& list;
            QString name;
        } choices[] = {
            {Shading::kPageSelector, Combo(shader.GetSelector()->GetControl(Selector::kMaterialList)),
             QStringLiteral("Red")},
            {Shading::kPageMaterials, Combo(shader.GetMaterials()->GetControl(Materials::kMaterialList)),
             QStringLiteral("Red")},
            {Shading::kPageShaders, Combo(shader.GetShaders()->GetControl(Shaders::kShaderList)),
             QString::fromUtf8(kFollowedShader)},
            {Shading::kPageTextures, Combo(shader.GetTextures()->GetControl(Textures::kTextureList)),
             QStringLiteral("Wood")},
        };
        for (const auto& choice : choices) {
            SCOPED_TRACE(Shading::kPageTitles[choice.page]);
            ASSERT_TRUE(ShowPage(shader, choice.page));
            app_test::SettleShadingEditor(shader);
            ASSERT_TRUE(app_test::ChooseInCombo(choice.list, choice.name)) << choice.list.count() << " entries";
        }
    }
};

// Fault: a material renamed by its word kept its old name in the Material Editor's list and
// "Material Name"; a shader's word left "Shader Name" as it was; the Texture Editor listed no texture
// a word made or renamed or a scene opened brought, and the thumbnails of those had no tip and took no
// click.
TEST_F(ShadingPagesFollowNames, EveryPageNamesWhatTheSceneNamesAfterEverySource) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    const std::string saved = vantor_test::MakeTempDir("follow-names") + "/named.yvf";
    const std::string shaderFile = QorPaths::DataFolder() + "/Shaders/SurfaceGI_OBJSimple.yvs";
    ASSERT_TRUE(FromMenu("Window", "Shader Editor..."));
    Shading* shader = app_test::WaitShownWindow<Shading>();
    ASSERT_NE(shader, nullptr);
    // The names each row leaves, checked against the scene as well as against the pages.
    const struct Row {
        const char* source;
        std::function<bool()> act;
        std::vector<std::string> materials, shaders, textures;
        const char* clicked; // a thumbnail then clicked, or null
    } rows[] = {
        {"materials.rename",
         [&] {
             return Run("materials.select \"Red\"") && Run("materials.rename \"Crimson\"") &&
                    Run("materials.setvalue \"cDiffuseColor\" (0, 1, 0)");
         },
         {"Crimson"},
         {kFollowedShader},
         {"Wood"},
         nullptr},
        {"shaders.rename",
         [&] {
             return Run(std::string("shaders.select \"") + kFollowedShader + "\"") && Run("shaders.rename \"Glossy\"");
         },
         {"Crimson"},
         {"Glossy"},
         {"Wood"},
         nullptr},
        {"textures.create",
         [&] { return Run("textures.create \"Stone\""); },
         {"Crimson"},
         {"Glossy"},
         {"Stone", "Wood"},
         "Stone"},
        {"textures.rename",
         [&] { return Run("textures.select \"Wood\"") && Run("textures.rename \"Oak\""); },
         {"Crimson"},
         {"Glossy"},
         {"Oak", "Stone"},
         nullptr},
        {"the Material Editor's rename",
         [&] { return RenameOnPage(*shader, Shading::kPageMaterials, Materials::kMaterialName, "scarlet"); },
         {"scarlet"},
         {"Glossy"},
         {"Oak", "Stone"},
         nullptr},
        {"the Shader Editor's rename",
         [&] { return RenameOnPage(*shader, Shading::kPageShaders, Shaders::kShaderName, "matte"); },
         {"scarlet"},
         {"matte"},
         {"Oak", "Stone"},
         nullptr},
        {"the Texture Editor's rename",
         [&] { return RenameOnPage(*shader, Shading::kPageTextures, Textures::kTextureName, "maple"); },
         {"scarlet"},
         {"matte"},
         {"Oak", "maple"},
         nullptr},
        {"Edit > Undo of the texture's rename",
         [&] { return FromMenu("Edit", "Undo"); },
         {"scarlet"},
         {"matte"},
         {"Oak", "Stone"},
         nullptr},
        {"Edit > Undo of the shader's rename",
         [&] { return FromMenu("Edit", "Undo"); },
         {"scarlet"},
         {"Glossy"},
         {"Oak", "Stone"},
         nullptr},
        {"Edit > Undo of the material's rename",
         [&] { return FromMenu("Edit", "Undo"); },
         {"Crimson"},
         {"Glossy"},
         {"Oak", "Stone"},
         nullptr},
        {"Edit > Redo of the material's rename",
         [&] { return FromMenu("Edit", "Redo"); },
         {"scarlet"},
         {"Glossy"},
         {"Oak", "Stone"},
         nullptr},
        {"Edit > Redo of the shader's rename",
         [&] { return FromMenu("Edit", "Redo"); },
         {"scarlet"},
         {"matte"},
         {"Oak", "Stone"},
         nullptr},
        {"File > Save As", [&] { return SaveAs(saved); }, {"scarlet"}, {"matte"}, {"Oak", "Stone"}, nullptr},
        {"File > New", [&] { return NewScene(); }, {}, {}, {}, nullptr},
        {"File > Open", [&] { return OpenScene(saved); }, {"scarlet"}, {"matte"}, {"Oak", "Stone"}, "Oak"},
    };
    for (int onShow :
         {Shading::kPageSelector, Shading::kPageMaterials, Shading::kPageShaders, Shading::kPageTextures}) {
        SCOPED_TRACE(std::string("on show: ") + Shading::kPageTitles[onShow]);
        ASSERT_TRUE(NewScene());
        ASSERT_TRUE(Run("shaders.load \"" + shaderFile + "\""));
        ASSERT_TRUE(Run("materials.create \"Red\"") &&
                    Run(std::string("materials.setshader \"") + kFollowedShader + "\""));
        ASSERT_TRUE(Run("textures.create \"Wood\""));
        app_test::SettleShadingEditor(*shader);
        ChooseOnEveryPage(*shader);
        ASSERT_FALSE(HasFatalFailure());
        for (const Row& row : rows) {
            SCOPED_TRACE(row.source);
            ASSERT_TRUE(ShowPage(*shader, onShow));
            ASSERT_TRUE(row.act());
            // A page's own rename is the user's on it; they go back to the page they were on.
            ASSERT_TRUE(ShowPage(*shader, onShow));
            EXPECT_EQ(Named(QorResource::kMaterial), row.materials);
            EXPECT_EQ(Named(QorResource::kShader), row.shaders);
            EXPECT_EQ(Named(QorResource::kTexture), row.textures);
            ExpectPagesShowTheNames(*shader);
            if (row.clicked != nullptr)
                ClickThumbnail(*shader, row.clicked);
        }
    }
    shader->close();
}

} // namespace
