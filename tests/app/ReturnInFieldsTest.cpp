// Return as a user presses it: in a file dialog it accepts the name typed, and keys that queue behind it
// change nothing the dialog answers; in a field of any window or dialog it takes the field's value and
// presses no button the window does not name its default, so no other window opens over it.

// Before any Qt header: the record names a member "slots".
#include "support/TestDisplay.h"
#include "core/QorHistoryRecord.h"

#include "app/EditorSmokeFixture.h"
#include "app/ReachabilitySweep.h"

#include "app/QorQtPrompts.h"
#include "command/QorScriptManager.h"
#include "commands/QorRenderSetupDialogModel.h"
#include "dialogs/CQorEditRenderSetup.h"
#include "dialogs/CQorEditRenderSetupPages.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"
#include "scene/QorStructGlobal.h"
#include "support/TestFiles.h"
#include "support/UserInput.h"
#include "ui/CQorEditStatusBar.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorRollupControl.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace user = vantor_test::user;
using Model = QorRenderSetupDialogModel;

class ReturnInFields : public app_test::EditorSmokeFixture {
protected:
    bool Run(const std::string& line) { return Global().GetScriptManager().Execute(QorString(line.c_str())); }

    std::string ScenesFolder() {
        return Global().GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderScenes).ToStdString();
    }
    std::string ScenePath() { return Global().GetEditingState()->GetScenePath().ToStdString(); }

    // A chord pressed in the main window with the focus in the front view, as the File menu's shortcuts are.
    void Chord(Qt::Key key) {
        QWidget* pane = Frame().GetViews()[0]->GetPane();
        ASSERT_TRUE(user::Activate(&Frame()));
        pane->setFocus(Qt::OtherFocusReason);
        user::Key(pane, key, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
};

// The tab clicked, after the tab bar's arrow has scrolled it into view where the bar is too narrow for
// all its tabs; whether its page shows.
bool ClickTab(QTabWidget& tabs, int index) {
    QTabBar* bar = tabs.tabBar();
    // A scrolling body may have taken the bar out of sight on the way down to a field.
    app_test::WriteSweep::BringIntoView(*bar);
    for (int step = 0; step < 16 && !bar->rect().contains(bar->tabRect(index)); ++step) {
        const bool right = bar->tabRect(index).right() > bar->rect().right();
        QToolButton* arrow = nullptr;
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            if (button->isVisible() && button->arrowType() == (right ? Qt::RightArrow : Qt::LeftArrow))
                arrow = button;
        if (arrow == nullptr)
            break;
        user::Click(arrow);
    }
    user::Click(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    return tabs.currentIndex() == index;
}

// --- Save As ---------------------------------------------------------------------------------------------

// The program's own file dialogs, run through the modal runner that answers them here as a user does.
class SaveAsAcceptsTheTypedName : public ReturnInFields {
protected:
    bool Ready() {
        if (!ShowActiveMainWindow(1000, 800, true))
            return false;
        // Installed once the window is up: its start-up questions keep their scripted answers.
        qtPrompts_.SetParent(&Frame());
        qtScope_ = std::make_unique<QorPromptsScope>(&qtPrompts_);
        std::filesystem::create_directories(ScenesFolder());
        return true;
    }
    void TearDown() override {
        qtScope_.reset();
        ReturnInFields::TearDown();
    }

    // The answer of a user to a file dialog: the name typed into its name field, then Return with the
    // keys after it arriving together. A completion the field offers on the way is taken with its own
    // Return first, as a user takes it.
    static QorModalRunner::Handler Typing(const char* typed, const std::vector<user::BatchKey>& after, int& asked) {
        return [typed, after, &asked](QDialog& dialog) {
            ++asked;
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (qobject_cast<QFileDialog*>(&dialog) == nullptr || name == nullptr || !user::Activate(&dialog))
                return static_cast<int>(QDialog::Rejected);
            user::Click(name);
            if (!user::WaitFor([&] { return name->hasFocus(); }))
                return static_cast<int>(QDialog::Rejected);
            user::Type(&dialog, QString::fromLatin1(typed));
            if (name->completer() != nullptr && name->completer()->popup()->isVisible())
                user::Key(name->completer()->popup(), Qt::Key_Return);
            std::vector<user::BatchKey> batch{{Qt::Key_Return, {}, QStringLiteral("\r")}};
            batch.insert(batch.end(), after.begin(), after.end());
            user::KeysInOneBatch(&dialog, batch);
            user::WaitFor([&] { return !dialog.isVisible(); });
            return dialog.result();
        };
    }

    QorQtPrompts qtPrompts_;
    std::unique_ptr<QorPromptsScope> qtScope_;
};

// Fault: the dialog's answer was read after it had closed, so keys queued behind the accepting Return
// still edited its name field: Ctrl+Z emptied it and the scene was named after the Scenes folder.
TEST_F(SaveAsAcceptsTheTypedName, KeysQueuedBehindTheReturnChangeNothing) {
    ASSERT_TRUE(Ready());
    const struct {
        const char* typed;
        std::vector<user::BatchKey> after;
    } rows[] = {
        {"abc", {{Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")}}},
        {"mno", {{Qt::Key_X, {}, QStringLiteral("x")}, {Qt::Key_Y, {}, QStringLiteral("y")}}},
        {"tuv", {{Qt::Key_Backspace}, {Qt::Key_Backspace}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        int asked = 0;
        QorModalRunner::ScopedHandler answer(Typing(row.typed, row.after, asked));
        Chord(Qt::Key_A);
        EXPECT_EQ(asked, 1);
        const std::string expected = ScenesFolder() + "/" + row.typed + ".yvf";
        EXPECT_EQ(std::filesystem::path(ScenePath()).lexically_normal(),
                  std::filesystem::path(expected).lexically_normal());
        EXPECT_TRUE(std::filesystem::is_regular_file(expected));
        EXPECT_EQ(Frame().windowTitle().toStdString(), "Vantor - " + ScenePath());
    }
}

// The open and folder pickers answer the name accepted, not what keys after the Return made of it.
TEST_F(SaveAsAcceptsTheTypedName, OpenAndFolderPickersAnswerWhatTheyAccepted) {
    ASSERT_TRUE(Ready());
    const std::string folder = ScenesFolder();
    ASSERT_TRUE(vantor_test::WriteBytes(folder + "/ghi.yvf", {'Y', 'V', 'F', '1'}));
    std::filesystem::create_directories(folder + "/jkl");
    const std::vector<user::BatchKey> after = {{Qt::Key_Backspace}, {Qt::Key_X, {}, QStringLiteral("x")}};
    std::string path;
    int asked = 0;
    {
        QorModalRunner::ScopedHandler answer(Typing("ghi.yvf", after, asked));
        QorFileRequest request;
        request.folder = folder;
        request.filter = "YVF Files (*.yvf)|*.yvf|All Files (*.*)|*.*||";
        ASSERT_TRUE(qtPrompts_.OpenFile(request, path));
        EXPECT_EQ(std::filesystem::path(path), std::filesystem::path(folder + "/ghi.yvf"));
    }
    {
        QorModalRunner::ScopedHandler answer(Typing("jkl", after, asked));
        ASSERT_TRUE(qtPrompts_.PickFolder(QorFolderRequest{"Folder", folder}, path));
        EXPECT_EQ(std::filesystem::path(path), std::filesystem::path(folder + "/jkl"));
    }
    EXPECT_EQ(asked, 2);
}

// Fault: a folder was taken as the scene's name before its save failed, so every later Ctrl+S failed too.
TEST_F(ReturnInFields, SaveAsRefusesAFolderOrAnEmptyNameAndCtrlSStillSavesWhereItSaved) {
    ASSERT_TRUE(ShowActiveMainWindow(1000, 800, true));
    std::filesystem::create_directories(ScenesFolder());
    const std::string saved = ScenesFolder() + "/kept.yvf";
    ASSERT_TRUE(Run("saveas -file \"" + saved + "\""));
    const QString title = Frame().windowTitle();
    const struct {
        std::string answer;
        const char* message;
    } rows[] = {
        {ScenesFolder(), "The file could not be saved."},
        {ScenesFolder() + "/", "The file could not be saved."},
        {"/no/such/folder/", "The file could not be saved."},
        {"", "Filename missing."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        const size_t asked = prompts_.FileRequests().size();
        prompts_.QueuePath(row.answer);
        Chord(Qt::Key_A);
        EXPECT_EQ(prompts_.FileRequests().size(), asked + 1);
        EXPECT_EQ(Frame().GetStatusBar()->GetText().toStdString(), row.message);
        EXPECT_EQ(ScenePath(), saved);
        EXPECT_EQ(Frame().windowTitle(), title);

        std::filesystem::remove(saved);
        Chord(Qt::Key_S);
        EXPECT_TRUE(std::filesystem::is_regular_file(saved));
    }
    EXPECT_TRUE(std::filesystem::is_directory(ScenesFolder()));
}

// --- Return in the fields of every window ------------------------------------------------------------------

// What must not happen when Return is pressed in a field: counted from the moment the sweep starts.
struct Openings {
    int modal = 0;
    size_t files = 0;
    size_t folders = 0;
    size_t messages = 0;
    std::set<QWidget*> windows;
};

class ReturnSweep : public ReturnInFields {
protected:
    Openings Now() {
        Openings now;
        now.modal = nested_;
        now.files = prompts_.FileRequests().size();
        now.folders = prompts_.FolderRequests().size();
        now.messages = prompts_.Messages().size();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<QMenu*>(top) == nullptr)
                now.windows.insert(top);
        return now;
    }

    // The fields a user types into: line edits that take text, and the fields of spin boxes.
    static std::vector<QLineEdit*> Fields(QWidget& root) {
        std::vector<QLineEdit*> fields;
        for (QLineEdit* edit : root.findChildren<QLineEdit*>()) {
            if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() ||
                qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr)
                continue;
            fields.push_back(edit);
        }
        return fields;
    }

    // Return in one field, after the check before it: the field keeps the focus or gives it back to the
    // window or a view as the window does, nothing opens, the window stays.
    void ReturnIn(QLineEdit& field, const std::string& where, const std::function<void()>& type = nullptr) {
        QWidget* window = field.window();
        ASSERT_TRUE(user::Activate(window)) << where;
        if (!app_test::WriteSweep::BringIntoView(field)) {
            faults_.push_back(where + ": no click reaches the field");
            return;
        }
        user::Click(&field);
        if (!user::WaitFor([&] { return field.hasFocus(); }, 10000)) {
            faults_.push_back(where + ": a click gives the field no focus");
            return;
        }
        if (type)
            type();
        else
            user::Key(&field, Qt::Key_End);
        const Openings before = Now();
        user::Key(&field, Qt::Key_Return);
        QCoreApplication::processEvents();
        const Openings after = Now();
        ++fields_;
        if (after.modal != before.modal)
            faults_.push_back(where + ": a modal dialog ran");
        if (after.files != before.files || after.folders != before.folders)
            faults_.push_back(where + ": a file or folder dialog was asked for");
        if (after.messages != before.messages)
            faults_.push_back(where + ": a message box was asked for");
        for (QWidget* top : after.windows)
            if (before.windows.count(top) == 0)
                faults_.push_back(where + ": \"" + top->windowTitle().toStdString() + "\" opened");
        if (!window->isVisible())
            faults_.push_back(where + ": the window closed");
    }

    // Every roll-up page of the window opened by its header, as a user opens them to reach their fields.
    static void OpenRollups(QWidget& window) {
        for (CQorRollupControl* rollup : window.findChildren<CQorRollupControl*>())
            for (int32_t i = 0; i < rollup->GetPageCount(); ++i)
                if (rollup->isVisible() && rollup->IsPageEnabled(i) && !rollup->IsPageExpanded(i)) {
                    rollup->ScrollToPage(i, true);
                    if (user::Reachable(rollup->GetPage(i)->button))
                        user::Click(rollup->GetPage(i)->button);
                }
    }

    // Every field of the window, on each page of each of its tab widgets and roll-ups.
    void EachField(QWidget& window, const std::string& where) {
        ++windows_;
        std::vector<QTabWidget*> tabs;
        for (QTabWidget* widget : window.findChildren<QTabWidget*>())
            if (widget->isVisible())
                tabs.push_back(widget);
        std::set<QLineEdit*> done;
        const auto sweep = [&](const std::string& at) {
            OpenRollups(window);
            // A page may be made again by what a Return commits: its old fields are gone then.
            std::vector<QPointer<QLineEdit>> fields;
            for (QLineEdit* field : Fields(window))
                fields.emplace_back(field);
            for (const QPointer<QLineEdit>& field : fields) {
                if (field == nullptr || !field->isVisible() || !done.insert(field).second)
                    continue;
                ReturnIn(*field, at + " field " + std::to_string(done.size()));
            }
        };
        sweep(where);
        for (QTabWidget* widget : tabs)
            for (int i = 0; i < widget->count(); ++i) {
                if (!widget->isTabEnabled(i))
                    continue;
                if (!ClickTab(*widget, i)) {
                    faults_.push_back(where + " / " + widget->tabText(i).toStdString() + ": the tab does not show");
                    continue;
                }
                sweep(where + " / " + widget->tabText(i).toStdString());
            }
    }

    // The modal dialogs answer here: the outermost is swept, any opened from inside it is a fault.
    QorModalRunner::Handler Sweeping(const std::string& where) {
        return [this, where](QDialog& dialog) {
            if (inside_) {
                ++nested_;
                dialog.reject();
                return dialog.result();
            }
            inside_ = true;
            if (user::Activate(&dialog))
                EachField(dialog, where);
            else
                faults_.push_back(where + ": the dialog does not show");
            inside_ = false;
            dialog.reject();
            return dialog.result();
        };
    }

    void TearDown() override {
        std::printf("Return sweep: %d windows, %d fields\n", windows_, fields_);
        std::string faults;
        for (const std::string& fault : faults_)
            faults += "\n  " + fault;
        EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults:" << faults;
        ReturnInFields::TearDown();
    }

    int windows_ = 0;
    int fields_ = 0;
    int nested_ = 0;
    bool inside_ = false;
    std::vector<std::string> faults_;
};

// The value behind a render setup field, when the page binds it to a number.
std::optional<double> SetupValue(const Model& model, Model::Page page, int32_t id) {
    if (page <= Model::kOptions) {
        for (const QorSetupBinding& binding : Model::Bindings(page))
            if (binding.id == id && binding.kind != QorSetupControl::kCheck)
                return binding.get(model.GetSettings());
        return std::nullopt;
    }
    if (page == Model::kFinalGather) {
        const QorGlobalMap& map = model.GetGlobalMap();
        for (const QorGatherBinding& binding : Model::GatherBindings())
            if (binding.id == id && binding.integer != nullptr)
                return map.*binding.integer;
            else if (binding.id == id && binding.real != nullptr)
                return map.*binding.real;
        return std::nullopt;
    }
    const QorPhotonMap& map = model.GetMap(page);
    const int column = page - Model::kGlobalMap;
    for (const QorMapBinding& binding : Model::MapBindings())
        if (binding.ids[column] == id && binding.integer != nullptr)
            return map.*binding.integer;
        else if (binding.ids[column] == id && binding.real != nullptr)
            return map.*binding.real;
    return std::nullopt;
}

// Fault: the Render Setup's first push button was its default, so Return in "Start Frame" opened "Load
// Configuration..." over it. Each number field takes another value with Return and shows what it holds.
TEST_F(ReturnSweep, EachRenderSetupFieldTakesItsValueAndTheDialogStaysOnTop) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 800, true));
    int taken = 0;
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        if (inside_) {
            ++nested_;
            dialog.reject();
            return dialog.result();
        }
        inside_ = true;
        auto* setup = dynamic_cast<CQorEditRenderSetup*>(&dialog);
        if (setup == nullptr || !user::Activate(&dialog)) {
            faults_.push_back("no render setup dialog");
            inside_ = false;
            return static_cast<int>(QDialog::Rejected);
        }
        ++windows_;
        QTabWidget* tabs = setup->GetTabs();
        for (int index = 0; index < Model::kPageCount; ++index) {
            const auto page = static_cast<Model::Page>(index);
            CQorEditRenderSetupPage* shown = setup->GetPage(page);
            if (!ClickTab(*tabs, index) || tabs->currentWidget() != shown) {
                faults_.push_back(std::string(Model::kPageCaptions[index]) + ": the tab does not show its page");
                continue;
            }
            for (QLineEdit* field : Fields(*shown)) {
                const int32_t id = field->property("controlId").toInt();
                const std::string where = std::string(Model::kPageCaptions[index]) + " #" + std::to_string(id);
                const std::optional<double> held = SetupValue(setup->GetModel(), page, id);
                if (!held) {
                    ReturnIn(*field, where);
                    continue;
                }
                // One up, or one down where one up lies beyond the field's limit.
                const bool whole = std::floor(*held) == *held;
                const double step = whole ? 1.0 : 0.125;
                double typed = *held + step;
                ReturnIn(*field, where, [&] {
                    user::Key(field, Qt::Key_A, Qt::ControlModifier);
                    user::Type(field, QString::number(typed, 'g', 12));
                });
                std::optional<double> now = SetupValue(setup->GetModel(), page, id);
                if (now && *now == *held) {
                    typed = *held - step;
                    ReturnIn(*field, where + " (down)", [&] {
                        user::Key(field, Qt::Key_A, Qt::ControlModifier);
                        user::Type(field, QString::number(typed, 'g', 12));
                    });
                    now = SetupValue(setup->GetModel(), page, id);
                }
                ++taken;
                if (!now || *now != typed)
                    faults_.push_back(where + ": typed " + std::to_string(typed) + ", holds " +
                                      std::to_string(now.value_or(NAN)));
                if (field->text().toDouble() != now.value_or(NAN))
                    faults_.push_back(where + ": shows " + field->text().toStdString());
                if (!dialog.isActiveWindow())
                    faults_.push_back(where + ": the dialog is no longer on top");
            }
        }
        inside_ = false;
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(Run("setuprender"));
    EXPECT_EQ(windows_, 1);
    // Start Frame, End Frame and By Frame among them.
    EXPECT_GE(taken, 40);
}

// The main window with each side-bar page, a box's parameters and a light's on the Transformations page.
TEST_F(ReturnSweep, TheMainWindowAndItsPages) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 800, true));
    QorModalRunner::ScopedHandler answer(Sweeping("a modal dialog from the main window"));
    for (const char* made : {"create polyCube Box", "create lightSpot Lamp"}) {
        SCOPED_TRACE(made);
        ASSERT_TRUE(Run(made));
        for (int page = 0; page < 7; ++page) {
            ASSERT_NE(ShowTab(page), nullptr) << page;
            EachField(Frame(), std::string(made) + ", side bar page " + std::to_string(page));
        }
    }
    EXPECT_GE(fields_, 40);
}

