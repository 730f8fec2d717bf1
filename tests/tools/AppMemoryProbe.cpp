// app_memory_probe: the program's window run (QorProgramRun, its own Qt application) for the
// memory tests of test_app (never installed). Once the window is up it builds a plane of
// 1,000 × 1,000 segments and saves the scene, then limits the address space to a little more than
// it maps and, as a user does:
//   render  chooses Rendering > Render...: the render cannot build the plane's render meshes; the
//           render window's job ends, the probe reads its log and closes it with "Close";
//   copy    chooses Edit > Copy (Duplicate): the copy of the plane cannot get its memory.
//   circular chooses Tools > Array Tool (Circular)...: the dialog's first array (7 copies) cannot
//           get its memory, so the tool is refused before its dialog shows;
//   boolean chooses Tools > Objects Boolean Tool... with the plane and a cube selected: the cut of
//           the two cannot get its memory, so the tool is refused before its dialog shows.
// The tool dialogs below open with the limit lifted and are answered as a user does; the limit is
// set around one gesture in the dialog:
//   array   Tools > Array Tool (Cubic)...: the first count typed as 3 and Enter pressed; the two
//           copies cannot get their memory. With the limit lifted the count is typed as 2, and the
//           dialog closed with "OK" keeps its one copy;
//   merge   Tools > Objects Merge Tool... with the plane and a cube selected: "OK" cannot get the
//           merged node's memory and leaves the dialog open, which "Cancel" then closes.
// Without the plane, with two cubes "A" (selected) and "B":
//   select  clicks the scene tree's row of "B"; the allocation after the selection has changed
//           fails (the probe's operator new fails it), so the click is refused. The same click is
//           then made again with memory.
// Then it lifts the limit, saves the scene again and chooses Create > Polygonal Objects > Cube.
// It writes to <folder>/result.txt, one per line:
//   log <the render window's last log line> (render)
//   ended <1 when the render window's job had ended> (render)
//   status <the status bar's text after the gesture>
//   undo <undo steps before> <after the gesture> [<after the menu's work ended> (tools)]
//   same <1 when the scene saved to the same bytes after the gesture, else 0>
//   nodes <objects before> <after the gesture> <after the next gesture>; for the tools
//         <objects before> <after the gesture> <after the menu's work ended> <after the next gesture>
//   retried <objects after the gesture made again with memory> (array)
//   selected <selected ids before> | <after the gesture> | <after it was made again> (select)
//   shown <the ids the scene tree shows selected after the gesture> (select)
//   sprung <1 when an allocation was failed> (select)
// and exits with 0 once all of that was done, with 2 on a usage error, 3 when a step could not
// be taken (said on the error output).
#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "app/MenuBarInput.h"
#include "app/WindowGestures.h"
#include "app/QorProgramRun.h"
#include "command/QorScriptManager.h"
#include "commands/QorSceneFileIO.h"
#include "dialogs/CQorEditRendering.h"
#include "dialogs/scenetools/CQorEditToolDialog.h"
#include "engine/QorEngine.h"
#include "core/QorHistoryManager.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/CQorEditStatusBar.h"
#include "ui/QorModalRunner.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Armed on the main thread (the interface's): its next allocation fails, once.
thread_local bool gFailNext = false;
thread_local bool gFailed = false;

