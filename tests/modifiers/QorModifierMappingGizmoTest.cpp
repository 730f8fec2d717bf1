/*
 * Checks the gizmo a mapping modifier draws, by recording it into a draw command list and reading
 * the commands back. Each gizmo is a run of line groups followed by its markers, and the tests
 * address commands by that order. The first tests use a modifier without a node and look at shape,
 * size and colour, in batched and in software form. The last one puts the modifier on a node and
 * follows the placement through its helper node and the node itself.
 */
#include "modifiers/QorModifierMapping.h"

#include "modifiers/ModifierTestSupport.h"
#include "modifiers/QorDrawCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Kind = QorDrawCommandList::Kind;
using M = QorModifierMapping;

// Colours are compared for equality, so these must match the drawn ones exactly. The half-strength
// ones belong to markers on the negative side of an axis.
constexpr QorDrawColor kMappingCyan{0, 1, 1, 1};
constexpr QorDrawColor kMappingRed{1, 0, 0, 1};
constexpr QorDrawColor kHalfRed{0.5f, 0, 0, 1};
constexpr QorDrawColor kBlue{0, 0, 1, 1};
constexpr QorDrawColor kHalfBlue{0, 0, 0.5f, 1};
constexpr QorDrawColor kMappingYellow{1, 1, 0, 1};
constexpr QorDrawColor kCorner{0.8f, 0.8f, 0, 1};

// Besides the place, w must be exactly 1: a transformed point, not a direction.
void ExpectAt(const QorVector& got, double x, double y, double z, const std::string& label) {
    EXPECT_NEAR(got.x, x, 1e-12) << label;
    EXPECT_NEAR(got.y, y, 1e-12) << label;
    EXPECT_NEAR(got.z, z, 1e-12) << label;
    EXPECT_EQ(got.w, 1.0) << label;
}

// Records one gizmo and returns the commands by value, so they outlive the local list. Batched
// recording gives one command per line group, the other form one per segment; DrawGizmoTo must
// answer true in either case.
std::vector<QorDrawCommandList::Command> Draw(const QorModifierMapping& mapping, bool batched = true,
                                              double gizmoScale = 10.0) {
    QorDrawCommandList list(batched, gizmoScale, QorVector(0, 0, 1, 0));
    EXPECT_TRUE(mapping.DrawGizmoTo(list));
    return list.GetCommands();
}

// Line groups first (their segment counts and colours), then the markers (shapes).
struct Layout {
    int32_t type;
    std::vector<size_t> segments;
    // Runs parallel to segments: entry g is the colour of line group g.
    std::vector<QorDrawColor> lineColors;
    std::vector<int32_t> markerShapes;
};

