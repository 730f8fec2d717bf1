#include "command/QorKeyState.h"
#include "command/ScriptedKeys.h"

#include "command/QorKeyboardManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct ModifierCase {
    const char* name;
    std::set<int32_t> down;
    // Left, right, either for Shift, Alt and Ctrl.
    bool shift[3];
    bool alt[3];
    bool ctrl[3];
};

const ModifierCase kModifierCases[] = {
    {"Nothing", {}, {false, false, false}, {false, false, false}, {false, false, false}},
    {"LeftShift", {160}, {true, false, true}, {false, false, false}, {false, false, false}},
    {"RightShift", {161}, {false, true, true}, {false, false, false}, {false, false, false}},
    {"BothCtrl", {162, 163}, {false, false, false}, {false, false, false}, {true, true, true}},
    {"RightAltLeftCtrl", {165, 162}, {false, false, false}, {false, true, true}, {true, false, true}},
    {"LeftAlt", {164}, {false, false, false}, {true, false, true}, {false, false, false}},
    // The generic codes are not what the state reads.
    {"GenericCodesIgnored", {16, 17, 18}, {false, false, false}, {false, false, false}, {false, false, false}},
};

class Modifiers : public ::testing::TestWithParam<ModifierCase> {};

TEST_P(Modifiers, EachSideAndEither) {
    key_test::ScriptedKeys keys;
    keys.down = GetParam().down;
    QorKeyState state;
    state.ClearCancelFlag();
    state.SetInput(&keys);
    const int sides[3] = {QorKeyState::kLeft, QorKeyState::kRight, QorKeyState::kEither};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(state.IsShiftDown(sides[s]), GetParam().shift[s]) << "side " << s;
        EXPECT_EQ(state.IsAltDown(sides[s]), GetParam().alt[s]) << "side " << s;
        EXPECT_EQ(state.IsCtrlDown(sides[s]), GetParam().ctrl[s]) << "side " << s;
    }
    // Any side value but 0 and 1 asks for either key.
    EXPECT_EQ(state.IsShiftDown(-1), GetParam().shift[2]);
    EXPECT_EQ(state.IsCtrlDown(7), GetParam().ctrl[2]);
}

INSTANTIATE_TEST_SUITE_P(Cases, Modifiers, ::testing::ValuesIn(kModifierCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QorKeyState, EveryQueryReadsTheKeysAgain) {
    key_test::ScriptedKeys keys;
    QorKeyState state;
    state.ClearCancelFlag();
    EXPECT_FALSE(state.IsShiftDown());
    state.SetInput(&keys);
    keys.down = {161};
    EXPECT_TRUE(state.IsShiftDown());
    keys.down.clear();
    EXPECT_FALSE(state.IsShiftDown());
    EXPECT_FALSE(state.IsFocusInTextField());
    keys.textFocus = true;
    EXPECT_TRUE(state.IsFocusInTextField());
    state.SetInput(nullptr);
    EXPECT_FALSE(state.IsFocusInTextField());
}

TEST(QorKeyState, TheCancelFlagStaysUntilCleared) {
    QorKeyState state;
    state.ClearCancelFlag();
    EXPECT_FALSE(state.IsCancelRequested());
    state.SetCancelFlag();
    EXPECT_TRUE(state.IsCancelRequested());
    EXPECT_TRUE(state.IsCancelRequested());
    state.ClearCancelFlag();
    EXPECT_FALSE(state.IsCancelRequested());
}

// The application's queue of key messages while a long operation runs.
struct KeyQueue {
    std::vector<std::pair<bool, int32_t>> pending; // key-down?, code
    int drains = 0;

    // Removes every queued key; an Escape key-down raises the cancel flag.
    void Drain(QorKeyState& state) {
        ++drains;
        for (const auto& [down, code] : pending)
            if (down && code == QorKeyboardManager::kEscape)
                state.SetCancelFlag();
        pending.clear();
    }
};

TEST(QorKeyState, PollingDrainsTheQueuedKeysFirst) {
    QorKeyState state;
    state.ClearCancelFlag();
    KeyQueue queue;
    state.SetDrain([&queue](QorKeyState& s) { queue.Drain(s); });

    queue.pending = {{true, 'A'}, {false, 'A'}, {false, 27}};
    EXPECT_FALSE(state.IsCancelRequested());
    EXPECT_TRUE(queue.pending.empty()); // the other keys are lost
    EXPECT_EQ(queue.drains, 1);

    // An Escape waiting in the queue cancels though the keyboard manager never saw it.
    queue.pending = {{true, 'B'}, {true, 27}, {false, 27}};
    EXPECT_TRUE(state.IsCancelRequested());
    EXPECT_TRUE(queue.pending.empty());
    EXPECT_EQ(queue.drains, 2);

    state.SetDrain(nullptr);
    state.ClearCancelFlag();
    queue.pending = {{true, 27}};
    EXPECT_FALSE(state.IsCancelRequested());
    EXPECT_EQ(queue.pending.size(), 1u);
}

// The drain the application installs routes the queued keys through the keyboard manager.
TEST(QorKeyState, ADrainThroughTheKeyboardManagerCancelsOnEscape) {
    QorKeyState state;
    state.ClearCancelFlag();
    QorKeyboardManager keyboard(nullptr, &state);
    std::vector<int32_t> queued = {'X', QorKeyboardManager::kEscape};
    state.SetDrain([&](QorKeyState&) {
        for (int32_t code : queued)
            keyboard.KeyDown(nullptr, code);
        queued.clear();
    });
    EXPECT_TRUE(state.IsCancelRequested());
    EXPECT_TRUE(queued.empty());
}

// Pumping the window system's queue may run code that polls again; that must not pump again.
TEST(QorKeyState, ADrainThatPollsDoesNotDrainAgain) {
    QorKeyState state;
    state.ClearCancelFlag();
    int drains = 0;
    state.SetDrain([&](QorKeyState& s) {
        ++drains;
        s.IsCancelRequested();
    });
    state.IsCancelRequested();
    EXPECT_EQ(drains, 1);
    state.IsCancelRequested();
    EXPECT_EQ(drains, 2);
}

// The queue belongs to the thread that installed the drain; workers only read the flag.
TEST(QorKeyState, OtherThreadsReadTheFlagWithoutDraining) {
    QorKeyState state;
    state.ClearCancelFlag();
    std::atomic<int> drains{0};
    state.SetDrain([&](QorKeyState&) { ++drains; });
    bool before = true;
    bool after = false;
    std::thread worker([&] { before = state.IsCancelRequested(); });
    worker.join();
    state.SetCancelFlag();
    std::thread second([&] { after = state.IsCancelRequested(); });
    second.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
    EXPECT_EQ(drains.load(), 0);
}

} // namespace
