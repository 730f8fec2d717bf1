#include "scene/QorPolyElementUndo.h"

#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {


// The split cube welded: every corner a ring of three coincident vertices. Held as an object
// holds its surfaces, so the records' references never free it.
std::unique_ptr<QorSurfacePolygonal> MakeShadedSeamCube() {
    std::unique_ptr<QorSurfacePolygonal> cube = mesh_test::MakeSplitCube();
    cube->WeldVertices(1e-6, false);
    cube->ComputeTriangleNormals();
    cube->ComputeVertexNormals();
    cube->AddRef();
    return cube;
}

// A random edit that keeps to its set: some listed elements changed in every field, normals of the
// normal-only ones, positions and normals of the place-only ones, and records appended to every
// list.
struct ElementEdit {
    QorPolyElementSet set;
};

ElementEdit RandomEdit(std::mt19937& random, const QorSurfacePolygonal& s) {
    ElementEdit edit;
    const int32_t counts[] = {s.GetVertexCount(), s.GetTriangleCount(), s.GetFaceCount(), s.GetTriangleEdgeCount(),
                              s.GetFaceEdgeCount()};
    for (int kind = 0; kind < QorPolyIndexMap::kKindCount; ++kind)
        for (int32_t i = 0; i < counts[kind]; ++i)
            if (random() % 4 == 0)
                edit.set.lists[kind].push_back(i);
    for (int32_t v = 0; v < counts[0]; ++v)
        if (random() % 3 == 0)
            edit.set.vertexNormals.push_back(v);
    for (int32_t v = 0; v < counts[0]; ++v)
        if (random() % 3 == 0)
            edit.set.vertexPlaces.push_back(v);
    for (int32_t t = 0; t < counts[1]; ++t)
        if (random() % 3 == 0)
            edit.set.triangleNormals.push_back(t);
    // Repeats and disorder are allowed.
    if (!edit.set.Vertices().empty())
        edit.set.Vertices().push_back(edit.set.Vertices().front());
    std::shuffle(edit.set.Triangles().begin(), edit.set.Triangles().end(), random);
    return edit;
}

void Apply(std::mt19937& random, const ElementEdit& edit, QorSurfacePolygonal& s) {
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    const auto vector = [&] { return QorVector(value(random), value(random), value(random), 0.0); };
    for (int32_t v : edit.set.lists[QorPolyIndexMap::kVertices]) {
        QorPolyVertex& vertex = s.GetVertices()[static_cast<size_t>(v)];
        vertex.position = vector();
        vertex.flags ^= 0x8;
        vertex.spare = static_cast<int32_t>(random() % 7);
    }
    for (int32_t v : edit.set.vertexNormals)
        s.GetVertices()[static_cast<size_t>(v)].normal = vector();
    for (int32_t v : edit.set.vertexPlaces) {
        s.GetVertices()[static_cast<size_t>(v)].position = vector();
        s.GetVertices()[static_cast<size_t>(v)].normal = vector();
    }
    for (int32_t t : edit.set.lists[QorPolyIndexMap::kTriangles])
        s.GetTriangles()[static_cast<size_t>(t)].vertices[0] = static_cast<int32_t>(random() % 8);
    for (int32_t t : edit.set.triangleNormals)
        s.GetTriangles()[static_cast<size_t>(t)].normal = vector();
    for (int32_t f : edit.set.lists[QorPolyIndexMap::kFaces])
        s.GetFaces()[static_cast<size_t>(f)].flags ^= 0x8;
    for (int32_t e : edit.set.lists[QorPolyIndexMap::kTriangleEdges])
        s.GetTriangleEdges()[static_cast<size_t>(e)].flags ^= 0x8;
    for (int32_t e : edit.set.lists[QorPolyIndexMap::kFaceEdges])
        s.GetFaceEdges()[static_cast<size_t>(e)].vertices[1] = static_cast<int32_t>(random() % 8);
    const int32_t grow = static_cast<int32_t>(random() % 5);
    for (int32_t k = 0; k < grow; ++k) {
        s.GetVertices().emplace_back().position = vector();
        s.GetTriangles().emplace_back().Set(0, 1, 2);
        s.GetFaces().emplace_back().SetTriangle(0, 1, 2, 0);
        s.GetTriangleEdges().emplace_back().Set(0, k);
        s.GetFaceEdges().emplace_back().Set(k, 0);
    }
    s.SetSpareWord(0, static_cast<int32_t>(random()));
}