TEST(QorMappingGizmo, EachTypeDrawsItsGroupsAndMarkers) {
    const QorDrawColor ringX{0.8f, 0, 0, 1}, ringY{0, 0.8f, 0, 1}, ringZ{0, 0, 0.8f, 1};
    // The centre and four axis markers, then the four corners. The box has no marker of its own
    // for the centre: six axis markers, then eight corners.
    const std::vector<int32_t> plane = {1, 1, 1, 1, 1, 0, 0, 0, 0};
    const std::vector<int32_t> sphere = {1, 0, 0, 0, 0, 0, 0};
    std::vector<int32_t> cylinder = sphere;
    cylinder.insert(cylinder.end(), 8, 0);
    std::vector<int32_t> box(6, 1);
    box.insert(box.end(), 8, 0);
    const Layout layouts[] = {
        {M::kTypePlane, {8}, {kMappingCyan}, plane},
        {M::kTypeSphere, {6, 32, 32, 32}, {kMappingCyan, ringX, ringY, ringZ}, sphere},
        {M::kTypeCylinder, {10, 32, 32}, {kMappingCyan, kMappingCyan, kMappingCyan}, cylinder},
        {M::kTypeCube, {5, 12}, {kMappingCyan, kMappingCyan}, box},
        {M::kTypeXYZ, {5, 12}, {kMappingCyan, kMappingCyan}, box},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.type);
        QorModifierMapping mapping(nullptr, nullptr, 0);
        mapping.SetType(layout.type);
        const auto commands = Draw(mapping);
        // Stops the test on a wrong count, because the loops below index into the commands. A
        // sphere has 4 groups and 7 markers, 11 commands in all.
        ASSERT_EQ(commands.size(), layout.segments.size() + layout.markerShapes.size());
        for (size_t g = 0; g < layout.segments.size(); ++g) {
            EXPECT_EQ(commands[g].kind, Kind::Lines);
            // Each segment stores both its ends, so a ring of 32 segments holds 64 points.
            EXPECT_EQ(commands[g].points.size(), 2 * layout.segments[g]) << g;
            EXPECT_EQ(commands[g].color, layout.lineColors[g]) << g;
            EXPECT_TRUE(commands[g].transparent);
        }
        for (size_t m = 0; m < layout.markerShapes.size(); ++m) {
            const auto& c = commands[layout.segments.size() + m];
            EXPECT_EQ(c.kind, Kind::GizmoMesh) << m;
            EXPECT_EQ(c.shape, layout.markerShapes[m]) << m;
        }
    }
    // Cube and xyz draw the same; another type draws nothing and still answers true.
    QorModifierMapping cube(nullptr, nullptr, 0), xyz(nullptr, nullptr, 0), other(nullptr, nullptr, 0);
    cube.SetType(M::kTypeCube);
    xyz.SetType(M::kTypeXYZ);
    other.SetType(5);
    const auto a = Draw(cube), b = Draw(xyz);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].points.size(), b[i].points.size()) << i;
        for (size_t k = 0; k < a[i].points.size(); ++k) {
            EXPECT_EQ(a[i].points[k].x, b[i].points[k].x) << i;
            EXPECT_EQ(a[i].points[k].z, b[i].points[k].z) << i;
        }
        EXPECT_EQ(a[i].color, b[i].color) << i;
    }
    EXPECT_TRUE(Draw(other).empty());
}

TEST(QorMappingGizmo, PlaneRectangleAndAxisMarkers) {
    QorModifierMapping mapping(nullptr, nullptr, 0);
    // Length runs along x and width along y, both centred: 2 and 1 put the corners at x = +-1 and
    // y = +-0.5.
    mapping.SetLength(2.0);
    mapping.SetWidth(1.0);
    const auto commands = Draw(mapping);
    const auto& lines = commands[0].points;
    // Segments 4 to 7 run round the rectangle through its corners.
    for (size_t i = 8; i < 16; ++i) {
        EXPECT_NEAR(std::fabs(lines[i].x), 1.0, 1e-12) << i;
        EXPECT_NEAR(std::fabs(lines[i].y), 0.5, 1e-12) << i;
        EXPECT_EQ(lines[i].z, 0.0);
    }
    // The plane has a single line group at index 0, so its markers start at 1 and the four corners
    // are 6 to 9.
    EXPECT_EQ(commands[1].color, kMappingYellow) << "the centre";
    ExpectAt(commands[1].points[0], 0, 0, 0, "centre");
    EXPECT_EQ(commands[2].color, kMappingRed);
    ExpectAt(commands[2].points[0], 1, 0, 0, "red marker");
    EXPECT_EQ(commands[3].color, kHalfRed);
    ExpectAt(commands[3].points[0], -1, 0, 0, "half-red marker");
    for (size_t m = 6; m < 10; ++m)
        EXPECT_EQ(commands[m].color, kCorner) << m;
    // Markers keep their size on screen: 0.07 x the view's gizmo scale.
    EXPECT_NEAR(commands[1].transform.m[0][0], 0.7, 1e-12);
    EXPECT_NEAR(Draw(mapping, true, 20.0)[1].transform.m[1][1], 1.4, 1e-12);
}

