/*
 * Prepares a scene for ray tracing and clears up after it. StartFrame evaluates the world and
 * derives the camera matrix, the lights and the lens table, and the later steps read that state
 * from the members. Tessellation hangs a camera-space copy of each surface on the surface's info
 * record, and the snapshot gathers those copies into a per-node map and a box hierarchy for the
 * rays. The snapshot points at the copies without owning them, so it is dropped before the records
 * release them. Worker contexts borrow all of this from one frame context, which alone frees it.
 */
#include "render/QorRenderContext.h"

#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderHost.h"
#include "render/QorRenderSeed.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderSink.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMesh.h"
#include "scene/QorSurfaceSphere.h"
#include "shading/QorShadingMachine.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Guards the maker slot below; whoever touches the slot holds it.
std::mutex machineMakerLock;
// A function-local static is constructed on first use, so a maker can be installed during static
// initialisation whatever the order of the translation units.
QorRenderContext::MachineMaker& MachineMakerSlot() {
    static QorRenderContext::MachineMaker maker;
    return maker;
}

// One shared default host stands in for a null one, so host_ is never null and is called without a
// check.
QorRenderHost& NoHost() {
    static QorRenderHost host;
    return host;
}

// A field of view outside (0, 180) degrees gives an infinite or negative projection factor.
double ClampFieldOfView(double degrees) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up at
    // 0.01 instead of passing through to the tangent.
    if (!(degrees > 0.01))
        return 0.01;
    return degrees < 179.99 ? degrees : 179.99;
}

QorMeshLimits MeshLimits(const QorRenderSettings& settings) {
    QorMeshLimits limits;
    limits.boundingVolumeThreshold = settings.GetBoundingThreshold();
    limits.accelerationThreshold = settings.GetAccelerationThreshold();
    limits.gridRatio = settings.GetGridSizeRatio();
    limits.gridMinimum = settings.GetMinGridSize();
    limits.gridMaximum = settings.GetMaxGridSize();
    limits.kdLeafSize = settings.GetKdLeafSize();
    limits.kdDepthLimit = settings.GetKdDepthLimit();
    limits.kdSurfaceAreaHeuristic = settings.GetUseSAH();
    return limits;
}

// Covers both a null copy and a surface of another kind; LogRenderSurface relies on it before its
// static_cast to QorSurfaceMesh.
bool HasTriangleLogLine(const QorSurface* copy) {
    return copy != nullptr && copy->GetKind() == QorSurface::kMesh;
}

} // namespace

// Reaches only contexts constructed afterwards, since each constructor takes its own copy of the
// maker.
void QorRenderContext::SetMachineMaker(MachineMaker maker) {
    std::lock_guard<std::mutex> guard(machineMakerLock);
    MachineMakerSlot() = std::move(maker);
}

QorRenderContext::QorRenderContext(QorRenderSink* sink, QorRenderHost* host)
    : sink_(sink), host_(host != nullptr ? host : &NoHost()) {
    {
        std::lock_guard<std::mutex> guard(machineMakerLock);
        // The maker is copied under the lock, so GetMachine can later call it without locking.
        machineMaker_ = MachineMakerSlot();
    }
    ClearStatistics();
}

// A frame context still needs its world here, because both releases look objects up through the
// world's resource manager. borrowed_ is never set back, so a worker skips them even after
// ReturnFrame.
QorRenderContext::~QorRenderContext() {
    if (borrowed_)
        return;
    ReleaseNodeSurfaces();
    ReleaseLightList();
}

// Copies values and raw pointers, and shares the snapshot, its hierarchy and the subsurface table
// by reference count. sink_, rayId_ and the photon query are left as the worker has them. A field
// added to the frame's state must be added here too, or workers will render with their own default
// for it.
void QorRenderContext::BorrowFrame(const QorRenderContext& frame) {
    borrowed_ = true;
    host_ = frame.host_;
    halfWidth_ = frame.halfWidth_;
    halfHeight_ = frame.halfHeight_;
    pixelScaleX_ = frame.pixelScaleX_;
    pixelScaleY_ = frame.pixelScaleY_;
    imagePlaneDistance_ = frame.imagePlaneDistance_;
    time_ = frame.time_;
    farDistance_ = frame.farDistance_;
    world_ = frame.world_;
    settings_ = frame.settings_;
    environment_ = frame.environment_;
    cameraMatrix_ = frame.cameraMatrix_;
    cameraToWorld_ = frame.cameraToWorld_;
    cameraTarget_ = frame.cameraTarget_;
    secondPass_ = frame.secondPass_;
    // Not copied from the frame: a worker's lookups may read the irradiance cache but not add to
    // it while other workers use it.
    gather_.mode = QorGatherState::kReadOnly;
    nearPlane_ = frame.nearPlane_;
    farPlane_ = frame.farPlane_;
    focusDistance_ = frame.focusDistance_;
    lensDistance_ = frame.lensDistance_;
    aperture_ = frame.aperture_;
    thickness_ = frame.thickness_;
    precomputeLensSamples_ = frame.precomputeLensSamples_;
    lensRings_ = frame.lensRings_;
    minLensSamples_ = frame.minLensSamples_;
    maxLensSamples_ = frame.maxLensSamples_;
    varianceThreshold_ = frame.varianceThreshold_;
    exposition_ = frame.exposition_;
    jitterSamples_ = frame.jitterSamples_;
    jitterShadowSamples_ = frame.jitterShadowSamples_;
    motionBlurSamples_ = frame.motionBlurSamples_;
    motionBlurShadowSamples_ = frame.motionBlurShadowSamples_;
    nodes_ = frame.nodes_;
    lights_ = frame.lights_;
    lensTable_ = frame.lensTable_;
    copies_ = frame.copies_;
    hierarchy_ = frame.hierarchy_;
    subsurfaceTable_ = frame.subsurfaceTable_;
    finalGatherOutput_ = frame.finalGatherOutput_;
    limits_ = frame.limits_;
    nextMachine_ = 0;
}

