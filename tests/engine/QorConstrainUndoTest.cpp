// Undo and redo of the constraint steps (kinds 37 to 45) through the engine's history: each step
// made as the side bar makes it, its record pushed, then undone and redone, with the scene compared
// byte for byte to before and after the step.

#include "core/EngineTestSupport.h"

#include "core/ChunkTestSupport.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorConstrainHistory.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using engine_test::AddNode;
using engine_test::BusListener;
using engine_test::FirstDifference;
using engine_test::Heard;
using engine_test::SaveScene;
namespace CH = QorConstrainHistory;

// Expected first in each undo and redo, ahead of VU and AU. The tests compare the whole list, so
// an extra, lost or reordered message fails.
constexpr int32_t CM = QOR_MESSAGE_UI_CONSTRAINS_MANAGER_UPDATE;
using engine_test::AU;
using engine_test::VU;

// Gives each test an engine with a listener and two leaf nodes under the root: one that carries
// the constraints and one that serves as their target. Cycle runs a step through undo and redo,
// and the tests with other needs push their records themselves.
class ConstrainUndo : public ::testing::Test {
protected:
    ConstrainUndo() {
        root = global.GetWorld()->GetRoot();
        node = AddNode(global, root, "Node", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);
        target = AddNode(global, root, "Target", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);
        // The distance test counts on this place: a node held 3 away from x = 10 ends at x = 7.
        target->GetTransform().SetTranslate(10, 0, 0, 0);
        root->UpdateTransform();
    }

    QorConstrainManager& List() { return node->GetConstraints(); }
    // The position is set before the lock joins the list. The returned pointer stays usable for
    // the tests because the list holds the lock afterwards.
    QorConstrainLockPosition* AddLock(double x) {
        QorConstrain* lock = QorConstrainLockPosition::Create(&List());
        static_cast<QorConstrainLockPosition*>(lock)->SetPosition(x, 0, 0);
        List().Append(lock);
        return static_cast<QorConstrainLockPosition*>(lock);
    }
    // Returns the ids sent by the history agent since the last call and empties the listener,
    // messages of other senders included. Calling it and ignoring the answer is how a test
    // discards what came before.
    std::vector<int32_t> AgentMessages() {
        std::vector<int32_t> ids;
        for (const Heard& h : listener.heard) {
            if (h.sender == "QorHistoryAgent")
                ids.push_back(h.id);
        }
        listener.heard.clear();
        return ids;
    }

    // The step returns its record; the scene before it comes back on undo, the one after on redo.
    void Cycle(const std::function<QorHistoryRecord*()>& step, int32_t undoPushes, int32_t redoPushes) {
        // Transforms are brought up to date before each snapshot, so that a difference found later
        // comes from the step and not from an update still pending.
        root->UpdateTransform();
        const std::vector<uint8_t> before = SaveScene(global);
        // The step both edits the scene and makes the record, because some kinds must be recorded
        // before the edit and others after it.
        QorHistoryRecord* record = step();
        // Kept as a copy because the record is handed to the history below. The record found on
        // the redo side must carry the same text.
        const QorString description = record->GetDescription();
        root->UpdateTransform();
        const std::vector<uint8_t> after = SaveScene(global);
        global.GetHistory().PushUndo(record);
        // Drops the messages of the step itself, so the lists checked below hold only those of the
        // undo and the redo.
        AgentMessages();

        global.GetHistory().Undo();
        EXPECT_EQ(FirstDifference(SaveScene(global), before), -1) << "after undo";
        // The exact count needs a history that was empty before the step, so a test that calls
        // Cycle repeatedly must clear it in between. A failed assertion leaves only this helper,
        // and the calling test goes on.
        ASSERT_EQ(global.GetHistory().GetRedoCount(), 1);
        // The undo pushes the record that reverses it. Undoing an add, for example, leaves a
        // remove for the redo to work from.
        EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetKind(), undoPushes);
        EXPECT_EQ(global.GetHistory().GetRedoAt(0)->GetDescription(), description);
        EXPECT_EQ(AgentMessages(), (std::vector<int32_t>{CM, VU, AU}));

        global.GetHistory().Redo();
        EXPECT_EQ(FirstDifference(SaveScene(global), after), -1) << "after redo";
        ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
        EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetKind(), redoPushes);
        EXPECT_EQ(AgentMessages(), (std::vector<int32_t>{CM, VU, AU}));
    }

    // The order of these members matters: global is taken from engine and listener from global,
    // and destruction in reverse order lets the listener go while the engine still exists.
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BusListener listener{global};
    QorWorldNode* root;
    QorWorldNode* node;
    QorWorldNode* target;
};

TEST_F(ConstrainUndo, AgentPerformsEveryConstraintKind) {
    for (int32_t kind = 37; kind <= 45; ++kind)
        EXPECT_TRUE(QorHistoryAgent::Performs(kind)) << kind;
    EXPECT_EQ(QorString(CH::GetDescriptionStart(CH::kRename)), QorString("Constrain Change Name to "));
    // 46 is one past the last constraint kind and gives an empty text.
    EXPECT_EQ(QorString(CH::GetDescriptionStart(46)), QorString(""));
}

