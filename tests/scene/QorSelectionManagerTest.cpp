/*
 * Checks the selection list by driving it through adds, removals and bulk changes, then comparing
 * both the ids it holds and the messages it put on the bus. The fixture owns a recording bus and
 * one selection; Fill sets a starting state and forgets its messages, so a test sees just what its
 * own step sent. Bulk operations read their nodes from a fake world that returns a fixed list.
 * Later tests add the global editing record, whose modifier and constraint are dropped by most
 * changes, and then destroy the parts in different orders.
 */
#include "scene/QorSelectionManager.h"

#include "core/QorMessageIds.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorNodeDirectory.h"

#include "core/GlobalBusGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using vantor_test::GlobalBusGuard;
using vantor_test::SentMessage;

constexpr int32_t kParam = 255;
const char* const kSender = "QorSelectionManager";

// Sender and parameter are the same for each selection message, so an expected message differs
// from another only in its id and the node id it carries.
SentMessage Sent(int32_t id, intptr_t data) {
    return {kSender, id, kParam, data};
}

// Kinds: 0 Camera, 1 Light, 2 Object, 5 Group. Roles: 0 Root, 3 Leaf.
class FakeWorld : public QorNodeDirectory {
public:
    std::vector<QorNodeSummary> nodes;
    // Returns the list as the test wrote it, without sorting, so tests must write their nodes in
    // ascending id order.
    std::vector<QorNodeSummary> GetVisibleNodesById() const override { return nodes; }
};

FakeWorld WorldOf(std::initializer_list<QorNodeSummary> nodes) {
    FakeWorld world;
    world.nodes = nodes;
    return world;
}

// Reads from position 0 upward, which puts the latest added id first.
std::vector<int32_t> Entries(const QorSelectionManager& selection) {
    std::vector<int32_t> ids;
    for (int i = 0; i < selection.GetCount(); ++i)
        ids.push_back(selection.GetAt(i));
    return ids;
}

class Selection : public ::testing::Test {
protected:
    // Declared before the selection so that it is destroyed after it: the selection still sends a
    // message when it goes.
    GlobalBusGuard bus;
    QorSelectionManager selection;

    // The last id given ends up in front: Fill({3, 7}) leaves 7, 3.
    void Fill(std::initializer_list<int32_t> ids) {
        for (int32_t id : ids)
            selection.Add(id);
        bus.Forget();
    }
};

TEST_F(Selection, AddsGoToTheFrontAndAreAnnounced) {
    selection.Add(3);
    selection.Add(7);
    EXPECT_EQ(selection.GetAt(0), 7);
    EXPECT_EQ(selection.GetAt(1), 3);
    // Positions outside the list, past the end or negative, answer -1.
    EXPECT_EQ(selection.GetAt(2), -1);
    EXPECT_EQ(selection.GetAt(-1), -1);
    EXPECT_TRUE(selection.IsSelected(3));
    EXPECT_FALSE(selection.IsSelected(4));
    EXPECT_EQ(bus.Messages(),
              (std::vector<SentMessage>{Sent(QOR_MESSAGE_SELECT_ADD, 3), Sent(QOR_MESSAGE_SELECT_ADD, 7)}));
}

TEST_F(Selection, AddingAnIdAlreadySelectedChangesAndSendsNothing) {
    Fill({3, 7});
    selection.Add(3);
    // Adding 3 again does not move it to the front either.
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{7, 3}));
    EXPECT_TRUE(bus.Messages().empty());
}

TEST_F(Selection, HoldsAtMost251Ids) {
    for (int32_t id = 1; id <= 251; ++id)
        selection.Add(id);
    EXPECT_EQ(selection.GetCount(), 251);
    EXPECT_EQ(bus.Messages().size(), 251u);
    bus.Forget();
    // With 251 ids held, one more is dropped without a message, and no older id is pushed out to
    // make room: 251 stays in front and 1 stays last, at position 250.
    selection.Add(252);
    EXPECT_EQ(selection.GetCount(), 251);
    EXPECT_FALSE(selection.IsSelected(252));
    EXPECT_TRUE(bus.Messages().empty());
    EXPECT_EQ(selection.GetAt(0), 251);
    EXPECT_EQ(selection.GetAt(250), 1);
}

TEST_F(Selection, SelectOnlyLeavesOneEntryWithOneMessageAndNoRemovals) {
    Fill({1, 2, 3});
    selection.SelectOnly(5);
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{5}));
    // The three ids dropped get no messages of their own, so a listener has to read SELECT_NEW as
    // replacing the whole selection.
    EXPECT_EQ(bus.Messages(), (std::vector<SentMessage>{Sent(QOR_MESSAGE_SELECT_NEW, 5)}));
}

TEST_F(Selection, RemoveAnnouncesWhatItRemoves) {
    Fill({1, 2, 3});
    selection.Remove(2);
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{3, 1}));
    // 9 is not selected, so this call sends nothing and the message for 2 stays the only one.
    selection.Remove(9);
    EXPECT_EQ(bus.Messages(), (std::vector<SentMessage>{Sent(QOR_MESSAGE_SELECT_REMOVE, 2)}));
}

