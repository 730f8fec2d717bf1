/*
 * Answers a pick by breaking scene nodes into points and line segments and testing those against a
 * pixel or rectangle request. Control runs from PickNode through PickAll down the node tree, where
 * a node's resource decides which routine lays out its figures; these end in Point and Segment,
 * which store a hit with the depth and distance held by the request. The tests share one model
 * matrix: the surface, box and curve routines set it for a scope and pass points in their own
 * frame, while the camera and light routines run with none set. Strides and a screen box check
 * limit the work on large polygonal surfaces.
 */
#include "raster/QorNodePicking.h"

#include "core/QorBoundingBox.h"
#include "core/QorResourceManager.h"
#include "raster/QorHelperFigures.h"
#include "raster/QorNodeDisplay.h"
#include "raster/QorViewMath.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCamera.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorLight.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Half the light icon's bars, in pixels.
constexpr double kBarPixels = 8.0;

// The offset d is used at its full length, not normalised, so s = -1 and s = 1 give the two ends
// of a bar centred on p.
QorVector PointAlong(const QorVector& p, const QorVector& d, double s) {
    return QorVector(p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, 1.0);
}

// The tests take the points of one surface or curve in its own frame while it lives.
class ModelScope {
public:
    // Scopes must not nest on the same tests: the destructor sets null instead of the previous
    // matrix, so the end of an inner scope would leave the outer one without its matrix.
    ModelScope(QorPickTests& tests, const QorMatrix& m) : tests_(tests) { tests_.SetModel(&m); }
    ~ModelScope() { tests_.SetModel(nullptr); }
    ModelScope(const ModelScope&) = delete;
    ModelScope& operator=(const ModelScope&) = delete;

private:
    QorPickTests& tests_;
};

} // namespace

// The scene is kept by reference, so it has to outlive this object too, and changes to its fields
// count from the next pick on. The tests are bound here to the state and math of this moment, and
// both pointers are dereferenced unchecked.
QorNodePicking::QorNodePicking(const QorPickScene& scene) : scene_(scene), tests_(*scene.state, *scene.math) {}

int32_t QorNodePicking::Stride(int64_t count) {
    // The first threshold exceeded wins, so the rows must stay in descending order. 600 items are
    // all tested; 601 get stride 2, which leaves 301 tests; 5000 get stride 10, which leaves 500.
    // The result is at least 1, which the callers' loops need to advance.
    static constexpr struct {
        int64_t above;
        int32_t stride;
    } kSteps[] = {{100000, 200}, {25000, 50}, {12000, 30}, {4000, 10}, {2000, 5}, {600, 2}};
    for (const auto& step : kSteps)
        if (count > step.above)
            return step.stride;
    return 1;
}

QorPickRequest QorNodePicking::PointRequest(int32_t x, int32_t y) const {
    QorPickRequest request;
    // The radius and zoom are read at this moment, so a request belongs to the view it was made
    // in.
    request.InitPoint(scene_.math->ScreenToWorld(x, y), x, y, scene_.selectScale, scene_.state->zoom.x);
    return request;
}

QorWorldNode* QorNodePicking::PickNode(int32_t x, int32_t y, bool frontmost) {
    QorPickList list(QorPickList::kKeepBest);
    QorPickRequest request = PointRequest(x, y);
    PickAll(list, request);
    // The list holds untyped pointers and the cast below takes them for nodes. Point and Segment
    // add nothing else; the bridge and the modifier receive the same list and have to keep to that
    // as well.
    void* object = frontmost ? list.GetFrontmostObject() : list.GetNearestObject();
    return static_cast<QorWorldNode*>(object);
}

void QorNodePicking::PickAll(QorPickList& list, QorPickRequest& request) {
    // A true answer ends the pick even when the list is still empty; on false the tree is walked
    // with the same list and request.
    if (scene_.bridge != nullptr && scene_.bridge->PickElements(scene_.editorView, &list, &request))
        return;
    if (scene_.world != nullptr && scene_.world->GetRoot() != nullptr)
        PickNodeTree(list, request, *scene_.world->GetRoot());
}

const QorResource* QorNodePicking::FindResource(const QorWorldNode& node) const {
    const QorResource* resource = nullptr;
    // A camera or light node without such a resource falls through to the result of its stack,
    // like the other kinds of node.
    if (node.GetKind() == QorWorldNode::kKindCamera)
        resource = node.GetCameraResource();
    else if (node.GetKind() == QorWorldNode::kKindLight)
        resource = node.GetLightResource();
    if (resource == nullptr && scene_.resources != nullptr) {
        // No reference taken: picking runs on the main thread between scene changes.
        const int32_t id = node.GetStack().GetDisplayedResultId();
        // A negative id means that the stack displays nothing, so no lookup is made.
        resource = id >= 0 ? scene_.resources->Find(id, false) : nullptr;
    }
    return resource;
}

