/*
 * Builds and draws the cage of a deformer. The helpers append points and return index pairs, so a
 * cage's edges and markers refer to its points by index. Draw has PlacePoints deform and place
 * those points, then sends the edges and after them the markers to the sink, batched or one at a
 * time as the sink asks.
 */
#include "modifiers/QorDeformerGizmo.h"

#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorldNode.h"

QorVector QorDeformerGizmo::AxisPoint(int32_t axis, double distance, double w) {
    QorVector p(0.0, 0.0, 0.0, w);
    if (axis == 0)
        p.x = distance;
    else if (axis == 2)
        p.z = distance;
    else
        p.y = distance;
    return p;
}

int QorDeformerGizmo::AddSquare(Cage& cage, int32_t axis, double axial, double k) {
    // Taken before the corners are added, so Ring and Spokes can start from it. In a cage that
    // holds 4 points the square gets 4 to 7, and Ring(4) joins 4-5, 5-6, 6-7 and 7-4.
    const int first = static_cast<int>(cage.points.size());
    // The corners run around the square, so neighbours in the list share a side. Another order
    // would make Ring draw diagonals.
    const double corners[4][2] = {{-k, -k}, {-k, k}, {k, k}, {k, -k}};
    for (const auto& corner : corners) {
        QorVector p = AxisPoint(axis, axial, 0.0);
        if (axis == 0) {
            p.y = corner[0];
            p.z = corner[1];
        } else if (axis == 2) {
            p.x = corner[0];
            p.y = corner[1];
        } else {
            p.x = corner[0];
            p.z = corner[1];
        }
        cage.points.push_back(p);
    }
    return first;
}

std::vector<std::pair<int, int>> QorDeformerGizmo::Ring(int first) {
    return {{first, first + 1}, {first + 1, first + 2}, {first + 2, first + 3}, {first + 3, first}};
}

std::vector<std::pair<int, int>> QorDeformerGizmo::Spokes(int from, int to) {
    return {{from, to}, {from + 1, to + 1}, {from + 2, to + 2}, {from + 3, to + 3}};
}

std::vector<QorVector> QorDeformerGizmo::PlacePoints(const QorModifier& modifier, const Cage& cage) {
    const QorModifierStack* stack = modifier.GetStack();
    const QorWorldNode* node = modifier.GetNode();
    const bool place = node != nullptr && stack != nullptr && stack->IsShowingEndResult();
    std::vector<QorVector> placed;
    placed.reserve(cage.points.size());
    for (const QorVector& point : cage.points) {
        // Tests the cage's own w, since p.w is overwritten below.
        QorVector p = point.w == 0.0 ? modifier.DeformPoint(point) : point;
        // Projection takes w below one half for a point behind the camera.
        p.w = 1.0;
        if (place)
            p = QorMatrix::Transform(node->GetWorldMatrix(), p);
        placed.push_back(p);
    }
    return placed;
}

bool QorDeformerGizmo::Draw(const QorModifier& modifier, const Cage& cage, QorDrawSink& sink) {
    const QorVector viewDirection = sink.GetViewDirection();
    const std::vector<QorVector> points = PlacePoints(modifier, cage);
    const auto count = static_cast<int>(points.size());
    // PlacePoints returns one point for each cage point in the same order, so cage indices hold
    // here. An edge or marker with an index out of range is skipped.
    auto valid = [count](int index) { return index >= 0 && index < count; };
    // Follows the view's gizmo scale: at a scale of 10 a marker is scaled by 0.7.
    const double s = kMarkerScale * sink.GetGizmoScale();
    const QorMatrix markerTransform = MatrixScaling(s, s, s);
    const bool batched = sink.UsesCommandBatches();
    for (const auto& group : cage.edgeGroups) {
        // In batched mode each group goes out as one line list.
        std::vector<QorVector> pairs;
        for (const auto& [a, b] : group) {
            if (!valid(a) || !valid(b))
                continue;
            if (batched) {
                pairs.push_back(points[static_cast<size_t>(a)]);
                pairs.push_back(points[static_cast<size_t>(b)]);
            } else {
                sink.DrawLine(points[static_cast<size_t>(a)], points[static_cast<size_t>(b)], kLineWidth, kEdgeColor);
            }
        }
        if (batched)
            sink.AddDrawLines(pairs, kEdgeColor, kEdgeAlpha, true);
    }
    for (const Marker& marker : cage.markers) {
        if (!valid(marker.index))
            continue;
        const QorVector& p = points[static_cast<size_t>(marker.index)];
        if (batched)
            sink.AddGizmoMesh(kMarkerShape, p, markerTransform, viewDirection, marker.color);
        else
            sink.DrawPoint(p, kPointSize, marker.color);
    }
    return true;
}
