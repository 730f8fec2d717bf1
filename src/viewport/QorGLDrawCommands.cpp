/*
 * Prepares what a frame draws when its commands are made, and draws it or sets the device state
 * when they execute. Constructors find or build display meshes and materials, and put line and
 * point vertices into the drawing system's frame vertices. Cached objects are held by id and
 * looked up again at execution, since a command made later may have replaced them; an object the
 * cache has no room for is owned by its command. Drawing commands work behind a state guard, while
 * lights, materials and transforms stay set for the commands after them.
 */
#include "viewport/QorGLDrawCommands.h"

#include "core/QorMemoryGuard.h"
#include "engine/QorGlobal.h"
#include "raster/QorDrawConversions.h"
#include "raster/QorMaterialPreview.h"
#include "scene/QorCurves.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLCurvesMesh.h"
#include "viewport/QorGLEditedSurfaceMesh.h"
#include "viewport/QorGLMaterialCache.h"
#include "viewport/QorGLMaterialObject.h"
#include "viewport/QorGLStateGuard.h"
#include "viewport/QorGLSurfaceMesh.h"
#include "viewport/QorGLVertexBuffer.h"

#include <algorithm>
#include <new>

namespace {

// The kind stands in for a dynamic cast, so the static cast holds only while no other class
// reports kMaterial.
QorGLMaterialObject* AsMaterial(QorGLRenderObject* object) {
    return object != nullptr && object->GetKind() == QorGLRenderObject::kMaterial
               ? static_cast<QorGLMaterialObject*>(object)
               : nullptr;
}

// Null as long as the global object or its world does not exist, so callers must be ready for no
// node.
QorWorldNode* FindNode(int32_t nodeId) {
    const QorGlobal* global = QorGlobal::Get();
    return global != nullptr && global->GetWorld() != nullptr ? global->GetWorld()->FindNode(nodeId) : nullptr;
}

// The cached display object of a Curves resource, rebuilt when missing, of another kind, changed or
// (fresh) not as wanted: its id (-1 with uncached holding the mesh when the cache is full).
template <typename Mesh, typename Make, typename Fresh>
int32_t CurvesObject(QorDrawingSystem& system, QorCurves& curves, std::unique_ptr<QorGLRenderObject>& uncached,
                     Make make, Fresh fresh) {
    const int32_t cached = curves.GetDisplayObjectId();
    // Plain and edited meshes share the one id of the resource: when the other kind is in it, the
    // cast gives null and the mesh is made anew.
    const auto* mesh = dynamic_cast<const Mesh*>(system.FindRenderObject(cached));
    if (mesh != nullptr && !curves.IsChanged() && fresh(*mesh))
        return cached;
    // The id is overwritten below, so the old object is released while its id is still known.
    system.ReleaseRenderObject(cached);
    std::unique_ptr<QorGLRenderObject> made = make();
    made->Build();
    const int32_t id = system.AddRenderObject(made);
    // AddRenderObject takes the pointer by reference, and without an id to give leaves the mesh in
    // it; the command then keeps it alive until it has been drawn.
    if (id < 0)
        uncached = std::move(made);
    curves.SetDisplayObjectId(id);
    curves.SetChanged(false);
    return id;
}

} // namespace

QorGLDrawCurves::QorGLDrawCurves(QorDrawingSystem& system, QorCurves* curves, const QorColor& nodeColor,
                                 bool showStartPoints, bool selected)
    : QorGLDrawCommand(system), curves_(curves), selected_(selected) {
    if (curves == nullptr)
        return;
    // The start points are part of the built mesh, so a change of that option rebuilds it. The
    // selection is passed at Draw, so selecting a node needs no rebuild.
    id_ = CurvesObject<QorGLCurvesMesh>(
        system, *curves, uncached_,
        [&] { return std::make_unique<QorGLCurvesMesh>(system, curves, nodeColor, showStartPoints); },
        [&](const QorGLCurvesMesh& mesh) { return mesh.ShowsStartPoints() == showStartPoints; });
}

QorGLDrawCurves::~QorGLDrawCurves() = default;

bool QorGLDrawCurves::Execute() {
    // An owned mesh comes first, as its id is negative. Otherwise the id may by now name nothing,
    // if a later command for the same curves released the mesh, and the cast then skips the
    // drawing.
    QorGLRenderObject* object = uncached_ != nullptr ? uncached_.get() : system_.FindRenderObject(id_);
    if (auto* mesh = dynamic_cast<QorGLCurvesMesh*>(object))
        mesh->Draw(selected_);
    return true;
}

