/*
 * Turns NURBS surfaces into polygon meshes and compares the result with samples taken straight
 * from the patch. A flat patch gives counts that can be computed by hand, and a closed ball covers
 * a patch that joins up with itself. On a stack the modifier is given an object with mixed
 * surfaces, to see what it converts, what it copies and what it logs. Script words and defaults
 * are checked on modifiers without a stack.
 */
#include "modifiers/QorModifierTessellateNURBS.h"

#include "core/QorController.h"
#include "core/QorEventManager.h"
#include "modifiers/SurfaceModifierTestSupport.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"

#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {


// A closed ball of 8 control points round the equator (closed knots) and 5 from pole to pole.
QorVector BallPoint(int u, int v) {
    // Steps of 45 degrees. The index 8 would fall on 0 again, so the closed knots join the last
    // point to the first without a repeated one.
    const double around = u * 2.0 * std::numbers::pi / 8.0;
    // Runs from -90 degrees at v = 0 through the equator at v = 2 to +90 at v = 4. At both ends
    // the cosine is practically 0, so the eight points of that row fall together at the pole.
    const double up = -std::numbers::pi / 2.0 + v * std::numbers::pi / 4.0;
    return QorVector(std::cos(up) * std::cos(around), std::cos(up) * std::sin(around), std::sin(up), 1.0);
}

// Checks the kind of the returned surface and makes the caller its owner. The cast itself tests
// nothing, so a wrong kind shows up in the expectation alone.
std::unique_ptr<QorSurfacePolygonal> TessellatedNurbs(QorModifierTessellateNURBS& modifier, const QorSurfaceNURBS& input) {
    QorSurface* result = modifier.ModifySurfaceNURBS(input);
    EXPECT_EQ(result->GetKind(), QorSurface::kPolygonal);
    return std::unique_ptr<QorSurfacePolygonal>(static_cast<QorSurfacePolygonal*>(result));
}

// Every vertex of the mesh lies on the patch: it is one of the patch's own samples at the levels.
void ExpectOnThePatch(const QorSurfacePolygonal& mesh, const QorNURBSPatch& patch, int32_t levelU, int32_t levelV) {
    // Samples the patch again at the same levels and looks for the nearest sample to each vertex,
    // so the order of the vertices does not matter. The vertex count must still equal the full
    // grid, which means that points meeting at a seam or pole are not merged.
    std::vector<QorVector> points, normals;
    int32_t rows = 0, columns = 0;
    ASSERT_TRUE(patch.Sample(levelU, levelV, points, normals, rows, columns));
    EXPECT_EQ(mesh.GetVertexCount(), rows * columns);
    for (const QorPolyVertex& v : mesh.GetVertices()) {
        // Starts above any real distance, so the first sample replaces it.
        double nearest = 1e300;
        for (const QorVector& p : points) {
            const double dx = p.x - v.position.x, dy = p.y - v.position.y, dz = p.z - v.position.z;
            nearest = std::min(nearest, dx * dx + dy * dy + dz * dz);
        }
        // The distance is squared, so 1e-14 allows a vertex to be about 1e-7 away from its sample.
        EXPECT_LT(nearest, 1e-14) << v.position.x << " " << v.position.y << " " << v.position.z;
    }
}

// The flip is the single animatable value; the two subdivision counts are plain settings without a
// track.
TEST(QorModifierTessellateNURBS, DefaultsAndTheFlipTrack) {
    QorModifierTessellateNURBS modifier(nullptr, nullptr, 0);
    EXPECT_EQ(modifier.GetSubdivisionsU(), 2);
    EXPECT_EQ(modifier.GetSubdivisionsV(), 2);
    EXPECT_FALSE(modifier.IsFlippingNormals());
    ASSERT_EQ(modifier.GetAnimatable().GetCount(), 1);
    const QorController* flip = modifier.GetAnimatable().GetAt(0);
    EXPECT_EQ(flip->GetName(), QorString("Flip Normals"));
    EXPECT_EQ(flip->GetValueType(), QorController::kTypeBool);
    EXPECT_EQ(flip->GetEditControlId(), 1720);
    EXPECT_EQ(flip->GetSliderControlId(), 0);
    EXPECT_EQ(flip->GetDefault(), 0.0);
}

