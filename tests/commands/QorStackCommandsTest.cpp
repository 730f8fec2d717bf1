// What the transformation words do to the selected node's stack: choosing, adding, removing,
// switching, collapsing, reordering, renaming, keying and setting values.

#include "commands/NodeCommandsTestSupport.h"
#include "commands/QorDeformerWords.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorHistoryKinds.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using commands_test::ANIM;
using commands_test::MOD;
using commands_test::NodeSceneFixture;
using commands_test::SIDE;
using commands_test::VIEW;
using Names = std::vector<std::string>;

// The words act on the selected node, so the fixture selects Box once and its helpers read Box's
// stack directly. A test runs words, then compares entry names, the current transformation, the
// newest history record and the messages sent. Entry 0 is the constructor, so the first added
// transformation is entry 1.
class StackCommandsTest : public NodeSceneFixture {
protected:
    StackCommandsTest() { RunAll({"select Box"}); }
    QorModifierStack& Stack() const { return Node("Box")->GetStack(); }
    Names EntryNames() const {
        Names names;
        // GetEntry gives null past the last entry, which ends the loop.
        for (int i = 0; QorModifierStackEntry* entry = Stack().GetEntry(i); ++i)
            names.push_back(entry->modifier->GetName().ToStdString());
        return names;
    }
    // An empty string stands for no current transformation.
    std::string Current() const {
        return Stack().GetCurrent() != nullptr ? Stack().GetCurrent()->GetName().ToStdString() : "";
    }
    // Vertex positions of every polygonal surface of the Object a result id names.
    std::vector<double> Positions(int32_t resultId) const {
        // Stays empty when the id finds no Object, or one without polygonal surfaces, so a caller
        // comparing two results must first check that one of them is not empty.
        std::vector<double> values;
        const auto* object = dynamic_cast<QorObject*>(global.GetResourceManager().Find(resultId, false));
        if (object == nullptr)
            return values;
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            if (const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(i))) {
                for (const QorPolyVertex& v : mesh->GetVertices())
                    values.insert(values.end(), {v.position.x, v.position.y, v.position.z});
            }
        }
        return values;
    }
};

TEST_F(StackCommandsTest, EveryTypeWordAddsItsClassAsSoonAsTheRegistryCanMakeIt) {
    const QorModifierRegistry& registry = QorModifierStack::GetRegistry();
    int built = 0;
    for (int i = 0; i < QorDeformerWords::kCount; ++i) {
        const QorDeformerWord& word = QorDeformerWords::GetAt(i);
        SCOPED_TRACE(word.word);
        const QorModifierDescriptor* descriptor = registry.FindByClassId(word.classId);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->GetName().ToStdString(), word.displayName);
        EXPECT_FALSE(descriptor->IsConstructor());
        EXPECT_EQ(QorDeformerWords::FindDescriptor(registry, word), descriptor);
        // Create gives null for a type the registry lists but cannot make yet. The probe tells
        // which of the two outcomes the word must have, and is freed at the end of the pass.
        const std::unique_ptr<QorModifier> probe(descriptor->Create(nullptr, 1));
        // Read again on each pass, because every successful add stays in the stack. The new entry
        // must land at this index, which is the end.
        const int before = Stack().GetCount();
        const commands_test::Outcome outcome = Run(std::string("tradd ") + word.word);
        if (probe != nullptr) {
            ++built;
            EXPECT_TRUE(outcome.done) << outcome.text;
            ASSERT_EQ(Stack().GetCount(), before + 1);
            EXPECT_EQ(Stack().GetEntry(before)->descriptor->GetClassId(), word.classId);
            EXPECT_EQ(Current(), word.displayName);
        } else {
            EXPECT_FALSE(outcome.done);
            EXPECT_EQ(outcome.text, "Unknown transformation type.");
            EXPECT_EQ(Stack().GetCount(), before);
        }
    }
    // The deformers built so far; the surface modifiers join as they register.
    EXPECT_GE(built, 8);
    // These eight words must exist whatever the table's order. "bevel" is checked as a word the
    // table does not have.
    for (const char* word : {"bend", "xform", "twist", "taper", "skew", "mirror", "stretch", "squeeze"})
        EXPECT_NE(QorDeformerWords::Find(QorString(word)), nullptr);
    EXPECT_EQ(QorDeformerWords::Find(QorString("bevel")), nullptr);
}

