// Every allocation of a view or window word chosen in the main window may be the one that fails: the
// k-th allocation the program makes once the entry is clicked is made to throw std::bad_alloc, for
// every k of a small run and a seeded sample of a larger one. The word either is done (its line in
// the command history says so), to what it gives with memory, or is refused with the memory text:
// the scene saves to the bytes it saved before (it keeps the views' records), the history holds the
// same steps, the views, the bars and their menu ticks, the menu bar's entries and the open windows
// are as before the word, and the same entry chosen again does the word. The view words are chosen
// from the front view's right-button menu, the bar, docking and window words from the menu bar,
// each clicked as a user clicks it; the words that run a modal dialog are answered by a scripted
// handler that closes it, and the view switch, which no menu holds, is pressed on a key bound to it
// as a user binds one. Only the program's own allocations fail (FailingAllocations.h), and only from
// the click on the entry (or the key) on: the menus open with memory. The animation editor's words
// are chosen from its own menu bar, the editor open on a keyed track with a key picked; their keys,
// the editor's display, picks, clipboard, marks and grid are put back on a refusal. A click on a row of
// the side bar's scene tree runs no line: done, the scene selects the row's node; refused, the scene and
// the tree select what they did and the tree's caret is where it was; a click on the editor's channel tree
// is swept the same way. The press and the release of a click are delivered and refused each on its own. In
// the outliner, the script editor and the editor's grid dialog, what a user does there is swept: a node
// renamed, a line run, a step typed and OK clicked; the failing allocation is armed from that gesture on.

#include "FailingAllocations.h"

#include "app/AppTestSupport.h"
#include "app/MenuBarInput.h"

#include "app/CQorEditView.h"
#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorKeyNames.h"
#include "command/QorMenuItem.h"
#include "command/QorScriptManager.h"
#include "core/EngineTestSupport.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorConfigRecords.h"
#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorMemoryGuard.h"
#include "editors/animation/CQorEditAnimation.h"
#include "scene/QorSelectionManager.h"
#include "editors/script/CQorEditScript.h"
#include "platform/QorMemoryRoom.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/AddressLimit.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/QorMenuBuilder.h"
#include "ui/QorModalRunner.h"
#include "ui/codeedit/CQorColorEditControl.h"
#include "ui/controls/CQorMultiTreeView.h"
#include "ui/sidebar/CQorEditSideToolBarXForm.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"
#include "ui/controls/CQorNumericEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace window_word_allocation_failure {

using namespace editor_allocation_failure;

// Every k up to this many allocations, a seeded sample of this many beyond.
constexpr int64_t kEveryUpTo = 120;
constexpr int64_t kSampled = 30;

// The menu items of the bars' words (toggletoolbox … togglesidetoolbar) and of the docking switch.
constexpr std::array<int32_t, 6> kBarMenuIds = {0x1320, 0x1321, 0x1322, 0x1323, 0x1324, 0x1325};
constexpr const char* kBarWords[] = {"toggletoolbox",          "togglestatustoolbar", "togglemodelingtoolbar",
                                     "toggleanimationtoolbar", "togglestatusbar",     "togglesidetoolbar"};
constexpr int32_t kDockingMenuId = 0x1310;
// The key bound to the view switch, and its entry in the command table.
constexpr int32_t kSwitchViewsKey = 0x78; // F9
constexpr int32_t kSwitchViewsCommandId = 0x30F0;

enum class Where { kViewMenu, kMenuBar, kKey, kEditorMenu, kSceneTree, kEditorTree };

struct WordRow {
    const char* name;
    Where where;
    // The entries clicked in the front view's right-button menu, or a menu bar's title and the entries
    // down to the word's.
    QStringList path;
    // The word runs a modal dialog, which the handler closes: done, it leaves the window as it was.
    bool modal = false;
    // A line run as the editor opens, before the word (what a paste takes is copied); for a
    // window's word, once the scene is made.
    const char* setup = nullptr;
    // The keys held on a click in the scene tree.
    Qt::KeyboardModifiers keys = {};
    // After the set-up line the track itself is picked, not its key.
    bool pickTrack = false;
    // What the user does in the word's modal dialog, as a user does it, before it closes: the
    // failing allocation is armed from its last gesture on (ArmHere), not from the word's entry.
    int (*answer)(QDialog& dialog, int64_t failAt) = nullptr;
    // The line that gesture runs, how it begins: done, the command history holds it said done.
    const char* action = nullptr;
    // The line that puts the scene back after the gesture was done, where it leaves no step to undo.
    const char* putBack = nullptr;
};

void PrintTo(const WordRow& row, std::ostream* out) {
    *out << row.name;
}

// Whether what the dialog's gesture runs says it was done, as the gesture's answer tells (lines a
// script runs are not kept in the command history).
bool gAnswerDone = true;
// Whether the dialog itself gave the memory text (the script editor answers a line in its output).
bool gAnswerTold = false;

// The allocations are counted afresh from here, the fail-at-th failing: a dialog's own gesture.
void ArmHere(int64_t failAt) {
    gCount = 0;
    gFailAt = failAt;
}

// The dialog shown and made the active window, as it is when it runs.
bool Shown(QDialog& dialog) {
    return vantor_test::user::Activate(&dialog);
}

// The text of a field clicked, all of it chosen and typed over.
void TypeOver(QWidget* field, const QString& text) {
    vantor_test::user::Click(field);
    vantor_test::user::Key(field, Qt::Key_A, Qt::ControlModifier);
    vantor_test::user::Type(field, text);
}

// The outliner's Name field given another name for the selected node and Enter pressed; Escape closes it.
int RenameInOutliner(QDialog& dialog, int64_t failAt) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("Name"));
    if (name != nullptr && Shown(dialog)) {
        TypeOver(name, QStringLiteral("Crate"));
        ArmHere(failAt);
        vantor_test::user::Key(name, Qt::Key_Return);
        vantor_test::user::Key(&dialog, Qt::Key_Escape);
    }
    dialog.reject();
    return dialog.result();
}

