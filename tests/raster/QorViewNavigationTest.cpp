/*
 * Checks how QorViewNavigation turns pointer drags into pans, rotations and zooms. For axis, ball
 * and orbit views a drag changes the QorViewState and asks the client for a redraw; for camera and
 * spotlight views it moves the scene node and its target child and sends update messages.
 * NavigationScene holds the state, the editing record and a recording client that its navigators
 * share, so successive drags build on each other. The tests read the result back from state, from
 * node positions and from the client's log. A drag that finds nothing it can move returns false.
 */
#include "raster/QorViewNavigation.h"
#include "raster/DrawCompare.h"

#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrCamera.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorMessageIds.h"
#include "raster/QorViewMath.h"
#include "scene/QorLight.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One message as the client received it. xyz and scale are filled for the two status messages that
// carry them and keep their initial values otherwise.
struct Sent {
    int32_t id;
    int32_t param;
    QorVector xyz;
    double scale;
};

class RecordingClient : public QorViewNavigationClient {
public:
    void Redraw() override { ++redraws; }
    void Send(int32_t id, int32_t param, intptr_t data) override {
        Sent sent{id, param, {}, 0.0};
        // data is a pointer passed as an integer, and the id decides what it points to. The value
        // is copied at once, so the log doesn't depend on how long the sender keeps it.
        if (id == QOR_MESSAGE_STATUS_XYZ)
            sent.xyz = *reinterpret_cast<const QorVector*>(data);
        if (id == QOR_MESSAGE_STATUS_SCALE)
            sent.scale = *reinterpret_cast<const double*>(data);
        messages.push_back(sent);
    }
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const Sent& s : messages)
            ids.push_back(s.id);
        return ids;
    }
    int redraws = 0;
    std::vector<Sent> messages;
};

class NavigationScene : public constructor_test::ConstructorFixture {
protected:
    // Each call makes a new navigator on the same state and client, so nothing may depend on
    // memory inside the navigator. The pane size must match that of any QorViewMath a test
    // compares with.
    QorViewNavigation Navigator() { return QorViewNavigation(state, &world, &editing, client, 400, 300); }

    // A camera at eye looking at its target child placed at the world point target.
    QorWorldNode* AddCamera(const QorVector& eye, const QorVector& target, bool withTarget = true) {
        QorWorldNode* camera = AddNode("Cam");
        Build<QorModifierCtrCamera>(camera);
        camera->GetStack().Evaluate();
        Place(*camera, eye);
        if (withTarget)
            AddTarget(camera, target);
        state.viewType = QorViewState::kTypeCamera;
        // The navigator finds its node by looking this id up in the world, so the type and the id
        // have to be set together.
        state.cameraNodeId = camera->GetId();
        // No UpdateViewMatrices runs in this fixture, so the viewing direction it would store is
        // set by hand. It is set even without a target child.
        state.direction = QorVector::Subtract(target, eye).Normalized();
        return camera;
    }
    QorWorldNode* AddSpotlight(const QorVector& eye, const QorVector& target) {
        QorWorldNode* lamp = AddNode("Lamp");
        auto* ctor = Build<QorModifierCtrLight>(lamp);
        // The type is chosen before the stack is evaluated, so that the evaluated result is
        // already a spotlight.
        ctor->GetLight()->SetType(QorLight::kTypeSpot);
        lamp->GetStack().Evaluate();
        Place(*lamp, eye);
        AddTarget(lamp, target);
        state.viewType = QorViewState::kTypeSpotlight;
        state.lightNodeId = lamp->GetId();
        state.direction = QorVector::Subtract(target, eye).Normalized();
        return lamp;
    }
    void AddTarget(QorWorldNode* parent, const QorVector& at) {
        auto* child = new QorWorldNode(&world, parent, QorWorldNode::kKindCamera, QorWorldNode::kRoleLeaf, 9, nullptr);
        child->SetTargetMode(QorWorldNode::kTargetTarget);
        // A target stays put in the world when its camera moves.
        parent->SetTargetMode(QorWorldNode::kTargetComplex);
        parent->AddChild(child);
        // The world point is used directly as the child's translation although the parent already
        // stands at its own place; this works because of the target mode set above. The parent's
        // update then brings the world positions up to date.
        child->GetTransform().SetTranslate(at.x, at.y, at.z, 1.0);
        parent->UpdateTransform();
    }
    static void Place(QorWorldNode& n, const QorVector& at) {
        n.GetTransform().SetTranslate(at.x, at.y, at.z, 1.0);
        n.UpdateTransform();
    }
    static QorVector Position(const QorWorldNode* n) { return n->GetWorldPosition(); }
    // The target is child 0, so this may be called just for nodes that were given one.
    static QorVector TargetPosition(const QorWorldNode* n) { return n->GetChild(0)->GetWorldPosition(); }

