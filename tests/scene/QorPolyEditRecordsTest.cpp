// What each in-place edit of the polygonal editor lists for its element record: the set collected
// before the edit gives back the bytes before it, and the counter-record those after it.

#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorPolyFaceEdits.h"
#include "scene/QorPolyFaceNormals.h"
#include "scene/QorPolyVertexOperations.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

namespace E = QorPolyFaceEdits;
namespace O = QorPolyVertexOperations;

// The split cube welded (rings of three at the corners) with its corners moved apart by a function
// of their position, so faces are no longer planar; held as an object holds its surfaces.
std::unique_ptr<QorSurfacePolygonal> MakeBentCube(std::mt19937& random) {
    std::unique_ptr<QorSurfacePolygonal> cube = mesh_test::MakeSplitCube();
    cube->WeldVertices(1e-6, false);
    const double a = 1.0 + static_cast<double>(random() % 100) / 50.0;
    for (QorPolyVertex& v : cube->GetVertices()) {
        const QorVector p = v.position;
        // Each coordinate by the product of the other two: no face stays planar.
        v.position = QorVector(p.x + 0.1 * std::sin(a * p.y * p.z), p.y + 0.1 * std::sin(a * p.z * p.x),
                               p.z + 0.1 * std::sin(a * p.x * p.y), 1.0);
    }
    cube->ComputeTriangleNormals();
    cube->ComputeVertexNormals();
    cube->AddRef();
    return cube;
}

struct Edit {
    const char* name;
    // Faces (true) or vertices selected.
    bool faces;
    std::function<void(const QorSurfacePolygonal&, QorPolyElementSet&)> collect;
    std::function<bool(QorSurfacePolygonal&)> run;
};

// Seeded selections on bent cubes: for every edit the element record of its collected set gives
// back the bytes before, the counter-record the bytes after.
TEST(QorPolyEditRecords, EachEditsSetGivesBackTheBytesAroundIt) {
    const QorColor red(1.0f, 0.0f, 0.0f, 1.0f);
    const auto pass = std::make_shared<QorPolyFaceNormals>();
    const Edit edits[] = {
        {"flip", true, E::CollectFlipChanges,
         [](QorSurfacePolygonal& s) {
             E::FlipSelectedFaces(s);
             E::UpdateSelectedFaceNormals(s);
             return true;
         }},
        {"flatten", true, E::CollectFlattenChanges,
         [](QorSurfacePolygonal& s) {
             if (!E::FlattenSelectedFaces(s))
                 return false;
             E::UpdateSelectedFaceNormals(s);
             return true;
         }},
        // The editor's way: the normal pass that finds the set runs after the edit.
        {"flip with its pass", true,
         [pass](const QorSurfacePolygonal& s, QorPolyElementSet& set) {
             E::CollectSelectedFaceChanges(s, set, *pass, E::FaceEdit::kFlip);
         },
         [pass](QorSurfacePolygonal& s) {
             E::FlipSelectedFaces(s);
             E::UpdateSelectedFaceNormals(s, *pass);
             return true;
         }},
        {"flatten with its pass", true,
         [pass](const QorSurfacePolygonal& s, QorPolyElementSet& set) {
             E::CollectSelectedFaceChanges(s, set, *pass, E::FaceEdit::kFlatten);
         },
         [pass](QorSurfacePolygonal& s) {
             if (!E::FlattenSelectedFaces(s))
                 return false;
             E::UpdateSelectedFaceNormals(s, *pass);
             return true;
         }},
        {"group id", true,
         [](const QorSurfacePolygonal& s, QorPolyElementSet& set) { E::CollectGroupChanges(s, 9, set); },
         [](QorSurfacePolygonal& s) { return E::SetSelectedFacesGroup(s, 9); }},
        {"lock", false, O::CollectSelectedVertices,
         [](QorSurfacePolygonal& s) { return O::SetSelectedLocked(s, true); }},
        {"colour", false, O::CollectSelectedVertices,
         [red](QorSurfacePolygonal& s) { return O::SetSelectedColor(s, red); }},
        {"mapping", false, O::CollectSelectedVertices,
         [](QorSurfacePolygonal& s) { return O::SetSelectedMapping(s, 2, 1, 0.625f); }},
        {"group setting", false, O::CollectGroups,
         [](QorSurfacePolygonal& s) {
             s.GetGroup(63)->materialId = 4;
             s.GetGroup(0)->flags = QorPolyGroup::kFlagFlat;
             return true;
         }},
    };
    for (const Edit& edit : edits) {
        int changed = 0;
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << edit.name << " seed " << seed);
            std::mt19937 random(seed);
            std::unique_ptr<QorSurfacePolygonal> s = MakeBentCube(random);
            if (edit.faces) {
                for (QorPolyFace& f : s->GetFaces())
                    f.flags |= random() % 3 == 0 ? mesh_test::kSelected : 0;
                s->GetFaces()[random() % 6].flags |= mesh_test::kSelected;
            } else {
                for (QorPolyVertex& v : s->GetVertices())
                    v.flags |= random() % 3 == 0 ? mesh_test::kSelected : 0;
            }
            const std::vector<uint8_t> before = mesh_test::SaveBytes(*s);
            QorPolyElementSet set;
            edit.collect(*s, set);
            std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*s, edit.name, set));
            if (!edit.run(*s)) {
                EXPECT_EQ(mesh_test::SaveBytes(*s), before);
                continue;
            }
            const std::vector<uint8_t> after = mesh_test::SaveBytes(*s);
            changed += after != before ? 1 : 0;
            std::unique_ptr<QorHistoryRecord> redo(QorEditorHistory::PerformSurface(*record));
            ASSERT_NE(redo, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*s), before);
            std::unique_ptr<QorHistoryRecord> undo(QorEditorHistory::PerformSurface(*redo));
            ASSERT_NE(undo, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*s), after);
        }
        EXPECT_GE(changed, 4) << edit.name;
    }
}

