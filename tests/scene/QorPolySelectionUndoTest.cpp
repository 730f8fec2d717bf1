#include "scene/QorPolySelectionUndo.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace PU = QorPolySelectionUndo;

// The welded split cube: rings of three, every list non-empty. Held as an object holds it.
std::unique_ptr<QorSurfacePolygonal> MakeHeldSeamCube() {
    std::unique_ptr<QorSurfacePolygonal> cube = mesh_test::MakeSplitCube();
    cube->WeldVertices(1e-6, false);
    cube->AddRef();
    return cube;
}

// Some selection bits flipped, and display bits with them as the views' rebuild would set them.
template <typename List> void FlipSome(std::mt19937& random, List& list) {
    for (auto& element : list)
        if (random() % 3 == 0) {
            element.flags ^= mesh_test::kSelected;
            element.spare ^= static_cast<int32_t>(random() % 4);
        }
}

// What a click in each kind can change, and the lists the form records for it.
struct SelectionCase {
    const char* name;
    uint32_t lists;
};

const SelectionCase kSelectionCases[] = {
    {"vertices", PU::ListBit(QorPolyIndexMap::kVertices)},
    {"edges", PU::ListBit(QorPolyIndexMap::kTriangleEdges) | PU::ListBit(QorPolyIndexMap::kFaceEdges)},
    {"triangles", PU::ListBit(QorPolyIndexMap::kTriangles)},
    {"faces", PU::ListBit(QorPolyIndexMap::kFaces)},
    {"all lists", PU::kAllLists},
};

// Seeded selection changes of the recorded lists: the record gives back the bytes before, its
// counter-record those after, and the counter's counter those before again.
TEST(QorPolySelectionUndo, RestoresTheSelectionBytesBeforeAndAfter) {
    std::mt19937 random(8087);
    for (const SelectionCase& c : kSelectionCases) {
        for (int round = 0; round < 10; ++round) {
            std::unique_ptr<QorSurfacePolygonal> s = MakeHeldSeamCube();
            FlipSome(random, s->GetVertices());
            FlipSome(random, s->GetFaces());
            const std::vector<uint8_t> before = mesh_test::SaveBytes(*s);
            std::unique_ptr<QorHistoryRecord> record(PU::Make(*s, "Select", c.lists));
            ASSERT_TRUE(PU::IsRecord(*record));
            EXPECT_EQ(QorEditorHistory::GetRefreshFlags(*record), PU::kRefreshFlags);
            if ((c.lists & PU::ListBit(QorPolyIndexMap::kVertices)) != 0)
                FlipSome(random, s->GetVertices());
            if ((c.lists & PU::ListBit(QorPolyIndexMap::kTriangles)) != 0)
                FlipSome(random, s->GetTriangles());
            if ((c.lists & PU::ListBit(QorPolyIndexMap::kFaces)) != 0)
                FlipSome(random, s->GetFaces());
            if ((c.lists & PU::ListBit(QorPolyIndexMap::kTriangleEdges)) != 0)
                FlipSome(random, s->GetTriangleEdges());
            if ((c.lists & PU::ListBit(QorPolyIndexMap::kFaceEdges)) != 0)
                FlipSome(random, s->GetFaceEdges());
            // The display word follows the kind shown.
            s->SetSpareWord(0, static_cast<int32_t>(random() % 0x800));
            const std::vector<uint8_t> after = mesh_test::SaveBytes(*s);
            std::unique_ptr<QorHistoryRecord> counter(QorEditorHistory::PerformSurface(*record));
            ASSERT_NE(counter, nullptr) << c.name;
            EXPECT_TRUE(PU::IsRecord(*counter));
            EXPECT_EQ(counter->GetString(0).ToStdString(), std::string("Select"));
            EXPECT_EQ(mesh_test::SaveBytes(*s), before) << c.name << " " << round;
            std::unique_ptr<QorHistoryRecord> again(QorEditorHistory::PerformSurface(*counter));
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*s), after) << c.name << " " << round;
            std::unique_ptr<QorHistoryRecord> back(QorEditorHistory::PerformSurface(*again));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*s), before) << c.name << " " << round;
        }
    }
}

