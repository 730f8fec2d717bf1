/*
 * Checks the resource that owns a set of curves: ownership, its chunk, copies, transforms, undo
 * records, the display object and loading through the resource manager. The fixture supplies a
 * world with one curves node, which a resource finds by its stored id. MakeFilled gives many tests
 * the same two curves, one clamped and one closed; after a save and a load they keep their knot
 * values but have their length tables measured anew. The history manager, the display release and
 * the registered kinds are static, so a test that sets one puts it back.
 */
#include "scene/QorCurves.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorResourceManager.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "core/ChunkTestSupport.h"
#include "scene/CurveTestSupport.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::I32At;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using curve_test::ExpectNear;
using curve_test::ExpectSameCurve;
using curve_test::KnotValues;
using curve_test::MakeCurve;
using curve_test::P;

// A Curves resource on a curves node named "Path" of its own world.
class CurvesTest : public ::testing::Test {
protected:
    // The node is added in the body because world_ must be built first. Resources live in the test
    // bodies, so they are gone before the world is.
    CurvesTest() : world_(nullptr) {
        node_ = scene_test::AddNode(world_, world_.GetRoot(), "Path", QorWorldNode::kKindCurves);
    }

    std::unique_ptr<QorCurves> Make() const { return std::make_unique<QorCurves>(&world_, node_->GetId()); }

    // Two curves: a clamped cubic with spans and a closed quadratic, and display flags.
    std::unique_ptr<QorCurves> MakeFilled() const {
        auto curves = Make();
        auto cubic = MakeCurve({P(0, 0), P(1, 2), P(3, 1), P(4, 4)}, 3);
        cubic->RebuildSpans();
        cubic->BuildLengthTable(1);
        curves->AddCurve(cubic.release());
        // This curve gets no length table; loading has to give it one all the same.
        auto closed = MakeCurve({P(0, 0, 1), P(2, 0, 1), P(1, 1, 1)}, 2, QorCurve::kClosedKnots);
        closed->RebuildSpans();
        closed->SetFlags(4);
        curves->AddCurve(closed.release());
        curves->SetDisplayFlags(0xC0);
        return curves;
    }

    mutable QorWorld world_;
    QorWorldNode* node_;
};

TEST_F(CurvesTest, StartsEmptyChangedAndArmed) {
    const auto curves = Make();
    EXPECT_EQ(curves->GetKind(), QorResource::kCurves);
    EXPECT_EQ(curves->GetName().ToStdString(), "Curves");
    EXPECT_EQ(curves->GetOwnerNodeId(), node_->GetId());
    EXPECT_EQ(curves->GetNode(), node_);
    EXPECT_EQ(curves->GetCurveCount(), 0);
    EXPECT_EQ(curves->GetDisplayObjectId(), -1);
    EXPECT_TRUE(curves->IsChanged());
    EXPECT_TRUE(curves->IsUndoArmed());
    EXPECT_EQ(curves->GetDisplayFlags(), 0u);
    EXPECT_FALSE(curves->GetBoundingBox(MatrixIdentity()).IsValid());
}

TEST_F(CurvesTest, TheGenericSurfaceBelongsToTheOwnerNodesSurfaceRecords) {
    const auto curves = Make();
    ASSERT_NE(curves->GetGenericSurface(), nullptr);
    EXPECT_EQ(curves->GetGenericSurface()->GetKind(), QorSurface::kGeneric);
    EXPECT_EQ(curves->GetGenericSurface()->GetSurfaceInfoList(), &node_->GetSurfaceInfos());
    // With no such node, or no world to look in, the surface still exists but has no list to point
    // to.
    QorCurves orphan(&world_, 999);
    EXPECT_EQ(orphan.GetGenericSurface()->GetSurfaceInfoList(), nullptr);
    QorCurves worldless(nullptr, node_->GetId());
    EXPECT_EQ(worldless.GetGenericSurface()->GetSurfaceInfoList(), nullptr);

    // A resource read from a scene links to the stored owner.
    const std::vector<uint8_t> bytes = SaveBytes(*curves);
    // Made with owner -1, so the link to the node's list can only come from the id that Load
    // reads.
    QorCurves loaded(&world_, -1);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetGenericSurface()->GetSurfaceInfoList(), &node_->GetSurfaceInfos());

    curves->GetGenericSurface()->SetGeometryChanged(false);
    curves->Transform(MatrixIdentity());
    EXPECT_TRUE(curves->GetGenericSurface()->IsGeometryChanged());

    curves->GetGenericSurface()->SetName("Proxy");
    QorCurves copy(&world_, -1);
    copy.CopyFrom(*curves);
    EXPECT_EQ(copy.GetGenericSurface()->GetName().ToStdString(), "Proxy");
    EXPECT_NE(copy.GetGenericSurface(), curves->GetGenericSurface());
}