// Seeded random edits, each recorded in the element form first: the record gives back the bytes
// before the edit, its counter-record those after, and the counter's counter those before again.
TEST(QorPolyElementUndo, RestoresTheBytesBeforeAndAfterSeededEdits) {
    std::mt19937 random(8807);
    std::unique_ptr<QorSurfacePolygonal> s = MakeShadedSeamCube();
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const std::vector<uint8_t> before = mesh_test::SaveBytes(*s);
        const ElementEdit edit = RandomEdit(random, *s);
        std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*s, "Move", edit.set));
        Apply(random, edit, *s);
        const std::vector<uint8_t> after = mesh_test::SaveBytes(*s);

        std::unique_ptr<QorHistoryRecord> redo(QorEditorHistory::PerformSurface(*record));
        ASSERT_NE(redo, nullptr);
        EXPECT_EQ(mesh_test::SaveBytes(*s), before);
        EXPECT_EQ(redo->GetString(0).ToStdString(), "Move");
        EXPECT_NE(QorPolyElementUndo::GetCopy(*redo), nullptr) << "the counter-record keeps the form";
        std::unique_ptr<QorHistoryRecord> undo(QorEditorHistory::PerformSurface(*redo));
        ASSERT_NE(undo, nullptr);
        EXPECT_EQ(mesh_test::SaveBytes(*s), after);
        // Half the rounds go on from the state before the edit.
        if (round % 2 == 0) {
            std::unique_ptr<QorHistoryRecord> again(QorEditorHistory::PerformSurface(*undo));
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*s), before);
        }
    }
}

// The record holds what was listed and nothing of the rest: the memory follows the set.
TEST(QorPolyElementUndo, HoldsOnlyTheListedElements) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeShadedSeamCube();
    QorPolyElementSet set;
    set.Vertices() = {3, 1, 3, 99, -1};
    set.vertexNormals = {1, 2, 5, 7};
    set.vertexPlaces = {7, 3, 9, 7};
    set.triangleNormals = {0};
    std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*s, "Move", set));
    const QorPolyElementCopy* copy = QorPolyElementUndo::GetCopy(*record);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->indices[QorPolyIndexMap::kVertices], (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(copy->vertexNormalIndices, (std::vector<int32_t>{2, 5})) << "1 is held whole, 7 by its place";
    EXPECT_EQ(copy->vertexPlaceIndices, (std::vector<int32_t>{7, 9})) << "3 is held whole already";
    ASSERT_EQ(copy->vertexPlaces.size(), 2u);
    EXPECT_EQ(copy->vertexPlaces[1].position.x, s->GetVertices()[9].position.x);
    EXPECT_EQ(copy->vertexPlaces[1].normal.z, s->GetVertices()[9].normal.z);
    EXPECT_EQ(copy->GetVertexCount(), 2);
    EXPECT_EQ(copy->GetTriangleCount(), 0);
    EXPECT_EQ(copy->triangleNormals.size(), 1u);
    EXPECT_EQ(copy->counts[QorPolyIndexMap::kVertices], s->GetVertexCount());
    EXPECT_LT(copy->GetHeldBytes(), 1024);
    EXPECT_EQ(record->GetKind(), QorEditorHistory::kPolygonal);
    EXPECT_EQ(record->GetSurface(0), s.get());
}

// Few indices against the count are sorted, many go through a mark per element: both give every
// listed index inside the count once, ascending.
TEST(QorPolyElementUndo, FewOrManyIndicesAreHeldAscendingAndOnce) {
    auto s = std::make_unique<QorSurfacePolygonal>(nullptr);
    s->AllocateMesh(10000, 0, 0, 0, 0);
    s->AddRef();
    std::mt19937 random(4413);
    for (size_t listed : {size_t{5}, size_t{300}, size_t{4000}}) {
        SCOPED_TRACE(listed);
        QorPolyElementSet set;
        std::set<int32_t> expected;
        for (size_t k = 0; k < listed; ++k) {
            const auto v = static_cast<int32_t>(random() % 10100) - 50;
            set.vertexPlaces.push_back(v);
            if (v >= 0 && v < 10000)
                expected.insert(v);
        }
        set.vertexPlaces.push_back(set.vertexPlaces.front());
        std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*s, "Move", set));
        const QorPolyElementCopy* copy = QorPolyElementUndo::GetCopy(*record);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->vertexPlaceIndices, std::vector<int32_t>(expected.begin(), expected.end()));
        EXPECT_EQ(copy->vertexPlaces.size(), expected.size());
    }
}

// Saved elements that no longer fit the surface: the record is dropped with nothing changed.
TEST(QorPolyElementUndo, ARecordThatNoLongerFitsChangesNothing) {
    struct Case {
        const char* name;
        void (*change)(QorSurfacePolygonal&);
    };
    const Case cases[] = {
        // The surface lost vertices the record does not hold: they would be made up.
        {"shrunk", [](QorSurfacePolygonal& s) { s.GetVertices().resize(4); }},
        // A normal-only triangle is gone.
        {"triangles gone", [](QorSurfacePolygonal& s) { s.GetTriangles().clear(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QorSurfacePolygonal> s = MakeShadedSeamCube();
        QorPolyElementSet set;
        set.Vertices() = {20};
        set.triangleNormals = {5};
        std::unique_ptr<QorHistoryRecord> record(QorPolyElementUndo::Make(*s, "Move", set));
        c.change(*s);
        const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*s);
        EXPECT_EQ(QorEditorHistory::PerformSurface(*record), nullptr) << c.name;
        EXPECT_EQ(mesh_test::SaveBytes(*s), bytes) << c.name;
    }
}

} // namespace