TEST_F(StackCommandsTest, AddLowersTheTypeAndTakesAnOptionalName) {
    // The call hands over the messages gathered so far, so that the next call returns only those
    // of the words run in between. Other tests here discard earlier messages in the same way.
    UiMessages();
    RunAll({"tradd BEND"});
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{SIDE, VIEW}));
    const QorHistoryRecord* record = NewestRecord();
    EXPECT_EQ(record->GetKind(), QorHistoryKind::kTransformationAdd);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Transformation Add - Bend");
    EXPECT_EQ(record->GetTarget(), Node("Box"));
    // The record keeps the id of the added modifier, which is current right after the add.
    EXPECT_EQ(record->GetId(0), Stack().GetCurrent()->GetId());
    // The second argument replaces the display name. Without it, or when it is empty, the entry is
    // called after its type, so the last word gives "Taper".
    RunAll({"tradd twist Spin", "tradd Twist", "tradd taper \"\""});
    EXPECT_EQ(EntryNames(), (Names{"Cube Constructor", "Bend", "Spin", "Twist", "Taper"}));
    // Undo records are counted from the newest: Taper is 0, Twist 1, Spin 2 and Bend 3.
    EXPECT_EQ(global.GetHistory().GetUndoAt(2)->GetDescription().ToStdString(), "Transformation Add - Spin");
    EXPECT_NE(Stack().GetFinalResultId(), -1);
}

TEST_F(StackCommandsTest, SelectionWordsMoveTheCurrentTransformation) {
    RunAll({"tradd bend", "tradd twist"});
    UiMessages();
    RunAll({"trselectindex 0"});
    EXPECT_EQ(Current(), "Cube Constructor");
    // The editing state has to follow the stack's current transformation, since both name what is
    // being edited.
    EXPECT_EQ(global.GetEditingState()->GetEditingModifier(), Stack().GetCurrent());
    // A selection sends SIDE alone; an add also sends VIEW, because it changes the geometry.
    EXPECT_EQ(UiMessages(), std::vector<int32_t>{SIDE});
    // Entries are constructor 0, Bend 1, Twist 2, so two steps forward from 0 end on 2, and one
    // step back returns to 1.
    RunAll({"trselectnext"});
    EXPECT_EQ(Current(), "Bend");
    RunAll({"trselectnext"});
    EXPECT_EQ(Current(), "Twist");
    RunAll({"trselectprev"});
    EXPECT_EQ(Current(), "Bend");
    RunAll({"trselectname Twist"});
    EXPECT_EQ(Current(), "Twist");
    RunAll({"trselectctr"});
    EXPECT_EQ(Current(), "Cube Constructor");
    // The first of equal names, from entry 0 on.
    RunAll({"tradd bend"});
    // Two entries are now called "Bend", and the search must stop at the lower index, 1.
    RunAll({"trselectname Bend"});
    EXPECT_EQ(Stack().IndexOf(Stack().GetCurrent()), 1);
}