// The lights are cleared directly instead of through ReleaseLightList, which would free area
// samplers that still belong to the frame context. The resets only drop this worker's references.
void QorRenderContext::ReturnFrame() {
    copies_.reset();
    hierarchy_.reset();
    subsurfaceTable_.reset();
    nodes_.clear();
    lights_.clear();
    lensTable_.clear();
    world_ = nullptr;
    settings_ = nullptr;
    environment_ = nullptr;
}

// The worker's own counts are not cleared, so calling this twice for the same pass counts it
// twice.
void QorRenderContext::AddCounts(const QorRenderContext& worker) {
    for (size_t i = 0; i < statistics_.size(); ++i)
        statistics_[i] += worker.statistics_[i];
    nonFiniteSamples_ += worker.nonFiniteSamples_;
}

// Gives null for an index outside 0 to 31, and also while no maker was installed when this context
// was constructed; callers have to handle both.
QorShadingMachine* QorRenderContext::GetMachine(int index) const {
    if (index < 0 || index >= kMachineCount)
        return nullptr;
    // Made when first asked for, on the thread that uses the context: a pool of eight workers no
    // longer has its thread zero some 20 MB of registers before the first pixel, and the machines
    // deeper than a scene's nesting are never made.
    std::unique_ptr<QorShadingMachine>& machine = machines_[static_cast<size_t>(index)];
    if (machine == nullptr && machineMaker_)
        machine = machineMaker_();
    return machine.get();
}

// --- Helpers ---

void QorRenderContext::TakeBusyWord() {
    // EvaluateWorld does not take the busy word itself. Its callers put this and ReleaseBusyWord
    // around it, which lets them hold the word over further work on the evaluated scene.
    host_->WaitAndSetBusyState(QorRenderHost::kBusyRendering);
}

void QorRenderContext::ReleaseBusyWord() {
    host_->SetBusyState(QorRenderHost::kBusyFree);
}

// The animation is applied first and the root matrix set after it, so the world matrices are
// worked out from the values of the requested time.
void QorRenderContext::EvaluateWorld(double time) {
    if (world_ == nullptr)
        return;
    world_->ApplyAtTime(time);
    world_->SetRootMatrix(MatrixIdentity());
}

void QorRenderContext::Log(const QorString& line) const {
    if (sink_ != nullptr)
        sink_->AddLine(line);
}

// The text goes both into the log and to the sink's error report; without a sink the failure shows
// only in the caller's return value.
void QorRenderContext::Fail(const QorString& text) const {
    if (sink_ != nullptr) {
        sink_->AddLine(text);
        sink_->Error(text);
    }
}

// Any non-zero command word counts as a stop, whatever the command is.
bool QorRenderContext::IsStopRequested() const {
    return sink_ != nullptr && sink_->GetCommandWord() != 0;
}

// The object is looked up anew at each call by the id of the stack's final result. A missing
// resource and one that is not a QorObject both give null, so callers test the result before
// walking surfaces.
QorObject* QorRenderContext::FindNodeObject(const QorWorldNode& node) const {
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    if (resources == nullptr)
        return nullptr;
    return dynamic_cast<QorObject*>(resources->Find(node.GetStack().GetFinalResultId(), false));
}

bool QorRenderContext::IsRenderNode(const QorWorldNode& node) const {
    if (node.GetTargetMode() == QorWorldNode::kTargetTarget || node.IsHidden())
        return false;
    if (settings_ != nullptr && settings_->GetSelectionOnly() && !host_->IsSelected(node.GetId()))
        return false;
    return node.GetKind() == QorWorldNode::kKindObject;
}

