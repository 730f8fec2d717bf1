/*
 * Checks how cameras and lights appear in the editor: the geometry of their figures, the calls
 * that draw them and the picking that must agree with both. The tests create nodes through
 * commands, aim them by moving their target child, and draw them into a recorder through an
 * overlay scene built from the fixture. Recorded positions are then compared with worked values or
 * sent back through picking. The view math must be taken after the view state is set up and must
 * stay alive while the scene is in use.
 */
#include "PickTestSupport.h"
#include "raster/DrawCompare.h"
#include "QorRecordingPrimitives.h"
#include "core/QorConfigColorScheme.h"
#include "raster/QorGizmoShapes.h"
#include "raster/QorHelperDisplay.h"
#include "raster/QorHelperFigures.h"
#include "raster/QorOverlayPass.h"
#include "scene/QorCamera.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorLight.h"
#include "scene/QorStructGlobal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class HelperFixture : public pick_test::PickFixture {
protected:
    // The scene stores the address of math, so pass a named object that outlives it, not a
    // temporary. It also points at the fixture's state, so later changes to state reach a scene
    // that has already been built.
    QorOverlayScene Scene(const QorViewMath& math) {
        QorOverlayScene scene;
        scene.state = &state;
        scene.math = &math;
        scene.showFilter = &global.GetEditingState()->showFilter;
        scene.scheme = global.GetColorScheme();
        scene.world = global.GetWorld();
        scene.selection = &global.GetSelection();
        scene.resources = &global.GetResourceManager();
        return scene;
    }

    // The cast result is dereferenced without a check: call this only for a node that holds a
    // light, and CameraOf only for one that holds a camera.
    QorLight& LightOf(QorWorldNode& node) { return *dynamic_cast<QorLight*>(node.GetLightResource()); }
    QorCamera& CameraOf(QorWorldNode& node) { return *dynamic_cast<QorCamera*>(node.GetCameraResource()); }

    // Child 0 is the target, so the node must still have one. The tests give the point in the same
    // coordinates as the node's own position: a camera at (-1, 0, 0) aimed at (-1, 0, 3) is
    // expected to look along +Z.
    void Aim(QorWorldNode& node, double x, double y, double z) {
        node.GetChild(0)->GetTransform().SetTranslate(x, y, z, 0.0);
        node.GetChild(0)->UpdateTransform();
    }

    // Every world line and point the helper draws, each picked at its middle: it must find the helper's
    // node or its target.
    void ExpectEveryFigurePicks(const QorRecordingPrimitives& out, const QorWorldNode& node, int& tested) {
        const QorViewMath math = host.GetViewMath();
        for (const auto& call : out.calls) {
            QorVector at = call.from;
            // A line is reduced to its middle and a point keeps its own position. Other kinds of
            // call have no world position to test and are skipped.
            if (call.kind == "lineWorld")
                at = QorVector((call.from.x + call.to.x) / 2, (call.from.y + call.to.y) / 2,
                               (call.from.z + call.to.z) / 2, 1.0);
            else if (call.kind != "pointWorld")
                continue;
            const auto s = math.WorldToScreen(at);
            // Parts outside the window cannot be picked and do not count as tested. Callers must
            // therefore check the count, or a helper entirely off the screen would pass without
            // one pick.
            if (s[0] < 0 || s[1] < 0 || s[0] >= host.width || s[1] >= host.height)
                continue;
            const QorWorldNode* hit = Pick(s[0], s[1]);
            // The target is accepted as well, because its point and line belong to the same
            // drawing. The child count is checked first, as a helper can have lost its target.
            const bool ours = hit == &node || (node.GetChildCount() > 0 && hit == node.GetChild(0));
            EXPECT_TRUE(ours) << call.kind << " at " << s[0] << "," << s[1];
            ++tested;
        }
    }
};

} // namespace