TEST_F(Selection, ClearAnnouncesItselfAlsoWhenNothingWasSelected) {
    Fill({4, 5});
    selection.Clear();
    selection.Clear();
    EXPECT_EQ(selection.GetCount(), 0);
    EXPECT_EQ(bus.Messages(),
              (std::vector<SentMessage>{Sent(QOR_MESSAGE_SELECT_CLEAN, 0), Sent(QOR_MESSAGE_SELECT_CLEAN, 0)}));
}

TEST_F(Selection, SelectAllTakesVisibleNonRootNodesOfTheKindInIdOrder) {
    const FakeWorld world = WorldOf({{1, 5, 0}, {2, 2, 3}, {3, 1, 3}, {4, 2, 3}, {6, 0, 3}});
    Fill({4});
    // Kind -1 takes every kind. Node 1 is passed over as root and 4 is already held, so 2, 3 and 6
    // are added in turn, each in front: 4 becomes 2 4, then 3 2 4, then 6 3 2 4.
    selection.SelectAll(-1, world);
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{6, 3, 2, 4}));
    EXPECT_EQ(bus.Messages(),
              (std::vector<SentMessage>{Sent(QOR_MESSAGE_SELECT_ADD, 2), Sent(QOR_MESSAGE_SELECT_ADD, 3),
                                        Sent(QOR_MESSAGE_SELECT_ADD, 6)}));
    selection.Clear();
    bus.Forget();
    // With a kind given, just nodes 2 and 4 match.
    selection.SelectAll(2, world);
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{4, 2}));
}

TEST_F(Selection, SelectAllNeverTakesTheRootWhateverItsKind) {
    // The root has the kind asked for here, so its role alone must keep it out.
    const FakeWorld world = WorldOf({{1, 2, 0}, {2, 2, 3}});
    selection.SelectAll(2, world);
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{2}));
}

TEST_F(Selection, SelectAllPassesOverNodesOnceTheSelectionIsFull) {
    FakeWorld world;
    world.nodes.push_back({1, 5, 0});
    // Gives 299 candidates, ids 2 to 300. The first 251 of them end at id 252, which is therefore
    // in front; the remaining 48 are neither added nor announced.
    for (int32_t id = 2; id <= 300; ++id)
        world.nodes.push_back({id, 2, 3});
    selection.SelectAll(-1, world);
    EXPECT_EQ(selection.GetCount(), 251);
    EXPECT_EQ(selection.GetAt(0), 252);
    EXPECT_EQ(bus.Messages().size(), 251u);
}

TEST_F(Selection, InvertSwapsSelectedAndUnselectedInIdOrder) {
    const FakeWorld world = WorldOf({{1, 5, 0}, {2, 2, 3}, {3, 2, 3}, {4, 2, 3}});
    Fill({3});
    // The nodes are walked once in id order, each toggled on its own: 2 is added, 3 removed, 4
    // added. That gives the list 4, 2 and one message per node.
    selection.Invert(world);
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(bus.Messages(),
              (std::vector<SentMessage>{Sent(QOR_MESSAGE_SELECT_ADD, 2), Sent(QOR_MESSAGE_SELECT_REMOVE, 3),
                                        Sent(QOR_MESSAGE_SELECT_ADD, 4)}));
}

TEST_F(Selection, InvertDropsASelectedRootButNeverAddsOne) {
    const FakeWorld world = WorldOf({{1, 5, 0}, {2, 2, 3}});
    // Add takes an id without looking at its role, which is how the root gets in here. The first
    // Invert swaps 1 for 2; the second removes 2 and must not bring 1 back, so nothing is left.
    Fill({1});
    selection.Invert(world);
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{2}));
    selection.Invert(world);
    EXPECT_EQ(selection.GetCount(), 0);
}

// A node that leaves the tree is taken out by its id, wherever it stands in the selection.
TEST_F(Selection, ANodeLeavingTheTreeLeavesTheSelection) {
    Fill({2, 3, 4});
    selection.Remove(3);
    EXPECT_FALSE(selection.IsSelected(3));
    EXPECT_EQ(Entries(selection), (std::vector<int32_t>{4, 2}));
}

