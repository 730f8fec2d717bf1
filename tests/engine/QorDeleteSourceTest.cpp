// Deleting a node through the delete word, and undoing and redoing the delete: its whole subtree
// leaves the name look-ups, every node that takes it as a source or follows it by a constraint is
// evaluated again once and at once (without it: the missing-source result; with it back: the old
// result), and a follower's world matrix follows its target in the same update.

#include "engine/DeleteTestSupport.h"

#include "constructors/QorModifierCtrBirailPoly.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "constructors/QorModifierCtrMorphCurves.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorConstrainNodeOffset.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using delete_test::P;

// Base fixture of the tests below. The word runner and the node helpers come from EngineWords;
// this class adds the polylines that serve as sources.
class DeleteSource : public delete_test::EngineWords {
protected:
    // Three open polylines one unit apart along z: rails, sections, profiles and morph shapes.
    DeleteSource() {
        // Section i lies in the plane z = i, so "S2" runs through (1, 0, 2), (2, 1, 2) and (1, 2,
        // 2). No two sections coincide, so swapping or losing one shows in a dependent's result.
        for (int i = 0; i < 3; ++i)
            sections[i] = AddCurves(kSectionNames[i], {P(1, 0, i), P(2, 1, i), P(1, 2, i)});
    }

    // The property tag has to go with the kind: a curves node gets the curves tag, any other kind
    // the object tag.
    QorWorldNode* AddDependent(const char* name, int32_t kind = QorWorldNode::kKindObject) {
        return AddNode(name, kind,
                       kind == QorWorldNode::kKindCurves ? QorNodeProperties::kTagCurves
                                                         : QorNodeProperties::kTagObject);
    }

    static constexpr const char* kSectionNames[3] = {"S0", "S1", "S2"};
    // Filled by the constructor in the order of kSectionNames. The cases rely on that match: they
    // link a source by sections[i]'s id but name it for the delete as "S0" or "S2".
    QorWorldNode* sections[3] = {};
};

// One kind of dependency. The builder must evaluate the stack before it returns, because the test
// reads the result right away as the one to get back after the undo.
struct SourceCase {
    // Becomes part of the test's name, so it must be unique and hold letters and digits only, as
    // GoogleTest requires.
    const char* name;
    // Builds the dependent and answers it; names the node to delete.
    std::function<QorWorldNode*(DeleteSource&, std::string& source)> build;
    // The result a missing source gives is empty (else it only differs).
    bool emptyWithout;
};

// The builders are free lambdas, not members, so they can't reach the protected helpers. The using
// declarations make those public here, and Section() does the same for the polylines.
class DeleteSourceKinds : public DeleteSource, public ::testing::WithParamInterface<SourceCase> {
public:
    using DeleteSource::AddCube;
    using DeleteSource::AddDependent;
    using DeleteSource::Append;
    QorWorldNode* Section(int i) const { return sections[i]; }
};

const SourceCase kSourceCases[] = {
    {"LatheCurve",
     [](DeleteSource& f, std::string& source) {
         // The table's signature names the base fixture, yet the downcast holds because the
         // parameterized test below passes itself, a DeleteSourceKinds. Calling a builder from a
         // plain DeleteSource test would be undefined behaviour.
         auto& t = static_cast<DeleteSourceKinds&>(f);
         QorWorldNode* node = t.AddDependent("Lathe");
         t.Append<QorModifierCtrLathePoly>(*node)->SetSourceNode(0, t.Section(0)->GetId());
         node->GetStack().Evaluate();
         source = "S0";
         return node;
     },
     true},
    {"ExtrudeProfile",
     [](DeleteSource& f, std::string& source) {
         auto& t = static_cast<DeleteSourceKinds&>(f);
         QorWorldNode* node = t.AddDependent("Extrude");
         auto* extrude = t.Append<QorModifierCtrExtrudePoly>(*node);
         // Two sources are linked and only the first is deleted. The case therefore asks for a
         // changed result, not an empty one.
         extrude->SetSourceNode(0, t.Section(0)->GetId());
         extrude->SetSourceNode(1, t.Section(2)->GetId());
         node->GetStack().Evaluate();
         source = "S0";
         return node;
     },
     false},
    {"LoftSection",
     [](DeleteSource& f, std::string& source) {
         auto& t = static_cast<DeleteSourceKinds&>(f);
         QorWorldNode* node = t.AddDependent("Loft");
         auto* loft = t.Append<QorModifierCtrLoftPoly>(*node);
         // Deleting S2 still leaves S0 and S1 linked, so the result without it must differ but
         // need not be empty.
         for (int i = 0; i < 3; ++i)
             loft->AddSource(t.Section(i)->GetId());
         node->GetStack().Evaluate();
         source = "S2";
         return node;
     },
     false},
    {"BirailRail",
     [](DeleteSource& f, std::string& source) {
         auto& t = static_cast<DeleteSourceKinds&>(f);
         QorWorldNode* node = t.AddDependent("Birail");
         auto* birail = t.Append<QorModifierCtrBirailPoly>(*node);
         // S0 and S2 are the fixed nodes and S1 is the profile between them; the delete takes the
         // second fixed node and leaves the profile.
         birail->SetFixedNode(0, t.Section(0)->GetId());
         birail->SetFixedNode(1, t.Section(2)->GetId());
         birail->AddProfile(t.Section(1)->GetId());
         node->GetStack().Evaluate();
         source = "S2";
         return node;
     },
     false},
    {"MorphSource",
     [](DeleteSource& f, std::string& source) {
         auto& t = static_cast<DeleteSourceKinds&>(f);
         // The only dependent here that is a curves node, so AddDependent gives it the curves tag.
         QorWorldNode* node = t.AddDependent("Morph", QorWorldNode::kKindCurves);
         auto* morph = t.Append<QorModifierCtrMorphCurves>(*node);
         morph->AddSource(t.Section(0)->GetId());
         morph->AddSource(t.Section(2)->GetId())->SetCarriedValue(10);
         node->GetStack().Evaluate();
         source = "S2";
         return node;
     },
     true},
    {"BooleanOperand",
     [](DeleteSource& f, std::string& source) {
         auto& t = static_cast<DeleteSourceKinds&>(f);
         QorWorldNode* a = t.AddCube("A", 0.0);
         // The second argument is the cube's x position, so B stands half a unit from A and the
         // two operands don't coincide.
         QorWorldNode* b = t.AddCube("B", 0.5);
         QorWorldNode* node = t.AddDependent("Boolean");
         auto* boolean = t.Append<QorModifierCtrBoolean>(*node);
         boolean->SetSourceNode(QorModifierCtrBoolean::kOperandA, a->GetId());
         boolean->SetSourceNode(QorModifierCtrBoolean::kOperandB, b->GetId());
         node->GetStack().Evaluate();
         source = "B";
         return node;
     },
     true},
};

