/*
 * Checks the plane and cube constructors from their parameters to the mesh and the saved chunk.
 * Tests that look at geometry build a modifier on the fixture's node, change its members, evaluate
 * the stack and read the polygonal surfaces of the output; winding is judged by recomputing
 * triangle normals and comparing them with the stored vertex normals. Tests of keywords and chunks
 * mostly work on modifiers made without a stack. The last constructor argument matters throughout:
 * 0 makes surface records for a modifier that has a node, 1 makes none.
 */
#include "constructors/QorConstructorGrid.h"
#include "constructors/MeshTestSupport.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrPlane.h"

#include "constructors/ConstructorTestSupport.h"
#include "core/ChunkTestSupport.h"

#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using constructor_test::Script;

// The w component is set to 0 because the difference of two points is a direction.
QorVector Sub(const QorVector& a, const QorVector& b) {
    return QorVector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0);
}

// The engine's triangle normal: normalise((c - b) x (b - a)).
QorVector TriangleNormal(const QorSurfacePolygonal& s, const QorPolyTriangle& t) {
    const QorVector& a = s.GetVertices()[static_cast<size_t>(t.vertices[0])].position;
    const QorVector& b = s.GetVertices()[static_cast<size_t>(t.vertices[1])].position;
    const QorVector& c = s.GetVertices()[static_cast<size_t>(t.vertices[2])].position;
    const QorVector p = Sub(c, b), q = Sub(b, a);
    // The factor order decides the sign. For the 3 x 2 plane's first triangle, a (-1, 0, -1), b
    // (-1/3, 0, -1) and c (-1/3, 0, 0) give p (0, 0, 1) and q (2/3, 0, 0), so n is (0, 2/3, 0) and
    // points up. Swapping p and q would turn each winding check in this file around.
    QorVector n(p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x, 0.0);
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A triangle without area keeps its zero vector instead of being divided by 0.
    // WindingAgainstNormals then counts it neither as same nor as opposite.
    return length > 0 ? QorVector(n.x / length, n.y / length, n.z / length, 0.0) : n;
}

// +1 when every triangle's normal equals its vertices' normal, -1 when every one is opposite.
int WindingAgainstNormals(const QorSurfacePolygonal& s) {
    // Returns 0 as soon as one triangle disagrees with the rest or fits neither direction. Each
    // triangle is compared with the normal of its first vertex alone, which is enough for flat
    // faces with one shared normal. A surface without triangles returns 1, because both counts are
    // then 0, so callers check the triangle or face count separately.
    int same = 0, opposite = 0;
    for (const QorPolyTriangle& t : s.GetTriangles()) {
        const QorVector n = TriangleNormal(s, t);
        const QorVector& v = s.GetVertices()[static_cast<size_t>(t.vertices[0])].normal;
        const double dot = n.x * v.x + n.y * v.y + n.z * v.z;
        if (dot > 0.999)
            ++same;
        else if (dot < -0.999)
            ++opposite;
    }
    const int count = static_cast<int>(s.GetTriangles().size());
    return same == count ? 1 : opposite == count ? -1 : 0;
}

using PlaneAndCube = ConstructorFixture;

TEST_F(PlaneAndCube, PlaneCountsForATableOfSegmentCounts) {
    // For segment counts raised to at least 1, the expected numbers are (ws + 1)(ds + 1) vertices,
    // 2 ws ds triangles and ws ds quads. For 2 x 5 that is 3 * 6 = 18, 20 and 10; for 4 x 0 the
    // depth builds as 1, which gives 5 * 2 = 10, 8 and 4.
    const struct {
        int32_t ws, ds;
        int vertices, triangles, quads;
    } cases[] = {
        {1, 1, 4, 2, 1},
        {3, 2, 12, 12, 6},
        {2, 5, 18, 20, 10},
        {100, 100, 10201, 20000, 10000},
        // Counts below 1 build as 1.
        {0, 1, 4, 2, 1},
        {-5, -7, 4, 2, 1},
        {4, 0, 10, 8, 4},
    };
    // One plane serves the whole table, so each case also shows that nothing of the previous,
    // possibly larger, grid remains.
    auto* plane = Build<QorModifierCtrPlane>();
    for (const auto& c : cases) {
        plane->widthSegments = c.ws;
        plane->depthSegments = c.ds;
        node->GetStack().Evaluate();
        QorSurfacePolygonal* s = mesh_test::Poly(Output(), 0);
        ASSERT_NE(s, nullptr) << c.ws << "x" << c.ds;
        EXPECT_EQ(s->GetVertexCount(), c.vertices) << c.ws << "x" << c.ds;
        EXPECT_EQ(s->GetTriangleCount(), c.triangles) << c.ws << "x" << c.ds;
        EXPECT_EQ(s->GetFaceCount(), c.quads) << c.ws << "x" << c.ds;
        for (const QorPolyFace& f : s->GetFaces())
            EXPECT_TRUE(f.IsQuad());
        EXPECT_EQ(WindingAgainstNormals(*s), 1) << c.ws << "x" << c.ds;
    }
}

