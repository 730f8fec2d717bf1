#include "raster/QorNodeDisplay.h"
#include "raster/DrawCompare.h"

#include "QorRecordingPrimitives.h"
#include "core/QorConfigColorScheme.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorSoftwarePrimitives.h"
#include "raster/QorViewGrid.h"
#include "raster/QorViewMath.h"
#include "core/QorConfigRecords.h"
#include "core/QorResourceManager.h"
#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "shading/QorMaterial.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceSphere.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A unit cube object [0, 1]^3 on a node of its own.
struct CubeNode {
    QorWorld world{nullptr};
    QorViewState state;
    QorViewEye eye;
    QorColorScheme scheme;
    QorDisplayFilter filter;
    std::unique_ptr<QorViewMath> math;
    QorOverlayScene scene;
    QorWorldNode* node;
    QorNodePropertiesObject* properties = new QorNodePropertiesObject();
    std::unique_ptr<QorObject> object;

    CubeNode() {
        node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                properties);
        world.GetRoot()->AddChild(node);
        object = std::make_unique<QorObject>(nullptr, node->GetId());
        auto cube = mesh_test::MakeCube();
        cube->SetSurfaceInfoList(&node->GetSurfaceInfos());
        cube->SetSurfaceInfoId(node->GetSurfaceInfos().Add(new QorSurfaceInfo(nullptr, 1, "Cube")));
        object->AddSurface(cube.release());
        math = std::make_unique<QorViewMath>(state, 400, 300, eye);
        scene.state = &state;
        scene.math = math.get();
        scene.scheme = &scheme;
        scene.showFilter = &filter;
    }
    QorRecordingPrimitives Draw(int32_t highlight, bool commands = false) {
        QorRecordingPrimitives out;
        out.commands = commands;
        QorNodeDisplay::DrawObjectNode(out, scene, *node, *object, highlight);
        return out;
    }
    QorColor Selected() const { return scheme.GetColor(QorOverlayPass::kSelectedItem); }
};

} // namespace

TEST(QorNodeDisplay, DisplayTypesAndTheLargerSelectionBox) {
    CubeNode c;
    const struct {
        int32_t type;
        int32_t highlight;
        size_t lines;
    } cases[] = {
        {QorNodePropertiesObject::kDisplayHide, 1, 0},          // not even the selection box
        {QorNodePropertiesObject::kDisplayObjectBox, 0, 12},    // one box for the object
        {QorNodePropertiesObject::kDisplayObjectBox, 1, 24},    // and its selection box
        {QorNodePropertiesObject::kDisplaySurfaceBoxes, 0, 12}, // a box per surface
        {QorNodePropertiesObject::kDisplayAll, 0, 12},          // the cube's 12 edges
        {QorNodePropertiesObject::kDisplayAll, 1, 24},          // selection box, then the edges
    };
    for (const auto& k : cases) {
        c.properties->displayType = k.type;
        EXPECT_EQ(c.Draw(k.highlight).Of("lineWorld").size(), k.lines) << k.type << " " << k.highlight;
    }
    c.properties->displayType = QorNodePropertiesObject::kDisplayAll;
    const auto lines = c.Draw(1).Of("lineWorld");
    double lowest = 1;
    for (size_t i = 0; i < 12; ++i)
        lowest = std::min({lowest, lines[i].from.x, lines[i].to.x});
    EXPECT_NEAR(lowest, 0.5 - 0.5 * 1.05, 1e-12);
    EXPECT_DOUBLE_EQ(lines[0].size, 1.4);
}

TEST(QorNodeDisplay, SoftwareColoursPerHighlightState) {
    CubeNode c;
    const struct {
        int32_t highlight;
        bool selectedColour;
    } cases[] = {{0, false}, {2, true}, {3, false}, {QorNodeDisplay::kSurfacePageSelected, true}};
    for (const auto& k : cases) {
        const auto lines = c.Draw(k.highlight).Of("lineWorld");
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(draw_compare::SameRgb(lines.back().color, k.selectedColour ? c.Selected() : c.node->GetColor()))
            << k.highlight;
    }
}

