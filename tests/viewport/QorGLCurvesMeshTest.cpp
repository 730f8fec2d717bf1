#include "viewport/GLTestSupport.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorCurveDisplayMesh.h"
#include "scene/QorControlPoint.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "viewport/QorGLCurvesMesh.h"
#include "viewport/QorGLDrawCommands.h"

#include <cstdlib>
#include <thread>

namespace {

using gl_test::GLFixture;
using Pixel = std::array<int, 3>;
using namespace QorCurveDisplay;

// World coordinates of the centres of capture column c and row r (16 pixels a unit, -2 .. 2).
double Column(int c) {
    return (c + 0.5) / 16.0 - 2.0;
}
double Row(int r) {
    return 2.0 - (r + 0.5) / 16.0;
}

bool PixelsClose(const Pixel& a, const Pixel& b) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 1)
            return false;
    return true;
}

Pixel Bytes(const QorColor& c) {
    return {static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
            static_cast<int>(c.b * 255.0f + 0.5f)};
}

QorCurve* Sampled(const std::vector<QorVector>& samples) {
    auto* curve = new QorCurve();
    std::vector<double> parameters, lengths;
    for (size_t k = 0; k < samples.size(); ++k) {
        parameters.push_back(static_cast<double>(k));
        lengths.push_back(static_cast<double>(k));
    }
    curve->SetLengthTable(samples, parameters, lengths);
    return curve;
}

class QorGLCurvesCapture : public GLFixture {
protected:
    // As the view appends a curves node: the node's colour as the material, then the curves.
    QorGLDrawCurves* DrawNode(QorCurves& curves, const QorColor& color, bool startPoints, bool selected) {
        system_->AddDrawCommand(new QorGLDrawMaterial(*system_, color.r, color.g, color.b, 1.0f));
        auto* command = new QorGLDrawCurves(*system_, &curves, color, startPoints, selected);
        system_->AddDrawCommand(command);
        return command;
    }
};

} // namespace

// A Curves node: its sampled curves and start points in the node's colour, or "Selected Item" when
// selected; the mesh is kept between frames and rebuilt only when the curves changed or the start-point
// option did.
TEST_F(QorGLCurvesCapture, CurvesNodeInItsColourOrSelectedAndCachedUntilChanged) {
    QorCurves curves(nullptr, -1);
    curves.AddCurve(Sampled({QorVector(Column(16), Row(24), 0, 1), QorVector(Column(48), Row(24), 0, 1),
                             QorVector(Column(48), Row(8), 0, 1)}));
    // One sample: a start point and no segment.
    curves.AddCurve(Sampled({QorVector(Column(16), Row(48), 0, 1)}));
    const QorColor red(1, 0, 0, 1);
    ASSERT_TRUE(system_->BeginFrame());
    QorGLDrawCurves* first = DrawNode(curves, red, true, false);
    EXPECT_EQ(first->GetKind(), QorGLDrawCommand::kCurves);
    EXPECT_EQ(system_->GetMeshBuildCount(), 1);
    const int32_t id = curves.GetDisplayObjectId();
    EXPECT_EQ(first->GetRenderObjectId(), id);
    EXPECT_FALSE(curves.IsChanged());
    ASSERT_NE(dynamic_cast<QorGLCurvesMesh*>(system_->FindRenderObject(id)), nullptr);
    auto pixels = Capture();
    EXPECT_EQ(At(pixels, 32, 24), (Pixel{255, 0, 0}));
    EXPECT_EQ(At(pixels, 48, 16), (Pixel{255, 0, 0}));
    EXPECT_EQ(At(pixels, 16, 48), (Pixel{255, 0, 0})) << "the lone sample's start point";
    EXPECT_EQ(At(pixels, 18, 48), (Pixel{255, 0, 0})) << "6 pixels wide";
    EXPECT_EQ(At(pixels, 32, 40), Background());

    // Selected: "Selected Item" whatever the node's colour; the same mesh.
    DrawNode(curves, red, true, true);
    EXPECT_EQ(system_->GetMeshBuildCount(), 1);
    pixels = Capture();
    const Pixel selected = Bytes(QorDrawingSystem::GetSchemeColor(QorDrawingSystem::kSelectedItem));
    EXPECT_TRUE(PixelsClose(At(pixels, 32, 24), selected));
    EXPECT_TRUE(PixelsClose(At(pixels, 16, 48), selected));

    // Changed curves: a new mesh under a new id, the old one released.
    curves.SetChanged(true);
    DrawNode(curves, red, true, false);
    EXPECT_EQ(system_->GetMeshBuildCount(), 2);
    EXPECT_GT(curves.GetDisplayObjectId(), id);
    EXPECT_EQ(system_->FindRenderObject(id), nullptr);
    Capture();
    // The start points switched off: rebuilt without them.
    DrawNode(curves, red, false, false);
    EXPECT_EQ(system_->GetMeshBuildCount(), 3);
    pixels = Capture();
    EXPECT_EQ(At(pixels, 16, 48), Background());
    EXPECT_EQ(At(pixels, 32, 24), (Pixel{255, 0, 0}));
}

