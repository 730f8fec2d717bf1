/*
 * Draws the tool gizmos, the selection brackets and the pivot marker over a view. DrawManipulators
 * chooses the source: the editor bridge with its stored centre, or the selection, whose mean pivot
 * it first writes to the shared transformCentre. Either way the tool becomes a kind, and
 * DrawManipulator turns kind, angles and axis into colours, an orientation and handle points.
 * Painter then sends these out as world-space commands or projects them and draws at once, so the
 * drawing code above it mostly need not care which path is active.
 */
#include "raster/QorManipulatorDisplay.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorGizmoShapes.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewMath.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorDisplayFilter.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// In degrees, the unit the rotation matrices take in DrawRings.
constexpr double kRingStep = 360.0 / QorManipulatorDisplay::kRingSamples;
constexpr double kLineWidth = 2.0;
constexpr double kArrowHead = 5.0;
constexpr double kCubeHead = 7.0;

QorVector OffsetPoint(const QorVector& p, const QorVector& d, double s) {
    return QorVector(p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, 1.0);
}

QorVector Unit(int i) {
    return QorVector(i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0, 0.0);
}

// Lines and heads between projected points, or line commands in the world.
class Painter {
public:
    Painter(QorViewPrimitives& out, const QorViewMath& math) : out_(out), math_(math) {}
    void Line(const QorVector& a, const QorVector& b, const QorColor& color) {
        if (out_.IsCommandPath()) {
            out_.AppendLineList({a, b}, color, false, true);
            return;
        }
        const QorVector na = math_.WorldToNormalized(a);
        const QorVector nb = math_.WorldToNormalized(b);
        out_.DrawLine(na.x, na.y, nb.x, nb.y, kLineWidth, false, color);
    }
    void Lines(const std::vector<QorVector>& pairs, const QorColor& color) {
        if (out_.IsCommandPath()) {
            if (!pairs.empty())
                out_.AppendLineList(pairs, color, false, true);
            return;
        }
        // Two consecutive points make one segment, so an unpaired last point is left out on this
        // path.
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            Line(pairs[i], pairs[i + 1], color);
    }
    void Head(const QorVector& p, double size, const QorColor& color) {
        const QorVector n = math_.WorldToNormalized(p);
        out_.DrawPoint(n.x, n.y, size, color);
    }
    // With commands a shaded see-through gizmo mesh lit from the viewer, otherwise a point of size.
    void Head(int32_t shape, const QorVector& p, const QorMatrix& orientation, double size, const QorColor& color) {
        if (out_.IsCommandPath())
            out_.AppendGizmoMesh(shape, p, orientation, math_.GetViewDirection(), color, true);
        else
            Head(p, size, color);
    }
    bool Commands() const { return out_.IsCommandPath(); }

private:
    QorViewPrimitives& out_;
    const QorViewMath& math_;
};

constexpr int32_t kConeShapes[3] = {QorGizmoShapes::kConeX, QorGizmoShapes::kConeY, QorGizmoShapes::kConeZ};

// The scale is uniform, so multiplying it onto an orientation resizes a head mesh without
// distorting it.
QorMatrix HeadScaling(double gizmoScale) {
    const double size = QorManipulatorDisplay::kHeadSize * gizmoScale;
    return MatrixScaling(size, size, size);
}