TEST(QorNodeDisplay, NormalsGrowWithTheZoom) {
    CubeNode c;
    c.properties->displayNormals = 1;
    c.state.zoom = QorVector(0.5, 0.5, 0.5, 0);
    const auto out = c.Draw(0);
    EXPECT_EQ(out.Of("pointWorld").size(), 12u);
    const auto lines = out.Of("lineWorld");
    ASSERT_EQ(lines.size(), 12u + 12u);
    const auto& normal = lines[12];
    const double dx = normal.to.x - normal.from.x, dy = normal.to.y - normal.from.y, dz = normal.to.z - normal.from.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 16 * 0.5, 1e-9);
}

TEST(QorNodeDisplay, IsolationSwitches) {
    CubeNode c;
    QorOverlayIsolation& iso = c.scene.isolation;
    const struct {
        int32_t editor;
        int32_t editedNode; // 0 another node, 1 this one
        bool currentObject, nodesCurves;
        size_t lines; // with the node selected
    } cases[] = {
        {QorOverlayIsolation::kPolygonEditor, 0, true, false, 0},
        {QorOverlayIsolation::kNURBSEditor, 0, true, false, 0},
        {QorOverlayIsolation::kCurveEditor, 0, false, true, 0},
        {QorOverlayIsolation::kPolygonEditor, 0, false, false, 24},
        // The edited surface goes to the editor, and no selection box while it edits.
        {QorOverlayIsolation::kPolygonEditor, 1, true, false, 0},
    };
    for (const auto& k : cases) {
        iso.editorKind = k.editor;
        iso.editedNodeId = k.editedNode == 1 ? c.node->GetId() : c.node->GetId() + 100;
        iso.editedSurfaceId = c.object->GetSurface(0)->GetSurfaceInfo()->GetId();
        iso.showOnlyCurrentObject = k.currentObject;
        iso.showOnlyNodesCurves = k.nodesCurves;
        EXPECT_EQ(c.Draw(1).Of("lineWorld").size(), k.lines) << k.editor << " " << k.editedNode;
    }
}

TEST(QorNodeDisplay, ObjectMatrixFollowsTheOwnFrameFlag) {
    CubeNode c;
    c.node->GetTransform().SetTranslate(10, 0, 0, 1);
    c.node->UpdateTransform();
    const auto moved = c.Draw(0).Of("lineWorld");
    EXPECT_GE(std::min(moved[0].from.x, moved[0].to.x), 10);
    c.node->GetStack().SetOwnFrame(false);
    const auto still = c.Draw(0).Of("lineWorld");
    EXPECT_LE(std::max(still[0].from.x, still[0].to.x), 1);
    // The command path sets the matrix before the surface.
    c.node->GetStack().SetOwnFrame(true);
    const auto commands = c.Draw(0, true);
    ASSERT_FALSE(commands.Of("transform").empty());
    EXPECT_EQ(commands.Of("transform")[0].matrix.m[0][3], 10);
}

TEST(QorNodeDisplay, GroupBoxIsTurnedWithItsGroupAndSetsItsOwnTransform) {
    CubeNode c;
    c.node->GetTransform().SetRotate(0, 45, 0, 0);
    c.node->UpdateTransform();
    QorRecordingPrimitives out;
    out.commands = true;
    QorNodeDisplay::DrawGroupBox(out, *c.node, c.Selected());
    // Without a displayed result the subtree has no box.
    EXPECT_TRUE(out.calls.empty());
    const auto pairs =
        QorNodeDisplay::BoxEdges(QorVector(0, 0, 0, 1), QorVector(1, 1, 1, 1), 1.0, c.node->GetWorldMatrix());
    ASSERT_EQ(pairs.size(), 24u);
    // The first edge runs along the node's own x axis, turned 45 degrees about y.
    const double ex = pairs[1].x - pairs[0].x, ez = pairs[1].z - pairs[0].z;
    EXPECT_NEAR(std::fabs(ex), std::fabs(ez), 1e-12);
    EXPECT_NEAR(ex * ex + ez * ez, 1, 1e-12);
}