TEST_F(HelperFixture, EveryDrawnFigureOfEachLightTypeAndTheCameraPicksItsNode) {
    state.zoom = QorVector(0.02, 0.02, 0.02, 0.0);
    // Ambient and point lights have only the three cross lines and the colour point. The other
    // types add a target line and a target point, giving 4 and 2. A spot has two cones of 37 lines
    // each on top of that: 4 + 2 x 37 = 78.
    const struct {
        int32_t type;
        int lines; // world lines drawn in software
        int points;
    } lights[] = {
        {QorLight::kTypeAmbient, 3, 1},       {QorLight::kTypeDirectional, 4, 2}, {QorLight::kTypePoint, 3, 1},
        {QorLight::kTypeSpot, 4 + 2 * 37, 2}, {QorLight::kTypeSky, 4, 2},
    };
    for (const auto& c : lights) {
        // Each light starts as a spot and has its type changed afterwards, so even the ambient and
        // point lights have a target child here.
        QorWorldNode* light = Create("create lightSpot", "L" + std::to_string(c.type), 0.5, 0.5, 0);
        ASSERT_NE(light, nullptr);
        ASSERT_GT(light->GetChildCount(), 0);
        Aim(*light, 0.5, -1.5, 0.5);
        LightOf(*light).SetType(c.type);
        LightOf(*light).SetConeAngle(40.0);
        LightOf(*light).SetPenumbraAngle(60.0);
        const QorViewMath math = host.GetViewMath();
        const QorOverlayScene scene = Scene(math);
        QorRecordingPrimitives out;
        QorHelperDisplay::DrawLightHelper(out, scene, *light, LightOf(*light), QorOverlayPass::kPlain);
        int lines = 0, points = 0;
        for (const auto& call : out.calls) {
            // The comparison adds 0 or 1, which makes this a count of matching calls.
            lines += call.kind == "lineWorld";
            points += call.kind == "pointWorld";
        }
        EXPECT_EQ(lines, c.lines) << c.type;
        EXPECT_EQ(points, c.points) << c.type;
        int tested = 0;
        ExpectEveryFigurePicks(out, *light, tested);
        // Integer division sets the bar: a spot's 78 lines require at least 40 picks and an
        // ambient light's 3 require at least 2. Points count towards the total too.
        EXPECT_GT(tested, c.lines / 2) << c.type;
        // All the lights stand at the same place, so this one is hidden before the next is made;
        // otherwise a pick could find the earlier light.
        light->GetTransform().SetVisible(false);
    }

    QorWorldNode* camera = Create("create camera", "Cam", -0.5, 0.5, 0);
    ASSERT_NE(camera, nullptr);
    Aim(*camera, 0.5, -0.3, 0.0);
    const QorViewMath math = host.GetViewMath();
    const QorOverlayScene scene = Scene(math);
    QorRecordingPrimitives out;
    QorHelperDisplay::DrawCameraHelper(out, scene, *camera, CameraOf(*camera), QorOverlayPass::kPlain);
    // Icon, target line and point, focus line and point, four rays, four sides, the up mark.
    ASSERT_EQ(out.calls.size(), 14u);
    // Index 0 is the icon, drawn as an 8-pixel point. Following the order above, the target line
    // and point are 1 and 2, which makes 3 the focus line, the dotted one.
    EXPECT_EQ(out.calls[0].size, 8.0);
    EXPECT_TRUE(out.calls[3].dotted);
    int tested = 0;
    ExpectEveryFigurePicks(out, *camera, tested);
    // Some of the 14 parts may fall outside the window, so only 10 picks are demanded.
    EXPECT_GE(tested, 10);
}