QorColor Scheme(const QorOverlayScene& scene, int element) {
    return scene.scheme != nullptr ? scene.scheme->GetColor(element) : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawRings(Painter& paint, const QorViewMath& math, const QorMatrix& r, const QorVector& p, double s,
               const QorManipulatorDisplay::Colors& colors) {
    const QorVector v = math.GetViewDirection();
    // The cross product needs an axis well away from the view direction. X serves until the view
    // comes within about 37 degrees of it (a cosine of 0.8), then Y takes over.
    const QorVector across =
        QorVector::Cross(v, std::abs(v.x) >= 0.8 ? QorViewMath::GetAxisY() : QorViewMath::GetAxisX()).Normalized();
    struct Sample {
        QorVector point;
        bool visible = true;
    };
    std::array<std::array<Sample, QorManipulatorDisplay::kRingSamples>, 4> rings;
    for (int i = 0; i < QorManipulatorDisplay::kRingSamples; ++i) {
        const double a = i * kRingStep;
        const QorMatrix turns[3] = {MatrixRotationX(a), MatrixRotationY(a), MatrixRotationZ(a)};
        // Each start vector must be perpendicular to the axis it turns about: Z for the X ring, X
        // for the Y and Z rings. A start on the axis itself would collapse its ring to a point.
        const QorVector starts[3] = {Unit(2), Unit(0), Unit(0)};
        for (int k = 0; k < 3; ++k) {
            // A fresh copy for each sample, because MultiplyInPlace changes its matrix and the
            // turns would otherwise pile up.
            QorMatrix t = r;
            t.MultiplyInPlace(turns[k]);
            const QorVector radial = QorMatrix::Transform(t, starts[k]);
            // The view direction runs from the viewer into the scene, so a sample on the near side
            // has a dot product of 0 or less. Looking along (0, 0, -1), the radial (0, 0, 1) gives
            // -1 and is shown, while (0, 0, -1) gives 1 and is hidden.
            rings[size_t(k)][size_t(i)] = {OffsetPoint(p, radial, s), QorVector::Dot(v, radial) <= 0.0};
        }
        // Turning a vector across the view about the view direction keeps this ring flat to the
        // viewer, so it needs no near-side test.
        const QorVector radial = QorMatrix::Transform(MatrixRotationAxis(v, a), across);
        rings[3][size_t(i)] = {OffsetPoint(p, radial, s), true};
    }
    const QorColor ringColors[4] = {colors.axes[0], colors.axes[1], colors.axes[2],
                                    QorManipulatorDisplay::ViewRingColor()};
    // The view ring first, then the halves of the axis rings that face the viewer.
    for (int k : {3, 0, 1, 2}) {
        std::vector<QorVector> pairs;
        const auto& ring = rings[size_t(k)];
        for (int i = 0; i < QorManipulatorDisplay::kRingSamples; ++i) {
            const Sample& a = ring[size_t(i)];
            // The remainder joins the last sample back to the first and closes the ring.
            const Sample& b = ring[size_t((i + 1) % QorManipulatorDisplay::kRingSamples)];
            // A segment with one end on the far side is dropped whole rather than clipped.
            if (a.visible && b.visible) {
                pairs.push_back(a.point);
                pairs.push_back(b.point);
            }
        }
        paint.Lines(pairs, ringColors[k]);
    }
}

} // namespace