    QorViewState state;
    QorStructGlobal editing;
    RecordingClient client;
};

} // namespace

TEST(ViewNavigationZoom, FactorPerPixelAndItsFloor) {
    struct Case {
        double dy;
        double factor;
    };
    // Each pixel counts 0.003. Down multiplies by 1 + 0.003 * dy and up divides by the same
    // amount, so 100 down and 100 up cancel out. 4000 up would give 1 / 13 = 0.077, which is
    // raised to the floor of 0.1.
    const Case cases[] = {{0.0, 1.0},   {100.0, 1.3},   {-100.0, 1.0 / 1.3},
                          {1.0, 1.003}, {-4000.0, 0.1}, {-300.0, 1.0 / 1.9}};
    for (const Case& c : cases)
        EXPECT_NEAR(QorViewNavigation::ZoomFactor(c.dy), c.factor, 1e-12) << c.dy;
}

TEST_F(NavigationScene, ZoomingAnAxisViewScalesZoomAndTotalAndReportsIt) {
    state.viewType = QorViewState::kTypeFront;
    // The running total starts at 1 so that it equals the product of the factors below: 1.3 * (1 /
    // 1.3) * 0.1 = 0.1.
    editing.secondScaleFactor = 1.0;
    QorViewNavigation navigation = Navigator();
    // Down zooms out: more world units per pixel.
    ASSERT_TRUE(navigation.Zoom(0.0, 100.0));
    EXPECT_NEAR(state.zoom.x, 0.013, 1e-12);
    EXPECT_NEAR(state.zoom.y, 0.013, 1e-12);
    EXPECT_NEAR(state.zoom.z, 0.013, 1e-12);
    EXPECT_EQ(state.zoom.w, 0.0);
    ASSERT_TRUE(navigation.Zoom(0.0, -100.0));
    EXPECT_NEAR(state.zoom.x, 0.01, 1e-12);
    ASSERT_TRUE(navigation.Zoom(0.0, -4000.0));
    EXPECT_NEAR(state.zoom.x, 0.001, 1e-12);
    EXPECT_NEAR(editing.secondScaleFactor, 0.1, 1e-12);
    // Each of the three zooms causes one redraw and one status message, and the last message
    // carries the total.
    EXPECT_EQ(client.redraws, 3);
    ASSERT_EQ(client.messages.size(), 3u);
    EXPECT_EQ(client.messages.back().id, QOR_MESSAGE_STATUS_SCALE);
    EXPECT_EQ(client.messages.back().param, 1);
    EXPECT_NEAR(client.messages.back().scale, 0.1, 1e-12);
}

