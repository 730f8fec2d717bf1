#include "viewport/GLTestSupport.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorNodeDisplay.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorSoftwarePrimitives.h"
#include "raster/QorViewMath.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorGLViewPrimitives.h"

#include <cstdlib>
#include <functional>

namespace {

using QorGLViewPrimitivesCapture = gl_test::GLFixture;

// The first and last columns of a row that differ from the background.
std::array<int, 2> DrawnSpan(int row, const std::function<bool(int column)>& drawn) {
    std::array<int, 2> span{-1, -1};
    for (int x = 0; x < gl_test::kSize; ++x)
        if (drawn(x)) {
            if (span[0] < 0)
                span[0] = x;
            span[1] = x;
        }
    return span;
}

} // namespace

// The selected cube's box drawn as commands lands within a pixel of where the software picture puts it.
TEST_F(QorGLViewPrimitivesCapture, SelectionBoxOfTheCubeMatchesTheSoftwarePicture) {
    QorWorld world(nullptr);
    auto* properties = new QorNodePropertiesObject();
    properties->displayType = QorNodePropertiesObject::kDisplayObjectBox;
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, properties);
    world.GetRoot()->AddChild(node);
    QorObject object(nullptr, node->GetId());
    object.AddSurface(mesh_test::MakeCube().release());
    // The object's own box, as every constructor and modifier leaves it.
    object.GetGenericSurface()->GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeBox,
                                                                object.GetBoundingBox(MatrixIdentity()));

    // The fixture's front camera: x, y in -2 .. 2 over 64 pixels.
    QorViewState state;
    state.zoom = QorVector(4.0 / gl_test::kSize, 4.0 / gl_test::kSize, 4.0 / gl_test::kSize, 0);
    const QorViewEye eye;
    const QorViewMath math(state, gl_test::kSize, gl_test::kSize, eye);
    QorColorScheme scheme;
    QorOverlayScene scene;
    scene.state = &state;
    scene.math = &math;
    scene.scheme = &scheme;

    ASSERT_TRUE(system_->BeginFrame());
    QorGLViewPrimitives commands(*system_, math);
    QorNodeDisplay::DrawObjectNode(commands, scene, *node, object, QorOverlayPass::kSelected);
    const auto captured = Capture();

    std::vector<uint32_t> pixels(gl_test::kSize * gl_test::kSize, 0u);
    QorSoftwarePrimitives software(pixels.data(), gl_test::kSize, gl_test::kSize, math);
    QorNodeDisplay::DrawObjectNode(software, scene, *node, object, QorOverlayPass::kSelected);

    // Row 24 is y = 0.5, half way up the box from -0.025 to 1.025.
    const int row = 24;
    const auto gl = DrawnSpan(row, [&](int x) { return At(captured, x, row) != Background(); });
    const auto soft = DrawnSpan(row, [&](int x) { return pixels[size_t(row * gl_test::kSize + x)] != 0u; });
    ASSERT_GE(gl[0], 0);
    ASSERT_GE(soft[0], 0);
    EXPECT_LE(std::abs(gl[0] - soft[0]), 1) << gl[0] << " " << soft[0];
    EXPECT_LE(std::abs(gl[1] - soft[1]), 1) << gl[1] << " " << soft[1];
    // x = -0.025 and 1.025 at 16 pixels a unit: columns 31.6 and 48.4.
    EXPECT_LE(std::abs(gl[0] - 31), 1);
    EXPECT_LE(std::abs(gl[1] - 48), 1);
}
