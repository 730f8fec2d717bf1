/*
 * Builds small scenes under a world's root and checks what QorWorldNode does to its child lists,
 * sibling links, matrices, colour tracks and dependency links. The fixture joins a world to a
 * message recorder and a recording set of services, which the tests preset before an action and
 * read after it. Matrices are compared with ones multiplied out here from the translation,
 * rotation and scale that a node holds. Nodes are reference counted: a parent's list holds one
 * reference, so tests that keep a node past its removal take another and give it back.
 */
#include "scene/QorWorldNode.h"
#include "scene/NodeGeometryExpect.h"

#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"

#include "core/BusRecorder.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using scene_test::AddNode;
using scene_test::ChildIds;
using scene_test::ChildNames;
using scene_test::RecordingServices;
using vantor_test::BusRecorder;
using vantor_test::SentMessage;

class NodeTest : public ::testing::Test {
protected:
    NodeTest() : world(recorder.Bus()) { world.SetServices(&services); }
    // The services are detached while all members still exist, so the world goes through its own
    // destruction without them.
    ~NodeTest() override { world.SetServices(nullptr); }

    QorWorldNode* Root() { return world.GetRoot(); }

    // The order of these three matters. The world is built from the recorder's bus, so the
    // recorder has to come first, and since members are destroyed in reverse, the world goes while
    // the recorder and services are still there.
    BusRecorder recorder;
    RecordingServices services;
    QorWorld world;
};

// --- An independent placement: plain arrays and trigonometry, no engine matrix code ---

using Mat = std::array<std::array<double, 4>, 4>;

Mat Identity() {
    Mat m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}

// Plain row by column product. The braces on the result zero it, which the running sum depends on.
Mat Mul(const Mat& a, const Mat& b) {
    Mat out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r][c] += a[r][k] * b[k][c];
    return out;
}

// Counter-clockwise by the angle in degrees looking down the axis toward the origin.
Mat Turn(int axis, double degrees) {
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    Mat m = Identity();
    // The two other axes are taken in cyclic order, which puts the minus sign in the right place
    // for every axis: axis 0 gives 1 and 2, axis 1 gives 2 and 0, axis 2 gives 0 and 1. Turn(2,
    // 90) has m[1][0] = 1 and so carries the x axis onto the y axis.
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    m[i][i] = c;
    m[i][j] = -s;
    m[j][i] = s;
    m[j][j] = c;
    return m;
}

// Builds translate × turn X × turn Y × turn Z × scale for column vectors, so a point is scaled
// first, then turned about z, y and x, and moved last. The pivot is not read, so the test that
// relies on this leaves pivots alone.
Mat Local(const QorNodeXForm& x) {
    Mat t = Identity();
    t[0][3] = x.GetTranslate().x;
    t[1][3] = x.GetTranslate().y;
    t[2][3] = x.GetTranslate().z;
    Mat s = Identity();
    s[0][0] = x.GetScale().x;
    s[1][1] = x.GetScale().y;
    s[2][2] = x.GetScale().z;
    return Mul(Mul(Mul(Mul(t, Turn(0, x.GetRotate().x)), Turn(1, x.GetRotate().y)), Turn(2, x.GetRotate().z)), s);
}

// Uses EXPECT rather than ASSERT, so one run reports every element that is off by more than 1e-9,
// each with its row and column.
void ExpectMatrix(const QorMatrix& actual, const Mat& expected, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected[r][c], 1e-9) << what << " element " << r << "," << c;
}

// The ASSERT leaves only this helper when the track name is unknown. The calling test is marked as
// failed but carries on without the key.
void KeyTrack(QorWorldNode* node, const char* track, float time, double value) {
    QorController* controller = node->GetTransform().Find(track);
    ASSERT_NE(controller, nullptr) << track;
    controller->InsertKey(QorControllerKey(time, value));
}