namespace {

class CubePass : public QorOverlayPass {
public:
    CubePass(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node, const QorResource& shown)
        : QorOverlayPass(out, scene), node_(node), shown_(shown) {}

protected:
    const QorResource* FindDisplayedResource(const QorWorldNode& node) const override {
        return &node == &node_ ? &shown_ : nullptr;
    }

private:
    const QorWorldNode& node_;
    const QorResource& shown_;
};

} // namespace

// The front view of the cube, moved by (0.25, 0.25), on a 400 × 300 software picture: grid lines and
// cube edges land on the pixels the view maths give (zoom 0.01: one unit is 100 pixels).
TEST(QorNodeDisplay, FrontViewPictureOfTheCube) {
    CubeNode c;
    QorStructGrid grid;
    c.scene.grid = &grid;
    c.scene.world = &c.world;
    c.filter.axis = 0;
    c.scheme.SetColor(QorViewGrid::kSubdivisionLines, 0, 0, 0, 1);
    c.scheme.SetColor(QorViewGrid::kPrimaryLines, 1, 0, 0, 1);
    c.scheme.SetColor(QorViewGrid::kAxisLines, 0, 0, 1, 1);
    c.node->SetColor(QorColor(0, 1, 0, 1));
    c.node->GetTransform().SetTranslate(0.25, 0.25, 0, 1);
    c.node->UpdateTransform();
    std::vector<uint32_t> pixels(400 * 300, 0u);
    QorSoftwarePrimitives out(pixels.data(), 400, 300, *c.math);
    bool tooLarge = false;
    CubePass(out, c.scene, *c.node, *c.object).DrawOverlays(tooLarge);
    const auto at = [&](int column, int rowFromBottom) { return pixels[size_t((299 - rowFromBottom) * 400 + column)]; };

    // The primary line at x = 0.5 (u = 300) straddles columns 299 and 300 at half coverage.
    EXPECT_EQ(at(299, 15), 0xFF7F0000u);
    EXPECT_EQ(at(300, 15), 0xFF7F0000u);
    EXPECT_EQ(at(301, 15), 0u);
    // The y axis line, 3 pixels wide around u = 200, over the primary line there.
    EXPECT_EQ(at(199, 15), 0xFF0000FEu);
    EXPECT_EQ(at(200, 15), 0xFF0000FEu);
    // The cube's top edge at v = 275 and its left edge at u = 225, 1.4 pixels wide: 0.7 of each of two
    // pixels. Front and back edges coincide, so each pixel is blended twice (177, then 230).
    EXPECT_EQ(at(253, 275), 0xFF00E600u);
    EXPECT_EQ(at(253, 274), 0xFF00E600u);
    EXPECT_EQ(at(253, 276), 0u);
    EXPECT_EQ(at(224, 205), 0xFF00E600u);
    EXPECT_EQ(at(225, 205), 0xFF00E600u);
    EXPECT_EQ(at(240, 205), 0u); // inside the cube: a wireframe
}

namespace {

// A 4 x 4 flat NURBS patch sampled at level 2 (7 x 7 samples, isoparms on rows and columns 0, 2, 4, 6)
// on the cube's node in place of the cube.
struct NURBSNode : CubeNode {
    QorResourceManager resources{nullptr};
    QorSurfaceInfo* info = nullptr;
    QorNURBSPatch* patch = nullptr;