TEST_F(ConstrainUndo, AddTakesTheConstraintOutAndPutsItBackUnderItsId) {
    // A lock already in the list makes the added one second, so its index 1 and id 2 show whether
    // redo restores place and number.
    AddLock(1.0);
    QorConstrainLockPosition* added = nullptr;
    Cycle(
        [&] {
            added = AddLock(5.0);
            // An add is recorded after the edit, once the constraint has its place and id in the
            // list.
            return CH::MakeRecord(CH::kAdd, *added);
        },
        CH::kRemove, CH::kAdd);
    EXPECT_EQ(List().GetCount(), 2);
    // The same object returns, not a copy, so pointers held by older records stay meaningful.
    EXPECT_EQ(List().GetAt(1), added);
    EXPECT_EQ(added->GetId(), 2);
    // Both locks set the position, and the later one in the list wins: 5, not 1.
    EXPECT_EQ(node->GetWorldPosition().x, 5.0);
}

TEST_F(ConstrainUndo, RemovePutsTheConstraintBackAtItsPlace) {
    QorConstrainLockPosition* first = AddLock(1.0);
    AddLock(2.0);
    Cycle(
        [&] {
            // A remove is recorded first, while the constraint still has its place and links. The
            // links are then taken off before the list lets it go.
            QorHistoryRecord* record = CH::MakeRecord(CH::kRemove, *first);
            first->RemoveLinks();
            List().Remove(first);
            return record;
        },
        CH::kAdd, CH::kRemove);
    // Cycle ends with the step redone, so the lock is out of the list again and one more undo has
    // to bring it back ahead of the second.
    global.GetHistory().Undo();
    EXPECT_EQ(List().GetAt(0), first);
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_FALSE(first->IsHidden());
}

