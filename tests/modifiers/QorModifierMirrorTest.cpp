/*
 * Checks a modifier that reflects points through the origin plane of one axis, or of two at once,
 * chosen by an integer axis. Single points, script lines, saved bytes and gizmo drawing are tested
 * on modifiers built without a stack. Whole meshes follow: a cube wound to face outward goes
 * through the modifier, and its recomputed normals tell whether it was turned inside out. The last
 * test runs two mirrors on an evaluated stack, whose fixture has to put the mirror's descriptor
 * into its own registry first.
 */
#include "modifiers/QorModifierMirror.h"

#include "modifiers/DeformerTestSupport.h"
#include "modifiers/ModifierTestSupport.h"
#include "scene/QorSurfacePolygonal.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace deformer_test;
using chunk_test::SaveBytes;
using chunk_test::View;
using Kind = QorDrawCommandList::Kind;

// A new mirror starts on axis 1, which negates y. Later tests lean on this default to see whether
// a script line stored anything.
TEST(QorModifierMirror, NothingIsAnimatable) {
    QorModifierMirror mirror(nullptr, nullptr, 0);
    EXPECT_EQ(mirror.GetName(), QorString("Mirror"));
    EXPECT_EQ(mirror.GetAxis(), 1);
    EXPECT_EQ(mirror.GetAnimatable().GetCount(), 0);
}

TEST(QorModifierMirror, EachAxisNegatesItsCoordinates) {
    // The coordinates all differ, so a swap of two of them would show, and a w of 0.5 shows that w
    // is passed through untouched.
    const QorVector p(1, 2, 3, 0.5);
    const QorVector expected[] = {QorVector(-1, 2, 3, 0.5),  QorVector(1, -2, 3, 0.5),  QorVector(1, 2, -3, 0.5),
                                  QorVector(-1, -2, 3, 0.5), QorVector(1, -2, -3, 0.5), QorVector(-1, 2, -3, 0.5)};
    for (int32_t axis = 0; axis < 6; ++axis) {
        QorModifierMirror mirror(nullptr, nullptr, 0);
        mirror.SetAxis(axis);
        ExpectSame(mirror.DeformPoint(p), expected[axis], "axis " + std::to_string(axis));
        // Negating the same coordinates twice restores the point, so each of the six settings is
        // its own inverse.
        ExpectSame(mirror.DeformPoint(mirror.DeformPoint(p)), p, "twice, axis " + std::to_string(axis));
    }
    for (int32_t axis : {-1, 6, 1000}) {
        QorModifierMirror mirror(nullptr, nullptr, 0);
        mirror.SetAxis(axis);
        ExpectSame(mirror.DeformPoint(p), p, "a stored axis " + std::to_string(axis) + " mirrors nothing");
    }
}