TEST_F(PlaneAndCube, PlaneLayoutWindingAndTextureCoordinates) {
    auto* plane = Build<QorModifierCtrPlane>();
    plane->widthSegments = 3;
    plane->depthSegments = 2;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = mesh_test::Poly(Output(), 0);
    ASSERT_NE(s, nullptr);
    const auto& t = s->GetTriangles();
    // With 3 width segments a row holds 4 vertices, so the first cell has the corners 0, 1, 5 and
    // 4. Its two triangles share the diagonal from 0 to 5, and both run the same way round.
    EXPECT_EQ(std::vector<int32_t>(t[0].vertices, t[0].vertices + 3), (std::vector<int32_t>{0, 1, 5}));
    EXPECT_EQ(std::vector<int32_t>(t[1].vertices, t[1].vertices + 3), (std::vector<int32_t>{5, 4, 0}));
    // Cells run column by column: face 1 is column 0, row 1.
    const QorPolyFace& f = s->GetFaces()[1];
    EXPECT_EQ(std::vector<int32_t>(f.vertices, f.vertices + 4), (std::vector<int32_t>{4, 5, 9, 8}));
    // Each quad owns two consecutive triangles, so face f refers to 2f and 2f + 1; face 1 has 2
    // and 3.
    EXPECT_EQ(f.triangles[0], 2);
    EXPECT_EQ(f.triangles[1], 3);
    // V(r, k) at (W (k/ws - 0.5), 0, D (r/ds - 0.5)) with (u, v) = (k/ws, 1 - r/ds), w 0.5.
    for (int r = 0; r <= 2; ++r) {
        for (int k = 0; k <= 3; ++k) {
            // Rows follow each other in steps of 4 vertices. Vertex 6, for example, is r = 1 and k
            // = 2: x is 2 * (2/3 - 0.5) = 1/3, z is 0, and its texture coordinates are (2/3, 0.5).
            // The factor 2.0 is the plane's default width and depth.
            const QorPolyVertex& v = s->GetVertices()[static_cast<size_t>(r * 4 + k)];
            EXPECT_DOUBLE_EQ(v.position.x, 2.0 * (k / 3.0 - 0.5));
            EXPECT_DOUBLE_EQ(v.position.y, 0.0);
            EXPECT_DOUBLE_EQ(v.position.z, 2.0 * (r / 2.0 - 0.5));
            EXPECT_DOUBLE_EQ(v.position.w, 1.0);
            EXPECT_FLOAT_EQ(v.uvw[0].u, static_cast<float>(k / 3.0));
            EXPECT_FLOAT_EQ(v.uvw[0].v, static_cast<float>(1.0 - r / 2.0));
            EXPECT_FLOAT_EQ(v.uvw[0].w, 0.5f);
            EXPECT_FLOAT_EQ(v.color.r, 0.5f);
            EXPECT_FLOAT_EQ(v.color.a, 1.0f);
            EXPECT_DOUBLE_EQ(v.normal.y, 1.0);
        }
    }
    // The Object's volume, type 2, spans the square.
    const QorBoundingVolume* volume = Output()->GetGenericSurface()->GetBoundingVolume();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetType(), 2);
    EXPECT_DOUBLE_EQ(volume->GetMinimum().x, -1.0);
    EXPECT_DOUBLE_EQ(volume->GetMaximum().z, 1.0);
}