TEST_F(CurvesTest, CurvesAreAddedRemovedAndClearedByOwnership) {
    auto curves = Make();
    auto* first = new QorCurve();
    curves->AddCurve(first);
    curves->AddCurve(nullptr);
    curves->AddCurve(new QorCurve());
    EXPECT_EQ(curves->GetCurveCount(), 2);
    EXPECT_EQ(curves->GetCurve(0), first);
    EXPECT_EQ(curves->GetCurve(2), nullptr);
    // The stranger lies on the stack, so RemoveCurve must not delete a curve that it does not find
    // in its list.
    QorCurve stranger;
    EXPECT_FALSE(curves->RemoveCurve(&stranger));
    EXPECT_FALSE(curves->RemoveCurve(nullptr));
    EXPECT_TRUE(curves->RemoveCurve(first));
    EXPECT_EQ(curves->GetCurveCount(), 1);
    curves->ClearCurves();
    EXPECT_EQ(curves->GetCurveCount(), 0);
}

TEST_F(CurvesTest, RebuildsRunOnEveryCurveAndMarkTheResourceChanged) {
    auto curves = Make();
    for (int c = 0; c < 2; ++c) {
        auto* curve = new QorCurve();
        curve->SetDegree(2);
        for (double x : {0.0, 1.0, 2.0})
            curve->AddControlPoint(new QorControlPoint{x, 0, 0, 1, 1, 0, 0});
        curves->AddCurve(curve);
    }
    // The flag is cleared before each call, so each of the three rebuilds is shown to set it by
    // itself.
    curves->SetChanged(false);
    // Knots come first, because the length tables are measured along the curve that the knots
    // define.
    curves->RebuildKnots();
    EXPECT_TRUE(curves->IsChanged());
    curves->SetChanged(false);
    curves->RebuildSpans();
    EXPECT_TRUE(curves->IsChanged());
    curves->SetChanged(false);
    curves->RebuildLengthTables(0);
    EXPECT_TRUE(curves->IsChanged());
    for (int c = 0; c < 2; ++c) {
        // Three points of degree 2 take 3 + 2 + 1 = 6 knots, with each end value repeated three
        // times; the last value is the number of points less one. The table size is (3 - 1) * 4 =
        // 8 for the argument 0.
        EXPECT_EQ(KnotValues(*curves->GetCurve(c)), (std::vector<double>{0, 0, 0, 2, 2, 2}));
        EXPECT_EQ(curves->GetCurve(c)->GetSpanCount(), 2);
        EXPECT_EQ(curves->GetCurve(c)->GetLengthTableSize(), 8);
    }
}