// The selection bit and the two display bits go back; the other flag bits and the rest of the
// element's word are left as they are.
TEST(QorPolySelectionUndo, PutsBackOnlyTheSelectionAndDisplayBits) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeHeldSeamCube();
    QorPolyFace& face = s->GetFaces()[2];
    face.spare = 0x1;
    std::unique_ptr<QorHistoryRecord> record(PU::Make(*s, "Select", PU::ListBit(QorPolyIndexMap::kFaces)));
    face.flags |= mesh_test::kSelected | QorPolyFace::kFlagSelected;
    face.spare = 0x40 | 0x2;
    std::unique_ptr<QorHistoryRecord> counter(PU::Perform(*record));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(face.flags & mesh_test::kSelected, 0u);
    EXPECT_NE(face.flags & QorPolyFace::kFlagSelected, 0u);
    EXPECT_EQ(face.spare, 0x40 | 0x1);
}

// A list whose count changed since the record was made: nothing is restored, nothing changes.
TEST(QorPolySelectionUndo, ARecordThatNoLongerFitsChangesNothing) {
    for (const SelectionCase& c : kSelectionCases) {
        std::unique_ptr<QorSurfacePolygonal> s = MakeHeldSeamCube();
        std::unique_ptr<QorHistoryRecord> record(PU::Make(*s, "Select", c.lists));
        for (auto& vertex : s->GetVertices())
            vertex.flags ^= mesh_test::kSelected;
        for (auto& face : s->GetFaces())
            face.flags ^= mesh_test::kSelected;
        s->GetVertices().emplace_back();
        s->GetTriangles().emplace_back().Set(0, 1, 2);
        s->GetFaces().emplace_back().SetTriangle(0, 1, 2, 0);
        s->GetTriangleEdges().emplace_back().Set(0, 1);
        s->GetFaceEdges().emplace_back().Set(1, 0);
        const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*s);
        EXPECT_EQ(PU::Perform(*record), nullptr) << c.name;
        EXPECT_EQ(mesh_test::SaveBytes(*s), bytes) << c.name;
    }
    // Ints cut short, as a damaged record would be.
    std::unique_ptr<QorSurfacePolygonal> s = MakeHeldSeamCube();
    std::unique_ptr<QorHistoryRecord> record(PU::Make(*s, "Select", PU::kAllLists));
    QorHistoryRecord shortened(record->GetKind(), "Select");
    shortened.SetSurface(0, s.get());
    for (int i = 0; i + 1 < record->GetIntCount(); ++i)
        shortened.SetInt(i, record->GetInt(i));
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*s);
    EXPECT_EQ(PU::Perform(shortened), nullptr);
    EXPECT_EQ(mesh_test::SaveBytes(*s), bytes);
}

// Three bits per element of the recorded lists and a few words: a 300 × 300 grid's faces.
TEST(QorPolySelectionUndo, HoldsThreeBitsPerElement) {
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    constexpr int32_t n = 301;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            points.emplace_back(static_cast<double>(x), static_cast<double>(y), 0.0, 1.0);
    for (int32_t y = 0; y + 1 < n; ++y)
        for (int32_t x = 0; x + 1 < n; ++x)
            quads.push_back({y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x});
    std::unique_ptr<QorSurfacePolygonal> grid = mesh_test::MakeMesh(points, {}, quads);
    grid->AddRef();
    std::unique_ptr<QorHistoryRecord> record(PU::Make(*grid, "Select", PU::ListBit(QorPolyIndexMap::kFaces)));
    const int64_t bytes = static_cast<int64_t>(record->GetIntCount()) * 4;
    EXPECT_LE(bytes, 3 * grid->GetFaceCount() / 8 + 4096);
    EXPECT_GE(bytes, 3 * grid->GetFaceCount() / 8);
}