TEST_F(StackCommandsTest, RemoveTwiceInARow) {
    RunAll({"tradd bend"});
    // Taken before the removal, since the stack has no current transformation afterwards.
    QorModifier* bend = Stack().GetCurrent();
    UiMessages();
    RunAll({"trremove"});
    EXPECT_EQ(EntryNames(), Names{"Cube Constructor"});
    EXPECT_EQ(Stack().GetCurrent(), nullptr);
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{SIDE, VIEW, ANIM}));
    const QorHistoryRecord* record = NewestRecord();
    EXPECT_EQ(record->GetKind(), QorHistoryKind::kTransformationRemove);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Transformation Remove - Bend");
    // The record holds the removed modifier itself, not a copy, so an undo can put the same object
    // back.
    EXPECT_EQ(record->GetModifier(0), bend);
    EXPECT_EQ(record->GetId(0), 1);
    // The removal selects no neighbour, so a second one in a row has nothing to work on and is
    // refused.
    EXPECT_EQ(Run("trremove").text, "No transformation is selected.");
}

TEST_F(StackCommandsTest, EnableFollowsTheSwitchRule) {
    struct Case {
        bool enabledBefore;
        const char* options;
        bool enabledAfter;
        int32_t kind; // 0: nothing recorded
    };
    // Without an option the state flips. A single -enable or -disable sets it, both together leave
    // it as it was, and -enable wins over -toggle. Options are read in any letter case. A record
    // is made only when the state really changes, so "-enable" on an enabled transformation
    // records nothing.
    const Case cases[] = {
        {true, "", false, QorHistoryKind::kTransformationDisable},
        {false, "", true, QorHistoryKind::kTransformationEnable},
        {true, " -enable", true, 0},
        {false, " -disable", false, 0},
        {true, " -disable", false, QorHistoryKind::kTransformationDisable},
        {false, " -enable", true, QorHistoryKind::kTransformationEnable},
        {true, " -enable -disable", true, 0},
        {false, " -enable -disable", false, 0},
        {false, " -toggle -enable", true, QorHistoryKind::kTransformationEnable},
        {true, " -toggle -enable", true, 0},
        {true, " -TOGGLE", false, QorHistoryKind::kTransformationDisable},
    };
    RunAll({"tradd bend"});
    QorModifier* bend = Stack().GetCurrent();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("trenable") + c.options);
        // The starting state is set directly on the modifier, and the history is cleared after it,
        // so that the count below belongs to the word alone.
        bend->SetEnabled(c.enabledBefore);
        global.GetHistory().Clear();
        RunAll({std::string("trenable") + c.options});
        EXPECT_EQ(bend->IsEnabled(), c.enabledAfter);
        if (c.kind == 0) {
            EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
        } else {
            ASSERT_EQ(global.GetHistory().GetUndoCount(), 1);
            EXPECT_EQ(NewestRecord()->GetKind(), c.kind);
            EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(),
                      std::string(c.kind == QorHistoryKind::kTransformationEnable ? "Transformation Enable - "
                                                                                  : "Transformation Disable - ") +
                          "Bend");
        }
    }
    // Twice restores the state and leaves two records.
    global.GetHistory().Clear();
    // The second run flips the state back but is still a change of its own, so the two are not
    // merged into one record.
    RunAll({"trenable", "trenable"});
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 2);
}

TEST_F(StackCommandsTest, CacheAndEndResultFollowTheSwitchRuleWithoutRecords) {
    struct Case {
        bool before;
        const char* options;
        bool after;
    };
    // The rule is that of trenable: " -enable -disable" keeps the earlier state, and " -toggle
    // -enable" always ends switched on.
    const Case cases[] = {
        {true, "", false},
        {false, "", true},
        {true, " -enable", true},
        {false, " -enable", true},
        {true, " -disable", false},
        {false, " -enable -disable", false},
        {true, " -enable -disable", true},
        {false, " -toggle -enable", true},
        {true, " -toggle -enable", true},
    };
    // Both words go through the same cases; the flag picks which stack setting is prepared and
    // read back.
    for (const char* word : {"trcache", "trendresult"}) {
        const bool cache = std::string(word) == "trcache";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(word) + c.options);
            if (cache)
                Stack().SetCacheResults(c.before);
            else
                Stack().SetShowEndResult(c.before);
            RunAll({std::string(word) + c.options});
            EXPECT_EQ(cache ? Stack().IsCachingResults() : Stack().IsShowingEndResult(), c.after);
        }
    }
    // These two settings are not undoable: none of the runs above left a record, and neither did
    // the fixture's selection of Box.
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    // No current transformation is needed.
    RunAll({"tradd bend", "trremove", "trcache"});
}