// This 4 by 4 patch gives 3 x level cells in a direction and one more row of points than cells.
// Levels 2 and 3 make 6 x 9 = 54 faces, 108 triangles and 7 x 10 = 70 vertices. The levels 0 and
// -5 build the same 16 vertices as level 1 in both directions.
TEST(QorModifierTessellateNURBS, APlaneAtSeveralSubdivisions) {
    QorSurfaceNURBS plane(nullptr);
    nurbs_test::AddGridPatch(plane, 4, 4, nurbs_test::FlatGrid);
    const struct {
        int32_t u, v;
        int32_t vertices;
    } cases[] = {{1, 1, 16}, {2, 3, 7 * 10}, {4, 4, 13 * 13}, {0, -5, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.u) + " x " + std::to_string(c.v));
        QorModifierTessellateNURBS modifier(nullptr, nullptr, 0);
        modifier.SetSubdivisionsU(c.u);
        modifier.SetSubdivisionsV(c.v);
        const auto mesh = TessellatedNurbs(modifier, plane);
        ASSERT_EQ(mesh->GetVertexCount(), c.vertices);
        // Applies the same lower limit as the modifier, so the expected counts and samples also
        // fit the row with 0 and -5.
        const int32_t levelU = std::max(c.u, 1), levelV = std::max(c.v, 1);
        EXPECT_EQ(mesh->GetTriangleCount(), 2 * (3 * levelU) * (3 * levelV));
        EXPECT_EQ(mesh->GetFaceCount(), (3 * levelU) * (3 * levelV));
        ExpectOnThePatch(*mesh, *plane.GetPatch(0), levelU, levelV);
        for (const QorPolyVertex& v : mesh->GetVertices())
            EXPECT_EQ(v.position.z, 0.0);
        EXPECT_EQ(modifier.GetSubdivisionsU(), c.u) << "counts below 1 build as 1 and are kept";
    }
}

// Closed knots run round the equator and clamped knots from pole to pole, so the two directions
// end differently.
TEST(QorModifierTessellateNURBS, AClosedBallAtSeveralSubdivisions) {
    QorSurfaceNURBS ball(nullptr);
    nurbs_test::AddGridPatch(ball, 8, 5, BallPoint, 3, 3, QorNURBSPatch::kClosedKnots, QorNURBSPatch::kClampedKnots);
    for (int32_t level : {1, 2, 4}) {
        SCOPED_TRACE(level);
        QorModifierTessellateNURBS modifier(nullptr, nullptr, 0);
        modifier.SetSubdivisionsU(level);
        modifier.SetSubdivisionsV(level);
        const auto mesh = TessellatedNurbs(modifier, ball);
        ExpectOnThePatch(*mesh, *ball.GetPatch(0), level, level);
        // The sampled ball stays within the control hull: inside the unit sphere, around the middle.
        for (const QorPolyVertex& v : mesh->GetVertices()) {
            // A point on the surface is an average of control points with weights that are not
            // negative and add up to 1. The control points all lie at distance 1 from the origin,
            // so no sample can lie further out; 1e-12 leaves room for rounding.
            const double r =
                std::sqrt(v.position.x * v.position.x + v.position.y * v.position.y + v.position.z * v.position.z);
            EXPECT_LE(r, 1.0 + 1e-12);
        }
    }
}

// Adds nothing to the base fixture; it gives the test a suite name of its own along with the stack
// and node.
class TessellateNURBSOnAStack : public modifier_test::StackFixture {};

