/*
 * Checks the cage and markers that a bend modifier draws, by collecting its draw calls in a list
 * and comparing them with points computed through the modifier's own DeformPoint. The same drawing
 * is tested with the list's first argument true, where lines arrive in batches and markers as
 * meshes, and false, where each segment and marker is a command of its own. Further tests place
 * the bend on a child node to see when the world matrix applies, and reach the list through the
 * view resolver. Most checks address commands by index, so they depend on the drawing order: the
 * two axis lines, the upper arc, the lower arc, then five markers.
 */
#include "modifiers/QorDeformerGizmo.h"

#include "modifiers/QorDrawCommands.h"
#include "modifiers/QorModifierBend.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = QorDrawCommandList::Kind;

constexpr QorDrawColor kCyan{0, 1, 1, 1};
constexpr QorDrawColor kGreen{0, 1, 0, 1};
constexpr QorDrawColor kYellow{1, 1, 0, 1};
constexpr QorDrawColor kRed{1, 0, 0, 1};
constexpr int kArc = QorModifierBend::kArcPoints;

// Coordinates may differ by rounding, but w must be exactly 1, as for a position that takes part
// in translation.
void ExpectSamePoint(const QorVector& got, const QorVector& expected, const std::string& label) {
    EXPECT_NEAR(got.x, expected.x, 1e-12) << label;
    EXPECT_NEAR(got.y, expected.y, 1e-12) << label;
    EXPECT_NEAR(got.z, expected.z, 1e-12) << label;
    EXPECT_EQ(got.w, 1.0) << label;
}

// The arc point i of the upper (bound > 0) or lower arc as the deformer moves it.
QorVector ArcPoint(const QorModifierBend& bend, double bound, int i) {
    // Point 0 lies at the origin and point kArc - 1 exactly at the bound, with even steps along y
    // between them. The w of the deformed point is replaced by 1, the value the drawn points
    // carry.
    QorVector model(0, bound * i / (kArc - 1.0), 0, 0);
    QorVector p = bend.DeformPoint(model);
    p.w = 1.0;
    return p;
}

// The bounds differ in size as well as sign, so an upper arc drawn with the lower bound's length
// would be noticed.
void Bent(QorModifierBend& bend) {
    bend.SetAngle(120.0);
    bend.SetRadius(1.5);
    bend.SetWeight(0.75);
    bend.SetUpperBound(2.0);
    bend.SetLowerBound(-1.5);
    bend.SetBounding(true);
}

