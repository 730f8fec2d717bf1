/*
 * Drives the keyboard manager through KeyDown and KeyUp and checks who gets a key, whether it
 * counts as consumed and what runs because of it. The fixture wires the manager to a message bus,
 * a key state over scripted keys, a command table and a script manager, so a key can be followed
 * from the shortcut lookup to the handler that records the command. Test dialogs register as
 * clients and are found by their window handle. The last tests cover how clients join, move
 * between managers and leave when they are destroyed.
 */
#include "command/ScriptTestSupport.h"
#include "command/ScriptedKeys.h"
#include "command/QorKeyboardManager.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorKeyNames.h"
#include "command/QorKeyState.h"
#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptProcessor.h"
#include "core/QorMessageManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Codes as KeyDown receives them. Shift, Ctrl and Alt are the generic codes here, while the
// modifier queries of the key state read the codes of the left and right keys, so a test that
// holds Ctrl puts 162 or 163 into keys.down.
constexpr int32_t kEscape = 27;
constexpr int32_t kShift = 16;
constexpr int32_t kCtrl = 17;
constexpr int32_t kAlt = 18;
constexpr int32_t kKeyA = 'A';
constexpr int32_t kKeyO = 'O';

// The status bar: texts and kinds of the posted pairs.
class StatusRecorder : public QorMessageClient {
public:
    // A status line arrives as two messages: the text, kept in pending_, then the kind, which
    // completes the pair. A key-down of A is recorded as "65/2". Both values are copied during the
    // call, so no pointer into the message is kept.
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        // With the lowest bit of param clear, the message is left alone and data is not cast.
        if ((param & 1) == 0)
            return 0;
        if (id == QOR_MESSAGE_STATUS_INFO)
            pending_ = reinterpret_cast<const QorString*>(data)->ToStdString();
        if (id == QOR_MESSAGE_STATUS_STATUS)
            posted.push_back(pending_ + "/" + std::to_string(*reinterpret_cast<const int32_t*>(data)));
        return 1;
    }
    QorString GetClientName() const override { return QorString("CQorEditStatusBar"); }
    std::vector<std::string> posted;

private:
    std::string pending_;
};

// A dialog that takes keys first; it answers as the test tells it and remembers what it got.
class TestClient : public QorKeyboardClient {
public:
    // Keeps the pointer and makes no copy, so the name must outlive the client; the tests pass
    // string literals.
    explicit TestClient(const char* name) : name_(name) {}
    // Records the code whatever the answer is, so a test can tell a key that was offered and
    // refused from one that never arrived.
    bool ProcessKeyDown(int32_t code) override {
        downs.push_back(code);
        return answer;
    }
    bool ProcessKeyUp(int32_t code) override {
        ups.push_back(code);
        return answer;
    }
    // The object's own address serves as the handle, which makes it unique among living clients.
    QorWindowHandle GetWindowHandle() const override { return this; }
    void GetClientName(QorString& name) const override { name = name_; }

    // The dialog as the caller of KeyDown would describe it. The class name is the same for every
    // test client, so only the handle can tell two of them apart.
    QorKeyDialog Dialog() const { return QorKeyDialog{GetWindowHandle(), QorString("CQorAnimationEditor")}; }

    bool answer = true;
    std::vector<int32_t> downs;
    std::vector<int32_t> ups;

private:
    const char* name_;
};

// Command entries store a key index and not a virtual-key code. 'O' is 0x4F, 14 after 'A' at index
// 24, and gives 38; a code the table lacks gives 0, the entry for no key.
int32_t KeyIndex(int32_t code) {
    return QorKeyNames().VirtualKeyToKeyIndex(code);
}

