#include "core/QorHistoryManager.h"

#include "core/QorAnimatable.h"
#include "core/QorAnimationTime.h"
#include "core/QorController.h"
#include "core/QorEditMenu.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"

#include "BusRecorder.h"

#include "support/AddressLimit.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

using vantor_test::BusRecorder;
using vantor_test::SentMessage;

namespace {

using Bytes = std::vector<uint8_t>;

// The Edit menu as the main frame would show it.
class MenuRecorder : public QorEditMenu {
public:
    void SetItemText(int32_t commandId, const QorString& text) override {
        texts[commandId] = text.ToStdString();
        ++updates;
    }
    void SetItemEnabled(int32_t commandId, bool on) override { enabled[commandId] = on; }

    std::map<int32_t, std::string> texts;
    std::map<int32_t, bool> enabled;
    int updates = 0;
};

// A counted target whose last release shows when its record died.
class Target : public QorBaseClass {
public:
    void Destroy() override { ++destroyed; }
    int GetBaseKind() const override { return 0; }
    QorString GetBaseName() const override { return "QorProbe"; }
    int destroyed = 0;
};

// An agent of other record kinds, as the history agent of the scene is.
class Agent : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        if (id == QOR_MESSAGE_UNDOREDO && onRecord)
            onRecord(reinterpret_cast<QorHistoryRecord*>(data));
        return 0;
    }
    QorString GetClientName() const override { return "Agent"; }
    std::function<void(QorHistoryRecord*)> onRecord;
};

Bytes SaveTable(const QorAnimatable& table) {
    Bytes bytes(static_cast<size_t>(table.GetSaveSize(0)));
    EXPECT_EQ(table.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Three tracks of an object, bound to its fields.
class KeyedObject {
public:
    KeyedObject() {
        table.Add(new QorController("Translate X", QorController::kTypeDouble, 0, 0, &x, 0, 0, 0, 1, -100, 100, 0));
        table.Add(new QorController("Color.Red", QorController::kTypeFloat, 0, 0, &red, 0.95f, 0, 0, 1, 0, 1, 1));
        table.Add(new QorController("Steps", QorController::kTypeInt, 0, 0, &steps, 0, 0, 0, 1, 1, 64, 4));
    }
    QorController* Track(int index) { return table.GetAt(index); }

    double x = 0.0;
    float red = 0.0f;
    int32_t steps = 4;
    QorAnimatable table;
};

class HistoryTest : public testing::Test {
protected:
    HistoryTest() {
        history.SetEditMenu(&menu);
        recorder.Bus()->AddClient(&agent);
        QorController::SetUndoSink(&history);
    }
    ~HistoryTest() override { recorder.Bus()->RemoveClient(&agent); }

    QorHistoryRecord* Record(const char* description, Target* target = nullptr, int32_t kind = 20) {
        auto* record = new QorHistoryRecord(kind, description);
        if (target != nullptr)
            record->SetTarget(target);
        return record;
    }

    std::vector<std::string> UndoDescriptions() const {
        std::vector<std::string> descriptions;
        for (int i = 0; i < history.GetUndoCount(); ++i)
            descriptions.push_back(history.GetUndoAt(i)->GetDescription().ToStdString());
        return descriptions;
    }

    // Declared before the history, so that records still listed at the end release live targets.
    std::deque<Target> targets;
    BusRecorder recorder;
    QorHistoryManager history{recorder.Bus()};
    MenuRecorder menu;
    Agent agent;
};

TEST_F(HistoryTest, StartsIdleWithDepthEightAsTheUndoSink) {
    EXPECT_EQ(history.GetDepth(), 8);
    EXPECT_EQ(history.GetState(), QorHistoryManager::kIdle);
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_EQ(history.GetUndoAt(0), nullptr);
    EXPECT_EQ(history.GetRedoAt(-1), nullptr);
    EXPECT_EQ(history.GetClientName().ToStdString(), "QorHistoryManager");
    EXPECT_EQ(QorController::GetUndoSink(), &history);
}

TEST_F(HistoryTest, NinthPushDeletesTheOldest) {
    targets.resize(9);
    for (int i = 0; i < 9; ++i)
        history.PushUndo(Record(std::to_string(i).c_str(), &targets[i]));
    EXPECT_EQ(history.GetUndoCount(), 8);
    EXPECT_EQ(history.GetUndoAt(0)->GetDescription().ToStdString(), "8");
    EXPECT_EQ(history.GetUndoAt(7)->GetDescription().ToStdString(), "1");
    EXPECT_EQ(history.GetUndoAt(8), nullptr);

    // The dropped record waits for a discard of the ninth until the lists change again.
    for (int i = 0; i < 9; ++i)
        history.PushRedo(Record("redo"));
    EXPECT_EQ(history.GetRedoCount(), 8);
    EXPECT_EQ(targets[0].destroyed, 1);
    EXPECT_EQ(targets[1].destroyed, 0);
}

TEST_F(HistoryTest, PushesNumberAndFlagTheirRecords) {
    history.PushUndo(Record("a"));
    history.PushRedo(Record("b"));
    history.PushUndo(Record("c"));
    EXPECT_EQ(history.GetUndoAt(0)->GetSequence(), 2);
    EXPECT_EQ(history.GetUndoAt(0)->GetRedoFlag(), 0);
    EXPECT_EQ(history.GetUndoAt(1)->GetSequence(), 0);
    history.PushRedo(Record("d"));
    EXPECT_EQ(history.GetRedoAt(0)->GetSequence(), 3);
    EXPECT_EQ(history.GetRedoAt(0)->GetRedoFlag(), 1);

    // Never reset: Clear leaves the counter alone.
    history.Clear();
    history.PushUndo(Record("e"));
    EXPECT_EQ(history.GetUndoAt(0)->GetSequence(), 4);
}

TEST_F(HistoryTest, NewChangeWhileIdleClearsRedoButPushRedoNeverClearsUndo) {
    history.PushUndo(Record("u1"));
    history.PushRedo(Record("r1"));
    history.PushRedo(Record("r2"));
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetRedoCount(), 2);
    history.PushUndo(Record("u2"));
    EXPECT_EQ(history.GetUndoCount(), 2);
    EXPECT_EQ(history.GetRedoCount(), 0);
}

// The opposite record that an agent pushes while performing keeps the other list as it is.
TEST_F(HistoryTest, PushesDuringUndoAndRedoKeepTheRedoList) {
    history.PushRedo(Record("r1"));
    history.PushRedo(Record("r2"));
    std::vector<int32_t> states;
    agent.onRecord = [&](QorHistoryRecord* record) {
        states.push_back(history.GetState());
        history.PushUndo(Record("opposite"));
    };
    history.Redo();
    EXPECT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetRedoAt(0)->GetDescription().ToStdString(), "r1");
    EXPECT_EQ(history.GetUndoCount(), 1);

    history.Undo();
    EXPECT_EQ(states, (std::vector<int32_t>{QorHistoryManager::kRedoing, QorHistoryManager::kUndoing}));
    EXPECT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetState(), QorHistoryManager::kIdle);
}

