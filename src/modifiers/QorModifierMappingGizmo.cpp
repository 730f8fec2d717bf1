// The Mapping modifier's gizmo: wire lines showing the projection's shape and extent, and small
// markers at its centre, axis ends and corners, placed by the helper node. Drawn only, never
// picked: the user moves the gizmo by transforming the helper node.

#include "modifiers/QorModifierMapping.h"

#include "modifiers/QorDrawCommands.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// One turn in radians; with kRingPoints at 32, neighbouring ring points are 1/32 of it apart.
constexpr double kFullCircle = 6.283185307179586;

QorDrawColor Darkened(QorDrawColor color, float factor) {
    return {color.r * factor, color.g * factor, color.b * factor, color.a};
}

constexpr QorDrawColor kX{1.0f, 0.0f, 0.0f, 1.0f};
constexpr QorDrawColor kY{0.0f, 1.0f, 0.0f, 1.0f};
constexpr QorDrawColor kZ{0.0f, 0.0f, 1.0f, 1.0f};

// Points in gizmo space, line groups over them and markers, in drawing order.
struct Shape {
    // Segments and markers name points by index, not by address, so the list may grow while the
    // shape is built and DrawGizmoTo can swap in transformed points at the same positions.
    struct Group {
        QorDrawColor color;
        std::vector<std::pair<int, int>> segments;
    };
    struct Marker {
        int point;
        int32_t shape;
        QorDrawColor color;
    };
    std::vector<QorVector> points;
    std::vector<Group> groups;
    std::vector<Marker> markers;

    int Add(double x, double y, double z) {
        points.emplace_back(x, y, z, 1.0);
        return static_cast<int>(points.size()) - 1;
    }
    // A closed loop of the ring's points.
    void AddRing(QorDrawColor color, int first, int count) {
        // Expects the ring's points to lie one after another from first; with a count of 32 the
        // last segment joins first + 31 back to first.
        Group group{color, {}};
        for (int i = 0; i < count; ++i)
            group.segments.emplace_back(first + i, first + (i + 1) % count);
        groups.push_back(std::move(group));
    }
};

// The six axis ends in the order +X, -X, +Y, -Y, +Z, -Z with their marker colours.
const QorDrawColor kAxisColors[6] = {kX, Darkened(kX, 0.5f), kY, Darkened(kY, 0.5f), kZ, Darkened(kZ, 0.5f)};