TEST(QorDeformerGizmo, BendCageAsBatchedCommands) {
    QorModifierBend bend(nullptr, nullptr, 0);
    Bent(bend);
    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    EXPECT_TRUE(bend.DrawGizmoTo(list));

    const auto& commands = list.GetCommands();
    ASSERT_EQ(commands.size(), 4u + 5u);
    // Points per batch: one segment for each axis line, then kArc - 1 segments for each arc. A
    // segment stores both of its ends, so inner arc points appear twice.
    const size_t groupPoints[] = {2, 2, 2 * (kArc - 1), 2 * (kArc - 1)};
    for (size_t g = 0; g < 4; ++g) {
        const auto& c = commands[g];
        EXPECT_EQ(c.kind, Kind::Lines) << g;
        EXPECT_EQ(c.points.size(), groupPoints[g]) << g;
        EXPECT_EQ(c.color, kCyan) << g;
        EXPECT_FLOAT_EQ(c.alpha, 0.35f) << g;
        EXPECT_TRUE(c.transparent) << g;
    }
    const QorVector origin(0, 0, 0, 1);
    ExpectSamePoint(commands[0].points[0], origin, "o");
    ExpectSamePoint(commands[0].points[1], QorVector(0, 2, 0, 1), "U");
    ExpectSamePoint(commands[1].points[1], QorVector(0, -1.5, 0, 1), "L");
    // The cage moves exactly as the geometry: each arc point is DeformPoint of its model point.
    for (int i = 0; i + 1 < kArc; ++i) {
        ExpectSamePoint(commands[2].points[2 * i], ArcPoint(bend, 2.0, i), "upper " + std::to_string(i));
        ExpectSamePoint(commands[2].points[2 * i + 1], ArcPoint(bend, 2.0, i + 1), "upper end " + std::to_string(i));
        ExpectSamePoint(commands[3].points[2 * i], ArcPoint(bend, -1.5, i), "lower " + std::to_string(i));
    }

    // Marker order is the origin, the upper and lower bounds on the straight axis, then the far
    // ends of the upper and lower arcs. Each colour is matched to its position by index.
    const QorDrawColor markerColors[] = {kGreen, kYellow, kYellow, kRed, kRed};
    const QorVector markerPoints[] = {origin, QorVector(0, 2, 0, 1), QorVector(0, -1.5, 0, 1),
                                      ArcPoint(bend, 2.0, kArc - 1), ArcPoint(bend, -1.5, kArc - 1)};
    for (size_t m = 0; m < 5; ++m) {
        const auto& c = commands[4 + m];
        EXPECT_EQ(c.kind, Kind::GizmoMesh) << m;
        EXPECT_EQ(c.shape, 1) << m;
        EXPECT_EQ(c.color, markerColors[m]) << m;
        ExpectSamePoint(c.points[0], markerPoints[m], "marker " + std::to_string(m));
        EXPECT_NEAR(c.transform.m[0][0], 6.72, 1e-12) << "0.07 x the gizmo scale";
        EXPECT_NEAR(c.transform.m[2][2], 6.72, 1e-12);
        EXPECT_EQ(c.viewDirection.z, 1.0);
    }
}

// Without batching, each segment is one command: 2 axis lines, kArc - 1 for each arc, then 5
// points. Lines have size 2 and markers size 7.
TEST(QorDeformerGizmo, SoftwarePathDrawsLinesAndPoints) {
    QorModifierBend bend(nullptr, nullptr, 0);
    Bent(bend);
    QorDrawCommandList list(false, 50.0, QorVector(0, 0, 1, 0));
    EXPECT_TRUE(bend.DrawGizmoTo(list));
    const auto& commands = list.GetCommands();
    ASSERT_EQ(commands.size(), static_cast<size_t>(2 + 2 * (kArc - 1) + 5));
    for (size_t i = 0; i < commands.size(); ++i) {
        const bool line = i < static_cast<size_t>(2 + 2 * (kArc - 1));
        EXPECT_EQ(commands[i].kind, line ? Kind::Line : Kind::Point) << i;
        EXPECT_EQ(commands[i].size, line ? 2 : 7) << i;
        if (line) {
            EXPECT_EQ(commands[i].color, kCyan) << i;
        }
    }
    // Index 2 is the first arc command after the two axis lines, and its second point is arc point
    // 1.
    ExpectSamePoint(commands[2].points[1], ArcPoint(bend, 2.0, 1), "first upper segment");
    EXPECT_EQ(commands.back().color, kRed);
}