TEST_F(HistoryTest, UndoOfAnEmptyListSendsNothing) {
    history.PushRedo(Record("r"));
    recorder.messages.clear();
    menu.updates = 0;
    history.Undo();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetState(), QorHistoryManager::kIdle);
    EXPECT_EQ(menu.updates, 2);
    history.ClearRedo();
    history.Redo();
    EXPECT_TRUE(recorder.messages.empty());
}

// The record is broadcast while it is still alive and listed, and deleted once every agent is done.
TEST_F(HistoryTest, UndoBroadcastsTheNewestRecordThenDeletesIt) {
    Target& older = targets.emplace_back();
    Target& newest = targets.emplace_back();
    history.PushUndo(Record("older", &older));
    QorHistoryRecord* record = Record("newest", &newest);
    history.PushUndo(record);
    recorder.messages.clear();

    int seen = 0;
    agent.onRecord = [&](QorHistoryRecord* performed) {
        ++seen;
        EXPECT_EQ(performed, record);
        EXPECT_EQ(performed->GetDescription().ToStdString(), "newest");
        EXPECT_EQ(newest.destroyed, 0);
        EXPECT_EQ(history.GetUndoAt(0), record);
    };
    history.Undo();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(newest.destroyed, 1);
    EXPECT_EQ(older.destroyed, 0);
    const std::vector<SentMessage> expected = {
        {"QorHistoryManager", QOR_MESSAGE_UNDOREDO, 255, reinterpret_cast<intptr_t>(record)}};
    EXPECT_EQ(recorder.messages, expected);
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"older"});
}

TEST_F(HistoryTest, RaisingTheDepthKeepsEveryRecordLoweringItDropsTheOldestAndAllRedo) {
    for (int i = 0; i < 8; ++i)
        history.PushUndo(Record(std::to_string(i).c_str()));
    history.SetDepth(20);
    EXPECT_EQ(history.GetUndoCount(), 8);
    for (int i = 0; i < 4; ++i)
        history.PushUndo(Record(std::to_string(8 + i).c_str()));
    EXPECT_EQ(history.GetUndoCount(), 12);

    history.SetDepth(8);
    history.PushRedo(Record("r1"));
    history.PushRedo(Record("r2"));
    menu.updates = 0;
    history.SetDepth(3);
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"11", "10", "9"}));
    EXPECT_EQ(history.GetRedoCount(), 0);
    EXPECT_EQ(history.GetDepth(), 3);

    history.DiscardNewestUndo();
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"10", "9"}));
    history.ClearUndo();
    history.ClearRedo();
    history.DiscardNewestUndo();
    EXPECT_EQ(menu.updates, 0);

    history.SetDepth(-4);
    EXPECT_EQ(history.GetDepth(), 0);
    Target& target = targets.emplace_back();
    history.PushUndo(Record("gone", &target));
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_EQ(target.destroyed, 1);
}

// The depth comes from the configuration file, which may hold any count: the room a push keeps
// grows with the list, so a depth far past what memory holds still takes every push. Staged in a
// copy of this test under an address limit, where room made to the depth cannot be had.
class HistoryDepthDeathTest : public HistoryTest {};

TEST_F(HistoryDepthDeathTest, ADepthPastWhatMemoryHoldsStillTakesEveryPush) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap ends the program where memory runs out instead of throwing";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [&] {
        vantor_test::LimitAddressHeadroom(rlim_t{1} << 30);
        try {
            history.SetDepth(INT32_MAX);
            for (int i = 0; i < 40; ++i)
                history.PushUndo(Record(std::to_string(i).c_str()));
            history.Undo();
            const QorHistoryManager::Hold hold(history);
            history.PushUndo(Record("in a line"));
        } catch (const std::bad_alloc&) {
            return 2;
        }
        return history.GetUndoCount() == 40 ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(run()), testing::ExitedWithCode(0), "");
}