// Goes by the node's motion blur property alone, not by whether the node actually moves between
// the shutter times.
bool QorRenderContext::IsMovingNode(const QorWorldNode& node) const {
    const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node.GetProperties());
    return properties != nullptr && properties->motionBlur != 0;
}

// Takes a point from the node's space through world space into camera space in one step. It
// depends on cameraMatrix_, so SetupCamera must have run for the time being built.
QorMatrix QorRenderContext::RenderMatrix(const QorWorldNode& node) const {
    return QorMatrix::Multiply(cameraMatrix_, node.GetWorldMatrix());
}

void QorRenderContext::LogRenderSurface(const QorWorldNode& node, const QorString& surfaceName,
                                        const QorSurface* surface) const {
    if (sink_ == nullptr || !HasTriangleLogLine(surface))
        return;
    const QorString prefix = QorString("  -") + node.GetName() + "." + surfaceName + " ";
    Log(prefix + QorString(surface->GetTriangleCount()) + " triangles");
    // The static_cast is sound because HasTriangleLogLine has already checked that the kind is
    // kMesh.
    const auto* mesh = static_cast<const QorSurfaceMesh*>(surface);
    if (mesh->GetSubsurfaceSampleCount() > 0)
        Log(QorString("  * Subsurface Scattering points used: ") + QorString(mesh->GetSubsurfaceSampleCount()) +
            ", minimum recomended: " + QorString(mesh->GetSubsurfaceMinimumCount()));
}

namespace {

// A render copy's box: its bounding volume's, or for a sphere whose volume passes every ray
// (spheres are made without one) the sphere's own, widened as BoxOfVolume widens.
bool BoxOfCopy(const QorSurface& copy, QorRenderCopyHierarchy::Box& box) {
    // The volume's own box is preferred; the sphere is examined only when there is no volume or it
    // yields no box. False means unbounded, and box may then be partly written, so callers must
    // not use it.
    const QorBoundingVolume* volume = copy.GetBoundingVolume();
    if (volume != nullptr && QorRenderCopyHierarchy::BoxOfVolume(*volume, box))
        return true;
    const auto* sphere = dynamic_cast<const QorSurfaceSphere*>(&copy);
    // A moving sphere has no single centre, so a box around this one could miss its hits.
    if (sphere == nullptr || sphere->IsMoving())
        return false;
    const QorVector& c = sphere->GetCentre();
    const double centre[3] = {c.x, c.y, c.z};
    const double radius = std::fabs(sphere->GetRadius());
    for (int a = 0; a < 3; ++a) {
        // The margin grows with the coordinates, as rounding errors do, and has a small fixed part
        // for values near zero. With centre 10 and radius 2 it is 1e-7 * 12 + 1e-9 = 1.201e-6, so
        // the box runs from just under 8 to just over 12.
        const double pad = 1e-7 * (std::fabs(centre[a]) + radius) + 1e-9;
        box.lo[a] = centre[a] - radius - pad;
        box.hi[a] = centre[a] + radius + pad;
        // An infinite or NaN extent cannot be sorted into a hierarchy, so the copy is reported as
        // unbounded instead.
        if (!std::isfinite(box.lo[a]) || !std::isfinite(box.hi[a]))
            return false;
    }
    return true;
}

// The box of a still render mesh's corners, for a mesh whose volume every ray passes (a few
// triangles): a hit lies on a triangle, so within its corners.
bool BoxOfCorners(const QorSurfaceMesh& mesh, QorRenderCopyHierarchy::Box& box) {
    // Without triangles there is nothing to bound, and the inverted starting box below would stay
    // infinite.
    const std::vector<QorMeshTriangle>& triangles = mesh.GetTriangles();
    if (triangles.empty())
        return false;
    for (int a = 0; a < 3; ++a) {
        // Starts inside out, low at plus infinity and high at minus infinity, so that the first
        // corner sets both ends.
        box.lo[a] = std::numeric_limits<double>::infinity();
        box.hi[a] = -std::numeric_limits<double>::infinity();
    }
    for (const QorMeshTriangle& triangle : triangles) {
        // One moving triangle is enough to give up: its corners at the frame time do not enclose
        // its path.
        if (triangle.moving != 0)
            return false;
        for (const auto& corner : triangle.positions)
            for (int a = 0; a < 3; ++a) {
                box.lo[a] = std::min(box.lo[a], corner[a]);
                box.hi[a] = std::max(box.hi[a], corner[a]);
            }
    }
    for (int a = 0; a < 3; ++a) {
        // Far more than the rounding of the triangle test.
        const double pad = 1e-7 * (std::fabs(box.lo[a]) + std::fabs(box.hi[a])) + 1e-9;
        box.lo[a] -= pad;
        box.hi[a] += pad;
        if (!std::isfinite(box.lo[a]) || !std::isfinite(box.hi[a]))
            return false;
    }
    return true;
}

// Below this many copies the walk in list order costs less than the hierarchy.
constexpr size_t kSurfaceHierarchyMinimum = 8;

} // namespace

