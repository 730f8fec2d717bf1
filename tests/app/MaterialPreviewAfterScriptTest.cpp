// The Material Editor's large preview in the real program after a script of value words run from the
// Script Editor, opened from the main window's menu bar, with Escape queued right behind the click on
// "Run Script": the window closes at once, a word pauses the preview while it renders, and the preview
// still ends showing the last value.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/ShadingEditorInput.h"
#include "app/WindowGestures.h"

#include "command/QorScriptManager.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "editors/script/CQorEditScript.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "platform/QorPaths.h"
#include "render/QorMaterialPreviewHost.h"
#include "render/QorMaterialPreviewJob.h"
#include "support/UserInput.h"
#include "ui/QorModalRunner.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMouseEvent>

#include <string>

namespace {

namespace user = vantor_test::user;
using Materials = CQorEditShaderMaterials;
using Job = QorMaterialPreviewJob;

class MaterialPreviewAfterScript : public app_test::EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }
    static QColor Centre(QWidget* widget) {
        const QImage shown = user::Grab(widget);
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    }
    static bool Greenish(const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }
    static bool Reddish(const QColor& c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; }

    // A click on the button and Escape, queued to the window together before the first is handled,
    // as a busy program receives them.
    static void ClickThenEscapeInOneBatch(QWidget* button) {
        QWindow* window = user::WindowOf(button);
        const QPointF at = user::WindowPoint(button);
        const QPointF global = window->mapToGlobal(at);
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::processEvents();
    }
};

// Fault: a large preview cut short while it rendered was never asked for again (the window's resume
// asks only for the stale thumbnails), so the Material Editor kept an older picture for good.
TEST_F(MaterialPreviewAfterScript, TheLargePreviewShowsTheLastValueOfTheBurst) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 900, true));
    ASSERT_TRUE(user::Activate(&Frame()) &&
                app_test::ChooseFromMenuBar(*Frame().menuBar(), "Window", "Shader Editor..."));
    CQorEditShader* shader = app_test::WaitShownWindow<CQorEditShader>();
    ASSERT_NE(shader, nullptr);
    const std::string file = QorPaths::DataFolder() + "/Shaders/SurfaceGI_OBJSimple.yvs";
    ASSERT_TRUE(Run("shaders.load \"" + file + "\""));
    ASSERT_TRUE(Run("materials.create \"Burst\"") && Run("materials.setshader \"SurfaceGI OBJSimple\""));
    ASSERT_TRUE(Run("materials.setvalue \"cDiffuseColor\" (1, 0, 0)"));
    ASSERT_TRUE(app_test::ShowShadingPage(*shader, CQorEditShader::kPageMaterials));
    app_test::SettleShadingEditor(*shader);
    Materials& page = *shader->GetMaterials();
    ASSERT_TRUE(app_test::ChooseInCombo(*qobject_cast<QComboBox*>(page.GetControl(Materials::kMaterialList)),
                                        QStringLiteral("Burst")));
    QWidget* preview = page.GetControl(Materials::kPreviewImage);
    ASSERT_TRUE(user::WaitFor([&] { return Reddish(Centre(preview)); })) << Centre(preview).name().toStdString();

    // A burst of values, the last one green.
    bool closed = false;
    {
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            dialog.show();
            auto* script = dynamic_cast<CQorEditScript*>(&dialog);
            if (script == nullptr || !user::Activate(&dialog))
                return static_cast<int>(QDialog::Rejected);
            QWidget* editor = script->GetEditor();
            user::Click(editor);
            user::Type(editor, QStringLiteral("materials.select \"Burst\";"));
            user::Key(editor, Qt::Key_Return);
            for (int i = 0; i < 12; ++i) {
                user::Type(editor, i % 2 == 0 ? QStringLiteral("materials.setvalue \"cDiffuseColor\" (0, 0, 1);")
                                              : QStringLiteral("materials.setvalue \"cDiffuseColor\" (1, 0, 1);"));
                user::Key(editor, Qt::Key_Return);
            }
            user::Type(editor, QStringLiteral("materials.setvalue \"cDiffuseColor\" (0, 1, 0);"));
            ClickThenEscapeInOneBatch(script->GetControl(CQorEditScript::kRunScript));
            closed = user::WaitFor([&dialog] { return !dialog.isVisible(); }, 10000);
            return dialog.result();
        });
        ASSERT_TRUE(user::Activate(&Frame()));
        ASSERT_TRUE(app_test::ChooseFromMenuBar(*Frame().menuBar(), "Window", "Script Editor..."));
    }
    ASSERT_TRUE(closed);

    // While the window renders the large preview the burst asked for, a word selects the material
    // again: as every line does, it pauses the preview thread, which the window resumes after.
    Job& job = shader->GetPreview()->GetJob();
    ASSERT_TRUE(user::WaitFor([&] { return job.progress.load() > 0; }));
    ASSERT_TRUE(Run("materials.select \"Burst\""));

    // The large preview asked for is shown whole, the preview thread has nothing left to do and the
    // window has taken what it made.
    const auto settled = [&] {
        return !shader->GetCatchUpTimer()->isActive() && job.largeShown.load() == job.largeAsked.load() &&
               job.command.load() == Job::kCommandNone && job.state.load() == Job::kStateIdle && !job.imageReady.load();
    };
    ASSERT_TRUE(user::WaitFor(settled));
    QApplication::processEvents();
    EXPECT_TRUE(Greenish(Centre(preview))) << Centre(preview).name().toStdString();
    shader->close();
}

} // namespace
