#pragma once

#include <cstdint>

class QorSurfacePolygonal;

// Runs the mesh subdivider a number of times on a polygonal surface, for the Subdivide and
// Tessellate modifiers. The stored count is whatever the user or a script set; the run stops
// before a step that would take the mesh past the triangle budget, and says so in the event log.
class QorSubdivisionSteps {
public:
    // Every step makes four triangles of one; 4 M triangles of about 200 bytes each (vertices,
    // triangles, faces, edges) is the most a stack stage may cost.
    static constexpr int64_t kTriangleBudget = int64_t{1} << 22;

    struct Settings {
        int32_t iterations = 1;
        double weight = 0.5;
        bool useFacesEdges = false;
        bool freezeContour = false;
        bool recomputeNormals = true;
    };

    // A new surface owned by the caller: a clone for fewer than one step. A step cancelled by
    // Escape hands back its input (the subdivider's own rule) and the next step still runs. The
    // input is never changed or deleted. source names the modifier in the budget's log line.
    static QorSurfacePolygonal* Run(const QorSurfacePolygonal& surface, const Settings& settings, const char* source);

    // How many of the steps fit the budget for a mesh of that many triangles.
    static int32_t StepsWithinBudget(int64_t triangles, int32_t iterations);
};