// A line typed into the script editor and Run Script clicked; the window closed.
int RunInScriptEditor(QDialog& dialog, int64_t failAt) {
    auto* script = dynamic_cast<CQorEditScript*>(&dialog);
    if (script != nullptr && Shown(dialog)) {
        vantor_test::user::Click(script->GetEditor());
        vantor_test::user::Type(script->GetEditor(), QStringLiteral("visible false;"));
        ArmHere(failAt);
        vantor_test::user::Click(script->GetControl(CQorEditScript::kRunScript));
        const QString output = script->GetOutput()->toPlainText();
        gAnswerDone = output.contains(QStringLiteral("Result: Succeeded"));
        gAnswerTold = output.contains(QString::fromUtf8(QorMemoryRoom::kNoMemory));
    }
    dialog.reject();
    return dialog.result();
}

// The animation editor's grid dialog given another time step and OK clicked.
int SetGridStep(QDialog& dialog, int64_t failAt) {
    const QList<CQorNumericEdit*> fields = dialog.findChildren<CQorNumericEdit*>();
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (fields.isEmpty() || buttons == nullptr || !Shown(dialog)) {
        dialog.reject();
        return dialog.result();
    }
    TypeOver(fields.front(), QStringLiteral("2"));
    ArmHere(failAt);
    vantor_test::user::Click(buttons->button(QDialogButtonBox::Ok));
    return dialog.result();
}

// From the new scene's views (the front view in wireframe, default lighting, specular highlights and
// edged faces on, not frozen) and the window as it starts (every bar shown, docking off, no window open),
// each row sets another.
const WordRow kRows[] = {
    {"shading_flat", Where::kViewMenu, {"Shading", "Flat"}},
    {"shadingspecular", Where::kViewMenu, {"Shading", "Show Specular Highlights"}},
    {"shadingedgedfaces", Where::kViewMenu, {"Shading", "Show Edged Faces"}},
    {"lighting_all", Where::kViewMenu, {"Lighting", "Use All"}},
    {"viewtype_top", Where::kViewMenu, {"Select View Type", "X-Z (Top)"}},
    {"viewfreeze", Where::kViewMenu, {"Freeze View Updates", "Enable"}},
    {"toggledocking", Where::kMenuBar, {"Display", "Enable/Disable ToolBar Docking"}},
    // The six bars' words are one: a dock bar's and the status bar's (which follows its tick) stand for them.
    {"toggletoolbox", Where::kMenuBar, {"Display", "Show/Hide ToolBox"}},
    {"togglestatusbar", Where::kMenuBar, {"Display", "Show/Hide Status Bar"}},
    {"windowshader", Where::kMenuBar, {"Window", "Shader Editor..."}},
    {"windowanimation", Where::kMenuBar, {"Window", "Animation Editor..."}},
    {"windowoutliner", Where::kMenuBar, {"Window", "Outliner..."}, true},
    {"windowscript", Where::kMenuBar, {"Window", "Script Editor..."}, true},
    {"viewphotons", Where::kMenuBar, {"Rendering", "View Photon Maps..."}, true},
    // What the windows do: a node renamed in the outliner, a line run from the script editor.
    {.name = "outliner_rename",
     .where = Where::kMenuBar,
     .path = {"Window", "Outliner..."},
     .modal = true,
     .setup = "select \"Box\"",
     .answer = RenameInOutliner,
     .action = "rename"},
    {.name = "script_run",
     .where = Where::kMenuBar,
     .path = {"Window", "Script Editor..."},
     .modal = true,
     .setup = "select \"Box\"",
     .answer = RunInScriptEditor,
     // The lines a script runs keep no steps.
     .putBack = "visible true"},
    {"switchviews", Where::kKey, {}},
    // A click on the box's row in the side bar's scene tree, nothing selected before: no line, the
    // selection is the word. Plain, the press selects the row; with Ctrl, the release does.
    {"scenetree_click", Where::kSceneTree, {}},
    {"scenetree_ctrlclick", Where::kSceneTree, {}, false, nullptr, Qt::ControlModifier},
    // The animation editor's, on its track's middle key: a word of each kind of change stands for its
    // neighbours (the Keys and Tangents display choices, the smoothness, the on/off switches).
    {"anieditor_delete", Where::kEditorMenu, {"Edit", "Delete"}},
    {"anieditor_cut", Where::kEditorMenu, {"Edit", "Cut"}},
    {"anieditor_copy", Where::kEditorMenu, {"Edit", "Copy"}},
    {"anieditor_paste_behind", Where::kEditorMenu, {"Edit", "Paste (Behind)"}, false, "AniEditor.copy"},
    {"anieditor_selecteditems", Where::kEditorMenu, {"View", "Selected Items Only"}},
    {"anieditor_inactivemembers", Where::kEditorMenu, {"View", "Show Inactive Members"}},
    {"anieditor_frame_all", Where::kEditorMenu, {"View", "Frame All"}},
    {"anieditor_keys_never", Where::kEditorMenu, {"View", "Keys", "Never"}},
    {"anieditor_infinity", Where::kEditorMenu, {"View", "Infinity"}},
    {"anieditor_setupgrid_dialog", Where::kEditorMenu, {"Display", "Setup Grid..."}, true},
    {.name = "anieditor_setupgrid_step",
     .where = Where::kEditorMenu,
     .path = {"Display", "Setup Grid..."},
     .modal = true,
     .answer = SetGridStep},
    {"anieditor_horizontal_grid", Where::kEditorMenu, {"Display", "Set Horizontal Grid", "Set to 24/4"}},
    {"anieditor_preinfinity_linear", Where::kEditorMenu, {"Curves", "Pre Infinity", "Linear"}},
    {"anieditor_smoothness_low", Where::kEditorMenu, {"Curves", "Smoothness", "Low"}},
    {"anieditor_unify_tangents", Where::kEditorMenu, {"Keys", "Unify Tangents"}},
    {"anieditor_tangents_linear", Where::kEditorMenu, {"Tangents", "Linear"}},
    // A plain paste fills a track without keys: the set-up cuts the track's keys, then the track is picked.
    {"anieditor_paste", Where::kEditorMenu, {"Edit", "Paste"}, false, "AniEditor.cut", {}, true},
    {"anieditor_paste_front", Where::kEditorMenu, {"Edit", "Paste (Front)"}, false, "AniEditor.copy"},
    {"anieditor_tangents_always", Where::kEditorMenu, {"View", "Tangents", "Always"}},
    {"anieditor_tangents_activecurve", Where::kEditorMenu, {"View", "Tangents", "On Active Curve"}},
    {"anieditor_showgrid", Where::kEditorMenu, {"Display", "Show Grid"}},
    {"anieditor_showcoordinates", Where::kEditorMenu, {"Display", "Show Coordinates"}},
    {"anieditor_postinfinity_linear", Where::kEditorMenu, {"Curves", "Post Infinity", "Linear"}},
    {"anieditor_frame_selection", Where::kEditorMenu, {"View", "Frame Selection"}},
    {"anieditor_vertical_grid", Where::kEditorMenu, {"Display", "Set Vertical Grid", "Set to 10/10"}},
    // The track's keys made linear first, so that spline and flat change them.
    {"anieditor_tangents_spline", Where::kEditorMenu, {"Tangents", "Spline"}, false, "AniEditor.tangents -linear"},
    {"anieditor_tangents_flat", Where::kEditorMenu, {"Tangents", "Flat"}, false, "AniEditor.tangents -linear"},
    // A click on the transform's row in the editor's channel tree, its track selected: it alone is selected.
    {"anieditor_tree_click", Where::kEditorTree, {}},
    {"anieditor_break_tangents", Where::kEditorMenu, {"Keys", "Break Tangents"}, false, "AniEditor.tangents -unify"},
};