// Runs delete, undo and redo on one source and takes a fresh evaluation count before each, so that
// every step has to account for exactly one evaluation of its own.
TEST_P(DeleteSourceKinds, TheDependentFollowsTheDeleteAndItsUndoOnceAndAtOnce) {
    std::string source;
    QorWorldNode* dependent = GetParam().build(*this, source);
    const std::string with = Result(dependent);
    // Guards the comparisons below: if the dependent had no result to begin with, getting the same
    // one back after the undo would prove nothing.
    ASSERT_NE(with, "empty");
    ASSERT_NE(with, "none");
    const QorModifierStack& stack = dependent->GetStack();

    Run("select \"" + source + "\"");
    // Read after the select, so that an evaluation set off by selecting would not be charged to
    // the delete.
    int64_t evaluations = stack.GetEvaluationCount();
    Run("delete");
    // A difference of 0 would mean the dependent still shows the old result, and 2 or more that it
    // was evaluated repeatedly for one change.
    EXPECT_EQ(stack.GetEvaluationCount() - evaluations, 1);
    const std::string without = Result(dependent);
    EXPECT_NE(without, with);
    if (GetParam().emptyWithout) {
        EXPECT_EQ(without, "empty");
    }

    evaluations = stack.GetEvaluationCount();
    Run("undo");
    EXPECT_EQ(stack.GetEvaluationCount() - evaluations, 1);
    EXPECT_NE(Find(source.c_str()), nullptr);
    EXPECT_EQ(Result(dependent), with);

    evaluations = stack.GetEvaluationCount();
    Run("redo");
    EXPECT_EQ(stack.GetEvaluationCount() - evaluations, 1);
    EXPECT_EQ(Result(dependent), without);
}