bool QorNodePicking::Selectable(int32_t kind) const {
    const QorDisplayFilter* filter = scene_.selectable;
    if (filter == nullptr)
        return true;
    switch (kind) {
    case QorResource::kCamera:
        return filter->cameras != 0;
    case QorResource::kLight:
        return filter->lights != 0;
    case QorResource::kObject:
        return filter->objects != 0;
    case QorResource::kCurves:
        return filter->curves != 0;
    // With a filter set, kinds it has no switch for are refused; without a filter they pass here
    // and are dropped by the switch in PickNodeTree.
    default:
        return false;
    }
}

void QorNodePicking::PickNodeTree(QorPickList& list, QorPickRequest& request, const QorWorldNode& node) {
    const int32_t mode = node.GetTargetMode();
    // Returning here cuts off the whole branch: the children of an invisible node, or of one with
    // another target mode, are not visited, and neither is a gizmo on it.
    if (!node.GetTransform().IsVisible() ||
        (mode != QorWorldNode::kTargetAlone && mode != QorWorldNode::kTargetComplex))
        return;
    const QorResource* resource = FindResource(node);
    // A kind that is not selectable loses only the node's own figures; its children and the gizmo
    // below are still tested.
    if (resource != nullptr && Selectable(resource->GetKind())) {
        switch (resource->GetKind()) {
        case QorResource::kCamera:
            PickCamera(list, request, node, *resource);
            break;
        case QorResource::kLight:
            PickLight(list, request, node, *resource);
            break;
        case QorResource::kObject:
            PickObject(list, request, node, *resource);
            break;
        case QorResource::kCurves:
            PickCurves(list, request, node, *resource);
            break;
        default:
            break;
        }
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (const QorWorldNode* child = node.GetChild(i))
            PickNodeTree(list, request, *child);
    // The gizmo is asked only at the node that owns the modifier's stack, recognised by its
    // address. It comes after the children and does not depend on the filter or on the node having
    // a resource.
    QorModifier* modifier = scene_.editingModifier;
    if (modifier != nullptr && modifier->GetStack() == &node.GetStack())
        modifier->PickElements(scene_.view, &list, &request);
}

// The point is read in the frame of the model matrix currently set. The node recorded is the one
// passed as hit, which for target figures is not the node whose resource is drawn. The result lets
// callers stop once a figure has answered.
bool QorNodePicking::Point(QorPickList& list, QorPickRequest& request, const QorWorldNode& hit, const QorVector& p) {
    if (!tests_.PickTestPoint(request, p))
        return false;
    // Depth and distance are those the successful test left in the request, so they are taken
    // before another test runs. The cast is needed because the list hands out mutable nodes; the
    // pick itself changes nothing through it.
    list.AddObject(const_cast<QorWorldNode*>(&hit), request.depth, request.distance);
    return true;
}

bool QorNodePicking::Segment(QorPickList& list, QorPickRequest& request, const QorWorldNode& hit, const QorVector& a,
                             const QorVector& b) {
    if (!tests_.PickTestSegment(request, a, b))
        return false;
    list.AddObject(const_cast<QorWorldNode*>(&hit), request.depth, request.distance);
    return true;
}

void QorNodePicking::PickCamera(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                                const QorResource& resource) {
    const auto* camera = dynamic_cast<const QorCamera*>(&resource);
    if (camera == nullptr)
        return;
    // The camera this view looks through is left out of the pick; other cameras stay pickable in
    // it.
    if (scene_.state->viewType == QorViewState::kTypeCamera && scene_.state->cameraNodeId == node.GetId())
        return;
    // Without its target the camera looks along +Z and its own node answers for the target's figures.
    const QorWorldNode* target = QorHelperFigures::Target(node);
    const QorWorldNode& aim = target != nullptr ? *target : node;
    const QorHelperFigures::CameraFigure f = QorHelperFigures::Camera(node, *camera);
    Point(list, request, node, f.position);
    // The focus point stands in only when the target point misses, so the pair adds at most one
    // candidate. The line to the target and the line to the focus follow the same pattern.
    if (!Point(list, request, aim, f.target))
        Point(list, request, aim, f.focus);
    if (!Segment(list, request, aim, f.position, f.target))
        Segment(list, request, aim, f.position, f.focus);
    // The rays to the corners and the up mark count as one figure: after the first hit the short
    // circuit skips the remaining tests, so at most one candidate is added for them.
    bool hit = false;
    for (const QorVector& c : f.corners)
        hit = hit || Segment(list, request, node, f.position, c);
    hit = hit || Segment(list, request, node, f.upFrom, f.upTo);
    // The rectangle's sides are a figure of their own.
    bool side = false;
    for (const auto& s : QorHelperFigures::kFrustumSides)
        side = side || Segment(list, request, node, f.corners[size_t(s[0])], f.corners[size_t(s[1])]);
}

void QorNodePicking::PickLight(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                               const QorResource& resource) {
    const auto* light = dynamic_cast<const QorLight*>(&resource);
    if (light == nullptr)
        return;
    // As with cameras, the spotlight whose view this is cannot be picked in it.
    if (scene_.state->viewType == QorViewState::kTypeSpotlight && scene_.state->lightNodeId == node.GetId())
        return;
    // Without its target the light shines along +Z and its own node answers for the target's figures.
    const QorWorldNode* target = QorHelperFigures::Target(node);
    const QorWorldNode& aim = target != nullptr ? *target : node;
    const int32_t type = light->GetType();
    // The other light types show no target, so both their target point and their target line are
    // skipped below.
    const bool aimed = type == QorLight::kTypeDirectional || type == QorLight::kTypeSpot || type == QorLight::kTypeSky;
    const QorHelperFigures::LightFigure f = QorHelperFigures::Light(node, *light);
    const QorVector& p = f.position;
    Point(list, request, node, p);
    if (aimed)
        Point(list, request, aim, f.target);
    // Each offset stands for 8 pixels on screen, and a bar runs from -1 to 1 times it, 16 pixels
    // in all. The vertical bar is tried only when the horizontal one misses.
    const QorVector h = scene_.math->ScreenDeltaToWorld(kBarPixels, 0.0);
    const QorVector v = scene_.math->ScreenDeltaToWorld(0.0, kBarPixels);
    if (!Segment(list, request, node, PointAlong(p, h, -1.0), PointAlong(p, h, 1.0)))
        Segment(list, request, node, PointAlong(p, v, -1.0), PointAlong(p, v, 1.0));
    if (aimed)
        Segment(list, request, aim, p, f.target);
    if (type != QorLight::kTypeSpot)
        return;
    // Each cone adds at most one candidate: its side lines are tried first, then the mark, then
    // the circle, and the first hit ends the search for that cone.
    for (const QorHelperFigures::Cone& cone : f.cones) {
        const auto& c = cone.circle;
        bool hit = false;
        // These indices need a circle of at least 25 points, so keep them in step with
        // kCirclePoints when it changes.
        for (int i : {0, 8, 16, 24})
            hit = hit || Segment(list, request, node, p, c[size_t(i)]);
        hit = hit || Segment(list, request, node, c[0], cone.mark);
        // The modulo joins the last point back to point 0 and so closes the circle.
        for (int i = 0; i < QorHelperFigures::kCirclePoints && !hit; ++i)
            hit = Segment(list, request, node, c[size_t(i)], c[size_t((i + 1) % QorHelperFigures::kCirclePoints)]);
    }
}

void QorNodePicking::PickObject(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                                const QorResource& resource) {
    const auto* object = dynamic_cast<const QorObject*>(&resource);
    if (object == nullptr)
        return;
    const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node.GetProperties());
    // A node without object properties, or with properties of another type, is treated as showing
    // everything.
    const int32_t display =
        properties != nullptr ? properties->displayType : int32_t(QorNodePropertiesObject::kDisplayAll);
    if (display == QorNodePropertiesObject::kDisplayHide)
        return;
    const QorMatrix m = QorNodeDisplay::ObjectMatrix(node);
    if (display == QorNodePropertiesObject::kDisplayObjectBox) {
        // The box is taken with the identity because m is applied later, through the model matrix
        // of the tests; passing m here would apply it twice.
        const QorBoundingBox box = object->GetBoundingBox(MatrixIdentity());
        if (box.IsValid())
            PickBoundingBox(list, request, node, box.GetMinimum(), box.GetMaximum(), m);
        return;
    }
    for (int i = 0; i < object->GetSurfaceCount(); ++i) {
        const QorSurface* surface = object->GetSurface(i);
        if (surface == nullptr)
            continue;
        const QorSurfaceInfo* info = surface->GetSurfaceInfo();
        // The node's display type puts all surfaces into boxes, the surface's own flag just that
        // one, so a single object can mix boxes and full figures. A boxed surface without a
        // bounding volume has nothing to pick.
        if (display == QorNodePropertiesObject::kDisplaySurfaceBoxes || (info != nullptr && info->IsDisplayAsBox())) {
            if (const QorBoundingVolume* volume = surface->GetBoundingVolume())
                PickBoundingBox(list, request, node, volume->GetMinimum(), volume->GetMaximum(), m);
        } else if (surface->GetKind() == QorSurface::kPolygonal) {
            PickPolygonalSurface(list, request, node, *surface, m);
        } else if (surface->GetKind() == QorSurface::kNURBS) {
            PickNURBSSurface(list, request, node, *surface, m);
        } else {
            // Surfaces of the remaining kinds are picked by their proxy points and segments.
            PickSurfacePoints(list, request, node, *surface, m);
        }
    }
}