// Fills in allMeshes for lists of every length, but makes a hierarchy only from eight copies on:
// with 7 copies entry.hierarchy stays null, with 8 it is built. The copies must be final, since
// items refer to them by position.
void QorRenderContext::BuildSurfaceHierarchy(QorRenderNodeCopies& entry) {
    entry.hierarchy.reset();
    // Starts true, so an entry without copies counts as all meshes; a single copy of another kind
    // turns it off for good.
    entry.allMeshes = true;
    for (const QorRenderCopy& copy : entry.copies)
        entry.allMeshes = entry.allMeshes && dynamic_cast<const QorSurfaceMesh*>(copy.render) != nullptr;
    if (entry.copies.size() < kSurfaceHierarchyMinimum)
        return;
    auto hierarchy = std::make_unique<QorRenderCopyHierarchy>();
    for (const QorRenderCopy& copy : entry.copies) {
        QorRenderCopyHierarchy::Box box;
        bool bounded = BoxOfCopy(*copy.render, box);
        // The corners are tried only if the volume is of type kTypeNone, which leaves a mesh of a
        // few triangles without a box of its own. Other copies without a box stay unbounded.
        if (!bounded && copy.render->GetBoundingVolume()->GetType() == QorBoundingVolume::kTypeNone)
            if (const auto* mesh = dynamic_cast<const QorSurfaceMesh*>(copy.render))
                bounded = BoxOfCorners(*mesh, box);
        // An unbounded copy is still added, with a null box. Skipping it would shift the later
        // items and break the match between item number and copy number.
        hierarchy->Add(QorRenderCopyHierarchy::Item{}, bounded ? &box : nullptr);
    }
    hierarchy->Build();
    entry.hierarchy = std::move(hierarchy);
}

// --- Frame start and end ---

bool QorRenderContext::StartFrame(QorRenderSettings* settings, QorStructEnviorment* environment, QorWorld* world,
                                  double time) {
    // Set before anything else because the seeds of the area samplers and of the lens table are
    // made from it.
    time_ = time;
    farDistance_ = host_->GetFarDistance();
    environment_ = environment;
    settings_ = settings;
    world_ = world;
    rayId_ = 1;
    secondPass_ = false;
    if (settings_ == nullptr || world_ == nullptr) {
        Fail(kNoCameraMessage);
        return false;
    }
    limits_ = QorRenderFrameLimits::From(*settings_);

    // The world has to be at the frame time before SetupCamera and BuildLightList read the
    // positions and matrices of its nodes.
    TakeBusyWord();
    EvaluateWorld(time);
    ReleaseBusyWord();

    if (!SetupCamera(*settings_)) {
        Fail(kNoCameraMessage);
        return false;
    }
    // BuildLightList walks this list, so it is filled first. The list holds plain pointers to the
    // world's nodes.
    nodes_ = world_->GetNodes(0, false);
    // The cursors of the resumable steps go back to the start here and nowhere else in
    // StartFrame's sequence; left over from a stopped frame, they would make the new one skip
    // nodes or steps.
    tessellateNode_ = 0;
    tessellateSurface_ = 0;
    giStep_ = 0;
    giStepBegun_ = false;
    giBuild_ = QorPhotonBuildCursor();
    BuildLightList();
    PrecomputeLensSamples();
    ClearStatistics();
    return true;
}

