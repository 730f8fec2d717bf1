/*
 * Exercises the message bus: who receives a message and in what order, what the event log records,
 * and what happens when clients join or leave in the middle of a delivery. Test clients note each
 * call and can run a hook inside it, which is how a test changes the client list or sends again
 * while a send is under way. Single-threaded tests compare a shared journal of calls with an
 * expected string. The threaded ones rely on the bus delivering on the sending thread and on
 * RemoveClient waiting for calls in progress, and the last of them counts deliveries per message
 * under load.
 */
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One call as the client saw it. data is kept as a raw number, so a pointer sent through it can be
// compared later but is not kept alive by this record.
struct Received {
    int32_t id;
    int32_t param;
    intptr_t data;
};

// Records what it receives; the journal, shared between clients, shows the order of deliveries
// as "name:id".
class RecordingClient : public QorMessageClient {
public:
    // The journal is borrowed and may be null, for tests that look at one client only. The answer
    // is what OnMessage returns, used to show that the return value does not affect delivery.
    explicit RecordingClient(std::string name, std::vector<std::string>* journal = nullptr, int answer = 0)
        : name_(std::move(name)), journal_(journal), answer_(answer) {}

    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        // The call is noted before the hook runs. If the hook sends another message, the entries
        // of the inner delivery therefore come after this one, which is the order the nested test
        // expects.
        received.push_back({id, param, data});
        if (journal_ != nullptr)
            journal_->push_back(name_ + ":" + std::to_string(id));
        // An empty std::function throws when called, so a client without a hook must skip it.
        if (onMessage)
            onMessage(id, param, data);
        return answer_;
    }
    QorString GetClientName() const override { return QorString(name_.c_str()); }

    std::vector<Received> received;
    std::function<void(int32_t id, int32_t param, intptr_t data)> onMessage;

private:
    std::string name_;
    std::vector<std::string>* journal_;
    int answer_;
};

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

// A bus with its own event log and clients A, B, C, D in that order, all writing one journal.
class BusWithFourClients : public testing::Test {
protected:
    void SetUp() override {
        for (RecordingClient* client : {&a, &b, &c, &d})
            bus.AddClient(client);
    }
    // The journal of one send, then cleared.
    std::string Deliver(int32_t id) {
        // Drops entries left by sends that did not go through this helper, so the returned text
        // covers one message only.
        journal.clear();
        bus.Send("Test", id, 255, 0);
        std::string text = Join(journal);
        journal.clear();
        return text;
    }

    QorEventManager log;
    QorMessageManager bus{&log};
    std::vector<std::string> journal;
    RecordingClient a{"A", &journal}, b{"B", &journal, 1}, c{"C", &journal}, d{"D", &journal, 1};
};

TEST_F(BusWithFourClients, EveryClientInRegistrationOrderWhateverTheAnswers) {
    // The journal shows ids in decimal: 0x1100 is 4352, and 0x2000 below is 8192.
    EXPECT_EQ(Deliver(QOR_MESSAGE_UI_REFRESH), "A:4352 B:4352 C:4352 D:4352");
    // An id without a name is delivered like any other.
    EXPECT_EQ(Deliver(0x2000), "A:8192 B:8192 C:8192 D:8192");
    ASSERT_EQ(c.received.size(), 2u);
    EXPECT_EQ(c.received[0].param, 255);
}

TEST_F(BusWithFourClients, ParamAndDataArriveUnchanged) {
    QorString text("kept alive by the sender");
    // The pointer travels as a plain integer. That works because Send returns after the clients
    // were called, while the sender's object still exists.
    bus.Send("Test", QOR_MESSAGE_UNDOREDO, -7, reinterpret_cast<intptr_t>(&text));
    bus.Send("Test", QOR_MESSAGE_RESOURCE_ADDED, 255, INTPTR_MIN);
    ASSERT_EQ(d.received.size(), 2u);
    EXPECT_EQ(d.received[0].param, -7);
    EXPECT_EQ(reinterpret_cast<const QorString*>(d.received[0].data), &text);
    // The smallest intptr_t would be damaged by any narrowing to 32 bits on a 64-bit platform.
    EXPECT_EQ(d.received[1].data, INTPTR_MIN);
}