TEST_F(PlaneAndCube, NegativeWidthMirrorsAndZeroDepthStillBuilds) {
    auto* plane = Build<QorModifierCtrPlane>();
    plane->width = -2.0;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = mesh_test::Poly(Output(), 0);
    ASSERT_NE(s, nullptr);
    // Vertex 0 lies at width * (0 - 0.5), so a width of -2 moves it from -1 to 1. The vertex
    // normals still point up while the mirrored triangles now wind the other way, hence -1 in the
    // next check.
    EXPECT_DOUBLE_EQ(s->GetVertices()[0].position.x, 1.0);
    EXPECT_EQ(WindingAgainstNormals(*s), -1);
    plane->width = 2.0;
    plane->depth = 0.0;
    node->GetStack().Evaluate();
    // Fetched again so that the checks read the surface of this evaluation and not the pointer
    // taken before it.
    s = mesh_test::Poly(Output(), 0);
    ASSERT_NE(s, nullptr);
    // A depth of 0 puts both rows on the line z = 0, yet the grid keeps its full vertex count; the
    // size does not influence the topology.
    EXPECT_EQ(s->GetVertexCount(), 4);
    for (const QorPolyVertex& v : s->GetVertices())
        EXPECT_DOUBLE_EQ(v.position.z, 0.0);
}

TEST_F(PlaneAndCube, CubeFacesTheirNormalsWindingAndRecords) {
    auto* cube = Build<QorModifierCtrCube>();
    const struct {
        // The rows stand in the cube's own face order, which is also the index into faceOn and
        // faceRecordIds: 0 top, 1 bottom, 2 left, 3 right, 4 front, 5 back. Front looks toward -Z.
        // Reordering this table would break the name, normal and record checks below.
        const char* name;
        QorVector normal;
        double u0, v0; // (u, v) of vertex 0 of the face
    } faces[] = {
        {"Top", QorVector(0, 1, 0, 0), 0, 1},    {"Bottom", QorVector(0, -1, 0, 0), 0, 0},
        {"Left", QorVector(-1, 0, 0, 0), 1, 1},  {"Right", QorVector(1, 0, 0, 0), 0, 1},
        {"Front", QorVector(0, 0, -1, 0), 0, 1}, {"Back", QorVector(0, 0, 1, 0), 1, 1},
    };
    QorObject* object = Output();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetSurfaceCount(), 6);
    EXPECT_EQ(object->GetVertexCount(), 24);
    EXPECT_EQ(object->GetTriangleCount(), 12);
    QorSurfaceInfoList& records = node->GetSurfaceInfos();
    for (int i = 0; i < 6; ++i) {
        QorSurfacePolygonal* s = mesh_test::Poly(object, i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetSurfaceInfoId(), cube->faceRecordIds[i]);
        const QorSurfaceInfo* record = records.FindById(cube->faceRecordIds[i]);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetName(), QorString(faces[i].name));
        EXPECT_EQ(WindingAgainstNormals(*s), 1) << faces[i].name;
        for (const QorPolyVertex& v : s->GetVertices()) {
            EXPECT_DOUBLE_EQ(v.normal.x, faces[i].normal.x) << faces[i].name;
            EXPECT_DOUBLE_EQ(v.normal.y, faces[i].normal.y) << faces[i].name;
            EXPECT_DOUBLE_EQ(v.normal.z, faces[i].normal.z) << faces[i].name;
            // Every vertex lies on the face's side of the box.
            const double side =
                v.position.x * faces[i].normal.x + v.position.y * faces[i].normal.y + v.position.z * faces[i].normal.z;
            EXPECT_DOUBLE_EQ(side, 1.0) << faces[i].name;
        }
        EXPECT_FLOAT_EQ(s->GetVertices()[0].uvw[0].u, static_cast<float>(faces[i].u0)) << faces[i].name;
        EXPECT_FLOAT_EQ(s->GetVertices()[0].uvw[0].v, static_cast<float>(faces[i].v0)) << faces[i].name;
    }

    // Segment counts per face: top and bottom ds x ws, left and right ds x hs, front and back ws x hs.
    cube->widthSegments = 2;
    cube->heightSegments = 3;
    cube->depthSegments = 4;
    node->GetStack().Evaluate();
    object = Output();
    // With 2 width, 3 height and 4 depth segments, top and bottom have 4 * 2 = 8 quads, left and
    // right 4 * 3 = 12, front and back 2 * 3 = 6. Three different counts make swapped axes show
    // up.
    const int quads[6] = {8, 8, 12, 12, 6, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mesh_test::Poly(object, i)->GetFaceCount(), quads[i]) << faces[i].name;
        EXPECT_EQ(WindingAgainstNormals(*mesh_test::Poly(object, i)), 1) << faces[i].name;
    }

    // One face off removes exactly that surface; the others keep their records.
    cube->faceOn[2] = 0;
    node->GetStack().Evaluate();
    object = Output();
    ASSERT_EQ(object->GetSurfaceCount(), 5);
    // Maps a surface's index in the output to its face. The surfaces behind the missing left face
    // move down by one, so surface 2 now carries the id of face 3; the id, not the index, tells
    // which face a surface is.
    const int kept[5] = {0, 1, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(object->GetSurface(i)->GetSurfaceInfoId(), cube->faceRecordIds[kept[i]]);

    // All off: no surface and a zero volume at the origin.
    for (uint8_t& on : cube->faceOn)
        on = 0;
    node->GetStack().Evaluate();
    object = Output();
    EXPECT_EQ(object->GetSurfaceCount(), 0);
    const QorBoundingVolume* volume = object->GetGenericSurface()->GetBoundingVolume();
    // The generic surface keeps a volume of the same type even when there is no face to measure,
    // so code that reads it needs no special case for an empty cube.
    EXPECT_EQ(volume->GetType(), 2);
    EXPECT_DOUBLE_EQ(volume->GetRadius(), 0.0);
    EXPECT_DOUBLE_EQ(volume->GetCentre().x, 0.0);
}