// Both the camera and its target, the node's first child, are checked before any member is
// written, so a false return leaves the previous camera whole. It reads world transforms, so the
// scene must already be evaluated at the wanted time.
bool QorRenderContext::SetupCamera(const QorRenderSettings& settings) {
    QorWorldNode* node = world_ != nullptr ? world_->FindNode(settings.GetCamera(), false) : nullptr;
    const auto* camera = node != nullptr ? dynamic_cast<const QorCamera*>(node->GetCameraResource()) : nullptr;
    const QorWorldNode* target = node != nullptr ? node->GetChild(0) : nullptr;
    if (camera == nullptr || target == nullptr)
        return false;

    cameraMatrix_ = camera->GetViewMatrix(node);
    // The view matrix takes world points to camera space; the inverse takes camera-space points
    // back.
    cameraToWorld_ = cameraMatrix_;
    cameraToWorld_.Invert();
    cameraTarget_ = target->GetWorldPosition();

    // Multiplying by pi / 360 halves the angle and turns it into radians in one go. A field of
    // view of 90 degrees gives tan(45°) = 1 and so kx = 1.
    const double kx = 1.0 / std::tan(ClampFieldOfView(camera->GetFovHorizontal()) * QorMath::kPi / 360.0);
    const double ky = 1.0 / std::tan(ClampFieldOfView(camera->GetFovVertical()) * QorMath::kPi / 360.0);
    const QorRenderFrameLimits limits = QorRenderFrameLimits::From(settings);
    halfWidth_ = limits.width * 0.5;
    halfHeight_ = limits.height * 0.5;
    // The size of one pixel on the image plane at distance 1. With kx = 1 and a width of 640,
    // halfWidth_ is 320 and the scale is 1 / 320 = 0.003125.
    pixelScaleX_ = 1.0 / (kx * halfWidth_);
    pixelScaleY_ = 1.0 / (ky * halfHeight_);
    imagePlaneDistance_ = 1.0;

    nearPlane_ = camera->GetNearPlane();
    farPlane_ = camera->GetFarPlane();
    focusDistance_ = camera->GetFocusDistance();
    lensDistance_ = camera->GetLensDistance();
    aperture_ = camera->GetAperture();
    thickness_ = camera->GetThickness();
    precomputeLensSamples_ = camera->GetPrecomputeSamples();
    lensRings_ = camera->GetLensRings();
    minLensSamples_ = camera->GetMinLensSamples();
    maxLensSamples_ = camera->GetMaxLensSamples();
    varianceThreshold_ = camera->GetMaxLensVariance();
    exposition_ = camera->GetExposition();
    jitterSamples_ = camera->GetJitter();
    jitterShadowSamples_ = camera->GetJitterShadows();
    motionBlurSamples_ = camera->GetSamples();
    motionBlurShadowSamples_ = camera->GetShadowSamples();
    return true;
}

// Needs nodes_, world_ and a current cameraMatrix_, because the positions it stores are in camera
// space. When the camera changes, the list has to be built again, as CreateMotionBlurVectors does.
void QorRenderContext::BuildLightList() {
    // The previous frame's samplers go with its list.
    ReleaseLightList();
    for (QorWorldNode* node : nodes_) {
        if (node->GetTargetMode() == QorWorldNode::kTargetTarget || node->GetKind() != QorWorldNode::kKindLight)
            continue;
        auto* light = dynamic_cast<QorLight*>(node->GetLightResource());
        if (light == nullptr)
            continue;
        QorRenderLight entry;
        entry.light = light;
        entry.node = node;
        entry.position = QorMatrix::Transform(cameraMatrix_, node->GetWorldPosition());
        const QorWorldNode* target = node->GetChild(0);
        // A light without a target child aims along its own z axis: the point one unit down that
        // axis is taken as the target.
        const QorVector aim = target != nullptr ? target->GetWorldPosition()
                                                : QorMatrix::Transform(node->GetWorldMatrix(), {0.0, 0.0, 1.0, 1.0});
        entry.target = QorMatrix::Transform(cameraMatrix_, aim);

        const int32_t type = light->GetType();
        // Only these three types look for an emitting object. Without one the entry keeps
        // samplerObjectId at -1, and the light is still listed.
        if (type == QorLight::kTypeDirectional || type == QorLight::kTypeObject || type == QorLight::kTypeSky) {
            const QorWorldNode* emitter = world_->FindNode(light->GetEmittingObjectId(), false);
            if (QorObject* object = emitter != nullptr ? FindNodeObject(*emitter) : nullptr) {
                // Seeded from the frame time and the emitter's node id, so the same frame draws
                // the same area samples each time it is rendered.
                QorRandom random(QorRenderSeed::Make(time_, QorRenderSeed::kAreaSampler, emitter->GetId()));
                object->BuildAreaSampler(kAreaSamplerSize, random);
                entry.samplerObjectId = object->GetId();
            }
        }
        lights_.push_back(entry);
    }
}

// Objects are found again by id rather than through a kept pointer, so one that has since left the
// resource manager is simply passed over. The world must still be set when this runs.
void QorRenderContext::ReleaseLightList() {
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    for (const QorRenderLight& entry : lights_) {
        if (entry.samplerObjectId < 0 || resources == nullptr)
            continue;
        if (auto* object = dynamic_cast<QorObject*>(resources->Find(entry.samplerObjectId, false)))
            object->FreeAreaSamples();
    }
    lights_.clear();
}

// The rings share a lens of radius 0.001, so each is w = 0.001 / rings wide. With 8 rings, w is
// 0.000125 and index 10 falls in ring 10 % 8 = 2, giving a radius between 0.00025 and 0.000375.
// Less than one ring counts as one, which avoids dividing by zero. The radius is drawn before the
// angle; swapping the draws would change every table.
QorVector QorRenderContext::GetLensSample(int32_t index) {
    const int32_t rings = std::max(lensRings_, 1);
    const double r1 = random_.Next();
    const int32_t ring = (index < 0 ? -index : index) % rings;
    const double angle = random_.Next() * 2.0 * QorMath::kPi / QorRandom::kMax;
    const double w = 0.001 / rings;
    const double radius = r1 * w / QorRandom::kMax + w * ring;
    return {std::cos(angle) * radius, std::sin(angle) * radius, 0.0, 1.0};
}

