// The main window's shortcuts pressed while a text field has the focus, as a user presses them: the
// keys go to the top-level window and reach the field there. The field keeps what it types and its
// own editing chords (Ctrl+C copies its text, Ctrl+Z undoes its typing); any other chord runs its command as from a
// view (Ctrl+S saves the scene, Ctrl+N asks what File > New asks), except in a modal window, whose fields keep every
// key: nothing behind it runs while it is open.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/QorModalRunner.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace user = vantor_test::user;

// A kind of field: how a user gets to one, with the focus in it, and hands it to the body; its text,
// and the keys that select all of it.
struct FieldRow {
    const char* kind;
    // Whether its window is modal: its fields keep every key.
    bool modal;
    std::function<void(const std::function<void(QWidget&)>&)> within;
};

class FieldShortcuts : public app_test::EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }

    static QString TextOf(QWidget& field) {
        if (auto* code = qobject_cast<CQorColorEditControl*>(&field))
            return code->GetLineCount() > 0 ? QString::fromUtf8(code->GetLine(0).ToStdString()) : QString();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(&field))
            return spin->text();
        return qobject_cast<QLineEdit*>(&field)->text();
    }
    // The field's text selected with its own keys: all of a line edit or spin box, the first line
    // of the code editor.
    static void SelectText(QWidget& field) {
        if (qobject_cast<CQorColorEditControl*>(&field) != nullptr) {
            user::Key(&field, Qt::Key_Home, Qt::ControlModifier);
            user::Key(&field, Qt::Key_End, Qt::ShiftModifier);
        } else {
            user::Key(&field, Qt::Key_A, Qt::ControlModifier);
        }
    }
    static bool Focus(QWidget& field) {
        if (!user::Activate(&field))
            return false;
        user::Click(&field);
        return user::WaitFor([&] { return field.hasFocus(); }, 10000);
    }

    // The chords of the table pressed in the field; the shortcuts run from it, or not.
    void PressChords(QWidget& field, bool shortcutsRun, const std::string& asked) {
        ASSERT_TRUE(Focus(field));
        ASSERT_FALSE(TextOf(field).isEmpty());
        // Ctrl+C copies the field's text.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        SelectText(field);
        user::Key(&field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), TextOf(field));
        // A digit types into the field, and Ctrl+Z takes it back there.
        const QString text = TextOf(field);
        user::Key(&field, Qt::Key_End);
        user::Key(&field, Qt::Key_1);
        EXPECT_EQ(TextOf(field), text + QStringLiteral("1"));
        user::Key(&field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(TextOf(field), text);
        // Ctrl+S saves the scene.
        std::filesystem::remove(path_);
        user::Key(&field, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(std::filesystem::exists(path_), shortcutsRun) << "Ctrl+S";
        // Ctrl+N asks what File > New asks; No keeps the scene.
        const size_t before = prompts_.MessageTexts().size();
        if (shortcutsRun)
            prompts_.QueueAnswer(QorPromptAnswer::kNo);
        user::Key(&field, Qt::Key_N, Qt::ControlModifier);
        QApplication::processEvents();
        const std::vector<std::string> texts = prompts_.MessageTexts();
        ASSERT_EQ(texts.size(), before + (shortcutsRun ? 1u : 0u)) << "Ctrl+N";
        if (shortcutsRun) {
            EXPECT_EQ(texts.back(), asked);
        }
        EXPECT_NE(Global().GetWorld()->FindNodeByName(QorString("Box"), false), nullptr);
        EXPECT_TRUE(field.hasFocus());
    }

    std::string path_;
};

