/*
 * Holds the state that the kinds of geometry share, and copies, transforms, saves and loads it.
 * The render and ray operations are neutral here: they build nothing, meet nothing and return
 * zeros until a derived kind overrides them. Loading runs ReadBase twice, first on a scratch
 * surface, because it writes some fields before the whole chunk has been checked. The settings
 * record is searched by id in the list unless one has been bound. The history manager, the slot
 * release function and the revision counter are shared by all surfaces.
 */
#include "scene/QorSurface.h"

#include "core/QorChunkValues.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceTags.h"

#include <atomic>
#include <memory>

namespace {

// Not owned: surfaces only hand this pointer out, and it stays null until one is installed.
std::atomic<QorHistoryManager*> historyManager{nullptr};
std::atomic<QorDisplaySlotRelease> displaySlotRelease{nullptr};

// The header, then kind, owner object id, surface-info id, n and m.
constexpr int32_t kSurfaceFixedSize = 28;
constexpr int kPointSize = 32;

} // namespace

QorSurface::QorSurface(QorSurfaceInfoList* list, int32_t kind)
    : volume_(new QorBoundingVolume()), kind_(kind), list_(list) {}

QorSurface::~QorSurface() {
    delete volume_;
    // Read once, so both slots go through the same function even if another is installed
    // meanwhile. Slots start at -1, so a surface that was never given one releases nothing.
    const QorDisplaySlotRelease release = displaySlotRelease.load();
    for (const int32_t slot : {displaySlot_, editedDisplaySlot_})
        if (slot >= 0 && release != nullptr)
            release(slot);
}

void QorSurface::SetHistoryManager(QorHistoryManager* manager) {
    historyManager.store(manager);
}

QorHistoryManager* QorSurface::GetHistoryManager() {
    return historyManager.load();
}

void QorSurface::SetDisplaySlotRelease(QorDisplaySlotRelease release) {
    displaySlotRelease.store(release);
}

QorSurface* QorSurface::Clone() const {
    return nullptr;
}

// The surface must have come from new and must not be touched after this call.
void QorSurface::Destroy() {
    delete this;
}

// Adding 1 to the old value makes the first number 1. Relaxed order is enough because the numbers
// only have to be unique and increasing; they publish no other data.
uint64_t QorSurface::NewRevision() {
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void QorSurface::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    // Drawn directly rather than through SetGeometryChanged, so that the change flags stay as they
    // were.
    geometryRevision_ = NewRevision();
    QorBaseClass::CopyFrom(other);
    // Cloned before the old volume is deleted, so volume_ still points to a live object if cloning
    // throws.
    QorBoundingVolume* volume = other.volume_->Clone();
    delete volume_;
    volume_ = volume;
    kind_ = other.kind_;
    surfaceInfoId_ = other.surfaceInfoId_;
    // The id may have changed, so the kept record may be the wrong one. The next lookup searches
    // this surface's own list, which is not copied.
    boundInfo_ = nullptr;
    proxyPoints_ = other.proxyPoints_;
    proxySegments_ = other.proxySegments_;
}

void QorSurface::DisableUndo() {
    undoEnabled_ = 0;
}

// Works from the proxy points, not the bounding volume. Each point is transformed before it is
// added, so a rotation gives a box around the turned points, not the looser box around a turned
// box.
QorBoundingBox QorSurface::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (const QorVector& point : proxyPoints_)
        box.AddPoint(QorMatrix::Transform(matrix, point));
    return box;
}

// The segments need no change, since they name their points by index.
void QorSurface::Transform(const QorMatrix& matrix) {
    volume_->Transform(matrix);
    for (QorVector& point : proxyPoints_)
        point = QorMatrix::Transform(matrix, point);
    SetGeometryChanged(true);
}

void QorSurface::CopyMappingChannel(int source, int target) {}

QorSurface* QorSurface::BuildRenderSurfaceAtStart(const QorMatrix& matrix, int32_t flag) {
    return nullptr;
}

QorSurface* QorSurface::BuildRenderSurface(const QorMatrix& matrix, int32_t flag) {
    return nullptr;
}

QorSurface* QorSurface::BuildRenderSurfaceAtEnd(const QorMatrix& matrix, int32_t flag) {
    return nullptr;
}

bool QorSurface::ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) {
    return false;
}

bool QorSurface::ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) {
    return false;
}

void QorSurface::ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) {}

bool QorSurface::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    return false;
}

bool QorSurface::IntersectShadowRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit) {
    return false;
}

bool QorSurface::IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    return false;
}

double QorSurface::GetDistance(const QorVector& point) const {
    return 0.0;
}

QorVector QorSurface::GetHitPoint(const QorRenderRay& ray, const QorRenderHit& hit) const {
    return QorVector();
}

QorVector QorSurface::GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const {
    return QorVector();
}

QorVector QorSurface::GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const {
    return QorVector();
}

QorVector QorSurface::GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                                   double v) const {
    return QorVector();
}

int32_t QorSurface::GetTriangleCount() const {
    return 0;
}

int32_t QorSurface::GetVertexCount() const {
    return 0;
}

int32_t QorSurface::GetExtraCount() const {
    return 0;
}

QorSurfaceInfo* QorSurface::GetSurfaceInfo() const {
    if (boundInfo_ != nullptr)
        return boundInfo_;
    return list_ != nullptr ? list_->FindById(surfaceInfoId_) : nullptr;
}