// Flip and Flatten change nothing of their corners' rings but the places: the record holds no
// vertex whole, and a place for every ring member of every corner, with the normals around.
TEST(QorPolyEditRecords, FlipAndFlattenHoldTheRingsByTheirPlaces) {
    std::mt19937 random(5);
    std::unique_ptr<QorSurfacePolygonal> s = MakeBentCube(random);
    s->GetFaces()[1].flags |= mesh_test::kSelected;
    std::set<int32_t> rings;
    for (int32_t corner : s->GetFaces()[1].vertices)
        for (int32_t k = 0; k < s->GetLinkedVertexCount(corner); ++k)
            rings.insert(s->GetLinkedVertex(corner, k));
    for (bool withPass : {false, true}) {
        SCOPED_TRACE(withPass);
        QorPolyElementSet set;
        QorPolyFaceNormals pass;
        if (withPass)
            E::CollectSelectedFaceChanges(*s, set, pass, E::FaceEdit::kFlatten);
        else
            E::CollectFlattenChanges(*s, set);
        std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*s, "Flatten", set));
        const QorPolyElementCopy& copy = *QorPolyElementUndo::GetCopy(*record);
        EXPECT_TRUE(copy.indices[QorPolyIndexMap::kVertices].empty());
        EXPECT_EQ(copy.vertexPlaceIndices, std::vector<int32_t>(rings.begin(), rings.end()));
        EXPECT_EQ(copy.indices[QorPolyIndexMap::kFaces], (std::vector<int32_t>{1}));
        EXPECT_EQ(copy.indices[QorPolyIndexMap::kTriangles].size(), 2u);
        EXPECT_EQ(rings.size(), 12u) << "four corners in rings of three";
        EXPECT_FALSE(copy.vertexNormalIndices.empty()) << "the neighbours' normals";
    }
}

