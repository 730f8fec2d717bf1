// The main window answering a user's gestures at scale, under Xvfb (Mesa llvmpipe), at N and 3N:
//   cubes     N separate cube nodes on a grid (N = 9,000 and 27,000)
//   surfaces  one object of N one-face surfaces (N = 15,000 and 45,000)
// Each scene is built and saved headless in a child process, then opened in the window with Ctrl+O.
// Every gesture goes to the top-level window at window coordinates, as a user's: keys, clicks in the
// scene tree and the side bar's tabs, the menu bar's Edit menu, the Transformations page's Add button,
// a move drag in the front view. A gesture's time runs from its first event until the window has
// handled everything it caused (the views' paints among it); beside it, the paints of each view.
// The table is printed after each scene; the figures are also the benchmark's counters.
//
// VANTOR_WINDOW_SCALE=x multiplies every N (0.1 for a quick look); --benchmark_filter=cubes/ or
// surfaces/ picks a scene. Not part of ctest.

#include "app/CMainFrame.h"
#include "app/CQorEditView.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/sidebar/CQorEditSideToolBarModifiers.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"

#include "support/EngineChild.h"
#include "support/MainWindowProgram.h"
#include "support/ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Scale() {
    const char* scale = std::getenv("VANTOR_WINDOW_SCALE");
    return scale != nullptr && std::atof(scale) > 0.0 ? std::atof(scale) : 1.0;
}

int Scaled(int n) {
    return std::max(1, static_cast<int>(n * Scale()));
}

std::string Folder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("vantor-window-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

struct Built {
    int done;
};

// The lines run headless in a fresh engine, ending with a save to `path`; whether it was written.
bool BuildScene(const std::vector<std::string>& lines, const std::string& path) {
    const Built built = bench_process::InFreshEngine<Built>([&](QorGlobal& global) {
        for (const std::string& line : lines)
            if (!global.GetScriptManager().Execute(QorString(line.c_str())))
                return Built{0};
        const std::string save = "saveas -file \"" + path + "\"";
        return Built{global.GetScriptManager().Execute(QorString(save.c_str())) ? 1 : 0};
    });
    return built.done == 1 && std::filesystem::exists(path);
}

// N cubes, 150 to a row, three units apart.
std::string CubesScene(int n) {
    const std::string path = Folder() + "/cubes-" + std::to_string(n) + ".yvf";
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        lines.push_back("create polycube");
        lines.push_back("move <" + std::to_string((i % 150) * 3) + ", " + std::to_string((i / 150) * 3) + ", 0>");
    }
    lines.push_back("select -none");
    return BuildScene(lines, path) ? path : std::string();
}

// One object of N one-face groups over one triangle's corners, as the headless sweep makes it.
std::string SurfacesScene(int n) {
    const std::string obj = Folder() + "/surfaces-" + std::to_string(n) + ".obj";
    {
        std::ofstream out(obj, std::ios::binary);
        out << "v -20 -20 0\nv 20 -20 0\nv 0 20 0\n";
        for (int g = 0; g < n; ++g)
            out << "g G" << g << "\nf 1 2 3\n";
    }
    const std::string path = Folder() + "/surfaces-" + std::to_string(n) + ".yvf";
    return BuildScene({"importobj -file \"" + obj + "\"", "select -allobjects"}, path) ? path : std::string();
}

// --- input as a user gives it: to the top-level window, at window coordinates ---

QWindow* WindowOf(const QWidget* target) {
    return target->window()->windowHandle();
}

QPoint WindowPoint(const QWidget* target, QPoint local) {
    return target->mapTo(target->window(), local);
}

void Click(QWidget* target, QPoint local) {
    QTest::mouseClick(WindowOf(target), Qt::LeftButton, {}, WindowPoint(target, local));
}

void Key(QWidget* anyWidgetOfIt, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(WindowOf(anyWidgetOfIt), key, modifiers);
}

int WaitBoundMs() {
    const char* bound = std::getenv("VANTOR_WINDOW_WAIT_MS");
    return bound != nullptr && std::atoi(bound) > 0 ? std::atoi(bound) : 300000;
}

// Long enough for the slowest gesture measured; a wait that runs out says so.
bool WaitFor(const std::function<bool()>& condition, const char* what) {
    if (QTest::qWaitFor(condition, WaitBoundMs()))
        return true;
    std::fprintf(stderr, "gave up waiting for %s\n", what);
    return false;
}

QAction* Entry(const QWidget& menu, const QString& caption) {
    for (QAction* action : menu.actions()) {
        QString text = action->text().section(QLatin1Char('\t'), 0, 0);
        text.remove(QLatin1Char('&'));
        if (text == caption || text.startsWith(caption + QStringLiteral(" - ")))
            return action;
    }
    return nullptr;
}