    NURBSNode() {
        object = std::make_unique<QorObject>(nullptr, node->GetId());
        auto surface = std::make_unique<QorSurfaceNURBS>(nullptr);
        patch = nurbs_test::AddGridPatch(*surface, 4, 4, nurbs_test::FlatGrid, 3, 3, QorNURBSPatch::kClampedKnots,
                                         QorNURBSPatch::kClampedKnots, 2);
        info = new QorSurfaceInfo(nullptr, QorSurface::kNURBS, "Patch");
        surface->SetSurfaceInfoList(&node->GetSurfaceInfos());
        surface->SetSurfaceInfoId(node->GetSurfaceInfos().Add(info));
        object->AddSurface(surface.release());
        scene.resources = &resources;
    }
};

} // namespace

TEST(QorNodeDisplay, NURBSWireframeAndIsoparmsInTheMaterialColour) {
    NURBSNode c;
    auto* material = new QorMaterial();
    material->GetData()->displayColor = QorColor(0.25f, 0.5f, 0.75f, 1.0f);
    const int32_t materialId = c.resources.Add(material);
    c.info->SetMaterialId(materialId);
    c.node->SetColor(QorColor(1.0f, 0.0f, 0.0f, 1.0f));
    const QorColor edges = c.scheme.GetColor(10);

    // Isoparms alone by default: 4 columns × 6 lines down, 4 rows × 6 lines along, width 2, element 10.
    auto lines = c.Draw(QorOverlayPass::kPlain).Of("lineWorld");
    ASSERT_EQ(lines.size(), 48u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.size, 2.0);
        EXPECT_TRUE(draw_compare::SameRgb(l.color, edges));
    }
    // The first isoparm runs down column 0 from the patch's corner to the next sample; the node matrix
    // is the identity.
    EXPECT_EQ(lines[0].from.x, c.patch->GetSamplePoint(0, 0)->x);
    EXPECT_EQ(lines[0].to.x, c.patch->GetSamplePoint(1, 0)->x);
    EXPECT_EQ(lines[0].to.y, c.patch->GetSamplePoint(1, 0)->y);
    EXPECT_GT(lines[0].to.x, 0.0);
    // The first line along a row starts after the 4 columns' 24 lines, on row 0.
    EXPECT_EQ(lines[24].to.y, c.patch->GetSamplePoint(0, 1)->y);
    EXPECT_EQ(lines[24].to.x, 0.0);

    // The whole sample grid at width 1 in the material's display colour, before the isoparms.
    c.properties->displayWireframe = 1;
    lines = c.Draw(QorOverlayPass::kPlain).Of("lineWorld");
    ASSERT_EQ(lines.size(), 2u * 7u * 6u + 48u);
    EXPECT_EQ(lines[0].size, 1.0);
    EXPECT_TRUE(draw_compare::SameRgb(lines[0].color, material->GetData()->displayColor));
    EXPECT_EQ(lines.back().size, 2.0);

    // The node's colour when it asks for it, when the surface has no material and when the material is gone.
    const struct {
        uint8_t nodeColor;
        int32_t material;
    } fallbacks[] = {{1, materialId}, {0, -1}, {0, materialId + 100}};
    for (const auto& f : fallbacks) {
        c.properties->displayNodeColor = f.nodeColor;
        c.info->SetMaterialId(f.material);
        lines = c.Draw(QorOverlayPass::kPlain).Of("lineWorld");
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(draw_compare::SameRgb(lines[0].color, c.node->GetColor())) << int(f.nodeColor) << " " << f.material;
    }

    // Neither switch: nothing but the selection box; the command path leaves the surface to the drawing system.
    c.properties->displayWireframe = 0;
    c.properties->displayIsoparms = 0;
    EXPECT_EQ(c.Draw(QorOverlayPass::kSelected).Of("lineWorld").size(), 12u);
    c.properties->displayIsoparms = 1;
    EXPECT_TRUE(c.Draw(QorOverlayPass::kPlain, true).Of("lineWorld").empty());
}