void QorNodePicking::PickBoundingBox(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                                     const QorVector& minimum, const QorVector& maximum, const QorMatrix& m) {
    std::array<QorVector, 8> corners;
    // Bottom square 0-3, top square 4-7 above it.
    static constexpr int kSquare[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The low two bits of i choose x and z from the square, and i >= 4 chooses the upper y. Corner
    // 5 takes {1, 0} and becomes (maximum.x, maximum.y, minimum.z). The edge table below depends
    // on this order: its last four pairs join corner i to corner i + 4.
    for (int i = 0; i < 8; ++i) {
        const auto& s = kSquare[i & 3];
        corners[size_t(i)] =
            QorVector(s[0] ? maximum.x : minimum.x, i < 4 ? minimum.y : maximum.y, s[1] ? maximum.z : minimum.z, 1.0);
    }
    ModelScope model(tests_, m);
    for (const QorVector& c : corners)
        Point(list, request, node, c);
    static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
        Segment(list, request, node, corners[size_t(e[0])], corners[size_t(e[1])]);
}

// Projects the eight corners through m and compares their extent on screen with the request. The
// minimum and maximum must be in the frame that m starts from, the same one as the surface's
// points.
bool QorNodePicking::MayAnswer(const QorPickRequest& request, const QorVector& minimum, const QorVector& maximum,
                               const QorMatrix& m) const {
    int left = 0, top = 0, right = 0, bottom = 0, visible = 0;
    for (int i = 0; i < 8; ++i) {
        const QorVector corner(i & 1 ? maximum.x : minimum.x, i & 2 ? maximum.y : minimum.y,
                               i & 4 ? maximum.z : minimum.z, 1.0);
        const QorVector world = QorMatrix::Transform(m, corner);
        const auto s = scene_.math->WorldToScreen(world);
        // Behind the camera: (-1, -1), still part of the extent.
        if (scene_.math->WorldToView(world).w >= 0.5)
            ++visible;
        // The first corner seeds the extent; starting from the zeros above would always pull pixel
        // (0, 0) into it.
        if (i == 0) {
            left = right = s[0];
            top = bottom = s[1];
        }
        left = std::min(left, s[0]);
        right = std::max(right, s[0]);
        top = std::min(top, s[1]);
        bottom = std::max(bottom, s[1]);
    }
    --left;
    --top;
    ++right;
    ++bottom;
    // A rectangle may be dragged in any direction, so its sides are sorted first: x1 = 300 and x2
    // = 100 give 100 to 300. Rectangles that merely touch count as overlapping.
    if (request.mode == QorPickRequest::kRectangle) {
        const int rl = std::min(request.x1, request.x2), rr = std::max(request.x1, request.x2);
        const int rt = std::min(request.y1, request.y2), rb = std::max(request.y1, request.y2);
        return rl <= right && rr >= left && rt <= bottom && rb >= top;
    }
    // When only some corners lie in front of the camera, say 3 of 8, the others have no true
    // screen position and the extent proves nothing, so a point request goes on to the full test.
    // With 0 or 8 in front the extent alone decides.
    const bool inside =
        request.screenX >= left && request.screenX <= right && request.screenY >= top && request.screenY <= bottom;
    return inside || (visible != 0 && visible != 8);
}

void QorNodePicking::PickPolygonalSurface(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                                          const QorSurface& base, const QorMatrix& m) {
    const auto& surface = static_cast<const QorSurfacePolygonal&>(base);
    // The check is only a shortcut: a surface without a bounding volume skips it and is tested in
    // full.
    if (const QorBoundingVolume* volume = surface.GetBoundingVolume();
        volume != nullptr && !MayAnswer(request, volume->GetMinimum(), volume->GetMaximum(), m))
        return;
    const auto& vertices = surface.GetVertices();
    // Face edges are preferred; triangle edges serve only when the surface has none.
    const auto& edges = surface.GetFaceEdgeCount() > 0 ? surface.GetFaceEdges() : surface.GetTriangleEdges();
    ModelScope model(tests_, m);
    // Vertices and edges get separate strides: 3000 vertices are tested in steps of 5, 9000 edges
    // in steps of 10, which makes 600 points and 900 segments.
    const size_t vertexStride = size_t(Stride(int64_t(vertices.size())));
    for (size_t i = 0; i < vertices.size(); i += vertexStride)
        Point(list, request, node, vertices[i].position);
    const size_t edgeStride = size_t(Stride(int64_t(edges.size())));
    for (size_t i = 0; i < edges.size(); i += edgeStride) {
        const int32_t a = edges[i].vertices[0];
        const int32_t b = edges[i].vertices[1];
        // An edge that refers to a vertex outside the array is skipped, as the indices are used
        // unchecked below.
        if (a < 0 || b < 0 || size_t(a) >= vertices.size() || size_t(b) >= vertices.size())
            continue;
        Segment(list, request, node, vertices[size_t(a)].position, vertices[size_t(b)].position);
    }
}

void QorNodePicking::PickNURBSSurface(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                                      const QorSurface& base, const QorMatrix& m) {
    const auto& surface = static_cast<const QorSurfaceNURBS&>(base);
    for (int p = 0; p < surface.GetPatchCount(); ++p) {
        const QorNURBSPatch* patch = surface.GetPatch(p);
        // The patch must hold at least rows × columns samples, because the lambda below
        // dereferences each sample without a check. A patch that fails this is skipped and the
        // others are still tested.
        if (patch == nullptr || patch->GetRows() <= 0 || patch->GetColumns() <= 0 ||
            patch->GetSamplePoints().size() < size_t(patch->GetRows()) * size_t(patch->GetColumns()))
            continue;
        const int32_t rows = patch->GetRows();
        const int32_t columns = patch->GetColumns();
        ModelScope model(tests_, m);
        const auto at = [&](int32_t i, int32_t j) { return *patch->GetSamplePoint(i, j); };
        // Every sample is tested, with no stride and no box check. A patch of 4 rows and 5 columns
        // costs 20 points, 16 segments along the rows and 15 along the columns; the last row and
        // column are not joined back to the first.
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < columns; ++j)
                Point(list, request, node, at(i, j));
        for (int32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j + 1 < columns; ++j)
                Segment(list, request, node, at(i, j), at(i, j + 1));
        for (int32_t j = 0; j < columns; ++j)
            for (int32_t i = 0; i + 1 < rows; ++i)
                Segment(list, request, node, at(i, j), at(i + 1, j));
    }
}

