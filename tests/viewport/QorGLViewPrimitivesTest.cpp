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
#include "viewport/QorGLDrawCommands.h"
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

namespace {

int32_t CountOfKind(const QorDrawingSystem& system, int32_t kind) {
    int32_t count = 0;
    for (int i = 0; i < system.GetDrawCommandCount(); ++i)
        count += system.GetDrawCommand(i)->GetKind() == kind ? 1 : 0;
    return count;
}

} // namespace

// The walk asks for a node's transform and material before each of its surfaces; the list holds them once,
// and the picture is the one of a list that sets them again before every surface.
TEST_F(QorGLViewPrimitivesCapture, ANodesSurfacesShareOneTransformAndMaterialAndDrawAsBefore) {
    QorWorld world(nullptr);
    auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                  new QorNodePropertiesObject());
    world.GetRoot()->AddChild(node);
    QorObject object(nullptr, node->GetId());
    for (int i = 0; i < 3; ++i)
        object.AddSurface(mesh_test::MakeCube().release());
    QorViewState state;
    const QorViewEye eye;
    const QorViewMath math(state, gl_test::kSize, gl_test::kSize, eye);
    QorColorScheme scheme;
    QorOverlayScene scene;
    scene.state = &state;
    scene.math = &math;
    scene.scheme = &scheme;
    // Edges over faces: each surface's lines and triangles are drawn one after the other.
    system_->edgedFaces = true;

    ASSERT_TRUE(system_->BeginFrame());
    QorGLViewPrimitives commands(*system_, math);
    QorNodeDisplay::DrawObjectNode(commands, scene, *node, object, QorOverlayPass::kPlain);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kTransform), 1);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kMaterial), 1);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kSurface), 3);
    const auto joined = Capture();

    const QorMatrix m = QorNodeDisplay::ObjectMatrix(*node);
    system_->AddDrawCommand(new QorGLDrawTransform(*system_, QorGLDrawTransform::kWorld, m));
    for (int i = 0; i < object.GetSurfaceCount(); ++i) {
        system_->AddDrawCommand(new QorGLDrawTransform(*system_, QorGLDrawTransform::kWorld, m));
        system_->AddDrawCommand(new QorGLDrawMaterial(*system_, *node, -1));
        system_->AddDrawCommand(new QorGLDrawSurface(*system_, object.GetSurface(i), QorOverlayPass::kPlain));
    }
    const auto each = Capture();
    EXPECT_TRUE(joined == each);
    EXPECT_NE(At(joined, 40, 24), Background());
}

// A transform or material is added again once the list has set another since, or was emptied.
TEST_F(QorGLViewPrimitivesCapture, ATransformOrMaterialIsAddedAgainAfterAnotherOrANewList) {
    QorWorld world(nullptr);
    auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                  new QorNodePropertiesObject());
    world.GetRoot()->AddChild(node);
    QorViewState state;
    const QorViewEye eye;
    const QorViewMath math(state, gl_test::kSize, gl_test::kSize, eye);
    QorGLViewPrimitives commands(*system_, math);
    QorMatrix moved = MatrixIdentity();
    moved.m[0][3] = 1.0;

    commands.AppendTransform(moved);
    commands.AppendTransform(moved);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kTransform), 1);
    commands.AppendTransform(MatrixIdentity());
    commands.AppendTransform(moved);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kTransform), 3);

    commands.AppendNodeMaterial(*node, -1);
    commands.AppendNodeMaterial(*node, -1);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kMaterial), 1);
    commands.AppendNodeMaterial(*node, 5);
    commands.AppendColorMaterial(QorColor(1, 0, 0, 1));
    commands.AppendNodeMaterial(*node, 5);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kMaterial), 4);

    system_->ClearDrawList();
    commands.AppendTransform(moved);
    commands.AppendNodeMaterial(*node, 5);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kTransform), 1);
    EXPECT_EQ(CountOfKind(*system_, QorGLDrawCommand::kMaterial), 1);
    system_->ClearDrawList();
}