TEST_F(NavigationScene, PanMovesTheCentreAgainstThePointerAndReportsTheTotal) {
    state.viewType = QorViewState::kTypeFront;
    state.centre = QorVector(1.0, 2.0, 3.0, 1.0);
    QorViewNavigation navigation = Navigator();
    // The first pair is the step since the last call and moves the centre; the second pair is the
    // whole drag so far and goes to the status message.
    ASSERT_TRUE(navigation.Pan(10.0, 20.0, 30.0, 40.0));
    const QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    // The x step is turned round so that the scene follows the pointer. Pointer y grows downward
    // while this delta counts upward, so 20 stays positive and the centre rises from 2 to 2.2.
    // Building math after the pan makes no difference, since deltas depend on the zoom and not on
    // the centre.
    const QorVector step = math.ScreenDeltaToWorld(-10.0, 20.0);
    draw_compare::ExpectNear(state.centre, QorVector(1.0 + step.x, 2.0 + step.y, 3.0 + step.z));
    // Front view: dragging right by 10 pixels at 0.01 per pixel moves the centre 0.1 left.
    EXPECT_NEAR(state.centre.x, 0.9, 1e-12);
    EXPECT_EQ(state.centre.w, 1.0);
    ASSERT_EQ(client.Ids(), std::vector<int32_t>{QOR_MESSAGE_STATUS_XYZ});
    EXPECT_EQ(client.messages[0].param, 1);
    draw_compare::ExpectNear(client.messages[0].xyz, math.ScreenDeltaToWorld(30.0, 40.0));
    EXPECT_EQ(client.redraws, 1);
}

TEST_F(NavigationScene, AxisViewsIgnoreRotateAndTheBallTurnsItsAxes) {
    for (int32_t type : {QorViewState::kTypeFront, QorViewState::kTypeTop, QorViewState::kTypeSide}) {
        state.viewType = type;
        const QorVector direction = state.direction;
        const QorVector up = state.up;
        // A refused rotation returns false, leaves both axes alone and, as checked after the loop,
        // asks for no redraw.
        EXPECT_FALSE(Navigator().Rotate(50.0, 30.0, false)) << type;
        draw_compare::ExpectNear(state.direction, direction);
        draw_compare::ExpectNear(state.up, up);
    }
    EXPECT_EQ(client.redraws, 0);

    // 300 pixels across turn 90 degrees about the up axis.
    state.viewType = QorViewState::kTypeBall;
    state.direction = QorVector(0.0, 0.0, 1.0, 0.0);
    state.up = QorVector(0.0, 1.0, 0.0, 0.0);
    ASSERT_TRUE(Navigator().Rotate(300.0, 0.0, false));
    draw_compare::ExpectNear(state.up, QorVector(0.0, 1.0, 0.0));
    // The turn takes the direction from z onto the x axis; abs leaves open which way round.
    // Direction and up must stay perpendicular and of length 1, or errors would build up over many
    // small drags.
    EXPECT_NEAR(std::abs(state.direction.x), 1.0, 1e-9);
    EXPECT_NEAR(QorVector::Dot(state.direction, state.up), 0.0, 1e-9);
    EXPECT_NEAR(state.direction.Length(), 1.0, 1e-12);
    EXPECT_EQ(client.redraws, 1);
}

TEST_F(NavigationScene, OrbitViewsSwingTheirAxesAndStopZoomingAtTheCentre) {
    state.viewType = QorViewState::kTypeOrbit;
    state.centre = QorVector(5.0, 0.0, 0.0, 1.0);
    state.zoom = QorVector(0.01, 0.01, 0.01, 0.0);
    QorViewNavigation navigation = Navigator();
    // Up by 100 pixels: (dx - dy) = 100, the distance shrinks by 1.
    ASSERT_TRUE(navigation.Zoom(0.0, -100.0));
    draw_compare::ExpectNear(state.centre, QorVector(4.0, 0.0, 0.0));
    // 1000 pixels would shorten the distance by 10, but 4 are left, so it stops at 0 instead of
    // passing through the centre.
    ASSERT_TRUE(navigation.Zoom(0.0, -1000.0));
    draw_compare::ExpectNear(state.centre, QorVector(0.0, 0.0, 0.0));
    EXPECT_EQ(state.centre.w, 1.0);

    // 300 pixels down are again 90 degrees, here about the sideways axis, which brings the
    // direction onto y and has to carry up along with it.
    ASSERT_TRUE(navigation.Rotate(0.0, 300.0, false));
    EXPECT_NEAR(QorVector::Dot(state.direction, state.up), 0.0, 1e-9);
    EXPECT_NEAR(std::abs(state.direction.y), 1.0, 1e-9);
    ASSERT_TRUE(navigation.Pan(300.0, 0.0, 300.0, 0.0));
    EXPECT_NEAR(state.direction.Length(), 1.0, 1e-12);
    EXPECT_NEAR(state.up.Length(), 1.0, 1e-12);
    // An orbit view redraws without reporting a scale or a position.
    EXPECT_TRUE(client.messages.empty());
}