QorGLDrawEditedCurves::QorGLDrawEditedCurves(QorDrawingSystem& system, QorCurves* curves) : QorGLDrawCommand(system) {
    if (curves == nullptr)
        return;
    // The edited mesh has no option of its own to compare, so only a missing mesh, the other kind
    // or the changed flag leads to a rebuild.
    id_ = CurvesObject<QorGLEditedCurvesMesh>(
        system, *curves, uncached_, [&] { return std::make_unique<QorGLEditedCurvesMesh>(system, curves); },
        [](const QorGLEditedCurvesMesh&) { return true; });
}

QorGLDrawEditedCurves::~QorGLDrawEditedCurves() = default;

bool QorGLDrawEditedCurves::Execute() {
    QorGLRenderObject* object = uncached_ != nullptr ? uncached_.get() : system_.FindRenderObject(id_);
    if (auto* mesh = dynamic_cast<QorGLEditedCurvesMesh*>(object))
        mesh->Draw();
    return true;
}

QorGLDrawSurface::QorGLDrawSurface(QorDrawingSystem& system, QorSurface* surface, int32_t flags, int32_t buildMode)
    : QorGLDrawSurface(system, surface, surface != nullptr ? surface->GetSurfaceInfo() : nullptr, flags, buildMode) {}

QorGLDrawSurface::QorGLDrawSurface(QorDrawingSystem& system, QorSurface* surface, QorSurfaceInfo* foundRecord,
                                   int32_t flags, int32_t buildMode)
    : QorGLDrawCommand(system), surface_(surface), flags_(flags) {
    if (surface == nullptr)
        return;
    const bool generic = surface->GetKind() == QorSurface::kGeneric;
    // Generic surfaces are shown as a box whatever the build mode; others only in mode 1.
    box_ = generic || buildMode == 1;
    // For a generic surface the record is left out altogether: its changed flag neither causes a
    // rebuild nor is cleared below.
    QorSurfaceInfo* record = generic ? nullptr : foundRecord;
    const int32_t cached = surface->GetDisplaySlot();
    const QorGLRenderObject* found = system.FindRenderObject(cached);
    const auto* held = found != nullptr && found->GetKind() == QorGLRenderObject::kSurfaceMesh
                           ? static_cast<const QorGLSurfaceMesh*>(found)
                           : nullptr;
    // A box asked and a full mesh drawn (or the reverse) is a wrong picture: the display type changed.
    const bool rebuild = cached < 0 || held == nullptr || held->IsBox() != box_ || surface->IsGeometryChanged() ||
                         (record != nullptr && record->IsChanged());
    if (!rebuild) {
        id_ = cached;
        // Kept for Prefetch. It is set only when the cached mesh is used again, so a mesh built
        // just now is not asked for ahead.
        made_ = held;
        return;
    }
    // Built before the old mesh goes: a mesh that cannot be had for memory leaves the view the
    // one it had, or else the box; the changed flags stay, so a later paint tries again.
    std::unique_ptr<QorGLRenderObject> mesh = std::make_unique<QorGLSurfaceMesh>(system, surface, box_);
    try {
        mesh->Build();
    } catch (const std::bad_alloc&) {
        QorMemoryGuard::NoteRanOut();
        // What the failed build had taken is freed before the box is tried, which leaves more
        // memory for it.
        mesh.reset();
        if (held != nullptr) {
            id_ = cached;
            return;
        }
        try {
            // The box goes into the slot even where a full mesh was wanted. The next command then
            // finds IsBox different from box_ and tries the full mesh again, even with no changed
            // flag set.
            mesh = std::make_unique<QorGLSurfaceMesh>(system, surface, true);
            mesh->Build();
        } catch (const std::bad_alloc&) {
            // Not even the box could be had: the slot and the flags stay as they were, and as no
            // usable mesh was held, the next command tries again.
            return;
        }
        system.ReleaseRenderObject(cached);
        id_ = system.AddRenderObject(mesh);
        if (id_ < 0)
            uncached_ = std::move(mesh);
        surface->SetDisplaySlot(id_);
        return;
    }
    system.ReleaseRenderObject(cached);
    id_ = system.AddRenderObject(mesh);
    // Without room in the cache the command owns the mesh, and the negative id stored in the slot
    // makes the next command build it again.
    if (id_ < 0)
        uncached_ = std::move(mesh);
    surface->SetDisplaySlot(id_);
    // Cleared only here, once the wanted mesh is built and in place; the paths that ran out of
    // memory return before this.
    surface->SetGeometryChanged(false);
    if (record != nullptr)
        record->SetChanged(false);
}

