// app_memory_probe: the program's window run (QorProgramRun, its own Qt application) for the
// memory tests of test_app (never installed). Once the window is up it builds a plane of
// 1,000 × 1,000 segments and saves the scene, then limits the address space to a little more than
// it maps and, as a user does:
//   render  chooses Rendering > Render...: the render cannot build the plane's render meshes; the
//           render window's job ends, the probe reads its log and closes it with "Close";
//   copy    chooses Edit > Copy (Duplicate): the copy of the plane cannot get its memory.
// Then it lifts the limit, saves the scene again and chooses Create > Polygonal Objects > Cube.
// It writes to <folder>/result.txt, one per line:
//   log <the render window's last log line> (render)
//   ended <1 when the render window's job had ended> (render)
//   status <the status bar's text after the gesture>
//   undo <undo steps before> <after the gesture>
//   same <1 when the scene saved to the same bytes after the gesture, else 0>
//   nodes <objects before> <after the gesture> <after the next gesture>
// and exits with 0 once all of that was done, with 2 on a usage error, 3 when a step could not
// be taken (said on the error output).
#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/MenuBarInput.h"
#include "app/QorProgramRun.h"
#include "command/QorScriptManager.h"
#include "commands/QorSceneFileIO.h"
#include "dialogs/CQorEditRendering.h"
#include "engine/QorEngine.h"
#include "core/QorHistoryManager.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorWorld.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"
#include "ui/CQorEditStatusBar.h"
#include "ui/QorModalRunner.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Room left to the process for the gesture: the render window, its images and its threads fit, the
// render meshes of the plane do not; the menu's own work fits, a copy of the plane does not.
constexpr rlim_t kRenderHeadroom = rlim_t{256} << 20;
constexpr rlim_t kCopyHeadroom = rlim_t{48} << 20;

std::vector<uint8_t> SavedBytes(QorGlobal& global, const std::string& path) {
    if (QorSceneFileIO::Save(global, QorString(path.c_str())) != QorSceneFileIO::SaveResult::kOk)
        return {};
    return vantor_test::ReadBytes(path);
}

int Fail(const char* step) {
    std::fprintf(stderr, "app_memory_probe: %s\n", step);
    return 3;
}

int Scenario(CCorvaneApp& app, QorEngine& engine, const std::string& mode, const std::string& folder) {
    QorGlobal& global = engine.GetGlobal();
    CMainFrame& frame = *app.GetMainFrame();
    if (!vantor_test::user::Activate(&frame))
        return Fail("the main window did not show");
    const std::vector<uint8_t> before = SavedBytes(global, folder + "/before.yvf");
    if (before.empty())
        return Fail("the scene could not be saved before the gesture");
    const int32_t nodesBefore = global.GetWorld()->GetNodeCount(true);

    QString lastLine;
    std::string status;
    std::string undo;
    bool ended = false;
    bool shown = false;
    {
        // The render window, modal, answered as a user does: watched until its job ends, then closed.
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            auto& rendering = dynamic_cast<CQorEditRendering&>(dialog);
            shown = true;
            dialog.show();
            ended = vantor_test::user::WaitFor([&] { return !rendering.IsInProgress(); }, 120000);
            const QStringList lines = rendering.GetLog()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            lastLine = lines.isEmpty() ? QString() : lines.last();
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Close") && button->isVisible())
                    vantor_test::user::Click(button);
            vantor_test::user::WaitFor([&] { return !dialog.isVisible(); }, 10000);
            return dialog.result();
        });
        const int32_t undoBefore = global.GetHistory().GetUndoCount();
        vantor_test::SetAddressLimit(vantor_test::AddressSpace() +
                                     (mode == "render" ? kRenderHeadroom : kCopyHeadroom));
        const bool chosen = mode == "render"
                                ? app_test::ChooseFromMenuBar(*frame.menuBar(), "Rendering", "Render...")
                                : app_test::ChooseFromMenuBar(*frame.menuBar(), "Edit", "Copy (Duplicate)");
        vantor_test::LiftAddressLimit();
        if (!chosen || (mode == "render" && !shown))
            return Fail("the menu entry could not be chosen");
        QApplication::processEvents();
        status = frame.GetStatusBar()->GetText().toStdString();
        undo = std::to_string(undoBefore) + " " + std::to_string(global.GetHistory().GetUndoCount());
    }
    const int32_t nodesRendered = global.GetWorld()->GetNodeCount(true);
    const std::vector<uint8_t> after = SavedBytes(global, folder + "/after.yvf");

    // The window answers the next gesture.
    if (!app_test::ChooseFromMenuBar(*frame.menuBar(), "Create", {"Polygonal Objects", "Cube"}))
        return Fail("Create > Polygonal Objects > Cube could not be chosen");
    const int32_t nodesNext = global.GetWorld()->GetNodeCount(true);

    const std::string result = "log " + lastLine.toStdString() + "\nended " + (ended ? "1" : "0") + "\nstatus " +
                               status + "\nundo " + undo + "\nsame " + (after == before ? "1" : "0") + "\nnodes " +
                               std::to_string(nodesBefore) + " " + std::to_string(nodesRendered) + " " +
                               std::to_string(nodesNext) + "\n";
    if (!vantor_test::WriteBytes(folder + "/result.txt", std::vector<uint8_t>(result.begin(), result.end())))
        return Fail("the result could not be written");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "render" && mode != "copy") {
        std::fprintf(stderr, "usage: app_memory_probe render|copy <folder>\n");
        return 2;
    }
    const std::string folder = argv[2];
    // Message boxes take their default answers.
    QorScriptedPrompts prompts;
    QorPromptsScope promptsScope(&prompts);

    int result = 3;
    QorProgramRun::Options options;
    options.showSplash = false;
    options.started = [&](CCorvaneApp& app, QorEngine& engine) {
        QorScriptManager& scripts = engine.GetGlobal().GetScriptManager();
        for (const char* line : {"create polyplane \"P\"", "trselectctr", "trsetvalue widthsegments 1000",
                                 "trsetvalue depthsegments 1000", "trupdate"})
            if (!scripts.Execute(QorString(line)))
                std::fprintf(stderr, "app_memory_probe: \"%s\" failed\n", line);
        QTimer::singleShot(0, [&] {
            result = Scenario(app, engine, mode, folder);
            QApplication::exit(0);
        });
    };
    int runArgc = 1;
    const int code = QorProgramRun::Run(runArgc, argv, options);
    return code != 0 ? code : result;
}
