/*
 * Caps the requested number of subdivision steps at what the triangle budget allows, logs any
 * shortfall, and then feeds the mesh of each step into the next.
 */
#include "modifiers/QorSubdivisionSteps.h"

#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorString.h"
#include "scene/QorMeshSubdivider.h"
#include "scene/QorModifier.h"
#include "scene/QorSurfacePolygonal.h"

#include <string>

int32_t QorSubdivisionSteps::StepsWithinBudget(int64_t triangles, int32_t iterations) {
    int32_t steps = 0;
    // The size after the next step is what is tested, and a mesh landing exactly on 4194304 still
    // fits. From 100000 triangles with 5 iterations, 400000 and 1600000 fit but 6400000 does not,
    // so 2 is returned.
    while (steps < iterations && triangles * 4 <= kTriangleBudget) {
        triangles *= 4;
        ++steps;
    }
    return steps;
}

QorSurfacePolygonal* QorSubdivisionSteps::Run(const QorSurfacePolygonal& surface, const Settings& settings,
                                              const char* source) {
    if (settings.iterations < 1)
        return surface.Clone();
    const int32_t steps = StepsWithinBudget(surface.GetTriangleCount(), settings.iterations);
    if (steps < settings.iterations) {
        if (QorEventManager* log = QorModifier::GetEventLog()) {
            const std::string text = "Subdivision stopped after " + std::to_string(steps) + " of " +
                                     std::to_string(settings.iterations) + " iterations: more than " +
                                     std::to_string(kTriangleBudget) + " triangles.";
            log->AddEvent(QorEvent(QorModifier::kEventTypeModifier, 0, source, QorString(text.c_str()), QorString()));
        }
    }
    if (steps < 1)
        return surface.Clone();
    const QorSurfacePolygonal* current = &surface;
    QorSurfacePolygonal* result = nullptr;
    for (int32_t i = 0; i < steps; ++i) {
        QorMeshSubdivider subdivider;
        QorSurfacePolygonal* next = subdivider.Subdivide(*current, settings.weight, settings.useFacesEdges,
                                                         settings.freezeContour, settings.recomputeNormals, true);
        // The previous mesh was the input of this step, so it can go only now that Subdivide has
        // returned. In the first pass result is null, and the caller's surface is not deleted.
        delete result;
        result = next;
        current = result;
    }
    return result;
}