// The header takes 8 bytes, then come the resource's own chunk of base bytes, the curve count, the
// curves one after another and the display flags in the last 4 bytes. The 16 is header, count and
// flags, 8 + 4 + 4.
TEST_F(CurvesTest, TheChunkHoldsTheResourceTheCurvesAndTheDisplayFlagsLast) {
    const auto curves = MakeFilled();
    const std::vector<uint8_t> bytes = SaveBytes(*curves);
    const int32_t base = curves->QorResource::GetSaveSize(0);
    const int32_t first = curves->GetCurve(0)->GetSaveSize(0);
    const int32_t second = curves->GetCurve(1)->GetSaveSize(0);
    ASSERT_EQ(static_cast<int32_t>(bytes.size()), base + 16 + first + second);
    EXPECT_EQ(U32At(bytes, 0), 0x3000u);
    EXPECT_EQ(I32At(bytes, 4), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(U32At(bytes, 8) & 0xFFFF, 0x1110u);
    EXPECT_EQ(I32At(bytes, 8 + static_cast<size_t>(base)), 2);
    EXPECT_EQ(U32At(bytes, 12 + static_cast<size_t>(base)), 0x3010u);
    EXPECT_EQ(U32At(bytes, 12 + static_cast<size_t>(base + first)), 0x3010u);
    EXPECT_EQ(U32At(bytes, bytes.size() - 4), 0xC0u);

    QorCurves empty(&world_, node_->GetId());
    EXPECT_EQ(empty.GetSaveSize(0), empty.QorResource::GetSaveSize(0) + 16);
}

TEST_F(CurvesTest, LoadingRebuildsTheLengthTablesAndKnotPositionsAndKeepsTheRest) {
    const auto saved = MakeFilled();
    // Knot values that RebuildKnots would not give, and a span of its own: both are kept as stored.
    QorCurve* cubic = saved->GetCurve(0);
    // Knot 4 of the 4 + 3 + 1 = 8 knots is the first of the end group. RebuildSpans would make a
    // span from 3 back to 0 only for a closed curve, so it comes back only if Load leaves the
    // stored spans alone.
    cubic->GetKnotPtr(4)->weight = 2.0;
    cubic->AddSpan(3, 0, 0x10);
    const std::vector<uint8_t> bytes = SaveBytes(*saved);

    QorCurves loaded(&world_, -1);
    // With a curve already there, the count of 2 below shows that Load replaces the curves and
    // does not append to them.
    loaded.AddCurve(new QorCurve());
    loaded.SetChanged(false);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded.GetOwnerNodeId(), node_->GetId());
    EXPECT_EQ(loaded.GetDisplayFlags(), 0xC0u);
    EXPECT_TRUE(loaded.IsChanged());
    ASSERT_EQ(loaded.GetCurveCount(), 2);
    for (int c = 0; c < 2; ++c) {
        const QorCurve& read = *loaded.GetCurve(c);
        const QorCurve& stored = *saved->GetCurve(c);
        EXPECT_EQ(KnotValues(read), KnotValues(stored));
        ASSERT_EQ(read.GetSpanCount(), stored.GetSpanCount());
        for (int s = 0; s < read.GetSpanCount(); ++s) {
            EXPECT_EQ(read.GetSpan(s).start, stored.GetSpan(s).start);
            EXPECT_EQ(read.GetSpan(s).end, stored.GetSpan(s).end);
            EXPECT_EQ(read.GetSpan(s).flags, stored.GetSpan(s).flags);
        }
        EXPECT_EQ(read.GetFlags(), stored.GetFlags());
        // Every knot record sits on the loaded curve at its value.
        for (int j = 0; j < read.GetKnotCount(); ++j)
            ExpectNear(read.GetKnot(j).GetPosition(), read.EvaluatePoint(read.GetKnot(j).weight));
    }
    // Sizes of (points - 1) * 8: 3 * 8 and 2 * 8. The second curve was saved without a table, so
    // its size shows that Load measures the tables itself.
    EXPECT_EQ(loaded.GetCurve(0)->GetLengthTableSize(), 24);
    EXPECT_EQ(loaded.GetCurve(1)->GetLengthTableSize(), 16);
}