// The normal pass after Flip and Flatten gives the normals the whole pass gives: Flatten moves the
// rings of the corners, so the neighbouring faces' triangles, which use the ring partners, turn too.
TEST(QorPolyEditRecords, FlipAndFlattenNormalsMatchTheWholePass) {
    for (bool flatten : {false, true})
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << (flatten ? "flatten" : "flip") << " seed " << seed);
            std::mt19937 random(seed);
            std::unique_ptr<QorSurfacePolygonal> s = MakeBentCube(random);
            s->GetFaces()[random() % 6].flags |= mesh_test::kSelected;
            std::unique_ptr<QorSurfacePolygonal> whole(s->Clone());
            QorPolyElementSet set;
            QorPolyFaceNormals pass;
            E::CollectSelectedFaceChanges(*s, set, pass, flatten ? E::FaceEdit::kFlatten : E::FaceEdit::kFlip);
            for (QorSurfacePolygonal* surface : {s.get(), whole.get()})
                flatten ? static_cast<void>(E::FlattenSelectedFaces(*surface))
                        : static_cast<void>(E::FlipSelectedFaces(*surface));
            E::UpdateSelectedFaceNormals(*s, pass);
            whole->ComputeTriangleNormals();
            whole->ComputeVertexNormals();
            // Positions may differ in the last bit where the pass averages a moved ring.
            const auto near = [](const QorVector& a, const QorVector& b) {
                return QorVector::Subtract(a, b).Length() < 1e-9;
            };
            for (int32_t t = 0; t < s->GetTriangleCount(); ++t)
                EXPECT_TRUE(near(s->GetTriangles()[static_cast<size_t>(t)].normal,
                                 whole->GetTriangles()[static_cast<size_t>(t)].normal))
                    << "triangle " << t;
            for (int32_t v = 0; v < s->GetVertexCount(); ++v) {
                EXPECT_TRUE(near(s->GetVertices()[static_cast<size_t>(v)].normal,
                                 whole->GetVertices()[static_cast<size_t>(v)].normal))
                    << "vertex " << v;
                EXPECT_TRUE(near(s->GetVertices()[static_cast<size_t>(v)].position,
                                 whole->GetVertices()[static_cast<size_t>(v)].position))
                    << "vertex " << v;
            }
        }
}

// The group records come with the elements only when the set asks for them.
TEST(QorPolyEditRecords, TheGroupRecordsAreHeldOnlyWhenAsked) {
    std::mt19937 random(1);
    std::unique_ptr<QorSurfacePolygonal> s = MakeBentCube(random);
    QorPolyElementSet plain;
    plain.Vertices() = {0};
    QorPolyElementSet withGroups = plain;
    withGroups.groups = true;
    std::unique_ptr<QorHistoryRecord> without(QorPolyElementUndo::Make(*s, "Move", plain));
    std::unique_ptr<QorHistoryRecord> with(QorPolyElementUndo::Make(*s, "Group Material Change", withGroups));
    EXPECT_FALSE(QorPolyElementUndo::GetCopy(*without)->holdsGroups);
    EXPECT_EQ(QorPolyElementUndo::GetCopy(*with)->GetHeldBytes() -
                  QorPolyElementUndo::GetCopy(*without)->GetHeldBytes(),
              static_cast<int64_t>(QorSurfacePolygonal::kGroupCount * sizeof(QorPolyGroup)));

    s->GetGroup(5)->materialId = 12;
    // Without the groups, the restore leaves them as they are now.
    std::unique_ptr<QorHistoryRecord> counter(QorEditorHistory::PerformSurface(*without));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(s->GetGroup(5)->materialId, 12);
    counter.reset(QorEditorHistory::PerformSurface(*with));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(s->GetGroup(5)->materialId, -1);
    EXPECT_TRUE(QorPolyElementUndo::GetCopy(*counter)->holdsGroups) << "the counter-record holds them too";
}

} // namespace