// Who removes whom while the first message is delivered, and who receives the first and second.
struct RemovalCase {
    const char* what;
    char remover;
    std::string removed;
    const char* first;
    const char* second;
};

// GoogleTest finds this function by argument lookup and prints the case's label in failure
// messages instead of its raw bytes.
void PrintTo(const RemovalCase& test, std::ostream* os) {
    *os << test.what;
}

class RemovalDuringDelivery : public BusWithFourClients, public testing::WithParamInterface<RemovalCase> {
protected:
    RecordingClient* ByName(char name) {
        switch (name) {
        case 'A':
            return &a;
        case 'B':
            return &b;
        case 'C':
            return &c;
        // Any letter other than A, B or C ends up at D, so a mistyped case would act on D without
        // a warning.
        default:
            return &d;
        }
    }
};

// The client list shrinks while the bus is walking it. When C, at index 2, removes A and itself,
// the list becomes B, D; a plain index going on to 3 would miss D. The hook also removes its own
// client from inside its own call, so RemoveClient has to return there and not wait for that call
// to end.
TEST_P(RemovalDuringDelivery, NoClientIsSkippedOrCalledTwice) {
    const RemovalCase& test = GetParam();
    bool done = false;
    ByName(test.remover)->onMessage = [&](int32_t, int32_t, intptr_t) {
        // A remover that stays registered gets the second message too. The flag confines the
        // removals to the first one, so the second send only shows the resulting list.
        if (done)
            return;
        done = true;
        for (char name : test.removed)
            bus.RemoveClient(ByName(name));
    };
    EXPECT_EQ(Deliver(1), test.first);
    EXPECT_EQ(Deliver(2), test.second);
}

INSTANTIATE_TEST_SUITE_P(QorMessageManager, RemovalDuringDelivery,
                         testing::Values(RemovalCase{"itself", 'B', "B", "A:1 B:1 C:1 D:1", "A:2 C:2 D:2"},
                                         RemovalCase{"one before", 'B', "A", "A:1 B:1 C:1 D:1", "B:2 C:2 D:2"},
                                         RemovalCase{"one after", 'B', "C", "A:1 B:1 D:1", "A:2 B:2 D:2"},
                                         RemovalCase{"one before and itself", 'C', "AC", "A:1 B:1 C:1 D:1", "B:2 D:2"},
                                         RemovalCase{"both neighbours", 'B', "AC", "A:1 B:1 D:1", "B:2 D:2"},
                                         RemovalCase{"all others from the first", 'A', "BCD", "A:1", "A:2"},
                                         RemovalCase{"all from the last", 'D', "ABCD", "A:1 B:1 C:1 D:1", ""}),
                         [](const testing::TestParamInfo<RemovalCase>& info) {
                             // GoogleTest test names may not contain spaces, so "one before"
                             // becomes one_before. The labels must stay distinct and otherwise use
                             // only letters, digits or underscores.
                             std::string name;
                             for (const char* p = info.param.what; *p != 0; ++p)
                                 name += (*p == ' ') ? '_' : *p;
                             return name;
                         });

TEST_F(BusWithFourClients, RegisteredTwiceReceivesTwiceAndOneRemovalTakesBoth) {
    // The bus does not filter duplicates: B gets a second place at the end, which makes five
    // entries.
    bus.AddClient(&b);
    EXPECT_EQ(Deliver(1), "A:1 B:1 C:1 D:1 B:1");
    RecordingClient stranger("S");
    // Removing a client that was not registered, removing null and adding null leave the list as
    // it is, so the count stays at 5.
    bus.RemoveClient(&stranger);
    bus.RemoveClient(nullptr);
    bus.AddClient(nullptr);
    EXPECT_EQ(bus.GetClientCount(), 5);
    // One call clears both places of B, taking the count from 5 to 3.
    bus.RemoveClient(&b);
    EXPECT_EQ(bus.GetClientCount(), 3);
    EXPECT_EQ(Deliver(2), "A:2 C:2 D:2");
}