QorGLDrawSurface::~QorGLDrawSurface() = default;

void QorGLDrawSurface::Prefetch() const {
    if (made_ != nullptr)
        static_cast<const QorGLSurfaceMesh*>(made_)->Prefetch();
}

// Looks the mesh up anew on each call, so callers must take null for a mesh that has gone or was
// never made.
QorGLSurfaceMesh* QorGLDrawSurface::FindMesh() const {
    QorGLRenderObject* object = uncached_ != nullptr ? uncached_.get() : system_.FindRenderObject(id_);
    return object != nullptr && object->GetKind() == QorGLRenderObject::kSurfaceMesh
               ? static_cast<QorGLSurfaceMesh*>(object)
               : nullptr;
}

bool QorGLDrawSurface::Execute() {
    if (QorGLSurfaceMesh* mesh = FindMesh())
        mesh->Draw(flags_);
    return true;
}

// Length of the run that starts at first: a node's material, then surfaces and further materials
// of the same node. Material 7, surface, material 7, surface, material 9 stops at the fifth
// command and gives 4. With fewer than two surfaces it gives 0, as there is nothing to upload
// together.
size_t QorGLDrawSurface::CountNodeRun(std::span<const std::unique_ptr<QorGLDrawCommand>> list, size_t first) {
    if (first >= list.size() || list[first]->GetKind() != kMaterial)
        return 0;
    const int32_t node = static_cast<const QorGLDrawMaterial&>(*list[first]).GetNodeId();
    if (node < 0)
        return 0;
    size_t end = first + 1;
    int surfaces = 0;
    for (; end < list.size(); ++end) {
        const QorGLDrawCommand& command = *list[end];
        // A surface is taken to belong to the material before it, so only a material of another
        // node, or a command of another kind, ends the run.
        if (command.GetKind() == kSurface)
            ++surfaces;
        else if (command.GetKind() != kMaterial || static_cast<const QorGLDrawMaterial&>(command).GetNodeId() != node)
            break;
    }
    return surfaces >= 2 ? end - first : 0;
}

void QorGLDrawSurface::UploadNodeRun(std::span<const std::unique_ptr<QorGLDrawCommand>> run) {
    // Once a node is on the GPU, each frame asks one lookup per surface, not three.
    const bool sent = std::all_of(run.begin(), run.end(), [](const auto& command) {
        const QorGLSurfaceMesh* mesh =
            command->GetKind() == kSurface ? static_cast<const QorGLDrawSurface&>(*command).FindMesh() : nullptr;
        // Commands that are not surfaces, and surfaces without a mesh, have nothing to send and
        // must not hold back the early return.
        return mesh == nullptr || mesh->IsSent();
    });
    if (sent)
        return;
    // The outer loop goes by stream, not by surface: for surfaces A and B the order is lines A,
    // lines B, flat A, flat B, smooth A, smooth B. Swapping the loops would mix the kinds of
    // stream in the upload order.
    for (const uint8_t stream :
         {QorGLSurfaceMesh::kLineStreams, QorGLSurfaceMesh::kFlatStream, QorGLSurfaceMesh::kSmoothStream})
        for (const auto& command : run) {
            QorGLSurfaceMesh* mesh =
                command->GetKind() == kSurface ? static_cast<const QorGLDrawSurface&>(*command).FindMesh() : nullptr;
            if (mesh != nullptr)
                mesh->Upload(stream);
        }
}

QorGLDrawEditedSurface::QorGLDrawEditedSurface(QorDrawingSystem& system, QorSurface* surface, int32_t mode)
    : QorGLDrawCommand(system) {
    if (surface == nullptr)
        return;
    const int32_t cached = surface->GetEditedDisplaySlot();
    const uint8_t changes = surface->GetEditedDisplayChanges();
    auto* mesh = dynamic_cast<QorGLEditedSurfaceMesh*>(system.FindRenderObject(cached));
    // The slot alone is not enough: the mesh in it must be of this very surface and in the wanted
    // mode.
    const bool fits = mesh != nullptr && mesh->GetSurface() == surface && mesh->GetMode() == mode;
    // A change of colours alone is written into the mesh at hand. UpdateColors is called only when
    // no rebuild is asked for, and if it returns false the mesh is built anew below.
    if (fits && (changes & QorSurface::kEditedRebuild) == 0 &&
        ((changes & QorSurface::kEditedColors) == 0 || mesh->UpdateColors())) {
        id_ = cached;
        surface->ClearEditedDisplayChanges();
        return;
    }
    system.ReleaseRenderObject(cached);
    std::unique_ptr<QorGLRenderObject> made = std::make_unique<QorGLEditedSurfaceMesh>(system, surface, mode);
    made->Build();
    id_ = system.AddRenderObject(made);
    if (id_ < 0)
        uncached_ = std::move(made);
    surface->SetEditedDisplaySlot(id_);
    // The mesh was built from the surface as it is now, so the changes noted until here are all in
    // it.
    surface->ClearEditedDisplayChanges();
}