TEST(QorWorldNodeNames, EnumerationsHaveTheirNamesAndUnknownOutside) {
    // The position in each array is the enumeration value that must give that name, so reordering
    // the enumeration breaks this test.
    const char* kinds[] = {"Camera", "Light", "Object", "Curves", "Helper", "Group"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QorWorldNode::GetKindName(i).ToStdString(), kinds[i]);
    const char* roles[] = {"Root", "Group", "CSG", "Leaf", "Deleted"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QorWorldNode::GetRoleName(i).ToStdString(), roles[i]);
    const char* operations[] = {"Add", "Sub", "And"};
    const char* modes[] = {"Alone", "Complex", "Target"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QorWorldNode::GetCSGOperationName(i).ToStdString(), operations[i]);
        EXPECT_EQ(QorWorldNode::GetTargetModeName(i).ToStdString(), modes[i]);
    }
    // These values lie outside both the six kinds and the three target modes. Roles and operations
    // have five and three names, so their first values outside, 5 and 3, are tried separately
    // below.
    for (int outside : {-1, 6, 100}) {
        EXPECT_EQ(QorWorldNode::GetKindName(outside).ToStdString(), "UNKNOWN");
        EXPECT_EQ(QorWorldNode::GetTargetModeName(outside).ToStdString(), "UNKNOWN");
    }
    EXPECT_EQ(QorWorldNode::GetRoleName(5).ToStdString(), "UNKNOWN");
    EXPECT_EQ(QorWorldNode::GetCSGOperationName(3).ToStdString(), "UNKNOWN");
}

