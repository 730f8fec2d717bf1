// The six constraint kinds evaluated through their node's transform update: Lock XForm before the
// matrices, the position kinds after, with their axis filters, targets and worked values.

#include "scene/ConstrainTestSupport.h"

#include "core/QorDependency.h"
#include "core/QorMessageIds.h"
#include "scene/QorConstrainCurve.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorDependenciesManager.h"

#include <gtest/gtest.h>

namespace {

using constrain_test::ConstrainScene;
using constrain_test::ResultMaker;
using curve_test::P;

using ConstrainKinds = ConstrainScene;

// Each row gets a node of its own, so no row inherits a lock from the one before. Where a flag is
// set, the expected coordinate is the locked 1, 2 or 3; where it is clear, the node's own 10, 20
// or 30 comes through. The row "y and z" therefore ends at (10, 2, 3).
TEST_F(ConstrainKinds, LockPositionHoldsTheFilteredAxes) {
    const struct {
        const char* filter;
        bool x, y, z;
        double ex, ey, ez;
    } cases[] = {
        {"all", true, true, true, 1, 2, 3},
        {"x only", true, false, false, 1, 20, 30},
        {"y and z", false, true, true, 10, 2, 3},
        {"none", false, false, false, 10, 20, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        QorWorldNode* node = Add(c.filter);
        auto* lock = Constrain<QorConstrainLockPosition>(node);
        EXPECT_EQ(lock->GetName(), QorString("Lock Position"));
        lock->SetPosition(1, 2, 3);
        // All three flags are written in each row because a new constraint starts with its axis
        // flags set; writing just the true ones would make every row behave like "all".
        lock->SetAxisFilter(QorConstrain::kTranslateX, c.x);
        lock->SetAxisFilter(QorConstrain::kTranslateY, c.y);
        lock->SetAxisFilter(QorConstrain::kTranslateZ, c.z);
        Place(node, 10, 20, 30);
        ExpectAt(node, c.ex, c.ey, c.ez);
        // The node's own translation is untouched: only its world position is held.
        EXPECT_EQ(node->GetTransform().GetTranslate().x, 10.0);
    }
}

// Both locks are created after the node has its values and are read with no further update, so the
// values must have been taken by the time Constrain returns. Within each group the three numbers
// differ, so a swapped axis shows.
TEST_F(ConstrainKinds, NewLocksTakeTheNodesPresentValues) {
    QorWorldNode* node = Add("Node", 4, 5, 6);
    node->GetTransform().SetRotate(10, 20, 30, 0);
    node->GetTransform().SetScale(2, 3, 4, 0);
    node->UpdateTransform();
    auto* position = Constrain<QorConstrainLockPosition>(node);
    auto* xform = Constrain<QorConstrainLockXForm>(node);
    EXPECT_EQ(position->GetPosition().x, 4.0);
    EXPECT_EQ(position->GetPosition().z, 6.0);
    // Indexed by axis number: three translations, three rotations, three scales. The loop below
    // runs to kAxisCount, so another axis would need an entry here too.
    const double expected[] = {4, 5, 6, 10, 20, 30, 2, 3, 4};
    for (int axis = 0; axis < QorConstrain::kAxisCount; ++axis)
        EXPECT_EQ(xform->GetValue(axis), expected[axis]) << axis;
    // Without a node: the defaults, scale 1.
    QorConstrainManager alone;
    // This constraint is not inserted, so no list holds a reference to it. The AddRef and Release
    // pair below takes and drops the one reference, which frees it while its manager is still
    // alive.
    QorConstrain* bare = QorConstrainLockXForm::Create(&alone);
    EXPECT_EQ(static_cast<QorConstrainLockXForm*>(bare)->GetValue(QorConstrain::kScaleY), 1.0);
    EXPECT_EQ(static_cast<QorConstrainLockXForm*>(bare)->GetValue(QorConstrain::kTranslateY), 0.0);
    bare->AddRef();
    bare->Release();
}

// Unlike Lock Position, this kind writes into the node's own transform, so the checks read
// GetTransform() as well as the world matrix. With 7 stored on each axis, a 7 in the result marks
// an axis that was locked and any other number one that was left free.
TEST_F(ConstrainKinds, LockXFormWithScaleFlagsOnlyLeavesTranslationAndRotationFree) {
    QorWorldNode* node = Add("Node");
    auto* lock = Constrain<QorConstrainLockXForm>(node);
    for (int axis = 0; axis < QorConstrain::kAxisCount; ++axis)
        lock->SetValue(axis, 7.0);
    // The loop relies on the axis numbers running from the translations through the rotations
    // without a gap; the three scale flags stay set.
    for (int axis = QorConstrain::kTranslateX; axis <= QorConstrain::kRotateZ; ++axis)
        lock->SetAxisFilter(axis, false);
    node->GetTransform().SetTranslate(1, 2, 3, 0);
    // The 0.5 is there to be overwritten: the update has to replace it by the locked 7 before the
    // world matrix is composed.
    node->GetTransform().SetScale(0.5, 0.5, 0.5, 0);
    node->UpdateTransform();
    EXPECT_EQ(node->GetTransform().GetScale().y, 7.0);
    EXPECT_EQ(node->GetTransform().GetTranslate().y, 2.0);
    EXPECT_EQ(node->GetTransform().GetRotate().z, 0.0);
    // It acts before the matrices are built, so the world matrix already carries the locked scale.
    EXPECT_NEAR(node->GetWorldMatrix().m[0][0], 7.0, 1e-12);
    ExpectAt(node, 1, 2, 3);

    // The stored 7s for these two axes had no effect so far; setting the flags is enough to bring
    // them in at the next update. X keeps its 1, and the turn about Z does not shift the node's
    // own origin, hence (1, 7, 3).
    lock->SetAxisFilter(QorConstrain::kTranslateY, true);
    lock->SetAxisFilter(QorConstrain::kRotateZ, true);
    node->UpdateTransform();
    EXPECT_EQ(node->GetTransform().GetTranslate().y, 7.0);
    EXPECT_EQ(node->GetTransform().GetRotate().z, 7.0);
    EXPECT_EQ(node->GetTransform().GetTranslate().x, 1.0);
    ExpectAt(node, 1, 7, 3);
}

// The node is put on the line from the target towards its own place, at the set distance. With the
// target at 10 and distance 2, a node at 0 goes to 10 - 2 = 8 and one at 20 to 10 + 2 = 12. A node
// at 9 is too near and is pushed out to 8. At 10 it coincides with the target and there is no
// direction to take; the result is then on the negative X side, again 8.
TEST_F(ConstrainKinds, NodeDistanceWorkedValues) {
    QorWorldNode* target = Add("Target", 10, 0, 0);
    const struct {
        double from;
        double expected;
    } cases[] = {{0, 8}, {20, 12}, {9, 8}, {10, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        QorWorldNode* node = Add("Node", c.from, 0, 0);
        auto* distance = Constrain<QorConstrainNodeDistance>(node);
        distance->SetDistance(2.0);
        distance->SetTarget(target->GetId());
        // The filter is not consulted.
        distance->SetAxisFilter(QorConstrain::kTranslateX, false);
        node->UpdateTransform();
        ExpectAt(node, c.expected, 0, 0);
    }
    // An instance built from two nulls gives the same answer, so it depends on the kind and not on
    // a node or a list.
    EXPECT_FALSE(QorConstrainNodeDistance(nullptr, nullptr).UsesTranslateAxes());
}

// The steps share one node and one constraint, so flags and weights set in an early step still
// hold in the later ones. Before a source is added the constraint has nothing to average and the
// node stays at (1, 5, 9).
TEST_F(ConstrainKinds, NodesMidpointWeighsItsSources) {
    QorWorldNode* a = Add("A", 0, 0, 0);
    QorWorldNode* b = Add("B", 4, 0, 0);
    QorWorldNode* node = Add("Node", 1, 5, 9);
    auto* midpoint = Constrain<QorConstrainNodeAverage>(node);
    node->UpdateTransform();
    ExpectAt(node, 1, 5, 9);
    midpoint->AddSource(a->GetId());
    midpoint->AddSource(b->GetId());
    ASSERT_EQ(midpoint->GetSourceCount(), 2);
    EXPECT_EQ(midpoint->GetSource(0)->weight, 1.0);
    // The sum is divided by the total weight: (0 * 1 + 4 * 3) / (1 + 3) = 3. Y and Z are 0 in both
    // sources.
    midpoint->GetSource(1)->weight = 3.0;
    node->UpdateTransform();
    ExpectAt(node, 3, 0, 0);

    // Equal weights give (0 + 4) / 2 = 2. Y comes back as 5, the node's own translation, not the 0
    // of the previous result: each update starts again from the node's transform.
    midpoint->SetAxisFilter(QorConstrain::kTranslateY, false);
    midpoint->GetSource(1)->weight = 1.0;
    node->UpdateTransform();
    ExpectAt(node, 2, 5, 0);

    // Weights summing to almost nothing: the node keeps its place.
    midpoint->GetSource(0)->weight = 0.0;
    // A total of zero cannot be divided by, so the average is dropped as a whole, and X and Z keep
    // the node's values although their flags are set.
    midpoint->GetSource(1)->weight = 0.0;
    Place(node, -1, -2, -3);
    ExpectAt(node, -1, -2, -3);

    // A source whose node is gone is left out of the sum.
    midpoint->GetSource(0)->weight = 1.0;
    midpoint->GetSource(1)->weight = 1.0;
    // The entry for B stays in the list when its node goes, but A at the origin is now the one
    // source that counts. Y is still filtered out, which is why it shows the -2 set by Place.
    world.GetRoot()->RemoveChildById(b->GetId(), true);
    node->UpdateTransform();
    ExpectAt(node, 0, -2, 0);
    // And with only gone sources, nothing moves.
    midpoint->RemoveSource(a->GetId());
    // RemoveSource took out the entry for A; the one that remains is B's, whose node no longer
    // exists.
    EXPECT_EQ(midpoint->GetSourceCount(), 1);
    Place(node, 6, 6, 6);
    ExpectAt(node, 6, 6, 6);
}

// With the offset taken in world axes the result is a plain sum: (5, 0, 0) + (1, 2, 0) = (6, 2,
// 0).
TEST_F(ConstrainKinds, NodeOffsetAddsItsOffsetGlobalOrInTheTargetsAxes) {
    QorWorldNode* target = Add("Target", 5, 0, 0);
    QorWorldNode* node = Add("Node");
    auto* offset = Constrain<QorConstrainNodeOffset>(node);
    offset->SetTarget(target->GetId());
    offset->SetOffset(1, 2, 0);
    node->UpdateTransform();
    ExpectAt(node, 6, 2, 0);

    // Turned 90 degrees about Y, the target's X axis points along -Z; its translation comes in once.
    target->GetTransform().SetRotate(0, 90, 0, 0);
    // The target is updated first so that its world matrix carries the turn before the follower
    // reads it.
    target->UpdateTransform();
    // In the target's axes the offset (1, 2, 0) becomes (0, 2, -1), and adding (5, 0, 0) gives (5,
    // 2, -1). A translation applied twice would show as 10 in X.
    offset->SetLocalOffset(true);
    node->UpdateTransform();
    ExpectAt(node, 5, 2, -1);

    offset->SetAxisFilter(QorConstrain::kTranslateZ, false);
    // X and Y still come from the target and the offset; Z is the node's own 40.
    Place(node, 0, 0, 40);
    ExpectAt(node, 5, 2, 40);
}

// Views, picking and the renderer read the world matrix: it follows the target in the target's own
// update, with the follower's children under it.
TEST_F(ConstrainKinds, TheFollowersWorldMatrixFollowsInTheTargetsUpdate) {
    QorWorldNode* target = Add("Target", 5, 0, 0);
    QorWorldNode* node = Add("Node");
    // The child hangs one unit along Z under the follower, so it is right only if the follower's
    // constrained matrix, and not its unconstrained one, is passed down.
    QorWorldNode* child = Add("Child", 0, 0, 1, QorWorldNode::kKindObject, node);
    auto* offset = Constrain<QorConstrainNodeOffset>(node);
    offset->SetTarget(target->GetId());
    offset->SetOffset(1, 2, 0);
    node->UpdateTransform();
    ExpectAt(node, 6, 2, 0);

    // Only the target is placed here; neither the follower nor its child is updated by the test.
    // The follower goes to 9 + 1 = 10 and the child to (10, 2, 0) + (0, 0, 1).
    Place(target, 9, 0, 0);
    ExpectAt(node, 10, 2, 0);
    // The inverse has to be rebuilt along with the matrix. Without rotation or scale its X
    // translation is simply the negated position.
    EXPECT_NEAR(node->GetInverseWorldMatrix().m[0][3], -10.0, 1e-9);
    ExpectAt(child, 10, 2, 1);
}

// A position runs from 0 to 100 and maps to u = position * 0.0099999 + 1e-7. This keeps both ends
// just inside 0 to 1, so that 100 stays at the far end instead of wrapping to the start. 150 gives
// 1.4999851, and dropping the whole turn leaves 0.4999851.
TEST_F(ConstrainKinds, CurveFollowWorkedValues) {
    EXPECT_NEAR(QorConstrainCurve::PositionToU(0), 1e-7, 1e-15);
    EXPECT_NEAR(QorConstrainCurve::PositionToU(100), 0.9999901, 1e-12);
    EXPECT_NEAR(QorConstrainCurve::PositionToU(150), 0.49998510, 1e-9) << "wraps round the curve";

    QorWorldNode* curve = AddCurvesNode("Curve", ResultMaker::kPolyline, {P(0, 0), P(10, 0)});
    // The curve's node is raised by one, so a result of Y = 1 shows that the curve point went
    // through that node's world matrix.
    Place(curve, 0, 1, 0);
    QorWorldNode* node = Add("Node", 0, 0, 5);
    auto* follow = Constrain<QorConstrainCurve>(node);
    follow->SetCurve(curve->GetId());
    EXPECT_EQ(follow->GetCurve(), curve->GetId());
    // The constraint keeps the link's id, while the link itself is found among the owner's
    // outgoing dependencies.
    const QorDependency* link = node->GetDependencies().FindOutgoing(follow->GetLink().linkId);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetName(), QorString("Curve Follow Constrain"));
    EXPECT_EQ(link->GetType(), QorDependency::kTypeCurveSource);

    // u is 0.9999901, and on a line of length 10 that is X = 9.999901.
    follow->SetPosition(100);
    node->UpdateTransform();
    ExpectAt(node, 9.999901, 1, 0, 1e-9);

    // u is 0.4999951, so X is 4.999951, while Y and Z fall back to the node's own 0 and 5.
    follow->SetPosition(50);
    follow->SetAxisFilter(QorConstrain::kTranslateY, false);
    follow->SetAxisFilter(QorConstrain::kTranslateZ, false);
    node->UpdateTransform();
    ExpectAt(node, 10 * (50 * 0.0099999 + 1e-7), 0, 5, 1e-9);
}

// Two kinds of source that give no curve to follow, then three ways of ending up without a link.
// In each the node must stay exactly where it was, with none of its axes reset to zero.
TEST_F(ConstrainKinds, CurveFollowWithoutCurvesLeavesTheNode) {
    const struct {
        const char* what;
        ResultMaker::Result result;
    } cases[] = {{"an Object result", ResultMaker::kObject}, {"Curves without a curve", ResultMaker::kNoCurves}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QorWorldNode* source = AddCurvesNode(c.what, c.result);
        QorWorldNode* node = Add("Node", 3, 4, 5);
        auto* follow = Constrain<QorConstrainCurve>(node);
        follow->SetCurve(source->GetId());
        node->UpdateTransform();
        ExpectAt(node, 3, 4, 5);
    }
    QorWorldNode* node = Add("Alone", 1, 1, 1);
    auto* follow = Constrain<QorConstrainCurve>(node);
    follow->SetCurve(-1);
    EXPECT_EQ(follow->GetLink().linkId, -1);
    // The requested id is kept in nodeId even though no link could be made, so linkId, not nodeId,
    // tells whether the constraint is connected.
    follow->SetCurve(12345);
    EXPECT_EQ(follow->GetLink().linkId, -1) << "no such node";
    EXPECT_EQ(follow->GetLink().nodeId, 12345);
    follow->SetCurve(node->GetId());
    EXPECT_EQ(follow->GetLink().linkId, -1) << "not the node itself";
    node->UpdateTransform();
    ExpectAt(node, 1, 1, 1);
}

// Constraints run in list order, each on the result of the one before. The lock gives (1, 1, 1);
// the offset then sets X and Y to 10 and leaves Z at the lock's 1, not at the node's 0.
TEST_F(ConstrainKinds, LaterConstraintsOverwriteEarlierOnesAndDisabledOnesDoNothing) {
    QorWorldNode* target = Add("Target", 10, 10, 10);
    QorWorldNode* node = Add("Node");
    auto* lock = Constrain<QorConstrainLockPosition>(node);
    lock->SetPosition(1, 1, 1);
    auto* offset = Constrain<QorConstrainNodeOffset>(node);
    offset->SetTarget(target->GetId());
    offset->SetAxisFilter(QorConstrain::kTranslateZ, false);
    node->UpdateTransform();
    ExpectAt(node, 10, 10, 1);

    // With the offset first, the lock runs last and overwrites all three axes.
    node->GetConstraints().MoveUp(offset);
    node->UpdateTransform();
    ExpectAt(node, 1, 1, 1);

    // Now Z shows the node's own 0, as no earlier constraint has written to it.
    lock->SetEnabled(false);
    node->UpdateTransform();
    ExpectAt(node, 10, 10, 0);
    EXPECT_EQ(node->GetConstraints().GetCount(), 2) << "a disabled constraint stays in the list";
}

TEST_F(ConstrainKinds, ALoopIsRefusedAndItsSecondConstraintLeavesItsNodeAlone) {
    QorWorldNode* a = Add("A", 1, 0, 0);
    QorWorldNode* b = Add("B", 5, 0, 0);
    auto* aFollowsB = Constrain<QorConstrainNodeOffset>(a);
    aFollowsB->SetTarget(b->GetId());
    ASSERT_GE(aFollowsB->GetLink().linkId, 0);
    auto* bFollowsA = Constrain<QorConstrainNodeOffset>(b);
    // The offset of 3 would move B if its constraint ran, so B staying at 5 shows that the refused
    // link has no effect.
    bFollowsA->SetOffset(3, 0, 0);
    bFollowsA->SetTarget(a->GetId());
    EXPECT_EQ(bFollowsA->GetLink().linkId, -1);
    EXPECT_EQ(bFollowsA->GetTarget(), -1);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{QorDependenciesManager::kLinkCycleText});
    b->UpdateTransform();
    ExpectAt(b, 5, 0, 0);
    // The first link is untouched by the refusal: A still goes to B's place with a zero offset.
    a->UpdateTransform();
    ExpectAt(a, 5, 0, 0);
}

TEST_F(ConstrainKinds, ATargetDeletedAfterLinkingLeavesTheNodeWhereItIs) {
    QorWorldNode* target = Add("Target", 7, 0, 0);
    QorWorldNode* node = Add("Node", 1, 2, 3);
    auto* distance = Constrain<QorConstrainNodeDistance>(node);
    distance->SetTarget(target->GetId());
    node->UpdateTransform();
    // One unit short of the target along (6, -2, -3), whose length is 7.
    ExpectAt(node, 43.0 / 7.0, 2.0 / 7.0, 3.0 / 7.0);
    // Nothing is called on the constraint afterwards; the removal alone has to make it report -1
    // as its target.
    world.GetRoot()->RemoveChildById(target->GetId(), true);
    EXPECT_EQ(distance->GetTarget(), -1);
    Place(node, 1, 2, 3);
    ExpectAt(node, 1, 2, 3);
}

TEST_F(ConstrainKinds, MovingATargetReevaluatesItsFollowers) {
    QorWorldNode* target = Add("Target", 1, 0, 0);
    QorWorldNode* node = Add("Node");
    auto* offset = Constrain<QorConstrainNodeOffset>(node);
    offset->SetTarget(target->GetId());
    node->UpdateTransform();
    // Read after the first update, so evaluations caused by linking and by that update are not
    // counted. The move must then cost exactly one more, with no update call on the follower.
    const int64_t before = node->GetConstraints().GetEvaluationCount();
    Place(target, 4, 0, 0);
    EXPECT_EQ(node->GetConstraints().GetEvaluationCount() - before, 1);
    EXPECT_EQ(node->GetWorldPosition().x, 4.0);
}

// The three answers tell which groups of axis flags a kind heeds. Node Distance answers false to
// all of them, which fits the test above where a cleared X flag does not hold it back.
TEST_F(ConstrainKinds, AxisGroupsTheKindsHonour) {
    QorWorldNode* node = Add("Node");
    const struct {
        QorConstrain* constraint;
        bool translate, rotate, scale;
    } cases[] = {
        {Constrain<QorConstrainLockXForm>(node), true, true, true},
        {Constrain<QorConstrainLockPosition>(node), true, false, false},
        {Constrain<QorConstrainCurve>(node), true, false, false},
        {Constrain<QorConstrainNodeOffset>(node), true, false, false},
        {Constrain<QorConstrainNodeDistance>(node), false, false, false},
        {Constrain<QorConstrainNodeAverage>(node), true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constraint->GetName().ToStdString());
        EXPECT_EQ(c.constraint->UsesTranslateAxes(), c.translate);
        EXPECT_EQ(c.constraint->UsesRotateAxes(), c.rotate);
        EXPECT_EQ(c.constraint->UsesScaleAxes(), c.scale);
        EXPECT_EQ(c.constraint->GetBaseKind(), 4);
        EXPECT_EQ(c.constraint->CreateEditor(nullptr), nullptr);
        EXPECT_EQ(c.constraint->OnViewInput(0, 0, 0, 0), 0);
        // The flags start set for each kind, also for the groups that the kind ignores.
        for (int axis = 0; axis < QorConstrain::kAxisCount; ++axis)
            EXPECT_TRUE(c.constraint->GetAxisFilter(axis));
        EXPECT_TRUE(c.constraint->IsEnabled());
    }
}

} // namespace
