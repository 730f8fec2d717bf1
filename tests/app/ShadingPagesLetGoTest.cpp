// The shading editor's pages after the scene they showed is gone (File > New, File > Open), chosen
// from the main window's menu bar as a user does: a page without its resource shows nothing of it,
// empty and disabled. The material inputs panel shows a value its word set, but never over a field
// the user is typing in.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/ShadingEditorInput.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "core/QorResourceManager.h"
#include "editors/material/CQorEditShaderInputDialog.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "scene/QorStructGlobal.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderInput.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/QorQtControlExchange.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;
using Materials = CQorEditShaderMaterials;
using Inputs = CQorEditShaderInputDialog;

// Drives the shading editor through script words, menu choices and mouse and key input, then reads
// the controls back. The helpers report failure as false, null or an empty string instead of
// asserting, so the tests assert on what they return and stop at the step that failed. The order
// matters: main window, editor, page, a resource with values that can be told from empty ones,
// then the scene is dropped and the controls are checked. The prompts_ queue must hold its answers
// before the menu choice that uses them.
class ShadingPagesLetGo : public app_test::EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    // Stops at the first word that fails, since later words build on earlier ones: a shader can
    // only be set on the material once both exist.
    bool RunAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            if (!Run(line))
                return false;
        return true;
    }
    // The folder and the file name are joined as they are, so the folder has to come with its
    // trailing separator.
    std::string ShaderFile() {
        return Global().GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderShaders).ToStdString() +
               "SurfaceGI_OBJSimple.yvs";
    }
    CQorEditShader* OpenShadingEditor() {
        if (!Run("windowshader"))
            return nullptr;
        return app_test::WaitShownWindow<CQorEditShader>();
    }
    static bool ShowPage(CQorEditShader& shader, int page) { return app_test::ShowShadingPage(shader, page); }
    // Every scroll area around the widget scrolled so that it shows.
    static bool BringIntoView(QWidget& widget) {
        // The walk goes on past the first scroll area: an inner area can show the widget while it
        // is itself scrolled out of view in an outer one.
        for (QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up))
                area->ensureWidgetVisible(&widget);
        QApplication::processEvents();
        return user::WaitFor([&] { return user::Reachable(&widget); }, 10000);
    }
    // File > New, its question answered Yes.
    bool NewScene() {
        QApplication::processEvents();
        // Queued before the menu choice because the question comes up during that choice.
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        const bool chosen = app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "New");
        QApplication::processEvents();
        // True only says that the menu entry was chosen. Whether the pages let go is left to the
        // test's own checks.
        return chosen;
    }
    // File > Open of the file, its question answered Yes.
    bool OpenScene(const std::string& path) {
        QApplication::processEvents();
        prompts_.QueueAnswer(QorPromptAnswer::kYes);
        prompts_.QueuePath(path);
        const bool chosen = app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Open");
        QApplication::processEvents();
        // Unlike NewScene, this also compares the scene path, so an Open that was chosen but did
        // not load the file gives false. The comparison is on the exact text of the path.
        return chosen && Global().GetEditingState()->GetScenePath().ToStdString() == path;
    }
    // A scene without materials, textures or shaders, saved through File > Save As....
    std::string SaveBareScene() {
        // The file gets whatever the scene holds at this moment, so the call must come before a
        // test makes a material. Otherwise File > Open would bring one back and the page would
        // rightly have something to show.
        const std::string path = vantor_test::MakeTempDir() + "/bare.yvf";
        prompts_.QueuePath(path);
        if (!app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Save As...") || !std::filesystem::exists(path))
            return std::string();
        return path;
    }
    static void Settle(CQorEditShader& shader) { app_test::SettleShadingEditor(shader); }
    // Reads a pixel of the grabbed picture, so it tells what was painted and not what the widget
    // holds. The halves are whole numbers: a picture 21 wide is read at column 10.
    static QColor Centre(QWidget* widget) {
        const QImage shown = user::Grab(widget);
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    }
};

