/*
 * Feeds key and mouse events to a view's input, and calls the snapping arithmetic directly, then
 * reads the effect from the editing state, the selection, the node placements and the undo
 * history. The steps of a test share the fixture's input, host, state and global, so the order of
 * events matters: a drag is a press, some moves and a release, and its single undo step is looked
 * for after the release. Several tests set host.cursor before a press, and the press may change
 * it. One pixel is 0.01 units unless a test sets state.zoom.
 */
#include "PickTestSupport.h"

#include "core/QorConfigRecords.h"
#include "core/QorHistoryManager.h"
#include "raster/QorViewSnapping.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorTransformFinite.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using pick_test::PickFixture;

// The grid step is density divided by subdivisions: 1.0 and 10 give 0.1, 1.0 and 2 give 0.5. Mode
// 3 snaps, and mode 0 hands a movement through unchanged.
QorSnapSettings GridSnap(int32_t mode, double density, int32_t subdivisions) {
    QorSnapSettings settings;
    settings.pointMode = mode;
    settings.gridDensity = density;
    settings.gridSubdivisions = subdivisions;
    return settings;
}

} // namespace

TEST(QorViewSnapping, GridCarriesItsRemainder) {
    QorViewSnapping snapping;
    const QorSnapSettings settings = GridSnap(3, 1.0, 10);
    const std::array<bool, 3> free{true, true, true};
    const QorVector origin(0, 0, 0, 1);
    // 0.149 snaps to 0.1, and the 0.049 cut off waits in moveRemainder for the next step.
    QorVector d = snapping.SnapTranslation(settings, origin, QorVector(0.149, 0, 0, 0), free);
    EXPECT_NEAR(d.x, 0.1, 1e-12);
    EXPECT_NEAR(snapping.moveRemainder.x, 0.049, 1e-12);
    // 0.1 + 0.002 + 0.049 = 0.151 rounds to 0.2, one grid step on, and leaves -0.049. Without the
    // carried remainder a slow drag made of tiny steps would never leave its grid point.
    d = snapping.SnapTranslation(settings, QorVector(0.1, 0, 0, 1), QorVector(0.002, 0, 0, 0), free);
    EXPECT_NEAR(0.1 + d.x, 0.2, 1e-12);
    EXPECT_NEAR(snapping.moveRemainder.x, -0.049, 1e-12);
    // The returned movement has w 1 although the one passed in had w 0.
    EXPECT_EQ(d.w, 1.0);
}

TEST(QorViewSnapping, ExactHalfRoundsDownAndFixedAxesKeepTheirValue) {
    QorViewSnapping snapping;
    // Step 0.5 and a raw target of 0.25: exact in binary.
    const QorVector d = snapping.SnapTranslation(GridSnap(3, 1.0, 2), QorVector(0, 0, 0, 1),
                                                 QorVector(0.25, 0.75, 0.3, 0), {true, true, false});
    // With a step of 0.5, 0.25 is half a step and goes to 0, while 0.75 is one and a half steps
    // and goes to 0.5.
    EXPECT_EQ(d.x, 0.0);
    EXPECT_EQ(d.y, 0.5);
    // The z axis is not free, so 0.3 passes through off the grid and leaves no remainder.
    EXPECT_EQ(d.z, 0.3);
    EXPECT_EQ(snapping.moveRemainder.z, 0.0);
    QorViewSnapping none;
    EXPECT_EQ(
        none.SnapTranslation(GridSnap(0, 1.0, 2), QorVector(0, 0, 0, 1), QorVector(0.3, 0, 0, 0), {true, true, true}).x,
        0.3);
}