TEST_F(PlaneAndCube, RecordsOnlyForTheLoadingFlagZero) {
    auto* plane = Build<QorModifierCtrPlane>();
    ASSERT_EQ(node->GetSurfaceInfos().GetCount(), 1);
    EXPECT_EQ(node->GetSurfaceInfos().FindById(plane->planeRecordId)->GetName(), QorString("Plane"));
    EXPECT_EQ(mesh_test::Poly(Output(), 0)->GetSurfaceInfoId(), plane->planeRecordId);
    // An undo copy or a loaded constructor makes none; a copy takes the ids.
    QorModifier* undoCopy = plane->Clone(&node->GetStack(), 1);
    EXPECT_EQ(node->GetSurfaceInfos().GetCount(), 1);
    EXPECT_EQ(static_cast<QorModifierCtrPlane*>(undoCopy)->planeRecordId, plane->planeRecordId);
    // The copy was never appended to the stack, so this pair is the one reference the test takes
    // and gives back. The same is done for the loaded cube below.
    undoCopy->AddRef();
    undoCopy->Release();
    QorModifier* loaded = Descriptor(QorModifierCtrCube::kClassId)->Create(&node->GetStack(), 1);
    EXPECT_EQ(node->GetSurfaceInfos().GetCount(), 1);
    // Without records the ids stay at -1, to be filled when a chunk is loaded or another modifier
    // is copied.
    EXPECT_EQ(static_cast<QorModifierCtrCube*>(loaded)->faceRecordIds[0], -1);
    loaded->AddRef();
    loaded->Release();
}

TEST_F(PlaneAndCube, EachEvaluationLogsOneModifyEvent) {
    Build<QorModifierCtrPlane>();
    QorWorldNode* other = AddNode("Other");
    Build<QorModifierCtrCube>(other);
    EXPECT_EQ(CountModifyEvents("QorModifierCtrPlane"), 1);
    EXPECT_EQ(CountModifyEvents("QorModifierCtrCube"), 1);
    node->GetStack().Evaluate();
    node->GetStack().Evaluate();
    // One event comes from the evaluation in Build and two from the calls above; the cube on its
    // own node adds none under this name.
    EXPECT_EQ(CountModifyEvents("QorModifierCtrPlane"), 3);
    // The output keeps the id it was filed under and is not persistent.
    const int32_t id = node->GetStack().GetEntry(0)->cachedResultId;
    node->GetStack().Evaluate();
    EXPECT_EQ(node->GetStack().GetEntry(0)->cachedResultId, id);
    EXPECT_FALSE(Output()->IsPersistent());
}