TEST_F(QorGLCurvesCapture, CurvesDestroyedOnAnotherThreadAreFreedAtTheNextPaint) {
    auto curves = std::make_unique<QorCurves>(nullptr, -1);
    curves->AddCurve(Sampled({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1)}));
    ASSERT_TRUE(system_->BeginFrame());
    DrawNode(*curves, QorColor(1, 1, 1, 1), true, false);
    Capture();
    const int32_t id = curves->GetDisplayObjectId();
    ASSERT_NE(system_->FindRenderObject(id), nullptr);
    std::thread([&curves] { curves.reset(); }).join();
    EXPECT_EQ(system_->GetCache().GetQueuedCount(), 1);
    ASSERT_TRUE(system_->BeginFrame());
    EXPECT_EQ(system_->FindRenderObject(id), nullptr);
}

// The edited curves: each shown control point in the colour of its place and selection, knots and the
// selected curve in theirs, hidden ones not at all; unlit, so the scheme's colours come out as they are.
TEST_F(QorGLCurvesCapture, EditedCurvesShowTheirPointsInTheColoursOfTheirSelection) {
    QorCurves edited(nullptr, -1);
    auto* curve = new QorCurve();
    const uint32_t flags[] = {kShown | kSelected, kShown, 0, kShown};
    const int columns[] = {16, 32, 40, 48};
    for (int i = 0; i < 4; ++i) {
        QorControlPoint point;
        point.SetPosition(QorVector(Column(columns[i]), Row(16), 0, 1));
        point.flags = flags[i];
        curve->AddControlPoint(point);
    }
    QorControlPoint knot;
    knot.SetPosition(QorVector(Column(24), Row(32), 0, 1));
    knot.flags = kShown | kSelected;
    curve->AddKnot(knot);
    curve->SetLengthTable({QorVector(Column(8), Row(48), 0, 1), QorVector(Column(56), Row(48), 0, 1)}, {0, 1}, {0, 1});
    curve->SetFlags(kShown | kSelected);
    edited.AddCurve(curve);
    edited.SetDisplayFlags(0);

    ASSERT_TRUE(system_->BeginFrame());
    auto* command = new QorGLDrawEditedCurves(*system_, &edited);
    system_->AddDrawCommand(command);
    EXPECT_EQ(command->GetKind(), QorGLDrawCommand::kEditedCurves);
    const auto* mesh =
        dynamic_cast<const QorGLEditedCurvesMesh*>(system_->FindRenderObject(edited.GetDisplayObjectId()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetData().controlPoints.vertices.size(), 3u);
    const auto pixels = Capture();
    const QorColorScheme& scheme = QorDrawingSystem::GetScheme();
    EXPECT_TRUE(PixelsClose(At(pixels, 16, 16), Bytes(scheme.GetColor(kSelectedStartControlPoint))));
    EXPECT_TRUE(PixelsClose(At(pixels, 32, 16), Bytes(scheme.GetColor(kControlPoints))));
    EXPECT_EQ(At(pixels, 40, 16), Background()) << "a hidden control point";
    EXPECT_TRUE(PixelsClose(At(pixels, 48, 16), Bytes(scheme.GetColor(kEndControlPoint))));
    EXPECT_TRUE(PixelsClose(At(pixels, 24, 32), Bytes(scheme.GetColor(kSelectedKnots))));
    EXPECT_TRUE(PixelsClose(At(pixels, 32, 48), Bytes(scheme.GetColor(kSelectedCurve))));
    // Control points are 6 pixels, knots 4.
    EXPECT_TRUE(PixelsClose(At(pixels, 18, 16), Bytes(scheme.GetColor(kSelectedStartControlPoint))));
    EXPECT_EQ(At(pixels, 27, 32), Background());

    // Unchanged: the same mesh next frame; a node's mesh in its place is rebuilt as the editor's.
    const int64_t builds = system_->GetMeshBuildCount();
    system_->AddDrawCommand(new QorGLDrawEditedCurves(*system_, &edited));
    EXPECT_EQ(system_->GetMeshBuildCount(), builds);
    system_->ClearDrawList();
    system_->AddDrawCommand(new QorGLDrawCurves(*system_, &edited, QorColor(1, 1, 1, 1), true, false));
    system_->AddDrawCommand(new QorGLDrawEditedCurves(*system_, &edited));
    EXPECT_EQ(system_->GetMeshBuildCount(), builds + 2);
    system_->ClearDrawList();
}