// A step found to change nothing (an empty pick, a field left as it was) is discarded after its
// push: it must not cost the redo records its push dropped, nor the oldest undo record a full list
// dropped to make room for it.
class RedoLostToAStepThatChangedNothing : public HistoryTest {};

TEST_F(RedoLostToAStepThatChangedNothing, DiscardLeavesBothListsAsBeforeThePush) {
    struct Case {
        const char* name;
        int undos;  // pushed before the undo
        int undone; // undone, leaving that many redo records
    };
    const Case cases[] = {
        {"one redo", 2, 1},
        {"three redo", 4, 3},
        {"full list, one redo", 9, 1}, // the eighth record is the oldest once a push refills the list
        {"full list, no redo", 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.Clear();
        agent.onRecord = [&](QorHistoryRecord* record) {
            history.PushRedo(Record(("redo " + record->GetDescription().ToStdString()).c_str()));
        };
        for (int i = 0; i < c.undos; ++i)
            history.PushUndo(Record(std::to_string(i).c_str()));
        for (int i = 0; i < c.undone; ++i)
            history.Undo();
        // Refill a full list so that the next push drops its oldest.
        while (history.GetUndoCount() < history.GetDepth() && c.undos > history.GetDepth())
            history.PushUndo(Record("refill"));
        const std::vector<std::string> undoBefore = UndoDescriptions();
        std::vector<QorHistoryRecord*> redoBefore;
        for (int i = 0; i < history.GetRedoCount(); ++i)
            redoBefore.push_back(history.GetRedoAt(i));

        history.PushUndo(Record("Select"));
        history.DiscardNewestUndo();
        EXPECT_EQ(UndoDescriptions(), undoBefore);
        std::vector<QorHistoryRecord*> redoAfter;
        for (int i = 0; i < history.GetRedoCount(); ++i)
            redoAfter.push_back(history.GetRedoAt(i));
        EXPECT_EQ(redoAfter, redoBefore);
    }
}

// A line refused once its redo is done takes the redo back: the step is undone and its redo record
// stays, and the oldest undo record the redo's push dropped from a full list comes back.
TEST_F(HistoryTest, RedoTakenBackKeepsItsStepOnTheRedoSide) {
    struct Case {
        const char* name;
        int undos; // on the undo list when the redo runs
        int redos; // on the redo list when the redo runs
    };
    const Case cases[] = {
        {"one of each", 1, 1},
        {"two redo", 2, 2},
        {"full undo list", 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.Clear();
        agent.onRecord = [&](QorHistoryRecord* record) {
            QorHistoryRecord* opposite = Record(record->GetDescription().ToStdString().c_str());
            if (history.GetState() == QorHistoryManager::kRedoing)
                history.PushUndo(opposite);
            else
                history.PushRedo(opposite);
        };
        for (int i = 0; i < c.undos; ++i)
            history.PushUndo(Record(("u" + std::to_string(i)).c_str()));
        for (int i = 0; i < c.redos; ++i)
            history.PushRedo(Record(("r" + std::to_string(i)).c_str()));
        const auto steps = [&] {
            std::vector<std::string> all = UndoDescriptions();
            for (int i = 0; i < history.GetRedoCount(); ++i)
                all.push_back("redo " + history.GetRedoAt(i)->GetDescription().ToStdString());
            return all;
        };
        const std::vector<std::string> before = steps();

        const int32_t mark = history.Mark();
        history.Redo();
        ASSERT_EQ(history.GetRedoCount(), c.redos - 1);
        EXPECT_TRUE(history.TakeBackSince(mark));
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(history.GetState(), QorHistoryManager::kIdle);
    }
}

// A line refused whole after several pushes: what every push dropped comes back, not the last
// push's only, and each redo's step goes back onto the redo list. Lists of a small depth, made by
// a sequence of steps before the line ('p' a new edit, 'u' an undo, 'r' a redo, 'R' a redo record
// pushed while idle, which no agent does but fills both lists past their depth together).
class LinePushesLoseWhatEarlierPushesDropped : public HistoryTest {
protected:
    LinePushesLoseWhatEarlierPushesDropped() {
        // The opposite of a record says what the record says, so that both lists read alike
        // once a step has gone to the other side and back.
        agent.onRecord = [this](QorHistoryRecord* record) {
            QorHistoryRecord* opposite = Record(record->GetDescription().ToStdString().c_str());
            if (history.GetState() == QorHistoryManager::kRedoing)
                history.PushUndo(opposite);
            else
                history.PushRedo(opposite);
            if (failNext) {
                failNext = false;
                throw std::bad_alloc();
            }
        };
    }
    void Steps(const std::string& steps, const std::string& prefix) {
        for (const char step : steps) {
            const std::string name = prefix + std::to_string(++made);
            if (step == 'p')
                history.PushUndo(Record(name.c_str()));
            else if (step == 'R')
                history.PushRedo(Record(name.c_str()));
            else if (step == 'u')
                history.Undo();
            else if (step == 'r')
                history.Redo();
        }
    }
    // Fresh lists of depth 3 made by the steps: what they hold.
    std::vector<std::string> Start(const char* steps) {
        history.SetDepth(3);
        history.Clear();
        Steps(steps, "s");
        return Lists();
    }
    std::vector<std::string> Lists() const {
        std::vector<std::string> all;
        for (int i = 0; i < history.GetUndoCount(); ++i)
            all.push_back("undo " + history.GetUndoAt(i)->GetDescription().ToStdString());
        for (int i = 0; i < history.GetRedoCount(); ++i)
            all.push_back("redo " + history.GetRedoAt(i)->GetDescription().ToStdString());
        return all;
    }

    bool failNext = false;
    int made = 0;
};

TEST_F(LinePushesLoseWhatEarlierPushesDropped, TakeBackSinceGivesBackEveryPushOfTheLine) {
    struct Case {
        const char* name;
        const char* before; // at depth 3
        const char* line;
        // After TakeBackSince, as the undo word's own take-back redoes what it undid.
        const char* putBack = "";
    };
    const Case cases[] = {
        {"one edit", "ppppu", "p"},
        {"two edits: the redo list, then the oldest undo step", "ppppu", "pp"},
        {"three edits at a full list", "ppp", "ppp"},
        {"two redos", "pppuu", "rr"},
        {"three redos", "pppuuu", "rrr"},
        {"a redo, then an edit that drops the rest of the redo list", "pppuu", "rp"},
        {"two redos, each dropping the oldest undo step", "pppRR", "rr"},
        {"two redos dropping, then an edit", "pppRR", "rrp"},
        // The oldest redo step an undo's push dropped comes back behind the others.
        {"an undo at a full redo list", "pppRRR", "u", "r"},
        {"two undos at a full redo list", "pppRRR", "uu", "rr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = Start(c.before);
        {
            const QorHistoryManager::Hold hold(history);
            const int32_t mark = history.Mark();
            Steps(c.line, "l");
            EXPECT_TRUE(history.TakeBackSince(mark));
            Steps(c.putBack, "t");
        }
        EXPECT_EQ(Lists(), before);
        EXPECT_EQ(history.GetState(), QorHistoryManager::kIdle);
    }
}

// A step refused part-way is taken back by performing its opposite, which pushes onto the step's
// own list while the step is still there: at a full list that push must not cost the oldest step.
TEST_F(LinePushesLoseWhatEarlierPushesDropped, AStepRefusedPartWayKeepsTheOldestOfItsFullList) {
    struct Case {
        const char* name;
        const char* before; // at depth 3
        const char* word;
    };
    const Case cases[] = {
        {"undo at a full undo list", "ppp", "u"},
        {"redo at a full redo list", "pppuuu", "r"},
        {"undo at a full undo list with a redo record", "pppRu", "u"},
        {"undo at full undo and redo lists", "pppRRR", "u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = Start(c.before);
        failNext = true;
        EXPECT_THROW(Steps(c.word, "w"), std::bad_alloc);
        EXPECT_EQ(Lists(), before);
        EXPECT_EQ(history.GetState(), QorHistoryManager::kIdle);
    }
}

// Held only while the line may still be refused: once the outermost hold ends, what the earlier
// pushes dropped is deleted, and the last push's stays for a discard of its record, as outside a
// hold.
TEST_F(LinePushesLoseWhatEarlierPushesDropped, WhatTheLineHeldGoesWhenTheOutermostHoldEnds) {
    history.SetDepth(2);
    agent.onRecord = nullptr;
    Target& first = targets.emplace_back();
    Target& second = targets.emplace_back();
    Target& third = targets.emplace_back();
    history.PushUndo(Record("first", &first));
    history.PushUndo(Record("second", &second));
    history.PushUndo(Record("third", &third));
    {
        const QorHistoryManager::Hold outer(history);
        {
            const QorHistoryManager::Hold inner(history);
            history.PushUndo(Record("fourth"));
            history.PushUndo(Record("fifth"));
        }
        // The inner line has ended, the outer not: everything the pushes dropped is still held.
        // What the last push before the hold dropped went with the first change of the lists.
        EXPECT_EQ(first.destroyed, 1);
        EXPECT_EQ(second.destroyed, 0);
        EXPECT_EQ(third.destroyed, 0);
    }
    EXPECT_EQ(second.destroyed, 1);
    EXPECT_EQ(third.destroyed, 0);
    history.DiscardNewestUndo();
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"fourth", "third"}));
    history.PushUndo(Record("sixth"));
    history.PushUndo(Record("seventh"));
    EXPECT_EQ(third.destroyed, 1);
}

// A script of many steps holds no more of what its pushes dropped than about twice what the lists
// hold: the rest goes as the line runs, not when it ends.
TEST_F(LinePushesLoseWhatEarlierPushesDropped, ALongLineHoldsInProportionToTheDepth) {
    history.SetDepth(2);
    agent.onRecord = nullptr;
    std::vector<Target*> made;
    for (int i = 0; i < 20; ++i)
        made.push_back(&targets.emplace_back());
    {
        const QorHistoryManager::Hold hold(history);
        for (int i = 0; i < 20; ++i)
            history.PushUndo(Record(("step " + std::to_string(i)).c_str(), made[static_cast<size_t>(i)]));
        // Steps 18 and 19 on the list, what the last six pushes dropped (12 to 17) aside.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(made[static_cast<size_t>(i)]->destroyed, i < 12 ? 1 : 0) << i;
    }
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"step 19", "step 18"}));
}