TEST(QorViewSnapping, AnglesStepAndCarry) {
    QorViewSnapping snapping;
    QorSnapSettings settings;
    settings.angleMode = 3;
    // Each row holds the angle returned and the remainder left after another 6 degrees. The step
    // is 15 degrees: totals of 6 and 12 are held back, and 18 gives 15 and keeps 3.
    const double expected[][2] = {{0, 6}, {0, 12}, {15, 3}};
    for (const auto& e : expected) {
        EXPECT_DOUBLE_EQ(snapping.SnapAngle(settings, 6.0), e[0]);
        EXPECT_DOUBLE_EQ(snapping.angleRemainder, e[1]);
    }
    // Toward zero for turns the other way.
    QorViewSnapping back;
    // -20 gives -15 and keeps -5; rounding down instead would give -30.
    EXPECT_DOUBLE_EQ(back.SnapAngle(settings, -20.0), -15.0);
    EXPECT_DOUBLE_EQ(back.angleRemainder, -5.0);
}

TEST(QorViewSnapping, ScaleStepsAndNeverDividesByZero) {
    QorSnapSettings settings;
    settings.scaleMode = 3;
    QorViewSnapping snapping;
    // Scale factors multiply, so the remainder is a quotient and not a difference: 1.26 / 1.3 is
    // about 0.969.
    EXPECT_NEAR(snapping.SnapScale(settings, 1.26), 1.3, 1e-12);
    EXPECT_NEAR(snapping.scaleRemainder, 1.26 / 1.3, 1e-12);
    // A total that would round to 0 keeps one step.
    QorViewSnapping tiny;
    const double f = tiny.SnapScale(settings, 0.02);
    // Rounded to 0, the factor would make the remainder 0.02 / 0 infinite. With one step kept it
    // is 0.02 / 0.1 = 0.2.
    EXPECT_NEAR(f, 0.1, 1e-12);
    EXPECT_TRUE(std::isfinite(tiny.scaleRemainder));
    settings.scaleTotal = 0.0;
    // No factor can bring a total of 0 to another size, so the neutral factor 1 comes back.
    EXPECT_EQ(tiny.SnapScale(settings, 2.0), 1.0);
}

TEST_F(PickFixture, KeysChooseToolsAxesAndClearTheSelection) {
    QorStructGlobal& editing = *global.GetEditingState();
    // The rows run in order on one editing state, and the Insert rows depend on that: from tool 0
    // Insert goes to 4, from 4 to 1, and from 1 back to 4.
    const struct {
        int32_t key;
        int32_t tool;
    } tools[] = {{'M', 1},
                 {'R', 2},
                 {'S', 3},
                 {'P', 4},
                 {'C', 0},
                 {QorViewInput::kKeyInsert, 4},
                 {QorViewInput::kKeyInsert, 1},
                 {QorViewInput::kKeyInsert, 4}};
    for (const auto& t : tools) {
        input.OnKeyDown(t.key, 1, 0);
        EXPECT_EQ(editing.GetTool(), t.tool) << t.key;
    }
    const struct {
        int32_t key;
        int32_t axis;
    } axes[] = {{'X', 0}, {'Y', 1}, {'Z', 2}, {'A', 3}};
    for (const auto& a : axes) {
        input.OnKeyDown(a.key, 1, 0);
        EXPECT_EQ(editing.GetAxisConstraint(), a.axis) << a.key;
    }
    QorWorldNode* node = Create("create polyCube", "Cube", 0, 0, 0);
    ASSERT_NE(node, nullptr);
    // The create command leaves its new node selected, which gives D something to clear.
    EXPECT_EQ(global.GetSelection().GetCount(), 1);
    input.OnKeyDown('D', 1, 0);
    EXPECT_EQ(global.GetSelection().GetCount(), 0);
    // Shift held turns the local axes off.
    input.OnKeyDown('Q', 1, QorViewInput::kShift);
    EXPECT_EQ(editing.localAxes, 0);
    // Letting go of the key without Shift brings the local axes back.
    input.OnKeyUp('Q', 1, 0);
    EXPECT_EQ(editing.localAxes, 1);
}