TEST_F(PlaneAndCube, AGridBeyondTheLimitBuildsNoSurfaceAndPostsAnError) {
    auto* plane = Build<QorModifierCtrPlane>();
    ASSERT_NE(plane, nullptr);
    // Remembers the length of the event log, so that the search below looks at events posted by
    // this evaluation and not at earlier ones.
    const int before = events.GetCount();
    plane->widthSegments = 100000;
    plane->depthSegments = 100000;
    node->GetStack().Evaluate();
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
    bool posted = false;
    for (int i = before; i < events.GetCount(); ++i)
        posted = posted || events.GetEvent(i).GetType() == 4;
    EXPECT_TRUE(posted);
    // The product is 10000200001, which does not fit into 32 bits. The count must be formed in 64
    // bits, or an oversized grid could wrap to a small number and pass the limit.
    EXPECT_EQ(QorConstructorGrid::VertexCount(100000, 100000), int64_t{100001} * 100001);
}

TEST_F(PlaneAndCube, KeywordsAndTheirMessages) {
    const struct {
        // The result is 1 for a keyword that was taken, -1 for a known keyword with an unreadable
        // value, and 0 for a keyword the class does not know. The error text is compared for -1
        // alone, and the rows show that upper and lower case are treated alike.
        const char* line;
        int result;
        const char* error;
    } cases[] = {
        {"width 3.5", 1, ""},
        {"DEPTH 4", 1, ""},
        {"WidthSegments 7", 1, ""},
        {"depthsegments -2", 1, ""},
        {"height 5", 1, ""},
        {"heightsegments 9", 1, ""},
        {"top false", 1, ""},
        {"bottom true", 1, ""},
        {"left false", 1, ""},
        {"right false", 1, ""},
        {"front false", 1, ""},
        {"back false", 1, ""},
        {"width abc", -1, "Float value expected."},
        {"widthsegments abc", -1, "Int value expected."},
        {"top maybe", -1, "Bool value expected."},
        {"radius 2", 0, ""},
    };
    for (const auto& c : cases) {
        // A fresh cube for each line keeps one keyword's effect out of the next case.
        QorModifierCtrCube cube(nullptr, nullptr, 0);
        std::string error;
        EXPECT_EQ(Script(cube, c.line, false, &error), c.result) << c.line;
        if (c.result == -1) {
            EXPECT_EQ(error, c.error) << c.line;
        }
        QorModifierCtrCube tested(nullptr, nullptr, 0);
        EXPECT_EQ(Script(tested, c.line, true), c.result) << "test mode: " << c.line;
        // Test mode must report the same result as a real run but store nothing. Comparing whole
        // saved chunks with those of an untouched cube catches a change to any saved field, not
        // just the one named by the keyword.
        EXPECT_EQ(SaveBytes(tested), SaveBytes(QorModifierCtrCube(nullptr, nullptr, 0))) << "test mode: " << c.line;
    }
    QorModifierCtrCube cube(nullptr, nullptr, 0);
    Script(cube, "width 3.5");
    Script(cube, "depthsegments -2");
    Script(cube, "left false");
    EXPECT_DOUBLE_EQ(cube.width, 3.5);
    // The negative count is stored as given; the keyword neither refuses nor raises it.
    EXPECT_EQ(cube.depthSegments, -2);
    EXPECT_EQ(cube.faceOn[2], 0);
    // The plane has no height.
    QorModifierCtrPlane plane(nullptr, nullptr, 0);
    EXPECT_EQ(Script(plane, "height 3"), 0);
    EXPECT_EQ(Script(plane, "widthsegments 5"), 1);
    EXPECT_EQ(plane.widthSegments, 5);
}

