/*
 * Checks the draw command that shows a surface being edited, and the mesh it keeps in the drawing
 * system under the surface's edited display slot. The first group of tests runs on a bare drawing
 * system and compares build counts, slots and change flags to tell when a mesh is reused and when
 * it is rebuilt. The second group renders small scenes through the GL fixture and reads pixels
 * back. Both follow the same path: set the display bits on the elements, mark the surface as
 * changed, add a command, then look at the mesh or the picture. The marking has to come before the
 * command is added, because that is when the mesh is reused or rebuilt.
 */
#include "viewport/GLTestSupport.h"

#include "core/QorConfigColorScheme.h"
#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorEditorDisplayBits.h"
#include "viewport/QorGLDrawCommands.h"
#include "viewport/QorGLEditedSurfaceMesh.h"
#include "viewport/QorGLSurfaceMesh.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using gl_test::GLFixture;
using Pixel = std::array<int, 3>;
namespace bits = QorEditorDisplay;

// Every element of the mesh drawn or not, unselected.
void DrawElements(QorSurfacePolygonal& mesh, bool vertices, bool edges, bool triangles) {
    for (auto& v : mesh.GetVertices())
        bits::SetDrawn(v, vertices, false);
    // Triangle edges and face edges are separate lists, so both must be switched or edges of one
    // sort would keep their old state.
    for (auto* list : {&mesh.GetTriangleEdges(), &mesh.GetFaceEdges()})
        for (auto& e : *list)
            bits::SetDrawn(e, edges, false);
    for (auto& t : mesh.GetTriangles())
        bits::SetDrawn(t, triangles, false);
    // Faces follow the triangles argument too: the quads these tests build are passed to MakeMesh
    // as faces, with an empty triangle list.
    for (auto& f : mesh.GetFaces())
        bits::SetDrawn(f, triangles, false);
}

// A flat grid of n by n quads in the plane z = 0, from -1.5 to 1.5 on both axes, with every
// element drawn and unselected. Points run row by row, so Quads(2) has nine of them: point 0 is
// the corner (-1.5, -1.5) and point 4 the centre.
std::unique_ptr<QorSurfacePolygonal> Quads(int n) {
    std::vector<QorVector> points;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            points.emplace_back(-1.5 + 3.0 * i / n, -1.5 + 3.0 * j / n, 0.0, 1.0);
    std::vector<mesh_test::Quad> quads;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // A row holds n + 1 points, so a + n + 1 is the point one row up. For n = 2 and i = j
            // = 1, a is 4 and the quad is 4, 5, 8, 7, which goes around the cell instead of
            // crossing it.
            const int32_t a = j * (n + 1) + i;
            quads.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    auto mesh = mesh_test::MakeMesh(points, {}, quads);
    DrawElements(*mesh, true, true, true);
    return mesh;
}

// Null when the edited slot holds no render object or one of another kind, so a non-null result
// also proves the kind. Tests that update the mesh in place cast the const away.
const QorGLEditedSurfaceMesh* MeshOf(QorDrawingSystem& system, const QorSurface& surface) {
    return dynamic_cast<const QorGLEditedSurfaceMesh*>(system.FindRenderObject(surface.GetEditedDisplaySlot()));
}

// Keeps the drawing state at the point of the list where it runs.
class StateProbe : public QorGLDrawCommand {
public:
    StateProbe(QorDrawingSystem& system, std::vector<QorGLDeviceState>& states)
        : QorGLDrawCommand(system), states_(states) {}
    bool Execute() override {
        // Stores a copy, so commands that run later cannot alter what was recorded. The vector
        // belongs to the test and must still exist when the list is executed.
        states_.push_back(system_.State());
        return true;
    }

private:
    std::vector<QorGLDeviceState>& states_;
};