// A client registered twice that leaves on its first call is not called at its second place.
TEST_F(BusWithFourClients, RegisteredTwiceLeavingOnFirstCall) {
    // The list is now A, B, C, D, B, A. With the second B followed by A, the expected journal
    // shows both that B's later place is dropped and that the walk still gets past it to the end.
    bus.AddClient(&b);
    bus.AddClient(&a);
    b.onMessage = [&](int32_t, int32_t, intptr_t) { bus.RemoveClient(&b); };
    EXPECT_EQ(Deliver(1), "A:1 B:1 C:1 D:1 A:1");
}

// The shader undo agent leaves the bus while it handles the shutdown message.
TEST_F(BusWithFourClients, ShutdownReachesClientsAfterOneThatLeaves) {
    // The hook acts on the shutdown id only, which is 4 in the journal. C and D must still hear of
    // the shutdown after B has gone; the second send confirms that B really left.
    b.onMessage = [&](int32_t id, int32_t, intptr_t) {
        if (id == QOR_MESSAGE_SHUTDOWN)
            bus.RemoveClient(&b);
    };
    EXPECT_EQ(Deliver(QOR_MESSAGE_SHUTDOWN), "A:4 B:4 C:4 D:4");
    EXPECT_EQ(Deliver(QOR_MESSAGE_SHUTDOWN), "A:4 C:4 D:4");
}

TEST_F(BusWithFourClients, ClientAddedDuringDeliveryReceivesTheSameMessage) {
    RecordingClient e("E", &journal), f("F", &journal);
    // The check for id 1 keeps the second message from adding E again, which would give it two
    // places.
    b.onMessage = [&](int32_t id, int32_t, intptr_t) {
        if (id == 1)
            bus.AddClient(&e);
    };
    // A client added by a client added in the same delivery is reached as well.
    e.onMessage = [&](int32_t id, int32_t, intptr_t) {
        if (id == 1)
            bus.AddClient(&f);
    };
    EXPECT_EQ(Deliver(1), "A:1 B:1 C:1 D:1 E:1 F:1");
    EXPECT_EQ(Deliver(2), "A:2 B:2 C:2 D:2 E:2 F:2");
}

// Traced: the outer send reaches A and B with 1; B's hook sends 2, which reaches A and then B;
// there the hook removes C, so the inner send ends with D:2. Back in the outer send, C is gone and
// D:1 follows. The tests on the id also stop the hook from sending without end.
TEST_F(BusWithFourClients, NestedSendIsDeliveredBeforeTheOuterGoesOn) {
    b.onMessage = [&](int32_t id, int32_t, intptr_t) {
        if (id == 1)
            bus.Send("B", 2, 255, 0);
        // The inner delivery removes C: the outer one must not reach it, nor skip D.
        if (id == 2)
            bus.RemoveClient(&c);
    };
    EXPECT_EQ(Deliver(1), "A:1 B:1 A:2 B:2 D:2 D:1");
}

TEST_F(BusWithFourClients, EachNonQuietMessageRecordsOneEvent) {
    struct Sent {
        int32_t id;
        intptr_t data;
        const char* name;
        std::string dataText;
    };
    // Covers a named id with zero data, an id without a name, a negative id and both extremes of
    // intptr_t. The data is expected in the log as signed decimal text, and a missing name as
    // UNKNOWN.
    const Sent sent[] = {
        {QOR_MESSAGE_UI_REFRESH, 0, "QOR_MESSAGE_UI_REFRESH", "0"},
        {QOR_MESSAGE_RESOURCE_ADDED, 42, "QOR_MESSAGE_RESOURCE_ADDED", "42"},
        {0x1106, -5, "UNKNOWN", "-5"},
        {-1, INTPTR_MAX, "UNKNOWN", std::to_string(INTPTR_MAX)},
        {QOR_MESSAGE_STATUS_FOCUS, INTPTR_MIN, "QOR_MESSAGE_STATUS_FOCUS", std::to_string(INTPTR_MIN)},
    };
    for (const Sent& s : sent)
        bus.Send("QorWorld", s.id, 255, s.data);
    // Four clients received each message, yet there are five events and not twenty: recording
    // happens once per send. The assertion also protects the indexed reads below.
    ASSERT_EQ(log.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const QorEvent event = log.GetEvent(i);
        EXPECT_EQ(event.GetType(), QOR_EVENT_MESSAGE);
        EXPECT_EQ(event.GetCode(), sent[i].id);
        EXPECT_EQ(event.GetSource().ToStdString(), "QorWorld");
        EXPECT_EQ(event.GetDescription().ToStdString(), sent[i].name);
        EXPECT_EQ(event.GetData().ToStdString(), sent[i].dataText);
    }
    EXPECT_EQ(a.received.size(), 5u);
}