// The changed-elements form of a pick on a 30 × 30 grid: pushed holding nothing, then given the
// elements whose selection flipped and the triangles redrawn with their faces, before the refresh
// rewrites their display bits. The record gives back the bytes before, its counter those after;
// a few changes keep entries, a change over most of the mesh the smaller whole form.
TEST(QorPolySelectionUndo, TheChangedElementsFormRestoresTheBytesBeforeAndAfter) {
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    constexpr int32_t n = 31;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            points.emplace_back(static_cast<double>(x), static_cast<double>(y), 0.0, 1.0);
    for (int32_t y = 0; y + 1 < n; ++y)
        for (int32_t x = 0; x + 1 < n; ++x)
            quads.push_back({y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x});
    QorHistoryManager history;
    QorHistoryManager* previous = QorSurface::GetHistoryManager();
    QorSurface::SetHistoryManager(&history);
    std::mt19937 random(9119);
    struct Share {
        uint32_t oneIn;
        bool whole;
    };
    for (const Share share : {Share{200, false}, Share{1, true}}) {
        for (int round = 0; round < 6; ++round) {
            std::unique_ptr<QorSurfacePolygonal> grid = mesh_test::MakeMesh(points, {}, quads);
            grid->AddRef();
            FlipSome(random, grid->GetFaces());
            const std::vector<uint8_t> before = mesh_test::SaveBytes(*grid);
            ASSERT_TRUE(PU::PushChanges(*grid, "Select"));
            QorHistoryRecord* record = history.GetUndoAt(0);
            ASSERT_NE(record, nullptr);
            EXPECT_TRUE(PU::IsRecord(*record));
            std::array<std::vector<int32_t>, 5> flipped;
            std::array<std::vector<int32_t>, 5> redrawn;
            const auto flip = [&](int kind, auto& list) {
                for (size_t i = 0; i < list.size(); ++i)
                    if (random() % share.oneIn == 0) {
                        list[i].flags ^= mesh_test::kSelected;
                        flipped[static_cast<size_t>(kind)].push_back(static_cast<int32_t>(i));
                    }
            };
            flip(QorPolyIndexMap::kVertices, grid->GetVertices());
            flip(QorPolyIndexMap::kFaces, grid->GetFaces());
            flip(QorPolyIndexMap::kFaceEdges, grid->GetFaceEdges());
            for (int32_t f : flipped[QorPolyIndexMap::kFaces])
                for (int32_t t : grid->GetFaces()[static_cast<size_t>(f)].triangles)
                    if (t >= 0)
                        redrawn[QorPolyIndexMap::kTriangles].push_back(t);
            ASSERT_TRUE(PU::SetChanges(*record, *grid, flipped, redrawn));
            // The refresh rewrites the display bits of what it lists, and the surface's word.
            const auto redraw = [&](int kind, auto& list) {
                for (const auto* lists : {&flipped, &redrawn})
                    for (int32_t i : (*lists)[static_cast<size_t>(kind)])
                        list[static_cast<size_t>(i)].spare ^= static_cast<int32_t>(1 + random() % 3);
            };
            redraw(QorPolyIndexMap::kVertices, grid->GetVertices());
            redraw(QorPolyIndexMap::kFaces, grid->GetFaces());
            redraw(QorPolyIndexMap::kTriangles, grid->GetTriangles());
            redraw(QorPolyIndexMap::kFaceEdges, grid->GetFaceEdges());
            grid->SetSpareWord(0, 64);
            const std::vector<uint8_t> after = mesh_test::SaveBytes(*grid);
            std::unique_ptr<QorHistoryRecord> whole(PU::Make(*grid, "Select", PU::kAllLists));
            if (share.whole)
                EXPECT_EQ(record->GetIntCount(), whole->GetIntCount());
            else
                EXPECT_LT(record->GetIntCount(), whole->GetIntCount() / 4);

            std::unique_ptr<QorHistoryRecord> counter(QorEditorHistory::PerformSurface(*record));
            ASSERT_NE(counter, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*grid), before) << share.oneIn << " " << round;
            std::unique_ptr<QorHistoryRecord> again(QorEditorHistory::PerformSurface(*counter));
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(mesh_test::SaveBytes(*grid), after) << share.oneIn << " " << round;
            history.Clear();
        }
    }
    // A record that no longer fits its surface restores nothing.
    std::unique_ptr<QorSurfacePolygonal> grid = mesh_test::MakeMesh(points, {}, quads);
    grid->AddRef();
    ASSERT_TRUE(PU::PushChanges(*grid, "Select"));
    QorHistoryRecord* record = history.GetUndoAt(0);
    std::array<std::vector<int32_t>, 5> flipped;
    flipped[QorPolyIndexMap::kVertices] = {3, 7};
    ASSERT_TRUE(PU::SetChanges(*record, *grid, flipped, {}));
    grid->GetVertices().emplace_back();
    const std::vector<uint8_t> bytes = mesh_test::SaveBytes(*grid);
    EXPECT_EQ(PU::Perform(*record), nullptr);
    EXPECT_EQ(mesh_test::SaveBytes(*grid), bytes);
    history.Clear();
    QorSurface::SetHistoryManager(previous);
}

} // namespace