// A lower rank sorts earlier, so type code 18 with rank 1 comes before everything else. Codes
// without a rank of their own, such as 0, 10, 17 and negative ones, share 255 and go last.
TEST(QorWorldNodeNames, SortRanksOfTheTypeCodes) {
    const struct {
        int32_t typeCode;
        int32_t rank;
    } cases[] = {{0, 255}, {1, 9}, {2, 8},    {3, 2},  {4, 10},   {5, 3},    {6, 4},   {7, 5},
                 {8, 6},   {9, 7}, {17, 255}, {18, 1}, {10, 255}, {-1, 255}, {19, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(QorWorldNode::GetSortRank(c.typeCode), c.rank) << "type code " << c.typeCode;
}

TEST_F(NodeTest, ConstructionSetsDefaultsRegistersLastAndJoinsNoList) {
    // Naming the parent in the constructor sets only the upward pointer. The root's list stays
    // empty and nobody holds a reference until AddChild is called at the end.
    auto* node = new QorWorldNode(&world, Root(), QorWorldNode::kKindLight, QorWorldNode::kRoleLeaf, 2, nullptr);
    EXPECT_EQ(node->GetId(), 2);
    EXPECT_EQ(node->GetParent(), Root());
    EXPECT_EQ(Root()->GetChildCount(), 0);
    EXPECT_EQ(node->GetRefCount(), 0);
    EXPECT_EQ(node->GetKind(), QorWorldNode::kKindLight);
    EXPECT_EQ(node->GetTypeCode(), 2);
    EXPECT_EQ(node->GetCSGOperation(), QorWorldNode::kCSGAdd);
    EXPECT_EQ(node->GetTargetMode(), QorWorldNode::kTargetAlone);
    EXPECT_FALSE(node->IsExpanded());
    EXPECT_FALSE(node->IsNotListed());
    ASSERT_NE(node->GetProperties(), nullptr);
    EXPECT_EQ(node->GetProperties()->GetKindCode(), 0);
    EXPECT_EQ(node->GetBaseName().ToStdString(), "QorWorldNode");
    EXPECT_EQ(node->GetBaseKind(), 0);
    EXPECT_TRUE(node->GetDescription().IsEmpty());
    const QorColor color = node->GetColor();
    EXPECT_FLOAT_EQ(color.r, 0.9f);
    EXPECT_FLOAT_EQ(color.a, 1.0f);
    EXPECT_DOUBLE_EQ(node->GetWorldPosition().w, 1.0);
    EXPECT_DOUBLE_EQ(node->GetWorldPivot().w, 1.0);
    EXPECT_DOUBLE_EQ(node->GetWorldMatrix().m[3][3], 1.0);

    const QorAnimatable& tracks = node->GetColorTracks();
    ASSERT_EQ(tracks.GetCount(), 3);
    const char* names[] = {"Color.Red", "Color.Green", "Color.Blue"};
    for (int i = 0; i < 3; ++i) {
        const QorController* track = tracks.GetAt(i);
        EXPECT_EQ(track->GetName().ToStdString(), names[i]);
        EXPECT_EQ(track->GetValueType(), QorController::kTypeFloat);
        EXPECT_EQ(track->GetEditControlId(), 0);
        EXPECT_EQ(track->GetSliderControlId(), 0);
        EXPECT_DOUBLE_EQ(track->GetMinimum(), 0.0);
        EXPECT_DOUBLE_EQ(track->GetMaximum(), 1.0);
        EXPECT_DOUBLE_EQ(track->GetDefault(), 0.9);
        // Each track is drawn in its own channel at 0.95 with the other two at zero, so the green
        // track has the colour (0, 0.95, 0).
        const float drawn[3] = {track->GetColor().r, track->GetColor().g, track->GetColor().b};
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(drawn[c], c == i ? 0.95f : 0.0f);
    }
    // Joining the list takes the first reference, which makes the parent the owner of the node
    // made with new above.
    Root()->AddChild(node);
    EXPECT_EQ(node->GetRefCount(), 1);
}

TEST_F(NodeTest, NewNodesTakeTheSchemeColourAndTheColourTracksDriveIt) {
    // The scheme has to be set before the node is added, because the node takes its colour when it
    // is created.
    services.hasScheme = true;
    services.schemeColor = QorColor(0.2f, 0.4f, 0.6f, 1.0f);
    QorWorldNode* node = AddNode(world, Root(), "A");
    EXPECT_FLOAT_EQ(node->GetColor().g, 0.4f);
    // Only green gets a key. Applying time 5 must then replace the scheme's 0.4 with the key's
    // 0.25.
    node->GetColorTracks().Find("Color.Green")->InsertKey(QorControllerKey(5.0f, 0.25));
    node->ApplyAtTime(5.0);
    EXPECT_FLOAT_EQ(node->GetColor().g, 0.25f);
}

// The place of a child, found from where it last stood, against a plain scan of the list after
// seeded removals, swaps, sorts and children put back at their old places.
TEST_F(NodeTest, IndexOfChildAgreesWithTheListAfterEveryKindOfChange) {
    std::vector<QorWorldNode*> held;
    for (int i = 0; i < 300; ++i) {
        // The names run from N299 down to N0, so the later sort by name really has to move the
        // children.
        QorWorldNode* node = AddNode(world, Root(), "N" + std::to_string(299 - i));
        // This extra reference keeps a node alive after its removal, so that it can still be
        // looked up and put back. The loop at the end of the test gives it back.
        node->AddRef();
        held.push_back(node);
    }
    // The reference answer: a walk from the front, with -1 for a node that is not in the list,
    // which is also what IndexOfChild must return for the removed ones.
    auto scan = [this](const QorWorldNode* child) {
        for (int i = 0; i < Root()->GetChildCount(); ++i) {
            if (Root()->GetChild(i) == child)
                return i;
        }
        return -1;
    };
    // Checks the removed nodes as well as the listed ones, since a remembered place must not be
    // believed once the node has left. A failed ASSERT ends this lambda, not the test.
    auto expectAll = [&](const char* step) {
        for (const QorWorldNode* node : held)
            ASSERT_EQ(Root()->IndexOfChild(node), scan(node)) << step;
    };
    uint32_t state = 7;
    auto next = [&state](uint32_t range) {
        // A linear congruential generator with a fixed start, so each run makes the same removals.
        // Unsigned overflow wraps by definition, and the lowest eight bits are dropped because
        // they repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    expectAll("added");
    std::vector<std::pair<QorWorldNode*, int>> removed;
    for (int round = 0; round < 60; ++round) {
        QorWorldNode* node = Root()->GetChild(static_cast<int>(next(static_cast<uint32_t>(Root()->GetChildCount()))));
        // The place is read before the removal, so it counts in the list as it was at that moment,
        // with the earlier removals already made.
        removed.push_back({node, scan(node)});
        Root()->RemoveChildById(node->GetId(), true);
        expectAll("removed");
    }
    // Sixty of the 300 children are gone by now, so 240 are left and both 3 and 200 are valid
    // places.
    QorNodeHierarchy::SwapSiblings(*Root()->GetChild(3), *Root()->GetChild(200));
    expectAll("swapped");
    // Put back in reverse, each at its old place, as undo does.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        // AddChild appends, so the node is then walked forward by swaps with its neighbour. The
        // first one put back lands at 240, and if its old place was 5 it takes 235 swaps. Going in
        // reverse gives the list the same length it had at that removal, which keeps each stored
        // place in range.
        Root()->AddChild(it->first);
        for (int at = Root()->GetChildCount() - 1; at > it->second; --at)
            QorNodeHierarchy::SwapSiblings(*Root()->GetChild(at - 1), *Root()->GetChild(at));
        expectAll("put back");
    }
    Root()->SortChildren(QorWorldNode::kSortByName);
    expectAll("sorted");
    EXPECT_EQ(Root()->IndexOfChild(Root()), -1);
    EXPECT_EQ(Root()->IndexOfChild(nullptr), -1);
    for (QorWorldNode* node : held)
        node->Release();
}

TEST_F(NodeTest, AddedChildrenTakeTheParentsWorldMatrixAndAreLinkedAsSiblings) {
    Root()->GetTransform().SetTranslate(0.0, 0.0, 5.0, 0.0);
    // The root's world matrix has to be brought up to date before the children are added, because
    // A is never updated itself and must still show the 5 in its parent matrix.
    Root()->UpdateTransform();
    QorWorldNode* a = AddNode(world, Root(), "A");
    QorWorldNode* b = AddNode(world, Root(), "B");
    b->GetTransform().SetTranslate(1.0, 2.0, 3.0, 0.0);
    b->UpdateTransform();
    EXPECT_DOUBLE_EQ(a->GetParentMatrix().m[2][3], 5.0);
    EXPECT_DOUBLE_EQ(b->GetWorldPosition().x, 1.0);
    // The root's 5 along z plus the node's own 3.
    EXPECT_DOUBLE_EQ(b->GetWorldPosition().z, 8.0);
    EXPECT_EQ(a->GetPreviousSibling(), nullptr);
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(b->GetPreviousSibling(), a);
    EXPECT_EQ(b->GetNextSibling(), nullptr);
    EXPECT_EQ(Root()->GetChild(1), b);
    // A place outside the list gives null, at either end. The sibling test further down relies on
    // this for the last child.
    EXPECT_EQ(Root()->GetChild(2), nullptr);
    EXPECT_EQ(Root()->GetChild(-1), nullptr);
    EXPECT_EQ(Root()->FindChildById(b->GetId()), b);
    EXPECT_EQ(Root()->FindChildById(99), nullptr);
}

TEST_F(NodeTest, RemovingAnUnknownChildChangesNothing) {
    AddNode(world, Root(), "A");
    // Drops whatever adding the node sent, so the check below sees only messages from the failed
    // removal.
    recorder.messages.clear();
    Root()->RemoveChildById(42, false);
    EXPECT_EQ(Root()->GetChildCount(), 1);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(services.deselected.empty());
}

// Removals and swaps relink only the places they touch: every link must still match the list.
TEST_F(NodeTest, SiblingLinksFollowTheListAfterRemovalsAndSwaps) {
    struct Case {
        const char* name;
        int removeAt;  // -1: none
        int swapFirst; // -1: none
        int swapSecond;
        std::vector<int> order; // indexes of the five children left, in list order
    };
    // A swap names its places in either order. With a gap of one, the child between the two must
    // have both of its links changed; for the ends, the outer links must become null.
    const std::array<Case, 8> cases = {{
        {"remove first", 0, -1, -1, {1, 2, 3, 4}},
        {"remove middle", 2, -1, -1, {0, 1, 3, 4}},
        {"remove last", 4, -1, -1, {0, 1, 2, 3}},
        {"swap first pair", -1, 0, 1, {1, 0, 2, 3, 4}},
        {"swap adjacent backwards", -1, 3, 2, {0, 1, 3, 2, 4}},
        {"swap with a gap of one", -1, 1, 3, {0, 3, 2, 1, 4}},
        {"swap the ends", -1, 0, 4, {4, 1, 2, 3, 0}},
        {"swap last pair", -1, 3, 4, {0, 1, 2, 4, 3}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QorWorldNode* group = AddNode(world, Root(), "G");
        std::vector<QorWorldNode*> kids;
        for (int i = 0; i < 5; ++i)
            kids.push_back(AddNode(world, group, "K"));
        if (c.removeAt >= 0)
            group->RemoveChildById(kids[static_cast<size_t>(c.removeAt)]->GetId(), true);
        if (c.swapFirst >= 0)
            QorNodeHierarchy::SwapSiblings(*kids[static_cast<size_t>(c.swapFirst)],
                                           *kids[static_cast<size_t>(c.swapSecond)]);
        ASSERT_EQ(group->GetChildCount(), static_cast<int32_t>(c.order.size()));
        for (size_t i = 0; i < c.order.size(); ++i) {
            QorWorldNode* child = group->GetChild(static_cast<int>(i));
            EXPECT_EQ(child, kids[static_cast<size_t>(c.order[i])]) << "at " << i;
            EXPECT_EQ(child->GetPreviousSibling(), i > 0 ? group->GetChild(static_cast<int>(i) - 1) : nullptr);
            // For the last child, GetChild is asked for a place past the end and gives null, which
            // is exactly the link expected there.
            EXPECT_EQ(child->GetNextSibling(), group->GetChild(static_cast<int>(i) + 1));
        }
        Root()->RemoveChildById(group->GetId(), true);
    }
}

TEST_F(NodeTest, ReplaceChildSwapsInPlaceAndReleasesTheOld) {
    QorWorldNode* a = AddNode(world, Root(), "A");
    QorWorldNode* b = AddNode(world, Root(), "B");
    QorWorldNode* c = AddNode(world, Root(), "C");
    auto* d = new QorWorldNode(&world, Root(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    // The id is saved first because b must not be touched after the replacement: the list held its
    // only reference.
    const int32_t bId = b->GetId();
    Root()->ReplaceChild(1, d);
    EXPECT_EQ(ChildIds(Root()), (std::vector<int32_t>{a->GetId(), d->GetId(), c->GetId()}));
    EXPECT_EQ(world.FindNode(bId, false), nullptr);
    EXPECT_EQ(a->GetNextSibling(), d);
    EXPECT_EQ(c->GetPreviousSibling(), d);
    // A node replacing itself survives.
    Root()->ReplaceChild(0, a);
    // The list's reference is the only one, so releasing the old child before holding the new one
    // would destroy the node here. The count must come out at 1 again.
    EXPECT_EQ(Root()->GetChild(0), a);
    EXPECT_EQ(a->GetRefCount(), 1);
    // Place 3 is one past the last of three children, so the call must leave the list as it is.
    Root()->ReplaceChild(3, a);
    EXPECT_EQ(Root()->GetChildCount(), 3);
}

TEST_F(NodeTest, DescendantsAreFoundUpTheParentChain) {
    QorWorldNode* a = AddNode(world, Root(), "A");
    QorWorldNode* a1 = AddNode(world, a, "A1");
    QorWorldNode* b = AddNode(world, Root(), "B");
    EXPECT_TRUE(a1->IsDescendantOf(a));
    EXPECT_TRUE(a1->IsDescendantOf(Root()));
    // The relation is strict: a node does not count as its own descendant, and null is nobody's
    // ancestor.
    EXPECT_FALSE(a->IsDescendantOf(a));
    EXPECT_FALSE(a->IsDescendantOf(a1));
    EXPECT_FALSE(a1->IsDescendantOf(b));
    EXPECT_FALSE(a1->IsDescendantOf(nullptr));
}

// world = parent world × local at every level, with animated translation, rotation and scale,
// worked out independently at several times.
TEST_F(NodeTest, ThreeLevelHierarchyFollowsItsTracksAtEveryTime) {
    QorWorldNode* a = AddNode(world, Root(), "A");
    QorWorldNode* b = AddNode(world, a, "B");
    QorWorldNode* c = AddNode(world, b, "C");
    KeyTrack(a, "Translate X", 0.0f, 0.0);
    KeyTrack(a, "Translate X", 10.0f, 5.0);
    KeyTrack(a, "Rotate Z", 0.0f, 0.0);
    KeyTrack(a, "Rotate Z", 10.0f, 90.0);
    KeyTrack(b, "Rotate X", 0.0f, 30.0);
    KeyTrack(b, "Rotate X", 10.0f, -60.0);
    KeyTrack(b, "Translate Y", 0.0f, 2.0);
    KeyTrack(b, "Scale Y", 0.0f, 1.0);
    KeyTrack(b, "Scale Y", 10.0f, 3.0);
    KeyTrack(c, "Translate Z", 0.0f, 1.0);
    KeyTrack(c, "Translate Z", 10.0f, -1.0);
    KeyTrack(c, "Rotate Y", 0.0f, 45.0);
    KeyTrack(c, "Scale X", 0.0f, 2.0);

    const QorMatrix rootMatrix = MatrixTranslation(QorVector(0.5, 0.0, -2.0));
    // The times cover both keys at 0 and 10, points between them, and 14, which lies after the
    // last key.
    for (double time : {0.0, 2.5, 5.0, 7.25, 10.0, 14.0}) {
        world.ApplyAtTime(time);
        world.SetRootMatrix(rootMatrix);
        // The tracks were applied.
        EXPECT_DOUBLE_EQ(a->GetTransform().GetTranslate().x, a->GetTransform().Find("Translate X")->Evaluate(time));
        EXPECT_DOUBLE_EQ(b->GetTransform().GetScale().y, b->GetTransform().Find("Scale Y")->Evaluate(time));

        // The root matrix written out by hand. It stands above the root's own transform, so the
        // chain starts one level higher than the root.
        Mat parent = Identity();
        parent[0][3] = 0.5;
        parent[2][3] = -2.0;
        const Mat rootWorld = Mul(parent, Local(Root()->GetTransform()));
        const Mat aWorld = Mul(rootWorld, Local(a->GetTransform()));
        const Mat bWorld = Mul(aWorld, Local(b->GetTransform()));
        const Mat cWorld = Mul(bWorld, Local(c->GetTransform()));
        ExpectMatrix(a->GetWorldMatrix(), aWorld, "A");
        ExpectMatrix(b->GetWorldMatrix(), bWorld, "B");
        ExpectMatrix(c->GetWorldMatrix(), cWorld, "C");
        EXPECT_NEAR(c->GetWorldPosition().x, cWorld[0][3], 1e-9);
        EXPECT_NEAR(c->GetWorldPosition().y, cWorld[1][3], 1e-9);
        EXPECT_NEAR(c->GetWorldPosition().z, cWorld[2][3], 1e-9);
        const QorMatrix product = QorMatrix::Multiply(c->GetWorldMatrix(), c->GetInverseWorldMatrix());
        ExpectMatrix(product, Identity(), "C × inverse");
    }
}

TEST_F(NodeTest, TheWorldPivotLivesInTheParentsSpace) {
    QorWorldNode* a = AddNode(world, Root(), "A");
    QorWorldNode* b = AddNode(world, a, "B");
    a->GetTransform().SetTranslate(10.0, 0.0, 0.0, 0.0);
    b->GetTransform().SetPivot(1.0, 2.0, 3.0, 1.0);
    b->GetTransform().SetTranslate(5.0, 5.0, 5.0, 0.0);
    a->UpdateTransform();
    // The parent's 10 plus the pivot's 1. The node's own translation of 5 must not show up, which
    // would make it 16.
    EXPECT_DOUBLE_EQ(b->GetWorldPivot().x, 11.0);
    EXPECT_DOUBLE_EQ(b->GetWorldPivot().y, 2.0);
    EXPECT_DOUBLE_EQ(b->GetWorldPivot().z, 3.0);
}

TEST_F(NodeTest, AGroupCarriesItsChildrenButACameraLeavesItsTarget) {
    QorWorldNode* group = AddNode(world, Root(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    QorWorldNode* member = AddNode(world, group, "Member");
    QorWorldNode* camera = AddNode(world, Root(), "Camera", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1);
    // The two modes make the difference: the target is a child of the camera like any other, yet
    // moving the camera must not carry it along.
    camera->SetTargetMode(QorWorldNode::kTargetComplex);
    QorWorldNode* target = AddNode(world, camera, "Target", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 9);
    target->SetTargetMode(QorWorldNode::kTargetTarget);
    target->GetTransform().SetTranslate(0.0, 0.0, -10.0, 0.0);
    target->UpdateTransform();
    const QorVector targetBefore = target->GetWorldPosition();

    group->GetTransform().Translate(3.0, 0.0, 0.0);
    // Only the group is updated; the member's new position shows that the update reaches the
    // children.
    group->UpdateTransform();
    camera->GetTransform().Translate(0.0, 7.0, 0.0);
    camera->UpdateTransform();

    EXPECT_DOUBLE_EQ(member->GetWorldPosition().x, 3.0);
    EXPECT_DOUBLE_EQ(camera->GetWorldPosition().y, 7.0);
    EXPECT_DOUBLE_EQ(target->GetWorldPosition().x, targetBefore.x);
    EXPECT_DOUBLE_EQ(target->GetWorldPosition().y, targetBefore.y);
    EXPECT_DOUBLE_EQ(target->GetWorldPosition().z, -10.0);
}

TEST_F(NodeTest, AnUpdateEvaluatesConstraintsTwiceAndRebuildsAnOpenEditor) {
    QorWorldNode* a = AddNode(world, Root(), "A");
    QorWorldNode* b = AddNode(world, a, "B");
    services.editedNodeId = b->GetId();
    // Adding the nodes may already have evaluated constraints, so the test counts from here.
    const int64_t aBefore = a->GetConstraints().GetEvaluationCount();
    const int64_t bBefore = b->GetConstraints().GetEvaluationCount();
    a->UpdateTransform();
    EXPECT_EQ(a->GetConstraints().GetEvaluationCount() - aBefore, 2);
    // The child is evaluated twice as well, not four times: the parent's two rounds do not
    // multiply on the way down.
    EXPECT_EQ(b->GetConstraints().GetEvaluationCount() - bBefore, 2);
    EXPECT_EQ(services.editor.rebuilds, 1);
}

TEST_F(NodeTest, ACollapsedAxisGivesFiniteMatrices) {
    QorWorldNode* a = AddNode(world, Root(), "A");
    QorWorldNode* b = AddNode(world, a, "B");
    a->GetTransform().SetScale(0.0, 1.0, 1.0, 0.0);
    b->GetTransform().SetTranslate(1.0, 1.0, 1.0, 0.0);
    a->UpdateTransform();
    EXPECT_TRUE(node_geometry::IsFinite(a->GetInverseWorldMatrix()));
    EXPECT_TRUE(node_geometry::IsFinite(b->GetWorldMatrix()));
    EXPECT_TRUE(node_geometry::IsFinite(b->GetInverseWorldMatrix()));
    // The parent's zero scale flattens the child's x of 1 to 0, while y passes through unchanged.
    EXPECT_DOUBLE_EQ(b->GetWorldPosition().x, 0.0);
    EXPECT_DOUBLE_EQ(b->GetWorldPosition().y, 1.0);
}

TEST_F(NodeTest, SortingByNameAndKindIsStableAndCanBeReversed) {
    const struct {
        const char* name;
        int32_t typeCode;
    } nodes[] = {{"b", 3}, {"B", 1}, {"a", 3}, {"a", 18}, {"C", 17}, {"A", 4}};
    for (const auto& n : nodes)
        AddNode(world, Root(), n.name, QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, n.typeCode);

    Root()->SortChildren(QorWorldNode::kSortByName);
    // Names compare by character code, so capitals come before small letters.
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"A", "B", "C", "a", "a", "b"}));
    // The two "a" keep their order (ids 4 then 5).
    EXPECT_LT(Root()->GetChild(3)->GetId(), Root()->GetChild(4)->GetId());

    Root()->SortChildren(QorWorldNode::kSortByName | QorWorldNode::kSortDescending);
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"b", "a", "a", "C", "B", "A"}));
    // Descending order turns the comparison round but not the ties: a reversed list would put the
    // later "a" first.
    EXPECT_LT(Root()->GetChild(1)->GetId(), Root()->GetChild(2)->GetId());

    // Curves, objects, cameras, groups, then the rest; names within a rank.
    Root()->SortChildren(QorWorldNode::kSortByKind | QorWorldNode::kSortByName);
    // The ranks are 1 for code 18, 2 for code 3, 9 for code 1, 10 for code 4 and 255 for code 17.
    // Names decide only between the two nodes of rank 2, "a" and "b".
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"a", "a", "b", "B", "A", "C"}));
    EXPECT_EQ(Root()->GetChild(0)->GetTypeCode(), 18);
    // Sorting has to relink the siblings too, not just reorder the list.
    EXPECT_EQ(Root()->GetChild(1)->GetNextSibling(), Root()->GetChild(2));

    // No key: nothing moves.
    Root()->SortChildren(QorWorldNode::kSortDescending);
    Root()->SortChildren(0);
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"a", "a", "b", "B", "A", "C"}));
}

