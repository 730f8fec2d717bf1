/*
 * Builds the polygonal and the NURBS teapot constructors on a node and compares the results with
 * fixed figures: counts, single points, bounds, texture range and the direction the surfaces face.
 * Each build test evaluates one constructor through the fixture and reads the node's output, whose
 * surface must carry the constructor's record id. The last test handles both classes through their
 * descriptors, checks that they take no script words and have no tracks, and sends their chunks
 * through saving, loading and cloning. It ends by loading damaged chunks into both classes.
 */
#include "constructors/QorModifierCtrNURBSTeapot.h"
#include "constructors/QorModifierCtrTeapot.h"

#include "constructors/ConstructorTestSupport.h"
#include "constructors/MeshTestSupport.h"
#include "core/ChunkTestSupport.h"

#include "core/QorAnimatable.h"
#include "core/QorMatrix.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using constructor_test::Script;
using mesh_test::Poly;

using Teapots = ConstructorFixture;

// The shape has no parameters, so exact figures can be expected. They change if the mesh table,
// its winding or its scale does.
TEST_F(Teapots, ThePolygonalTeapotFromItsMesh) {
    auto* teapot = Build<QorModifierCtrTeapot>();
    QorSurfacePolygonal* s = Poly(Output(), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSurfaceInfoId(), teapot->recordId);
    EXPECT_EQ(node->GetSurfaceInfos().FindById(teapot->recordId)->GetName(), QorString("Teapot"));
    EXPECT_EQ(s->GetVertexCount(), 1177);
    EXPECT_EQ(s->GetTriangleCount(), 2256);
    EXPECT_EQ(s->GetFaceCount(), 2256);
    // The table's first entry (0, 1, 8) reversed; one triangle face per triangle.
    const QorPolyTriangle& first = s->GetTriangles()[0];
    EXPECT_EQ(std::vector<int32_t>(first.vertices, first.vertices + 3), (std::vector<int32_t>{8, 1, 0}));
    // Face k must consist of triangle k alone, with the same corners in the same order. This
    // pairing relies on the equal face and triangle counts checked above.
    for (int k = 0; k < s->GetFaceCount(); ++k) {
        const QorPolyFace& f = s->GetFaces()[static_cast<size_t>(k)];
        ASSERT_FALSE(f.IsQuad());
        EXPECT_EQ(f.triangles[0], k);
        EXPECT_EQ(std::vector<int32_t>(f.vertices, f.vertices + 3),
                  std::vector<int32_t>(s->GetTriangles()[static_cast<size_t>(k)].vertices,
                                       s->GetTriangles()[static_cast<size_t>(k)].vertices + 3));
    }
    const QorPolyVertex& v0 = s->GetVertices()[0];
    EXPECT_NEAR(v0.position.x, 0.678873, 1e-6);
    EXPECT_NEAR(v0.position.y, 0.330678, 1e-6);
    EXPECT_NEAR(v0.position.z, 0.0, 1e-6);
    EXPECT_NEAR(v0.uvw[0].u, -1.0, 1e-4);
    EXPECT_NEAR(v0.uvw[0].v, -0.3481, 1e-4);
    EXPECT_FLOAT_EQ(v0.uvw[0].w, 0.5f);
    EXPECT_NEAR(s->GetVertices()[1].position.x, 0.669556, 1e-5);
    EXPECT_NEAR(s->GetVertices()[1].position.y, 0.358022, 1e-5);

    // Bounds: handle to spout tip, base to knob, and u around the axis from -2 to 2.
    const QorBoundingBox box = Output()->GetBoundingBox(MatrixIdentity());
    EXPECT_NEAR(box.GetMinimum().x, -1.521127, 1e-5);
    EXPECT_NEAR(box.GetMaximum().x, 1.6936880, 0.02);
    EXPECT_NEAR(box.GetMinimum().y, -0.869322, 1e-6);
    EXPECT_NEAR(box.GetMaximum().y, 0.705678, 1e-6);
    EXPECT_NEAR(box.GetMinimum().z, -1.0, 1e-6);
    EXPECT_NEAR(box.GetMaximum().z, 1.0, 1e-6);
    // Both start at 0 and move outwards over the vertices. Together the four checks below put the
    // lowest u in [-2, -1.9) and the highest in (1.9, 2], so a mapping that covered half the turn
    // would fail.
    float lowU = 0, highU = 0;
    for (const QorPolyVertex& v : s->GetVertices()) {
        lowU = std::min(lowU, v.uvw[0].u);
        highU = std::max(highU, v.uvw[0].u);
        EXPECT_NEAR(v.normal.Length(), 1.0, 1e-6);
        EXPECT_TRUE(std::isfinite(v.uvw[0].v));
    }
    EXPECT_GE(lowU, -2.0f);
    EXPECT_LE(highU, 2.0f);
    EXPECT_LT(lowU, -1.9f);
    EXPECT_GT(highU, 1.9f);
    // The finished triangles face out of the pot.
    EXPECT_GT(mesh_test::SignedVolume(*s), 0.5);
    EXPECT_EQ(mesh_test::LinkedVertexCount(*s), 0);
}