// As the program's application delivers events (QorGuardedApplication): every delivery is guarded
// on its own, so that an event a gesture's delivery sends (a focus change as a menu closes, a bar's
// show or resize) that runs out of memory is refused alone, what it pushed taken back and the text
// shown, while the gesture goes on. The input events are the gesture's own, guarded where it is given;
// the repaints run with no allocation failing, as in the editors' sweep.
class DeliveriesGuarded : public QObject {
public:
    explicit DeliveriesGuarded(QorHistoryManager& history) : history_(history) {}

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!gArmed || event == delivering_ || Input(event->type()))
            return false;
        QEvent* const outer = delivering_;
        delivering_ = event;
        const bool paint = Paint(event->type());
        gArmed = !paint;
        const QorMemoryGuard::Mark mark = QorMemoryGuard::MarkNow(history_);
        try {
            QCoreApplication::instance()->notify(target, event);
        } catch (const std::bad_alloc&) {
            QorMemoryGuard::Refuse(history_, mark, nullptr, true);
            QorMemoryGuard::NoteRanOut();
        }
        gArmed = true;
        delivering_ = outer;
        return true;
    }

private:
    static bool Paint(QEvent::Type type) {
        return type == QEvent::UpdateRequest || type == QEvent::Paint || type == QEvent::Expose;
    }
    static bool Input(QEvent::Type type) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }

    QorHistoryManager& history_;
    QEvent* delivering_ = nullptr;
};

// Answers the right-button menu from a timer as a user does, clicking the path's entries one by one;
// the click on the last is armed to fail the fail-at-th allocation from there on.
class ArmedPopupAnswer : public QObject {
public:
    ArmedPopupAnswer(QStringList path, int64_t failAt) : path_(std::move(path)), failAt_(failAt) {
        connect(&timer_, &QTimer::timeout, this, &ArmedPopupAnswer::Step);
        timer_.start(5);
    }
    ~ArmedPopupAnswer() override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    bool Clicked() const { return clicked_; }

private:
    void Step() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (++ticks_ > kBoundTicks || path_.isEmpty()) {
            timer_.stop();
            return;
        }
        if (menu == nullptr || !menu->isVisible() || menu == last_)
            return;
        QAction* entry = app_test::MenuActionNamed(*menu, path_.front());
        if (entry == nullptr) {
            std::fprintf(stderr, "no entry \"%s\"\n", path_.front().toUtf8().constData());
            path_.clear();
            menu->close();
            return;
        }
        last_ = menu;
        path_.pop_front();
        const QPoint at = menu->actionGeometry(entry).center();
        vantor_test::user::Move(menu, at);
        if (path_.isEmpty()) {
            timer_.stop();
            clicked_ = true;
            gCount = 0;
            gFailAt = failAt_;
            gArmed = true;
        }
        vantor_test::user::Click(menu, Qt::LeftButton, {}, at);
    }

    static constexpr int kBoundTicks = 2000;
    QStringList path_;
    int64_t failAt_;
    QTimer timer_;
    QMenu* last_ = nullptr;
    int ticks_ = 0;
    bool clicked_ = false;
};