// Fault: the keyboard manager declined every key while a text field had the focus, so Ctrl+S from a
// field of the Nodes page saved nothing and said nothing.
TEST_F(FieldShortcuts, ChordsFromEachKindOfField) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(Run("create polyCube \"Box\""));
    ASSERT_TRUE(Run("select \"Box\""));
    path_ = vantor_test::MakeTempDir() + "/keys.yvf";
    prompts_.QueuePath(path_);
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "Save As..."));
    ASSERT_TRUE(std::filesystem::exists(path_));
    // What File > New asks, answered No.
    QApplication::processEvents();
    prompts_.QueueAnswer(QorPromptAnswer::kNo);
    ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "File", "New"));
    ASSERT_FALSE(prompts_.MessageTexts().empty());
    const std::string asked = prompts_.MessageTexts().back();
    ASSERT_NE(Global().GetWorld()->FindNodeByName(QorString("Box"), false), nullptr);

    const auto nodesPage = [this]() -> CQorEditSideToolBarXForm* {
        CQorEditSideToolBarXForm* page = ShowNodesPage();
        return page != nullptr && user::WaitFor([&] { return page->isVisible(); }, 10000) ? page : nullptr;
    };
    const FieldRow rows[] = {
        {"parameter edit (Nodes page, Translate Y)", false,
         [&](const std::function<void(QWidget&)>& body) {
             CQorEditSideToolBarXForm* page = nodesPage();
             ASSERT_NE(page, nullptr);
             CQorParameterEdit* field = page->GetEdit(1);
             ASSERT_EQ(field->property("controlId").toInt(), 1006);
             body(*field);
         }},
        {"line edit (Nodes page, name)", false,
         [&](const std::function<void(QWidget&)>& body) {
             CQorEditSideToolBarXForm* page = nodesPage();
             ASSERT_NE(page, nullptr);
             body(*page->GetNameEdit());
         }},
        {"code editor (Shader Editor)", false,
         [&](const std::function<void(QWidget&)>& body) {
             ASSERT_TRUE(Run("windowshader"));
             auto* shader = app_test::WaitShownWindow<CQorEditShader>();
             ASSERT_NE(shader, nullptr);
             QTabWidget& tabs = *shader->GetTabs();
             ASSERT_TRUE(user::Activate(shader));
             user::Click(tabs.tabBar(), Qt::LeftButton, {},
                         tabs.tabBar()->tabRect(CQorEditShader::kPageShaders).center());
             ASSERT_TRUE(user::WaitFor([&] { return tabs.currentIndex() == CQorEditShader::kPageShaders; }));
             CQorEditShaderShaders& page = *shader->GetShaders();
             user::Click(page.GetControl(CQorEditShaderShaders::kNewShader));
             ASSERT_TRUE(user::WaitFor([&] { return page.GetCurrentShader() != nullptr; }, 10000));
             // A new shader's source is empty: a line typed first.
             ASSERT_TRUE(Focus(*page.GetEditor()));
             user::Type(page.GetEditor(), QStringLiteral("float k = 2;"));
             body(*page.GetEditor());
             shader->close();
         }},
        {"spin box (Render Setup, modal)", true,
         [&](const std::function<void(QWidget&)>& body) {
             bool ran = false;
             QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
                 dialog.show();
                 if (!QTest::qWaitForWindowExposed(&dialog, vantor_test::kWindowWaitMs))
                     return static_cast<int>(QDialog::Rejected);
                 const QList<QAbstractSpinBox*> spins = dialog.findChildren<QAbstractSpinBox*>();
                 if (spins.isEmpty())
                     return static_cast<int>(QDialog::Rejected);
                 QAbstractSpinBox* spin = spins.front();
                 // Its page brought to the front by a click on its tab.
                 for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
                     for (int i = 0; i < tabs->count(); ++i)
                         if (tabs->widget(i)->isAncestorOf(spin))
                             user::Click(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                 if (user::WaitFor([&] { return user::Reachable(spin); }, 10000)) {
                     ran = true;
                     body(*spin);
                 }
                 return static_cast<int>(QDialog::Rejected);
             });
             ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "Rendering", "Render Setup..."));
             EXPECT_TRUE(ran) << "no spin box shows";
         }},
    };
    for (const FieldRow& row : rows) {
        SCOPED_TRACE(row.kind);
        row.within([&](QWidget& field) { PressChords(field, !row.modal, asked); });
    }
}

} // namespace