// The menu bar's title clicked open (untimed: the caller times only the entry's click).
QMenu* OpenMenu(QMenuBar& bar, const QString& title) {
    QAction* heading = Entry(bar, title);
    if (heading == nullptr || heading->menu() == nullptr)
        return nullptr;
    Click(&bar, bar.actionGeometry(heading).center());
    QMenu* menu = heading->menu();
    return WaitFor([menu] { return menu->isVisible(); }, "the menu") ? menu : nullptr;
}

// --- the program and its gestures ---

struct Gesture {
    std::string name;
    double ms = 0.0;
    std::array<int, 4> paints{};
    long rssKb = 0;
};

struct Program : vantor_bench::MainWindowProgram {
    QorScriptedPrompts prompts;
    QorPromptsScope scope{&prompts};
    std::vector<Gesture> table;

    CMainFrame& Frame() { return *app->GetMainFrame(); }
    std::array<int32_t, 4> Frames() {
        std::array<int32_t, 4> frames{};
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = Frame().GetViews()[i]->GetFrameCounter();
        return frames;
    }
    // Events until three passes in a row find nothing more to paint.
    void Settle() {
        int quiet = 0;
        std::array<int32_t, 4> seen = Frames();
        while (quiet < 3) {
            QApplication::sendPostedEvents();
            QApplication::processEvents(QEventLoop::AllEvents);
            const std::array<int32_t, 4> now = Frames();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
    }
    // Times the gesture until the window has answered it, and until every view has painted when asked.
    Gesture& Time(const std::string& name, const std::function<void()>& gesture, bool viewsPaint) {
        Settle();
        const std::array<int32_t, 4> before = Frames();
        QElapsedTimer clock;
        clock.start();
        gesture();
        if (viewsPaint)
            for (size_t i = 0; i < before.size(); ++i)
                WaitFor([&] { return Frame().GetViews()[i]->GetFrameCounter() > before[i]; }, "a view's paint");
        Settle();
        Gesture done;
        done.name = name;
        done.ms = static_cast<double>(clock.nsecsElapsed()) * 1e-6;
        const std::array<int32_t, 4> after = Frames();
        for (size_t i = 0; i < after.size(); ++i)
            done.paints[i] = after[i] - before[i];
        table.push_back(done);
        return table.back();
    }

    QWidget* ActiveView() { return Frame().GetViews()[0]->GetPane(); }

    // Ctrl+O in the front view, the confirmation and the file dialog answered.
    void Open(const std::string& path) {
        QWidget* pane = ActiveView();
        Click(pane, QPoint(pane->width() / 2, pane->height() - 8));
        prompts.QueueAnswer(QorPromptAnswer::kYes);
        prompts.QueuePath(path);
        Time(
            "open -> first paint", [&] { Key(pane, Qt::Key_O, Qt::ControlModifier); }, true);
    }
    void ChooseEdit(const std::string& name, const QString& entry) {
        QMenu* menu = OpenMenu(*Frame().menuBar(), QStringLiteral("Edit"));
        QAction* item = menu != nullptr ? Entry(*menu, entry) : nullptr;
        if (item == nullptr || !item->isEnabled()) {
            std::fprintf(stderr, "Edit > %s is missing or disabled\n", entry.toStdString().c_str());
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            return;
        }
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(WindowOf(menu), WindowPoint(menu, at));
        Time(
            name, [&] { Click(menu, at); }, true);
    }
    bool ClickTab(const std::string& name, const QString& tip) {
        for (QTabBar* bar : Frame().findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabToolTip(i) == tip) {
                    Time(
                        name, [&] { Click(bar, bar->tabRect(i).center()); }, false);
                    return true;
                }
        std::fprintf(stderr, "no tab %s\n", tip.toStdString().c_str());
        return false;
    }
    // A node's row of the scene tree scrolled into view, then clicked: the middle child of the row
    // with the most children (the world's nodes), or with `last` the last row of all (the object).
    void ClickInTree(bool last) {
        auto* tree = Frame().findChild<CQorWorldTreeCtrl*>();
        if (tree == nullptr || !tree->isVisible() || tree->model()->rowCount() == 0) {
            std::fprintf(stderr, "no scene tree shown\n");
            return;
        }
        QAbstractItemModel* model = tree->model();
        QModelIndex parent;
        QModelIndex item;
        std::vector<QModelIndex> walk{QModelIndex()};
        while (!walk.empty()) {
            const QModelIndex at = walk.back();
            walk.pop_back();
            const int rows = model->rowCount(at);
            if (rows > 0 && (!parent.isValid() || rows > model->rowCount(parent)))
                parent = at;
            for (int r = 0; r < rows; ++r) {
                walk.push_back(model->index(r, 0, at));
                item = walk.back();
            }
        }
        if (!last) {
            item = model->index(model->rowCount(parent) / 2, 0, parent);
        } else {
            // The scene's one object, by its name.
            QString name;
            for (QorWorldNode* node : Global().GetWorld()->GetNodes(0, false))
                if (node->GetKind() == QorWorldNode::kKindObject)
                    name = QString::fromUtf8(node->GetName().ToStdString());
            const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
            if (found.isEmpty()) {
                std::fprintf(stderr, "no row for the object %s\n", name.toStdString().c_str());
                return;
            }
            item = found.front();
        }
        tree->scrollTo(item, QAbstractItemView::PositionAtCenter);
        Settle();
        const QPoint at = tree->visualRect(item).center();
        Time(
            "click in the scene tree", [&] { Click(tree->viewport(), at); }, true);
    }
    // The Move tool (M), then a drag in the front view in `steps` steps, each one timed.
    void MoveDrag(int steps) {
        QWidget* pane = ActiveView();
        Key(pane, Qt::Key_M);
        Settle();
        QWindow* window = WindowOf(pane);
        const QPoint from = WindowPoint(pane, QPoint(pane->width() / 2, pane->height() / 2));
        QTest::mouseMove(window, from);
        Time(
            "move drag: press", [&] { QTest::mousePress(window, Qt::LeftButton, {}, from); }, false);
        QPoint at = from;
        for (int i = 1; i <= steps; ++i) {
            at = from + QPoint(12 * i, 0);
            Time(
                "move drag: step " + std::to_string(i),
                [&] {
                    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                        QEvent::MouseMove, {}, 0);
                },
                true);
        }
        Time(
            "move drag: release", [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at); }, false);
    }
    void RepaintFour() {
        Time(
            "repaint of the four views", [&] { PaintAll(); }, true);
    }
    // The Transformations page's list set to Bend, then its Add button clicked.
    void AddBend(const std::string& name) {
        auto* page = Frame().findChild<CQorEditSideToolBarModifiers*>();
        QComboBox* combo = page != nullptr ? page->GetAddCombo() : nullptr;
        if (combo == nullptr || !page->GetAddButton()->isVisible()) {
            std::fprintf(stderr, "no Transformations page shown\n");
            return;
        }
        combo->setCurrentIndex(combo->findText(QStringLiteral("Bend")));
        QPushButton* add = page->GetAddButton();
        if (!add->isEnabled()) {
            std::fprintf(stderr, "the Add button is disabled\n");
            return;
        }
        Time(
            name, [&] { Click(add, add->rect().center()); }, true);
    }

    void Print(const char* scene, int n) {
        std::printf("\n%s, N = %d\n%-34s %12s   paints of the views 0..3\n", scene, n, "gesture", "ms");
        for (const Gesture& g : table) {
            std::printf("%-34s %12.1f   %d %d %d %d", g.name.c_str(), g.ms, g.paints[0], g.paints[1], g.paints[2],
                        g.paints[3]);
            if (g.rssKb > 0)
                std::printf("   RSS %.1f MB", static_cast<double>(g.rssKb) / 1024.0);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    void Counters(benchmark::State& state) {
        for (const Gesture& g : table)
            state.counters[g.name] = g.ms;
    }
};

void BM_Cubes(benchmark::State& state) {
    const int n = Scaled(static_cast<int>(state.range(0)));
    const std::string path = CubesScene(n);
    if (path.empty()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    for (auto _ : state) {
        Program program;
        if (!program.Start()) {
            state.SkipWithError("no OpenGL views");
            return;
        }
        program.Open(path);
        program.ClickTab("the Nodes page", QStringLiteral("Nodes"));
        program.ClickInTree(false);
        program.ChooseEdit("Edit > Select All", QStringLiteral("Select All"));
        program.MoveDrag(3);
        program.ChooseEdit("Edit > Undo of the move", QStringLiteral("Undo"));
        program.RepaintFour();
        program.Print("cubes", n);
        program.Counters(state);
    }
}
BENCHMARK(BM_Cubes)->Name("cubes")->Arg(9000)->Arg(27000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Surfaces(benchmark::State& state) {
    const int n = Scaled(static_cast<int>(state.range(0)));
    const std::string path = SurfacesScene(n);
    if (path.empty()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    for (auto _ : state) {
        Program program;
        if (!program.Start()) {
            state.SkipWithError("no OpenGL views");
            return;
        }
        program.Open(path);
        program.ClickTab("the Nodes page", QStringLiteral("Nodes"));
        program.ClickInTree(true);
        program.ClickTab("the Transformations page", QStringLiteral("Transformations"));
        program.ClickTab("the Surfaces page", QStringLiteral("Surfaces"));
        program.ClickTab("the Transformations page again", QStringLiteral("Transformations"));
        for (int cycle = 1; cycle <= 10; ++cycle) {
            program.AddBend("Add Bend, cycle " + std::to_string(cycle));
            program.ChooseEdit("Edit > Undo, cycle " + std::to_string(cycle), QStringLiteral("Undo"));
            if (cycle == 1 || cycle == 10)
                program.table.back().rssKb = bench_process::StatusKb("VmRSS:");
        }
        program.RepaintFour();
        program.Print("one object of N one-face surfaces", n);
        program.Counters(state);
    }
}
BENCHMARK(BM_Surfaces)
    ->Name("surfaces")
    ->Arg(15000)
    ->Arg(45000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