// IsSelected answers from an index kept beside the list: after every change of a seeded run of
// adds, removes, selections of one, clears, select-alls and inverts (past the 251 held, and ids
// held twice for a moment by SelectOnly), it answers exactly for the ids the list holds.
TEST_F(Selection, IsSelectedAnswersForExactlyTheIdsHeldAfterEveryChange) {
    // More ids than the 251 a selection can hold, so the run also reaches the full state.
    constexpr int32_t kIds = 400;
    FakeWorld world;
    world.nodes.push_back({1, 5, 0});
    // Every third id gets another kind, so that selecting by kind 2 leaves some nodes out.
    for (int32_t id = 2; id <= kIds; ++id)
        world.nodes.push_back({id, id % 3 == 0 ? 5 : 2, 3});
    uint32_t seed = 12345u;
    // A linear congruential step on unsigned arithmetic, which wraps without undefined behaviour.
    // The low eight bits are shifted out because they repeat with a short period. The fixed seed
    // makes a failing step repeatable.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int step = 0; step < 3000; ++step) {
        const auto id = static_cast<int32_t>(next() % kIds) + 1;
        // Out of 20 outcomes, 12 add, 3 remove, 2 select one id, and clear, select-all and invert
        // get one each, so the list grows between the resets.
        switch (next() % 20) {
        case 0:
            selection.Clear();
            break;
        case 1:
            selection.SelectAll(next() % 2 == 0 ? -1 : 2, world);
            break;
        case 2:
            selection.Invert(world);
            break;
        case 3:
        case 4:
            // Half the time this takes the front entry, so that SelectOnly is also tried with an
            // id that is already held.
            selection.SelectOnly(next() % 2 == 0 ? id : (selection.GetCount() > 0 ? selection.GetAt(0) : id));
            break;
        case 5:
        case 6:
        case 7:
            selection.Remove(id);
            break;
        default:
            selection.Add(id);
            break;
        }
        const std::vector<int32_t> held = Entries(selection);
        // Probes one id below and one above the range used as well; those are never added and must
        // answer false.
        for (int32_t probe = 0; probe <= kIds + 1; ++probe)
            ASSERT_EQ(selection.IsSelected(probe), std::find(held.begin(), held.end(), probe) != held.end())
                << "step " << step << ", id " << probe;
    }
}

// --- The editing modifier and constraint ------------------------------------------------------

struct Change {
    const char* what;
    std::function<void(QorSelectionManager&, const QorNodeDirectory&)> apply;
    // True when both the modifier and the constraint must be null after the change.
    bool clears;
};

TEST(SelectionEditingObjects, EveryChangeButRemoveClearsThem) {
    GlobalBusGuard bus;
    QorStructGlobal editing;
    QorStructGlobal::SetGlobal(&editing);
    const FakeWorld world = WorldOf({{1, 5, 0}, {2, 2, 3}});
    // Only the addresses of these two are used, as recognisable non-null pointers; the test never
    // reads through them.
    int modifier = 0, constrain = 0;
    const Change changes[] = {
        {"Add", [](auto& s, auto&) { s.Add(9); }, true},
        {"SelectOnly", [](auto& s, auto&) { s.SelectOnly(9); }, true},
        {"Clear", [](auto& s, auto&) { s.Clear(); }, true},
        {"SelectAll", [](auto& s, auto& w) { s.SelectAll(-1, w); }, true},
        {"Invert", [](auto& s, auto& w) { s.Invert(w); }, true},
        {"Remove", [](auto& s, auto&) { s.Remove(8); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        QorSelectionManager selection;
        // Must come before the two setters, since Add itself clears both pointers. It also gives
        // the Remove case an id that is really held.
        selection.Add(8);
        editing.SetEditingModifier(reinterpret_cast<QorModifier*>(&modifier));
        editing.SetEditingConstrain(reinterpret_cast<QorConstrain*>(&constrain));
        change.apply(selection, world);
        EXPECT_EQ(editing.GetEditingModifier() == nullptr, change.clears);
        EXPECT_EQ(editing.GetEditingConstrain() == nullptr, change.clears);
    }
    // The record is a local, so the global pointer is taken back before it goes out of scope.
    QorStructGlobal::SetGlobal(nullptr);
}

// --- Teardown -------------------------------------------------------------------------------------

TEST(SelectionTeardown, DestructionClearsAndAnnouncesIt) {
    GlobalBusGuard bus;
    {
        QorSelectionManager selection;
        selection.Add(2);
        // Drops the message of the Add, leaving just what the destructor sends.
        bus.Forget();
    }
    EXPECT_EQ(bus.Messages(), (std::vector<SentMessage>{Sent(QOR_MESSAGE_SELECT_CLEAN, 0)}));
}

// Whatever order the engine's parts go in, the selection's last message never reaches a bus or an
// editing state that is already gone.
TEST(SelectionTeardown, OutlivingTheBusAndTheEditingStateIsSafe) {
    // Held by pointer so that it can outlive the inner scope, where the bus and the editing record
    // are destroyed first.
    auto selection = std::make_unique<QorSelectionManager>();
    {
        GlobalBusGuard bus;
        QorStructGlobal editing;
        QorStructGlobal::SetGlobal(&editing);
        selection->Add(5);
        EXPECT_EQ(QorStructGlobal::Global(), &editing);
    }
    EXPECT_EQ(QorStructGlobal::Global(), nullptr);
    EXPECT_EQ(QorMessageManager::Global(), nullptr);
    // With both globals null the list itself keeps working: 6 joins the 5 added earlier.
    selection->Add(6);
    EXPECT_EQ(selection->GetCount(), 2);
    selection.reset();
}

} // namespace
