/*
 * Chooses the lights for one view: the head light pair in mode 0, otherwise one pass over the
 * world's nodes that sums ambient and sky colours and lists the remaining lights by node and
 * resource id. The result starts from its defaults, so a path overwrites only what differs.
 */
#include "raster/QorViewLighting.h"

#include "scene/QorLight.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>

QorViewLighting QorViewLighting::Compute(const QorWorld* world, const QorSelectionManager* selection,
                                         const QorViewState& state, const QorVector& viewDirection) {
    QorViewLighting lighting;
    if (state.lightingMode == 0) {
        lighting.headDirection[0] = QorVector(viewDirection.x, viewDirection.y, viewDirection.z, 0.0);
        lighting.headDirection[1] = QorVector(-viewDirection.x, -viewDirection.y, -viewDirection.z, 0.0);
        return lighting;
    }
    lighting.headLights = false;
    // Starts from zero, so outside mode 0 a null world or one without ambient lights gives black,
    // not the default grey.
    float sum[3] = {0.0f, 0.0f, 0.0f};
    if (world != nullptr) {
        for (const QorWorldNode* node : world->GetNodes(0, false)) {
            if (node == nullptr || node->GetTargetMode() == QorWorldNode::kTargetTarget)
                continue;
            if (state.lightingMode == 2 && (selection == nullptr || !selection->IsSelected(node->GetId())))
                continue;
            // The cast of a null resource is null too, so nodes without a light drop out here.
            const auto* light = dynamic_cast<const QorLight*>(node->GetLightResource());
            if (light == nullptr || !light->IsEnabled())
                continue;
            if (light->GetType() == QorLight::kTypeAmbient || light->GetType() == QorLight::kTypeSky) {
                const QorColor color = light->GetColor();
                sum[0] += color.r;
                sum[1] += color.g;
                sum[2] += color.b;
            } else if (static_cast<int>(lighting.lights.size()) < kMaxLights) {
                lighting.lights.push_back({node->GetId(), light->GetId()});
            }
        }
    }
    // Clamped only after the loop, so node order does not cut colours short: 0.8 + 0.5 ends as
    // 1.0.
    lighting.ambient =
        QorColor{std::clamp(sum[0], 0.0f, 1.0f), std::clamp(sum[1], 0.0f, 1.0f), std::clamp(sum[2], 0.0f, 1.0f), 1.0f};
    return lighting;
}