// These four ids are exempt from recording but not from delivery. The check of the two
// neighbouring ids afterwards shows that the exemption covers single ids and not the whole status
// range.
TEST_F(BusWithFourClients, QuietStatusFieldsAreDeliveredButNeverRecorded) {
    for (int32_t id :
         {QOR_MESSAGE_STATUS_XYZ, QOR_MESSAGE_STATUS_ANGLE, QOR_MESSAGE_STATUS_SCALE, QOR_MESSAGE_STATUS_TOOL}) {
        EXPECT_EQ(Deliver(id), "A:" + std::to_string(id) + " B:" + std::to_string(id) + " C:" + std::to_string(id) +
                                   " D:" + std::to_string(id));
    }
    EXPECT_EQ(log.GetCount(), 0);
    // Their neighbours are recorded.
    Deliver(QOR_MESSAGE_STATUS_PROGRESS);
    Deliver(QOR_MESSAGE_STATUS_FOCUS);
    EXPECT_EQ(log.GetCount(), 2);
}

// Recording belongs to the send itself and does not depend on a client being there to receive it.
TEST(QorMessageManager, SendWithNoClientsStillRecords) {
    QorEventManager log;
    QorMessageManager bus(&log);
    bus.Send("QorGlobal", QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetEvent(0).GetDescription().ToStdString(), "QOR_MESSAGE_UI_VIEW_UPDATE");
}

TEST(QorMessageManager, WithoutEventLogNothingIsRecorded) {
    QorEventManager log;
    QorMessageManager bus;
    RecordingClient a("A");
    bus.AddClient(&a);
    // Sent before a log is attached, so it is delivered but leaves no trace. Attaching the log
    // later does not bring it back, which is why the final count is 1 and not 2.
    bus.Send("QorGlobal", QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
    EXPECT_EQ(a.received.size(), 1u);
    bus.SetEventLog(&log);
    EXPECT_EQ(bus.GetEventLog(), &log);
    bus.Send("QorGlobal", QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0);
    EXPECT_EQ(log.GetCount(), 1);
}

// Reads the pair as the status bar does: the text from the first message, the kind from the second.
class StatusReader : public QorMessageClient {
public:
    // For the two status ids, data is the address of a QorString or of an int32_t, and it is read
    // and copied during the call. Sending either id to this client with data 0 would dereference
    // null; other ids leave data untouched.
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        ids.push_back(id);
        params.push_back(param);
        if (id == QOR_MESSAGE_STATUS_INFO)
            text = reinterpret_cast<const QorString*>(data)->ToStdString();
        if (id == QOR_MESSAGE_STATUS_STATUS)
            kind = *reinterpret_cast<const int32_t*>(data);
        return 1;
    }
    QorString GetClientName() const override { return "CQorEditStatusBar"; }

    std::vector<int32_t> ids, params;
    std::string text;
    // Starts at -1 so that a received kind of 0 can be told from no message at all.
    int32_t kind = -1;
};

// Requires a log holding exactly the pair, so it must run before the test sends anything else. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectStatusPair(const QorEventManager& log, const std::string& sender) {
    ASSERT_EQ(log.GetCount(), 2);
    EXPECT_EQ(log.GetEvent(0).GetCode(), QOR_MESSAGE_STATUS_INFO);
    EXPECT_EQ(log.GetEvent(1).GetCode(), QOR_MESSAGE_STATUS_STATUS);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(log.GetEvent(i).GetSource().ToStdString(), sender);
}