// Builds the shape in gizmo space, before the helper's transform, from the full extents along X, Y
// and Z. Each known type adds its points and line groups, then its markers, and DrawGizmoTo draws
// from the result; an empty point list means there is nothing to draw.
Shape BuildShape(int32_t type, double L, double W, double D) {
    using Mapping = QorModifierMapping;
    Shape s;
    const int o = s.Add(0, 0, 0);
    // Halves put the gizmo evenly around the origin: length 2 reaches from -1 to 1, where the
    // plane projection's u goes from 0 to 1.
    const double hl = L / 2, hw = W / 2, hd = D / 2;
    switch (type) {
    case Mapping::kTypePlane: {
        // This order must match the first four entries of kAxisColors, as the markers pair the two
        // by index.
        const int ends[4] = {s.Add(hl, 0, 0), s.Add(-hl, 0, 0), s.Add(0, hw, 0), s.Add(0, -hw, 0)};
        // The corners run around the rectangle, so joining each to the next, with the index
        // wrapping at 4, gives the outline and no diagonals.
        const int corners[4] = {s.Add(hl, hw, 0), s.Add(-hl, hw, 0), s.Add(-hl, -hw, 0), s.Add(hl, -hw, 0)};
        Shape::Group lines{Mapping::kLineColor, {}};
        for (int end : ends)
            lines.segments.emplace_back(o, end);
        for (int i = 0; i < 4; ++i)
            lines.segments.emplace_back(corners[i], corners[(i + 1) % 4]);
        s.groups.push_back(std::move(lines));
        s.markers.push_back({o, Mapping::kShapeSphere, Mapping::kCentreColor});
        for (int i = 0; i < 4; ++i)
            s.markers.push_back({ends[i], Mapping::kShapeSphere, kAxisColors[i]});
        for (int corner : corners)
            s.markers.push_back({corner, Mapping::kShapeCube, Mapping::kCornerColor});
        break;
    }
    case Mapping::kTypeSphere:
    case Mapping::kTypeCylinder: {
        const int ends[6] = {s.Add(hl, 0, 0),  s.Add(-hl, 0, 0), s.Add(0, hw, 0),
                             s.Add(0, -hw, 0), s.Add(0, 0, hd),  s.Add(0, 0, -hd)};
        Shape::Group lines{Mapping::kLineColor, {}};
        for (int end : ends)
            lines.segments.emplace_back(o, end);
        std::vector<int> verticalEnds;
        if (type == Mapping::kTypeCylinder) {
            const double feet[4][2] = {{hl, 0}, {0, hw}, {-hl, 0}, {0, -hw}};
            for (const auto& foot : feet) {
                const int bottom = s.Add(foot[0], foot[1], -hd);
                const int top = s.Add(foot[0], foot[1], hd);
                lines.segments.emplace_back(bottom, top);
                verticalEnds.push_back(bottom);
                verticalEnds.push_back(top);
            }
        }
        s.groups.push_back(std::move(lines));
        const int n = Mapping::kRingPoints;
        if (type == Mapping::kTypeSphere) {
            // Each ring takes the colour of the axis it goes around: ring 0 lies in the YZ plane
            // and is red.
            const QorDrawColor colors[3] = {Darkened(kX, 0.8f), Darkened(kY, 0.8f), Darkened(kZ, 0.8f)};
            for (int ring = 0; ring < 3; ++ring) {
                // Taken before the ring's points are added, since AddRing needs the index where
                // their unbroken run starts.
                const int first = static_cast<int>(s.points.size());
                for (int i = 0; i < n; ++i) {
                    // The angle stops one step short of a full turn, so no point repeats the
                    // first; at i = 8 of 32 it is a quarter turn and ring 0 meets the +Y end.
                    const double t = i * kFullCircle / n;
                    if (ring == 0)
                        s.Add(0, hw * std::sin(t), hd * std::cos(t));
                    else if (ring == 1)
                        s.Add(hl * std::sin(t), 0, hd * std::cos(t));
                    else
                        s.Add(hl * std::sin(t), hw * std::cos(t), 0);
                }
                s.AddRing(colors[ring], first, n);
            }
        } else {
            for (double z : {hd, -hd}) {
                const int first = static_cast<int>(s.points.size());
                for (int i = 0; i < n; ++i) {
                    const double t = i * kFullCircle / n;
                    s.Add(hl * std::sin(t), hw * std::cos(t), z);
                }
                s.AddRing(Mapping::kLineColor, first, n);
            }
        }
        s.markers.push_back({o, Mapping::kShapeSphere, Mapping::kCentreColor});
        for (int i = 0; i < 6; ++i)
            s.markers.push_back({ends[i], Mapping::kShapeCube, kAxisColors[i]});
        for (int end : verticalEnds)
            s.markers.push_back({end, Mapping::kShapeCube, Mapping::kCornerColor});
        break;
    }
    case Mapping::kTypeCube:
    case Mapping::kTypeXYZ: {
        // The box stands on the gizmo's XY plane, from z = 0 up to the height; the negative Z end
        // is the origin itself.
        const int ends[6] = {s.Add(hl, 0, 0), s.Add(-hl, 0, 0), s.Add(0, hw, 0), s.Add(0, -hw, 0), s.Add(0, 0, D), o};
        // Entries 0 to 3 are the foot and 4 to 7 the top, with 4 + i straight above i.
        int corners[8];
        const double xy[4][2] = {{hl, hw}, {-hl, hw}, {-hl, -hw}, {hl, -hw}};
        for (int i = 0; i < 4; ++i) {
            corners[i] = s.Add(xy[i][0], xy[i][1], 0);
            corners[4 + i] = s.Add(xy[i][0], xy[i][1], D);
        }
        Shape::Group axes{Mapping::kLineColor, {}};
        // Stops before the sixth end, which is the origin and would give a line of no length.
        for (int i = 0; i < 5; ++i)
            axes.segments.emplace_back(o, ends[i]);
        s.groups.push_back(std::move(axes));
        // Twelve edges: four around the foot, four uprights and four around the top.
        Shape::Group box{Mapping::kLineColor, {}};
        for (int i = 0; i < 4; ++i)
            box.segments.emplace_back(corners[i], corners[(i + 1) % 4]);
        for (int i = 0; i < 4; ++i)
            box.segments.emplace_back(corners[i], corners[4 + i]);
        for (int i = 0; i < 4; ++i)
            box.segments.emplace_back(corners[4 + i], corners[4 + (i + 1) % 4]);
        s.groups.push_back(std::move(box));
        // The sixth end is the origin, so that point gets the dark Z colour and there is no
        // separate centre marker.
        for (int i = 0; i < 6; ++i)
            s.markers.push_back({ends[i], Mapping::kShapeSphere, kAxisColors[i]});
        for (int corner : corners)
            s.markers.push_back({corner, Mapping::kShapeCube, Mapping::kCornerColor});
        break;
    }
    default:
        // Takes out the origin added above, so DrawGizmoTo sees an empty list and stops.
        s.points.clear();
        break;
    }
    return s;
}

} // namespace

