/*
 * Checks that one texture channel of a polygonal surface can be captured, restored and undone
 * through the history. A state is captured before an edit; Restore writes it back directly, while
 * Push files it as a record whose performing yields a counter record for the opposite step.
 * Selection flags travel with the channel, and surfaces that do not fit the state are refused. The
 * history test shares a static manager pointer with QorSurface, so it has to be set before Push
 * and cleared before the manager goes.
 */
#include "scene/QorSurfaceUVUndo.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void Triangle(QorSurfacePolygonal& surface) {
    surface.AllocateMesh(3, 1, 1, 0, 0);
    auto& v = surface.GetVertices();
    v[0].Set(QorVector(0, 0, 0, 1), QorVector(), 0.0f, 0.0f, 0.0f);
    v[1].Set(QorVector(1, 0, 0, 1), QorVector(), 1.0f, 0.0f, 0.0f);
    v[2].Set(QorVector(0, 1, 0, 1), QorVector(), 0.0f, 1.0f, 0.0f);
    surface.GetTriangles()[0].Set(0, 1, 2);
    surface.GetFaces()[0].SetTriangle(0, 1, 2, 0);
    surface.BuildEdges();
}

TEST(QorSurfaceUVUndo, RestoresTheChannelAndTheSelectionWordsExactly) {
    QorSurfacePolygonal surface(nullptr);
    Triangle(surface);
    const QorSurfaceUVState before = QorSurfaceUVState::Capture(surface, 2);
    surface.GetVertices()[1].uvw[2].u = 0.25f;
    surface.GetVertices()[1].uvw[1].u = 0.75f; // another channel: not part of the state
    surface.GetFaces()[0].flags |= 0x08;
    surface.GetFaceEdges()[0].flags |= 0x08;
    EXPECT_FALSE(before == QorSurfaceUVState::Capture(surface, 2));
    ASSERT_TRUE(before.Restore(surface));
    EXPECT_EQ(surface.GetVertices()[1].uvw[2].u, 1.0f);
    EXPECT_EQ(surface.GetVertices()[1].uvw[1].u, 0.75f);
    EXPECT_EQ(surface.GetFaces()[0].flags, 0u);
    // The edge's flag has no check of its own; this comparison covers it along with the rest of
    // the state.
    EXPECT_TRUE(before == QorSurfaceUVState::Capture(surface, 2));
}

TEST(QorSurfaceUVUndo, AMismatchedSurfaceIsLeftAlone) {
    QorSurfacePolygonal surface(nullptr);
    Triangle(surface);
    const QorSurfaceUVState before = QorSurfaceUVState::Capture(surface, 0);
    QorSurfacePolygonal other(nullptr);
    Triangle(other);
    // Four vertices no longer match the three captured, so Restore must refuse.
    other.AllocateMesh(4, 1, 1, 0, 0);
    EXPECT_FALSE(before.Restore(other));
    EXPECT_TRUE(QorSurfaceUVState::Capture(surface, 4).IsEmpty());
    QorSurface sphere(nullptr, QorSurface::kSphere);
    EXPECT_TRUE(QorSurfaceUVState::Capture(sphere, 0).IsEmpty());
    EXPECT_FALSE(before.Restore(sphere));
}

TEST(QorSurfaceUVUndo, PerformingGivesTheCounterRecordAndFlagsFour) {
    QorHistoryManager history(nullptr);
    QorSurface::SetHistoryManager(&history);
    auto* surface = new QorSurfacePolygonal(nullptr);
    surface->AddRef();
    Triangle(*surface);
    const QorSurfaceUVState before = QorSurfaceUVState::Capture(*surface, 0);
    surface->GetVertices()[2].uvw[0].v = 0.5f;
    QorSurfaceUVUndo::Push(*surface, before, "UV Move");
    ASSERT_EQ(history.GetUndoCount(), 1);
    const QorHistoryRecord& record = *history.GetUndoAt(0);
    EXPECT_EQ(record.GetKind(), QorSurface::kUndoPolygonal);
    EXPECT_TRUE(QorSurfaceUVUndo::IsRecord(record));
    EXPECT_EQ(QorEditorHistory::GetRefreshFlags(record), 4);
    // Cleared so that the flag checked below can only have been raised by performing the record.
    surface->SetGeometryChanged(false);
    std::unique_ptr<QorHistoryRecord> counter(QorEditorHistory::PerformSurface(record));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(surface->GetVertices()[2].uvw[0].v, 1.0f);
    EXPECT_TRUE(surface->IsGeometryChanged());
    // The argument is evaluated before reset deletes the old record, so the counter is still alive
    // while it is performed; its own counter then replaces it.
    counter.reset(QorEditorHistory::PerformSurface(*counter));
    EXPECT_EQ(surface->GetVertices()[2].uvw[0].v, 0.5f);
    // A whole-surface record keeps its own form.
    QorHistoryRecord whole(QorSurface::kUndoPolygonal, "x");
    // The kind is the same as the pushed record's, so IsRecord has to tell them apart by more than
    // the kind.
    EXPECT_FALSE(QorSurfaceUVUndo::IsRecord(whole));
    EXPECT_EQ(QorEditorHistory::GetRefreshFlags(whole), 0x80);
    QorSurface::SetHistoryManager(nullptr);
    history.Clear();
    surface->Release();
}

} // namespace
