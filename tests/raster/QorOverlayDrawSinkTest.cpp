/*
 * Checks what the overlay draw sink hands on to the drawing primitives. A QorRecordingPrimitives
 * takes the place of a real output, and the tests read its list of calls. The first test reaches
 * the sink through QorDrawSink::ForView, which answers it while a Scope is alive; the second calls
 * the sink directly and compares its command path with its picture path.
 */
#include "raster/QorOverlayDrawSink.h"

#include "QorRecordingPrimitives.h"
#include "modifiers/QorModifierXForm.h"
#include "raster/QorManipulatorDisplay.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewMath.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

TEST(QorOverlayDrawSink, TheXFormGizmoIsTheObjectPivotTripodAtItsCentreOnlyWhileThePassRuns) {
    QorViewState state; // front view
    QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    QorOverlayScene scene;
    scene.state = &state;
    scene.math = &math;
    QorRecordingPrimitives out;
    QorModifierXForm xform(nullptr, nullptr, 0);
    xform.SetPivot(QorVector(1, 2, 0, 1));
    xform.SetRotate(QorVector(0, 0, 90, 0));
    EXPECT_EQ(QorDrawSink::ForView(nullptr), nullptr);
    {
        // The inner braces end the scope before ForView is asked again. The scope is declared
        // after the sink, so it is destroyed first, while the sink still exists.
        QorOverlayDrawSink sink(out, scene);
        const QorOverlayDrawSink::Scope scope(sink);
        ASSERT_EQ(QorDrawSink::ForView(nullptr), &sink);
        EXPECT_TRUE(xform.DrawGizmo(nullptr));
    }
    EXPECT_EQ(QorDrawSink::ForView(nullptr), nullptr);
    // Three axis lines of width 2 from the centre, the X axis turned onto world Y.
    ASSERT_EQ(out.calls.size(), 3u);
    const QorVector p = math.WorldToNormalized(QorVector(1, 2, 0, 1));
    // Turned by 90 degrees about Z, the X axis ends one gizmo scale from the centre along world Y:
    // (1, 2, 0) leads to (1, 2 + scale, 0).
    const QorVector x = math.WorldToNormalized(QorVector(1, 2 + math.GetGizmoScale(), 0, 1));
    EXPECT_NEAR(out.calls[0].x0, p.x, 1e-12);
    EXPECT_NEAR(out.calls[0].x1, x.x, 1e-9);
    EXPECT_NEAR(out.calls[0].y1, x.y, 1e-9);
    EXPECT_EQ(out.calls[0].size, 2.0);
}

// The modifiers' markers: shaded see-through meshes with commands, 7-pixel points in the picture.
TEST(QorOverlayDrawSink, MarkersAreSeeThroughMeshesWithCommandsAndPointsInThePicture) {
    QorViewState state;
    QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    QorOverlayScene scene;
    scene.state = &state;
    scene.math = &math;
    const QorVector at(1, 2, 3, 1);
    const QorMatrix size = MatrixScaling(0.5, 0.5, 0.5);
    const QorDrawColor yellow{1.0f, 1.0f, 0.0f, 1.0f};
    // Both paths get the same marker, and a fresh recorder per round keeps the expected count at
    // one call.
    for (const bool commands : {true, false}) {
        QorRecordingPrimitives out;
        out.commands = commands;
        QorOverlayDrawSink sink(out, scene);
        EXPECT_EQ(sink.UsesCommandBatches(), commands);
        sink.AddGizmoMesh(1, at, size, QorVector(0, 0, 1, 0), yellow);
        ASSERT_EQ(out.calls.size(), 1u);
        const auto& call = out.calls[0];
        EXPECT_EQ(call.from.x, 1.0);
        EXPECT_EQ(call.from.z, 3.0);
        EXPECT_EQ(call.color.g, 1.0f);
        if (commands) {
            EXPECT_EQ(call.kind, "gizmo");
            EXPECT_EQ(call.shape, 1);
            // The scaling arrives as a matrix with 0.5 on its diagonal; the point path is checked
            // against the sink's marker size instead.
            EXPECT_EQ(call.matrix.m[1][1], 0.5);
            EXPECT_EQ(call.viewDirection.z, 1.0);
            EXPECT_TRUE(call.seeThrough);
        } else {
            EXPECT_EQ(call.kind, "pointWorld");
            EXPECT_EQ(call.size, QorOverlayDrawSink::kMarkerSize);
        }
    }
}