TEST_F(StackCommandsTest, CollapseAllLeavesOneEditableConstructorWithTheEvaluatedGeometry) {
    // trsetvalue writes to the current transformation, so each value directly follows the add it
    // belongs to. The final trupdate evaluates the stack with both values before the positions are
    // read.
    RunAll({"tradd bend", "trsetvalue angle 60", "tradd twist", "trsetvalue endangle 45", "trupdate"});
    // Copied out as numbers, because the collapse puts a new constructor and its result in place
    // of what is read here.
    const std::vector<double> evaluated = Positions(Stack().GetFinalResultId());
    // Two empty lists would compare equal further down and prove nothing.
    ASSERT_FALSE(evaluated.empty());
    QorModifier* bend = Stack().GetEntry(1)->modifier;
    UiMessages();
    RunAll({"trcollapseall"});
    EXPECT_EQ(Stack().GetCount(), 1);
    EXPECT_EQ(Stack().GetConstructorClassId(), QorModifierCtrCollapsed::kClassId);
    EXPECT_EQ(Stack().GetCurrent(), nullptr);
    // Compared exactly, without a tolerance: the collapse has to keep the evaluated vertices as
    // they are, not compute them again by another path.
    EXPECT_EQ(Positions(Stack().GetFinalResultId()), evaluated);
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{SIDE, VIEW, ANIM}));
    const QorHistoryRecord* record = NewestRecord();
    EXPECT_EQ(record->GetKind(), QorHistoryKind::kTransformationCollapse);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Transformation Collapse All");
    // Flag 0 tells the two collapses apart: 1 for the whole stack, 0 for a collapse up to the
    // current transformation.
    EXPECT_EQ(record->GetFlag(0), 1);
    // The record keeps what was folded, in stack order: the constructor, Bend and Twist make 3,
    // with Bend at 1.
    ASSERT_EQ(record->GetModifierCount(), 3);
    EXPECT_EQ(record->GetModifier(1), bend);
    // The folded modifier is still alive, only hidden, so pointers to it remain usable while the
    // record holds it.
    EXPECT_TRUE(bend->IsHidden());
}

TEST_F(StackCommandsTest, CollapseFoldsUpToTheCurrentTransformation) {
    // Adding Twist made it current, so Bend has to be selected again to mark where the fold ends.
    RunAll({"tradd bend", "tradd twist", "trselectname Bend"});
    RunAll({"trcollapse"});
    // The constructor and Bend become one collapsed constructor, and Twist stays above it, which
    // makes 2 entries. The record holds the 2 modifiers that were folded.
    EXPECT_EQ(Stack().GetCount(), 2);
    EXPECT_EQ(Stack().GetConstructorClassId(), QorModifierCtrCollapsed::kClassId);
    EXPECT_EQ(Stack().GetEntry(1)->modifier->GetName().ToStdString(), "Twist");
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Transformation Collapse to Bend");
    EXPECT_EQ(NewestRecord()->GetFlag(0), 0);
    EXPECT_EQ(NewestRecord()->GetModifierCount(), 2);
}