namespace QorManipulatorDisplay {

// Constraints 0, 1 and 2 become codes 1, 2 and 3, which is why GetColors and PlaceHandles shift by
// one to reach an array index. Any other constraint, negative ones included, means all axes.
int32_t AxisCode(int32_t constraint) {
    return constraint >= 0 && constraint <= 2 ? constraint + 1 : kAxisAll;
}

int32_t KindForTool(int32_t tool, bool localAxes) {
    switch (tool) {
    case kToolMove:
        return localAxes ? kMoveLocal : kMoveWorld;
    case kToolRotate:
        return localAxes ? kRotateLocal : kRotateWorld;
    // Scaling runs along the object's own axes whatever localAxes says; DrawManipulators picks its
    // bracket colour to match.
    case kToolScale:
        return kScaleLocal;
    case kToolPivot:
        return localAxes ? kPivotLocal : kPivotWorld;
    default:
        return kNoKind;
    }
}

QorColor HighlightColor() {
    return QorColor(1.0f, 1.0f, 0.0f, 1.0f);
}
QorColor ViewRingColor() {
    return QorColor(0.5f, 0.5f, 0.5f, 1.0f);
}

// A single axis turns only its own handle yellow: code 2 changes axes[1] and leaves the centre
// magenta.
Colors GetColors(int32_t kind, int32_t axis, int32_t viewType) {
    Colors c{{QorColor(1.0f, 0.0f, 0.0f, 1.0f), QorColor(0.0f, 1.0f, 0.0f, 1.0f), QorColor(0.0f, 0.0f, 1.0f, 1.0f)},
             QorColor(1.0f, 0.0f, 1.0f, 1.0f)};
    if (axis >= kAxisX && axis <= kAxisZ)
        c.axes[size_t(axis - 1)] = HighlightColor();
    if (axis == kAxisAll) {
        c.centre = HighlightColor();
        // With all axes active, the scale kinds highlight all three handles in every view, but the
        // world move and pivot kinds do so only in the view types from front to side. Elsewhere
        // just the centre turns yellow and the handles keep red, green and blue.
        const bool axisView = viewType >= QorViewState::kTypeFront && viewType <= QorViewState::kTypeSide;
        if (kind == kScaleWorld || kind == kScaleLocal || ((kind == kPivotWorld || kind == kMoveWorld) && axisView))
            c.axes.fill(HighlightColor());
    }
    return c;
}

QorMatrix Orientation(const QorMatrix& m, const QorVector& angles, int32_t kind) {
    // The parity of the kind carries meaning: even kinds drop the angles and take their
    // orientation from m alone, odd kinds keep them. A new kind must be numbered to fit, here and
    // in DrawManipulator.
    const QorVector a = kind % 2 == 0 ? QorVector(0.0, 0.0, 0.0, 0.0) : angles;
    QorMatrix r = MatrixRotationX(a.x);
    r.MultiplyInPlace(MatrixRotationY(a.y));
    r.MultiplyInPlace(MatrixRotationZ(a.z));
    r.MultiplyInPlace(m);
    return r;
}

Handles PlaceHandles(const QorMatrix& m, const QorVector& p, const QorVector& angles, int32_t kind, int32_t axis,
                     double gizmoScale, double scaleFactor) {
    const QorMatrix r = Orientation(m, angles, kind);
    const bool scale = kind == kScaleWorld || kind == kScaleLocal;
    Handles h;
    h.centre = QorVector(p.x, p.y, p.z, 1.0);
    for (int i = 0; i < 3; ++i) {
        // Only the handles being scaled follow the scale factor. With gizmoScale 2, scaleFactor
        // 1.5 and axis code 1, the ends are offset by 3, 2 and 2 along their axes.
        const bool stretched = scale && (axis == kAxisAll || axis == i + 1);
        h.axes[size_t(i)] = QorMatrix::Transform(r, Unit(i));
        h.ends[size_t(i)] = OffsetPoint(h.centre, h.axes[size_t(i)], stretched ? gizmoScale * scaleFactor : gizmoScale);
    }
    return h;
}

// DrawManipulator calls this for every kind, and even kinds pass a zero vector, so the case
// without a direction is routine and must give a usable matrix.
QorMatrix DirectionTurn(const QorVector& a) {
    if (a.x * a.x + a.y * a.y + a.z * a.z == 0.0)
        return MatrixIdentity();
    return QorGizmoShapes::TurnOnto(Unit(0), a, Unit(1));
}

// The vector returned with the kind has two meanings: Euler angles for the move, rotate and scale
// kinds, but a world direction for the arrow and scale-direction kinds. DrawManipulator reads it
// according to the kind, so the two must be chosen together.
EditorManipulator ForEditorTool(int32_t tool, const QorEditorBridge& bridge, const QorVector& nodeAngles) {
    switch (tool) {
    case kToolMove:
    case kToolMoveMagnet:
        return {kMoveLocal, nodeAngles};
    case kToolRotate:
        return {kRotateLocal, nodeAngles};
    case kToolScale:
        return {kScaleLocal, nodeAngles};
    case kToolPivot:
        return {kPivotWorld, QorVector(0.0, 0.0, 0.0, 0.0)};
    case kToolMoveNormal:
    case kToolMoveNormalMagnet:
    case kToolExtrude:
    case kToolBevel:
        return {kArrowLocal, bridge.elementNormal};
    case kToolMoveTangent:
        return {kArrowLocal, bridge.tangent};
    case kToolScaleNormal:
    case kToolInset:
        return {kScaleDirectionLocal, bridge.elementNormal};
    default:
        return {kNoKind, QorVector(0.0, 0.0, 0.0, 0.0)};
    }
}

void DrawManipulator(QorViewPrimitives& out, const QorOverlayScene& scene, const QorMatrix& m, const QorVector& p,
                     const QorVector& angles, int32_t kind, int32_t axis, double scaleFactor) {
    // This relies on the kinds being numbered with kPivotWorld first and kRotateLocal last; a kind
    // outside that range draws nothing.
    if (kind < kPivotWorld || kind > kRotateLocal)
        return;
    const QorViewMath& math = *scene.math;
    const Colors colors = GetColors(kind, axis, scene.state->viewType);
    // Orientation applies the same rule itself, but the single-direction kinds use this vector
    // directly as a direction.
    const QorVector a = kind % 2 == 0 ? QorVector(0.0, 0.0, 0.0, 0.0) : angles;
    const double s = math.GetGizmoScale();
    const QorMatrix r = Orientation(m, a, kind);
    // The handle points are already in world space, so the commands that follow need an identity
    // transform in force.
    if (out.IsCommandPath())
        out.AppendTransform(MatrixIdentity());
    Painter paint(out, math);
    const QorVector centre(p.x, p.y, p.z, 1.0);
    // The heads of the three-axis kinds turn with the gizmo; the single-direction kinds turn +X onto A.
    const QorMatrix rm = QorMatrix::Multiply(r, HeadScaling(s));
    const QorMatrix q = QorMatrix::Multiply(DirectionTurn(a), HeadScaling(s));
    switch (kind) {
    case kPivotWorld:
    case kPivotLocal:
    case kMoveWorld:
    case kMoveLocal: {
        const bool move = kind == kMoveWorld || kind == kMoveLocal;
        // The factor of 1 keeps the three handles equal in length. The pivot kinds share these
        // lines with the move kinds but get no heads.
        const Handles h = PlaceHandles(m, centre, a, kind, axis, s, 1.0);
        // Commands take each axis with its head; the picture draws the lines under the heads.
        for (int i = 0; i < 3; ++i) {
            paint.Line(centre, h.ends[size_t(i)], colors.axes[size_t(i)]);
            if (move && paint.Commands())
                paint.Head(kConeShapes[i], h.ends[size_t(i)], rm, kArrowHead, colors.axes[size_t(i)]);
        }
        if (move && !paint.Commands())
            for (int i = 0; i < 3; ++i)
                paint.Head(h.ends[size_t(i)], kArrowHead, colors.axes[size_t(i)]);
        break;
    }
    case kArrowWorld:
    case kArrowLocal: {
        // The direction is not normalized here, so the arrow is its length times s: a unit vector
        // gives exactly s.
        const QorVector t = OffsetPoint(centre, a, s);
        paint.Line(centre, t, HighlightColor());
        paint.Head(QorGizmoShapes::kConeX, t, q, kArrowHead, HighlightColor());
        break;
    }
    case kScaleDirectionWorld:
    case kScaleDirectionLocal: {
        // The far box moves with the drag: for a unit direction, s = 2 and a factor of 1.5 put it
        // 3 units from the centre.
        const QorVector t = OffsetPoint(centre, a, s * scaleFactor);
        if (paint.Commands()) {
            paint.Head(QorGizmoShapes::kBox, centre, q, kCubeHead, colors.centre);
            paint.Line(centre, t, HighlightColor());
            paint.Head(QorGizmoShapes::kBox, t, q, kCubeHead, HighlightColor());
            break;
        }
        paint.Line(centre, t, HighlightColor());
        paint.Head(centre, kCubeHead, colors.centre);
        paint.Head(t, kCubeHead, colors.axes[0]);
        break;
    }
    case kScaleWorld:
    case kScaleLocal: {
        const Handles h = PlaceHandles(m, centre, a, kind, axis, s, scaleFactor);
        if (paint.Commands()) {
            paint.Head(QorGizmoShapes::kBox, centre, rm, kCubeHead, colors.centre);
            for (int i = 0; i < 3; ++i) {
                paint.Line(centre, h.ends[size_t(i)], colors.axes[size_t(i)]);
                paint.Head(QorGizmoShapes::kBox, h.ends[size_t(i)], rm, kCubeHead, colors.axes[size_t(i)]);
            }
            break;
        }
        for (int i = 0; i < 3; ++i)
            paint.Line(centre, h.ends[size_t(i)], colors.axes[size_t(i)]);
        paint.Head(centre, kCubeHead, colors.centre);
        for (int i = 0; i < 3; ++i)
            paint.Head(h.ends[size_t(i)], kCubeHead, colors.axes[size_t(i)]);
        break;
    }
    // After the range check this takes the rotate kinds, which have no case of their own. Neither
    // the scale factor nor the head matrices play a part in the rings.
    default:
        DrawRings(paint, math, r, centre, s, colors);
        break;
    }
}

void DrawSelectionBrackets(QorViewPrimitives& out, const QorOverlayScene& scene, const QorVector& q,
                           const QorColor& color) {
    const QorViewMath& math = *scene.math;
    const QorVector n = math.WorldToNormalized(q);
    if (n.w == 0.0)
        return;
    // The size starts in pixels and is added after projection, so the brackets keep their size on
    // the screen however far away the node is.
    const QorVector half = math.ViewToNormalized(kBracketPixels, kBracketPixels);
    const double sx = half.x;
    const double sy = half.y;
    if (out.IsCommandPath())
        out.AppendTransform(MatrixIdentity());
    // Lower left, upper left, lower right, upper right; each arm points into the square.
    for (const double hx : {-1.0, 1.0})
        for (const double vy : {-1.0, 1.0}) {
            const double x = n.x + hx * sx;
            const double y = n.y + vy * sy;
            // Each arm stops halfway between its corner and the centre line. With n.x = 0.5 and sx
            // = 0.1, the left corner is at 0.4 and its arm ends at 0.45.
            out.DrawLine(x, y, n.x + hx * sx / 2.0, y, 1.0, false, color);
            out.DrawLine(x, y, x, n.y + vy * sy / 2.0, 1.0, false, color);
        }
}

void DrawPivotMarker(QorViewPrimitives& out, const QorOverlayScene& scene, const QorVector& p) {
    if (out.IsCommandPath())
        out.AppendTransform(MatrixIdentity());
    const QorViewMath& math = *scene.math;
    // Converting a pixel step to world units ties the marker's size to the screen rather than to
    // the scene. Each line runs from p - d to p + d, so it is two steps long.
    const QorVector d1 = math.ScreenDeltaToWorld(kPivotPixels, 0.0);
    const QorVector d2 = math.ScreenDeltaToWorld(0.0, kPivotPixels);
    const QorVector d3(0.0, 0.0, d1.x, 0.0);
    const QorColor color = Scheme(scene, kPivotPoint);
    for (const QorVector* d : {&d1, &d2, &d3})
        out.DrawLineWorld(OffsetPoint(p, *d, -1.0), OffsetPoint(p, *d, 1.0), 3.0, false, color);
}

void DrawManipulators(QorViewPrimitives& out, const QorOverlayScene& scene, QorStructGlobal& editing) {
    const int32_t axis = AxisCode(editing.GetAxisConstraint());
    const QorSelectionManager* selection = scene.selection;
    const QorWorld* world = scene.world;
    const QorEditorBridge* bridge = scene.bridge;
    if (bridge != nullptr && bridge->manipulator == 1) {
        // The editor's manipulator sits on the stored pivot point: no brackets, no centre update.
        const QorWorldNode* node = world != nullptr ? world->FindNode(bridge->nodeId) : nullptr;
        // If the bridge's node is not found, the gizmo is left out, but the pivot marker below can
        // still appear.
        if (node != nullptr) {
            // World alignment works by zeroing the angles, not by changing the kind: a local kind
            // with zero angles lines up with the world axes.
            const QorVector angles =
                bridge->worldAligned != 0 ? QorVector(0.0, 0.0, 0.0, 0.0) : MatrixToEulerAngles(node->GetWorldMatrix());
            const EditorManipulator chosen = ForEditorTool(editing.GetTool(), *bridge, angles);
            if (chosen.kind != kNoKind)
                DrawManipulator(out, scene, MatrixIdentity(), editing.transformCentre, chosen.angles, chosen.kind, axis,
                                editing.scaleFactor);
        }
        if (scene.showFilter != nullptr && scene.showFilter->pivots != 0)
            DrawPivotMarker(out, scene, editing.transformCentre);
        return;
    }
    if (selection == nullptr || world == nullptr || selection->GetCount() == 0)
        return;
    QorVector sum(0.0, 0.0, 0.0, 0.0);
    // Selected ids may have no node, so the mean divides by the nodes found. Pivots at x = 2 and 6
    // plus one id without a node give 8 / 2 = 4, not 8 / 3.
    int found = 0;
    for (int i = 0; i < selection->GetCount(); ++i)
        if (const QorWorldNode* node = world->FindNode(selection->GetAt(i))) {
            sum.AddTo(node->GetWorldPivot());
            ++found;
        }
    if (found == 0)
        return;
    // Drawing updates shared editing state here. A locked pivot keeps the stored centre, and the
    // gizmo and marker below then use that instead of the mean.
    if (editing.pivotLock == 0)
        editing.transformCentre = QorVector(sum.x / found, sum.y / found, sum.z / found, 1.0);
    const bool local = editing.localAxes == 1;
    const int32_t tool = editing.GetTool();
    const QorColor bracket = Scheme(scene, local || tool == kToolScale ? kObjectModifiers : kWorldModifiers);
    // Brackets sit at each node's world position, not its pivot. A hidden node gets none, though
    // its pivot still counted towards the centre.
    for (int i = 0; i < selection->GetCount(); ++i) {
        const QorWorldNode* node = world->FindNode(selection->GetAt(i));
        if (node != nullptr && node->GetTransform().IsVisible())
            DrawSelectionBrackets(out, scene, node->GetWorldPosition(), bracket);
    }
    // Several nodes share no single orientation, so the angles stay zero unless exactly one is
    // selected, and the local kinds then line up with the world axes.
    QorVector angles(0.0, 0.0, 0.0, 0.0);
    if (selection->GetCount() == 1)
        if (const QorWorldNode* node = world->FindNode(selection->GetAt(0)))
            angles = MatrixToEulerAngles(node->GetWorldMatrix());
    // A tool without a gizmo skips only this step; the brackets are already drawn and the pivot
    // marker still follows.
    const int32_t kind = KindForTool(tool, local);
    if (kind != kNoKind)
        DrawManipulator(out, scene, MatrixIdentity(), editing.transformCentre, angles, kind, axis, editing.scaleFactor);
    if (scene.showFilter != nullptr && scene.showFilter->pivots != 0)
        DrawPivotMarker(out, scene, editing.transformCentre);
}

} // namespace QorManipulatorDisplay