TEST(QorNodeDisplay, AnalyticSurfaceShowsItsProxySegments) {
    CubeNode c;
    c.object = std::make_unique<QorObject>(nullptr, c.node->GetId());
    auto sphere = std::make_unique<QorSurfaceSphere>(nullptr);
    sphere->AllocatePointArrays(3, 3);
    sphere->GetProxyPoints() = {QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1)};
    // The last segment names a point the proxy does not hold: it is left out.
    const int32_t ends[3][2] = {{0, 1}, {1, 2}, {2, 7}};
    for (int i = 0; i < 3; ++i) {
        sphere->GetProxySegments()[size_t(i)].vertices[0] = ends[i][0];
        sphere->GetProxySegments()[size_t(i)].vertices[1] = ends[i][1];
    }
    c.object->AddSurface(sphere.release());
    c.node->GetTransform().SetTranslate(10, 0, 0, 1);
    c.node->UpdateTransform();

    const struct {
        int32_t highlight;
        int element; // 0: the node's colour
    } cases[] = {{0, 0}, {1, 10}, {2, 10}, {3, 0}, {QorNodeDisplay::kSurfacePageSelected, 11}};
    for (const auto& k : cases) {
        auto lines = c.Draw(k.highlight).Of("lineWorld");
        if (k.highlight == QorOverlayPass::kSelected) {
            ASSERT_EQ(lines.size(), 14u);
            lines.erase(lines.begin(), lines.begin() + 12); // the selection box comes first
        }
        ASSERT_EQ(lines.size(), 2u) << k.highlight;
        const QorColor want = k.element != 0 ? c.scheme.GetColor(k.element) : c.node->GetColor();
        for (const auto& l : lines) {
            EXPECT_EQ(l.size, 1.5);
            EXPECT_TRUE(draw_compare::SameRgb(l.color, want)) << k.highlight;
        }
        EXPECT_EQ(lines[1].from.x, 11.0); // moved by the node's matrix
        EXPECT_EQ(lines[1].to.y, 1.0);
    }

    // The command path: one list of both segments in the surface's own frame, neither on top nor see-through.
    const auto commands = c.Draw(QorOverlayPass::kPlain, true);
    ASSERT_EQ(commands.Of("lines").size(), 1u);
    const auto list = commands.Of("lines")[0];
    ASSERT_EQ(list.pairs.size(), 4u);
    EXPECT_EQ(list.pairs[2].x, 1.0);
    EXPECT_FALSE(list.onTop);
    EXPECT_FALSE(list.seeThrough);
    EXPECT_EQ(commands.calls.back().kind, "lines");
    EXPECT_EQ(commands.calls[commands.calls.size() - 2].kind, "transform");
}

namespace {

// A curves node moved to x = 10 holding one curve whose display polyline is (0,0,0) (1,0,0) (1,2,0), and
// an empty curve.
struct CurvesNode {
    CubeNode base;
    QorWorldNode* node;
    QorNodePropertiesCurves* properties = new QorNodePropertiesCurves();
    QorCurves curves{nullptr, -1};

    CurvesNode() {
        node = new QorWorldNode(&base.world, base.world.GetRoot(), QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf,
                                4, properties);
        base.world.GetRoot()->AddChild(node);
        node->GetTransform().SetTranslate(10, 0, 0, 1);
        node->UpdateTransform();
        auto* curve = new QorCurve();
        for (const QorVector& at : {QorVector(0, 0, 0, 1), QorVector(1, 2, 0, 1)}) {
            QorControlPoint point;
            point.SetPosition(at);
            curve->AddControlPoint(point);
        }
        curve->SetLengthTable({QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 2, 0, 1)}, {0, 0.5, 1},
                              {0, 1, 3});
        curves.AddCurve(curve);
        curves.AddCurve(new QorCurve());
    }
    QorRecordingPrimitives Draw(int32_t highlight, bool commands = false) {
        QorRecordingPrimitives out;
        out.commands = commands;
        QorNodeDisplay::DrawCurvesNode(out, base.scene, *node, curves, highlight);
        return out;
    }
};

} // namespace