// A bent node under a moved and turned parent: with the end result shown the cage lies on the
// node's geometry, which the world matrix places (the node's own matrix is the identity).
class CageOfAChildNode : public ::testing::Test {
protected:
    // The child is attached before the parent's transform is updated, and the test first asserts
    // that the parent's move shows in the child's world matrix. The bend is appended to the
    // child's stack, which is how it comes to know its node.
    CageOfAChildNode() : world(nullptr) {
        parent =
            new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
        world.GetRoot()->AddChild(parent);
        child = new QorWorldNode(&world, parent, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
        parent->AddChild(child);
        parent->GetTransform().SetTranslate(5, -2, 1, 1);
        parent->GetTransform().SetRotate(0, 0, 90, 0);
        parent->GetTransform().UpdateMatrices();
        parent->UpdateTransform();
        bend = static_cast<QorModifierBend*>(QorModifierBend::Create(&child->GetStack(), 0));
        Bent(*bend);
        child->GetStack().Append(bend, bend->GetDescriptor(), -1);
    }
    ~CageOfAChildNode() override { world.GetRoot()->RemoveChildById(parent->GetId(), true); }

    QorWorld world;
    QorWorldNode* parent;
    QorWorldNode* child;
    QorModifierBend* bend;
};

// With the end result shown, each cage point must equal the deformed point carried through the
// world matrix. With it hidden, the same points must come out unplaced.
TEST_F(CageOfAChildNode, FollowsTheWorldPlacementWithTheEndResultShown) {
    ASSERT_EQ(bend->GetNode(), child);
    const QorMatrix placement = child->GetWorldMatrix();
    ASSERT_NEAR(placement.m[0][3], 5.0, 1e-12) << "the parent's move reaches the child";

    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    ASSERT_TRUE(bend->DrawGizmoTo(list));
    const auto& upper = list.GetCommands()[2].points;
    for (int i = 0; i + 1 < kArc; ++i)
        ExpectSamePoint(upper[2 * i], QorMatrix::Transform(placement, ArcPoint(*bend, 2.0, i)),
                        "placed " + std::to_string(i));
    // The parent's rotation leaves the local origin where it is, so the marker shows the
    // translation alone.
    ExpectSamePoint(list.GetCommands()[4].points[0], QorVector(5, -2, 1, 1), "origin marker at the node");

    child->GetStack().SetShowEndResult(false);
    // The list is emptied so that index 2 again means the upper arc of the new drawing.
    list.Clear();
    ASSERT_TRUE(bend->DrawGizmoTo(list));
    // Each segment stores two points, so index 2 is the start of the second segment, which is arc
    // point 1.
    ExpectSamePoint(list.GetCommands()[2].points[2], ArcPoint(*bend, 2.0, 1), "drawn as computed");
}

// The resolver is a plain function pointer and cannot carry state, so the sink reaches it through
// this variable.
QorDrawCommandList* g_viewSink = nullptr;
QorDrawSink* ResolveView(CQorEditView* view) {
    return view != nullptr ? g_viewSink : nullptr;
}

TEST(QorDeformerGizmo, DrawGizmoReachesTheViewsSink) {
    QorModifierBend bend(nullptr, nullptr, 0);
    QorDrawCommandList list(true, 96.0, QorVector(0, 0, 1, 0));
    EXPECT_FALSE(bend.DrawGizmo(nullptr)) << "no sink, nothing drawn";
    g_viewSink = &list;
    QorDrawSink::SetResolver(&ResolveView);
    // The cast merely supplies a non-null view: the resolver compares the pointer with null and
    // does not look behind it.
    auto* view = reinterpret_cast<CQorEditView*>(&list);
    EXPECT_TRUE(bend.DrawGizmo(view));
    // The resolver and the variable outlive this test, so both are reset before the local list
    // goes out of scope.
    QorDrawSink::SetResolver(nullptr);
    g_viewSink = nullptr;
    // Four line batches and five markers, the same number as in the direct drawing.
    EXPECT_EQ(list.GetCommands().size(), 9u);
}

// Doubling the gizmo scale from 96 to 192 doubles the marker scale, from 6.72 to 13.44. The arc
// points must stay exactly equal, as they belong to the geometry and not to the screen.
TEST(QorDeformerGizmo, MarkerSizeFollowsTheZoomButTheCageDoesNot) {
    QorModifierBend bend(nullptr, nullptr, 0);
    Bent(bend);
    QorDrawCommandList near(true, 96.0, QorVector(0, 0, 1, 0));
    QorDrawCommandList far(true, 192.0, QorVector(0, 0, 1, 0));
    bend.DrawGizmoTo(near);
    bend.DrawGizmoTo(far);
    EXPECT_NEAR(far.GetCommands()[4].transform.m[1][1], 2 * near.GetCommands()[4].transform.m[1][1], 1e-12);
    for (size_t p = 0; p < near.GetCommands()[2].points.size(); ++p)
        EXPECT_EQ(far.GetCommands()[2].points[p].x, near.GetCommands()[2].points[p].x);
}

} // namespace