TEST_F(PickFixture, ClicksSelectToggleAndRectangleOnlyAdds) {
    QorWorldNode* a = Create("create polyCube", "A", -1.5, 0, 0);
    QorWorldNode* b = Create("create polyCube", "B", 1.5, 0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    global.GetSelection().Clear();
    global.GetEditingState()->SetTool(0);
    // The corner (0.5, 1) of A in the front view.
    const auto pa = Screen(QorVector(-0.5, 1, 0, 1));
    // The cubes reach 1 unit from their centres, so B's facing corner is at 1.5 - 1 = 0.5, which
    // is 100 pixels to the right of pa.
    const auto pb = Screen(QorVector(0.5, 1, 0, 1));
    input.OnLButtonDown(0, pa[0], pa[1]);
    input.OnLButtonUp(0, pa[0], pa[1]);
    EXPECT_TRUE(global.GetSelection().IsSelected(a->GetId()));
    // Ctrl is given both as the cursor value and as the event flag. The same click is made twice:
    // the first adds B, the second takes it out again.
    host.cursor = QorViewInput::kCursorCtrl;
    input.OnLButtonDown(QorViewInput::kCtrl, pb[0], pb[1]);
    input.OnLButtonUp(QorViewInput::kCtrl, pb[0], pb[1]);
    EXPECT_EQ(global.GetSelection().GetCount(), 2);
    input.OnLButtonDown(QorViewInput::kCtrl, pb[0], pb[1]);
    input.OnLButtonUp(QorViewInput::kCtrl, pb[0], pb[1]);
    EXPECT_FALSE(global.GetSelection().IsSelected(b->GetId()));
    host.cursor = 0;
    // This point meets neither cube, and a plain click on nothing clears the selection.
    input.OnLButtonDown(0, 200, 290);
    input.OnLButtonUp(0, 200, 290);
    EXPECT_EQ(global.GetSelection().GetCount(), 0);
    // The move tool's plain click keeps the selection.
    global.GetSelection().SelectOnly(b->GetId());
    global.GetEditingState()->SetTool(1);
    host.cursor = 5;
    input.OnLButtonDown(0, pa[0], pa[1]);
    input.OnLButtonUp(0, pa[0], pa[1]);
    EXPECT_TRUE(global.GetSelection().IsSelected(b->GetId()));
    EXPECT_EQ(global.GetSelection().GetCount(), 1);
    // A rectangle around A adds it and leaves B.
    input.SelectRectangle(pa[0] - 150, pa[1] - 20, pa[0] + 20, pa[1] + 150);
    // The right edge lies 20 pixels past pa while B starts 100 pixels past it, so B is still
    // selected because the rectangle only adds, not because it was hit.
    EXPECT_TRUE(global.GetSelection().IsSelected(a->GetId()));
    EXPECT_TRUE(global.GetSelection().IsSelected(b->GetId()));
}

TEST_F(PickFixture, DragOfThreeNodesIsOneUndoStep) {
    QorWorldNode* nodes[3];
    for (int i = 0; i < 3; ++i) {
        nodes[i] = Create("create polyCube", "N" + std::to_string(i), i * 3.0, 0, 0);
        ASSERT_NE(nodes[i], nullptr);
        // A different red for each node shows whether the undo gives every node its own values
        // back.
        nodes[i]->SetColor(QorColor(0.1f * i, 0.5f, 0.25f, 1.0f));
    }
    for (QorWorldNode* n : nodes)
        global.GetSelection().Add(n->GetId());
    global.GetEditingState()->SetTool(1);
    // Axis 2 is set for the Ctrl+Z below, which undoes at once only when the axis is already Z.
    // The drag moves the nodes along x all the same.
    global.GetEditingState()->SetAxisConstraint(2);
    const std::vector<uint8_t> before = Scene();
    const int undoCount = global.GetHistory().GetUndoCount();
    host.cursor = 5;
    input.OnLButtonDown(0, 100, 100);
    EXPECT_EQ(host.cursor, QorViewInput::kCursorMove);
    // The last move reaches (135, 85), where the button is released. Its 35 pixels are 0.35 units,
    // which takes the third node from x 6 to 6.35.
    for (int i = 1; i <= 5; ++i)
        input.OnMouseMove(0, 100 + 7 * i, 100 - 3 * i);
    input.OnLButtonUp(0, 135, 85);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undoCount + 1);
    for (QorWorldNode* n : nodes)
        EXPECT_EQ(n->GetWorldPosition().z, 0.0) << "a front view drag never moves along z";
    EXPECT_NEAR(nodes[2]->GetWorldPosition().x, 6.35, 1e-9);
    const std::vector<uint8_t> dragged = Scene();
    // If the drag had changed nothing, the comparison after the undo would pass without proving
    // anything.
    ASSERT_NE(dragged, before);
    // Ctrl+Z with the axis already on Z undoes at once.
    input.OnKeyDown('Z', 1, QorViewInput::kCtrl);
    EXPECT_EQ(Scene(), before);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(nodes[i]->GetColor().r, 0.1f * i);
    global.GetHistory().Redo();
    EXPECT_EQ(Scene(), dragged);
}

