/*
 * Checks which nodes an overlay pass draws, in what order and with which highlight state.
 * RecordingPass replaces the pass's resource lookup and drawing hooks with log entries, and
 * LoggingPrimitives adds the plain lines to the same vector, so one list shows the order of both.
 * OverlayScene builds a small tree and ties view, filter and selection to the scene; a test
 * changes these, calls Run and compares the node entries or the full log. The last test uses a
 * plain QorOverlayPass and looks at the recorded primitives instead.
 */
#include "raster/QorOverlayPass.h"

#include "QorRecordingPrimitives.h"
#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "modifiers/ModifierTestSupport.h"
#include "raster/QorViewMath.h"
#include "scene/QorCurves.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Logs the pass's node drawings by node name and highlight, and the primitives by kind, in one list.
class LoggingPrimitives : public QorRecordingPrimitives {
public:
    explicit LoggingPrimitives(std::vector<std::string>& log) : log_(log) {}
    void DrawLine(double x0, double y0, double x1, double y1, double width, bool dotted,
                  const QorColor& color) override {
        // The entry is added before the base class records the call, so a line shows up both in
        // the shared log and in the recorder's own calls.
        log_.push_back("line");
        QorRecordingPrimitives::DrawLine(x0, y0, x1, y1, width, dotted, color);
    }
    void DrawLineWorld(const QorVector& from, const QorVector& to, double width, bool dotted,
                       const QorColor& color) override {
        log_.push_back("lineWorld");
        QorRecordingPrimitives::DrawLineWorld(from, to, width, dotted, color);
    }

private:
    // Held by reference and shared with the pass: the vector must outlive both, and separate
    // vectors would lose the order between lines and nodes.
    std::vector<std::string>& log_;
};

// Overrides the hooks only, so the walk through the tree, the filtering and the choice of
// highlight state under test remain those of QorOverlayPass.
class RecordingPass : public QorOverlayPass {
public:
    RecordingPass(QorViewPrimitives& out, const QorOverlayScene& scene, std::vector<std::string>& log)
        : QorOverlayPass(out, scene), log_(log) {}
    // Resources by node id, filled in before DrawOverlays; a node without an entry counts as
    // showing nothing.
    std::map<int32_t, const QorResource*> displayed;

protected:
    const QorResource* FindDisplayedResource(const QorWorldNode& node) const override {
        const auto found = displayed.find(node.GetId());
        return found != displayed.end() ? found->second : nullptr;
    }
    // The group hook receives no highlight state, so the 1 in "group:G:1" is a fixed value and
    // proves nothing about highlighting.
    void DrawGroupBox(const QorWorldNode& node) override { Log("group", node, 1); }
    void DrawObjectNode(const QorWorldNode& node, const QorResource&, int32_t s) override { Log("object", node, s); }
    void DrawCurvesNode(const QorWorldNode& node, const QorResource&, int32_t s) override { Log("curves", node, s); }
    void DrawCameraHelper(const QorWorldNode& node, const QorResource*, int32_t s) override { Log("camera", node, s); }
    void DrawLightHelper(const QorWorldNode& node, const QorResource*, int32_t s) override { Log("light", node, s); }
    void DrawManipulators() override { log_.push_back("manipulators"); }
    void DrawGizmos(const QorWorldNode& node, QorModifier&) override { Log("gizmo", node, 0); }

private:
    // Builds entries of the form what:name:state, so a call for node A with state 2 becomes
    // "object:A:2".
    void Log(const char* what, const QorWorldNode& node, int32_t s) {
        log_.push_back(std::string(what) + ":" + node.GetName().ToStdString() + ":" + std::to_string(s));
    }
    std::vector<std::string>& log_;
};

// root ─ Group (G) ─ Object (A)
//      ├ Camera (C, Complex) ─ target (T)
//      ├ Object (P)
//      └ Curves (K)
struct OverlayScene {
    QorWorld world{nullptr};
    QorSelectionManager selection;
    QorViewState state;
    QorViewEye eye;
    QorDisplayFilter filter;
    QorStructGrid grid;
    QorColorScheme scheme;
    std::unique_ptr<QorViewMath> math;
    // Holds plain pointers to the members around it, so a test can change the filter, state or
    // selection between two runs without wiring the scene again.
    QorOverlayScene scene;
    QorObject object{nullptr, -1};
    QorCurves curves{nullptr, -1};
    QorWorldNode *group, *a, *camera, *target, *plain, *curvesNode;
    std::vector<std::string> log;