TEST(QorNodeDisplay, CurvePolylinesAndTheirStartPoints) {
    CurvesNode c;
    const struct {
        int32_t highlight;
        bool selectedColour;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& k : cases) {
        const auto out = c.Draw(k.highlight);
        auto lines = out.Of("lineWorld");
        if (k.highlight == QorOverlayPass::kSelected) {
            ASSERT_EQ(lines.size(), 14u);
            lines.erase(lines.begin(), lines.begin() + 12); // the selection box comes first
        }
        ASSERT_EQ(lines.size(), 2u) << k.highlight;
        const QorColor want = k.selectedColour ? c.base.Selected() : c.node->GetColor();
        const auto points = out.Of("pointWorld");
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].size, 6.0);
        EXPECT_EQ(points[0].from.x, 10.0);
        EXPECT_TRUE(draw_compare::SameRgb(points[0].color, want));
        EXPECT_EQ(lines[0].size, 1.4);
        EXPECT_TRUE(draw_compare::SameRgb(lines[0].color, want)) << k.highlight;
        EXPECT_EQ(lines[1].from.x, 11.0);
        EXPECT_EQ(lines[1].to.y, 2.0);
    }

    // The command path: the node's transform, then the curves' cached mesh in their own frame, in the
    // node's colour or selected as the software path colours them.
    for (const auto& k : cases) {
        const auto commands = c.Draw(k.highlight, true);
        const auto meshes = commands.Of("curves");
        ASSERT_EQ(meshes.size(), 1u) << k.highlight;
        EXPECT_EQ(meshes[0].curves, &c.curves);
        EXPECT_TRUE(meshes[0].startPoints);
        EXPECT_EQ(meshes[0].selected, k.selectedColour) << k.highlight;
        EXPECT_TRUE(draw_compare::SameRgb(meshes[0].color, c.node->GetColor()));
        EXPECT_EQ(commands.calls[0].kind, "transform");
        EXPECT_EQ(commands.calls[0].matrix.m[0][3], 10);
        EXPECT_EQ(commands.calls.back().kind, "curves");
    }

    // The start points follow the node's option; the curve stays.
    c.properties->showStartingPoint = 0;
    EXPECT_TRUE(c.Draw(QorOverlayPass::kPlain).Of("pointWorld").empty());
    EXPECT_EQ(c.Draw(QorOverlayPass::kPlain).Of("lineWorld").size(), 2u);
    c.properties->showStartingPoint = 1;

    // "Don't Display (Hide)" keeps even the selection box away.
    c.properties->hidden = 1;
    EXPECT_TRUE(c.Draw(QorOverlayPass::kSelected).calls.empty());
    EXPECT_EQ(c.Draw(QorOverlayPass::kSelected, true).calls.size(), 1u); // only the transform
}

TEST(QorNodeDisplay, CurvesIsolation) {
    CurvesNode c;
    QorOverlayIsolation& iso = c.base.scene.isolation;
    const struct {
        int32_t editor;
        bool edited, currentObject, nodesCurves;
        size_t lines;
    } cases[] = {
        {QorOverlayIsolation::kPolygonEditor, false, true, false, 0},
        {QorOverlayIsolation::kNURBSEditor, false, true, false, 2}, // curves stay in the NURBS editor
        {QorOverlayIsolation::kCurveEditor, false, false, true, 0},
        {QorOverlayIsolation::kCurveEditor, false, false, false, 2},
        {QorOverlayIsolation::kCurveEditor, true, false, false, 0}, // the editor draws its own curves
    };
    for (const auto& k : cases) {
        iso.editorKind = k.editor;
        iso.editedNodeId = k.edited ? c.node->GetId() : c.node->GetId() + 100;
        iso.showOnlyCurrentObject = k.currentObject;
        iso.showOnlyNodesCurves = k.nodesCurves;
        EXPECT_EQ(c.Draw(QorOverlayPass::kPlain).Of("lineWorld").size(), k.lines) << k.editor << " " << k.edited;
    }
}