TEST_F(PickFixture, ASingleNodeRecordStaysReadable) {
    QorWorldNode* node = Create("create polyCube", "Solo", 0, 0, 0);
    ASSERT_NE(node, nullptr);
    node->SetColor(QorColor(0.3f, 0.2f, 0.1f, 1.0f));
    const std::vector<uint8_t> before = Scene();
    // The key command records the node before it changes. The move to x 4 is written straight to
    // the node, so the undo has to take x 0 and the colour from that record.
    ASSERT_TRUE(Run("key").done);
    node->GetTransform().SetTranslate(4, 0, 0, 0);
    node->UpdateTransform();
    global.GetHistory().Undo();
    EXPECT_EQ(node->GetWorldPosition().x, 0.0);
    EXPECT_FLOAT_EQ(node->GetColor().r, 0.3f);
}

TEST_F(PickFixture, RenderButtonsAndRegion) {
    const int w = host.width;
    // The render buttons are placed from the right edge, 15 pixels apart. The first two render at
    // once and are reported as 0 and 1; the third only arms the region, which is rendered as 2
    // when its drag is released.
    input.OnLButtonDown(0, w - 100, 10);
    input.OnLButtonDown(0, w - 85, 10);
    EXPECT_EQ(host.renders, (std::vector<int>{0, 1}));
    input.OnLButtonDown(0, w - 70, 10);
    EXPECT_EQ(host.interaction, QorViewInput::kRegionWaiting);
    // While a region is awaited, the next left press belongs to it: that press starts the region's
    // drag.
    EXPECT_TRUE(input.TakesLeftPressFirst(100));
    input.OnLButtonDown(0, 50, 50);
    EXPECT_EQ(host.interaction, QorViewInput::kRegionDragging);
    input.OnMouseMove(0, 80, 90);
    input.OnLButtonUp(0, 80, 90);
    EXPECT_EQ(host.renders.back(), 2);
    EXPECT_EQ(host.interaction, QorViewInput::kIdle);
    // The right button's menu, Shift for the secondary one.
    input.OnRButtonDown(0, 50, 50);
    EXPECT_EQ(host.interaction, QorViewInput::kMenuPending);
    // The press only leaves the menu pending. The Shift state passed with the release picks the
    // secondary menu, as the press had none.
    input.OnRButtonUp(QorViewInput::kShift, 50, 50);
    EXPECT_EQ(host.secondaryMenus, 1);
    EXPECT_EQ(host.interaction, QorViewInput::kIdle);
}

TEST_F(PickFixture, TheFirstCtrlZOnlyTurnsTheAxisToZ) {
    QorWorldNode* node = Create("create polyCube", "Once", 0, 0, 0);
    ASSERT_NE(node, nullptr);
    global.GetEditingState()->SetAxisConstraint(0);
    const int undoCount = global.GetHistory().GetUndoCount();
    // Z also chooses the Z axis, so with the axis on X the first press only moves the constraint.
    // The second finds it on Z already and undoes the creation of the node.
    input.OnKeyDown('Z', 1, QorViewInput::kCtrl);
    EXPECT_EQ(global.GetEditingState()->GetAxisConstraint(), 2);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undoCount);
    input.OnKeyDown('Z', 1, QorViewInput::kCtrl);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undoCount - 1);
}