// Exact comparison is intended: a state that was put back has the same values, not merely close
// ones.
bool SameColor(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Compares field by field, the material and all sixteen elements of the world matrix included. A
// field added to the state is not covered until it is added here as well.
bool SameState(const QorGLDeviceState& a, const QorGLDeviceState& b) {
    bool same =
        a.texture == b.texture && a.lighting == b.lighting && SameColor(a.ambient, b.ambient) && a.smooth == b.smooth &&
        a.specularEnable == b.specularEnable && a.localViewer == b.localViewer && a.colorVertex == b.colorVertex &&
        a.diffuseFromVertex == b.diffuseFromVertex && a.cull == b.cull && a.depthTest == b.depthTest &&
        a.depthAlways == b.depthAlways && a.depthWrite == b.depthWrite && a.alphaBlend == b.alphaBlend &&
        a.blendSourceAlpha == b.blendSourceAlpha && a.pointSize == b.pointSize &&
        SameColor(a.material.diffuse, b.material.diffuse) && SameColor(a.material.ambient, b.material.ambient) &&
        SameColor(a.material.specular, b.material.specular) && SameColor(a.material.emissive, b.material.emissive) &&
        a.material.power == b.material.power && a.addressU == b.addressU && a.addressV == b.addressV;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            same = same && a.world.m[r][c] == b.world.m[r][c];
    return same;
}

class QorGLEditedSurfaceCapture : public GLFixture {
protected:
    // Constructs the command and adds it to the list; by the time it returns the mesh has been
    // looked up or built, but drawing waits until the list is executed.
    QorGLDrawEditedSurface* DrawEdited(QorSurface& surface, int32_t mode = 0) {
        auto* command = new QorGLDrawEditedSurface(*system_, &surface, mode);
        system_->AddDrawCommand(command);
        return command;
    }
};

} // namespace

// --- The command and the cache (no GL needed) ---

TEST(QorGLDrawEditedSurface, CachedUntilMarkedAndRebuiltForAnotherModeOrKind) {
    QorDrawingSystem system;
    auto surface = Quads(2);
    auto* first = new QorGLDrawEditedSurface(system, surface.get(), 0);
    system.AddDrawCommand(first);
    EXPECT_EQ(first->GetKind(), QorGLDrawCommand::kEditedSurface);
    EXPECT_EQ(system.GetMeshBuildCount(), 1);
    const int32_t id = surface->GetEditedDisplaySlot();
    EXPECT_EQ(first->GetRenderObjectId(), id);
    ASSERT_NE(MeshOf(system, *surface), nullptr);
    EXPECT_EQ(MeshOf(system, *surface)->GetKind(), QorGLRenderObject::kEditedSurfaceMesh);
    EXPECT_EQ(surface->GetEditedDisplayChanges(), 0);

    // One change followed by one draw. The rebuilt field is the expectation for that draw alone;
    // meshes built inside the change are counted apart.
    struct Step {
        const char* name;
        std::function<void()> change;
        int32_t mode;
        bool rebuilt;
    };
    // The steps share one surface and run in order, each starting from what the last one left.
    // Once a step has switched to mode 1 the later ones stay there, so that the mode does not
    // cause a rebuild of its own.
    const Step steps[] = {
        {"unchanged", [] {}, 0, false},
        {"geometry changed", [&] { surface->SetGeometryChanged(true); }, 0, true},
        {"colours only",
         [&] {
             // Vertex 0 stays drawn and merely becomes selected, so the set of drawn elements is
             // the same and new colours are enough.
             bits::SetDrawn(surface->GetVertices()[0], true, true);
             surface->MarkEditedDisplay(QorSurface::kEditedColors);
         },
         0, false},
        {"colours, but a vertex hidden",
         [&] {
             // The mark claims a colour change, yet one vertex fewer is drawn. The mesh must
             // notice this itself and rebuild, as its geometry no longer matches.
             bits::SetDrawn(surface->GetVertices()[1], false, false);
             surface->MarkEditedDisplay(QorSurface::kEditedColors);
         },
         0, true},
        {"another mode", [] {}, 1, true},
        {"another kind in the slot",
         [&] {
             // Puts the node's mesh into the edited slot. The id is valid but the object is of the
             // wrong kind, so the command has to build its own instead of using it.
             system.AddDrawCommand(new QorGLDrawSurface(system, surface.get(), 0));
             surface->SetEditedDisplaySlot(surface->GetDisplaySlot());
         },
         1, true},
        {"moved vertices updated in place",
         [&] {
             // Vertex 4 is the centre of the grid. The geometry mark alone would force a rebuild,
             // as the second step shows; updating the mesh before the draw settles it, so the draw
             // that follows builds nothing.
             surface->GetVertices()[4].position.z = 0.5;
             surface->SetGeometryChanged(true);
             auto* mesh = const_cast<QorGLEditedSurfaceMesh*>(MeshOf(system, *surface));
             ASSERT_NE(mesh, nullptr);
             EXPECT_TRUE(mesh->UpdateVertices({4}));
         },
         1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int64_t builds = system.GetMeshBuildCount();
        const int32_t before = surface->GetEditedDisplaySlot();
        step.change();
        // Taken after the change, so that the node's mesh built in the step with another kind is
        // not counted as a rebuild by the edited command.
        const int64_t middle = system.GetMeshBuildCount();
        auto* command = new QorGLDrawEditedSurface(system, surface.get(), step.mode);
        system.AddDrawCommand(command);
        EXPECT_EQ(system.GetMeshBuildCount() - middle, step.rebuilt ? 1 : 0);
        EXPECT_EQ(command->GetRenderObjectId(), surface->GetEditedDisplaySlot());
        // A rebuilt mesh gets a new id, while a reused or updated one keeps its slot.
        EXPECT_EQ(surface->GetEditedDisplaySlot() != before, step.rebuilt || middle != builds);
        const QorGLEditedSurfaceMesh* mesh = MeshOf(system, *surface);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetMode(), step.mode);
        // The draw clears the change flags whether it rebuilt, recoloured or reused the mesh;
        // flags left standing would repeat the work at the next draw.
        EXPECT_EQ(surface->GetEditedDisplayChanges(), 0);
        system.ClearDrawList();
    }
}