// One object holds a NURBS surface and a polygonal quad. The first must become a mesh that keeps
// its record id, and the second must come out byte for byte the same without a log entry.
TEST_F(TessellateNURBSOnAStack, TheMeshTakesTheRecordOfTheNURBSSurfaceAndPolygonsPassThrough) {
    QorSurfaceInfoList& records = node->GetSurfaceInfos();
    // The record is called Ball although the patch is flat; the name is there to be found again in
    // the log text.
    auto* record = new QorSurfaceInfo(&records, QorSurface::kNURBS, "Ball");
    const int32_t recordId = records.Add(record);
    auto* nurbs = new QorSurfaceNURBS(&records);
    nurbs->SetSurfaceInfoId(recordId);
    nurbs_test::AddGridPatch(*nurbs, 4, 4, nurbs_test::FlatGrid);
    auto mesh = mesh_test::MakeQuad();
    // Saved before release hands the quad to the input object, after which the unique_ptr is
    // empty.
    const std::vector<uint8_t> quadBytes = mesh_test::SaveBytes(*mesh);
    QorObject input(nullptr, node->GetId());
    input.AddSurface(nurbs);
    input.AddSurface(mesh.release());

    QorEventManager log;
    QorModifier::SetEventLog(&log);
    QorModifierTessellateNURBS modifier(&Stack(), nullptr, 0);
    std::unique_ptr<QorObject> output(modifier.ModifyObject(input));
    QorModifier::SetEventLog(nullptr);
    ASSERT_EQ(output->GetSurfaceCount(), 2);
    EXPECT_EQ(output->GetSurface(0)->GetKind(), QorSurface::kPolygonal);
    EXPECT_EQ(output->GetSurface(0)->GetSurfaceInfoId(), recordId);
    // The default of 2 subdivisions gives 3 x 2 = 6 cells in each direction, so 72 triangles.
    EXPECT_EQ(output->GetSurface(0)->GetTriangleCount(), 2 * 6 * 6);
    EXPECT_EQ(mesh_test::SaveBytes(*output->GetSurface(1)), quadBytes) << "a polygonal surface is copied";
    // A single entry for two surfaces shows that copying the quad logs nothing.
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetEvent(0).GetSource(), QorString("QorModifierTessellateNURBS"));
    EXPECT_EQ(log.GetEvent(0).GetDescription(), QorString("ModifySurfaceNURBS : Ball"));
}

// The counts are stored without a limit, so -3 is kept here even though a build would use 1. The
// failing lines cover a wrong value, a missing value and letters mixed with a digit.
TEST(QorModifierTessellateNURBS, ScriptWords) {
    QorModifierTessellateNURBS modifier(nullptr, nullptr, 0);
    EXPECT_EQ(surface_modifier_test::Script(modifier, "subdivisionsu -3").result, 1);
    EXPECT_EQ(surface_modifier_test::Script(modifier, "subdivisionsv 9").result, 1);
    EXPECT_EQ(surface_modifier_test::Script(modifier, "flipnormals true").result, 1);
    EXPECT_EQ(modifier.GetSubdivisionsU(), -3) << "no range check";
    EXPECT_EQ(modifier.GetSubdivisionsV(), 9);
    EXPECT_TRUE(modifier.IsFlippingNormals());
    EXPECT_EQ(surface_modifier_test::Script(modifier, "subdivisionsu 4", true).result, 1);
    EXPECT_EQ(modifier.GetSubdivisionsU(), -3) << "test mode stores nothing";
    EXPECT_EQ(surface_modifier_test::Script(modifier, "iterations 2").result, 0);
    const struct {
        const char* line;
        const char* message;
    } failures[] = {{"subdivisionsu x", "Int value expected."},
                    {"subdivisionsv", "Int value expected."},
                    {"flipnormals x1", "Bool value expected."}};
    for (const auto& f : failures) {
        const auto answer = surface_modifier_test::Script(modifier, f.line);
        EXPECT_EQ(answer.result, -1) << f.line;
        EXPECT_EQ(answer.text, f.message) << f.line;
    }
}

} // namespace