// Only the last push is given back: a step that stays (a further push, an undo) makes what its
// push dropped go for good.
TEST_F(RedoLostToAStepThatChangedNothing, WhatAStepThatStaysDroppedIsDeleted) {
    struct Case {
        const char* name;
        std::function<void(QorHistoryManager&)> between;
        int redoLeft;
    };
    const std::vector<Case> cases = {
        {"further push", [](QorHistoryManager& h) { h.PushUndo(new QorHistoryRecord(20, "stays")); }, 0},
        {"undo", [](QorHistoryManager& h) { h.Undo(); }, 0},
        {"new scene", [](QorHistoryManager& h) { h.Clear(); }, 0},
        {"lower depth", [](QorHistoryManager& h) { h.SetDepth(4); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.SetDepth(8);
        history.Clear();
        agent.onRecord = nullptr;
        Target& oldest = targets.emplace_back();
        Target& redo = targets.emplace_back();
        history.PushUndo(Record("oldest", &oldest));
        for (int i = 1; i < 8; ++i)
            history.PushUndo(Record(std::to_string(i).c_str()));
        history.PushRedo(Record("redo", &redo));
        history.PushUndo(Record("edit"));
        EXPECT_EQ(oldest.destroyed, 0);
        EXPECT_EQ(redo.destroyed, 0);
        c.between(history);
        EXPECT_EQ(oldest.destroyed, 1);
        EXPECT_EQ(redo.destroyed, 1);
        EXPECT_EQ(history.GetRedoCount(), c.redoLeft);
    }
}

// A record pushed while another is performed is the opposite of an undo or redo, never a new step:
// its push keeps the redo list and a discard of the newest afterwards gives nothing back.
TEST_F(RedoLostToAStepThatChangedNothing, OppositeRecordsAreNotHeldForADiscard) {
    history.PushUndo(Record("a"));
    history.PushUndo(Record("b"));
    agent.onRecord = [&](QorHistoryRecord*) { history.PushRedo(Record("opposite")); };
    history.Undo();
    agent.onRecord = [&](QorHistoryRecord*) { history.PushUndo(Record("opposite")); };
    history.Redo();
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"opposite", "a"}));
    history.DiscardNewestUndo();
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"a"});
    EXPECT_EQ(history.GetRedoCount(), 0);
}

