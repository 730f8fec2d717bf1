#pragma once

#include "core/QorVector.h"
#include "modifiers/QorDrawCommands.h"

#include <cstdint>
#include <utility>
#include <vector>

class QorModifier;

// The cage that the point deformers draw while they are edited: cyan edges between cage points
// and small sphere markers, showing the deformation the modifier applies now.
class QorDeformerGizmo {
public:
    static constexpr QorDrawColor kEdgeColor{0.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kEdgeAlpha = 0.35f;
    static constexpr QorDrawColor kOriginColor{0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr QorDrawColor kHandleColor{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr QorDrawColor kZeroPlaneColor{0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr double kMarkerScale = 0.07;
    static constexpr int32_t kMarkerShape = 1;
    static constexpr int32_t kLineWidth = 2;
    static constexpr int32_t kPointSize = 7;

    struct Marker {
        int index;
        QorDrawColor color;
    };
    // Points in the modifier's frame: those with w = 0 are model points, passed through the
    // modifier's DeformPoint; the others are drawn where they are. Markers are drawn in the
    // order listed, after every edge group.
    struct Cage {
        std::vector<QorVector> points;
        std::vector<std::vector<std::pair<int, int>>> edgeGroups;
        std::vector<Marker> markers;
    };

    // The point at a distance along the axis (0 x, 1 y, any other y, as the axial frame reads it).
    static QorVector AxisPoint(int32_t axis, double distance, double w);
    // Appends the cross-section corners (-k, -k), (-k, k), (k, k), (k, -k) at an axis coordinate, in
    // the two other coordinates taken in x, y, z order, as model points; returns the first index.
    static int AddSquare(Cage& cage, int32_t axis, double axial, double k);
    // Corner i of a square to corner i + 1, cyclic.
    static std::vector<std::pair<int, int>> Ring(int first);
    // Corner i of one square to corner i of another.
    static std::vector<std::pair<int, int>> Spokes(int from, int to);

    // The cage's points as drawn: deformed, then placed by the node's world matrix when the
    // stack shows the end result (a child node's cage sits on its geometry).
    static std::vector<QorVector> PlacePoints(const QorModifier& modifier, const Cage& cage);
    // Always true.
    static bool Draw(const QorModifier& modifier, const Cage& cage, QorDrawSink& sink);
};