// The node's mesh and the editor's keep slots and flags of their own: drawn alternately, each is
// built once; both slots go with the surface.
TEST(QorGLDrawEditedSurface, NodeAndEditorMeshesDoNotRebuildEachOther) {
    QorDrawingSystem system;
    auto surface = Quads(3);
    // Ten frames make twenty draws but two builds. If the two meshes shared a slot or a change
    // flag, each draw could evict the other's mesh and the count would grow with the frames.
    for (int frame = 0; frame < 10; ++frame) {
        system.AddDrawCommand(new QorGLDrawSurface(system, surface.get(), 0));
        system.AddDrawCommand(new QorGLDrawEditedSurface(system, surface.get(), 0));
        system.ClearDrawList();
    }
    EXPECT_EQ(system.GetMeshBuildCount(), 2);
    EXPECT_NE(surface->GetDisplaySlot(), surface->GetEditedDisplaySlot());
    ASSERT_NE(dynamic_cast<QorGLSurfaceMesh*>(system.FindRenderObject(surface->GetDisplaySlot())), nullptr);
    ASSERT_NE(MeshOf(system, *surface), nullptr);
    // Destroying the surface queues both ids in the cache for release.
    surface.reset();
    EXPECT_EQ(system.GetCache().GetQueuedCount(), 2);
}

TEST(QorGLDrawEditedSurface, OtherKindsAndNoSurfaceDrawNothing) {
    QorDrawingSystem system;
    // A kind without an edited display still gets a mesh in its slot, one with no vertex data, and
    // executing it succeeds without GL.
    QorSurface sphere(nullptr, QorSurface::kSphere);
    auto* command = new QorGLDrawEditedSurface(system, &sphere, 0);
    system.AddDrawCommand(command);
    ASSERT_NE(MeshOf(system, sphere), nullptr);
    EXPECT_EQ(MeshOf(system, sphere)->GetData().GetVertexBytes(), 0);
    EXPECT_TRUE(command->Execute());
    // With no surface there is no slot to keep a mesh in: the id is -1 and executing is a
    // successful no-op, so the rest of the list is not held up.
    auto* none = new QorGLDrawEditedSurface(system, nullptr, 0);
    system.AddDrawCommand(none);
    EXPECT_EQ(none->GetRenderObjectId(), -1);
    EXPECT_TRUE(none->Execute());
    system.ClearDrawList();
}

// --- Captures ---

// A point behind a face: hidden by an opaque face, seen through a transparent one (half-opaque
// triangles drawn without the depth test).
TEST_F(QorGLEditedSurfaceCapture, APointShowsThroughATransparentFace) {
    // The fifth vertex lies at z = 1, behind the quad at z = 0 for a view along +Z, and belongs to
    // no face. It is the one vertex drawn.
    auto mesh = mesh_test::MakeMesh({QorVector(-1, -1, 0, 1), QorVector(1, -1, 0, 1), QorVector(1, 1, 0, 1),
                                     QorVector(-1, 1, 0, 1), QorVector(0, 0, 1, 1)},
                                    {}, {{0, 1, 2, 3}});
    DrawElements(*mesh, false, false, true);
    bits::SetDrawn(mesh->GetVertices()[4], true, false);
    Pixel point[2], face[2];
    for (int transparent = 0; transparent < 2; ++transparent) {
        bits::SetSurfaceBits(*mesh, bits::kPolygonalDoubleSided | (transparent != 0 ? bits::kPolygonalTransparent : 0));
        mesh->MarkEditedDisplay(QorSurface::kEditedColors);
        ASSERT_TRUE(system_->BeginFrame());
        DrawEdited(*mesh);
        const auto pixels = Capture();
        point[transparent] = AtWorld(pixels, 0.0, 0.0);
        // A spot on the same face away from the point gives the colour to compare with; the face
        // is flat, so without the point both samples agree.
        face[transparent] = AtWorld(pixels, 0.5, 0.5);
        EXPECT_NE(face[transparent], Background());
    }
    EXPECT_EQ(system_->GetMeshBuildCount(), 1) << "transparency is a colour change";
    EXPECT_EQ(point[0], face[0]) << "hidden behind the opaque face";
    EXPECT_NE(point[1], face[1]) << "seen through the transparent face";
}