TEST_F(HistoryTest, EditMenuTextsWordForWord) {
    history.UpdateEditMenu();
    EXPECT_EQ(menu.texts[4352], "Undo - Nothing to Undo\tCtrl-z");
    EXPECT_EQ(menu.texts[4353], "Redo - Nothing to Redo\tCtrl-y");
    EXPECT_FALSE(menu.enabled[4352]);
    EXPECT_FALSE(menu.enabled[4353]);

    history.PushUndo(Record("Constrain Add - Pin"));
    EXPECT_EQ(menu.texts[4352], "Undo - Constrain Add - Pin\tCtrl-z");
    EXPECT_TRUE(menu.enabled[4352]);
    EXPECT_FALSE(menu.enabled[4353]);

    history.PushRedo(Record("Node Change XForm"));
    EXPECT_EQ(menu.texts[4353], "Redo - Node Change XForm\tCtrl-y");
    EXPECT_TRUE(menu.enabled[4353]);

    history.Clear();
    EXPECT_EQ(menu.texts[4352], "Undo - Nothing to Undo\tCtrl-z");
    EXPECT_FALSE(menu.enabled[4352]);
    EXPECT_FALSE(menu.enabled[4353]);

    // Without a menu nothing is touched.
    history.SetEditMenu(nullptr);
    menu.updates = 0;
    history.PushUndo(Record("x"));
    EXPECT_EQ(menu.updates, 0);
}

TEST_F(HistoryTest, ShutdownEmptiesBothListsAndAnswersZero) {
    history.PushUndo(Record("u"));
    history.PushRedo(Record("r"));
    EXPECT_EQ(history.OnMessage(QOR_MESSAGE_SHUTDOWN, 255, 0), 0);
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_EQ(history.GetRedoCount(), 0);

    history.PushUndo(Record("u"));
    recorder.Bus()->Send("QorGlobal", QOR_MESSAGE_SHUTDOWN, 255, 0);
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_EQ(history.OnMessage(QOR_MESSAGE_RESOURCE_ADDED, 255, 3), 0);
}

// ---- Controller changes (kind 1) ---------------------------------------------------------------