TEST_F(PlaneAndCube, ChunksRoundTripAndRebindTheirTracks) {
    auto* cube = Build<QorModifierCtrCube>();
    cube->width = 3.0;
    cube->heightSegments = 4;
    cube->faceOn[5] = 0;
    // The key's value, 7, differs from the member's value, 3, so that the checks after loading can
    // tell the stored member from the animated one.
    cube->GetAnimatable().Find("Width")->InsertKey(QorControllerKey(0.0f, 7.0));
    const std::vector<uint8_t> bytes = SaveBytes(*cube);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(cube->GetSaveSize(0)));
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x6101u);
    EXPECT_EQ(chunk_test::U32At(bytes, 8), 0x6000u);
    // The chunk opens with an 8-byte header, followed by a nested chunk whose full size stands at
    // offset 12. The class's own 66 bytes come last: three sizes (24), three segment counts (12),
    // six face switches (6) and six record ids (24), with no padding between them.
    EXPECT_EQ(bytes.size(), 8 + chunk_test::U32At(bytes, 12) + 66);
    QorModifierCtrCube loaded(nullptr, nullptr, 1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    // This comparison has to come before SetTime, which lets the track overwrite the loaded width.
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.faceRecordIds[3], cube->faceRecordIds[3]);
    // A key on a loaded track drives the member.
    QorController* track = loaded.GetAnimatable().Find("Width");
    ASSERT_NE(track, nullptr);
    EXPECT_DOUBLE_EQ(loaded.width, 3.0);
    // Time 5 lies after the single key at 0, so the track holds that key's value and width goes
    // from 3 to 7.
    loaded.SetTime(5.0);
    EXPECT_DOUBLE_EQ(loaded.width, 7.0);

    QorModifierCtrPlane plane(nullptr, nullptr, 0);
    plane.depth = 0.25;
    plane.planeRecordId = 9;
    const std::vector<uint8_t> planeBytes = SaveBytes(plane);
    EXPECT_EQ(chunk_test::U32At(planeBytes, 0), 0x6100u);
    QorModifierCtrPlane planeLoaded(nullptr, nullptr, 1);
    ASSERT_EQ(planeLoaded.Load(View(planeBytes), 0), static_cast<int>(planeBytes.size()));
    EXPECT_EQ(SaveBytes(planeLoaded), planeBytes);
    EXPECT_EQ(planeLoaded.planeRecordId, 9);

    // A chunk of another class is passed over and the defaults stay.
    QorModifierCtrPlane other(nullptr, nullptr, 1);
    // Load returns the end of the foreign chunk, so a reader can go on with whatever follows it.
    EXPECT_EQ(other.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_DOUBLE_EQ(other.width, 2.0);
    EXPECT_EQ(other.planeRecordId, -1);
}

TEST_F(PlaneAndCube, FuzzedChunksFailCleanlyOrLoad) {
    QorModifierCtrCube cube(nullptr, nullptr, 0);
    QorModifierCtrPlane plane(nullptr, nullptr, 0);
    const std::vector<uint8_t> stored[] = {SaveBytes(cube), SaveBytes(plane)};
    // The fixed seed makes the damage the same in each run, so a failing round can be repeated.
    // Even rounds start from the cube's chunk and odd ones from the plane's.
    std::mt19937 random(6101u);
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> bytes = stored[round % 2];
        chunk_test::Damage(bytes, random);
        QorModifierCtrCube c(nullptr, nullptr, 1);
        QorModifierCtrPlane p(nullptr, nullptr, 1);
        // Both classes read the same damaged bytes, so each also meets chunks that began as the
        // other's. The loaded values are free to differ; what counts is that the reported end
        // never lies beyond the buffer.
        EXPECT_LE(c.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_LE(p.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    }
}

TEST_F(PlaneAndCube, TheClassTableMakesThemAndTheAddListRefusesThem) {
    const struct {
        int32_t id;
        const char* name;
    } classes[] = {{0x100, "Plane Constructor"}, {0x101, "Cube Constructor"}};
    for (const auto& c : classes) {
        const QorModifierDescriptor* d = Descriptor(c.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetName(), QorString(c.name));
        // The tag follows from the class id: 0x6000 + 0x100 gives 0x6100 for the plane, the value
        // at the start of its saved chunk.
        EXPECT_EQ(d->GetChunkTag(), 0x6000 + c.id);
        EXPECT_TRUE(d->IsConstructor());
        QorModifier* m = d->Create(&node->GetStack(), 1);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetDescriptor(), d);
        EXPECT_EQ(m->GetName(), QorString(c.name));
        m->AddRef();
        m->Release();
    }
}

} // namespace