void QorRenderContext::PrecomputeLensSamples() {
    // Restarting the generator from the frame time makes the table repeatable. Later draws from
    // random_ carry on from where the table leaves it.
    random_ = QorRandom(QorRenderSeed::Make(time_, QorRenderSeed::kLensTable));
    // A negative count gives an empty table, and one of 100000 is cut to 65536.
    const int32_t count = std::clamp(maxLensSamples_, 0, kMaxLensSamples);
    lensTable_.clear();
    lensTable_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        lensTable_.push_back(GetLensSample(i));
}

void QorRenderContext::ClearStatistics() {
    statistics_.fill(0);
    nonFiniteSamples_ = 0;
}

// Undoes the scaling from SetupCamera. With halfWidth_ 320 and pixelScaleX_ 0.003125, a point at x
// = 0.5, z = 1 lands at 320 + 160 = column 480, and at z = 2 at column 400. The y term is
// subtracted because rows grow downward. The point's z must not be zero.
void QorRenderContext::ProjectToImage(const QorVector& point, double& column, double& row) const {
    column = halfWidth_ + point.x / (point.z * pixelScaleX_);
    row = halfHeight_ - point.y / (point.z * pixelScaleY_);
}

// Does not ask IsRenderNode: a node hidden or deselected since the tessellation must still give up
// its surfaces. It needs nodes_ and world_, so it runs before either is cleared.
void QorRenderContext::ReleaseNodeSurfaces() {
    for (QorWorldNode* node : nodes_) {
        if (node->GetTargetMode() == QorWorldNode::kTargetTarget || node->GetKind() != QorWorldNode::kKindObject)
            continue;
        QorObject* object = FindNodeObject(*node);
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i) {
            if (QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo()) {
                // A step stopped halfway may leave shutter surfaces behind.
                record->ReleaseStartSurface();
                record->ReleaseRenderSurface();
                record->ReleaseEndSurface();
            }
        }
    }
}

void QorRenderContext::EndFrame() {
    if (nonFiniteSamples_ > 0)
        Log(QorString(" * Samples not finite (taken as black): ") + QorString(nonFiniteSamples_));
    // The snapshot holds plain pointers to the render surfaces and goes before they are released.
    // These resets drop only this context's references, so workers have to return the frame first.
    copies_.reset();
    hierarchy_.reset();
    subsurfaceTable_.reset();
    ReleaseNodeSurfaces();
    nodes_.clear();
    ReleaseLightList();
    lensTable_.clear();
    if (world_ == nullptr)
        return;
    TakeBusyWord();
    // Puts the scene back to the host's time, since the render left it at the frame time.
    EvaluateWorld(host_->GetCurrentTime());
    ReleaseBusyWord();
}

// --- Frame preparation ---

bool QorRenderContext::TessellateScene() {
    // The flag follows the media setting. It is handed to each surface build and also decides
    // whether subsurface points are made.
    const int32_t flag = settings_ != nullptr && settings_->GetMedia() ? 1 : 0;
    // The mesh limits are set through a static call rather than on a surface, so they have to be
    // in place before the first build below.
    if (settings_ != nullptr)
        QorSurfaceMesh::SetFrameLimits(MeshLimits(*settings_));
    BuildSubsurfaceTable();
    // A stop leaves the surfaces not yet built without a render copy: the cursor survives it, so
    // that the frame, once resumed, is the frame an uninterrupted render would give.
    for (; tessellateNode_ < nodes_.size(); ++tessellateNode_, tessellateSurface_ = 0) {
        QorWorldNode* node = nodes_[tessellateNode_];
        // The continue still runs the loop's increment, which moves to the next node and sets the
        // surface cursor back to 0.
        if (!IsRenderNode(*node))
            continue;
        QorObject* object = FindNodeObject(*node);
        const QorMatrix matrix = RenderMatrix(*node);
        for (; object != nullptr && tessellateSurface_ < object->GetSurfaceCount(); ++tessellateSurface_) {
            // Tested before the surface is built, so the cursor names one that has no copy yet and
            // the next call neither skips nor repeats any.
            if (IsStopRequested())
                return false;
            QorSurface* surface = object->GetSurface(tessellateSurface_);
            QorSurfaceInfo* record = surface->GetSurfaceInfo();
            if (record == nullptr)
                continue;
            QorSurface* copy = surface->BuildRenderSurface(matrix, flag);
            // Comes before the log line, which reports the copy's sample count.
            if (flag != 0)
                BuildSubsurfacePoints(*node, tessellateSurface_, copy);
            // From here the copy is reached through the record, where the snapshot picks it up and
            // ReleaseNodeSurfaces releases it.
            record->SetRenderSurface(copy);
            LogRenderSurface(*node, record->GetName(), copy);
        }
    }
    return true;
}