TEST_F(HistoryTest, ControllerChangeUndoneAndRedone) {
    KeyedObject object;
    QorController* track = object.Track(0);
    track->InsertKey(QorControllerKey(0.0f, 1.0));
    const Bytes before = SaveTable(object.table);

    track->RecordChangeForUndo();
    ASSERT_EQ(history.GetUndoCount(), 1);
    const QorHistoryRecord* record = history.GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), 1);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Controller Change Translate X");
    EXPECT_EQ(record->GetController(0), track);
    EXPECT_TRUE(record->GetController(1)->IsOwnedByRecord());

    track->InsertKey(QorControllerKey(10.0f, 5.0));
    const Bytes after = SaveTable(object.table);
    QorAnimationTime::Get().SetCurrentTime(10.0);
    recorder.messages.clear();

    history.Undo();
    EXPECT_EQ(SaveTable(object.table), before);
    // The live controller was applied at the current time.
    EXPECT_EQ(object.x, 1.0);
    ASSERT_EQ(history.GetRedoCount(), 1);
    EXPECT_EQ(history.GetRedoAt(0)->GetDescription().ToStdString(), "Animation Controller Change Translate X");
    EXPECT_EQ(menu.texts[4353], "Redo - Animation Controller Change Translate X\tCtrl-y");
    const std::vector<SentMessage> updates = recorder.Of(QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE);
    EXPECT_EQ(updates,
              (std::vector<SentMessage>{{"QorHistoryManager", QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE, 255, 0}}));
    // The same notice as the edit's, after the controllers one: the time bar's marks and the
    // evaluated scene follow it.
    const std::vector<SentMessage> keyNotice = {{"QorHistoryManager", QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE, 255, 0},
                                                {"QorHistoryManager", QOR_MESSAGE_ANIMATION_UPDATE, 255, 0}};
    const auto notices = [this] {
        std::vector<SentMessage> out;
        for (const SentMessage& m : recorder.messages)
            if (m.id == QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE || m.id == QOR_MESSAGE_ANIMATION_UPDATE)
                out.push_back(m);
        return out;
    };
    EXPECT_EQ(notices(), keyNotice);
    recorder.messages.clear();

    history.Redo();
    EXPECT_EQ(notices(), keyNotice);
    EXPECT_EQ(SaveTable(object.table), after);
    EXPECT_EQ(object.x, 5.0);
    EXPECT_EQ(history.GetRedoCount(), 0);
    EXPECT_EQ(menu.texts[4352], "Undo - Animation Controller Change Translate X\tCtrl-z");

    // Twice more round: the keys come back each time, and every copy is freed once (the sanitizer
    // build would report a leak or a second deletion).
    for (int round = 0; round < 2; ++round) {
        history.Undo();
        EXPECT_EQ(SaveTable(object.table), before);
        history.Redo();
        EXPECT_EQ(SaveTable(object.table), after);
    }
    QorAnimationTime::Get().SetCurrentTime(0.0);
}

TEST_F(HistoryTest, ControllerRecordWithoutBothControllersIsIgnored) {
    KeyedObject object;
    auto* record = new QorHistoryRecord(1, "Controller Change Translate X");
    record->SetController(0, object.Track(0));
    history.PushUndo(record);
    recorder.messages.clear();
    history.Undo();
    EXPECT_EQ(history.GetRedoCount(), 0);
    EXPECT_TRUE(recorder.Of(QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE).empty());
    EXPECT_TRUE(recorder.Of(QOR_MESSAGE_ANIMATION_UPDATE).empty());
    EXPECT_EQ(recorder.Of(QOR_MESSAGE_UNDOREDO).size(), 1u);
}

// Fault: the record held the keys only, so undoing a change of the extrapolation (the animation
// editor's infinity words) left the new one in place.
TEST_F(HistoryTest, ControllerChangeGivesBackTheExtrapolation) {
    KeyedObject object;
    QorController* track = object.Track(0);
    track->InsertKey(QorControllerKey(0.0f, 1.0));
    track->InsertKey(QorControllerKey(10.0f, 2.0));
    track->SetFlags(QorController::kFlagLinearAfter);
    track->RecordChangeForUndo();
    track->SetFlags(QorController::kFlagLinearBefore);
    history.Undo();
    EXPECT_EQ(track->GetFlags(), QorController::kFlagLinearAfter);
    history.Redo();
    EXPECT_EQ(track->GetFlags(), QorController::kFlagLinearBefore);
    history.Undo();
    EXPECT_EQ(track->GetFlags(), QorController::kFlagLinearAfter);
    EXPECT_EQ(track->GetKeyCount(), 2);
}

// Fifty key changes over three tracks, undone and redone one by one: after every step the table
// saves exactly as it did at that point of the editing.
TEST_F(HistoryTest, FiftyKeyChangesUndoneAndRedoneStepByStep) {
    history.SetDepth(64);
    KeyedObject object;
    std::vector<Bytes> states{SaveTable(object.table)};
    for (int i = 0; i < 50; ++i) {
        QorController* track = object.Track(i % 3);
        track->RecordChangeForUndo();
        // Times repeat, so some changes replace a key's value instead of adding one.
        track->InsertKey(QorControllerKey(static_cast<float>(i % 7), 0.5 * i - 3.0, 0.1f * (i % 4), -0.2f));
        states.push_back(SaveTable(object.table));
    }
    ASSERT_EQ(history.GetUndoCount(), 50);

    for (int step = 50; step > 0; --step) {
        history.Undo();
        ASSERT_EQ(SaveTable(object.table), states[static_cast<size_t>(step - 1)]) << "undo to " << step - 1;
    }
    EXPECT_EQ(history.GetUndoCount(), 0);
    EXPECT_EQ(history.GetRedoCount(), 50);

    for (int step = 1; step <= 50; ++step) {
        history.Redo();
        ASSERT_EQ(SaveTable(object.table), states[static_cast<size_t>(step)]) << "redo to " << step;
    }
    EXPECT_EQ(history.GetUndoCount(), 50);
    EXPECT_EQ(history.GetRedoCount(), 0);
}

// Records hold live controllers without a reference: a keyed object deleted while its records
// lived used to leave them pointing at freed memory for the next Undo.
TEST_F(HistoryTest, DeletingAKeyedObjectDropsItsRecords) {
    KeyedObject survivor;
    survivor.Track(0)->RecordChangeForUndo();
    survivor.Track(0)->InsertKey(QorControllerKey(1.0f, 2.0));
    const Bytes survivorBefore = SaveTable(survivor.table);

    auto doomed = std::make_unique<KeyedObject>();
    for (int i = 0; i < 3; ++i) {
        doomed->Track(i)->RecordChangeForUndo();
        doomed->Track(i)->InsertKey(QorControllerKey(2.0f, 3.0));
    }
    history.Undo(); // the newest doomed change moves to the redo list
    ASSERT_EQ(history.GetUndoCount(), 3);
    ASSERT_EQ(history.GetRedoCount(), 1);

    doomed.reset();
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetRedoCount(), 0);
    EXPECT_EQ(history.GetUndoAt(0)->GetController(0), survivor.Track(0));

    history.Undo();
    EXPECT_EQ(survivor.Track(0)->GetKeyCount(), 0);
    history.Redo();
    EXPECT_EQ(SaveTable(survivor.table), survivorBefore);
    history.Undo();
    EXPECT_EQ(history.GetUndoCount(), 0);
}