QorGLDrawEditedSurface::~QorGLDrawEditedSurface() = default;

bool QorGLDrawEditedSurface::Execute() {
    QorGLRenderObject* object = uncached_ != nullptr ? uncached_.get() : system_.FindRenderObject(id_);
    if (auto* mesh = dynamic_cast<QorGLEditedSurfaceMesh*>(object))
        mesh->Draw();
    return true;
}

QorGLDrawLines::QorGLDrawLines(QorDrawingSystem& system, const std::vector<QorVector>& points, int32_t segments,
                               float r, float g, float b, float a, bool onTop, bool seeThrough)
    : QorGLDrawLines(system, points.data(), points.size(), segments, r, g, b, a, onTop, seeThrough) {}

QorGLDrawLines::QorGLDrawLines(QorDrawingSystem& system, const QorVector* points, size_t count, int32_t segments,
                               float r, float g, float b, float a, bool onTop, bool seeThrough)
    : QorGLDrawCommand(system), onTop_(onTop), seeThrough_(seeThrough && QorDrawingSystem::UsesHelperTransparency()) {
    // Two points make a segment, and no more are taken than were given: 3 segments ask for 6
    // points, but of 5 given 5 are stored, and GL_LINES leaves out the unpaired last. Zero or
    // negative segments store none; the test comes before the cast, which would turn a negative
    // number into a huge one.
    const size_t used = std::min(count, segments > 0 ? 2 * static_cast<size_t>(segments) : size_t{0});
    first_ = system.AddFrameVertices(points, used, PackD3DColor(r, g, b, 0.35f));
    count_ = static_cast<int32_t>(used);
}

QorGLDrawLines::~QorGLDrawLines() = default;

std::span<const QorColorVertex> QorGLDrawLines::GetVertices() const {
    return {system_.GetFrameVertices(first_), static_cast<size_t>(count_)};
}

// Whether next can go into the same draw call, where count is the number of vertices joined so
// far, not just this command's own. Starting at 100 with 24 joined, next must start at 124.
// Colours need no test, as they lie in the vertices. See-through lines stay apart, since each
// draws a second pass with other settings.
bool QorGLDrawLines::Joins(const QorGLDrawLines& next, int32_t count) const {
    return !seeThrough_ && !next.seeThrough_ && onTop_ == next.onTop_ && next.first_ == first_ + count;
}

bool QorGLDrawLines::Execute() {
    ExecuteJoined(count_);
    return true;
}

// With a count above its own, this draws the vertices of the joined commands too, under this
// command's settings; the caller must have tested them with Joins and must not execute them again.
void QorGLDrawLines::ExecuteJoined(int32_t count) {
    QorGLStateGuard guard(system_);
    QorGLDeviceState& state = system_.State();
    state.lighting = false;
    state.texture = 0;
    state.depthAlways = onTop_;
    system_.DrawFrameVertices(GL_LINES, first_, count);
    // The second pass blends the same lines over the picture with the depth test always passing,
    // so the parts hidden in the first pass show through faintly.
    if (seeThrough_) {
        state.alphaBlend = true;
        state.blendSourceAlpha = true;
        state.depthAlways = true;
        system_.DrawFrameVertices(GL_LINES, first_, count);
    }
}

QorGLDrawPoints::QorGLDrawPoints(QorDrawingSystem& system, const std::vector<QorVector>& points, int32_t count, float r,
                                 float g, float b, float a, double size)
    : QorGLDrawPoints(system, points.data(), points.size(), count, r, g, b, a, size) {}

QorGLDrawPoints::QorGLDrawPoints(QorDrawingSystem& system, const QorVector* points, size_t available, int32_t count,
                                 float r, float g, float b, float a, double size)
    : QorGLDrawCommand(system), size_(static_cast<float>(size)) {
    // A count above the points given is cut to them (10 asked of 4 stores 4), and a negative one
    // stores none.
    const size_t used = std::min(available, count > 0 ? static_cast<size_t>(count) : size_t{0});
    first_ = system.AddFrameVertices(points, used, PackD3DColor(r, g, b, a));
    count_ = static_cast<int32_t>(used);
}