    OverlayScene() {
        QorWorldNode* root = world.GetRoot();
        group = Add(root, "G", QorWorldNode::kKindGroup);
        a = Add(group, "A", QorWorldNode::kKindObject);
        camera = Add(root, "C", QorWorldNode::kKindCamera);
        camera->SetTargetMode(QorWorldNode::kTargetComplex);
        target = Add(camera, "T", QorWorldNode::kKindHelper);
        target->SetTargetMode(QorWorldNode::kTargetTarget);
        plain = Add(root, "P", QorWorldNode::kKindObject);
        curvesNode = Add(root, "K", QorWorldNode::kKindCurves);
        math = std::make_unique<QorViewMath>(state, 400, 300, eye);
        scene.state = &state;
        scene.math = math.get();
        scene.showFilter = &filter;
        scene.grid = &grid;
        scene.scheme = &scheme;
        scene.world = &world;
        scene.selection = &selection;
    }
    // The new node goes to its parent through AddChild, and the order of these calls in the
    // constructor is the order the tests expect among siblings: G, C, P, K.
    QorWorldNode* Add(QorWorldNode* parent, const char* name, int32_t kind) {
        auto* node = new QorWorldNode(&world, parent, kind, QorWorldNode::kRoleLeaf, 3, new QorNodeProperties());
        node->SetName(name);
        parent->AddChild(node);
        return node;
    }
    std::vector<std::string> Run(bool commands = false) {
        // Starts each run with an empty log, so a test can call Run repeatedly; afterwards the log
        // still holds the full list, lines included.
        log.clear();
        LoggingPrimitives out(log);
        out.commands = commands;
        RecordingPass pass(out, scene, log);
        // The target gets a resource on purpose: only then does its absence from the log show that
        // the pass skips it.
        for (QorWorldNode* node : {a, plain, target})
            pass.displayed[node->GetId()] = &object;
        pass.displayed[curvesNode->GetId()] = &curves;
        bool tooLarge = false;
        pass.DrawOverlays(tooLarge);
        std::vector<std::string> nodes;
        // Leaves the lines out of the result, so the expected lists do not depend on how many
        // lines the grid and tripod take.
        for (const std::string& entry : log)
            if (entry != "line" && entry != "lineWorld")
                nodes.push_back(entry);
        return nodes;
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST(QorOverlayPass, GridAndTripodThenNodesInTreeOrderThenManipulators) {
    OverlayScene s;
    const Strings nodes = s.Run();
    // The group has no entry here because it is not selected; its child A is drawn all the same.
    EXPECT_EQ(nodes, (Strings{"object:A:0", "camera:C:0", "object:P:0", "curves:K:0", "manipulators"}));
    ASSERT_FALSE(s.log.empty());
    EXPECT_EQ(s.log.front(), "line"); // the grid comes first
    EXPECT_EQ(s.log.back(), "manipulators");
    // A target node never shows its own resource.
    for (const std::string& entry : s.log)
        EXPECT_EQ(entry.find(":T:"), std::string::npos);
}

TEST(QorOverlayPass, HighlightStates) {
    OverlayScene s;
    s.selection.Add(s.group->GetId());
    s.selection.Add(s.target->GetId());
    s.selection.Add(s.plain->GetId());
    // A selected group draws its box and passes state 2 down; a selected target gives its camera 3.
    EXPECT_EQ(s.Run(), (Strings{"group:G:1", "object:A:2", "camera:C:3", "object:P:1", "curves:K:0", "manipulators"}));
    s.selection.Add(s.camera->GetId());
    // Index 2 is the camera, after the group's box at 0 and object A at 1. The target is still
    // selected, so states 1 and 3 compete here.
    EXPECT_EQ(s.Run()[2], "camera:C:1"); // selected beats target selected
}

TEST(QorOverlayPass, HiddenNodeHidesItsSubtreeAndItsGizmo) {
    OverlayScene s;
    modifier_test::RecordingDeformer onGroup(&s.group->GetStack(), nullptr, 0);
    // Makes the group's modifier the edited one. Its gizmo is expected after the group's child A
    // and before the next sibling C.
    s.scene.editingModifier = &onGroup;
    EXPECT_EQ(s.Run(), (Strings{"object:A:0", "gizmo:G:0", "camera:C:0", "object:P:0", "curves:K:0", "manipulators"}));
    // A is selected and the group's modifier is still being edited, so the second run shows that
    // hiding the group overrides both.
    s.selection.Add(s.a->GetId());
    s.group->GetTransform().SetVisible(false);
    EXPECT_EQ(s.Run(), (Strings{"camera:C:0", "object:P:0", "curves:K:0", "manipulators"}));
}

TEST(QorOverlayPass, ShowFilterGatesEachKind) {
    OverlayScene s;
    // Selecting the curves shows that a highlight does not bring back a kind that the filter has
    // switched off.
    s.selection.Add(s.curvesNode->GetId());
    s.filter.curves = 0;
    s.filter.cameras = 0;
    EXPECT_EQ(s.Run(), (Strings{"object:A:0", "object:P:0", "manipulators"}));
    s.filter.objects = 0;
    s.filter.grid = 0;
    s.filter.axis = 0;
    EXPECT_EQ(s.log.size(), s.Run().size()); // nothing but the node drawings: no grid, no tripod
    s.filter.axis = 1;
    s.state.viewType = QorViewState::kTypeNone; // never a grid
    s.filter.grid = 1;
    s.Run();
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "line"), 11); // the corner tripod alone
}

TEST(QorOverlayPass, CameraViewWithoutItsCameraDrawsNothing) {
    OverlayScene s;
    s.state.viewType = QorViewState::kTypeCamera;
    // No node is expected to have this id. The full log is checked as well, since Run's result
    // would not reveal a grid drawn without a camera.
    s.state.cameraNodeId = 9999;
    EXPECT_TRUE(s.Run().empty());
    EXPECT_TRUE(s.log.empty());
    s.state.cameraNodeId = s.camera->GetId();
    // The camera can be found again but is hidden, which has to leave out the nodes and
    // manipulators just the same.
    s.camera->GetTransform().SetVisible(false);
    EXPECT_TRUE(s.Run().empty());
}

TEST(QorOverlayPass, GizmoOnTheCommandPathFollowsAnIdentityTransform) {
    OverlayScene s;
    // Without grid and tripod lines the recorder's call count can be compared with exactly one
    // below.
    s.filter.grid = 0;
    s.filter.axis = 0;
    modifier_test::RecordingDeformer onPlain(&s.plain->GetStack(), nullptr, 0);
    s.scene.editingModifier = &onPlain;
    LoggingPrimitives out(s.log);
    out.commands = true;
    // The plain pass is used because RecordingPass would log the gizmo instead of running the real
    // DrawGizmos.
    QorOverlayPass pass(out, s.scene);
    bool tooLarge = false;
    pass.DrawOverlays(tooLarge);
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_EQ(out.calls[0].kind, "transform");
    EXPECT_EQ(out.calls[0].matrix.m[3][3], 1);
}