TEST(QorMessageManager, PostStatusTextSendsTheInfoAndStatusPair) {
    QorEventManager log;
    QorMessageManager bus(&log);
    StatusReader reader;
    bus.AddClient(&reader);
    // Posted on the bus itself, with no client as sender, the pair is logged under the name
    // GLOBAL. The text goes first and the kind second, both with param 1.
    bus.PostStatusText("Ready", 0);
    ExpectStatusPair(log, "GLOBAL");
    EXPECT_EQ(reader.ids, (std::vector<int32_t>{QOR_MESSAGE_STATUS_INFO, QOR_MESSAGE_STATUS_STATUS}));
    EXPECT_EQ(reader.params, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(reader.text, "Ready");
    EXPECT_EQ(reader.kind, 0);
}

TEST(QorMessageManager, ClientSendsGoThroughTheGlobalBusUnderTheClientName) {
    // The log and the reader are declared outside the inner block, so they outlive the bus that
    // uses them and the log can still be read after the bus is destroyed.
    QorEventManager log;
    RecordingClient sender("CMainFrame");
    StatusReader reader;
    // No global bus: nothing happens.
    ASSERT_EQ(QorMessageManager::Global(), nullptr);
    // Without a global bus both calls must return quietly; a client may send before the bus exists
    // or after it has gone.
    sender.Send(QOR_MESSAGE_SETUP, 255, 0);
    sender.PostStatusText("Operation canceled.", 2);
    {
        QorMessageManager bus(&log);
        bus.AddClient(&reader);
        QorMessageManager::SetGlobal(&bus);
        EXPECT_EQ(QorMessageManager::Global(), &bus);
        // The client passes its own name along, so the same pair that the bus logs as GLOBAL
        // appears here under CMainFrame.
        sender.PostStatusText("Operation canceled.", 2);
        ExpectStatusPair(log, "CMainFrame");
        EXPECT_EQ(reader.text, "Operation canceled.");
        EXPECT_EQ(reader.kind, 2);
        sender.Send(QOR_MESSAGE_SETUP, 255, 0);
        ASSERT_EQ(log.GetCount(), 3);
        EXPECT_EQ(log.GetEvent(2).GetSource().ToStdString(), "CMainFrame");
        EXPECT_EQ(reader.ids.back(), QOR_MESSAGE_SETUP);
    }
    // The destroyed bus is no longer the global one.
    EXPECT_EQ(QorMessageManager::Global(), nullptr);
    // The bus took itself out of the global place when it was destroyed, so this send finds none
    // and the count stays at 3.
    sender.Send(QOR_MESSAGE_SETUP, 255, 0);
    EXPECT_EQ(log.GetCount(), 3);
}

// There is no queue and no hand-over to another thread: the client runs wherever Send was called.
// Both thread ids are written before join and read after it, so they need no lock.
TEST(QorMessageManager, SendFromAnotherThreadIsDeliveredOnThatThread) {
    QorMessageManager bus;
    std::thread::id seen;
    RecordingClient a("A");
    a.onMessage = [&](int32_t, int32_t, intptr_t) { seen = std::this_thread::get_id(); };
    bus.AddClient(&a);
    std::thread::id sender;
    std::thread render([&] {
        sender = std::this_thread::get_id();
        bus.Send("QorResourceManager", QOR_MESSAGE_RESOURCE_ADDED, 255, 3);
    });
    render.join();
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_EQ(seen, sender);
    EXPECT_NE(seen, std::this_thread::get_id());
}

// A client removed on one thread while another thread is inside its OnMessage: RemoveClient
// returns only after that call has finished, so the remover may destroy the client.
TEST(QorMessageManager, RemovalWaitsForACallInProgressOnAnotherThread) {
    QorMessageManager bus;
    // entered tells the test that the call has begun, release lets it end, and finished is set as
    // its last step. The hook spins until release, which holds the sender inside OnMessage for as
    // long as the test needs.
    std::atomic<bool> entered{false}, release{false}, finished{false};
    RecordingClient slow("Slow");
    slow.onMessage = [&](int32_t, int32_t, intptr_t) {
        entered = true;
        while (!release)
            std::this_thread::yield();
        finished = true;
    };
    bus.AddClient(&slow);
    std::thread sender([&] { bus.Send("Render", 1, 255, 0); });
    while (!entered)
        std::this_thread::yield();
    std::atomic<bool> finishedWhenRemoved{false};
    std::thread remover([&] {
        bus.RemoveClient(&slow);
        // Takes the value at the moment RemoveClient returns. If removal did not wait for the
        // call, this would still be false.
        finishedWhenRemoved = finished.load();
    });
    // Gives the remover time to reach RemoveClient while the call is still held. A slower start
    // cannot make a correct bus fail, since finished is then set all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Has to come before the joins: the sender cannot leave the hook without it, and the remover
    // waits for the sender's call.
    release = true;
    remover.join();
    sender.join();
    EXPECT_TRUE(finishedWhenRemoved);
    EXPECT_EQ(bus.GetClientCount(), 0);
}

// Several threads send while others make clients join and leave. Each message carries its own
// number; every client that was registered from before its send began until after it ended must
// receive it exactly once. Clients are also destroyed and replaced after they leave.
TEST(QorMessageManager, StressSendsWhileClientsJoinAndLeave) {
    constexpr int kSenders = 4;
    constexpr int kChurners = 2;
    constexpr int kSlotsPerChurner = 4;
    constexpr int kChurnSlots = kChurners * kSlotsPerChurner;
    constexpr int kStableClients = 4;
    // Size of the per-message arrays, and so the upper limit for message numbers. Senders stop at
    // this limit or at the deadline, whichever comes first.
    constexpr int kMaxMessages = 400000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);

    // The counts belong to the slot and not to the client, so they survive when a client is
    // destroyed and replaced. The atomics make a slot immovable, so the vectors of slots are
    // created at full size and not grown.
    struct Slot {
        std::unique_ptr<std::atomic<uint8_t>[]> counts { new std::atomic<uint8_t>[ kMaxMessages ]() };
        std::atomic<int> joins{0}, leaves{0};
    };
    class CountingClient : public QorMessageClient {
    public:
        explicit CountingClient(Slot* slot) : slot_(slot) {}
        // data carries the message number and serves directly as the index, so it must lie between
        // 0 and kMaxMessages - 1. Senders can call this at the same time, hence the atomic add.
        int OnMessage(int32_t, int32_t, intptr_t data) override {
            slot_->counts[static_cast<size_t>(data)].fetch_add(1);
            return 0;
        }
        QorString GetClientName() const override { return "Counting"; }

    private:
        Slot* slot_;
    };

    QorMessageManager bus;
    std::vector<Slot> stableSlots(kStableClients), churnSlots(kChurnSlots);
    std::vector<std::unique_ptr<CountingClient>> stable, churn;
    // Churning clients start between the stable ones, so removals happen before them as well.
    for (int i = 0; i < kChurnSlots; ++i) {
        churn.push_back(std::make_unique<CountingClient>(&churnSlots[static_cast<size_t>(i)]));
        bus.AddClient(churn.back().get());
        // Set before the threads start, so that joins > leaves already means registered when the
        // first sender looks.
        churnSlots[static_cast<size_t>(i)].joins = 1;
        if (i < kStableClients) {
            stable.push_back(std::make_unique<CountingClient>(&stableSlots[static_cast<size_t>(i)]));
            bus.AddClient(stable.back().get());
        }
    }

    std::atomic<int> nextMessage{0};
    std::atomic<bool> sendersDone{false};
    // Bit s set: churn slot s was registered for the whole send of that message.
    std::vector<uint32_t> wholly(kMaxMessages, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kSenders; ++t) {
        threads.emplace_back([&] {
            while (std::chrono::steady_clock::now() < deadline) {
                // The atomic increment gives each sender a different number. Senders may draw
                // numbers at or past the limit before they stop, so the counter can end above it.
                const int m = nextMessage.fetch_add(1);
                if (m >= kMaxMessages)
                    break;
                // Snapshot taken before the send. A slot that leaves between this and the second
                // look at leaves is caught there, because leaves only ever grows.
                int joins[kChurnSlots], leaves[kChurnSlots];
                for (int s = 0; s < kChurnSlots; ++s) {
                    leaves[s] = churnSlots[static_cast<size_t>(s)].leaves.load();
                    joins[s] = churnSlots[static_cast<size_t>(s)].joins.load();
                }
                bus.Send("Sender", QOR_MESSAGE_RESOURCE_ADDED, 255, m);
                uint32_t mask = 0;
                for (int s = 0; s < kChurnSlots; ++s)
                    if (joins[s] > leaves[s] && churnSlots[static_cast<size_t>(s)].leaves.load() == leaves[s])
                        mask |= 1u << s;
                wholly[static_cast<size_t>(m)] = mask;
            }
        });
    }
    for (int t = 0; t < kChurners; ++t) {
        threads.emplace_back([&, t] {
            uint32_t random = 12345u + static_cast<uint32_t>(t);
            int round = 0;
            while (!sendersDone) {
                random = random * 1103515245u + 12345u;
                // Churner 0 works on slots 0 to 3 and churner 1 on slots 4 to 7, so the pointer in
                // a slot is touched by one thread and needs no lock. The shift uses the higher
                // bits because the lowest bits of such a generator repeat after a few steps.
                const int s = t * kSlotsPerChurner + static_cast<int>((random >> 16) % kSlotsPerChurner);
                Slot& slot = churnSlots[static_cast<size_t>(s)];
                std::unique_ptr<CountingClient>& client = churn[static_cast<size_t>(s)];
                if (slot.joins.load() > slot.leaves.load()) {
                    // Counted before the removal starts, while a join is counted after AddClient
                    // has returned. Both make the counters claim less than the real registration;
                    // reversing either order would let a sender expect a delivery that was rightly
                    // not made.
                    slot.leaves.fetch_add(1);
                    bus.RemoveClient(client.get());
                    // Every third removal destroys the old client at once. This is allowed only
                    // because RemoveClient returns after calls in progress on other threads have
                    // ended.
                    if (++round % 3 == 0)
                        client = std::make_unique<CountingClient>(&slot);
                } else {
                    bus.AddClient(client.get());
                    slot.joins.fetch_add(1);
                }
                std::this_thread::yield();
            }
        });
    }
    for (int t = 0; t < kSenders; ++t)
        threads[static_cast<size_t>(t)].join();
    // Set after the senders have been joined, so clients keep joining and leaving up to the last
    // message. Without it the churners would not stop and the joins below would hang.
    sendersDone = true;
    for (size_t t = kSenders; t < threads.size(); ++t)
        threads[t].join();

    // Caps the counter, which can exceed the limit when senders draw numbers they do not use.
    const int sent = std::min(nextMessage.load(), kMaxMessages);
    ASSERT_GT(sent, 100);
    int checked = 0, failures = 0;
    for (int m = 0; m < sent && failures < 10; ++m) {
        for (int s = 0; s < kStableClients; ++s) {
            const int count = stableSlots[static_cast<size_t>(s)].counts[static_cast<size_t>(m)].load();
            // Stable clients never leave during the sends, so 0 means a skipped delivery and 2 or
            // more a repeated one. The counter lets at most ten failures be printed, even when a
            // single message produces several.
            if (count != 1 && ++failures <= 10)
                ADD_FAILURE() << "message " << m << " reached stable client " << s << " " << count << " times";
        }
        for (int s = 0; s < kChurnSlots; ++s) {
            // A client that joined or left around the send may properly have received the message
            // or not, so only slots marked as wholly registered are judged.
            if ((wholly[static_cast<size_t>(m)] & (1u << s)) == 0)
                continue;
            ++checked;
            const int count = churnSlots[static_cast<size_t>(s)].counts[static_cast<size_t>(m)].load();
            if (count != 1 && ++failures <= 10)
                ADD_FAILURE() << "message " << m << " reached churning client " << s << " " << count << " times";
        }
    }
    // The churn must not have been so fast that no churning client was ever checked.
    EXPECT_GT(checked, 0);
    for (const auto& client : stable)
        bus.RemoveClient(client.get());
    // Some of these clients may be out of the list already; removing an unregistered client
    // changes nothing, so the count must reach 0 whatever state the churn ended in.
    for (const auto& client : churn)
        bus.RemoveClient(client.get());
    EXPECT_EQ(bus.GetClientCount(), 0);
}

} // namespace
