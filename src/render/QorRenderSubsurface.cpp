// The frame's subsurface-scattering preparation: the sample points of the meshes of translucent
// materials, the per-frame table of every material's coefficients, the irradiance at the sample
// points and the octrees that shading sums them through.

#include "render/QorRenderContext.h"

#include "core/QorRandom.h"
#include "core/QorResourceManager.h"
#include "render/QorRay.h"
#include "render/QorRenderSeed.h"
#include "render/QorRenderSink.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSubsurfacePointSet.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMesh.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored position is a float: pushed this far off its surface (relative to its size), a point
// never shadows itself on its own triangle.
constexpr double kSurfaceOffset = 1e-6;

// Null for a missing world, a world without a resource manager, a negative id, or an id that
// belongs to a resource of another kind, which the cast turns into null.
const QorMaterial* FindMaterial(QorWorld* world, int32_t id) {
    QorResourceManager* resources = world != nullptr ? world->GetResourceManager() : nullptr;
    if (resources == nullptr || id < 0)
        return nullptr;
    return dynamic_cast<const QorMaterial*>(resources->Find(id, false));
}

} // namespace

// Null until BuildSubsurfaceTable has run, and for a material the table lacks. The pointer leads
// into the table itself, so don't keep it across a rebuild, which replaces the table.
const QorSubsurfaceCoefficients* QorRenderContext::FindSubsurfaceCoefficients(int32_t materialId) const {
    if (!subsurfaceTable_)
        return nullptr;
    const auto found = subsurfaceTable_->find(materialId);
    return found != subsurfaceTable_->end() ? &found->second : nullptr;
}

// Scatters sample points over a render mesh whose material has subsurface scattering on, and hands
// them to the mesh. Other surfaces are left untouched. The points get their light later, in
// SetupSubsurfaceScattering, which passes over meshes without samples.
void QorRenderContext::BuildSubsurfacePoints(const QorWorldNode& node, int32_t surface, QorSurface* copy) {
    if (copy == nullptr || copy->GetKind() != QorSurface::kMesh)
        return;
    const QorSurfaceInfo* record = copy->GetSurfaceInfo();
    const QorMaterial* material = record != nullptr ? FindMaterial(world_, record->GetMaterialId()) : nullptr;
    if (material == nullptr || material->GetData()->subsurfaceEnabled == 0)
        return;
    auto* mesh = static_cast<QorSurfaceMesh*>(copy);
    // The table wins when it has the material; otherwise the coefficients are made from the
    // material's data, so this also works before the table is built.
    const QorSubsurfaceCoefficients* found = FindSubsurfaceCoefficients(material->GetId());
    const QorSubsurfaceCoefficients coefficients =
        found != nullptr ? *found : material->GetData()->MakeSubsurfaceCoefficients();

    QorSubsurfacePointSet set;
    set.SetStop([this] { return IsStopRequested(); });
    set.InitFromMesh(*mesh);
    const int32_t wanted = std::clamp(record->GetSubsurfaceSamples(), 0, QorSubsurfacePointSet::kMaxSamples);
    // The seed depends on time, node and surface, so a rerun at the same time places the same
    // points. The id is widened to 64 bits before the shift: node 3, surface 2 gives 3 * 16777216
    // + 2 = 50331650.
    QorRandom random(QorRenderSeed::Make(time_, QorRenderSeed::kSubsurfacePoints,
                                         (static_cast<int64_t>(node.GetId()) << 24) + surface));
    set.PlaceSamples(wanted, random);
    set.RelaxPasses(QorSurfacePolygonal::GetSubsurfaceRefinementPasses(wanted));
    const int32_t minimum = coefficients.GetPointCount(set.GetTotalArea());
    set.Clear();
    mesh->SetSubsurfaceSamples(set.TakeSamples(), minimum);
}

// Gathers coefficients from the world's manager outward, whether or not a material has scattering
// enabled. If two managers hold the same id, the outer one's entry replaces the inner one's.
void QorRenderContext::BuildSubsurfaceTable() {
    auto table = std::make_shared<std::unordered_map<int32_t, QorSubsurfaceCoefficients>>();
    // A private scene's manager (the material preview's) renders the materials of its outer one.
    for (const QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
         resources != nullptr; resources = resources->GetOuter()) {
        const int32_t count = resources->GetCount(QorResource::kMaterial, false);
        for (int32_t i = 0; i < count; ++i) {
            const auto* material =
                dynamic_cast<const QorMaterial*>(resources->GetByType(QorResource::kMaterial, i, false, false));
            if (material != nullptr)
                (*table)[material->GetId()] = material->GetData()->MakeSubsurfaceCoefficients();
        }
    }
    // Swapped in only once filled, so a lookup meets either the former table or the complete new
    // one.
    subsurfaceTable_ = std::move(table);
}