// Unlike length and width, the height is not centred in the drawing: 3 gives z from 0 to 3, not
// from -1.5 to 1.5.
TEST(QorMappingGizmo, TheBoxStandsOnTheGizmoPlane) {
    QorModifierMapping mapping(nullptr, nullptr, 0);
    mapping.SetType(M::kTypeCube);
    mapping.SetHeight(3.0);
    const auto commands = Draw(mapping);
    double low = 1e9, high = -1e9;
    // Command 0 holds the five separate segments, command 1 the twelve edges of the box.
    for (const QorVector& p : commands[1].points) {
        low = std::min(low, p.z);
        high = std::max(high, p.z);
    }
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 3.0);
    // Markers: +X, -X, +Y, -Y, +Z, -Z, then the corners.
    EXPECT_EQ(commands[2 + 4].color, kBlue);
    ExpectAt(commands[2 + 4].points[0], 0, 0, 3, "blue marker");
    EXPECT_EQ(commands[2 + 5].color, kHalfBlue);
    ExpectAt(commands[2 + 5].points[0], 0, 0, 0, "half-blue marker at the centre");
}

// Without batching each segment and marker is its own command: 6 axis segments, 3 rings of 32 and
// 7 points make 109.
TEST(QorMappingGizmo, SoftwareLinesAndPoints) {
    QorModifierMapping mapping(nullptr, nullptr, 0);
    mapping.SetType(M::kTypeSphere);
    const auto commands = Draw(mapping, false);
    ASSERT_EQ(commands.size(), 6u + 3 * 32 + 7);
    for (size_t i = 0; i < commands.size(); ++i) {
        const bool line = i < 6 + 3 * 32;
        EXPECT_EQ(commands[i].kind, line ? Kind::Line : Kind::Point) << i;
        EXPECT_EQ(commands[i].size, line ? 2 : 7) << i;
    }
    // Index 6 is the first segment after the six axis ones.
    EXPECT_EQ(commands[6].color, (QorDrawColor{0.8f, 0, 0, 1})) << "the ring around X";
}

// The modifier sits on the stack of a real node, so creating it also makes a helper node; the
// pointer kept here does not own it.
class MappingGizmoOnANode : public modifier_test::StackFixture {
protected:
    MappingGizmoOnANode() {
        AddConstructor(4);
        mapping = static_cast<QorModifierMapping*>(QorModifierMapping::Create(&Stack(), 0));
        Stack().Append(mapping, mapping->GetDescriptor(), -1);
    }
    QorModifierMapping* mapping;
};

TEST_F(MappingGizmoOnANode, PlacedByTheHelperAndTheNode) {
    QorWorldNode* helper = world.FindNode(mapping->GetHelperNodeId(), false);
    ASSERT_NE(helper, nullptr);
    helper->GetTransform().SetTranslate(0, 0, 5, 1);
    helper->GetTransform().SetScale(2, 2, 2, 0);
    // Setting translation and scale is not enough: the matrices must be updated before the gizmo
    // is drawn, and for the node its transform as well.
    helper->GetTransform().UpdateMatrices();
    node->GetTransform().SetTranslate(10, 0, 0, 1);
    node->GetTransform().UpdateMatrices();
    node->UpdateTransform();
    mapping->SetLength(2.0);

    const auto shown = Draw(*mapping);
    // Length 2 puts the marker at x = 1. The helper scales that to 2 and lifts it to z = 5, then
    // the node adds 10: (12, 0, 5).
    ExpectAt(shown[2].points[0], 12, 0, 5, "the red marker: helper, then node");
    EXPECT_NEAR(shown[2].transform.m[0][0], 2 * 0.7, 1e-12) << "the marker matrix carries the helper's scale";
    // K = H x S x N: the node's move enters scaled by the marker size and the helper.
    EXPECT_NEAR(shown[2].transform.m[0][3], 2 * 0.7 * 10.0, 1e-12);
    EXPECT_NEAR(shown[2].transform.m[2][3], 5.0, 1e-12);

    Stack().SetShowEndResult(false);
    const auto local = Draw(*mapping);
    ExpectAt(local[2].points[0], 2, 0, 5, "without the end result, the helper alone");

    // The modifier still holds the id, but no node answers to it. The end result is still switched
    // off, so the node's move of 10 stays out and the marker is back at x = 1.
    node->RemoveChildById(mapping->GetHelperNodeId(), true);
    const auto alone = Draw(*mapping);
    ExpectAt(alone[1].points[0], 0, 0, 0, "no helper: at the node's origin");
    ExpectAt(alone[2].points[0], 1, 0, 0, "along the node's axes");
}

} // namespace