// The history searches its records only for a controller some record slot holds, so the count of
// slots must follow every way a slot takes or lets go of a controller.
TEST_F(HistoryTest, RecordSlotsCountEveryHoldAndEveryRelease) {
    KeyedObject object;
    QorController* live = object.Track(0);
    QorController* other = object.Track(1);
    EXPECT_EQ(live->GetRecordSlotCount(), 0);
    {
        QorHistoryRecord record(1, "Controller Change Translate X");
        record.SetController(0, live);
        record.SetController(2, live); // one controller in two slots counts twice
        EXPECT_EQ(live->GetRecordSlotCount(), 2);
        record.SetController(0, live); // storing it again changes nothing
        EXPECT_EQ(live->GetRecordSlotCount(), 2);
        record.SetController(2, other); // a replaced slot lets go
        EXPECT_EQ(live->GetRecordSlotCount(), 1);
        EXPECT_EQ(other->GetRecordSlotCount(), 1);
        QorController* copy = live->Clone();
        EXPECT_EQ(copy->GetRecordSlotCount(), 0); // a clone is held by nobody yet
        delete copy;
        record.ForgetController(other);
        EXPECT_EQ(other->GetRecordSlotCount(), 0);
        record.SetController(0, other);
        EXPECT_EQ(live->GetRecordSlotCount(), 0);
        record.SetController(1, live);
        // Null hands a controller over without touching it: it stays counted, which only costs a search.
        QorController* third = object.Track(2);
        record.SetController(3, third);
        record.SetController(3, nullptr);
        EXPECT_EQ(third->GetRecordSlotCount(), 1);
    }
    EXPECT_EQ(live->GetRecordSlotCount(), 0); // the deleted record let go
    EXPECT_EQ(other->GetRecordSlotCount(), 0);

    // Through the manager: a change pushes one hold; undo moves it to the counter-record; the record
    // dropped by the destruction of the controller leaves the survivor counted right.
    live->RecordChangeForUndo();
    live->InsertKey(QorControllerKey(1.0f, 2.0));
    EXPECT_EQ(live->GetRecordSlotCount(), 1);
    history.Undo();
    EXPECT_EQ(live->GetRecordSlotCount(), 1);
    history.Redo();
    EXPECT_EQ(live->GetRecordSlotCount(), 1);
    history.Clear();
    EXPECT_EQ(live->GetRecordSlotCount(), 0);
}

// An agent that destroys the object of the record being performed: the record leaves the lists
// at once but is deleted only once, after the broadcast.
TEST_F(HistoryTest, RecordDroppedDuringItsOwnBroadcastIsDeletedOnce) {
    auto doomed = std::make_unique<KeyedObject>();
    Target& target = targets.emplace_back();
    auto* record = new QorHistoryRecord(99, "Node Remove");
    record->SetController(0, doomed->Track(1));
    record->SetTarget(&target);
    history.PushUndo(record);

    agent.onRecord = [&](QorHistoryRecord* performed) {
        doomed.reset();
        EXPECT_EQ(history.GetUndoCount(), 0);
        EXPECT_EQ(target.destroyed, 0);
        EXPECT_EQ(performed->GetDescription().ToStdString(), "Node Remove");
    };
    history.Undo();
    EXPECT_EQ(target.destroyed, 1);
    EXPECT_EQ(history.GetUndoCount(), 0);
}

// A record's own copy of a table tells the sink about each of its tracks as it dies, while the
// manager is deleting that record: trimming, lowering the depth and clearing must all survive it.
TEST_F(HistoryTest, RecordsOwningTableCopiesDieWhileTheManagerDeletesThem) {
    KeyedObject object;
    object.Track(0)->InsertKey(QorControllerKey(1.0f, 1.0));
    for (int i = 0; i < 12; ++i) {
        auto* record = new QorHistoryRecord(10, "XForm Box");
        record->SetAnimatable(0, object.table.Clone());
        history.PushUndo(record);
        object.Track(0)->RecordChangeForUndo();
    }
    EXPECT_EQ(history.GetUndoCount(), 8);
    history.Undo();
    history.SetDepth(2);
    EXPECT_EQ(history.GetUndoCount(), 2);
    history.DiscardNewestUndo();
    history.Clear();
    EXPECT_EQ(history.GetUndoCount() + history.GetRedoCount(), 0);
}

// A node as the undo lists see it: counted, and its tracks die with it.
class KeyedNode : public QorBaseClass {
public:
    void Destroy() override {
        object.reset();
        delete this;
    }
    int GetBaseKind() const override { return 0; }
    QorString GetBaseName() const override { return "QorProbe"; }
    std::unique_ptr<KeyedObject> object = std::make_unique<KeyedObject>();
};