namespace {

// The open editor's bridge: counts the views it was asked to draw the edited elements into.
class DrawingBridge : public QorEditorBridge {
public:
    int draws = 0;
    void DrawInView(QorEditorView*) override { ++draws; }
};

} // namespace

TEST(QorNodeDisplay, TheEditedCurvesAndSurfaceAreTheEditorsToDraw) {
    CurvesNode c;
    DrawingBridge bridge;
    c.base.scene.bridge = &bridge;
    QorOverlayIsolation& iso = c.base.scene.isolation;
    iso.editorKind = QorOverlayIsolation::kCurveEditor;
    iso.editedNodeId = c.node->GetId();
    const auto commands = c.Draw(QorOverlayPass::kSelected, true);
    EXPECT_EQ(bridge.draws, 1);
    // With commands, the world transform the editor draws in; nothing of the node's own.
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_EQ(commands.calls[0].kind, "transform");
    EXPECT_EQ(commands.calls[0].matrix.m[0][3], 0.0);
    EXPECT_TRUE(c.Draw(QorOverlayPass::kPlain).calls.empty());
    EXPECT_EQ(bridge.draws, 2);
    // Another node's curves are the node's own again.
    iso.editedNodeId = c.node->GetId() + 1;
    EXPECT_FALSE(c.Draw(QorOverlayPass::kPlain).Of("lineWorld").empty());
    EXPECT_EQ(bridge.draws, 2);

    CubeNode cube;
    cube.scene.bridge = &bridge;
    cube.scene.isolation.editorKind = QorOverlayIsolation::kPolygonEditor;
    cube.scene.isolation.editedNodeId = cube.node->GetId();
    cube.scene.isolation.editedSurfaceId = cube.object->GetSurface(0)->GetSurfaceInfo()->GetId();
    cube.Draw(QorOverlayPass::kPlain);
    EXPECT_EQ(bridge.draws, 3);
}

TEST(QorNodeDisplay, SurfacePickedOnTheSurfacesPageIsHighlighted) {
    CubeNode c;
    c.object->GetSurface(0)->GetSurfaceInfo()->SetSelected(true);
    // The node is not selected: no selection box, the cube's edges in "Selected Item".
    auto lines = c.Draw(QorOverlayPass::kPlain).Of("lineWorld");
    ASSERT_EQ(lines.size(), 12u);
    for (const auto& l : lines)
        EXPECT_TRUE(draw_compare::SameRgb(l.color, c.Selected()));
    // Shown as a box, the surface keeps its node's state: the plain box in the node's colour.
    c.object->GetSurface(0)->GetSurfaceInfo()->SetDisplayAsBox(true);
    lines = c.Draw(QorOverlayPass::kPlain).Of("lineWorld");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_TRUE(draw_compare::SameRgb(lines[0].color, c.node->GetColor()));
}