TEST_F(PickFixture, GridSnappedFrontViewDragKeepsDepth) {
    // A depth of 0.37 is off the 0.1 grid, so any snapping of z would show as 0.4. Without
    // snapping, x would end at 0.03 + 24 * 0.01 = 0.27, off the grid as well.
    QorWorldNode* node = Create("create polyCube", "Deep", 0.03, 0.04, 0.37);
    ASSERT_NE(node, nullptr);
    global.GetSelection().SelectOnly(node->GetId());
    global.GetEditingState()->SetTool(1);
    global.GetEditingState()->SetSnapMode(3);
    host.cursor = 5;
    input.OnLButtonDown(0, 100, 100);
    for (int i = 1; i <= 6; ++i)
        input.OnMouseMove(0, 100 + 4 * i, 100 + 3 * i);
    input.OnLButtonUp(0, 124, 118);
    const QorVector& p = node->GetWorldPosition();
    EXPECT_EQ(p.z, 0.37);
    // x and y land on the 0.1 grid.
    EXPECT_NEAR(p.x * 10, std::round(p.x * 10), 1e-9);
    EXPECT_NEAR(p.y * 10, std::round(p.y * 10), 1e-9);
}

namespace {

// An open editor that either takes the move drags itself or leaves them to the view; it never
// consumes the pointer moves.
class DragBridge : public QorEditorBridge {
public:
    bool takesDrag = false;
    int dragStarts = 0;
    int moves = 0;
    // The answer holds for the whole drag: true hands it to the editor, false leaves it to the
    // view.
    bool OnViewToolDragStart(QorEditorView*, int32_t) override {
        ++dragStarts;
        return takesDrag;
    }
    // False means that the move is not consumed, so only the answer at the drag's start can keep
    // the view from moving the nodes.
    bool OnViewMouseMove(QorEditorView*, const QorViewEvent&, int32_t, int32_t, int32_t, int32_t) override {
        ++moves;
        return false;
    }
};

} // namespace

TEST_F(PickFixture, ManipulatorDragsWithAnEditorOpenAreOneUndoStepOrTheEditorsOwn) {
    QorWorldNode* a = Create("create polyCube", "A", 0, 0, 0);
    QorWorldNode* b = Create("create polyCube", "B", 2, 1, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    global.GetSelection().Add(a->GetId());
    global.GetSelection().Add(b->GetId());
    global.GetEditingState()->SetTool(1);
    global.GetEditingState()->SetAxisConstraint(3);
    DragBridge bridge;
    // The bridge reaches the input through its engine, which has to be set before the first press.
    QorViewInputEngine engine = Engine();
    engine.bridge = &bridge;
    input.SetEngine(engine);
    // The release is at the point of the fourth and last move, so a drag that is passed on adds 4
    // to bridge.moves.
    const auto drag = [&] {
        host.cursor = 5;
        input.OnLButtonDown(0, 100, 100);
        for (int i = 1; i <= 4; ++i)
            input.OnMouseMove(0, 100 + 10 * i, 100 + 5 * i);
        input.OnLButtonUp(0, 140, 120);
    };

    // The view drags the selection: one undo step puts both nodes back.
    const std::vector<uint8_t> before = Scene();
    const int undoCount = global.GetHistory().GetUndoCount();
    drag();
    EXPECT_EQ(bridge.dragStarts, 1);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undoCount + 1);
    EXPECT_NE(a->GetWorldPosition().x, 0.0);
    EXPECT_NE(b->GetWorldPosition().x, 2.0);
    global.GetHistory().Undo();
    EXPECT_EQ(Scene(), before);
    EXPECT_EQ(a->GetWorldPosition().x, 0.0);
    EXPECT_EQ(b->GetWorldPosition().y, 1.0);

    // The editor takes the drag: it records its own undo, so the view moves nothing and records none,
    // even though the editor leaves the pointer moves alone.
    bridge.takesDrag = true;
    // Reset so that the count below covers the second drag alone.
    bridge.moves = 0;
    // Read again because the undo above lowered the count.
    const int afterUndo = global.GetHistory().GetUndoCount();
    drag();
    EXPECT_EQ(bridge.dragStarts, 2);
    EXPECT_EQ(bridge.moves, 4);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), afterUndo);
    EXPECT_EQ(Scene(), before);

    // An editor that leaves the next drag: the view's again, with its undo step.
    bridge.takesDrag = false;
    // The editor's earlier answer is not remembered: the bridge is asked again at this drag's
    // start.
    drag();
    EXPECT_EQ(global.GetHistory().GetUndoCount(), afterUndo + 1);
    EXPECT_NE(a->GetWorldPosition().x, 0.0);
}