bool QorModifierMapping::DrawGizmo(CQorEditView* view) {
    if (QorDrawSink* sink = QorDrawSink::ForView(view))
        DrawGizmoTo(*sink);
    return true;
}

bool QorModifierMapping::DrawGizmoTo(QorDrawSink& sink) const {
    const Shape shape = BuildShape(type_, length_, width_, height_);
    if (shape.points.empty())
        return true;
    const QorVector viewDirection = sink.GetViewDirection();
    // Sizes the markers alone, so the lines keep the real extent; a gizmo scale of 10 gives 0.7.
    const double g = kMarkerScale * sink.GetGizmoScale();
    const QorMatrix helper = GetHelperMatrix();
    QorMatrix markerMatrix = QorMatrix::Multiply(helper, MatrixScaling(g, g, g));
    QorMatrix lineMatrix = helper;
    // With the end result shown the geometry is drawn where the node's world matrix puts it, so
    // the gizmo goes there too (a child node's gizmo sits on its geometry).
    const QorModifierStack* stack = GetStack();
    const QorWorldNode* node = GetNode();
    if (node != nullptr && stack != nullptr && stack->IsShowingEndResult()) {
        lineMatrix = QorMatrix::Multiply(node->GetWorldMatrix(), helper);
        markerMatrix = QorMatrix::Multiply(markerMatrix, node->GetWorldMatrix());
    }
    // Each point is transformed once, however many segments share it, and keeps its index.
    std::vector<QorVector> points;
    points.reserve(shape.points.size());
    for (const QorVector& p : shape.points) {
        QorVector placed = QorMatrix::Transform(lineMatrix, p);
        placed.w = 1.0;
        points.push_back(placed);
    }
    const bool batched = sink.UsesCommandBatches();
    for (const Shape::Group& group : shape.groups) {
        // Two points per segment, gathered per group because a batch takes one colour: the box's
        // 12 edges give 24 points. Without batches each line is drawn at once and kLineAlpha is
        // not used.
        std::vector<QorVector> pairs;
        for (const auto& [a, b] : group.segments) {
            const QorVector& from = points[static_cast<size_t>(a)];
            const QorVector& to = points[static_cast<size_t>(b)];
            if (batched) {
                pairs.push_back(from);
                pairs.push_back(to);
            } else {
                sink.DrawLine(from, to, kLineWidth, group.color);
            }
        }
        if (batched)
            sink.AddDrawLines(pairs, group.color, kLineAlpha, true);
    }
    // Markers come after all the lines. The batched path draws a mesh by shape, while the point
    // path ignores the shape, matrix and view direction.
    for (const Shape::Marker& marker : shape.markers) {
        const QorVector& p = points[static_cast<size_t>(marker.point)];
        if (batched)
            sink.AddGizmoMesh(marker.shape, p, markerMatrix, viewDirection, marker.color);
        else
            sink.DrawPoint(p, kPointSize, marker.color);
    }
    return true;
}