// The caller must have evaluated the world at the shutter time, set the camera up for it, and
// still hold the busy word, because RenderMatrix reads both transforms.
void QorRenderContext::BuildShutterSurfaces(bool end) {
    const int32_t flag = settings_ != nullptr && settings_->GetMedia() ? 1 : 0;
    for (QorWorldNode* node : nodes_) {
        if (!IsRenderNode(*node) || !IsMovingNode(*node))
            continue;
        QorObject* object = FindNodeObject(*node);
        const QorMatrix matrix = RenderMatrix(*node);
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i) {
            QorSurface* surface = object->GetSurface(i);
            QorSurfaceInfo* record = surface->GetSurfaceInfo();
            if (record == nullptr)
                continue;
            QorSurface* copy =
                end ? surface->BuildRenderSurfaceAtEnd(matrix, flag) : surface->BuildRenderSurfaceAtStart(matrix, flag);
            if (end)
                record->SetEndSurface(copy);
            else
                record->SetStartSurface(copy);
            LogRenderSurface(*node, record->GetName(), copy);
            // Comes after the copy is stored in the record, as the motion step is given only the
            // matrix and finds the surface there.
            if (end)
                record->ComputeMotionFromEnd(matrix);
            else
                record->ComputeMotionFromStart(matrix);
        }
    }
}

void QorRenderContext::CreateMotionBlurVectors() {
    if (world_ == nullptr || settings_ == nullptr)
        return;
    // Both values are taken once, up front. SetupCamera overwrites exposition_ at each shutter
    // time, so reading the member in the second pass could use a value from the first. With time 2
    // and exposition 0.5 the scene is evaluated at 1.5, then 2.5, then 2 again.
    const double e = exposition_;
    const double t = time_;
    for (const bool end : {false, true}) {
        Log(end ? " * Computing End Frame Representation..." : " * Computing Start Frame Representation...");
        Log(" - Animate and XForm...");
        // Held until the shutter surfaces are built, so the interface never sees the scene at a
        // shutter time nor the render reads one half restored.
        TakeBusyWord();
        EvaluateWorld(end ? t + e : t - e);
        // The camera is set up at each shutter time too, so its own movement enters the motion
        // paths along with that of the nodes.
        const bool camera = SetupCamera(*settings_);
        Log(" - Tessellate:");
        if (camera)
            BuildShutterSurfaces(end);
        ReleaseBusyWord();
    }

    // A third evaluation returns scene, camera and lights to the frame time; otherwise the pixels
    // would be rendered with the camera of the shutter's end.
    TakeBusyWord();
    EvaluateWorld(t);
    SetupCamera(*settings_);
    BuildLightList();
    Log(" * Computing motion vectors...");
    for (QorWorldNode* node : nodes_) {
        if (!IsRenderNode(*node) || !IsMovingNode(*node))
            continue;
        QorObject* object = FindNodeObject(*node);
        const QorMatrix matrix = RenderMatrix(*node);
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i) {
            QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo();
            if (record == nullptr)
                continue;
            // Needs the start and end surfaces of both passes, so it can only run once the loop
            // above is finished.
            record->ComputeMotionFromBoth(matrix);
            Log(QorString("  -") + node->GetName() + "." + record->GetName());
        }
    }
    ReleaseBusyWord();
}

// Slot 0 of the settings holds the global map; an empty slot or a map of another type gives null.
QorGlobalMap* QorRenderContext::GetGlobalMap() const {
    return settings_ != nullptr ? dynamic_cast<QorGlobalMap*>(settings_->GetPhotonMap(0)) : nullptr;
}

// The snapshot comes last because it copies pointers out of the records that the tessellation
// fills; surfaces built after it would not be seen by the rays.
void QorRenderContext::PrepareFrame() {
    TessellateScene();
    if (settings_ != nullptr && settings_->GetMotionBlur())
        CreateMotionBlurVectors();
    PrecomputeGlobalIllumination();
    SetupSubsurfaceScattering();
    SnapshotRenderCopies();
}