// These are checked as CQorParameterEdit, so their key colour and controller are tested besides
// text and enabled state. The media fields below are checked as plain line edits, for text and
// enabled state.
constexpr int32_t kPropertyEdits[] = {Materials::kIorEdit, Materials::kGlowEdit, Materials::kTranslucencyEdit,
                                      Materials::kAnisotropyEdit, Materials::kMaxErrorEdit};
constexpr int32_t kMediaEdits[] = {Materials::kMediaDistance, Materials::kMediaRange,       Materials::kMediaJitter,
                                   Materials::kMediaAaLevel,  Materials::kMediaAaThreshold, Materials::kMediaDensity};

// The float input of the material's surface slot, -1 without one.
int32_t FloatRow(const QorMaterial& material) {
    // The result counts all inputs of slot 1, not just the floats: a bool, a vector and then a
    // float give 2. The test uses it as a row of the input panel, so the panel has to be showing
    // that same slot.
    const QorMaterialData& data = *material.GetData();
    for (int32_t i = 0; i < data.GetInputCount(1); ++i)
        if (data.GetInput(1, i)->type == QOR_SHADER_TYPE_FLOAT)
            return i;
    return -1;
}

// Fault: the page let go of the material but kept showing its values in the fields, coloured as
// keyed, until another material was chosen.
TEST_F(ShadingPagesLetGo, TheMaterialEditorIsEmptyAfterNewAndOpen) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    const std::string bare = SaveBareScene();
    ASSERT_FALSE(bare.empty());
    CQorEditShader* shader = OpenShadingEditor();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageMaterials));
    Materials& page = *shader->GetMaterials();
    const auto edit = [&](int32_t id) { return qobject_cast<QLineEdit*>(page.GetControl(id)); };

    // The two ways of leaving the scene differ only in this call, so both go through the same
    // checks. The lambdas run late, at round.leave(), once the material has been made and shown.
    const struct {
        const char* how;
        std::function<bool()> leave;
    } rounds[] = {
        {"File > New", [&] { return NewScene(); }},
        {"File > Open", [&] { return OpenScene(bare); }},
    };
    // Both rounds use the same editor window and page. The second starts from the page the first
    // one emptied, so it also shows that the page can take up a material again.
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.how);
        // Each value differs from what an empty page shows: 2.5 as text, a key for the field's
        // colour, a red glow, a checked subsurface box and a media distance of 3. The shader is
        // loaded before the word that sets it by name.
        ASSERT_TRUE(
            RunAll({"shaders.load \"" + ShaderFile() + "\"", "materials.create Gold",
                    "materials.setshader \"SurfaceGI OBJSimple\"", "materials.ior 2.5", "materials.key",
                    "materials.glowcolor (1, 0, 0, 1)", "materials.subenable true", "materials.mediadistance 3"}));
        ASSERT_TRUE(user::Activate(shader));
        auto* list = qobject_cast<QComboBox*>(page.GetControl(Materials::kMaterialList));
        // Listed once the event loop has run after the words.
        ASSERT_TRUE(user::WaitFor([&] { return list->findText(QStringLiteral("Gold")) >= 0; }, 10000));
        ASSERT_TRUE(app_test::ChooseInCombo(*list, QStringLiteral("Gold")));
        // These checks on the filled page give the later ones their meaning: a field that was
        // blank all along would pass as emptied.
        ASSERT_NE(page.GetCurrentMaterial(), nullptr);
        ASSERT_EQ(edit(Materials::kIorEdit)->text(), QStringLiteral("2.5"));
        ASSERT_EQ(edit(Materials::kIorEdit)->palette().color(QPalette::Base), QorQtControlExchange::kKeyNow);
        ASSERT_NE(page.GetInputPanel(), nullptr);
        // The glow of (1, 0, 0, 1) is painted as (255, 0, 0), which the black expected after
        // leaving cannot be mistaken for.
        ASSERT_TRUE(Centre(page.GetControl(Materials::kGlowSwatch)) == QColor(255, 0, 0));

        // The inputs panel shows what the word sets.
        const int32_t row = FloatRow(*page.GetCurrentMaterial());
        ASSERT_GE(row, 0);
        // This pointer leads into the material's data and the field below belongs to its input
        // panel. Neither may be used after round.leave().
        QorShaderInput* input = page.GetCurrentMaterial()->GetData()->GetInput(1, row);
        const std::string name = input->GetVariableName().ToStdString();
        // 0.625, and 0.875 and 0.25 below, are exact in binary, so the text and the float can be
        // compared without rounding trouble.
        ASSERT_TRUE(Run("materials.setvalue \"" + name + "\" 0.625"));
        auto* field = qobject_cast<QLineEdit*>(page.GetInputPanel()->GetRowControl(row, Inputs::kFloatEdit));
        ASSERT_NE(field, nullptr);
        // Once the event loop has run after the word.
        EXPECT_TRUE(user::WaitFor([&] { return field->text() == QStringLiteral("0.625"); }, 10000))
            << field->text().toStdString();
        // A field being typed in keeps what is typed; it commits when left.
        ASSERT_TRUE(BringIntoView(*field));
        user::Click(field);
        ASSERT_TRUE(user::WaitFor([&] { return field->hasFocus(); }, 10000));
        // Selects the old text, so that typing replaces 0.625 instead of being inserted into it.
        user::Key(field, Qt::Key_A, Qt::ControlModifier);
        user::Type(field, QStringLiteral("0.25"));
        ASSERT_TRUE(Run("materials.setvalue \"" + name + "\" 0.875"));
        // Gives the panel its chance to refresh. Without this the field would still read 0.25
        // simply because nothing had run yet. Data and field now differ on purpose: 0.875 against
        // 0.25.
        Settle(*shader);
        EXPECT_EQ(field->text(), QStringLiteral("0.25"));
        EXPECT_FLOAT_EQ(input->floatValue, 0.875f);
        // Tab takes the focus away, which commits the typed text: 0.25 replaces the 0.875 the word
        // had set.
        user::Key(field, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_FLOAT_EQ(input->floatValue, 0.25f);

        ASSERT_TRUE(round.leave());
        QApplication::processEvents();
        EXPECT_EQ(page.GetCurrentMaterial(), nullptr);
        EXPECT_EQ(list->currentIndex(), -1);
        for (int32_t id : kPropertyEdits) {
            SCOPED_TRACE(id);
            auto* shown = qobject_cast<CQorParameterEdit*>(page.GetControl(id));
            EXPECT_TRUE(shown->text().isEmpty()) << shown->text().toStdString();
            EXPECT_FALSE(shown->isEnabled());
            EXPECT_EQ(shown->palette().color(QPalette::Base), QorQtControlExchange::kNoKey);
            // A controller left here would tie the field to a track of a material that is gone.
            EXPECT_EQ(shown->GetController(), nullptr);
        }
        for (int32_t id : kMediaEdits) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(edit(id)->text().isEmpty()) << edit(id)->text().toStdString();
            EXPECT_FALSE(edit(id)->isEnabled());
        }
        for (int32_t id : {Materials::kComputeAmbient, Materials::kSubsurfaceEnabled}) {
            auto* check = static_cast<CQorCheckButton*>(page.GetControl(id));
            // The subsurface box was switched on by materials.subenable, so for that one this
            // shows a real change.
            EXPECT_FALSE(check->IsChecked());
            EXPECT_FALSE(check->isEnabled());
        }
        for (int32_t id : Materials::kSlotLists) {
            auto* slot = qobject_cast<QComboBox*>(page.GetControl(id));
            // The blank entry of a slot list is a single space, so a comparison with an empty
            // string would fail.
            EXPECT_EQ(slot->currentText(), QStringLiteral(" "));
            EXPECT_FALSE(slot->isEnabled());
        }
        EXPECT_EQ(page.GetInputPanel(), nullptr);
        // Black is what a swatch shows without a material.
        for (int32_t id : {Materials::kGlowSwatch, Materials::kSubsurfaceSwatch})
            EXPECT_TRUE(Centre(page.GetControl(id)) == QColor(0, 0, 0)) << id;
        // Time moving on does not bring the values back.
        ASSERT_TRUE(Run("time 10"));
        EXPECT_TRUE(edit(Materials::kIorEdit)->text().isEmpty());
        // Leaves the time at 0 for the next round instead of at 10.
        ASSERT_TRUE(Run("time 0"));
    }
    shader->close();
}