// Lights the samples and builds an octree mesh by mesh, after refreshing the coefficient table.
// False means stopped; having no world counts as success. Meshes finished before a stop keep their
// new octrees.
bool QorRenderContext::SetupSubsurfaceScattering() {
    if (world_ == nullptr)
        return true;
    BuildSubsurfaceTable();
    for (QorWorldNode* node : nodes_) {
        if (node->GetTargetMode() == QorWorldNode::kTargetTarget || node->GetKind() != QorWorldNode::kKindObject)
            continue;
        QorObject* object = FindNodeObject(*node);
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i) {
            QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo();
            QorSurface* copy = record != nullptr ? record->GetRenderSurface() : nullptr;
            if (copy == nullptr || copy->GetKind() != QorSurface::kMesh)
                continue;
            auto* mesh = static_cast<QorSurfaceMesh*>(copy);
            if (mesh->GetSubsurfaceSampleCount() <= 0)
                continue;
            // A mesh of an earlier pass over the same copy must not be read half rebuilt.
            mesh->SetSubsurfaceOctree(nullptr);
            Log(QorString("  -") + node->GetName() + "." + record->GetName());
            // A reference, not a copy: the irradiance is written into the mesh's own samples, and
            // the octree is then built from that same array.
            std::vector<QorSubsurfaceSample>& samples = mesh->GetSubsurfaceSamples();
            const auto count = static_cast<int32_t>(samples.size());
            ComputeSubsurfaceIrradiance(*node, samples.data(), count);
            // Stopped: this mesh gets no octree, and shading sees no subsurface light on it.
            if (IsStopRequested())
                return false;
            auto octree = std::make_shared<QorSubsurfaceOctree>();
            QorSubsurfacePointSet::BuildOctree(samples.data(), count, *octree);
            if (octree->Empty())
                continue;
            // Has to follow the irradiance step, since it works from the lit samples, and comes
            // before the mesh receives the octree, so shading doesn't get one that lacks its sums.
            QorSubsurfacePointSet::Aggregate(*octree, samples.data(), 0);
            mesh->SetSubsurfaceOctree(std::move(octree));
        }
    }
    return true;
}

// Overwrites the irradiance of the points in place. A stop returns early without a result and
// leaves the remaining points as they were, so the caller must test for it again. Reseeds the
// context's random_ as it goes.
void QorRenderContext::ComputeSubsurfaceIrradiance(const QorWorldNode& node, QorSubsurfaceSample* points,
                                                   int32_t count) {
    if (points == nullptr || count <= 0)
        return;
    const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node.GetProperties());
    // A node without object properties receives shadows.
    const bool receive = properties == nullptr || properties->receivesShadows != 0;
    QorRay ray;
    ray.InitPrimary(*this);
    for (int32_t i = 0; i < count; ++i) {
        // Polls for a stop and reports progress at every 500th point, and only with a sink. With
        // 1500 points the reports are 0, 1/3 and 2/3.
        if (i % 500 == 0 && sink_ != nullptr) {
            if (IsStopRequested())
                return;
            sink_->SetProgress(static_cast<double>(i) / count);
        }
        QorSubsurfaceSample& s = points[i];
        // Each point draws from its own sequence, so the result does not depend on the order.
        random_ = QorRandom(QorRenderSeed::Make(time_, QorRenderSeed::kSubsurfaceIrradiance,
                                                (static_cast<int64_t>(node.GetId()) << 32) + i));
        const QorVector normal(s.normal[0], s.normal[1], s.normal[2], 0.0);
        // Float spacing grows with the coordinate, so the push is scaled by the largest one, but
        // by no less than 1 near the origin. For (200, -3000, 5) the size is 3000 and the point
        // moves 0.003 along its normal.
        const double size = std::max({1.0, std::fabs(double(s.position[0])), std::fabs(double(s.position[1])),
                                      std::fabs(double(s.position[2]))});
        const QorVector point(s.position[0] + normal.x * kSurfaceOffset * size,
                              s.position[1] + normal.y * kSurfaceOffset * size,
                              s.position[2] + normal.z * kSurfaceOffset * size, 1.0);
        // Ambient light is taken once per point here; the loop then skips ambient and sky lights
        // so they aren't added again as direct light.
        QorColor e = ray.AmbientLight(point, normal, 1.0, receive);
        for (const QorRenderLight& entry : lights_) {
            const int32_t type = entry.light->GetType();
            if (type == QorLight::kTypeAmbient || type == QorLight::kTypeSky)
                continue;
            const QorColor l =
                ray.LightIllumination(*entry.light, point, normal, entry.position, entry.target, receive, 1.0);
            e.r += l.r;
            e.g += l.g;
            e.b += l.b;
        }
        // Assigned, not added, so lighting the same samples again for another pass doesn't
        // accumulate.
        s.irradiance[0] = e.r;
        s.irradiance[1] = e.g;
        s.irradiance[2] = e.b;
    }
}