// On the command path the walk itself appends each surface it decides to show: the material first (the
// node's, or its colour for a box), then the surface with its highlight and its box flag.
TEST(QorNodeDisplay, CommandPathAppendsTheShownSurfaces) {
    CubeNode c;
    c.object->GetSurface(0)->GetSurfaceInfo()->SetMaterialId(7);
    const QorSurface* cube = c.object->GetSurface(0);
    const QorSurface* whole = c.object->GetGenericSurface();
    const struct {
        const char* name;
        int32_t type;
        int32_t highlight;
        bool pagePicked;
        const char* material; // "material", "colorMaterial" or "" (no surface command)
        const QorSurface* surface;
        int32_t flags;
        bool box;
    } cases[] = {
        {"plain", QorNodePropertiesObject::kDisplayAll, 0, false, "material", cube, 0, false},
        {"selected", QorNodePropertiesObject::kDisplayAll, 1, false, "material", cube, 1, false},
        {"parent highlighted", QorNodePropertiesObject::kDisplayAll, 2, false, "material", cube, 2, false},
        {"picked on the surfaces page", QorNodePropertiesObject::kDisplayAll, 0, true, "material", cube, 4, false},
        {"a box per surface", QorNodePropertiesObject::kDisplaySurfaceBoxes, 1, false, "colorMaterial", cube, 1, true},
        {"one box for the object", QorNodePropertiesObject::kDisplayObjectBox, 0, false, "colorMaterial", whole, 0,
         true},
        {"hidden", QorNodePropertiesObject::kDisplayHide, 1, false, "", nullptr, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.properties->displayType = k.type;
        c.object->GetSurface(0)->GetSurfaceInfo()->SetSelected(k.pagePicked);
        const QorRecordingPrimitives out = c.Draw(k.highlight, true);
        const auto surfaces = out.Of("surface");
        if (k.surface == nullptr) {
            EXPECT_TRUE(surfaces.empty());
            EXPECT_TRUE(out.Of("material").empty() && out.Of("colorMaterial").empty());
            continue;
        }
        ASSERT_EQ(surfaces.size(), 1u);
        EXPECT_EQ(surfaces[0].surface, k.surface);
        EXPECT_EQ(surfaces[0].highlight, k.flags);
        EXPECT_EQ(surfaces[0].box, k.box);
        // The material comes right before its surface.
        ASSERT_GE(out.calls.size(), 2u);
        const auto at = std::find_if(out.calls.begin(), out.calls.end(),
                                     [](const QorRecordingPrimitives::Call& call) { return call.kind == "surface"; });
        ASSERT_NE(at, out.calls.begin());
        const auto& material = *(at - 1);
        EXPECT_EQ(material.kind, k.material);
        if (material.kind == "material") {
            EXPECT_EQ(material.nodeId, c.node->GetId());
            EXPECT_EQ(material.materialId, 7);
        } else {
            EXPECT_TRUE(draw_compare::SameRgb(material.color, c.node->GetColor()));
        }
    }
}

// The walk reads a node's surfaces and their records in one go for objects of up to 32 surfaces and
// one by one past that: either way every surface is appended once, in order, with its own record's
// material, and a surface whose record is gone draws in no material of another's.
TEST(QorNodeDisplay, EverySurfaceOfAnObjectComesWithItsOwnRecord) {
    for (const int count : {1, 6, 32, 33, 40}) {
        SCOPED_TRACE(count);
        CubeNode c;
        QorSurfaceInfoList& records = c.node->GetSurfaceInfos();
        std::vector<const QorSurface*> made{c.object->GetSurface(0)};
        c.object->GetSurface(0)->GetSurfaceInfo()->SetMaterialId(100);
        for (int i = 1; i < count; ++i) {
            auto cube = mesh_test::MakeCube();
            cube->SetSurfaceInfoList(&records);
            auto* record = new QorSurfaceInfo(nullptr, 1, "Cube");
            cube->SetSurfaceInfoId(records.Add(record));
            record->SetMaterialId(100 + i);
            made.push_back(cube.get());
            c.object->AddSurface(cube.release());
        }
        // The last surface names a record the list does not hold.
        c.object->GetSurface(count - 1)->SetSurfaceInfoId(9999);
        const QorRecordingPrimitives out = c.Draw(QorOverlayPass::kPlain, true);
        const auto surfaces = out.Of("surface");
        const auto materials = out.Of("material");
        ASSERT_EQ(surfaces.size(), size_t(count));
        ASSERT_EQ(materials.size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(surfaces[size_t(i)].surface, made[size_t(i)]);
            EXPECT_EQ(materials[size_t(i)].materialId, i == count - 1 ? -1 : 100 + i);
        }
    }
}