// The texture and shader pages, each with a resource made by its "New" button, after File > New: no
// field keeps a value of what is gone.
TEST_F(ShadingPagesLetGo, TheTextureAndShaderEditorsAreEmptyAfterNew) {
    using Textures = CQorEditShaderTextures;
    using Shaders = CQorEditShaderShaders;
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    CQorEditShader* shader = OpenShadingEditor();
    ASSERT_NE(shader, nullptr);

    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageTextures));
    Textures& textures = *shader->GetTextures();
    user::Click(textures.GetControl(Textures::kNewTexture));
    ASSERT_TRUE(user::WaitFor([&] { return textures.GetCurrentTexture() != nullptr; }, 10000));
    auto* size = qobject_cast<CQorParameterEdit*>(textures.GetControl(Textures::kFilterSize));
    auto* samples = qobject_cast<CQorParameterEdit*>(textures.GetControl(Textures::kFilterSamples));
    ASSERT_TRUE(BringIntoView(*size));
    app_test::TypeInto(*size, QStringLiteral("0.375"));
    ASSERT_EQ(size->text(), QStringLiteral("0.375"));
    // The default is not spelled out here; it only has to be some text, so that finding the field
    // empty later means something.
    ASSERT_FALSE(samples->text().isEmpty());

    // The texture page stays alive behind this one: its fields are read again after File > New.
    ASSERT_TRUE(ShowPage(*shader, CQorEditShader::kPageShaders));
    Shaders& shaders = *shader->GetShaders();
    user::Click(shaders.GetControl(Shaders::kNewShader));
    ASSERT_TRUE(user::WaitFor([&] { return shaders.GetCurrentShader() != nullptr; }, 10000));
    CQorColorEditControl& code = *shaders.GetEditor();
    // A new shader's source is empty: a line typed.
    user::Click(&code);
    ASSERT_TRUE(user::WaitFor([&] { return code.hasFocus(); }, 10000));
    // Without typed text the source would be empty before File > New as well, and the last check
    // would prove nothing.
    user::Type(&code, QStringLiteral("float k = 2;"));
    // Lines are joined without breaks, so an editor that still holds blank lines counts as empty.
    const auto codeText = [&] {
        std::string text;
        for (int32_t i = 0; i < code.GetLineCount(); ++i)
            text += code.GetLine(i).ToStdString();
        return text;
    };
    ASSERT_FALSE(codeText().empty());
    auto* name = qobject_cast<QLineEdit*>(shaders.GetControl(Shaders::kShaderName));
    ASSERT_NE(name, nullptr);
    ASSERT_FALSE(name->text().isEmpty());

    // One File > New serves both pages. The texture page is not in front at this point, so it has
    // to let go while hidden.
    ASSERT_TRUE(NewScene());
    EXPECT_EQ(textures.GetCurrentTexture(), nullptr);
    // One field holds a typed value and the other its default; both must go.
    for (CQorParameterEdit* field : {size, samples}) {
        EXPECT_TRUE(field->text().isEmpty()) << field->text().toStdString();
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(field->palette().color(QPalette::Base), QorQtControlExchange::kNoKey);
    }
    for (int32_t id : {Textures::kAcrossU, Textures::kAcrossV, Textures::kAcrossW})
        EXPECT_FALSE(static_cast<CQorCheckButton*>(textures.GetControl(id))->IsChecked()) << id;
    EXPECT_EQ(shaders.GetCurrentShader(), nullptr);
    EXPECT_TRUE(name->text().isEmpty()) << name->text().toStdString();
    EXPECT_TRUE(codeText().empty()) << codeText();
    shader->close();
}

} // namespace