// The lambda takes the suffix from the case, which gives names such as
// Kinds/DeleteSourceKinds.TheDependentFollowsTheDeleteAndItsUndoOnceAndAtOnce/LatheCurve.
INSTANTIATE_TEST_SUITE_P(Kinds, DeleteSourceKinds, ::testing::ValuesIn(kSourceCases),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// A source deleted with the group it lies in: the dependent loses it all the same.
TEST_F(DeleteSource, DeletingTheGroupOfASourceCarriesTheDependentAlong) {
    QorWorldNode* group = AddNode("G", QorWorldNode::kKindGroup, QorNodeProperties::kTagObject);
    // Only the profile goes into the group. The lathe stays outside, so it outlives the delete and
    // can be asked for its result.
    QorWorldNode* profile = AddCurves("Profile", {P(1, 0), P(2, 1), P(1, 2)}, group);

    QorWorldNode* lathe = AddDependent("Lathe");
    Append<QorModifierCtrLathePoly>(*lathe)->SetSourceNode(0, profile->GetId());
    lathe->GetStack().Evaluate();
    const std::string with = Result(lathe);
    ASSERT_NE(with, "empty");

    Run("select G");
    const int64_t evaluations = lathe->GetStack().GetEvaluationCount();
    Run("delete");
    EXPECT_EQ(lathe->GetStack().GetEvaluationCount() - evaluations, 1);
    EXPECT_EQ(Result(lathe), "empty");
    Run("undo");
    EXPECT_EQ(Result(lathe), with);
}

// Names: a deleted node's whole subtree leaves the look-ups and frees its names until the undo.
TEST_F(DeleteSource, ADeletedParentHidesItsSubtreeFromTheLookupsUntilTheUndo) {
    QorWorldNode* group = AddNode("Parent", QorWorldNode::kKindGroup, QorNodeProperties::kTagObject);
    QorWorldNode* child = AddNode("Child", QorWorldNode::kKindGroup, QorNodeProperties::kTagObject, group);
    QorWorldNode* grandchild = AddNode("Grandchild", QorWorldNode::kKindObject, QorNodeProperties::kTagObject, child);
    // Counted before the delete and compared relatively, because the fixture's own nodes are in
    // the number too.
    const int32_t visible = World().GetNodeCount(false);

    Run("select Parent");
    Run("delete");
    // The pointers stay usable after the delete: the nodes are hidden from the look-ups, not
    // freed, and their names and ids are still read here.
    for (const QorWorldNode* node : {group, child, grandchild}) {
        SCOPED_TRACE(node->GetName().ToStdString());
        EXPECT_EQ(World().FindNodeByName(node->GetName(), false), nullptr);
        EXPECT_EQ(World().FindNode(node->GetId(), false), nullptr);
        EXPECT_TRUE(World().IsNameFree(node->GetName()));
        // A name that is free comes back unchanged; if a hidden node still held it, a different
        // one would be made.
        EXPECT_EQ(World().MakeUniqueName(node->GetName()), node->GetName());
    }
    EXPECT_EQ(World().GetNodeCount(false), visible - 3);
    EXPECT_EQ(World().GetNodes(0, false).size(), static_cast<size_t>(visible - 3));

    Run("undo");
    // Compares pointers, so the undo must bring back the same node objects and not copies under
    // the same names.
    EXPECT_EQ(Find("Child"), child);
    EXPECT_EQ(Find("Grandchild"), grandchild);
    EXPECT_EQ(World().GetNodeCount(false), visible);

    // Deleted again, the names go to whoever takes them.
    Run("redo");
    QorWorldNode* newcomer = AddNode("Child", QorWorldNode::kKindObject, QorNodeProperties::kTagObject);
    EXPECT_EQ(Find("Child"), newcomer);
}

// A constraint's follower: its world matrix follows its target in the update of the target, and
// a deleted target leaves it at its own place until the undo brings the target back.
TEST_F(DeleteSource, TheFollowersWorldMatrixFollowsItsTargetAtOnce) {
    QorWorldNode* target = AddCube("Target", 5.0);
    QorWorldNode* follower = AddCube("Follower", 0.0);
    QorWorldNode* rider = AddNode("Rider", QorWorldNode::kKindObject, QorNodeProperties::kTagObject, follower);
    // The rider is a child of the follower, one unit along z, and has no constraint itself. It
    // shows that a constrained matrix is passed on to the children.
    rider->GetTransform().SetTranslate(0.0, 0.0, 1.0, 0.0);
    auto* offset = static_cast<QorConstrainNodeOffset*>(QorConstrainNodeOffset::Create(&follower->GetConstraints()));
    follower->GetConstraints().Append(offset);
    offset->SetTarget(target->GetId());
    offset->SetOffset(0.0, 3.0, 0.0);
    World().GetRoot()->UpdateTransform();
    auto at = [](const QorWorldNode* node) {
        // The translation is the fourth column of the matrix, read from rows 0 to 2 as x, y and z.
        const QorMatrix& m = node->GetWorldMatrix();
        return std::vector<double>{m.m[0][3], m.m[1][3], m.m[2][3]};
    };
    // Target (5, 0, 0) plus offset (0, 3, 0) gives (5, 3, 0).
    ASSERT_EQ(at(follower), (std::vector<double>{5.0, 3.0, 0.0}));

    Run("select Target");
    // The move sets the place and does not add to it: the target goes from x = 5 to 7, not 12. The
    // follower lands on (7, 3, 0) and the rider one further along z, with no UpdateTransform call
    // in between.
    Run("move <7, 0, 0>");
    EXPECT_EQ(at(follower), (std::vector<double>{7.0, 3.0, 0.0}));
    EXPECT_EQ(at(rider), (std::vector<double>{7.0, 3.0, 1.0}));

    Run("delete");
    // Without its target the follower loses the offset as well and falls back to its own (0, 0,
    // 0), which leaves the rider at (0, 0, 1).
    EXPECT_EQ(at(follower), (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(at(rider), (std::vector<double>{0.0, 0.0, 1.0}));
    Run("undo");
    EXPECT_EQ(at(follower), (std::vector<double>{7.0, 3.0, 0.0}));
    EXPECT_EQ(at(rider), (std::vector<double>{7.0, 3.0, 1.0}));
}

} // namespace