TEST_F(CurvesTest, AForeignChunkIsSkippedAndDamageLeavesTheCurves) {
    std::vector<uint8_t> bytes = SaveBytes(*MakeFilled());
    auto kept = Make();
    kept->AddCurve(MakeCurve({P(7, 7), P(8, 8)}, 1).release());
    const auto before = std::unique_ptr<QorCurve>(kept->GetCurve(0)->Clone());

    std::vector<uint8_t> foreign = bytes;
    // The low half is still 0x3000, but the upper half is not 0, so the chunk is stepped over by
    // its length.
    PutU32(foreign, 0, 0x00013000u);
    EXPECT_EQ(kept->Load(View(foreign), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(kept->GetCurveCount(), 1);

    // The count follows the header and the resource part. kept has the same name and owner as the
    // saved resource, so its own size is used to find the place in the bytes.
    const size_t countAt = 8 + static_cast<size_t>(kept->QorResource::GetSaveSize(0));
    // 3 is one more than the chunk holds: behind the second curve only the 4 bytes of display
    // flags are left, too few for a curve. 0xFFFFFFFF reads as -1.
    for (uint32_t count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> damaged = bytes;
        PutU32(damaged, countAt, count);
        EXPECT_EQ(kept->Load(View(damaged), 0), QOR_LOAD_FAILED) << count;
        ASSERT_EQ(kept->GetCurveCount(), 1);
        ExpectSameCurve(*kept->GetCurve(0), *before);
    }
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(kept->Load(View(bytes), 0), QOR_LOAD_FAILED);
    ASSERT_EQ(kept->GetCurveCount(), 1);
}

TEST_F(CurvesTest, FuzzedChunksFailCleanlyOrGiveUsableCurves) {
    const std::vector<uint8_t> good = SaveBytes(*MakeFilled());
    std::mt19937 random(0x3000u);
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = good;
        Damage(bytes, random);
        QorCurves curves(&world_, -1);
        const int result = curves.Load(View(bytes), 0);
        if (result < 0)
            continue;
        ++loaded;
        ASSERT_LE(result, static_cast<int>(bytes.size()));
        // Load has already built the length tables, so evaluating by length needs no further call
        // here.
        for (int c = 0; c < curves.GetCurveCount(); ++c) {
            const QorCurve& curve = *curves.GetCurve(c);
            (void)curve.EvaluatePointNormalized(0.3, true);
            (void)curve.EvaluateTangent(curve.GetParameterStart());
        }
        (void)curves.GetBoundingBox(MatrixIdentity());
        ASSERT_EQ(static_cast<int>(SaveBytes(curves).size()), curves.GetSaveSize(0));
    }
    EXPECT_GT(loaded, 0);
}

TEST_F(CurvesTest, ACopyReplacesTheCurvesButKeepsItsDisplayObjectAndUndoState) {
    const auto source = MakeFilled();
    source->SetName("Source");
    auto target = Make();
    target->AddCurve(MakeCurve({P(9, 9), P(9, 8)}, 1).release());
    // The display object and the pending undo suppression belong to the target itself, so CopyFrom
    // must leave both alone while it replaces name, curves and display flags.
    target->SetDisplayObjectId(12);
    target->SuppressNextUndo();
    target->SetChanged(false);
    target->CopyFrom(*source);
    EXPECT_EQ(target->GetName().ToStdString(), "Source");
    ASSERT_EQ(target->GetCurveCount(), 2);
    ExpectSameCurve(*target->GetCurve(0), *source->GetCurve(0));
    ExpectSameCurve(*target->GetCurve(1), *source->GetCurve(1));
    EXPECT_NE(target->GetCurve(0), source->GetCurve(0));
    EXPECT_EQ(target->GetDisplayFlags(), 0xC0u);
    EXPECT_TRUE(target->IsChanged());
    EXPECT_EQ(target->GetDisplayObjectId(), 12);
    EXPECT_FALSE(target->IsUndoArmed());
    // Set back to none, so the destructor has no display object to release.
    target->SetDisplayObjectId(-1);

    const std::unique_ptr<QorResource> clone(source->Clone(77));
    auto* copy = dynamic_cast<QorCurves*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwnerNodeId(), 77);
    EXPECT_EQ(copy->GetWorld(), source->GetWorld());
    ASSERT_EQ(copy->GetCurveCount(), 2);
    ExpectSameCurve(*copy->GetCurve(1), *source->GetCurve(1));
}

TEST_F(CurvesTest, TransformMovesEveryCurveAndTheBoxFollows) {
    auto curves = MakeFilled();
    curves->SetChanged(false);
    curves->Transform(MatrixTranslation(QorVector(0, 0, 10)));
    EXPECT_TRUE(curves->IsChanged());
    ExpectNear(curves->GetCurve(0)->GetControlPoint(3).GetPosition(), P(4, 4, 10));
    ExpectNear(curves->GetCurve(1)->GetControlPoint(0).GetPosition(), P(0, 0, 11));
    // After the move the first curve lies at z = 10 and the second at 1 + 10 = 11. The matrix
    // doubles the largest x, 4, to 8.
    const QorBoundingBox box = curves->GetBoundingBox(MatrixScaling(2, 1, 1));
    ASSERT_TRUE(box.IsValid());
    ExpectNear(box.GetMinimum(), P(0, 0, 10));
    ExpectNear(box.GetMaximum(), P(8, 4, 11));
}

class CurvesUndoTest : public CurvesTest {
protected:
    // The static pointer would outlive history_ if the destructor did not clear it. history_ is
    // destroyed before the world in the base fixture, so its records give up their node while the
    // world still exists.
    CurvesUndoTest() : history_(nullptr) { QorCurves::SetHistoryManager(&history_); }
    ~CurvesUndoTest() override { QorCurves::SetHistoryManager(nullptr); }

    QorHistoryManager history_;
};