// Two quads wound opposite ways: one faces away and shows only when double-sided.
TEST_F(QorGLEditedSurfaceCapture, ABackFaceShowsOnlyWhenDoubleSided) {
    // The second quad lists its corners as 4, 7, 6, 5, the reverse of the first one's direction.
    auto mesh = mesh_test::MakeMesh({QorVector(-1.5, -0.5, 0, 1), QorVector(-0.5, -0.5, 0, 1),
                                     QorVector(-0.5, 0.5, 0, 1), QorVector(-1.5, 0.5, 0, 1), QorVector(0.5, -0.5, 0, 1),
                                     QorVector(1.5, -0.5, 0, 1), QorVector(1.5, 0.5, 0, 1), QorVector(0.5, 0.5, 0, 1)},
                                    {}, {{0, 1, 2, 3}, {4, 7, 6, 5}});
    DrawElements(*mesh, false, false, true);
    for (const bool doubleSided : {false, true}) {
        SCOPED_TRACE(doubleSided);
        bits::SetSurfaceBits(*mesh, doubleSided ? bits::kPolygonalDoubleSided : 0);
        mesh->MarkEditedDisplay(QorSurface::kEditedColors);
        ASSERT_TRUE(system_->BeginFrame());
        DrawEdited(*mesh);
        const auto pixels = Capture();
        const bool left = AtWorld(pixels, -1.0, 0.0) != Background();
        const bool right = AtWorld(pixels, 1.0, 0.0) != Background();
        if (doubleSided) {
            EXPECT_TRUE(left && right);
        } else {
            // Exactly one side must show. The test leaves open which winding counts as the front.
            EXPECT_NE(left, right);
        }
    }
}

// The drawing state after the mesh is the state before it; a NURBS surface draws through the same
// command.
TEST_F(QorGLEditedSurfaceCapture, StateIsKeptAndNURBSDraws) {
    QorSurfaceNURBS nurbs(nullptr);
    QorNURBSPatch* patch = nurbs_test::AddGridPatch(
        nurbs, 3, 3, [](int u, int v) { return QorVector(-1.0 + u, -1.0 + v, 0.0, 1.0); }, 2, 2);
    bits::SetDrawn(*patch, true, false);
    for (auto& point : nurbs.GetControlPoints())
        bits::SetDrawn(point, true, false);
    // Transparency and double-sidedness make the draw depart from the usual blending, depth and
    // culling, which gives the state comparison something to catch.
    bits::SetSurfaceBits(nurbs, 0x20 | 0x40 | bits::kNURBSTransparent | bits::kNURBSDoubleSided);
    auto mesh = Quads(2);
    bits::SetSurfaceBits(*mesh, 0x3C);

    std::vector<QorGLDeviceState> states;
    ASSERT_TRUE(system_->BeginFrame());
    // The probes run in list order around the surface, so states 0 and 1 enclose the NURBS draw
    // and states 2 and 3 the polygonal one.
    system_->AddDrawCommand(new StateProbe(*system_, states));
    DrawEdited(nurbs);
    system_->AddDrawCommand(new StateProbe(*system_, states));
    const auto pixels = Capture();
    EXPECT_NE(AtWorld(pixels, -0.3, -0.3), Background());
    ASSERT_TRUE(system_->BeginFrame());
    system_->AddDrawCommand(new StateProbe(*system_, states));
    DrawEdited(*mesh);
    system_->AddDrawCommand(new StateProbe(*system_, states));
    Capture();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_TRUE(SameState(states[0], states[1]));
    EXPECT_TRUE(SameState(states[2], states[3]));
    const QorGLEditedSurfaceMesh* drawn = MeshOf(*system_, nurbs);
    ASSERT_NE(drawn, nullptr);
    EXPECT_TRUE(drawn->GetData().smooth);
    EXPECT_GT(drawn->GetGPUBytes(), 0);
}