// Fault: a created node's record and a key change of its track lay on one list; deleting the
// node's record first freed the track while the key record, already taken out of the list for
// deletion, still pointed at it (a read of freed memory under the sanitizers). Every path that
// empties a list holding both records must drop the key record as the track dies.
TEST(QorHistoryManagerFault, KeyRecordOutlivingItsNodeOnAClearedList) {
    struct Path {
        const char* name;
        std::function<void(QorHistoryManager&)> clear;
        int undoLeft;
    };
    const std::vector<Path> paths = {
        {"new edit", [](QorHistoryManager& h) { h.PushUndo(new QorHistoryRecord(20, "Rename")); }, 1},
        {"new scene", [](QorHistoryManager& h) { h.Clear(); }, 0},
        {"lower depth", [](QorHistoryManager& h) { h.SetDepth(0); }, 0},
        {"shutdown", [](QorHistoryManager& h) { h.OnMessage(QOR_MESSAGE_SHUTDOWN, 255, 0); }, 0},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        BusRecorder recorder;
        QorHistoryManager history(recorder.Bus());
        QorController::SetUndoSink(&history);
        auto* node = new KeyedNode();
        QorController* track = node->object->Track(1);

        // The two records the undo of a key change and of the node's creation leave on the redo
        // list, newest first: the creation, then the key change.
        auto* key = new QorHistoryRecord(QorHistoryManager::kControllerChange, "Controller Change Color.Red");
        key->SetController(0, track);
        QorController* copy = track->Clone();
        copy->SetOwnedByRecord(true);
        key->SetController(1, copy);
        history.PushRedo(key);
        auto* create = new QorHistoryRecord(5, "Create Box");
        create->SetTarget(node);
        history.PushRedo(create);
        ASSERT_EQ(history.GetRedoCount(), 2);

        path.clear(history);
        EXPECT_EQ(history.GetRedoCount(), 0);
        EXPECT_EQ(history.GetUndoCount(), path.undoLeft);
        history.Clear();
        if (QorController::GetUndoSink() == &history)
            QorController::SetUndoSink(nullptr);
    }
}

// The same within one list kept to its depth: the oldest record (the node's) is trimmed while the
// key change is still listed.
TEST(QorHistoryManagerFault, KeyRecordOutlivingItsNodeTrimmedByTheDepth) {
    BusRecorder recorder;
    QorHistoryManager history(recorder.Bus());
    QorController::SetUndoSink(&history);
    history.SetDepth(2);
    auto* node = new KeyedNode();
    auto* create = new QorHistoryRecord(5, "Create Box");
    create->SetTarget(node);
    history.PushUndo(create);
    node->object->Track(0)->RecordChangeForUndo();
    history.PushUndo(new QorHistoryRecord(20, "Rename"));
    // The trimmed record waits for a discard of the rename; the next change of the lists deletes it.
    EXPECT_EQ(history.GetUndoCount(), 2);
    history.ClearRedo();
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(history.GetUndoAt(0)->GetDescription().ToStdString(), "Rename");
    QorController::SetUndoSink(nullptr);
}

TEST(QorHistoryManagerSink, ManagerTakesTheSinkOnlyWhenFreeAndGivesItBack) {
    QorController::SetUndoSink(nullptr);
    {
        QorHistoryManager first(nullptr);
        EXPECT_EQ(QorController::GetUndoSink(), &first);
        {
            QorHistoryManager second(nullptr);
            EXPECT_EQ(QorController::GetUndoSink(), &first);
        }
        EXPECT_EQ(QorController::GetUndoSink(), &first);
        // Without a bus, Undo performs nothing and still deletes the record.
        Target target;
        auto* record = new QorHistoryRecord(20, "x");
        record->SetTarget(&target);
        first.PushUndo(record);
        first.Undo();
        EXPECT_EQ(target.destroyed, 1);
    }
    EXPECT_EQ(QorController::GetUndoSink(), nullptr);
}

} // namespace

// An open record is closed before anything else can change what it covers: the next push, Undo and
// Redo ask the seal hook first; one whose edit has changed nothing yet stays open.
TEST_F(HistoryTest, AnOpenRecordIsSealedBeforeTheNextPushAndBeforeUndo) {
    std::vector<std::string> asked;
    bool changed = false;
    history.SetSealHook([&](QorHistoryRecord& record) {
        asked.push_back(record.GetDescription().ToStdString());
        return changed;
    });
    QorHistoryRecord* edit = Record("edit");
    edit->SetOpen(true);
    history.PushUndo(edit);
    EXPECT_TRUE(asked.empty());
    history.SealNewest();
    EXPECT_EQ(asked, (std::vector<std::string>{"edit"}));
    EXPECT_TRUE(edit->IsOpen());
    changed = true;
    history.PushUndo(Record("next"));
    EXPECT_EQ(asked, (std::vector<std::string>{"edit", "edit"}));
    EXPECT_FALSE(edit->IsOpen());
    // Closed records and records that were never open are not asked again.
    history.SealNewest();
    EXPECT_EQ(asked.size(), 2u);

    QorHistoryRecord* last = Record("last");
    last->SetOpen(true);
    history.PushUndo(last);
    std::vector<bool> openWhenPerformed;
    agent.onRecord = [&](QorHistoryRecord* record) { openWhenPerformed.push_back(record->IsOpen()); };
    history.Undo();
    EXPECT_EQ(asked.back(), "last");
    EXPECT_EQ(openWhenPerformed, (std::vector<bool>{false}));
    history.SetSealHook(nullptr);
}
