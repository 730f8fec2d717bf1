// The window words that open windows, dialogs and scene tools through the main window, the view
// layout and drawing switches, and the crash tools' history loaders, run as scripts run them
// against a main window that records what it was asked.

#include "command/QorMenuItem.h"
#include "command/QorScriptKeywords.h"
#include "command/QorScriptProcessor.h"
#include "commands/QorWindowCommands.h"
#include "commands/QorWindowWords.h"
#include "commands/WordTableTestSupport.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "scenetools/QorToolAlign.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <unistd.h>

namespace {

using namespace commands_test;

// A main window that has the windows it is told to have: modal ones run at once, single-instance
// ones stay open until closed, tool dialogs run a scripted gesture on their tool.
class HostWindow : public RecordingWindow {
public:
    QorWindowAnswer OpenWindow(int32_t wordId) override {
        // Noted before the availability check, so the list also holds requests that were turned
        // down.
        asked.push_back(wordId);
        if (available.count(wordId) == 0)
            return QorWindowAnswer::kNotAvailable;
        // Runs before the answer is returned, while the word is still waiting, which lets a test
        // look at the state as it is with the window open.
        if (onOpen)
            onOpen(wordId);
        // The entry's kind is read straight away, so ids put into "available" must belong to the
        // word table.
        const QorWindowWords::Entry* entry = QorWindowWords::Find(wordId);
        if (entry->kind == QorWindowWords::Kind::kSingleInstance) {
            // The insert fails when the id is already in the set, which stands for a window still
            // open: it is focused, not opened twice. A test closes it by erasing the id.
            if (!open.insert(wordId).second)
                return QorWindowAnswer::kFocused;
        }
        return QorWindowAnswer::kOpened;
    }
    QorWindowAnswer RunToolDialog(int32_t wordId, QorSceneTool& tool) override {
        asked.push_back(wordId);
        // Tool dialogs depend on this callback and not on "available"; without one the tool is
        // answered as having no dialog.
        if (!dialog)
            return QorWindowAnswer::kNotAvailable;
        dialog(tool);
        return QorWindowAnswer::kOpened;
    }
    void ToggleViewLayout() override { ++layoutToggles; }
    // Renders nothing: it counts the call and reports success, enough to tell a render sent to the
    // dialog from a headless one.
    bool RunRenderDialog(bool, QorReplacedFiles*) override {
        ++renders;
        return true;
    }