TEST_F(NavigationScene, CameraPanAndZoomMoveNodeAndTargetTogether) {
    QorWorldNode* camera = AddCamera(QorVector(0.0, 0.0, -10.0, 1.0), QorVector(0.0, 0.0, 0.0, 1.0));
    // Different zooms for x and y show which one each pan direction uses: 100 * 0.01 = 1 and 50 *
    // 0.02 = 1.
    state.zoom = QorVector(0.01, 0.02, 0.01, 0.0);
    QorViewNavigation navigation = Navigator();

    // Looking along +z with y up: right is +x... as d × u of a left-handed view gives.
    ASSERT_TRUE(navigation.Pan(100.0, 50.0, 100.0, 50.0));
    const QorVector right = QorVector::Cross(QorVector(0.0, 0.0, 1.0), QorVector(0.0, 1.0, 0.0));
    const QorVector up = QorVector::Cross(right, QorVector(0.0, 0.0, 1.0));
    // With right = (-1, 0, 0) and up = (0, 1, 0) the offset is (-1, 1, 0): dragging right and down
    // moves the camera left and up, so the scene follows the pointer. The target gets the same
    // offset, which keeps direction and distance.
    const QorVector offset = QorVector::Add(QorVector::Scale(right, 1.0), QorVector::Scale(up, 1.0));
    draw_compare::ExpectNear(Position(camera), QorVector::Add(QorVector(0.0, 0.0, -10.0), offset));
    draw_compare::ExpectNear(TargetPosition(camera), offset);
    // The order is part of the check: the node's transform is announced before the view. There is
    // no direct redraw for a node view.
    EXPECT_EQ(client.Ids(), (std::vector<int32_t>{QOR_MESSAGE_UI_XFORM_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));
    EXPECT_EQ(client.redraws, 0);

    // A dolly of (dx - dy) × zoom x along the view direction.
    ASSERT_TRUE(navigation.Zoom(0.0, -200.0));
    draw_compare::ExpectNear(Position(camera), QorVector::Add(QorVector(0.0, 0.0, -8.0), offset));
    draw_compare::ExpectNear(TargetPosition(camera), QorVector::Add(QorVector(0.0, 0.0, 2.0), offset));
}

TEST_F(NavigationScene, CameraRotateTurnsInPlaceOrWithShiftOrbitsTheTarget) {
    QorWorldNode* camera = AddCamera(QorVector(0.0, 0.0, -10.0, 1.0), QorVector(0.0, 0.0, 0.0, 1.0));
    // 300 pixels: 90 degrees about y. Turning in place swings the target round the camera.
    ASSERT_TRUE(Navigator().Rotate(300.0, 0.0, false));
    draw_compare::ExpectNear(Position(camera), QorVector(0.0, 0.0, -10.0));
    const QorVector target = TargetPosition(camera);
    EXPECT_NEAR(std::abs(target.x), 10.0, 1e-9);
    EXPECT_NEAR(target.z, -10.0, 1e-9);
    // Rotate itself has to store the new direction, as the second rotation below starts from it.
    draw_compare::ExpectNear(state.direction, QorVector::Subtract(target, Position(camera)).Normalized());

    // With Shift the camera goes round its (now moved) target at the same distance.
    ASSERT_TRUE(Navigator().Rotate(300.0, 0.0, true));
    draw_compare::ExpectNear(TargetPosition(camera), target);
    EXPECT_NEAR(QorVector::Subtract(Position(camera), target).Length(), 10.0, 1e-9);
    // A further quarter turn: the camera now sits beside the target, looking along z.
    draw_compare::ExpectNear(Position(camera), QorVector::Subtract(target, QorVector::Scale(state.direction, 10.0)));
    EXPECT_NEAR(Position(camera).x, target.x, 1e-9);
    EXPECT_NEAR(std::abs(state.direction.z), 1.0, 1e-9);
    // Two rotations send two messages each.
    EXPECT_EQ(client.Ids().size(), 4u);
}

TEST_F(NavigationScene, CameraLookingStraightDownPansAndRotatesWithZAsUp) {
    QorWorldNode* camera = AddCamera(QorVector(0.0, 10.0, 0.0, 1.0), QorVector(0.0, 0.0, 0.0, 1.0));
    // The up vector (0, 1, 0) is useless when it is parallel to the direction, as their cross
    // product is zero. z replaces it then, while the second call, with a level direction, keeps y.
    EXPECT_EQ(QorViewNavigation::UpReference(QorVector(0.0, 1.0, 0.0), QorVector(0.0, -1.0, 0.0)).z, 1.0);
    EXPECT_EQ(QorViewNavigation::UpReference(QorVector(0.0, 1.0, 0.0), QorVector(0.0, 0.0, 1.0)).y, 1.0);
    ASSERT_TRUE(Navigator().Pan(100.0, 0.0, 100.0, 0.0));
    // d (0, -1, 0) × (0, 0, 1) = (-1, 0, 0): a finite move along x, none along the view axis.
    draw_compare::ExpectNear(Position(camera), QorVector(-1.0, 10.0, 0.0));
    // At 90 degrees per 300 pixels this is a turn of 9 degrees, which moves the target sideways by
    // about 10 * sin 9° = 1.56, well above the 0.1 asked for below.
    ASSERT_TRUE(Navigator().Rotate(0.0, 30.0, false));
    const QorVector target = TargetPosition(camera);
    EXPECT_TRUE(std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z));
    EXPECT_NEAR(QorVector::Subtract(target, Position(camera)).Length(), 10.0, 1e-9);
    EXPECT_GT(std::abs(target.z), 0.1);
}