TEST_F(ConstrainUndo, NameFilterChangeMovesAndSwitches) {
    QorConstrainLockPosition* first = AddLock(1.0);
    QorConstrainLockPosition* second = AddLock(2.0);
    // Rename, filter and change swap one state for another, so undo pushes their own kind. Moves
    // and switches push their opposite. The rows run in order on the same two locks, and later
    // rows build on earlier ones.
    const struct {
        const char* step;
        int32_t undoPushes;
        int32_t redoPushes;
        std::function<QorHistoryRecord*()> make;
    } steps[] = {
        {"rename", CH::kRename, CH::kRename,
         [&] {
             // Recorded before SetName, so the record is made while the lock still has its old
             // name; the new one is passed in.
             QorHistoryRecord* record = CH::MakeRecord(CH::kRename, *first, "Held");
             first->SetName("Held");
             return record;
         }},
        {"filter", CH::kFilter, CH::kFilter,
         [&] {
             QorHistoryRecord* record = CH::MakeRecord(CH::kFilter, *second);
             second->SetAxisFilter(QorConstrain::kTranslateX, false);
             return record;
         }},
        {"change", CH::kChange, CH::kChange,
         [&] {
             // Has to come before SetPosition, because the record keeps the values to go back to.
             QorHistoryRecord* record = CH::MakeChangeRecord(*second);
             second->SetPosition(-7, 3, 1);
             return record;
         }},
        {"move up", CH::kMoveDown, CH::kMoveUp,
         [&] {
             // Moves and switches are recorded after the edit; the kind alone says which way to
             // reverse them.
             List().MoveUp(second);
             return CH::MakeRecord(CH::kMoveUp, *second);
         }},
        {"move down", CH::kMoveUp, CH::kMoveDown,
         [&] {
             // Works because the row before left the second lock at index 0, with room below it.
             List().MoveDown(second);
             return CH::MakeRecord(CH::kMoveDown, *second);
         }},
        {"disable", CH::kEnable, CH::kDisable,
         [&] {
             first->SetEnabled(false);
             return CH::MakeRecord(CH::kDisable, *first);
         }},
        {"enable", CH::kDisable, CH::kEnable,
         [&] {
             first->SetEnabled(true);
             return CH::MakeRecord(CH::kEnable, *first);
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Without this the records of earlier rows would break the counts of one that Cycle
        // asserts.
        global.GetHistory().Clear();
        Cycle(s.make, s.undoPushes, s.redoPushes);
    }
    EXPECT_EQ(first->GetName(), QorString("Held"));
    // The text is made from the name the lock has by then, "Held" from the first row.
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription(), QorString("Constrain Enable - Held"));
}

TEST_F(ConstrainUndo, ChangeAndRemoveOfATargetKindRemakeItsLink) {
    auto* distance = static_cast<QorConstrainNodeDistance*>(QorConstrainNodeDistance::Create(&List()));
    List().Append(distance);
    distance->SetTarget(target->GetId());
    distance->SetDistance(3.0);
    QorWorldNode* other = AddNode(global, root, "Other", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);

    // Recorded while the constraint still points at the first target. SetTarget then moves the
    // link, so undo must restore both the value and the dependency.
    global.GetHistory().PushUndo(CH::MakeChangeRecord(*distance));
    distance->SetTarget(other->GetId());
    global.GetHistory().Undo();
    EXPECT_EQ(distance->GetTargetNode(), target);
    // The incoming counts show that the old link was removed and not just joined by a second one.
    EXPECT_EQ(other->GetDependencies().GetIncomingCount(), 0);
    EXPECT_EQ(target->GetDependencies().GetIncomingCount(), 1);
    // The target stands at x = 10 and the distance is 3, so the node is placed at 10 - 3 = 7. The
    // matrix is checked too, as it must follow without a separate update here.
    EXPECT_NEAR(node->GetWorldPosition().x, 7.0, 1e-12);
    EXPECT_NEAR(node->GetWorldMatrix().m[0][3], 7.0, 1e-12);
    global.GetHistory().Redo();
    EXPECT_EQ(distance->GetTargetNode(), other);

    global.GetHistory().PushUndo(CH::MakeRecord(CH::kRemove, *distance));
    distance->RemoveLinks();
    List().Remove(distance);
    EXPECT_EQ(other->GetDependencies().GetIncomingCount(), 0);
    global.GetHistory().Undo();
    EXPECT_EQ(List().GetAt(0), distance);
    EXPECT_EQ(distance->GetTargetNode(), other);
}

// A midpoint's copy appends its sources: undoing a change of one weight must give back the list, not
// add the old one after the live one.
TEST_F(ConstrainUndo, UndoingAMidpointChangeGivesBackItsSourcesOnce) {
    auto* average = static_cast<QorConstrainNodeAverage*>(QorConstrainNodeAverage::Create(&List()));
    List().Append(average);
    average->AddSource(target->GetId());
    global.GetHistory().PushUndo(CH::MakeChangeRecord(*average));
    // Written straight into the source, so only the record made above still knows the former
    // weight of 1.0.
    average->GetSource(0)->weight = 0.25;
    global.GetHistory().Undo();
    ASSERT_EQ(average->GetSourceCount(), 1);
    EXPECT_EQ(average->GetSource(0)->weight, 1.0);
    // A source added twice would also leave two links on the target, even if the list looked
    // right.
    EXPECT_EQ(target->GetDependencies().GetIncomingCount(), 1);
    global.GetHistory().Redo();
    ASSERT_EQ(average->GetSourceCount(), 1);
    EXPECT_EQ(average->GetSource(0)->weight, 0.25);
    EXPECT_EQ(target->GetDependencies().GetIncomingCount(), 1);
}

TEST_F(ConstrainUndo, ARecordWhoseConstraintIsGoneIsSkipped) {
    QorConstrainLockPosition* lock = AddLock(1.0);
    global.GetHistory().PushUndo(CH::MakeRecord(CH::kRename, *lock, "New"));
    // Removed without a record of its own, which leaves the rename record pointing at a constraint
    // the list no longer has.
    List().Remove(lock);
    AgentMessages();
    global.GetHistory().Undo();
    // The skipped record leaves nothing to redo and sends no messages, so listeners are not told
    // of a change that did not happen.
    EXPECT_EQ(global.GetHistory().GetRedoCount(), 0);
    EXPECT_TRUE(AgentMessages().empty());
}

} // namespace

namespace {

// Reads a constraint's value through its named track. The name must exist, because the result of
// Find is used unchecked.
double TrackValue(const QorConstrain& constraint, const char* name) {
    double value = 0.0;
    constraint.GetAnimatable().Find(QorString(name))->ReadVariable(value);
    return value;
}

// A page's change of one value, then another set from outside as a word sets it (the command line
// first closes the step): Undo and Redo move the page's value alone.
TEST_F(ConstrainUndo, AChangeGivesBackItsOwnValueAndKeepsOneSetSince) {
    QorConstrainLockPosition* lock = AddLock(1.0);
    global.GetHistory().Clear();
    // Opens the step before the write, so the record can hold the old X of 1.
    lock->RecordUndo();
    lock->GetAnimatable().Find(QorString("Position X"))->WriteVariable(4.0);
    // Closes the step, so the write to Y below does not become part of it.
    global.GetHistory().SealNewest();
    ASSERT_FALSE(global.GetHistory().GetUndoAt(0)->IsOpen());
    lock->GetAnimatable().Find(QorString("Position Y"))->WriteVariable(6.0);
    global.GetHistory().Undo();
    EXPECT_EQ(TrackValue(*lock, "Position X"), 1.0);
    // Y began at 0. An undo that restored the whole constraint would bring that back, while one
    // that restores only the page's change keeps 6.
    EXPECT_EQ(TrackValue(*lock, "Position Y"), 6.0);
    global.GetHistory().Redo();
    EXPECT_EQ(TrackValue(*lock, "Position X"), 4.0);
    EXPECT_EQ(TrackValue(*lock, "Position Y"), 6.0);
}

} // namespace