// The keyboard manager wired as the engine wires it: bus with a status bar, key state over scripted
// keys, an empty command table and the command manager with a handler that records each command.
class KeyboardTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so bus, state, table and scripts exist
    // before keyboard takes their addresses, and they are destroyed after it. Moving keyboard up
    // in the class would break that.
    KeyboardTest() : table(false), processor(&bus), scripts(processor, &bus), keyboard(&bus, &state, &table, &scripts) {
        // The cancel flag is the engine's one flag: an Escape of an earlier test must not show here.
        state.ClearCancelFlag();
        bus.AddClient(&status);
        state.SetInput(&keys);
        // The id is recorded before onCommand runs, so it is in ran even if the hook changes the
        // table while the command is still executing.
        handler.handle = [this](QorScriptContext& context, int32_t id) {
            ran.push_back(id);
            // Empty unless a test sets it, and calling an empty std::function throws.
            if (onCommand)
                onCommand();
            return 1;
        };
        // One handler serves every block, so a command is recorded whichever block it belongs to.
        for (int32_t block = 0; block < HandlerBlockCount; ++block)
            processor.SetCommandHandler(static_cast<QorScriptHandlerBlock>(block), &handler);
    }
    // status is declared after bus and so is destroyed before it; leaving here ends the
    // registration while both still exist.
    ~KeyboardTest() override { bus.RemoveClient(&status); }

    // The flags follow the order Ctrl, Alt, Shift. The id names the entry in the table, for
    // RemoveById, and is not what the handler records: the entry 0x1001 with the line "open
    // -confirm -dialog" shows up in ran as Id("open").
    void AddShortcut(int32_t scope, int32_t code, bool ctrl, bool alt, bool shift, const char* line, int32_t id) {
        table.Add(
            new QorCommand(scope, 1, QorString("Shortcut"), QorString(line), KeyIndex(code), ctrl, alt, shift, id));
    }

    static int32_t Id(const char* word) { return QorScriptProcessor::LookupCommand(QorString(word)); }

    QorMessageManager bus;
    StatusRecorder status;
    key_test::ScriptedKeys keys;
    QorKeyState state;
    QorCommandTable table;
    QorScriptProcessor processor;
    QorScriptManager scripts;
    QorKeyboardManager keyboard;
    script_test::ScriptedHandler handler;
    std::vector<int32_t> ran;
    std::function<void()> onCommand;
};

// ---- Which keys are consumed ------------------------------------------------------------------

enum class Place { View, TextField, ClientDialog, OtherDialog, TextFieldInClientDialog };

// One key pressed and released in one place. The place decides which dialog is passed and whether
// a text field has the focus: View sets neither, TextFieldInClientDialog sets both.
struct KeyboardCase {
    const char* name;
    Place place;
    int32_t code;
    bool clientAnswer;
    bool down; // consumed on key-down
    bool up;   // consumed on key-up
    bool clientGetsDown;
};

const KeyboardCase kKeyboardCases[] = {
    // Outside every dialog every key is consumed but Shift and Ctrl; Alt is not exempt.
    {"LetterInView", Place::View, kKeyA, false, true, true, false},
    {"ShiftInView", Place::View, kShift, false, false, false, false},
    {"CtrlInView", Place::View, kCtrl, false, false, false, false},
    {"AltInView", Place::View, kAlt, false, true, true, false},
    {"EscapeInView", Place::View, kEscape, false, true, true, false},
    // A text field keeps its key-downs; its key-ups are consumed outside dialogs.
    {"LetterInTextField", Place::TextField, kKeyA, false, false, true, false},
    {"EscapeInTextField", Place::TextField, kEscape, false, true, true, false},
    // A client dialog's answer counts, except for Shift and Ctrl.
    {"LetterTakenByClient", Place::ClientDialog, kKeyA, true, true, true, true},
    {"LetterLeftByClient", Place::ClientDialog, kKeyA, false, false, false, true},
    {"ShiftTakenByClient", Place::ClientDialog, kShift, true, false, false, true},
    {"CtrlTakenByClient", Place::ClientDialog, kCtrl, true, false, false, true},
    // Escape raises the cancel flag everywhere but is left to a dialog, which closes on it.
    {"EscapeInClient", Place::ClientDialog, kEscape, false, false, false, false},
    {"TextFieldInClientKeepsItsKey", Place::TextFieldInClientDialog, kKeyA, true, false, true, false},
    // A dialog that is no client consumes nothing.
    {"LetterInOtherDialog", Place::OtherDialog, kKeyA, true, false, false, false},
    {"AltInOtherDialog", Place::OtherDialog, kAlt, true, false, false, false},
    {"EscapeInOtherDialog", Place::OtherDialog, kEscape, true, false, false, false},
};