    // Word ids whose windows exist. Empty at the start, so each window is unavailable until a test
    // adds its id.
    std::set<int32_t> available;
    std::set<int32_t> open;
    std::vector<int32_t> asked;
    std::function<void(int32_t)> onOpen;
    std::function<void(QorSceneTool&)> dialog;
    int layoutToggles = 0;
    int renders = 0;
};

class WindowWordsTest : public WordTableFixture {
protected:
    WindowWordsTest() { handlers.SetWindow(&host); }
    // The host goes before the base class and its handlers, so they must let go of it here.
    ~WindowWordsTest() override { handlers.SetWindow(nullptr); }
    bool Ticked(int32_t menuId) const {
        const QorMenuItem* item = global.GetMenu(0)->FindById(menuId);
        return item != nullptr && item->HasFlag(QorMenuItem::kChecked);
    }
    HostWindow host;
};

TEST_F(WindowWordsTest, TestRunsOpenNothing) {
    // With a node selected, the tools' selection checks cannot be the reason why nothing opens.
    RunAll({"select Box"});
    for (const QorWindowWords::Entry& entry : QorWindowWords::kEntries) {
        SCOPED_TRACE(entry.word);
        EXPECT_TRUE(Test(entry.word).done);
    }
    for (const char* word : {"switchviews", "debugd3dtoggle", "crashloadevents", "crashloadscripts"})
        EXPECT_TRUE(Test(word).done) << word;
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(host.layoutToggles, 0);
    // The two crash loaders ask for a file when really run; a test run must not get as far as that
    // prompt.
    EXPECT_TRUE(prompts.FileRequests().empty());
}

TEST_F(WindowWordsTest, AWindowThisBuildLacksIsNamed) {
    RunAll({"select Box"});
    for (const QorWindowWords::Entry& entry : QorWindowWords::kEntries) {
        SCOPED_TRACE(entry.word);
        const Outcome outcome = Run(entry.word);
        EXPECT_FALSE(outcome.done);
        // The expected text is built from the table's own caption, so a new entry is covered
        // without touching this test.
        EXPECT_EQ(outcome.text, std::string("Window not available: ") + entry.caption);
    }
    // Both kinds of request land in one list, so the equal sizes show that windows and tool
    // dialogs alike were asked for, once per entry on average.
    EXPECT_EQ(host.asked.size(), std::size(QorWindowWords::kEntries));
    // Nothing was left behind by the tools that had no dialog.
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
}

TEST_F(WindowWordsTest, WithoutAMainWindowTheWordsSucceed) {
    handlers.SetWindow(nullptr);
    RunAll({"select Box"});
    for (const QorWindowWords::Entry& entry : QorWindowWords::kEntries)
        EXPECT_TRUE(Run(entry.word).done) << entry.word;
    EXPECT_TRUE(Run("switchviews").done);
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(WindowWordsTest, ASingleInstanceWindowIsFocusedUntilClosed) {
    // These are the ids of the three words below, in the same order.
    host.available = {48, 49, 53};
    for (const char* word : {"windowshader", "windowanimation", "setupenviorment"}) {
        SCOPED_TRACE(word);
        const int32_t id = QorScriptProcessor::LookupCommand(QorString(word));
        RunAll({word});
        // The set holds an id at most once, so this count stays 1 whether the window was opened or
        // focused; the list of requests checked at the end shows that the main window was asked on
        // each run.
        EXPECT_EQ(host.open.count(id), 1u);
        RunAll({word});
        EXPECT_EQ(host.open.count(id), 1u);
        // Closes the window, so the third run has to open it again.
        host.open.erase(id);
        RunAll({word});
        EXPECT_EQ(host.open.count(id), 1u);
    }
    EXPECT_EQ(host.asked, (std::vector<int32_t>{48, 48, 48, 49, 49, 49, 53, 53, 53}));
}

TEST_F(WindowWordsTest, TheScriptEditorAnnouncesAfterItRan) {
    host.available = {51};
    std::vector<int32_t> whileOpen;
    // Takes the messages sent up to the moment the editor runs. They must be none, since what the
    // script changes is known only once the editor has closed.
    host.onOpen = [&](int32_t) { whileOpen = Watch(); };
    listener->messages.clear();
    RunAll({"windowscript"});
    EXPECT_TRUE(whileOpen.empty());
    EXPECT_EQ(Watch(), (std::vector<int32_t>{TREE, SIDE, VIEW}));
    // Not when there was no editor to run.
    host.available.clear();
    EXPECT_FALSE(Run("windowscript").done);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
}

TEST_F(WindowWordsTest, AToolDialogsGestureIsOneUndoStep) {
    RunAll({"select Box"});
    const double before = Node("Box")->GetTransform().GetTranslate().x;
    host.dialog = [&](QorSceneTool& tool) {
        // The cast to a reference throws when the word hands over another kind of tool, so a wrong
        // tool cannot pass unnoticed.
        auto& align = dynamic_cast<QorToolAlign&>(tool);
        align.targetId = Node("Ball")->GetId();
        align.alignX = 1;
        align.sourcePoint = QorToolAlign::kPointPivot;
        align.targetPoint = QorToolAlign::kPointPivot;
        // Ball's pivot is set straight on the node, giving the alignment a known target: with both
        // points set to the pivot, Box's pivot has to end at x = 7.
        Node("Ball")->GetTransform().SetPivot(7.0, 0.0, 0.0, 1.0);
        align.Compute();
    };
    RunAll({"toolalign"});
    // However much the gesture did to the tool, the word must leave one step, so a single undo is
    // enough to put Box back.
    ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Tool Align");
    EXPECT_NEAR(Node("Box")->GetTransform().GetPivot().x, 7.0, 1e-12);
    RunAll({"undo"});
    EXPECT_EQ(Node("Box")->GetTransform().GetTranslate().x, before);
}

TEST_F(WindowWordsTest, ARefusedToolSaysWhyAndOpensNothing) {
    // A dialog is supplied so that a tool which wrongly passed its check would open, instead of
    // failing for lack of one.
    host.dialog = [](QorSceneTool&) {};
    const std::vector<std::pair<std::string, std::string>> words = {
        {"toolalign", "Selection set is empty. Please select at least one node."},
        {"toolxform", "Selection set is empty. Please select at least one node."},
        {"toolspacing", "Only a single leaf node can be selected."},
        {"toolarraycircular", "Only a single leaf node can be selected."},
        {"toolarraycubic", "Only a single leaf node can be selected."}};
    RunAll({"select -none"});
    for (const auto& [word, text] : words) {
        SCOPED_TRACE(word);
        // A refusal by message box still counts as done: the user is told why, and the script line
        // itself does not fail.
        EXPECT_TRUE(Run(word).done);
        ASSERT_FALSE(prompts.Messages().empty());
        EXPECT_EQ(prompts.Messages().back().text, text);
        EXPECT_EQ(prompts.Messages().back().icon, QorPromptIcon::kInformation);
    }
    EXPECT_TRUE(host.asked.empty());
    // Merge and Boolean let their dialogs choose.
    RunAll({"toolmerge", "toolboolean"});
    // The selection is still empty here, yet both dialogs are asked for. The list was empty just
    // before, so it holds these two requests and no other.
    EXPECT_EQ(host.asked, (std::vector<int32_t>{38, 39}));
}

TEST_F(WindowWordsTest, SwitchViewsAsksTheMainWindow) {
    RunAll({"switchviews", "switchviews"});
    EXPECT_EQ(host.layoutToggles, 2);
}

TEST_F(WindowWordsTest, TheDrawingSwitchFollowsItsTick) {
    // The starting tick is read instead of assumed; the second run must lead back to it, whichever
    // it was.
    const bool ticked = Ticked(QorWindowCommands::kD3DMenuId);
    listener->messages.clear();
    RunAll({"debugd3dtoggle"});
    EXPECT_NE(Ticked(QorWindowCommands::kD3DMenuId), ticked);
    // The tick and the program's drawing flag have to move together, since the menu shows one and
    // the drawing code asks the other.
    EXPECT_EQ(global.IsDirect3DOn(), !ticked);
    EXPECT_EQ(Watch(), std::vector<int32_t>{VIEW});
    RunAll({"debugd3dtoggle"});
    EXPECT_EQ(Ticked(QorWindowCommands::kD3DMenuId), ticked);
    EXPECT_EQ(global.IsDirect3DOn(), ticked);
    EXPECT_NE(std::count(host.menuChanges.begin(), host.menuChanges.end(), QorWindowCommands::kD3DMenuId), 0);
}

// Every word of the block, run with a main window that has every window and without one: each
// does its job or says why not; none is left unanswered.
TEST_F(WindowWordsTest, EveryWordOfTheBlockAnswers) {
    const QorScriptIdRange range = QorScriptKeywords::GetBlockRange(SystemCommands);
    // The block's bounds are pinned: 28 to 63 is 36 words, each run twice below. A change to the
    // block stops the test here, before the loop runs over other ids.
    ASSERT_EQ(range.first, 28);
    ASSERT_EQ(range.last, 63);
    // Each window is made available, so in the first pass no word can fail for want of its window.
    for (const QorWindowWords::Entry& entry : QorWindowWords::kEntries)
        host.available.insert(entry.id);
    host.dialog = [](QorSceneTool& tool) { tool.Compute(); };
    // "render" without a flag renders and keeps the parser's text, as it always has.
    const std::map<std::string, std::string> texts = {{"render", "Bool flag expected"}};
    for (const bool withWindow : {true, false}) {
        handlers.SetWindow(withWindow ? &host : nullptr);
        for (int32_t id = range.first; id <= range.last; ++id) {
            const char* word = QorScriptKeywords::GetWord(QorScriptKeywords::Commands, id);
            ASSERT_NE(word, nullptr) << id;
            SCOPED_TRACE(std::string(word) + (withWindow ? " with a window" : " headless"));
            // Selected again before each word, because the word before it may have changed the
            // selection that the tools need.
            RunAll({"select Box"});
            const Outcome outcome = Run(word);
            EXPECT_TRUE(outcome.done);
            // This is the answer given to a word that no handler took, so success alone would not
            // be enough.
            EXPECT_NE(outcome.text, kNotProcessed);
            if (const auto text = texts.find(word); text != texts.end()) {
                EXPECT_EQ(outcome.text, text->second);
            }
            // Closes the single-instance windows, so that no word finds one left open by an
            // earlier word.
            host.open.clear();
        }
    }
    // With the window the render ran in its dialog; headless without one.
    EXPECT_EQ(host.renders, 1);
    handlers.SetWindow(&host);
}

class CrashLoadersTest : public WindowWordsTest {
protected:
    // Saves a history of two events, "first" and "second", from a log of its own, so the program's
    // log stays untouched. With "truncate" the file is cut to its first 30 bytes, which makes it
    // one that cannot be loaded.
    std::string EventFile(const char* name, bool truncate) {
        QorEventManager log;
        for (const char* text : {"first", "second"})
            log.AddEvent(QorEvent(0, 0, "Test", text, ""));
        const std::string path = Path(name);
        // An EXPECT and not an ASSERT, since a fatal check can only be used in a function that
        // returns nothing.
        EXPECT_TRUE(log.Save(path));
        if (truncate) {
            EXPECT_EQ(::truncate(path.c_str(), 30), 0);
        }
        return path;
    }
    // Copies the descriptions in log order, so a later change to the log cannot alter a list taken
    // earlier.
    std::vector<std::string> Events() {
        std::vector<std::string> texts;
        for (int i = 0; i < global.GetEventLog().GetCount(); ++i)
            texts.push_back(global.GetEventLog().GetEvent(i).GetDescription().ToStdString());
        return texts;
    }
};

TEST_F(CrashLoadersTest, EventHistory) {
    const std::string good = EventFile("good.yeh", false);
    const std::string cut = EventFile("cut.yeh", true);
    global.GetEventLog().AddEvent(QorEvent(0, 0, "Test", "before", ""));
    // Cancelled: nothing changes (the word's own messages join the log after it).
    const std::vector<std::string> start = Events();
    RunAll({"crashloadevents"});
    const std::vector<std::string> cancelled = Events();
    // Checked first because the comparison below reads as many entries from the second list as the
    // first one has. Only this leading part is compared, as the run adds messages of its own
    // behind it.
    ASSERT_GE(cancelled.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), cancelled.begin()));
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "yeh");
    EXPECT_EQ(prompts.FileRequests()[0].filter, "YEH Files (*.yeh)|*.yeh|All Files (*.*)|*.*||");
    // A damaged file fails and changes nothing.
    prompts.QueuePath(cut);
    // Taken anew, since the cancelled run has already added to the log.
    const std::vector<std::string> kept = Events();
    const Outcome failed = Run("crashloadevents");
    EXPECT_FALSE(failed.done);
    EXPECT_EQ(failed.text, "The event history file could not be loaded.");
    const std::vector<std::string> after = Events();
    ASSERT_GE(after.size(), kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after.begin()));
    // A good one takes the place of everything.
    prompts.QueuePath(good);
    RunAll({"crashloadevents"});
    const std::vector<std::string> loaded = Events();
    ASSERT_GE(loaded.size(), 3u);
    // The text "before" is gone from the front: the file's two events lead, followed by the
    // loader's own message. Entries after the third are left unchecked.
    EXPECT_EQ(std::vector<std::string>(loaded.begin(), loaded.begin() + 3),
              (std::vector<std::string>{"first", "second", "EVENT LIST LOADED"}));
}