TEST_F(HelperFixture, SpotFiguresHaveTheWorkedRadiiRollMarkAndAVerticalBasis) {
    QorWorldNode* spot = Create("create lightSpot", "Spot", 0, 0, 0);
    ASSERT_NE(spot, nullptr);
    Aim(*spot, 0, 0, 2);
    QorLight& light = LightOf(*spot);
    // The angle is the full opening of the cone, so the radius uses half of it: tan(45°) x 2 = 2
    // at the target's distance of 2.
    light.SetConeAngle(90.0);
    light.SetPenumbraAngle(45.0);
    light.SetProjectionRoll(0.0);
    QorHelperFigures::LightFigure f = QorHelperFigures::Light(*spot, light);
    // Looking along +Z the basis is left (1, 0, 0), up (0, 1, 0): c[0] straight above the target.
    EXPECT_TRUE(draw_compare::Near(f.cones[0].circle[0], QorVector(0, 2, 2, 1)));
    EXPECT_TRUE(draw_compare::Near(f.cones[0].mark, QorVector(0, 3, 2, 1)));
    // Half of the 45° penumbra is 22.5°, which gives a radius of about 0.83 at the same distance.
    const double r2 = std::tan(22.5 * std::numbers::pi / 180.0) * 2.0;
    EXPECT_TRUE(draw_compare::Near(f.cones[1].circle[0], QorVector(0, r2, 2, 1)));
    // The penumbra narrower than the cone lies inside it.
    EXPECT_LT(r2, 2.0);
    // The roll moves the circle's starting point, not its shape. At 90° point 0 goes from (0, 2)
    // to (-2, 0) in x and y, while point 8, a quarter of the way round, arrives at the top. The
    // mark turns along with point 0.
    light.SetProjectionRoll(90.0);
    f = QorHelperFigures::Light(*spot, light);
    // A quarter turn: c[0] moves to the side and c[8] takes its place above.
    EXPECT_TRUE(draw_compare::Near(f.cones[0].circle[0], QorVector(-2, 0, 2, 1)));
    EXPECT_TRUE(draw_compare::Near(f.cones[0].circle[8], QorVector(0, 2, 2, 1)));
    EXPECT_TRUE(draw_compare::Near(f.cones[0].mark, QorVector(-3, 0, 2, 1)));

    // Straight down: the tilted up vector keeps both cross vectors finite and unit.
    Aim(*spot, 0, -3, 0);
    QorVector left, up;
    // This direction is parallel to the vertical, so a cross product with an untilted up vector
    // would be zero and could not be normalized.
    QorHelperFigures::CrossBasis(QorVector(0, -1, 0, 0), left, up);
    EXPECT_NEAR(left.Length(), 1.0, 1e-9);
    EXPECT_NEAR(up.Length(), 1.0, 1e-9);
    f = QorHelperFigures::Light(*spot, light);
    // Unit basis vectors alone do not cover the points built from them. A NaN or infinity in any
    // coordinate would fail here.
    for (const QorVector& c : f.cones[0].circle)
        ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

TEST_F(HelperFixture, WithoutATargetTheFigureLooksAlongZAndStillPicks) {
    QorWorldNode* camera = Create("create camera", "Lonely", 0, 0, 0);
    QorWorldNode* spot = Create("create lightSpot", "Alone", 1, 1, 0);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(spot, nullptr);
    // Created cameras and lights come with a target child, so the case without one has to be made
    // by removing it.
    camera->RemoveChildById(camera->GetChild(0)->GetId(), true);
    spot->RemoveChildById(spot->GetChild(0)->GetId(), true);
    const QorHelperFigures::CameraFigure f = QorHelperFigures::Camera(*camera, CameraOf(*camera));
    EXPECT_TRUE(draw_compare::Near(f.target, QorVector(0, 0, 1, 1)));
    EXPECT_TRUE(draw_compare::Near(f.focus, QorVector(0, 0, 1 + CameraOf(*camera).GetFocusDistance(), 1)));
    EXPECT_TRUE(draw_compare::Near(QorHelperFigures::Light(*spot, LightOf(*spot)).target, QorVector(1, 1, 1, 1)));

    const QorViewMath math = host.GetViewMath();
    const QorOverlayScene scene = Scene(math);
    QorRecordingPrimitives out;
    QorHelperDisplay::DrawCameraHelper(out, scene, *camera, CameraOf(*camera), QorOverlayPass::kPlain);
    QorHelperDisplay::DrawLightHelper(out, scene, *spot, LightOf(*spot), QorOverlayPass::kPlain);
    EXPECT_FALSE(out.calls.empty());
    const auto c = Screen(camera->GetWorldPosition());
    const auto l = Screen(spot->GetWorldPosition());
    // Picking at the node's own position must still find it, although there is no target left to
    // provide a line or a second point.
    EXPECT_EQ(Pick(c[0], c[1]), camera);
    EXPECT_EQ(Pick(l[0], l[1]), spot);
}

TEST_F(HelperFixture, ColoursFollowTheHighlightAndOwnViewsHideTheIcon) {
    QorWorldNode* camera = Create("create camera", "Cam", 0, 0, 0);
    QorWorldNode* spot = Create("create lightSpot", "Spot", 1, 0, 0);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(spot, nullptr);
    const QorColorScheme& scheme = *global.GetColorScheme();
    const QorViewMath math = host.GetViewMath();
    const QorOverlayScene scene = Scene(math);
    // Icon and target light up separately: selecting the node lights only the icon, selecting the
    // target lights only the target, and a highlighted parent lights both. In the colour scheme 9
    // is the highlight, 5 the camera's own colour and 4 the lights'.
    const struct {
        int32_t s;
        bool iconLit, targetLit;
    } cases[] = {{QorOverlayPass::kPlain, false, false},
                 {QorOverlayPass::kSelected, true, false},
                 {QorOverlayPass::kParentHighlighted, true, true},
                 {QorOverlayPass::kTargetSelected, false, true}};
    for (const auto& c : cases) {
        QorRecordingPrimitives out;
        QorHelperDisplay::DrawCameraHelper(out, scene, *camera, CameraOf(*camera), c.s);
        ASSERT_EQ(out.calls.size(), 14u);
        // The first call is the icon, the second the target line and the last the up mark, which
        // follows the icon's colour and not the target's.
        EXPECT_TRUE(draw_compare::SameRgba(out.calls[0].color, scheme.GetColor(c.iconLit ? 9 : 5))) << c.s;
        EXPECT_TRUE(draw_compare::SameRgba(out.calls[1].color, scheme.GetColor(c.targetLit ? 9 : 5))) << c.s;
        EXPECT_TRUE(draw_compare::SameRgba(out.calls.back().color, scheme.GetColor(c.iconLit ? 9 : 5))) << c.s;
        EXPECT_TRUE(draw_compare::SameRgba(QorHelperDisplay::IconColor(scene, 4, c.s), scheme.GetColor(c.iconLit ? 9 : 4)));
        EXPECT_TRUE(draw_compare::SameRgba(QorHelperDisplay::TargetColor(scene, 4, c.s), scheme.GetColor(c.targetLit ? 9 : 4)));
    }
    // The penumbra is the cone's colour at three quarters.
    QorRecordingPrimitives spotOut;
    QorHelperDisplay::DrawLightHelper(spotOut, scene, *spot, LightOf(*spot), QorOverlayPass::kPlain);
    const QorColor lights = scheme.GetColor(4);
    // The colour point is drawn last, so the call before it is the last line of the penumbra. Only
    // the colour channels are scaled; alpha stays as it was.
    const auto& penumbra = spotOut.calls[spotOut.calls.size() - 2];
    EXPECT_FLOAT_EQ(penumbra.color.r, lights.r * 0.75f);
    EXPECT_FLOAT_EQ(penumbra.color.a, lights.a);

    // Looked through: the spot keeps its cones and target but loses cross and colour point; the camera
    // draws nothing.
    state.viewType = QorViewState::kTypeSpotlight;
    state.lightNodeId = spot->GetId();
    state.cameraNodeId = camera->GetId();
    QorRecordingPrimitives own;
    QorHelperDisplay::DrawLightHelper(own, scene, *spot, LightOf(*spot), QorOverlayPass::kPlain);
    // The four missing calls are the three cross lines and the colour point.
    EXPECT_EQ(own.calls.size(), spotOut.calls.size() - 4);
    state.viewType = QorViewState::kTypeCamera;
    QorRecordingPrimitives none;
    QorHelperDisplay::DrawCameraHelper(none, scene, *camera, CameraOf(*camera), QorOverlayPass::kPlain);
    EXPECT_TRUE(none.calls.empty());
}

TEST_F(HelperFixture, AnEditorShowingOnlyItsObjectHidesOtherHelpers) {
    QorWorldNode* camera = Create("create camera", "Cam", 0, 0, 0);
    ASSERT_NE(camera, nullptr);
    const QorViewMath math = host.GetViewMath();
    QorOverlayScene scene = Scene(math);
    scene.isolation.editorKind = QorOverlayIsolation::kPolygonEditor;
    scene.isolation.showOnlyCurrentObject = true;
    // An id that is not the camera's, so the camera counts as another object and must disappear.
    scene.isolation.editedNodeId = camera->GetId() + 1000;
    QorRecordingPrimitives out;
    QorHelperDisplay::DrawCameraHelper(out, scene, *camera, CameraOf(*camera), QorOverlayPass::kPlain);
    EXPECT_TRUE(out.calls.empty());
    scene.isolation.editedNodeId = camera->GetId();
    // The recorder is reused without clearing. That works because it was just shown to be empty,
    // so whatever it holds now comes from this draw.
    QorHelperDisplay::DrawCameraHelper(out, scene, *camera, CameraOf(*camera), QorOverlayPass::kPlain);
    EXPECT_FALSE(out.calls.empty());
}

// With commands the icons are shaded meshes of a constant size on the screen (0.04 of the gizmo scale)
// that do not show through; without the preference they are the cross and the point again.
TEST_F(HelperFixture, CommandIconsAreMeshesTurnedAlongTheLineOfSight) {
    QorWorldNode* camera = Create("create camera", "Cam", -1, 0, 0);
    QorWorldNode* spot = Create("create lightSpot", "Spot", 1, 0, 0);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(spot, nullptr);
    // The camera looks along +Z and the spot straight down -Y, which makes the expected matrices
    // below easy to state.
    Aim(*camera, -1, 0, 3);
    Aim(*spot, 1, -2, 0);
    const QorViewMath math = host.GetViewMath();
    QorOverlayScene scene = Scene(math);
    const double size = 0.04 * math.GetGizmoScale();
    const QorVector view = math.GetViewDirection();
    const QorColorScheme& scheme = *global.GetColorScheme();

    // A spot gets the lamp without a cross; the point and directional lights get the bulb together
    // with the three cross lines.
    const struct {
        int32_t type;
        int32_t shape;
        int crossLines;
    } lights[] = {{QorLight::kTypeSpot, QorGizmoShapes::kLamp, 0},
                  {QorLight::kTypePoint, QorGizmoShapes::kBulb, 3},
                  {QorLight::kTypeDirectional, QorGizmoShapes::kBulb, 3}};
    for (const auto& c : lights) {
        LightOf(*spot).SetType(c.type);
        QorRecordingPrimitives out;
        // Has to be set before drawing, because the helper chooses between meshes and the plain
        // cross while it emits its calls.
        out.commands = true;
        QorHelperDisplay::DrawLightHelper(out, scene, *spot, LightOf(*spot), QorOverlayPass::kSelected);
        const auto icons = out.Of("gizmo");
        ASSERT_EQ(icons.size(), 1u) << c.type;
        EXPECT_EQ(icons[0].shape, c.shape);
        EXPECT_TRUE(draw_compare::Near(icons[0].from, spot->GetWorldPosition()));
        EXPECT_FALSE(icons[0].seeThrough);
        EXPECT_TRUE(draw_compare::Near(icons[0].viewDirection, view));
        EXPECT_TRUE(draw_compare::SameRgba(icons[0].color, scheme.GetColor(9))) << "selected: Selected Item";
        // The cross goes with the bulb only; the colour point with every icon.
        int crossLines = 0;
        for (const auto& call : out.Of("lineWorld")) {
            const QorVector middle((call.from.x + call.to.x) / 2, (call.from.y + call.to.y) / 2,
                                   (call.from.z + call.to.z) / 2, 1);
            // A cross line is recognised by its width of 2 and its middle on the light itself. The
            // line to the target has its middle elsewhere, so it is not counted.
            crossLines += call.size == 2.0 && draw_compare::Near(middle, spot->GetWorldPosition());
        }
        EXPECT_EQ(crossLines, c.crossLines) << c.type;
        const auto points = out.Of("pointWorld");
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.back().size, 6.0);
        // The lamp is turned and scaled, so a direction is sent through its matrix; w = 0 keeps
        // any translation out. The bulb is only scaled, so its diagonal entries can be read
        // directly.
        if (c.shape == QorGizmoShapes::kLamp) {
            // The spot body's -Y turned onto the light's direction (straight down: no turn).
            EXPECT_TRUE(draw_compare::Near(QorMatrix::Transform(icons[0].matrix, QorVector(0, -1, 0, 0)), QorVector(0, -size, 0, 0)));
        } else {
            EXPECT_NEAR(icons[0].matrix.m[0][0], size, 1e-12);
            EXPECT_NEAR(icons[0].matrix.m[1][1], size, 1e-12);
        }
    }
    // A spot aimed sideways: its body follows.
    LightOf(*spot).SetType(QorLight::kTypeSpot);
    // The target now lies along +X from the light, so the body's -Y must come out as +X with the
    // length of the icon size.
    Aim(*spot, 4, 0, 0);
    QorRecordingPrimitives sideways;
    sideways.commands = true;
    QorHelperDisplay::DrawLightHelper(sideways, scene, *spot, LightOf(*spot), QorOverlayPass::kPlain);
    ASSERT_EQ(sideways.Of("gizmo").size(), 1u);
    EXPECT_TRUE(
        draw_compare::Near(QorMatrix::Transform(sideways.Of("gizmo")[0].matrix, QorVector(0, -1, 0, 0)), QorVector(size, 0, 0, 0)));

    // The camera body: +X along the line of sight, +Y along the up direction of the frustum.
    QorRecordingPrimitives cameraOut;
    cameraOut.commands = true;
    QorHelperDisplay::DrawCameraHelper(cameraOut, scene, *camera, CameraOf(*camera), QorOverlayPass::kPlain);
    ASSERT_EQ(cameraOut.Of("gizmo").size(), 1u);
    const auto body = cameraOut.Of("gizmo")[0];
    EXPECT_EQ(body.shape, QorGizmoShapes::kCamera);
    EXPECT_TRUE(draw_compare::SameRgba(body.color, scheme.GetColor(5)));
    EXPECT_FALSE(body.seeThrough);
    const QorHelperFigures::CameraFigure f = QorHelperFigures::Camera(*camera, CameraOf(*camera));
    // The line of sight is +Z, so the body's +X must land there, scaled by the icon size.
    EXPECT_TRUE(draw_compare::Near(QorMatrix::Transform(body.matrix, QorVector(1, 0, 0, 0)), QorVector(0, 0, size, 0)));
    const QorVector up = QorMatrix::Transform(body.matrix, QorVector(0, 1, 0, 0));
    EXPECT_TRUE(draw_compare::Near(up, QorVector(f.up.x * size, f.up.y * size, f.up.z * size, 0)));
    // That up direction is the one the frustum's up mark points along.
    const QorVector mark(f.upTo.x - f.upFrom.x, f.upTo.y - f.upFrom.y, f.upTo.z - f.upFrom.z, 0);
    EXPECT_TRUE(draw_compare::Near(mark.Normalized(), f.up));
    // No 8-pixel point with the mesh: the icon, the target line and point, the focus line and point,
    // four rays, four sides and the up mark.
    EXPECT_EQ(cameraOut.calls.size(), 1u + 14u);
    for (const auto& call : cameraOut.Of("pointWorld"))
        EXPECT_NE(call.size, 8.0);

    // The preference off: the commands draw the cross and the camera point, and no colour point.
    scene.showHelperMeshes = false;
    QorRecordingPrimitives plain;
    plain.commands = true;
    QorHelperDisplay::DrawCameraHelper(plain, scene, *camera, CameraOf(*camera), QorOverlayPass::kPlain);
    QorHelperDisplay::DrawLightHelper(plain, scene, *spot, LightOf(*spot), QorOverlayPass::kPlain);
    EXPECT_TRUE(plain.Of("gizmo").empty());
    // The camera is drawn first, so the first recorded point is its icon. Swapping the two draws
    // above would break this check.
    EXPECT_EQ(plain.Of("pointWorld")[0].size, 8.0);
    for (const auto& call : plain.Of("pointWorld"))
        EXPECT_NE(call.size, 6.0);
    // The software picture never draws meshes, whatever the preference.
    scene.showHelperMeshes = true;
    QorRecordingPrimitives picture;
    QorHelperDisplay::DrawLightHelper(picture, scene, *spot, LightOf(*spot), QorOverlayPass::kPlain);
    EXPECT_TRUE(picture.Of("gizmo").empty());
    // The software picture still has the colour point of 6 pixels, drawn as the last point.
    EXPECT_EQ(picture.Of("pointWorld").back().size, 6.0);
}