// Thirty-two patches of 4 by 4 points make 512 references to 290 stored points, so neighbouring
// patches must share points along their borders.
TEST_F(Teapots, TheNURBSTeapotSharesItsPointsOverThirtyTwoPatches) {
    auto* teapot = Build<QorModifierCtrNURBSTeapot>();
    auto* s = dynamic_cast<QorSurfaceNURBS*>(Output()->GetSurface(0));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(Output()->GetSurfaceCount(), 1);
    EXPECT_EQ(s->GetSurfaceInfoId(), teapot->recordId);
    EXPECT_EQ(node->GetSurfaceInfos().FindById(teapot->recordId)->GetKind(), 2);
    ASSERT_EQ(s->GetPatchCount(), 32);
    ASSERT_EQ(s->GetControlPointCount(), 290);
    for (const QorControlPoint& p : s->GetControlPoints())
        EXPECT_EQ(p.weight, 1.0);
    const QorVector first = s->GetControlPoint(0)->GetPosition();
    EXPECT_DOUBLE_EQ(first.x, 0.7);
    EXPECT_DOUBLE_EQ(first.y, 1.2);
    EXPECT_DOUBLE_EQ(first.z, 0.0);
    // The first patch uses points 0 to 15 row by row: i = 2, j = 3 is point 11.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(s->GetPatch(0)->GetControlIndex(i, j), 4 * i + j);
    for (int n = 0; n < 32; ++n) {
        const QorNURBSPatch* patch = s->GetPatch(n);
        EXPECT_EQ(patch->GetDegreeU(), 3);
        EXPECT_EQ(patch->GetKnotTypeV(), QorNURBSPatch::kClampedKnots);
        // Degree 3 over four points needs 4 + 3 + 1 = 8 knots. Four zeros and four ones leave a
        // single span, so each patch is one Bézier piece that meets its corner points.
        EXPECT_EQ(patch->GetKnotsU(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
        EXPECT_EQ(patch->GetFlip(), 1);
        EXPECT_EQ(patch->GetRows(), 13);
    }
    // Stands on y = 0; the control points reach the spout at x 1.7625.
    const QorBoundingBox box = s->GetBoundingBox(MatrixIdentity());
    EXPECT_DOUBLE_EQ(box.GetMinimum().x, -1.5);
    EXPECT_DOUBLE_EQ(box.GetMaximum().x, 1.7625);
    EXPECT_DOUBLE_EQ(box.GetMinimum().y, 0.0);
    EXPECT_DOUBLE_EQ(box.GetMaximum().y, 1.575);
    // The rim's normals, with the flag, point away from the axis.
    const QorNURBSPatch* rim = s->GetPatch(0);
    // With 13 rows the samples run from 0 to 12, so index 6 is the middle one, away from the patch
    // borders.
    const QorVector& p = *rim->GetSamplePoint(6, 6);
    const QorVector& n = *rim->GetSampleNormal(6, 6);
    // The dot product leaves out y, so it compares just the horizontal directions: it is positive
    // when the normal points away from the vertical axis.
    EXPECT_GT(p.x * n.x + p.z * n.z, 0.0);
}

// The constructors add one field of their own to the modifier chunk, the surface record's id.
TEST_F(Teapots, NoWordsNoTracksAndAChunkOfTheRecordId) {
    const int32_t ids[] = {QorModifierCtrTeapot::kClassId, QorModifierCtrNURBSTeapot::kClassId};
    for (int32_t id : ids) {
        const QorModifierDescriptor* d = Descriptor(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetChunkTag(), 0x6000 + id);
        // A new node for each class, so its list holds just the record this constructor makes and
        // index 0 is the right one to compare.
        QorWorldNode* n = AddNode("Teapot");
        QorModifier* m = d->Create(&n->GetStack(), 0);
        for (const char* word : {"radius 2", "width 1", "segments 4", "weld false"})
            EXPECT_EQ(Script(*m, word), 0) << word;
        EXPECT_EQ(m->GetAnimatable().GetCount(), 0);
        EXPECT_FALSE(m->IsAnimated());
        const std::vector<uint8_t> bytes = SaveBytes(*m);
        // 8 bytes of outer header, the nested modifier chunk with its size at offset 12, and 4
        // bytes for the record id.
        EXPECT_EQ(bytes.size(), 8 + chunk_test::U32At(bytes, 12) + 4);
        EXPECT_EQ(chunk_test::I32At(bytes, bytes.size() - 4), n->GetSurfaceInfos().GetAt(0)->GetId());
        QorModifier* loaded = d->Create(&n->GetStack(), 1);
        ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_EQ(SaveBytes(*loaded), bytes);
        QorModifier* copy = m->Clone(&n->GetStack(), 1);
        // The copy keeps the record id of its original. The count of one below shows that neither
        // loading nor cloning added a record to the node.
        EXPECT_EQ(chunk_test::I32At(SaveBytes(*copy), bytes.size() - 4), chunk_test::I32At(bytes, bytes.size() - 4));
        EXPECT_EQ(n->GetSurfaceInfos().GetCount(), 1);
        // None of the three was appended to the stack, so each is disposed of by taking a
        // reference and releasing it.
        for (QorModifier* done : {m, loaded, copy}) {
            done->AddRef();
            done->Release();
        }
    }
    std::mt19937 random(6111u);
    // Saved from temporaries without a stack or node; the bytes outlive them.
    const std::vector<uint8_t> stored[] = {SaveBytes(QorModifierCtrTeapot(nullptr, nullptr, 1)),
                                           SaveBytes(QorModifierCtrNURBSTeapot(nullptr, nullptr, 1))};
    for (int round = 0; round < 300; ++round) {
        // Even rounds damage the polygonal chunk and odd rounds the NURBS one. Both readers get
        // it, so every round also offers one class a chunk written by the other.
        std::vector<uint8_t> bytes = stored[round % 2];
        chunk_test::Damage(bytes, random);
        // New readers for each round, so nothing from an earlier load can carry over.
        QorModifierCtrTeapot a(nullptr, nullptr, 1);
        QorModifierCtrNURBSTeapot b(nullptr, nullptr, 1);
        // Refusal and success are both accepted; what matters is that reading never ends beyond
        // the buffer.
        EXPECT_LE(a.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        EXPECT_LE(b.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    }
}

} // namespace