void QorNodePicking::PickSurfacePoints(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                                       const QorSurface& surface, const QorMatrix& m) {
    const auto& points = surface.GetProxyPoints();
    ModelScope model(tests_, m);
    for (const QorVector& p : points)
        Point(list, request, node, p);
    // Segments index into the proxy points, so one with an index out of range is passed over.
    for (const QorPolyEdge& edge : surface.GetProxySegments()) {
        const int32_t a = edge.vertices[0];
        const int32_t b = edge.vertices[1];
        if (a < 0 || b < 0 || size_t(a) >= points.size() || size_t(b) >= points.size())
            continue;
        Segment(list, request, node, points[size_t(a)], points[size_t(b)]);
    }
}

void QorNodePicking::PickCurves(QorPickList& list, QorPickRequest& request, const QorWorldNode& node,
                                const QorResource& resource) {
    const auto* curves = dynamic_cast<const QorCurves*>(&resource);
    if (curves == nullptr)
        return;
    // Curves use the node's world matrix directly, not ObjectMatrix as objects do, so their
    // polylines are taken to be in the node's own frame in every case.
    ModelScope model(tests_, node.GetWorldMatrix());
    for (int i = 0; i < curves->GetCurveCount(); ++i) {
        const QorCurve* curve = curves->GetCurve(i);
        if (curve == nullptr)
            continue;
        const auto& line = curve->GetDisplayPolyline();
        // Holds a usable point only from the second step on, hence the k > 0 test. A line of n
        // points gives n - 1 segments, a single point none, and the end is joined to the start
        // only if the polyline repeats its first point.
        QorVector previous;
        for (size_t k = 0; k < line.size(); ++k) {
            const QorVector& p = line[k];
            Point(list, request, node, p);
            if (k > 0)
                Segment(list, request, node, previous, p);
            previous = p;
        }
    }
}
