#include "viewport/GLTestSupport.h"

#include "raster/QorGizmoShapes.h"
#include "viewport/QorGLDrawCommands.h"
#include "viewport/QorGLGizmoMesh.h"

#include <cstdlib>

namespace {

using gl_test::GLFixture;
using Pixel = std::array<int, 3>;

bool Close(const Pixel& a, const Pixel& b, int tolerance = 2) {
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

class QorGLGizmoMeshCapture : public GLFixture {
protected:
    // A gizmo of the shape half a unit large at (x, y, z), lit along +Z as the front view looks.
    void AddGizmo(int32_t shape, double x, double y, double z, const QorColor& color, bool seeThrough,
                  double size = 0.5) {
        system_->AddDrawCommand(new QorGLGizmoMesh(*system_, shape, QorVector(x, y, z, 1),
                                                   MatrixScaling(size, size, size), QorVector(0, 0, 1, 0), color,
                                                   seeThrough));
    }
};

} // namespace

// Faces toward the viewer show their full colour where the placement puts them, and nothing lies
// beyond the shapes' sizes.
TEST_F(QorGLGizmoMeshCapture, ShapesLandWhereThePlacementPutsThemInTheirShadedColours) {
    ASSERT_TRUE(system_->BeginFrame());
    AddGizmo(QorGizmoShapes::kBox, -1, 1, 0, QorColor(1, 0, 0, 1), false);
    // A ball of radius 0.5 at (1, 1): its middle faces the viewer.
    AddGizmo(QorGizmoShapes::kBall, 1, 1, 0, QorColor(0, 1, 0, 1), false);
    // The cone along +Z points away from the viewer: its base (normal -Z) faces the viewer in full.
    AddGizmo(QorGizmoShapes::kConeZ, -1, -1, 0, QorColor(0, 0, 1, 1), false);
    // The translation row of the transform has no effect.
    QorMatrix moved = MatrixScaling(0.5, 0.5, 0.5);
    moved.m[0][3] = 5.0;
    system_->AddDrawCommand(new QorGLGizmoMesh(*system_, QorGizmoShapes::kBox, QorVector(1, -1, 0, 1), moved,
                                               QorVector(0, 0, 1, 0), QorColor(1, 1, 0, 1), false));
    const auto pixels = Capture();
    EXPECT_EQ(AtWorld(pixels, -1.0, 1.0), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(pixels, -1.4, 1.4), (Pixel{255, 0, 0}));
    EXPECT_EQ(AtWorld(pixels, -0.4, 1.0), Background());
    const Pixel ball = AtWorld(pixels, 1.0, 1.0);
    EXPECT_EQ(ball[0], 0);
    EXPECT_GE(ball[1], 240) << ball[1];
    EXPECT_EQ(AtWorld(pixels, 1.0, 1.6), Background());
    EXPECT_EQ(AtWorld(pixels, -1.0, -1.0), (Pixel{0, 0, 255}));
    EXPECT_EQ(AtWorld(pixels, 1.0, -1.0), (Pixel{255, 255, 0}));
    EXPECT_EQ(AtWorld(pixels, 1.8, -1.0), Background());
}

// See-through: the second pass lays the whole shape at 35 % over what covers it; without it, or
// for a shape outside the eight, nothing shows through.
TEST_F(QorGLGizmoMeshCapture, SeeThroughShowsTheHiddenPartAtAThirdOfItsColour) {
    ASSERT_TRUE(system_->BeginFrame());
    // A large green box in front (nearer the camera at z = -100) covers two smaller red ones.
    AddGizmo(QorGizmoShapes::kBox, 0, 0, -5, QorColor(0, 1, 0, 1), false, 1.5);
    AddGizmo(QorGizmoShapes::kBox, -0.75, 0, 0, QorColor(1, 0, 0, 1), true, 0.5);
    AddGizmo(QorGizmoShapes::kBox, 0.75, 0, 0, QorColor(1, 0, 0, 1), false, 0.5);
    auto* stray = new QorGLGizmoMesh(*system_, 8, QorVector(0, 0, 0, 1), MatrixIdentity(), QorVector(0, 0, 1, 0),
                                     QorColor(1, 0, 0, 1), true);
    system_->AddDrawCommand(stray);
    EXPECT_TRUE(system_->GetDrawCommand(1)->GetKind() == QorGLDrawCommand::kGizmoMesh);
    EXPECT_TRUE(static_cast<QorGLGizmoMesh*>(system_->GetDrawCommand(1))->IsSeeThrough());
    EXPECT_FALSE(stray->Execute());
    const auto pixels = Capture();
    // The whole box at 89 / 255 over the green: its front face (255, 0, 0), then its back face at a
    // quarter (63, 0, 0).
    const Pixel through = AtWorld(pixels, -0.75, 0.0);
    EXPECT_TRUE(Close(through, Pixel{80, 108, 0})) << through[0] << " " << through[1] << " " << through[2];
    EXPECT_EQ(AtWorld(pixels, 0.75, 0.0), (Pixel{0, 255, 0}));
    EXPECT_EQ(AtWorld(pixels, 0.0, 1.0), (Pixel{0, 255, 0}));
}

TEST_F(QorGLGizmoMeshCapture, AGizmoLeavesTheStateAsItFoundIt) {
    ASSERT_TRUE(system_->BeginFrame());
    system_->Execute();
    const QorGLDeviceState before = system_->State();
    QorGLGizmoMesh mesh(*system_, QorGizmoShapes::kBulb, QorVector(0, 0, 0, 1), MatrixIdentity(), QorVector(0, 0, 1, 0),
                        QorColor(1, 1, 1, 1), true);
    EXPECT_EQ(mesh.GetKind(), 8);
    EXPECT_TRUE(mesh.Execute());
    const QorGLDeviceState& after = system_->State();
    EXPECT_EQ(after.lighting, before.lighting);
    EXPECT_EQ(after.alphaBlend, before.alphaBlend);
    EXPECT_EQ(after.depthAlways, before.depthAlways);
    EXPECT_EQ(after.smooth, before.smooth);
    EXPECT_EQ(after.specularEnable, before.specularEnable);
}