// The whole program in its shown main window, with software views.
class QorWindowWordAllocationFailureDeathTest : public app_test::AppFixture,
                                                public testing::WithParamInterface<WordRow>,
                                                protected vantor_test::ChildChecks {
protected:
    CQorEditView* FrontView() { return Frame().GetViews()[0]; }

    // The entry chosen, its click and all it runs armed to fail the fail-at-th allocation (0: none);
    // whether the entry was there to click. What runs out past the window's own answer is refused as
    // the application refuses a gesture.
    bool Choose(int64_t failAt) {
        const WordRow& row = GetParam();
        bool clicked = false;
        gAnswerDone = true;
        gAnswerTold = false;
        QorMemoryGuard::BeginGesture();
        QorMemoryGuard::Run(Global().GetHistory(), [&] {
            struct Disarm {
                ~Disarm() { gArmed = false; }
            } disarm;
            if (row.where == Where::kKey) {
                FrontView()->setFocus();
                QCoreApplication::processEvents();
                clicked = true;
                const Armed armed(failAt);
                vantor_test::user::Key(&Frame(), Qt::Key_F9);
                return;
            }
            if (row.where == Where::kSceneTree) {
                CQorWorldTreeCtrl* tree = SceneTree();
                const QModelIndex box = tree != nullptr ? tree->ItemOfNode(BoxId()) : QModelIndex();
                if (!box.isValid())
                    return;
                tree->scrollTo(box);
                const QPoint at = tree->visualRect(box).center();
                clicked = true;
                ClickRow(*tree, at, row.keys, failAt);
                return;
            }
            if (row.where == Where::kEditorTree) {
                CQorEditAnimation* editor = Editor();
                const QModelIndex track = editor != nullptr ? XFormItem(*editor, Root()) : QModelIndex();
                if (!track.isValid())
                    return;
                CQorMultiTreeView& tree = *editor->GetTree();
                tree.scrollTo(track);
                const QPoint at = tree.visualRect(track).center();
                clicked = true;
                ClickRow(tree, at, {}, failAt);
                return;
            }
            if (row.where == Where::kViewMenu) {
                ArmedPopupAnswer answer(row.path, failAt);
                CQorEditView& view = *FrontView();
                const struct Clicked {
                    const ArmedPopupAnswer& answer;
                    bool& clicked;
                    ~Clicked() { clicked = answer.Clicked(); }
                } note{answer, clicked};
                vantor_test::user::Click(view.GetPane(), Qt::RightButton, {},
                                         QPoint(view.GetPane()->width() / 2, view.GetPane()->height() / 2));
                return;
            }
            CQorEditAnimation* editor = row.where == Where::kEditorMenu ? Editor() : nullptr;
            QMenuBar* bar = row.where == Where::kEditorMenu ? (editor != nullptr ? editor->GetMenuBar() : nullptr)
                                                            : Frame().menuBar();
            // A dialog's gesture arms itself: the entry's click only counts.
            answerFailAt_ = failAt;
            if (bar != nullptr)
                ClickThrough(*bar, row.path, row.answer != nullptr ? 0 : failAt, clicked);
        });
        gArmed = false;
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QorMemoryGuard::EndGestures();
        return clicked;
    }

    // A click on a tree's row, armed to fail the fail-at-th allocation: the press and the release are
    // delivered each on its own, as the application delivers and refuses them, so that a press refused
    // is still followed by the user's release.
    void ClickRow(CQorMultiTreeView& tree, QPoint at, Qt::KeyboardModifiers keys, int64_t failAt) {
        // Made before the arm: only the click's own allocations count.
        const std::function<void()> press = [&] {
            vantor_test::user::Press(tree.viewport(), Qt::LeftButton, keys, at);
        };
        const std::function<void()> release = [&] {
            vantor_test::user::Release(tree.viewport(), Qt::LeftButton, keys, at);
        };
        const Armed armed(failAt);
        QorMemoryGuard::Run(Global().GetHistory(), press);
        if (!QorMemoryGuard::Run(Global().GetHistory(), release))
            // QTest puts the next click past the double-click time once the release is delivered.
            QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    }

    // Opens the bar's menu of the path's title, then the submenus of its entries but the last, and
    // clicks the last armed to fail the fail-at-th allocation; clicked says whether it was there to click.
    void ClickThrough(QMenuBar& bar, const QStringList& path, int64_t failAt, bool& clicked) {
        QAction* heading = app_test::MenuActionNamed(bar, path[0]);
        if (heading == nullptr || heading->menu() == nullptr)
            return;
        QMenu* menu = heading->menu();
        vantor_test::user::Click(&bar, Qt::LeftButton, {}, bar.actionGeometry(heading).center());
        for (qsizetype i = 1; i < path.size(); ++i) {
            if (!vantor_test::user::WaitFor([menu] { return menu->isVisible(); })) {
                menu->close();
                return;
            }
            QAction* entry = app_test::MenuActionNamed(*menu, path[i]);
            const bool last = i + 1 == path.size();
            if (entry == nullptr || !entry->isEnabled() || last == (entry->menu() != nullptr)) {
                std::fprintf(stderr, "no entry \"%s\"\n", path[i].toUtf8().constData());
                menu->close();
                return;
            }
            const QPoint at = menu->actionGeometry(entry).center();
            vantor_test::user::Move(menu, at);
            if (!last) {
                vantor_test::user::Click(menu, Qt::LeftButton, {}, at);
                menu = entry->menu();
                continue;
            }
            const QPointer<QMenu> chosen(menu);
            clicked = true;
            {
                const Armed armed(failAt);
                vantor_test::user::Click(menu, Qt::LeftButton, {}, at);
            }
            vantor_test::user::WaitFor([chosen] { return chosen.isNull() || !chosen->isVisible(); });
            return;
        }
    }

    // The side bar's scene tree, and the box listed in it.
    CQorWorldTreeCtrl* SceneTree() {
        auto* page = Frame().findChild<CQorEditSideToolBarXForm*>();
        return page != nullptr ? page->GetTree() : nullptr;
    }
    int32_t BoxId() {
        const QorWorldNode* box = Global().GetWorld()->FindNodeByName(QorString("Box"), false);
        return box != nullptr ? box->GetId() : -1;
    }
    // The scene's selected nodes, and the rows the scene tree selects and its caret.
    std::string TreeShown() {
        std::string shown = "scene selection:";
        const QorSelectionManager& selection = Global().GetSelection();
        for (int32_t i = 0; i < selection.GetCount(); ++i)
            shown += " " + std::to_string(selection.GetAt(i));
        CQorWorldTreeCtrl* tree = SceneTree();
        if (tree == nullptr)
            return shown + "\nno scene tree\n";
        shown += "\nscene tree selects:";
        for (const QModelIndex& row : tree->selectionModel()->selectedRows())
            shown += " " + row.data().toString().toStdString();
        shown += "; caret " +
                 (tree->GetCaret().isValid() ? tree->GetCaret().data().toString().toStdString() : std::string("none"));
        return shown + "\n";
    }

    // The animation editor open, or null.
    CQorEditAnimation* Editor() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<CQorEditAnimation*>(top); editor != nullptr && editor->isVisible())
                return editor;
        return nullptr;
    }
    // The editor's row of the box's transform.
    static QModelIndex XFormItem(CQorEditAnimation& editor, const std::string& root) {
        const QAbstractItemModel& model = *editor.GetTree()->model();
        QModelIndex item;
        for (const std::string& text : {std::string("All"), root, std::string("Box"), std::string("XForm")}) {
            QModelIndex next;
            for (int i = 0; i < model.rowCount(item) && !next.isValid(); ++i)
                if (model.index(i, 0, item).data().toString().toStdString() == text)
                    next = model.index(i, 0, item);
            if (!next.isValid())
                return {};
            item = next;
        }
        return item;
    }
    std::string Root() { return Global().GetWorld()->GetRoot()->GetName().ToStdString(); }

    // The editor opened by its word, its transform branch open, the track's row selected and its
    // middle key picked, then the row's set-up line.
    bool OpenEditor() {
        Global().GetScriptManager().Execute(QorString("windowanimation"));
        QCoreApplication::processEvents();
        CQorEditAnimation* editor = Editor();
        if (editor == nullptr)
            return false;
        const QModelIndex xform = XFormItem(*editor, Root());
        if (!xform.isValid())
            return false;
        CQorMultiTreeView& tree = *editor->GetTree();
        for (QModelIndex at = xform; at.isValid(); at = at.parent())
            tree.expand(at);
        const QModelIndex track = tree.model()->index(0, 0, xform);
        tree.SelectItem(track);
        const QorChannelHandle channel = editor->ChannelOf(track);
        editor->Select(QorCurveView::kSelectKey, channel, 1);
        editor->Redraw();
        if (GetParam().setup != nullptr)
            Global().GetScriptManager().Execute(QorString(GetParam().setup));
        if (GetParam().pickTrack)
            editor->Select(QorCurveView::kSelectChannel, channel, -1);
        QCoreApplication::processEvents();
        return true;
    }

    // What the animation editor shows and keeps: its display and tree options, the picked track and
    // key, the clipboard, the mapping of its view, the join button, its menu's marks, the rows it
    // lists under the transform and those selected; and the editor's grid, which the program keeps.
    std::string EditorShown() {
        const QorStructGrid& grid = *Global().GetAnimationGrid();
        std::string shown = "grid " + std::to_string(grid.primaryDensity) + "/" +
                            std::to_string(grid.primarySubdivisions) + " " + std::to_string(grid.secondaryDensity) +
                            "/" + std::to_string(grid.secondarySubdivisions) + "\n";
        CQorEditAnimation* editor = Editor();
        if (editor == nullptr)
            return shown;
        const QorCurveView::Display& d = editor->GetDisplay();
        shown += "editor display: keys " + std::to_string(d.keys) + ", tangents " + std::to_string(d.tangents) +
                 ", quality " + std::to_string(d.quality) + ", infinity " + std::to_string(d.showInfinity) + ", grid " +
                 std::to_string(d.showGrid) + ", coordinates " + std::to_string(d.showCoordinates) +
                 "; selected items only " + std::to_string(editor->IsSelectedItemsOnly()) + ", inactive members " +
                 std::to_string(editor->IsShowingInactiveMembers()) + "\n";
        const QorController* active = editor->Resolve(editor->GetActiveChannel());
        shown += "editor pick: kind " + std::to_string(editor->GetSelectionKind()) + ", key " +
                 std::to_string(editor->GetActiveKey()) + ", track " +
                 (active != nullptr ? active->GetName().ToStdString() : std::string("none")) + ", clipboard " +
                 (editor->GetClipboard() != nullptr ? std::to_string(editor->GetClipboard()->GetKeyCount()) + " keys"
                                                    : std::string("empty")) +
                 ", join icon " + std::to_string(editor->GetJoinIcon()) + "\n";
        const QorCurveView& view = editor->GetView();
        shown += "editor view: " + std::to_string(view.originTime) + " " + std::to_string(view.scaleTime) + " " +
                 std::to_string(view.originValue) + " " + std::to_string(view.scaleValue) + "\n";
        shown += "editor marks:";
        for (int32_t id = 0x3100; id <= 0x3152; ++id)
            if (editor->IsMarked(id))
                shown += " " + std::to_string(id);
        const QModelIndex xform = XFormItem(*editor, Root());
        shown +=
            "\neditor rows: " + std::to_string(xform.isValid() ? editor->GetTree()->model()->rowCount(xform) : -1) +
            " under the transform; selected:";
        for (const QModelIndex& row : editor->GetTree()->selectionModel()->selectedRows())
            shown += " " + row.data().toString().toStdString();
        shown += "\n";
        return shown;
    }

    // The engine's menu item of the id, and the menu bar's entry for it.
    bool Ticked(int32_t menuId) {
        QorMenuItem* root = Global().GetMenu(0);
        const QorMenuItem* item = root != nullptr ? root->FindById(menuId) : nullptr;
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    QAction* MenuEntry(int32_t menuId) {
        for (QAction* action : Frame().menuBar()->findChildren<QAction*>())
            if (QorMenuBuilder::CommandIdOf(action) == menuId)
                return action;
        return nullptr;
    }

    // What the window shows that the words set: the views' records, each bar and its menu entry, the
    // docking switch, the menu bar's menus and their entries, and the windows open.
    std::string Shown() {
        std::string shown;
        for (int32_t i = 0; i < 4; ++i) {
            const QorViewState& v = *Global().GetViewState(i);
            shown += "view " + std::to_string(i) + ": type " + std::to_string(v.viewType) + ", shading " +
                     std::to_string(v.shadingMode) + ", lighting " + std::to_string(v.lightingMode) + ", freeze " +
                     std::to_string(v.freeze) + ", specular " + std::to_string(v.specular) + ", edged " +
                     std::to_string(v.edgedFaces) + "\n";
        }
        for (const int32_t id : kBarMenuIds) {
            const QWidget* bar = Frame().GetBar(id);
            const QAction* entry = MenuEntry(id);
            shown += "bar " + std::to_string(id) + ": shown " + std::to_string(bar != nullptr && bar->isVisible()) +
                     ", ticked " + std::to_string(Ticked(id)) + ", entry " +
                     (entry == nullptr ? std::string("none") : std::to_string(entry->isChecked())) + "\n";
        }
        const QAction* docking = MenuEntry(kDockingMenuId);
        shown += "docking: " + std::to_string(Frame().IsDockingEnabled()) + ", ticked " +
                 std::to_string(Ticked(kDockingMenuId)) + ", entry " +
                 (docking == nullptr ? std::string("none") : std::to_string(docking->isChecked())) + "\n";
        for (QAction* heading : Frame().menuBar()->actions())
            shown += "menu " + heading->text().toStdString() + ": " +
                     std::to_string(heading->menu() != nullptr ? heading->menu()->actions().size() : -1) + " entries\n";
        // The layout: one view or four, each bound to its record and the record to it.
        shown += std::string("layout: ") + (Frame().IsSingleView() ? "single" : "four") + ", central " +
                 (Frame().centralWidget() != nullptr ? Frame().centralWidget()->metaObject()->className() : "none") +
                 "\n";
        for (const CQorEditView* view : Frame().GetViews()) {
            if (view == nullptr)
                continue;
            int32_t bound = -1;
            for (int32_t i = 0; i < 4; ++i)
                if (view->GetViewState() == Global().GetViewState(i))
                    bound = i;
            shown += "pane on record " + std::to_string(bound) + ", held " +
                     std::to_string(bound >= 0 && Global().GetViewState(bound)->view == view) + ", shown " +
                     std::to_string(view->isVisible()) + "\n";
        }
        std::vector<std::string> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &Frame() && top->isVisible() && qobject_cast<QMenu*>(top) == nullptr)
                windows.push_back(top->metaObject()->className());
        std::sort(windows.begin(), windows.end());
        for (const std::string& window : windows)
            shown += "window " + window + "\n";
        return shown + EditorShown() + (GetParam().where == Where::kSceneTree ? TreeShown() : std::string());
    }

    // Whether the command history took lines since it held lines, the last the word's own, and it says
    // the word was done. A word may run lines of its own (the windows it tells to update sort the
    // tree), which the history holds before it.
    bool WordDone(int32_t lines) {
        if (GetParam().where == Where::kSceneTree)
            return Global().GetSelection().IsSelected(BoxId());
        if (GetParam().where == Where::kEditorTree) {
            CQorEditAnimation* editor = Editor();
            const QModelIndex track = editor != nullptr ? XFormItem(*editor, Root()) : QModelIndex();
            return track.isValid() && editor->GetTree()->selectionModel()->selectedRows() == QModelIndexList{track};
        }
        const QorScriptManager& scripts = Global().GetScriptManager();
        const int32_t count = scripts.GetHistoryCount();
        const QorScriptHistoryEntry* last = count > lines ? scripts.GetHistoryEntry(count - 1) : nullptr;
        if (last == nullptr || last->code != 1 || (!wordLine_.empty() && last->command.ToStdString() != wordLine_))
            return false;
        if (!gAnswerDone)
            return false;
        // The line the dialog's gesture runs, done inside the word.
        const char* action = GetParam().action;
        if (action == nullptr)
            return true;
        for (int32_t i = lines; i < count - 1; ++i)
            if (const QorScriptHistoryEntry* entry = scripts.GetHistoryEntry(i);
                entry->code == 1 && entry->command.ToStdString().rfind(action, 0) == 0)
                return true;
        return false;
    }

    // Every bar's menu entry ticked as the bar shows, and docking's as it is.
    bool ShowsWhatIsInEffect() {
        for (const int32_t id : kBarMenuIds) {
            const QWidget* bar = Frame().GetBar(id);
            const QAction* entry = MenuEntry(id);
            const bool shown = bar != nullptr && bar->isVisible();
            if (Ticked(id) != shown || entry == nullptr || entry->isChecked() != shown)
                return false;
        }
        const QAction* docking = MenuEntry(kDockingMenuId);
        return docking != nullptr && Ticked(kDockingMenuId) == Frame().IsDockingEnabled() &&
               docking->isChecked() == Frame().IsDockingEnabled();
    }

    // The steps of both lists, newest first, by what the Edit menu names them.
    std::vector<std::string> Steps() {
        std::vector<std::string> steps;
        const QorHistoryManager& history = Global().GetHistory();
        for (int i = 0; const QorHistoryRecord* record = history.GetUndoAt(i); ++i)
            steps.push_back("undo " + record->GetDescription().ToStdString());
        for (int i = 0; const QorHistoryRecord* record = history.GetRedoAt(i); ++i)
            steps.push_back("redo " + record->GetDescription().ToStdString());
        return steps;
    }

    // The views, bars and windows as they were first, put back with memory between the runs.
    void PutBack() {
        QorScriptManager& scripts = Global().GetScriptManager();
        const bool editorRow = GetParam().where == Where::kEditorMenu || GetParam().where == Where::kEditorTree;
        for (size_t i = 0; i < kBarMenuIds.size(); ++i) {
            const QWidget* bar = Frame().GetBar(kBarMenuIds[i]);
            if ((bar != nullptr && bar->isVisible()) != bars_[i])
                scripts.Execute(QorString(kBarWords[i]));
        }
        if (Frame().IsDockingEnabled() != docking_)
            scripts.Execute(QorString("toggledocking"));
        if (Frame().IsSingleView())
            scripts.Execute(QorString("switchviews"));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &Frame() && top->isVisible() && qobject_cast<QMenu*>(top) == nullptr)
                top->close();
        QCoreApplication::processEvents();
        // The views' records once the window is laid out as it was: a layout sets their sizes.
        for (int32_t i = 0; i < 4; ++i) {
            // Each record stays held by the view shown on it.
            QorViewState& state = *Global().GetViewState(i);
            auto* const view = state.view;
            state = views_[static_cast<size_t>(i)];
            state.view = view;
        }
        Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
        FrontView()->setFocus();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (GetParam().putBack != nullptr && !first_.empty() && Scene() != first_) {
            scripts.Execute(QorString(GetParam().putBack));
            Global().GetHistory().Clear();
        }
        if (editorRow || GetParam().answer != nullptr) {
            // The keys and the scene as they were, with no step left, and the editor opened anew on them.
            QorHistoryManager& history = Global().GetHistory();
            while (history.GetUndoCount() > 0)
                history.Undo();
            history.Clear();
        }
        if (editorRow) {
            *Global().GetAnimationGrid() = grid_;
            Expect(OpenEditor(), "the animation editor opens on the track");
        }
        if (GetParam().where == Where::kSceneTree) {
            // Nothing selected, in the scene and in the tree, and no caret.
            Global().GetSelection().Clear();
            if (CQorWorldTreeCtrl* tree = SceneTree()) {
                tree->SelectAll(false);
                tree->FocusItem(QModelIndex());
            }
            Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_SIDE_BAR_UPDATE, QorGlobal::kBroadcastParam, 0);
            Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
            FrontView()->setFocus();
            QCoreApplication::processEvents();
        }
        listener_->messages.clear();
    }

    // The scene's bytes with the views' matrices left out: the matrices follow the panes' sizes, which
    // the window's layout sets (the bars shown, docking), and docking switched on and off again need not
    // lay the panes out as they were.
    std::vector<uint8_t> Scene() {
        std::array<QorViewState, 4> kept;
        for (int32_t i = 0; i < 4; ++i) {
            QorViewState& view = *Global().GetViewState(i);
            kept[static_cast<size_t>(i)] = view;
            view.viewMatrix = MatrixIdentity();
            view.projectionMatrix = MatrixIdentity();
        }
        std::vector<uint8_t> bytes = engine_test::SaveScene(Global());
        for (int32_t i = 0; i < 4; ++i)
            *Global().GetViewState(i) = kept[static_cast<size_t>(i)];
        return bytes;
    }

    int Sweep() {
        const WordRow& row = GetParam();
        stage_ = std::string(row.name) + ", the run counted";
        if (!ShowMainWindow() || !vantor_test::user::Activate(&Frame()))
            return Expect(false, "the main window is shown"), 1;
        listener_ = std::make_unique<commands_test::Listener>(Global());
        deliveries_ = std::make_unique<DeliveriesGuarded>(Global().GetHistory());
        QApplication::instance()->installEventFilter(deliveries_.get());
        // A modal dialog is closed as soon as it runs, as a user closes it.
        int dialogs = 0;
        const QorModalRunner::ScopedHandler closes([this, &dialogs, &row](QDialog& dialog) {
            ++dialogs;
            if (row.answer != nullptr)
                return row.answer(dialog, answerFailAt_);
            dialog.reject();
            return dialog.result();
        });
        // The view switch on a key of its own, as the keyboard page binds one.
        engine_->GetCommandTable().Add(new QorCommand(
            QorCommand::kScopeMainWindow, 9, QorString("Switch Views"), QorString("switchviews"),
            QorKeyNames().VirtualKeyToKeyIndex(kSwitchViewsKey), false, false, false, kSwitchViewsCommandId));
        Global().GetScriptManager().Execute(QorString("create polyCube Box"));
        if (row.setup != nullptr && row.where != Where::kEditorMenu && row.where != Where::kEditorTree)
            Global().GetScriptManager().Execute(QorString(row.setup));
        if (row.where == Where::kEditorMenu || row.where == Where::kEditorTree) {
            // Three keys on the box's first transform track, the middle one picked in the editor.
            QorWorldNode* box = Global().GetWorld()->FindNodeByName(QorString("Box"), false);
            QorController* track = box != nullptr ? box->GetTransform().GetAt(0) : nullptr;
            if (!Expect(track != nullptr, "the box has a transform track"))
                return 1;
            for (const auto& [time, value] : {std::pair{0.0f, 1.0}, {10.0f, 3.0}, {20.0f, 2.0}})
                track->InsertKey(QorControllerKey(time, value));
            // As an editor that sets keys tells the window, which works out the values at the time.
            Global().GetBus().Send(QorString("Test"), QOR_MESSAGE_ANIMATION_UPDATE, QorGlobal::kBroadcastParam, 0);
            QCoreApplication::processEvents();
            grid_ = *Global().GetAnimationGrid();
        }
        Global().GetHistory().Clear();
        for (int32_t i = 0; i < 4; ++i)
            views_[static_cast<size_t>(i)] = *Global().GetViewState(i);
        for (size_t i = 0; i < kBarMenuIds.size(); ++i) {
            const QWidget* bar = Frame().GetBar(kBarMenuIds[i]);
            bars_[i] = bar != nullptr && bar->isVisible();
        }
        docking_ = Frame().IsDockingEnabled();
        PutBack();
        // The editor closed tells the window, which works out the tracks' values at the time; the scene
        // keeps them. Closed and opened once more, it is as every later put-back leaves it.
        if (row.where == Where::kEditorMenu || row.where == Where::kEditorTree)
            PutBack();
        const std::vector<uint8_t> before = Scene();
        first_ = before;
        const std::vector<std::string> steps = Steps();
        const std::string shownBefore = Shown();
        Expect(ShowsWhatIsInEffect(), "the menu bar's entries show the bars as they are:\n" + shownBefore);
        const int32_t lines = Global().GetScriptManager().GetHistoryCount();
        Expect(Choose(0), "the entry is chosen with memory");
        const int64_t total = Armed::Count();
        if (Global().GetScriptManager().GetHistoryCount() > lines)
            wordLine_ = Global()
                            .GetScriptManager()
                            .GetHistoryEntry(Global().GetScriptManager().GetHistoryCount() - 1)
                            ->command.ToStdString();
        Expect(WordDone(lines) && !Told(*listener_), "with memory, the word is done");
        const std::vector<uint8_t> done = Scene();
        const std::vector<std::string> stepsDone = Steps();
        const std::string shownDone = Shown();
        if (row.answer != nullptr)
            Expect(dialogs == 1 && (shownDone != shownBefore || done != before),
                   "the word runs its dialog, and what is done there changes what the window shows or saves");
        else if (row.modal)
            Expect(dialogs == 1 && shownDone == shownBefore, "the word runs its dialog, and closed it shows as before");
        else
            Expect(shownDone != shownBefore || done != before, "the word changes what the window shows or saves");
        Expect(total > 0, "the word allocates");
        std::vector<int64_t> ks;
        for (int64_t k = 1; k <= std::min(total, kEveryUpTo); ++k)
            ks.push_back(k);
        if (total > kEveryUpTo) {
            std::mt19937_64 random(20261218);
            std::uniform_int_distribution<int64_t> pick(kEveryUpTo + 1, total);
            for (int64_t i = 0; i < kSampled; ++i)
                ks.push_back(pick(random));
        }
        int refusals = 0;
        for (const int64_t k : ks) {
            if (!ok_)
                break;
            stage_ = std::string(row.name) + ", allocation " + std::to_string(k) + " of " + std::to_string(total) +
                     " failing";
            PutBack();
            if (!Expect(Scene() == before && Shown() == shownBefore,
                        "the window is put back as it was; the scene's first difference at " +
                            std::to_string(engine_test::FirstDifference(before, Scene())) + ", the word's at " +
                            std::to_string(engine_test::FirstDifference(before, done)) + "\n" + Shown()))
                break;
            const int32_t lines = Global().GetScriptManager().GetHistoryCount();
            const bool clicked = Choose(k);
            const std::vector<uint8_t> after = Scene();
            const std::string shownAfter = Shown();
            Expect(ShowsWhatIsInEffect(), "the menu bar's entries show the bars as they are:\n" + shownAfter);
            // The word's own answer: a line in the command history that says it was done. Done, it is
            // done whole (an event it sent may have been refused alone and said so).
            if (clicked && WordDone(lines)) {
                Expect(Steps() == stepsDone, "the word that was done leaves the steps it leaves with memory");
                Expect(after == done, "the word that was done saves as with memory; first difference at " +
                                          std::to_string(engine_test::FirstDifference(done, after)));
                Expect(shownAfter == shownDone,
                       "the word that was done shows as with memory:\n" + shownAfter + "instead of\n" + shownDone);
                continue;
            }
            ++refusals;
            Expect(Steps() == steps, "the history holds the steps it held");
            Expect(Told(*listener_) || gAnswerTold, "the refusal says memory ran out");
            Expect(after == before, "the scene saves as before the word; first difference at " +
                                        std::to_string(engine_test::FirstDifference(before, after)) + " of " +
                                        std::to_string(before.size()) + ", the word's at " +
                                        std::to_string(engine_test::FirstDifference(before, done)));
            Expect(shownAfter == shownBefore,
                   "the window shows as before the word:\n" + shownAfter + "instead of\n" + shownBefore);
            listener_->messages.clear();
            Expect(Choose(0) && !Told(*listener_), "chosen again, the word answers");
            Expect(Scene() == done && Shown() == shownDone, "chosen again, the word is done:\n" + Shown());
        }
        Expect(refusals > 0, "some failing allocation refuses the word");
        vantor_test::RemoveTestRoot();
        return ok_ ? 0 : 1;
    }

    std::unique_ptr<commands_test::Listener> listener_;
    std::unique_ptr<DeliveriesGuarded> deliveries_;
    std::array<QorViewState, 4> views_{};
    std::array<bool, kBarMenuIds.size()> bars_{};
    bool docking_ = false;
    // The word's own line in the command history, as the run with memory recorded it.
    std::string wordLine_;
    // The allocation a dialog's gesture makes fail (0: none).
    int64_t answerFailAt_ = 0;
    // The scene as the sweep begins, which a row's put-back line brings back.
    std::vector<uint8_t> first_;
    QorStructGrid grid_{};
};

TEST_P(QorWindowWordAllocationFailureDeathTest, AnyAllocationThatFailsRefusesTheWordWholeOrLeavesItDone) {
#if !defined(VANTOR_FAIL_ALLOCATIONS)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Sweep()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Words, QorWindowWordAllocationFailureDeathTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<WordRow>& info) { return std::string(info.param.name); });

} // namespace window_word_allocation_failure