TEST_F(CrashLoadersTest, CommandHistory) {
    QorScriptManager& scripts = global.GetScriptManager();
    RunAll({"select Box", "select Ball"});
    ASSERT_TRUE(scripts.SaveHistory(QorString(Path("good.ysh").c_str())));
    ASSERT_TRUE(scripts.SaveHistory(QorString(Path("cut.ysh").c_str())));
    // Nine bytes are too few for the saved history, so this copy must be refused while the whole
    // one still loads.
    ASSERT_EQ(::truncate(Path("cut.ysh").c_str(), 9), 0);
    // The number of lines in the file, noted before further commands join the live history; the
    // final count is worked out from it.
    const int saved = scripts.GetHistoryCount();
    RunAll({"select Ball"});
    RunAll({"crashloadscripts"});
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].filter, "YSH Files (*.ysh)|*.ysh|All Files (*.*)|*.*||");
    // Taken after the cancelled run, so that run's own entry is not counted against the failed
    // load.
    const int before = scripts.GetHistoryCount();
    prompts.QueuePath(Path("cut.ysh"));
    const Outcome failed = Run("crashloadscripts");
    EXPECT_FALSE(failed.done);
    EXPECT_EQ(failed.text, "The command history file could not be loaded.");
    // Only the failed line itself joined the history.
    EXPECT_EQ(scripts.GetHistoryCount(), before + 1);
    prompts.QueuePath(Path("good.ysh"));
    RunAll({"crashloadscripts"});
    // The file's lines, then the word that loaded them.
    ASSERT_EQ(scripts.GetHistoryCount(), saved + 1);
    // Entries count from 0, so the file's last line sits at saved - 1 and the word that loaded it
    // right behind, at saved.
    EXPECT_EQ(scripts.GetHistoryEntry(saved - 1)->command.ToStdString(), "select Ball");
    EXPECT_EQ(scripts.GetHistoryEntry(saved)->command.ToStdString(), "crashloadscripts");
}

} // namespace