// A moved vertex sends only the blocks it touched; the capture shows it moved.
TEST_F(QorGLEditedSurfaceCapture, MovedVerticesUploadOnlyWhatTheyTouched) {
    auto mesh = Quads(100);
    DrawElements(*mesh, true, false, false);
    bits::SetSurfaceBits(*mesh, 0);
    ASSERT_TRUE(system_->BeginFrame());
    DrawEdited(*mesh);
    Capture();
    auto* edited = const_cast<QorGLEditedSurfaceMesh*>(MeshOf(*system_, *mesh));
    ASSERT_NE(edited, nullptr);
    // The first capture has sent everything, so the uploaded total equals the mesh's size here and
    // serves as the base for measuring the update.
    const int64_t whole = edited->GetGPUBytes();
    EXPECT_EQ(edited->GetUploadedBytes(), whole);

    // Vertex 0 at (-1.5, -1.5) goes out of the grid to (1.8, 1.8).
    QorPolyVertex& corner = mesh->GetVertices()[0];
    // The target lies outside the grid, which ends at 1.5, so no other vertex can colour the pixel
    // read there.
    corner.position = QorVector(1.8, 1.8, 0.0, 1.0);
    mesh->ComputeTriangleNormals();
    mesh->SetGeometryChanged(true);
    // Must come before the draw: the geometry mark would otherwise lead to a rebuild, and the
    // build count below would be 2.
    ASSERT_TRUE(edited->UpdateVertices({0}));
    DrawEdited(*mesh);
    const auto pixels = Capture();
    EXPECT_EQ(system_->GetMeshBuildCount(), 1);
    const int64_t sent = edited->GetUploadedBytes() - whole;
    EXPECT_GT(sent, 0);
    // Less than a quarter of the mesh may be sent for one vertex out of 101 * 101 = 10201.
    EXPECT_LT(sent * 4, whole);
    const QorColor color = QorDrawingSystem::GetScheme().GetColor(QorEditedSurfaceDisplay::kVertices);
    const Pixel vertex = {static_cast<int>(color.r * 255.0f + 0.5f), static_cast<int>(color.g * 255.0f + 0.5f),
                          static_cast<int>(color.b * 255.0f + 0.5f)};
    const Pixel moved = AtWorld(pixels, 1.8, 1.8);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(moved[i], vertex[i], 1);
}

// Edges lie on their triangles; seen at a slant in perspective the triangles drawn after them must
// not win the depth tie, or the edges show dotted.
TEST_F(QorGLEditedSurfaceCapture, EdgesStaySolidOverTheirTrianglesInPerspective) {
    // The eye is 3 units in front of the plane and 4 to the side, so the line of sight meets the
    // grid at about 37 degrees and depth changes from pixel to pixel along the edges.
    system_->SetViewProjection(MatrixLookAt(QorVector(0.0, -4.0, -3.0, 1.0), QorVector(0.0, 0.0, 0.0, 1.0),
                                            QorVector(0.0, 0.0, 1.0, 0.0), 0.0),
                               MatrixPerspective(0.1, 1024.0, 70.0, 70.0));
    system_->orthographic = false;
    auto mesh = Quads(3);
    bits::SetSurfaceBits(*mesh, bits::kPolygonalDoubleSided);
    std::vector<uint8_t> pictures[2];
    for (const bool triangles : {false, true}) {
        DrawElements(*mesh, false, true, triangles);
        // Switching the triangles on changes which elements are drawn, so a full rebuild is asked
        // for.
        mesh->MarkEditedDisplay(QorSurface::kEditedRebuild);
        ASSERT_TRUE(system_->BeginFrame());
        DrawEdited(*mesh);
        // Picture 0 holds the edges alone and is the reference; picture 1 has the triangles as
        // well.
        pictures[triangles ? 1 : 0] = Capture();
    }
    // Every pixel the edges cover alone keeps their colour over the triangles.
    int edge = 0, kept = 0;
    for (int y = 0; y < gl_test::kSize; ++y)
        for (int x = 0; x < gl_test::kSize; ++x) {
            const Pixel alone = At(pictures[0], x, y);
            if (alone == Background())
                continue;
            ++edge;
            kept += At(pictures[1], x, y) == alone ? 1 : 0;
        }
    // Without this an empty reference picture would pass, since 0 >= 0 holds below.
    ASSERT_GT(edge, 100);
    // At least 98 percent must match exactly, kept in integers: of 500 edge pixels, 490 must keep
    // their colour.
    EXPECT_GE(kept * 100, edge * 98) << kept << " of " << edge;
}
