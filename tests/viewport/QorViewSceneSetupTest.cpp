/*
 * Checks what the scene set-up records in a drawing system, without drawing anything. The first
 * test runs a table of view states through the set-up, each on a fresh state and lighting but one
 * shared system, and compares the resulting switches. The second follows lights and ambient colour
 * through a scene-lit set-up and then a default one on the same system.
 */
#include "viewport/GLTestSupport.h"

#include "raster/QorViewLighting.h"
#include "scene/QorViewState.h"
#include "viewport/QorGLDrawCommand.h"
#include "viewport/QorViewSceneSetup.h"

// The set-up needs no context: it only records camera, lights and switches.
TEST(QorViewSceneSetup, SwitchesAndOrthographicFlagPerType) {
    QorDrawingSystem system;
    const struct {
        int32_t type, shading;
        bool editing;
        int32_t drawnShading;
        bool orthographic;
        // Expected only for shading 3 while editing; shading 4 keeps its mode there but gets no
        // grid.
        bool laserGrid;
    } cases[] = {
        {QorViewState::kTypeFront, 2, false, 2, true, false},
        {QorViewState::kTypeTop, 1, false, 1, true, false},
        {QorViewState::kTypeSide, 0, false, 0, true, false},
        {QorViewState::kTypeBall, 2, false, 2, true, false},
        {QorViewState::kTypeCamera, 2, false, 2, false, false},
        {QorViewState::kTypeOrbit, 1, false, 1, false, false},
        // The laser shadings draw as wireframe outside a surface editor, edges and points included:
        // a laser grid there would leave the wireframe nothing to draw.
        {QorViewState::kTypeFront, 3, false, 0, true, false},
        {QorViewState::kTypeCamera, 3, false, 0, false, false},
        {QorViewState::kTypeFront, 4, false, 0, true, false},
        {QorViewState::kTypeFront, 3, true, 3, true, true},
        {QorViewState::kTypeFront, 4, true, 4, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.shading << " " << c.editing);
        QorViewState state;
        state.viewType = c.type;
        state.shadingMode = c.shading;
        // Set explicitly so that the specular check below tests a value carried over from the
        // state.
        state.specular = 0;
        QorViewLighting lighting;
        QorViewSceneSetup::SetupScene(system, state, lighting, 400, 300, c.editing);
        EXPECT_EQ(system.shadingMode, c.drawnShading);
        EXPECT_EQ(system.orthographic, c.orthographic);
        EXPECT_FALSE(system.specular);
        EXPECT_TRUE(system.edgedFaces);
        EXPECT_EQ(system.laserGrid, c.laserGrid);
        EXPECT_EQ(system.GetDrawCommandCount(), 0);
    }
}

TEST(QorViewSceneSetup, SceneLightsBecomeLightCommandsAndTheAmbientIsTheirs) {
    QorDrawingSystem system;
    QorViewState state;
    state.lightingMode = 1;
    QorViewLighting lighting;
    lighting.headLights = false;
    lighting.ambient = QorColor{0.5f, 0.25f, 1.0f, 1.0f};
    lighting.lights = {{3, 30}, {4, 40}};
    // Ambient goes in first: the 0.25 green expected below must survive the scene set-up that
    // follows.
    QorViewSceneSetup::SetupAmbient(system, lighting);
    QorViewSceneSetup::SetupScene(system, state, lighting, 400, 300, false);
    EXPECT_EQ(system.GetAmbient().g, 0.25f);
    // Stops the test on a wrong count, because the next line dereferences command 0.
    ASSERT_EQ(system.GetDrawCommandCount(), 2);
    EXPECT_EQ(system.GetDrawCommand(0)->GetKind(), QorGLDrawCommand::kLight);
    // Drops the two light commands so the final count of 0 concerns the second set-up alone.
    system.ClearDrawList();

    // Default lighting: the fixed ambient, no commands.
    QorViewSceneSetup::SetupScene(system, QorViewState(), QorViewLighting(), 400, 300, false);
    // Red was 0.5 from the scene lighting, so 0.3 shows that the default set-up replaced it.
    EXPECT_EQ(system.GetAmbient().r, 0.3f);
    EXPECT_EQ(system.GetDrawCommandCount(), 0);
}
