#include "scene/QorPolySelectionUndo.h"

#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorPolyElementUndo.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using mesh_test::SaveBytes;
namespace U = QorPolySelectionUndo;

constexpr uint32_t kSelected = QorPolyFace::kFlagEditSelected;
constexpr uint32_t kAllKinds = (1u << QorPolyIndexMap::kKindCount) - 1;

// The split cube, held as an object holds its surfaces so the records' references never free it.
std::unique_ptr<QorSurfacePolygonal> MakeHeldCube() {
    std::unique_ptr<QorSurfacePolygonal> cube = mesh_test::MakeSplitCube();
    cube->AddRef();
    return cube;
}

template <typename Element> void Flip(std::mt19937& random, std::vector<Element>& elements) {
    for (Element& e : elements)
        if (random() % 3 == 0)
            e.flags ^= kSelected;
}

// Selection bits of the kinds flipped at random, and other flag bits everywhere left alone.
void FlipKinds(std::mt19937& random, uint32_t kinds, QorSurfacePolygonal& s) {
    if ((kinds & U::KindBit(QorPolyIndexMap::kVertices)) != 0)
        Flip(random, s.GetVertices());
    if ((kinds & U::KindBit(QorPolyIndexMap::kTriangles)) != 0)
        Flip(random, s.GetTriangles());
    if ((kinds & U::KindBit(QorPolyIndexMap::kFaces)) != 0)
        Flip(random, s.GetFaces());
    if ((kinds & U::KindBit(QorPolyIndexMap::kTriangleEdges)) != 0)
        Flip(random, s.GetTriangleEdges());
    if ((kinds & U::KindBit(QorPolyIndexMap::kFaceEdges)) != 0)
        Flip(random, s.GetFaceEdges());
}

// Seeded selection edits of random kinds, each recorded in the selection form of its kinds first:
// the record gives back the bytes before, its counter-record those after, and so on.
TEST(QorPolySelectionUndo, RestoresTheBytesBeforeAndAfterSeededSelectionEdits) {
    std::mt19937 random(3301);
    std::unique_ptr<QorSurfacePolygonal> s = MakeHeldCube();
    // Other flag bits that a restore must keep.
    for (QorPolyVertex& v : s->GetVertices())
        v.flags |= random() % 2 == 0 ? QorPolyVertex::kFlagSubdivisionLock : 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const uint32_t kinds = 1 + static_cast<uint32_t>(random() % kAllKinds);
        const std::vector<uint8_t> before = SaveBytes(*s);
        std::unique_ptr<QorHistoryRecord> record(U::Make(*s, "Group Select", kinds));
        FlipKinds(random, kinds, *s);
        const std::vector<uint8_t> after = SaveBytes(*s);

        std::unique_ptr<QorHistoryRecord> redo(QorEditorHistory::PerformSurface(*record));
        ASSERT_NE(redo, nullptr);
        EXPECT_EQ(SaveBytes(*s), before);
        EXPECT_EQ(redo->GetString(0).ToStdString(), "Group Select");
        ASSERT_NE(U::GetCopy(*redo), nullptr) << "the counter-record keeps the form";
        EXPECT_EQ(U::GetCopy(*redo)->kinds, kinds);
        EXPECT_EQ(QorEditorHistory::GetRefreshFlags(*redo), 4);
        std::unique_ptr<QorHistoryRecord> undo(QorEditorHistory::PerformSurface(*redo));
        ASSERT_NE(undo, nullptr);
        EXPECT_EQ(SaveBytes(*s), after);
        if (round % 2 == 0) {
            std::unique_ptr<QorHistoryRecord> again(QorEditorHistory::PerformSurface(*undo));
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(SaveBytes(*s), before);
        }
    }
}

// One bit per element of the held kinds, nothing of the others, and no geometry in the record.
TEST(QorPolySelectionUndo, HoldsOneBitPerElementOfItsKinds) {
    std::unique_ptr<QorSurfacePolygonal> s = MakeHeldCube();
    s->GetFaces().resize(130);
    std::unique_ptr<QorHistoryRecord> record(U::Make(*s, "Group Select", U::KindBit(QorPolyIndexMap::kFaces)));
    const QorPolySelectionCopy* copy = U::GetCopy(*record);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->GetHeldBytes(), 3 * 8) << "130 faces in three words";
    EXPECT_EQ(copy->GetVertexCount(), 0);
    EXPECT_TRUE(copy->bits[QorPolyIndexMap::kVertices].empty());
    EXPECT_EQ(QorPolyElementUndo::GetCopy(*record), nullptr);
    EXPECT_EQ(record->GetKind(), QorEditorHistory::kPolygonal);
    EXPECT_EQ(record->GetSurface(0), s.get());
    EXPECT_LT(sizeof(QorPolySelectionCopy), 4096u);
}

// A held kind whose count changed since: the record is dropped with nothing changed. A kind the
// record does not hold may change its count.
TEST(QorPolySelectionUndo, ARecordWhoseCountsNoLongerMatchChangesNothing) {
    struct Case {
        const char* name;
        uint32_t kinds;
        void (*change)(QorSurfacePolygonal&);
        bool performed;
    };
    const Case cases[] = {
        {"faces shrunk", U::KindBit(QorPolyIndexMap::kFaces), [](QorSurfacePolygonal& s) { s.GetFaces().pop_back(); },
         false},
        {"faces grew", U::KindBit(QorPolyIndexMap::kFaces),
         [](QorSurfacePolygonal& s) { s.GetFaces().push_back(s.GetFaces().front()); }, false},
        {"vertices, not held, grew", U::KindBit(QorPolyIndexMap::kFaces),
         [](QorSurfacePolygonal& s) { s.GetVertices().emplace_back(); }, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QorSurfacePolygonal> s = MakeHeldCube();
        std::unique_ptr<QorHistoryRecord> record(U::Make(*s, "Group Select", c.kinds));
        s->GetFaces()[0].flags ^= kSelected;
        c.change(*s);
        const std::vector<uint8_t> bytes = SaveBytes(*s);
        std::unique_ptr<QorHistoryRecord> counter(QorEditorHistory::PerformSurface(*record));
        EXPECT_EQ(counter != nullptr, c.performed) << c.name;
        if (!c.performed)
            EXPECT_EQ(SaveBytes(*s), bytes) << c.name;
        else
            EXPECT_EQ(s->GetFaces()[0].flags & kSelected, 0u) << c.name;
    }
}

} // namespace