TEST_F(CurvesUndoTest, RecordUndoPushesTheNodeAndAHiddenCopy) {
    auto curves = MakeFilled();
    // Counted before the call, since the record takes one more reference to the node and has to
    // give it back when the history is cleared.
    const int32_t nodeReferences = node_->GetRefCount();
    curves->RecordUndo("Move Points");
    ASSERT_EQ(history_.GetUndoCount(), 1);
    const QorHistoryRecord* record = history_.GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), 66);
    // Resource name, node name and action, in that order.
    EXPECT_EQ(record->GetDescription().ToStdString(), "Curves - Path - Move Points");
    EXPECT_EQ(record->GetTarget(), node_);
    EXPECT_EQ(node_->GetRefCount(), nodeReferences + 1);
    EXPECT_EQ(record->GetString(0).ToStdString(), "Move Points");
    auto* copy = dynamic_cast<QorCurves*>(record->GetResource(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, curves.get());
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->GetOwnerNodeId(), node_->GetId());
    ASSERT_EQ(copy->GetCurveCount(), 2);
    ExpectSameCurve(*copy->GetCurve(0), *curves->GetCurve(0));

    // The copy keeps the state before the change.
    curves->GetCurve(0)->GetControlPointPtr(0)->x = 50.0;
    EXPECT_EQ(copy->GetCurve(0)->GetControlPoint(0).x, 0.0);
    history_.Clear();
    EXPECT_EQ(node_->GetRefCount(), nodeReferences);
}

TEST_F(CurvesUndoTest, SuppressNextUndoSkipsExactlyOneRecord) {
    auto curves = Make();
    // The suppression is used up by the next RecordUndo, which records nothing and arms the
    // resource again; later calls record as usual.
    curves->SuppressNextUndo();
    EXPECT_FALSE(curves->IsUndoArmed());
    curves->RecordUndo("Insert Knot");
    EXPECT_EQ(history_.GetUndoCount(), 0);
    EXPECT_TRUE(curves->IsUndoArmed());
    curves->RecordUndo("Insert Knot");
    EXPECT_EQ(history_.GetUndoCount(), 1);
    curves->RecordUndo("Delete Knot");
    EXPECT_EQ(history_.GetUndoCount(), 2);
    // Index 0 is the newest record.
    EXPECT_EQ(history_.GetUndoAt(0)->GetDescription().ToStdString(), "Curves - Path - Delete Knot");
}

TEST_F(CurvesUndoTest, WithoutAnOwnerNodeTheRecordNamesNoNode) {
    QorCurves orphan(&world_, 999);
    orphan.RecordUndo("CP->Knots");
    ASSERT_EQ(history_.GetUndoCount(), 1);
    // Without a node the name between the dashes is empty, which leaves two spaces.
    EXPECT_EQ(history_.GetUndoAt(0)->GetDescription().ToStdString(), "Curves -  - CP->Knots");
    EXPECT_EQ(history_.GetUndoAt(0)->GetTarget(), nullptr);
}

// The base fixture sets no history manager, so RecordUndo has nowhere to push to and must leave
// the undo armed.
TEST_F(CurvesTest, WithoutAHistoryManagerNothingIsRecorded) {
    auto curves = Make();
    curves->RecordUndo("Knots->CP");
    EXPECT_TRUE(curves->IsUndoArmed());
}

// Global because the release lambda captures nothing.
std::vector<int32_t> g_released;

TEST_F(CurvesTest, DestructionReleasesTheDisplayObject) {
    QorCurves::SetDisplayRelease([](int32_t id) { g_released.push_back(id); });
    g_released.clear();
    {
        auto drawn = Make();
        drawn->SetDisplayObjectId(5);
        auto undrawn = Make();
    }
    // Reset before the check, so that resources destroyed in later tests do not call the lambda.
    // Only 5 is expected: the undrawn resource still has the id -1 and must not be released.
    QorCurves::SetDisplayRelease(nullptr);
    EXPECT_EQ(g_released, std::vector<int32_t>{5});
}

TEST_F(CurvesTest, TheFactoryReadsCurvesResourcesOfAScene) {
    ASSERT_TRUE(QorCurves::RegisterResourceKind());
    QorResourceManager saved(nullptr);
    auto* curves = MakeFilled().release();
    // The manager takes the resource over; curves can still be read below because saved lives to
    // the end of the test.
    const int32_t id = saved.Add(curves);
    std::vector<uint8_t> bytes = SaveBytes(saved);

    QorResourceManager loaded(nullptr);
    // Set before Load, so that the resource made there has a world in which to find its node by
    // id.
    loaded.SetWorld(&world_);
    ASSERT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    auto* read = dynamic_cast<QorCurves*>(loaded.Find(id, false));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetNode(), node_);
    ASSERT_EQ(read->GetCurveCount(), 2);
    EXPECT_EQ(KnotValues(*read->GetCurve(1)), KnotValues(*curves->GetCurve(1)));
    // The registration outlives the test, so it is taken back here.
    QorResourceManager::RegisterKind(QorResource::kCurves, nullptr);
}

} // namespace