void* Allocate(std::size_t size) {
    if (gFailNext) {
        gFailNext = false;
        gFailed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// The default operator delete frees with free(): these need no delete of their own.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}

namespace {

// Room left to the process for the gesture: the render window, its images and its threads fit, the
// render meshes of the plane do not; the menu's own work fits, a copy of the plane does not.
constexpr rlim_t kRenderHeadroom = rlim_t{256} << 20;
constexpr rlim_t kCopyHeadroom = rlim_t{48} << 20;

// The software OpenGL driver does not survive an allocation of its own that fails: a repaint (the views
// drawn through it, the window's composition) runs with the address limit lifted, and the same room is
// left again after it. The window paints only once a gesture's handler has returned, so the gesture's
// own work still meets the limit; a repaint still pending from before the gesture is covered as well.
class RepaintsUnlimited : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (inside_ || (type != QEvent::UpdateRequest && type != QEvent::Paint && type != QEvent::Expose))
            return false;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        if (limit.rlim_cur == limit.rlim_max)
            return false;
        const rlim_t mapped = vantor_test::AddressSpace();
        const rlim_t room = limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
        inside_ = true;
        vantor_test::LiftAddressLimit();
        target->event(event);
        vantor_test::LimitAddressHeadroom(room);
        inside_ = false;
        return true;
    }

private:
    bool inside_ = false;
};

// The cubic array dialog's first count, and the tool dialogs' buttons.
constexpr int32_t kFirstCount = 1468;

// The tool modes: the menu entry, and whether the gesture is made inside the shown dialog.
struct ToolMode {
    const char* mode;
    const char* entry;
    bool inDialog;
};
constexpr ToolMode kToolModes[] = {
    {"array", "Array Tool (Cubic)...", true},
    {"circular", "Array Tool (Circular)...", false},
    {"merge", "Objects Merge Tool...", true},
    {"boolean", "Objects Boolean Tool...", false},
};

const ToolMode* FindToolMode(const std::string& mode) {
    for (const ToolMode& tool : kToolModes)
        if (mode == tool.mode)
            return &tool;
    return nullptr;
}

template <typename T> T* ControlOf(QWidget& dialog, int32_t id) {
    for (T* child : dialog.findChildren<T*>())
        if (child->property("controlId").toInt() == id)
            return child;
    return nullptr;
}

// Clicks into the field, selects what it holds, types the text and presses Enter, all through the
// dialog's window.
bool TypeAndEnter(QWidget& dialog, int32_t id, const QString& text) {
    QLineEdit* edit = ControlOf<QLineEdit>(dialog, id);
    if (edit == nullptr || !vantor_test::user::Reachable(edit))
        return false;
    vantor_test::user::Click(edit);
    vantor_test::user::Key(edit, Qt::Key_A, Qt::ControlModifier);
    vantor_test::user::Type(edit, text);
    vantor_test::user::Key(edit, Qt::Key_Return);
    return true;
}

bool ClickButton(QWidget& dialog, int32_t id) {
    QAbstractButton* button = ControlOf<QAbstractButton>(dialog, id);
    if (button == nullptr || !vantor_test::user::Reachable(button))
        return false;
    vantor_test::user::Click(button);
    return true;
}

std::vector<uint8_t> SavedBytes(QorGlobal& global, const std::string& path) {
    if (QorSceneFileIO::Save(global, QorString(path.c_str())) != QorSceneFileIO::SaveResult::kOk)
        return {};
    return vantor_test::ReadBytes(path);
}

int Fail(const char* step) {
    std::fprintf(stderr, "app_memory_probe: %s\n", step);
    return 3;
}

std::string NodeCount(QorGlobal& global) {
    return std::to_string(global.GetWorld()->GetNodeCount(true));
}

// A scene tool's menu entry, or a gesture in its dialog, with the address space limited.
int ToolScenario(CCorvaneApp& app, QorEngine& engine, const ToolMode& tool, const std::string& folder) {
    QorGlobal& global = engine.GetGlobal();
    CMainFrame& frame = *app.GetMainFrame();
    if (!vantor_test::user::Activate(&frame))
        return Fail("the main window did not show");
    const std::vector<uint8_t> before = SavedBytes(global, folder + "/before.yvf");
    if (before.empty())
        return Fail("the scene could not be saved before the gesture");
    const std::string nodesBefore = NodeCount(global);
    const int32_t undoBefore = global.GetHistory().GetUndoCount();
    std::string status;
    std::string undo;
    std::string nodesAfter;
    std::string retried;
    bool same = false;
    const char* failed = nullptr;
    // What the gesture left, read before anything else is done.
    const auto readBack = [&] {
        QApplication::processEvents();
        status = frame.GetStatusBar()->GetText().toStdString();
        undo = std::to_string(undoBefore) + " " + std::to_string(global.GetHistory().GetUndoCount());
        nodesAfter = NodeCount(global);
        same = SavedBytes(global, folder + "/after.yvf") == before;
    };
    bool shown = false;
    {
        QorModalRunner::ScopedHandler handler([&](QDialog& dialog) {
            shown = true;
            dialog.show();
            if (!vantor_test::user::Activate(&dialog)) {
                failed = "the tool dialog did not show";
                return static_cast<int>(QDialog::Rejected);
            }
            if (tool.mode == std::string("array")) {
                vantor_test::LimitAddressHeadroom(kCopyHeadroom);
                const bool typed = TypeAndEnter(dialog, kFirstCount, QStringLiteral("3"));
                vantor_test::LiftAddressLimit();
                readBack();
                if (!typed || !TypeAndEnter(dialog, kFirstCount, QStringLiteral("2")))
                    failed = "the count could not be typed";
                retried = NodeCount(global);
                if (!ClickButton(dialog, CQorEditToolDialog::kOkId))
                    failed = "OK could not be clicked";
            } else {
                vantor_test::LimitAddressHeadroom(kCopyHeadroom);
                const bool clicked = ClickButton(dialog, CQorEditToolDialog::kOkId);
                vantor_test::LiftAddressLimit();
                readBack();
                if (!clicked || !dialog.isVisible() || !ClickButton(dialog, CQorEditToolDialog::kCancelId))
                    failed = "the merge dialog was not answered as expected";
            }
            vantor_test::user::WaitFor([&] { return !dialog.isVisible(); }, 10000);
            return dialog.result();
        });
        if (!tool.inDialog)
            vantor_test::LimitAddressHeadroom(kCopyHeadroom);
        const bool chosen = app_test::ChooseFromMenuBar(*frame.menuBar(), "Tools", tool.entry);
        vantor_test::LiftAddressLimit();
        if (!chosen)
            return Fail("the menu entry could not be chosen");
        if (failed != nullptr)
            return Fail(failed);
        if (tool.inDialog != shown)
            return Fail(shown ? "the tool's dialog showed" : "the tool's dialog did not show");
        if (!tool.inDialog)
            readBack();
    }
    const std::string undoClosed = std::to_string(global.GetHistory().GetUndoCount());

    // The window answers the next gesture.
    const int32_t nodesClosed = global.GetWorld()->GetNodeCount(true);
    if (!app_test::ChooseFromMenuBar(*frame.menuBar(), "Create", {"Polygonal Objects", "Cube"}))
        return Fail("Create > Polygonal Objects > Cube could not be chosen");
    const int32_t nodesNext = global.GetWorld()->GetNodeCount(true);

    std::string result = "status " + status + "\nundo " + undo + " " + undoClosed + "\nsame " + (same ? "1" : "0") +
                         "\nnodes " + nodesBefore + " " + nodesAfter + " " + std::to_string(nodesClosed) + " " +
                         std::to_string(nodesNext) + "\n";
    if (!retried.empty())
        result += "retried " + retried + "\n";
    if (!vantor_test::WriteBytes(folder + "/result.txt", std::vector<uint8_t>(result.begin(), result.end())))
        return Fail("the result could not be written");
    return 0;
}

// Memory runs out as the selection has just changed: the first message of the change arms the
// failure of the next allocation.
class SelectionTrap : public QorMessageClient {
public:
    explicit SelectionTrap(QorMessageManager& bus) : bus_(bus) { bus_.AddClient(this); }
    ~SelectionTrap() override { bus_.RemoveClient(this); }
    int OnMessage(int32_t id, int32_t, intptr_t) override {
        const bool selection = id == QOR_MESSAGE_SELECT_CLEAN || id == QOR_MESSAGE_SELECT_NEW ||
                               id == QOR_MESSAGE_SELECT_ADD || id == QOR_MESSAGE_SELECT_REMOVE;
        if (armed && selection) {
            armed = false;
            gFailNext = true;
        }
        return 0;
    }
    QorString GetClientName() const override { return "SelectionTrap"; }
    bool armed = false;

private:
    QorMessageManager& bus_;
};

std::string SelectedIds(QorGlobal& global) {
    std::string ids;
    for (const int32_t id : global.GetSelection().GetIds())
        ids += (ids.empty() ? "" : " ") + std::to_string(id);
    return ids;
}

// A click on the scene tree's row of "B" that runs out of memory once the selection has changed.
int SelectScenario(CCorvaneApp& app, QorEngine& engine, const std::string& folder) {
    QorGlobal& global = engine.GetGlobal();
    CMainFrame& frame = *app.GetMainFrame();
    if (!vantor_test::user::Activate(&frame))
        return Fail("the main window did not show");
    auto* page = frame.findChild<CQorEditSideToolBarXForm*>();
    CQorWorldTreeCtrl* tree = page != nullptr ? page->GetTree() : nullptr;
    if (tree == nullptr)
        return Fail("the scene tree was not found");
    QModelIndex row;
    const bool found = vantor_test::user::WaitFor([&] {
        for (const QModelIndex& each : app_test::AllRows(*tree->model()))
            if (each.data().toString() == QStringLiteral("B"))
                row = each;
        return row.isValid() && tree->isVisible();
    });
    if (!found)
        return Fail("the scene tree shows no row \"B\"");
    tree->scrollTo(row);
    const QPoint at = tree->visualRect(row).center();
    const std::string before = SelectedIds(global);
    if (!vantor_test::user::Reachable(tree->viewport()))
        return Fail("the scene tree cannot be reached");

    std::string status;
    std::string after;
    std::string shown;
    {
        SelectionTrap trap(global.GetBus());
        trap.armed = true;
        vantor_test::user::Click(tree->viewport(), Qt::LeftButton, {}, at);
        trap.armed = false;
        gFailNext = false;
        QApplication::processEvents();
        status = frame.GetStatusBar()->GetText().toStdString();
        after = SelectedIds(global);
        // The side bar settles its tree once the events of the click are through.
        const auto shownNow = [&] {
            std::string names;
            for (const QModelIndex& index : tree->GetSelectedList())
                names += (names.empty() ? "" : " ") + index.data().toString().toStdString();
            return names;
        };
        vantor_test::user::WaitFor([&] { return shownNow() == "A"; }, 3000);
        shown = shownNow();
    }
    // The same click with memory.
    vantor_test::user::Click(tree->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    const std::string again = SelectedIds(global);

    const std::string result = "status " + status + "\nselected " + before + " | " + after + " | " + again +
                               "\nshown " + shown + "\nsprung " + (gFailed ? "1" : "0") + "\n";
    if (!vantor_test::WriteBytes(folder + "/result.txt", std::vector<uint8_t>(result.begin(), result.end())))
        return Fail("the result could not be written");
    return 0;
}

int Scenario(CCorvaneApp& app, QorEngine& engine, const std::string& mode, const std::string& folder) {
    if (const ToolMode* tool = FindToolMode(mode))
        return ToolScenario(app, engine, *tool, folder);
    if (mode == "select")
        return SelectScenario(app, engine, folder);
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
    if (mode != "render" && mode != "copy" && mode != "select" && FindToolMode(mode) == nullptr) {
        std::fprintf(stderr, "usage: app_memory_probe render|copy|array|circular|merge|boolean|select <folder>\n");
        return 2;
    }
    const std::string folder = argv[2];
    // Message boxes take their default answers.
    QorScriptedPrompts prompts;
    QorPromptsScope promptsScope(&prompts);

    int result = 3;
    RepaintsUnlimited repaints;
    QorProgramRun::Options options;
    options.showSplash = false;
    options.started = [&](CCorvaneApp& app, QorEngine& engine) {
        // Not around the render: its job runs out on its own thread while the render window repaints.
        if (mode != "render")
            QApplication::instance()->installEventFilter(&repaints);
        QorScriptManager& scripts = engine.GetGlobal().GetScriptManager();
        const std::vector<const char*> plane = {"create polyplane \"P\"", "trselectctr",
                                                "trsetvalue widthsegments 1000", "trsetvalue depthsegments 1000",
                                                "trupdate"};
        const std::vector<const char*> cubes = {"create polycube \"A\"", "create polycube \"B\"", "select \"A\""};
        for (const char* line : mode == "select" ? cubes : plane)
            if (!scripts.Execute(QorString(line)))
                std::fprintf(stderr, "app_memory_probe: \"%s\" failed\n", line);
        // The merge and the boolean take the plane and a cube.
        if (mode == "merge" || mode == "boolean") {
            for (const char* line : {"create polycube \"C\"", "select \"P\""})
                if (!scripts.Execute(QorString(line)))
                    std::fprintf(stderr, "app_memory_probe: \"%s\" failed\n", line);
            QorWorld& world = *engine.GetGlobal().GetWorld();
            engine.GetGlobal().GetSelection().Add(world.FindNodeByName(QorString("C"), false)->GetId());
        }
        QTimer::singleShot(0, [&] {
            result = Scenario(app, engine, mode, folder);
            QApplication::exit(0);
        });
    };
    int runArgc = 1;
    const int code = QorProgramRun::Run(runArgc, argv, options);
    return code != 0 ? code : result;
}