TEST_F(NavigationScene, SpotlightNavigatesLikeACamera) {
    QorWorldNode* lamp = AddSpotlight(QorVector(0.0, 0.0, -10.0, 1.0), QorVector(0.0, 0.0, 0.0, 1.0));
    // Dragging right dollies forward just as dragging up does: (300 - 0) * 0.01 = 3 units along
    // +z.
    ASSERT_TRUE(Navigator().Zoom(300.0, 0.0));
    draw_compare::ExpectNear(Position(lamp), QorVector(0.0, 0.0, -7.0));
    draw_compare::ExpectNear(TargetPosition(lamp), QorVector(0.0, 0.0, 3.0));
}

TEST_F(NavigationScene, CameraWithoutTargetOrNodeIsLeftAlone) {
    QorWorldNode* camera = AddCamera(QorVector(0.0, 0.0, -10.0, 1.0), QorVector(0.0, 0.0, 0.0, 1.0), false);
    const QorViewState before = state;
    QorViewNavigation navigation = Navigator();
    // A camera without a target child can't be navigated: each call returns false before it moves
    // the node, changes the direction or sends a message.
    EXPECT_FALSE(navigation.Pan(10.0, 10.0, 10.0, 10.0));
    EXPECT_FALSE(navigation.Rotate(10.0, 10.0, true));
    EXPECT_FALSE(navigation.Zoom(10.0, 10.0));
    draw_compare::ExpectNear(Position(camera), QorVector(0.0, 0.0, -10.0));
    draw_compare::ExpectNear(state.direction, before.direction);
    // An id that matches no node is refused in the same way, and so is a navigator without a world
    // or editing record, which must not be dereferenced.
    state.cameraNodeId = 9999;
    EXPECT_FALSE(Navigator().Pan(10.0, 10.0, 10.0, 10.0));
    EXPECT_FALSE(QorViewNavigation(state, nullptr, nullptr, client, 400, 300).Zoom(1.0, 1.0));
    EXPECT_TRUE(client.messages.empty());
}