TEST(QorModifierMirror, ScriptWords) {
    struct Case {
        const char* line;
        int32_t axis;
    };
    const Case taken[] = {{"axis x", 0},  {"axis Y", 1},  {"axis z", 2},      {"axis xy", 3},
                          {"axis yz", 4}, {"axis ZX", 5}, {"axis \"Xy\"", 3}, {"AXIS zx", 5}};
    for (const Case& c : taken) {
        QorModifierMirror mirror(nullptr, nullptr, 0);
        // Moves the axis off its default of 1; otherwise "axis Y" would pass even if nothing were
        // stored.
        mirror.SetAxis(-1);
        EXPECT_EQ(Script(mirror, c.line), 1) << c.line;
        EXPECT_EQ(mirror.GetAxis(), c.axis) << c.line;
        // This one keeps the default axis, so any word other than "axis Y" would change the value
        // if test mode stored it.
        QorModifierMirror tested(nullptr, nullptr, 0);
        EXPECT_EQ(Script(tested, c.line, true), 1) << c.line;
        EXPECT_EQ(tested.GetAxis(), 1) << "test mode stores nothing: " << c.line;
    }
    // Pairs are accepted in one order only: xy, yz and zx, not their reverses. The stored number
    // is no script word either, so "axis 3" fails. A failed line returns -1 and leaves the default
    // axis in place.
    for (const char* line : {"axis", "axis yx", "axis xz", "axis zy", "axis w", "axis xyz", "axis 3"}) {
        QorModifierMirror mirror(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(Script(mirror, line, false, &error), -1) << line;
        EXPECT_EQ(error, "[x,y,z, xy, yz, zx] expected.") << line;
        EXPECT_EQ(mirror.GetAxis(), 1) << line;
    }
    QorModifierMirror mirror(nullptr, nullptr, 0);
    // A result of 0 means the word is not one this modifier knows, as distinct from -1 for a known
    // word with a bad argument.
    for (const char* line : {"weight 0", "bounding true", "ratio 1"})
        EXPECT_EQ(Script(mirror, line), 0) << line;
}

TEST(QorModifierMirror, ChunkIsTheModifierChunkAndTheAxis) {
    QorModifierMirror mirror(nullptr, nullptr, 0);
    mirror.SetAxis(5);
    // The axis is a 32-bit little-endian word, so 5 is saved as 05 00 00 00. These four bytes are
    // part of the 12 that the class adds to the base modifier's save size.
    EXPECT_EQ(ClassFields(mirror, 0x6205, 12), vantor_test::Hex("05 00 00 00"));
    EXPECT_EQ(mirror.GetSaveSize(0), mirror.QorModifier::GetSaveSize(0) + 12);

    // A stored axis outside 0..5 is taken as it is.
    std::vector<uint8_t> bytes = SaveBytes(mirror);
    // The axis is the last thing written, so overwriting the final four bytes changes it alone and
    // leaves every size in the chunk valid.
    chunk_test::PutU32(bytes, bytes.size() - 4, 9);
    QorModifierMirror loaded(nullptr, nullptr, 1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetAxis(), 9);
    ExpectSame(loaded.DeformPoint(QorVector(1, 2, 3, 1)), QorVector(1, 2, 3, 1), "axis 9");
}

// The origin's marker first, then each end's line and marker in turn.
TEST(QorModifierMirror, GizmoShowsTheUnitEndsOfTheNegatedAxes) {
    struct Case {
        int32_t axis;
        std::vector<QorVector> ends;
    };
    // The order of the ends matters, because the commands are compared by position: axis 5 draws z
    // before x. Axis 7 negates nothing and leaves just the origin's marker.
    const Case cases[] = {
        {0, {QorVector(1, 0, 0, 1)}},
        {1, {QorVector(0, 1, 0, 1)}},
        {2, {QorVector(0, 0, 1, 1)}},
        {3, {QorVector(1, 0, 0, 1), QorVector(0, 1, 0, 1)}},
        {4, {QorVector(0, 1, 0, 1), QorVector(0, 0, 1, 1)}},
        {5, {QorVector(0, 0, 1, 1), QorVector(1, 0, 0, 1)}},
        {7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        QorModifierMirror mirror(nullptr, nullptr, 0);
        mirror.SetAxis(c.axis);
        for (bool batched : {true, false}) {
            SCOPED_TRACE(batched);
            QorDrawCommandList list(batched, 50.0, QorVector(0, 0, 1, 0));
            ASSERT_TRUE(mirror.DrawGizmoTo(list));
            const auto& commands = list.GetCommands();
            // One origin marker plus a line and a marker per end: 3 commands for axis 0, 5 for
            // axis 3, 1 for axis 7. It is an ASSERT because the code below indexes by this count.
            ASSERT_EQ(commands.size(), 1 + 2 * c.ends.size());
            EXPECT_EQ(commands[0].kind, batched ? Kind::GizmoMesh : Kind::Point);
            EXPECT_EQ(commands[0].color, kGreen);
            ExpectSame(commands[0].points[0], kOrigin, "origin");
            for (size_t e = 0; e < c.ends.size(); ++e) {
                // Skips the origin's command, then steps in pairs: end 0 is at 1 and 2, end 1 at 3
                // and 4.
                const auto& line = commands[1 + 2 * e];
                const auto& marker = commands[2 + 2 * e];
                EXPECT_EQ(line.kind, batched ? Kind::Lines : Kind::Line);
                EXPECT_EQ(line.color, QorDeformerGizmo::kEdgeColor);
                ASSERT_EQ(line.points.size(), 2u);
                ExpectSame(line.points[0], kOrigin, "line from the origin");
                ExpectSame(line.points[1], c.ends[e], "line to the end");
                EXPECT_EQ(marker.kind, batched ? Kind::GizmoMesh : Kind::Point);
                EXPECT_EQ(marker.color, kRed);
                ExpectSame(marker.points[0], c.ends[e], "end marker");
                if (batched) {
                    // The list was made with a gizmo scale of 50, and 0.07 x 50 = 3.5.
                    EXPECT_NEAR(marker.transform.m[0][0], 3.5, 1e-12) << "0.07 x the gizmo scale";
                } else {
                    EXPECT_EQ(marker.size, 7);
                    EXPECT_EQ(line.size, 2);
                }
            }
        }
    }
}

// A closed cube centred on the origin whose triangle normals all point out.
std::unique_ptr<QorSurfacePolygonal> OutwardCube() {
    auto cube = std::make_unique<QorSurfacePolygonal>(nullptr);
    cube->AllocateMesh(8, 12, 0, 0, 0);
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z, so vertex 5 (binary 101) lies at
    // (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        cube->GetVertices()[static_cast<size_t>(i)].Set(QorVector(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1),
                                                        QorVector(0, 0, 1, 0), 0, 0, 0);
    // Each row walks round one face, so its diagonal split gives two triangles that cover it: 0,
    // 1, 3, 2 becomes 0-1-3 and 0-3-2. The rows do not all wind the same way; the loop below evens
    // that out.
    const int32_t quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (int q = 0; q < 6; ++q) {
        cube->GetTriangles()[static_cast<size_t>(2 * q)].Set(quads[q][0], quads[q][1], quads[q][2]);
        cube->GetTriangles()[static_cast<size_t>(2 * q + 1)].Set(quads[q][0], quads[q][2], quads[q][3]);
    }
    cube->ComputeTriangleNormals();
    // Turn the triangles the normals computation sees as facing in.
    for (auto& triangle : cube->GetTriangles()) {
        // The sum of the three corners is three times the centroid. Only the sign of the dot
        // product is used, so the division is left out.
        QorVector centre(0, 0, 0, 0);
        for (int32_t v : triangle.vertices) {
            const QorVector& p = cube->GetVertices()[static_cast<size_t>(v)].position;
            centre = QorVector(centre.x + p.x, centre.y + p.y, centre.z + p.z, 0);
        }
        if (triangle.normal.x * centre.x + triangle.normal.y * centre.y + triangle.normal.z * centre.z < 0)
            std::swap(triangle.vertices[1], triangle.vertices[2]);
    }
    // Swapping two vertices reverses the winding but not the stored normal, so the normals have to
    // be computed again.
    cube->ComputeTriangleNormals();
    return cube;
}

// +1 when every triangle's normal points away from the origin, -1 when every one points to it.
int Facing(const QorSurfacePolygonal& surface) {
    int out = 0, in = 0;
    for (const auto& triangle : surface.GetTriangles()) {
        QorVector centre(0, 0, 0, 0);
        for (int32_t v : triangle.vertices) {
            const QorVector& p = surface.GetVertices()[static_cast<size_t>(v)].position;
            centre = QorVector(centre.x + p.x, centre.y + p.y, centre.z + p.z, 0);
        }
        const double dot = triangle.normal.x * centre.x + triangle.normal.y * centre.y + triangle.normal.z * centre.z;
        (dot > 0 ? out : in) += 1;
    }
    // A mix of both directions gives 0, and a dot product of exactly zero counts as facing in. A
    // surface without triangles gives 1, since both counts match its size.
    return out == static_cast<int>(surface.GetTriangles().size())  ? 1
           : in == static_cast<int>(surface.GetTriangles().size()) ? -1
                                                                   : 0;
}

// Negating one coordinate reverses handedness, so with the vertex order kept the computed normals
// turn inward. Negating two is a half turn about the third axis, which keeps them outward.
TEST(QorModifierMirror, OneAxisTurnsAClosedMeshInsideOutAndTwoAxesKeepItOutward) {
    const std::unique_ptr<QorSurfacePolygonal> cube = OutwardCube();
    ASSERT_EQ(Facing(*cube), 1);
    for (int32_t axis = 0; axis < 6; ++axis) {
        QorModifierMirror mirror(nullptr, nullptr, 0);
        mirror.SetAxis(axis);
        std::unique_ptr<QorSurface> result(mirror.ModifySurfacePolygonal(*cube));
        auto* mirrored = dynamic_cast<QorSurfacePolygonal*>(result.get());
        ASSERT_NE(mirrored, nullptr);
        for (size_t t = 0; t < cube->GetTriangles().size(); ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(mirrored->GetTriangles()[t].vertices[k], cube->GetTriangles()[t].vertices[k])
                    << "the vertex order is kept";
        // This also proves that the normals are recomputed. Had the old ones been kept, only the
        // faces across a negated axis would look reversed, and Facing would give 0.
        EXPECT_EQ(Facing(*mirrored), axis < 3 ? -1 : 1) << "axis " << axis;
    }
}

class MirrorsOnAStack : public modifier_test::StackFixture {
protected:
    // The descriptor is looked up with no registry set, then registered with the fixture's
    // registry, which becomes the current one last. The lookup must come before that final call.
    MirrorsOnAStack() {
        QorModifierStack::SetRegistry(nullptr);
        descriptor = QorModifierStack::GetRegistry().FindByClassId(QorModifierMirror::kClassId);
        registries.registry.Register(descriptor);
        QorModifierStack::SetRegistry(&registries.registry);
    }
    // Sets the axis before the modifier joins the stack, so the evaluation that follows sees the
    // requested value.
    QorModifierMirror* AddMirror(int32_t axis) {
        auto* mirror = static_cast<QorModifierMirror*>(descriptor->Create(&Stack(), 0));
        mirror->SetAxis(axis);
        Stack().Append(mirror, descriptor, -1);
        return mirror;
    }
    const QorModifierDescriptor* descriptor = nullptr;
};

// Axis 5 negates z and x. Result 0 is the constructor's mesh, result 1 the mesh after the first
// mirror, and the final result the mesh after both.
TEST_F(MirrorsOnAStack, TwoWithTheSameAxisGiveTheInputBack) {
    AddConstructor(8);
    AddMirror(5);
    AddMirror(5);
    Stack().Evaluate();
    const auto* input = static_cast<const QorSurfacePolygonal*>(Result(CachedId(0))->GetSurface(0));
    const auto* once = static_cast<const QorSurfacePolygonal*>(Result(CachedId(1))->GetSurface(0));
    const auto* twice = static_cast<const QorSurfacePolygonal*>(Result(Stack().GetFinalResultId())->GetSurface(0));
    ASSERT_EQ(input->GetVertices().size(), twice->GetVertices().size());
    for (size_t i = 0; i < input->GetVertices().size(); ++i) {
        ExpectSame(twice->GetVertices()[i].position, input->GetVertices()[i].position, "vertex " + std::to_string(i));
        // Without this check, two mirrors that did nothing would pass as well. Negation is exact
        // in floating point, so no tolerance is needed.
        EXPECT_EQ(once->GetVertices()[i].position.x, -input->GetVertices()[i].position.x);
    }
}

} // namespace