namespace {

// Translate, rotate, scale and pivot of a node's transformation, as the user reads them.
std::vector<double> Placement(const QorWorldNode& node) {
    const QorNodeXForm& xform = node.GetTransform();
    std::vector<double> values;
    // Each vector gives four values: translate is at 0 to 3, rotate at 4 to 7, scale at 8 to 11
    // and pivot at 12 to 15. The drag test below picks values by these positions, so the order has
    // to stay.
    for (const QorVector* v : {&xform.GetTranslate(), &xform.GetRotate(), &xform.GetScale(), &xform.GetPivot()})
        values.insert(values.end(), {v->x, v->y, v->z, v->w});
    return values;
}

struct FarDrag {
    const char* what;
    int32_t tool;
    // The dragged node (and a second one, "Near", at scale 1 beside it when set) is made near the
    // range of a double; the view's zoom makes one pixel that far.
    void (*place)(QorNodeXForm& xform);
    // World units per pixel: at 1e306 a step of 30 pixels is 3e307.
    double zoom;
    bool near;
};

} // namespace

// A node near the range of a double dragged further: every step whose result would not be finite is
// refused for the whole selection, so each node keeps the placement the last step taken gave it, the
// drag is one undo step of finite placements, and the scene saves after it, its undo and its redo.
TEST_F(PickFixture, ADragStepWhoseResultIsNotFiniteIsRefusedAndTheLastPlacementKept) {
    // The largest double is about 1.797e308. Move and pivot start at 1.2e308 and go 3e307 a step,
    // so 1.5e308 is taken and 1.8e308 is refused. The scale row overflows once the total factor
    // passes about 1.797.
    const FarDrag drags[] = {
        {"scale", 3, [](QorNodeXForm& x) { x.SetScale(1e308, 1.0, 1.0, 0.0); }, 0.01, true},
        {"move", 1, [](QorNodeXForm& x) { x.SetTranslate(1.2e308, 0.0, 0.0, 0.0); }, 1e306, false},
        // 5 degrees a step about the y axis through the origin: z grows past the range at about 33 degrees.
        {"rotate", 2, [](QorNodeXForm& x) { x.SetTranslate(1.3e308, 0.0, 1.3e308, 0.0); }, 0.01, true},
        {"pivot", 4, [](QorNodeXForm& x) { x.SetPivot(1.2e308, 0.0, 0.0, 1.0); }, 1e306, false},
    };
    QorStructGlobal& editing = *global.GetEditingState();
    for (const FarDrag& drag : drags) {
        SCOPED_TRACE(drag.what);
        QorWorldNode* far = Create("create polyCube", std::string("Far_") + drag.what, 0, 0, 0);
        ASSERT_NE(far, nullptr);
        drag.place(far->GetTransform());
        // The placement was written straight into the transformation, so its matrices and then the
        // node are brought up to date before the drag starts from them.
        far->GetTransform().UpdateMatrices();
        far->UpdateTransform();
        QorWorldNode* near = nullptr;
        if (drag.near) {
            near = Create("create polyCube", std::string("Near_") + drag.what, 3, 0, 0);
            ASSERT_NE(near, nullptr);
        }
        global.GetSelection().SelectOnly(far->GetId());
        if (near != nullptr)
            global.GetSelection().Add(near->GetId());
        editing.SetTool(drag.tool);
        editing.SetAxisConstraint(3);
        // The rotate row turns about this point, so its numbers hold only for a centre at the
        // origin.
        editing.transformCentre = QorVector(0.0, 0.0, 0.0, 1.0);
        state.zoom = QorVector(drag.zoom, drag.zoom, drag.zoom, 0.0);
        const std::vector<double> before = Placement(*far);
        const std::vector<double> nearBefore = near != nullptr ? Placement(*near) : std::vector<double>{};
        // Drops the create commands from the history, so the drag's own step is the one entry
        // counted below.
        global.GetHistory().Clear();

        // Ten steps of 30 pixels to the right.
        host.cursor = 5;
        input.OnLButtonDown(0, 100, 150);
        // Begins with the placement before the drag, which makes steps[i] the placement after move
        // i.
        std::vector<std::vector<double>> steps{before};
        for (int i = 1; i <= 10; ++i) {
            input.OnMouseMove(0, 100 + 30 * i, 150);
            steps.push_back(Placement(*far));
            EXPECT_TRUE(QorTransformFinite::IsSubtreeFinite(*far)) << "step " << i;
            if (near != nullptr) {
                EXPECT_TRUE(QorTransformFinite::IsSubtreeFinite(*near)) << "step " << i;
            }
        }
        input.OnLButtonUp(0, 400, 150);
        // Both ends are needed: a first step that changes the node shows that the drag works at
        // all, and two equal last steps show that it ran into the limit.
        EXPECT_NE(steps[1], before) << "the first step is taken";
        EXPECT_EQ(steps[10], steps[9]) << "the last step is refused";
        const std::vector<double> dragged = Placement(*far);
        if (near != nullptr) {
            // All or none: Near took the steps Far took and no more.
            const std::vector<double> nearDragged = Placement(*near);
            EXPECT_NE(nearDragged, nearBefore);
            if (drag.tool == 3) {
                // Near began at scale 1 and Far at 1e308, so Far's scale divided by 1e308 is the
                // total factor, and that has to be Near's scale.
                EXPECT_NEAR(nearDragged[8], dragged[8] / 1e308, 1e-9);
            } else {
                // Both nodes began unrotated, so a turn made by the whole selection leaves the
                // same rotate values in both.
                EXPECT_EQ(std::vector<double>(nearDragged.begin() + 4, nearDragged.begin() + 8),
                          std::vector<double>(dragged.begin() + 4, dragged.begin() + 8));
            }
        }
        EXPECT_EQ(global.GetHistory().GetUndoCount(), 1);
        EXPECT_TRUE(Run("saveas -file \"" + Path("dragged.yvf") + "\"").done);

        global.GetHistory().Undo();
        EXPECT_EQ(Placement(*far), before);
        if (near != nullptr) {
            EXPECT_EQ(Placement(*near), nearBefore);
        }
        EXPECT_TRUE(Run("saveas -file \"" + Path("undone.yvf") + "\"").done);
        // The redo has to bring back the last finite placement, not the one that the refused steps
        // were heading for.
        global.GetHistory().Redo();
        EXPECT_EQ(Placement(*far), dragged);
        EXPECT_TRUE(Run("saveas -file \"" + Path("redone.yvf") + "\"").done);
        global.GetSelection().Clear();
    }

    // The pivot tool with two nodes moves the shared centre alone: a step past the range is refused too.
    global.GetSelection().SelectOnly(global.GetWorld()->FindNodeByName(QorString("Far_scale"), false)->GetId());
    // The two nodes made for the scale row are still in the world and are found again by name.
    global.GetSelection().Add(global.GetWorld()->FindNodeByName(QorString("Near_scale"), false)->GetId());
    editing.SetTool(4);
    editing.transformCentre = QorVector(1.2e308, 0.0, 0.0, 1.0);
    state.zoom = QorVector(1e306, 1e306, 1e306, 0.0);
    host.cursor = 5;
    input.OnLButtonDown(0, 100, 150);
    input.OnMouseMove(0, 130, 150);
    // 30 pixels at 1e306 move the centre from 1.2e308 to 1.5e308. The next 30 would make 1.8e308,
    // past the largest double, so the centre keeps this value through the second move and the
    // release.
    EXPECT_DOUBLE_EQ(editing.transformCentre.x, 1.2e308 + 30 * 1e306);
    input.OnMouseMove(0, 160, 150);
    input.OnLButtonUp(0, 160, 150);
    EXPECT_DOUBLE_EQ(editing.transformCentre.x, 1.2e308 + 30 * 1e306);
}