TEST_F(NodeTest, ACSGNodeAndItsSubtreeKeepTheirOrder) {
    QorWorldNode* group = AddNode(world, Root(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    QorWorldNode* csg = AddNode(world, group, "CSG", QorWorldNode::kKindGroup, QorWorldNode::kRoleCSG, 5);
    AddNode(world, group, "A");
    for (const char* name : {"z", "y"})
        AddNode(world, csg, name);
    QorWorldNode* inner = AddNode(world, csg, "Inner", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    for (const char* name : {"q", "p"})
        AddNode(world, inner, name);

    Root()->SortChildren(QorWorldNode::kSortRecurse | QorWorldNode::kSortByName);
    // The group above is sorted, so the recursion did get this far and stopped at the CSG node.
    // Order matters there because a subtraction gives another result when its operands change
    // places.
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"A", "CSG"}));
    EXPECT_EQ(ChildNames(csg), (std::vector<std::string>{"z", "y", "Inner"}));
    // This is an ordinary group, but it lies below a CSG node and so stays unsorted as well.
    EXPECT_EQ(ChildNames(inner), (std::vector<std::string>{"q", "p"}));
}

TEST_F(NodeTest, SortTreeSortsFromTheRootWithTheSettingsFlags) {
    // Bit 1 is set whatever the settings are, and the second setting adds 4.
    EXPECT_EQ(QorWorldNode::GetSortTreeFlags(false, false, false), 1);
    EXPECT_EQ(QorWorldNode::GetSortTreeFlags(true, true, true), 15);
    EXPECT_EQ(QorWorldNode::GetSortTreeFlags(false, true, false), 5);
    QorWorldNode* group = AddNode(world, Root(), "G");
    for (const char* name : {"b", "c", "a"})
        AddNode(world, group, name);
    services.sortFlags = QorWorldNode::GetSortTreeFlags(false, true, true);
    // The call is made on a leaf, yet its siblings get sorted, because the sort starts at the root
    // with the flags from the services.
    group->GetChild(0)->SortTree();
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(NodeTest, NodesWithoutResultsHaveNoBoxAndNoCameraOrLight) {
    QorResourceManager resources(nullptr);
    world.SetResourceManager(&resources);
    QorWorldNode* group = AddNode(world, Root(), "Group", QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup, 4);
    AddNode(world, group, "A");
    EXPECT_FALSE(group->GetTreeBoundingBox(MatrixIdentity()).IsValid());
    EXPECT_EQ(group->GetCameraResource(), nullptr);
    EXPECT_EQ(group->GetLightResource(), nullptr);
    // The resource manager is local to this test and is destroyed before the fixture's world, so
    // the world has to let go of it first.
    world.SetResourceManager(nullptr);
}

TEST_F(NodeTest, CloneIsANewUnlistedNodeWithTheSameSettings) {
    QorWorldNode* a = AddNode(world, Root(), "Source", QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 1);
    QorWorldNode* other = AddNode(world, Root(), "Other");
    a->SetColor(QorColor(0.1f, 0.2f, 0.3f, 1.0f));
    a->SetCSGOperation(QorWorldNode::kCSGSub);
    a->SetTargetMode(QorWorldNode::kTargetComplex);
    a->SetExpanded(true);
    a->GetTransform().SetTranslate(4.0, 0.0, 0.0, 0.0);
    a->UpdateTransform();
    a->GetColorTracks().Find("Color.Red")->InsertKey(QorControllerKey(1.0f, 0.5));
    ASSERT_GE(a->GetDependencies().Link(std::make_unique<QorDependency>(other->GetId(), "Nodes Midpoint", 1)), 1);

    // The clone is in no list and starts without a reference. Taking one and releasing it brings
    // the count back to zero, which is how a node is destroyed.
    std::unique_ptr<QorWorldNode, void (*)(QorWorldNode*)> clone(a->Clone(), [](QorWorldNode* n) {
        n->AddRef();
        n->Release();
    });
    EXPECT_NE(clone->GetId(), a->GetId());
    EXPECT_EQ(Root()->FindChildById(clone->GetId()), nullptr);
    EXPECT_EQ(clone->GetName().ToStdString(), "Source");
    EXPECT_EQ(clone->GetParent(), Root());
    EXPECT_EQ(clone->GetKind(), QorWorldNode::kKindCamera);
    EXPECT_EQ(clone->GetTypeCode(), 1);
    EXPECT_EQ(clone->GetCSGOperation(), QorWorldNode::kCSGSub);
    EXPECT_EQ(clone->GetTargetMode(), QorWorldNode::kTargetComplex);
    EXPECT_FALSE(clone->IsExpanded());
    EXPECT_FLOAT_EQ(clone->GetColor().b, 0.3f);
    EXPECT_DOUBLE_EQ(clone->GetWorldPosition().x, 4.0);
    EXPECT_NE(clone->GetProperties(), a->GetProperties());
    EXPECT_EQ(clone->GetDependencies().GetOutgoingCount(), 1);
    // One link comes from the source and one from the clone, so cloning also registers the copied
    // link at its other end.
    EXPECT_EQ(other->GetDependencies().GetIncomingCount(), 2);

    // The clone's colour tracks drive its own colour only.
    clone->ApplyAtTime(1.0);
    EXPECT_FLOAT_EQ(clone->GetColor().r, 0.5f);
    EXPECT_FLOAT_EQ(a->GetColor().r, 0.1f);
}

TEST_F(NodeTest, LinksAreActivatedAndDeactivatedThroughTheSubtree) {
    QorWorldNode* group = AddNode(world, Root(), "Group");
    QorWorldNode* a = AddNode(world, group, "A");
    QorWorldNode* other = AddNode(world, Root(), "Other");
    ASSERT_GE(a->GetDependencies().Link(std::make_unique<QorDependency>(other->GetId(), "Nodes Midpoint", 1)), 1);
    // The link belongs to a node below the group and ends at one outside it. Both ends must show
    // the new state, although the call names neither node.
    group->ActivateLinks();
    EXPECT_EQ(a->GetDependencies().GetOutgoing(0)->GetState(), 1);
    EXPECT_EQ(other->GetDependencies().GetIncoming(0)->GetState(), 1);
    group->DeactivateLinks();
    EXPECT_EQ(a->GetDependencies().GetOutgoing(0)->GetState(), 0);
    EXPECT_EQ(other->GetDependencies().GetIncoming(0)->GetState(), 0);
}

} // namespace