// Return on a push button that has the focus still presses it; the button does not become the dialog's
// default by it, so Return in a field afterwards presses nothing.
TEST_F(ReturnSweep, AFocusedButtonTakesReturnAndStaysNoDefault) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 800, true));
    QorModalRunner::ScopedHandler answer([&](QDialog& dialog) {
        auto* setup = dynamic_cast<CQorEditRenderSetup*>(&dialog);
        if (setup == nullptr || !user::Activate(&dialog))
            return static_cast<int>(QDialog::Rejected);
        QPushButton* load = nullptr;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Load Configuration..."))
                load = button;
        if (load == nullptr)
            return static_cast<int>(QDialog::Rejected);
        // A click asks once; Return on the button, which has the focus now, asks again.
        const size_t asked = prompts_.FileRequests().size();
        user::Click(load);
        EXPECT_TRUE(load->hasFocus());
        user::Key(load, Qt::Key_Return);
        EXPECT_EQ(prompts_.FileRequests().size(), asked + 2);
        QLineEdit* start = nullptr;
        for (QLineEdit* field : setup->GetPage(Model::kFileOutput)->findChildren<QLineEdit*>())
            if (field->property("controlId").toInt() == 1085)
                start = field;
        if (start != nullptr)
            ReturnIn(*start, "Start Frame after a click on Load Configuration...");
        EXPECT_NE(start, nullptr);
        return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_TRUE(Run("setuprender"));
    EXPECT_EQ(fields_, 1);
}

// The windows the words open: the modal ones answered by the sweep, the others swept as they show.
TEST_F(ReturnSweep, EveryWindowTheWordsOpen) {
    ASSERT_TRUE(ShowActiveMainWindow(1280, 800, true));
    ASSERT_TRUE(Run("create polyCube First"));
    ASSERT_TRUE(Run("create polyCube Second"));
    for (const char* word : {"setupenviorment", "parameters", "viewphotons", "windowscript", "windowoutliner",
                             "recentcommands", "about", "debugnodes", "debugevents", "debugscript", "debugprofiler",
                             "setuppreferences", "windowanimation", "windowshader"}) {
        SCOPED_TRACE(word);
        Global().GetSelection().Clear();
        ASSERT_TRUE(Run("select First"));
        const Openings before = Now();
        QorModalRunner::ScopedHandler answer(Sweeping(word));
        ASSERT_TRUE(Run(word));
        std::vector<QPointer<QWidget>> shown;
        for (QWidget* top : Now().windows)
            if (before.windows.count(top) == 0)
                shown.emplace_back(top);
        for (const QPointer<QWidget>& top : shown) {
            if (top == nullptr)
                continue;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(top, vantor_test::kWindowWaitMs));
            EachField(*top, word);
            if (top != nullptr)
                top->close();
        }
    }
    // The scene tool dialogs of the menu: those for one object, then those for several.
    app_test::EachSceneToolEntry(
        [this](const char* selection) {
            Global().GetSelection().Clear();
            ASSERT_TRUE(Run(selection));
        },
        [this](int32_t id) {
            QorModalRunner::ScopedHandler answer(Sweeping("menu entry " + std::to_string(id)));
            EXPECT_TRUE(Frame().RunMenuCommand(id)) << id;
        });
    EXPECT_GE(windows_, 20);
    EXPECT_GE(fields_, 40);
}

} // namespace