// Adds the parameter to the fixture through WithParamInterface, so KeyboardTest itself stays
// usable for plain TEST_F tests.
class KeyConsumption : public KeyboardTest, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyConsumption, DownAndUp) {
    const KeyboardCase& c = GetParam();
    TestClient client("AnimationEditor");
    client.answer = c.clientAnswer;
    keyboard.AddClient(&client);
    // The address of keys is borrowed as a handle that no client has, which makes this a dialog
    // the manager cannot match.
    const QorKeyDialog other{reinterpret_cast<QorWindowHandle>(&keys), QorString("CQorPreferencesDialog")};
    const QorKeyDialog mine = client.Dialog();
    // Null stands for a key pressed outside every dialog.
    const QorKeyDialog* dialog = nullptr;
    if (c.place == Place::ClientDialog || c.place == Place::TextFieldInClientDialog)
        dialog = &mine;
    if (c.place == Place::OtherDialog)
        dialog = &other;
    keys.textFocus = c.place == Place::TextField || c.place == Place::TextFieldInClientDialog;

    EXPECT_EQ(keyboard.KeyDown(dialog, c.code), c.down);
    EXPECT_EQ(keyboard.KeyUp(dialog, c.code), c.up);
    // The client is registered in every case, also for the view and the other dialog, so a count
    // of 0 means the manager held the key back and not that nobody was there to take it.
    EXPECT_EQ(client.downs.size(), c.clientGetsDown ? 1u : 0u);
    EXPECT_EQ(state.IsCancelRequested(), c.code == kEscape);
    EXPECT_TRUE(ran.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyConsumption, ::testing::ValuesIn(kKeyboardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text is the code in decimal and the kind is 2. Shift in a client dialog is shown although it
// is not consumed, and so is a key pressed with the focus in a text field. The two key-ups at the
// end add no entry.
TEST_F(KeyboardTest, EveryKeyDownShowsItsCodeAndKeyUpsShowNothing) {
    TestClient client("AnimationEditor");
    keyboard.AddClient(&client);
    const QorKeyDialog dialog = client.Dialog();
    keyboard.KeyDown(nullptr, kKeyA);
    keyboard.KeyDown(&dialog, kShift);
    keys.textFocus = true;
    keyboard.KeyDown(nullptr, kEscape);
    keyboard.KeyUp(nullptr, kKeyA);
    keyboard.KeyUp(&dialog, kKeyA);
    EXPECT_EQ(status.posted, (std::vector<std::string>{"65/2", "16/2", "27/2"}));
}

// Covers both directions: a key-up alone must not raise the flag, and once a key-down has raised
// it, neither another key nor the key-up may lower it.
TEST_F(KeyboardTest, KeyUpOfEscapeLeavesTheCancelFlagAlone) {
    keyboard.KeyUp(nullptr, kEscape);
    EXPECT_FALSE(state.IsCancelRequested());
    keyboard.KeyDown(nullptr, kEscape);
    keyboard.KeyDown(nullptr, kKeyA);
    keyboard.KeyUp(nullptr, kEscape);
    // Nothing but a long operation clears it.
    EXPECT_TRUE(state.IsCancelRequested());
}

// ---- Shortcuts --------------------------------------------------------------------------------

TEST_F(KeyboardTest, CtrlORunsItsEntryOnceOnKeyDown) {
    // KeyDown gets only the code of O. That Ctrl is held comes from the key state, which reads
    // 162, the left Ctrl key, from the scripted keys.
    AddShortcut(QorCommand::kScopeMainWindow, kKeyO, true, false, false, "open -confirm -dialog", 0x1001);
    keys.down = {162};
    EXPECT_TRUE(keyboard.KeyDown(nullptr, kKeyO));
    EXPECT_TRUE(keyboard.KeyUp(nullptr, kKeyO));
    // A single id after both calls shows that the key-up is consumed without running the shortcut
    // again.
    EXPECT_EQ(ran, (std::vector<int32_t>{Id("open")}));
    // Through the command manager's front door: recorded and "Ready" posted.
    ASSERT_EQ(scripts.GetHistoryCount(), 1);
    EXPECT_EQ(scripts.GetHistoryEntry(0)->command.ToStdString(), "open -confirm -dialog");
    // Only the last entry is compared, because the key-down has also posted the code of O, 79,
    // before the command ran.
    EXPECT_EQ(status.posted.back(), "Ready/0");
}

// The codes in down are those of the single keys: 160 and 161 for left and right Shift, 162 and
// 163 for Ctrl, 164 and 165 for Alt.
struct ShortcutCase {
    const char* name;
    std::set<int32_t> down;
    bool ctrl, alt, shift; // the entry's modifiers
    bool runs;
};

// The match is exact both ways. CtrlNeededButUp fails for a modifier too few, CtrlDownButNotWanted
// and AltShiftWithCtrlToo for one too many. Either side satisfies the entry, as RightCtrl shows
// with 163.
const ShortcutCase kShortcutCases[] = {
    {"PlainKey", {}, false, false, false, true},
    {"CtrlNeededButUp", {}, true, false, false, false},
    {"CtrlDownButNotWanted", {163}, false, false, false, false},
    {"RightCtrl", {163}, true, false, false, true},
    {"AltShift", {164, 161}, false, true, true, true},
    {"AltShiftWithCtrlToo", {164, 161, 162}, false, true, true, false},
    {"CtrlAltShift", {162, 165, 160}, true, true, true, true},
};

class ShortcutLookup : public KeyboardTest, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutLookup, ModifiersMustMatchExactly) {
    const ShortcutCase& c = GetParam();
    AddShortcut(QorCommand::kScopeMainWindow, kKeyO, c.ctrl, c.alt, c.shift, "undo", 0x1002);
    keys.down = c.down;
    EXPECT_TRUE(keyboard.KeyDown(nullptr, kKeyO)); // consumed whether or not it matched
    EXPECT_EQ(ran.size(), c.runs ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortcutLookup, ::testing::ValuesIn(kShortcutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, AnimationEditorShortcutsAreNotFoundOutsideIt) {
    AddShortcut(QorCommand::kScopeAnimationEditor, kKeyA, false, false, false, "undo", 0x3001);
    EXPECT_TRUE(keyboard.KeyDown(nullptr, kKeyA));
    EXPECT_TRUE(ran.empty());
    // The animation editor's entry for the same key was added first. That this one still runs
    // shows that the lookup passes over entries of the wrong scope and does not stop at the first
    // one with a matching key.
    AddShortcut(QorCommand::kScopeMainWindow, kKeyA, false, false, false, "redo", 0x1003);
    keyboard.KeyDown(nullptr, kKeyA);
    EXPECT_EQ(ran, (std::vector<int32_t>{Id("redo")}));
}

TEST_F(KeyboardTest, NoShortcutRunsInsideADialogOrATextField) {
    AddShortcut(QorCommand::kScopeMainWindow, kKeyA, false, false, false, "undo", 0x1004);
    TestClient client("AnimationEditor");
    // The client refuses the key, and even a refused key must not go on to the shortcuts.
    client.answer = false;
    keyboard.AddClient(&client);
    const QorKeyDialog mine = client.Dialog();
    const QorKeyDialog other{reinterpret_cast<QorWindowHandle>(&keys), QorString("CQorPreferencesDialog")};
    keyboard.KeyDown(&mine, kKeyA);
    keyboard.KeyDown(&other, kKeyA);
    keys.textFocus = true;
    keyboard.KeyDown(nullptr, kKeyA);
    EXPECT_TRUE(ran.empty());
}

// A chord the focused field leaves runs its shortcut as from a view, also from a field of a dialog
// that takes no keys itself; a dialog that does gets it; what the field keeps stays with it.
struct FieldChordCase {
    // consumed, runs and clientGets are the expected results. Kept by the field means all three
    // are false, so the key is left to reach the field; a chord the field leaves goes either to
    // the command or to the client, never to both.
    const char* name;
    Place place;
    bool fieldLeaves;
    bool consumed;
    bool runs;
    bool clientGets;
};

const FieldChordCase kFieldChordCases[] = {
    {"KeptByTheField", Place::TextField, false, false, false, false},
    {"LeftOutsideEveryDialog", Place::TextField, true, true, true, false},
    {"LeftInADialogWithoutClient", Place::OtherDialog, true, true, true, false},
    {"LeftInAClientDialog", Place::TextFieldInClientDialog, true, true, false, true},
    {"KeptInAClientDialog", Place::TextFieldInClientDialog, false, false, false, false},
};

class FieldChords : public KeyboardTest, public ::testing::WithParamInterface<FieldChordCase> {};

TEST_P(FieldChords, CtrlS) {
    const FieldChordCase& c = GetParam();
    AddShortcut(QorCommand::kScopeMainWindow, 'S', true, false, false, "save", 0x1002);
    TestClient client("AnimationEditor");
    keyboard.AddClient(&client);
    const QorKeyDialog other{reinterpret_cast<QorWindowHandle>(&keys), QorString("CQorEditSideToolBarXForm")};
    const QorKeyDialog mine = client.Dialog();
    const QorKeyDialog* dialog = c.place == Place::OtherDialog               ? &other
                                 : c.place == Place::TextFieldInClientDialog ? &mine
                                                                             : nullptr;
    // The focus is in a text field in every case here, also for OtherDialog, which in
    // KeyConsumption has none. The place only selects the dialog.
    keys.textFocus = true;
    keys.down = {162};
    if (c.fieldLeaves)
        keys.fieldLeaves = {'S'};
    EXPECT_EQ(keyboard.KeyDown(dialog, 'S'), c.consumed);
    EXPECT_EQ(ran.size(), c.runs ? 1u : 0u);
    EXPECT_EQ(client.downs.size(), c.clientGets ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldChords, ::testing::ValuesIn(kFieldChordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A command may change the table its shortcut came from; the line was copied before it ran.
TEST_F(KeyboardTest, AShortcutThatRemovesItsOwnEntryRunsSafely) {
    AddShortcut(QorCommand::kScopeMainWindow, kKeyA, false, false, false, "undo", 0x1005);
    // Runs inside the handler, while KeyDown has not returned yet, so the entry is gone before the
    // command has finished.
    onCommand = [this] { table.RemoveById(0x1005); };
    EXPECT_TRUE(keyboard.KeyDown(nullptr, kKeyA));
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(scripts.GetHistoryEntry(0)->command.ToStdString(), "undo");
}

// The manager is given no bus, key state, command table or script manager. The answers must still
// be those for a key in a view: A and Escape are consumed, Ctrl is not.
TEST(QorKeyboardManager, UnwiredItStillDecides) {
    QorKeyboardManager keyboard;
    EXPECT_TRUE(keyboard.KeyDown(nullptr, kEscape));
    EXPECT_TRUE(keyboard.KeyDown(nullptr, kKeyA));
    EXPECT_FALSE(keyboard.KeyDown(nullptr, kCtrl));
    EXPECT_TRUE(keyboard.KeyUp(nullptr, kKeyA));
}

// ---- Clients ----------------------------------------------------------------------------------

TEST_F(KeyboardTest, OnlyTheClientOfTheDialogGetsTheKey) {
    TestClient first("First");
    TestClient second("Second");
    keyboard.AddClient(&first);
    keyboard.AddClient(&second);
    const QorKeyDialog dialog = second.Dialog();
    EXPECT_TRUE(keyboard.KeyDown(&dialog, kKeyA));
    EXPECT_TRUE(keyboard.KeyUp(&dialog, kKeyA));
    EXPECT_TRUE(first.downs.empty());
    EXPECT_EQ(second.downs, (std::vector<int32_t>{kKeyA}));
    EXPECT_EQ(second.ups, (std::vector<int32_t>{kKeyA}));
}

// Adding the same client twice to one manager gives two registrations. One RemoveClient has to
// take out both, since a leftover one would go on receiving keys.
TEST_F(KeyboardTest, RemoveClientUnlinksEveryOccurrence) {
    TestClient client("AnimationEditor");
    keyboard.AddClient(&client);
    keyboard.AddClient(&client);
    EXPECT_EQ(keyboard.GetClientCount(), 2);
    keyboard.RemoveClient(&client);
    EXPECT_EQ(keyboard.GetClientCount(), 0);
    const QorKeyDialog dialog = client.Dialog();
    // The handle now matches no client, so the dialog is treated like any other that takes no keys
    // and the key is not consumed.
    EXPECT_FALSE(keyboard.KeyDown(&dialog, kKeyA));
    EXPECT_TRUE(client.downs.empty());
}

// A dialog destroyed without leaving would be called through a dangling pointer on the next key.
TEST_F(KeyboardTest, AClientLeavesWhenItIsDestroyed) {
    // Declared outside the block so that the handle survives the client. Afterwards it holds the
    // address of a destroyed object and is good only for comparison.
    QorKeyDialog dialog;
    {
        TestClient client("AnimationEditor");
        keyboard.AddClient(&client);
        dialog = client.Dialog();
        EXPECT_EQ(keyboard.GetClientCount(), 1);
    }
    EXPECT_EQ(keyboard.GetClientCount(), 0);
    EXPECT_FALSE(keyboard.KeyDown(&dialog, kKeyA));
    EXPECT_FALSE(keyboard.KeyUp(&dialog, kKeyA));
}

// A dialog that closes, and so is destroyed, on a key.
class ClosingClient : public TestClient {
public:
    // Takes a reference to the pointer that owns this object, which lets a key handler destroy the
    // object it runs on.
    explicit ClosingClient(std::unique_ptr<TestClient>& owner) : TestClient("Closing"), owner_(owner) {}
    bool ProcessKeyDown(int32_t code) override {
        // Destroys this object. No member may be touched afterwards, so the code is not recorded
        // and the answer is a constant.
        owner_.reset();
        return true;
    }

private:
    std::unique_ptr<TestClient>& owner_;
};

TEST_F(KeyboardTest, AClientThatClosesOnAKeyIsNotTouchedAfterwards) {
    std::unique_ptr<TestClient> client;
    // The reference is bound while client is still null; the assignment then makes client the
    // owner of the very object that refers to it.
    client = std::make_unique<ClosingClient>(client);
    keyboard.AddClient(client.get());
    // Taken before the key, because client is null once KeyDown returns.
    const QorKeyDialog dialog = client->Dialog();
    EXPECT_TRUE(keyboard.KeyDown(&dialog, kKeyA));
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(keyboard.GetClientCount(), 0);
}

// The client is declared first and so outlives both managers: the inner one ends with its block,
// the other one before the client at the end of the test. Registering with the second manager also
// shows that the client no longer tries to leave the first.
TEST(QorKeyboardManager, ClientsOutliveTheirManagerSafely) {
    TestClient client("AnimationEditor");
    {
        QorKeyboardManager keyboard;
        keyboard.AddClient(&client);
    }
    // The client's destructor must not reach the manager that is gone.
    QorKeyboardManager other;
    other.AddClient(&client);
    EXPECT_EQ(other.GetClientCount(), 1);
}

// A client belongs to one manager at a time, so joining the second takes it off the first without
// a call to RemoveClient.
TEST(QorKeyboardManager, AClientMovesToItsNewManager) {
    QorKeyboardManager first;
    QorKeyboardManager second;
    TestClient client("AnimationEditor");
    first.AddClient(&client);
    second.AddClient(&client);
    EXPECT_EQ(first.GetClientCount(), 0);
    EXPECT_EQ(second.GetClientCount(), 1);
    second.RemoveClient(&client);
    // Leaving a manager it is not registered with changes nothing.
    first.RemoveClient(&client);
    EXPECT_EQ(second.GetClientCount(), 0);
}

} // namespace