QorGLDrawPoints::~QorGLDrawPoints() = default;

bool QorGLDrawPoints::Execute() {
    QorGLStateGuard guard(system_);
    QorGLDeviceState& state = system_.State();
    state.lighting = false;
    state.texture = 0;
    state.pointSize = size_;
    system_.DrawFrameVertices(GL_POINTS, first_, count_);
    return true;
}

QorGLDrawLight::QorGLDrawLight(QorDrawingSystem& system, int32_t nodeId, int32_t lightId, int32_t index)
    : QorGLDrawCommand(system), index_(index) {
    QorGlobal* global = QorGlobal::Get();
    const QorResource* resource = global != nullptr ? global->GetResourceManager().Find(lightId, false) : nullptr;
    // The light is worked out now and kept in the command, so Execute needs neither the resource
    // nor the node.
    built_ = BuildGLLight(dynamic_cast<const QorLight*>(resource), FindNode(nodeId), light_);
}

bool QorGLDrawLight::Execute() {
    // The index is tested before it reaches the state's fixed arrays of light slots; a refused
    // light leaves them untouched.
    if (!built_ || index_ < 0 || index_ >= QorDrawingSystem::kMaxLights)
        return false;
    QorGLDeviceState& state = system_.State();
    state.lights[index_] = light_;
    state.lightEnabled[index_] = true;
    return true;
}

QorGLDrawMaterial::QorGLDrawMaterial(QorDrawingSystem& system, int32_t nodeId, int32_t materialId)
    : QorGLDrawCommand(system), nodeId_(nodeId), materialId_(materialId) {
    ForNode(FindNode(nodeId));
}

QorGLDrawMaterial::QorGLDrawMaterial(QorDrawingSystem& system, const QorWorldNode& node, int32_t materialId)
    : QorGLDrawCommand(system), nodeId_(node.GetId()), materialId_(materialId), node_(&node) {
    // The look-up by id would answer this node when it is the world's and in the scene.
    const QorGlobal* global = QorGlobal::Get();
    const bool own = global != nullptr && global->GetWorld() != nullptr && node.GetWorld() == global->GetWorld() &&
                     !QorWorld::IsOutOfScene(&node);
    // Any other node goes by its id, so the answer, which may be null, is the same as in the
    // constructor that takes the id alone.
    ForNode(own ? &node : FindNode(nodeId_));
}

void QorGLDrawMaterial::ForNode(const QorWorldNode* node) {
    QorDrawingSystem& system = system_;
    const int32_t nodeId = nodeId_;
    const int32_t materialId = materialId_;
    // Without a node there is no colour to fall back on, so neither a cached nor an owned material
    // is set.
    if (node == nullptr)
        return;
    const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node->GetProperties());
    QorMaterialPreview preview;
    // The node's own colour is used when its properties ask for it or when the material has no
    // preview. Only whether a preview exists matters here; its content is not read.
    const bool nodeColor =
        (properties != nullptr && properties->displayNodeColor != 0) || !QorMaterialPreviews::Find(materialId, preview);
    if (!nodeColor)
        id_ = QorGLMaterialCache::GetMaterialObject(system, nodeId, materialId);
    // A cache that gives no id also ends in the node's colour, so a node that was found has a
    // material either way.
    if (nodeColor || id_ < 0) {
        owned_.emplace(system, node->GetColor());
        owned_->Build();
    }
}

QorGLDrawMaterial::QorGLDrawMaterial(QorDrawingSystem& system, float r, float g, float b, float a)
    : QorGLDrawCommand(system) {
    owned_.emplace(system, QorColor{r, g, b, a});
    owned_->Build();
}

QorGLDrawMaterial::~QorGLDrawMaterial() = default;

bool QorGLDrawMaterial::Execute() {
    // The owned material wins over the id. A cached one may have gone since the command was made;
    // then nothing is applied, and the material set before stays in force.
    QorGLMaterialObject* object = owned_.has_value() ? &*owned_ : AsMaterial(system_.FindRenderObject(id_));
    if (object == nullptr)
        return false;
    object->Apply();
    return true;
}

// No state guard here: the matrix is meant to last for the commands that follow, until another
// transform replaces it. An unknown target changes nothing and still returns true.
bool QorGLDrawTransform::Execute() {
    QorGLDeviceState& state = system_.State();
    switch (target_) {
    case kProjection:
        state.projection = matrix_;
        break;
    case kView:
        state.view = matrix_;
        break;
    case kWorld:
        state.world = matrix_;
        break;
    default:
        break;
    }
    return true;
}