void QorRenderContext::SnapshotRenderCopies() {
    // Time samples move the copies within their frames: the walk in list order keeps them.
    const bool motionBlur = settings_ != nullptr && settings_->GetMotionBlur();
    auto copies = std::make_shared<std::unordered_map<const QorWorldNode*, QorRenderNodeCopies>>();
    for (QorWorldNode* node : nodes_) {
        if (!IsRenderNode(*node))
            continue;
        QorObject* object = FindNodeObject(*node);
        if (object == nullptr)
            continue;
        QorRenderNodeCopies& entry = (*copies)[node];
        entry.object = object;
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            QorSurface* surface = object->GetSurface(i);
            const QorSurfaceInfo* record = surface->GetSurfaceInfo();
            QorSurface* render = record != nullptr ? record->GetRenderSurface() : nullptr;
            // Surfaces without a render copy are left out, so a copy's position here may differ
            // from its surface's index in the object. The kind stored is that of the scene's
            // surface, not of the copy.
            if (render != nullptr)
                entry.copies.push_back({render, surface->GetKind()});
        }
        if (!motionBlur)
            BuildSurfaceHierarchy(entry);
    }
    // Must be in place before BuildCopyHierarchy runs, as that finds each node's entry through
    // copies_. The map is not changed afterwards, so the entry pointers kept in the items stay
    // valid.
    copies_ = std::move(copies);
    // With motion blur no new hierarchy follows, and one from an earlier snapshot would point at
    // old copies.
    hierarchy_.reset();
    if (world_ != nullptr && world_->GetRoot() != nullptr && !motionBlur) {
        auto hierarchy = std::make_shared<QorRenderCopyHierarchy>();
        BuildCopyHierarchy(world_->GetRoot(), *hierarchy);
        hierarchy->Build();
        hierarchy_ = std::move(hierarchy);
    }
}

void QorRenderContext::BuildCopyHierarchy(const QorWorldNode* node, QorRenderCopyHierarchy& hierarchy) const {
    // The walk QorRay::TraceNode does for every ray: hidden subtrees are skipped, groups are
    // entered, a CSG group is one item, a render leaf an item seen by the rays its properties name.
    if (node == nullptr || node->IsHidden())
        return;
    switch (node->GetRole()) {
    case QorWorldNode::kRoleRoot:
    case QorWorldNode::kRoleGroup:
        for (int i = 0; i < node->GetChildCount(); ++i)
            BuildCopyHierarchy(node->GetChild(i), hierarchy);
        return;
    case QorWorldNode::kRoleCSG: {
        QorRenderCopyHierarchy::Item item;
        item.node = node;
        item.seenBy = QorRenderCopyHierarchy::kSeenByCamera | QorRenderCopyHierarchy::kSeenBySecondary |
                      QorRenderCopyHierarchy::kSeenByShadow;
        // A null box leaves the group unbounded; no box is worked out for it here.
        hierarchy.Add(item, nullptr);
        return;
    }
    case QorWorldNode::kRoleLeaf: {
        if (node->GetKind() != QorWorldNode::kKindObject || !IsRenderNode(*node))
            return;
        const auto* p = dynamic_cast<const QorNodePropertiesObject*>(node->GetProperties());
        if (p == nullptr)
            return;
        QorRenderCopyHierarchy::Item item;
        item.node = node;
        // Builds a mask of the kinds of ray that may meet the node. Secondary visibility counts
        // only for a renderable node, while shadows are independent: a node that is not renderable
        // but casts shadows gets the shadow bit alone.
        if (p->renderable != 0)
            item.seenBy |= QorRenderCopyHierarchy::kSeenByCamera;
        if (p->renderable != 0 && p->visibleInSecondaryRays != 0)
            item.seenBy |= QorRenderCopyHierarchy::kSeenBySecondary;
        if (p->castsShadows != 0)
            item.seenBy |= QorRenderCopyHierarchy::kSeenByShadow;
        // No ray would ever meet this node, so it takes no place in the hierarchy.
        if (item.seenBy == 0)
            return;
        item.copies = FindRenderCopies(*node);
        if (item.copies == nullptr) {
            // Traced by the walk itself: it asks the object.
            hierarchy.Add(item, nullptr);
            return;
        }
        // A node with a snapshot but no copies has nothing to hit, unlike the null case above,
        // where the object itself is asked.
        if (item.copies->copies.empty())
            return;
        QorRenderCopyHierarchy::Box box;
        bool bounded = true;
        // The node's box is the union of its copies' boxes. The first copy without one ends the
        // loop and the whole node goes in unbounded, since a partial union could hide hits.
        // BoxOfCorners is not tried here, unlike in BuildSurfaceHierarchy.
        for (size_t i = 0; i < item.copies->copies.size() && bounded; ++i) {
            QorRenderCopyHierarchy::Box copyBox;
            bounded = BoxOfCopy(*item.copies->copies[i].render, copyBox);
            if (i == 0)
                box = copyBox;
            else
                box.Extend(copyBox);
        }
        hierarchy.Add(item, bounded ? &box : nullptr);
        return;
    }
    // Nodes of other roles add nothing, and their children are not visited.
    default:
        return;
    }
}