void QorSurface::BindSurfaceInfo(QorSurfaceInfo* record) {
    // Cleared first, or GetSurfaceInfo would answer with the old binding instead of searching the
    // list.
    boundInfo_ = nullptr;
    if (record != nullptr && GetSurfaceInfo() == record)
        boundInfo_ = record;
}

QorString QorSurface::GetKindName(int32_t kind) {
    switch (kind) {
    case kPolygonal:
        return "Polygonal";
    case kNURBS:
        return "NURBS";
    case kSphere:
        return "Sphere";
    case kQuadric:
        return "Quadric";
    case kTorus:
        return "Torus";
    case kHeightField:
        return "Height Field";
    // kGeneric and kMesh end here too.
    default:
        return "";
    }
}

QorString QorSurface::GetKindName() const {
    return GetKindName(kind_);
}

// The old contents are lost, and neither the change flags nor the revision move. New points get w
// = 1, so that a later translation acts on them.
void QorSurface::AllocatePointArrays(int32_t pointCount, int32_t segmentCount) {
    proxyPoints_.assign(static_cast<size_t>(pointCount > 0 ? pointCount : 0), QorVector(0.0, 0.0, 0.0, 1.0));
    proxySegments_.assign(static_cast<size_t>(segmentCount > 0 ? segmentCount : 0), QorPolyEdge());
}

// Must agree with what Save writes, field for field. Three proxy points, for example, add 3 * 32 =
// 96 bytes.
int32_t QorSurface::GetSaveSize(int flags) const {
    return QorBaseClass::GetSaveSize(flags) + volume_->GetSaveSize(flags) + kSurfaceFixedSize +
           kPointSize * GetProxyPointCount() + QorPolyEdge::kStoredSize * GetProxySegmentCount();
}

int QorSurface::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps a derived kind's override out: this header has to give the length
    // of the base chunk alone, not of the larger chunk around it.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SURFACE, QorSurface::GetSaveSize(0));
    offset = QorBaseClass::Save(buffer, offset);
    offset = volume_->Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, kind_);
    offset = QorChunk::WriteInt32(buffer, offset, ownerObjectId_);
    offset = QorChunk::WriteInt32(buffer, offset, surfaceInfoId_);
    offset = QorChunk::WriteInt32(buffer, offset, GetProxyPointCount());
    offset = QorChunk::WriteInt32(buffer, offset, GetProxySegmentCount());
    for (const QorVector& point : proxyPoints_)
        offset = QorChunk::WriteVector(buffer, offset, point);
    for (const QorPolyEdge& segment : proxySegments_)
        offset = segment.Save(buffer, offset);
    return offset;
}

// Writes the name, volume and ids straight into this surface and swaps in the proxy only at the
// end, so a failure can leave it half read. Load guards against that with its scratch surface.
int QorSurface::ReadBase(const QorLoadBuffer& buffer, int offset) {
    geometryRevision_ = NewRevision();
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SURFACE, header, chunk, next))
        return next;
    next = QorBaseClass::Load(chunk, next);
    // A failure of the base part is passed on without calling the volume's Load.
    next = next < 0 ? next : volume_->Load(chunk, next);
    int32_t kind = -1;
    int32_t pointCount = 0;
    int32_t segmentCount = 0;
    next = QorChunk::ReadInt32(chunk, next, kind);
    next = QorChunk::ReadInt32(chunk, next, ownerObjectId_);
    next = QorChunk::ReadInt32(chunk, next, surfaceInfoId_);
    next = QorChunk::ReadCount(chunk, next, pointCount, kPointSize);
    // The item size 0 leaves this count without a size limit of its own; the combined test below
    // supplies it. That test multiplies in 64 bits, as 100,000,000 points of 32 bytes would
    // overflow an int32.
    next = QorChunk::ReadCount(chunk, next, segmentCount, 0);
    // Both counts together must fit what remains of the chunk.
    if (next < 0 || kind != kind_ ||
        int64_t{pointCount} * kPointSize + int64_t{segmentCount} * QorPolyEdge::kStoredSize > chunk.Remaining(next))
        return QOR_LOAD_FAILED;
    // Allocated only after the counts have been checked, so a damaged count cannot ask for more
    // than the chunk could hold.
    std::vector<QorVector> points(static_cast<size_t>(pointCount));
    for (QorVector& point : points)
        next = QorChunk::ReadVector(chunk, next, point);
    std::vector<QorPolyEdge> segments(static_cast<size_t>(segmentCount));
    for (QorPolyEdge& segment : segments) {
        next = segment.Load(chunk, next);
        if (next < 0)
            return QOR_LOAD_FAILED;
        // A view draws a segment between the points it names.
        for (int32_t point : segment.vertices) {
            // With 4 points the valid indices are 0 to 3; -1 and 4 both fail.
            if (point < 0 || point >= pointCount)
                return QOR_LOAD_FAILED;
        }
    }
    // When there are no segments, a failed point read is first noticed here.
    if (next < 0)
        return QOR_LOAD_FAILED;
    proxyPoints_ = std::move(points);
    proxySegments_ = std::move(segments);
    // The end given by the header, not the read position, so the caller continues after the whole
    // chunk.
    return header.end;
}

int QorSurface::Load(const QorLoadBuffer& buffer, int offset) {
    // Tried on a scratch surface first, so that damage leaves this one as it was.
    QorSurface scratch(nullptr, kind_);
    // The scratch surface has the same kind, so the stored kind is tested just as it will be
    // below.
    if (scratch.ReadBase(buffer, offset) < 0)
        return QOR_LOAD_FAILED;
    // The same bytes have just been read without failure, so this pass may write into the surface
    // itself.
    return ReadBase(buffer, offset);
}