TEST_F(StackCommandsTest, MovesSwapNeighboursAndAMoveDownFromTheLastEntryOnlyRecords) {
    RunAll({"tradd bend", "tradd twist"});
    UiMessages();
    // Twist, the current entry, goes from 2 to 1 and remains current, which is why the following
    // trmovedown brings the same one back to 2.
    RunAll({"trmoveup"});
    EXPECT_EQ(EntryNames(), (Names{"Cube Constructor", "Twist", "Bend"}));
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{SIDE, VIEW}));
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kTransformationMoveUp);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Transformation Move Up - Twist");
    RunAll({"trmovedown"});
    EXPECT_EQ(EntryNames(), (Names{"Cube Constructor", "Bend", "Twist"}));
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kTransformationMoveDown);

    // Saved before the move that has no room, so that its undo can be held to the same bytes.
    const std::vector<uint8_t> before = Scene();
    // Twist is already last. The word still succeeds and makes a record, but the order stays, so
    // undoing that record must not swap anything.
    RunAll({"trmovedown"});
    EXPECT_EQ(EntryNames(), (Names{"Cube Constructor", "Bend", "Twist"}));
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Transformation Move Down - Twist");
    // Its undo moves nothing either.
    global.GetHistory().Undo();
    EXPECT_EQ(EntryNames(), (Names{"Cube Constructor", "Bend", "Twist"}));
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    // Nor does the undo of a move up with the constructor current.
    RunAll({"trselectctr", "trmoveup"});
    // The constructor has to remain entry 0; an undo that swapped blindly would push it behind
    // Bend.
    global.GetHistory().Undo();
    EXPECT_EQ(EntryNames(), (Names{"Cube Constructor", "Bend", "Twist"}));
}

TEST_F(StackCommandsTest, RenameKeyAndSetValue) {
    RunAll({"tradd bend"});
    QorModifier* bend = Stack().GetCurrent();
    UiMessages();
    RunAll({"trrename Curl"});
    EXPECT_EQ(bend->GetName().ToStdString(), "Curl");
    EXPECT_EQ(UiMessages(), std::vector<int32_t>{SIDE});
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kTransformationChangeName);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Transformation Change Name to Curl");
    // The description shows the new name, while string 0 holds the old one, which an undo needs.
    EXPECT_EQ(NewestRecord()->GetString(0).ToStdString(), "Bend");
    // Several transformations may share a name.
    RunAll({"tradd twist", "trrename Curl"});

    // Selected by index, because two entries are now called "Curl".
    RunAll({"trselectindex 1"});
    UiMessages();
    RunAll({"trkey"});
    EXPECT_EQ(UiMessages().back(), MOD);
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kTransformationChange);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Transformation Change - Curl");
    // Setting a key gives the transformation's first animatable value its first key.
    EXPECT_EQ(bend->GetAnimatable().GetAt(0)->GetKeyCount(), 1);

    EXPECT_TRUE(Run("trsetvalue angle 30").done);
    // Read after the value was set, so that any evaluation trsetvalue may cause is not counted as
    // trupdate's.
    const int64_t evaluations = Stack().GetEvaluationCount();
    RunAll({"trupdate"});
    EXPECT_EQ(Stack().GetEvaluationCount(), evaluations + 1);
}

// Test checks a line and gives its answer without carrying it out, so the scene, the selection,
// the history and the messages must all stay as they were.
TEST_F(StackCommandsTest, TestRunsChangeNothing) {
    RunAll({"tradd bend", "tradd twist"});
    global.GetHistory().Clear();
    const std::vector<uint8_t> before = Scene();
    const Names entries = EntryNames();
    UiMessages();
    // The order makes a leak visible: had trremove really run, trenable would find no current
    // transformation, and "trsetvalue endangle" relies on Twist still being current after the
    // selection words.
    for (const char* line : {"trselectindex 0", "trselectname Bend", "trselectctr", "trselectprev", "tradd taper",
                             "trremove", "trenable", "trcache", "trendresult", "trcollapse", "trcollapseall",
                             "trmoveup", "trrename X", "trkey", "trsetvalue endangle 10", "trupdate"}) {
        const commands_test::Outcome outcome = Test(line);
        EXPECT_TRUE(outcome.done) << line << ": " << outcome.text;
    }
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(EntryNames(), entries);
    EXPECT_EQ(Current(), "Twist");
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    EXPECT_TRUE(UiMessages().empty());
}

} // namespace
