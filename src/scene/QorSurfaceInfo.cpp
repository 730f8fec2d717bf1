/*
 * Keeps the settings of one surface record and owns up to three surfaces made for rendering:
 * shutter start, frame time and shutter end. These are set first, then the motion calls feed the
 * two shutter surfaces into the frame-time one and release them. Names and ids change through the
 * list's index whenever the record is indexed. Saving and reading walk the same fields in the same
 * order, and loading tries the data on a scratch record first.
 */
#include "scene/QorSurfaceInfo.h"

#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceTags.h"

namespace {

// Header, kind, material id, the four switch bytes and the fixed fields after the mapping.
constexpr int32_t kSurfaceInfoFixedSize = 88;

} // namespace

QorSurfaceInfo::QorSurfaceInfo(QorSurfaceInfoList* list, int32_t kind, const QorString& name)
    : list_(list), kind_(kind), name_(name) {}

void QorSurfaceInfo::SetId(int32_t id) {
    // While the record is indexed, the list has to make the change itself; writing id_ directly
    // would leave its index under the old number.
    if (indexedBy_ != nullptr)
        indexedBy_->Renumber(*this, id);
    else
        id_ = id;
}

void QorSurfaceInfo::SetName(const QorString& name) {
    // The assignment is passed in as a function so that the index can deal with the old name
    // before it and the new one after it.
    if (indexedBy_ != nullptr)
        indexedBy_->ChangeName(*this, [&] { name_ = name; });
    else
        name_ = name;
}

QorSurfaceInfo::~QorSurfaceInfo() {
    ReleaseStartSurface();
    ReleaseRenderSurface();
    ReleaseEndSurface();
}

void QorSurfaceInfo::Replace(QorSurface*& slot, QorSurface* surface) {
    // Setting the surface already held must do nothing, or it would be deleted while still in use.
    if (slot == surface)
        return;
    QorSurface* old = slot;
    // The slot is changed before the delete, so it never points to a destroyed surface, even while
    // the destructor runs.
    slot = surface;
    delete old;
}

void QorSurfaceInfo::Hold(QorSurface*& slot, QorSurface* surface) {
    // Bound once here, as the frame's copies are made, so that no ray walks the list.
    if (surface != nullptr && surface != slot)
        surface->BindSurfaceInfo(this);
    // From here on the record owns the surface and deletes it when the slot is replaced, released
    // or the record ends. The caller must not delete it.
    Replace(slot, surface);
}

void QorSurfaceInfo::SetStartSurface(QorSurface* surface) {
    Hold(startSurface_, surface);
}

void QorSurfaceInfo::SetRenderSurface(QorSurface* surface) {
    Hold(renderSurface_, surface);
}

void QorSurfaceInfo::SetEndSurface(QorSurface* surface) {
    Hold(endSurface_, surface);
}

void QorSurfaceInfo::ReleaseStartSurface() {
    Replace(startSurface_, nullptr);
}

void QorSurfaceInfo::ReleaseRenderSurface() {
    Replace(renderSurface_, nullptr);
}

void QorSurfaceInfo::ReleaseEndSurface() {
    Replace(endSurface_, nullptr);
}

bool QorSurfaceInfo::ComputeMotionFromStart(const QorMatrix& matrix) {
    // The start surface is dropped only if the render surface accepted it. A refused one stays in
    // its slot and is offered again in ComputeMotionFromBoth.
    if (renderSurface_ != nullptr && startSurface_ != nullptr &&
        renderSurface_->ComputeMotionFromStart(matrix, startSurface_))
        ReleaseStartSurface();
    return false;
}

bool QorSurfaceInfo::ComputeMotionFromEnd(const QorMatrix& matrix) {
    if (renderSurface_ != nullptr && endSurface_ != nullptr &&
        renderSurface_->ComputeMotionFromEnd(matrix, endSurface_))
        ReleaseEndSurface();
    return false;
}

void QorSurfaceInfo::ComputeMotionFromBoth(const QorMatrix& matrix) {
    if (renderSurface_ == nullptr)
        return;
    // Either pointer can be null here, because an earlier step released the surface or none was
    // set. Both slots are emptied afterwards, so this is the last motion step of a frame.
    renderSurface_->ComputeMotionFromBoth(matrix, startSurface_, endSurface_);
    ReleaseStartSurface();
    ReleaseEndSurface();
}

bool QorSurfaceInfo::HasKeyAt(double time) const {
    return mapping_.HasKeyAt(time);
}

void QorSurfaceInfo::ApplyAtTime(double time) {
    mapping_.ApplyAtTime(time);
}

void QorSurfaceInfo::CopyFrom(const QorSurfaceInfo& other) {
    // Without this test, copying a record onto itself would lose its id and its render surfaces.
    if (&other == this)
        return;
    kind_ = other.kind_;
    // The target may sit in an index, so name and id go through their setters. list_ and
    // indexedBy_ are not copied: the record stays where it belongs.
    SetName(other.name_);
    materialId_ = other.materialId_;
    displayChannel_ = other.displayChannel_;
    mapping_.CopyFrom(other.mapping_);
    ownedByRecord_ = other.ownedByRecord_;
    smooth_ = other.smooth_;
    flipNormals_ = other.flipNormals_;
    doubleSided_ = other.doubleSided_;
    displayAsBox_ = other.displayAsBox_;
    displacementAmount_ = other.displacementAmount_;
    subsurfaceSamples_ = other.subsurfaceSamples_;
    raySearchStructure_ = other.raySearchStructure_;
    polyQualityMode_ = other.polyQualityMode_;
    polySubdivisions_ = other.polySubdivisions_;
    polyTriangleBudget_ = other.polyTriangleBudget_;
    polyEdgeLength_ = other.polyEdgeLength_;
    subdivisionWeight_ = other.subdivisionWeight_;
    nurbsQualityMode_ = other.nurbsQualityMode_;
    nurbsLevelU_ = other.nurbsLevelU_;
    nurbsLevelV_ = other.nurbsLevelV_;
    nurbsBudget_ = other.nurbsBudget_;
    nurbsEdgeLength_ = other.nurbsEdgeLength_;
    // A copy must not share the source's number, so it has -1 until it is given one.
    SetId(-1);
    // The render surfaces belong to the record that the renderer filled, never to a copy.
    ReleaseStartSurface();
    ReleaseRenderSurface();
    ReleaseEndSurface();
    changed_ = 1;
}

QorSurfaceInfo* QorSurfaceInfo::Clone(QorSurfaceInfoList* list) const {
    // Kind 1 and the empty name only satisfy the constructor; CopyFrom replaces both.
    QorSurfaceInfo* copy = new QorSurfaceInfo(list, 1, "");
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorSurfaceInfo::GetSaveSize(int flags) const {
    // The fixed 88 bytes are the header (8), kind and material id (8), four switch bytes (4) and
    // the fields after them (68: four doubles and nine int32). A field added to Save must be added
    // to the constant as well.
    return name_.GetSaveSize(flags) + mapping_.GetSaveSize(flags) + kSurfaceInfoFixedSize;
}

// Read depends on exactly this order. The id, displayChannel_ and ownedByRecord_ are not written,
// so they do not survive saving.
int QorSurfaceInfo::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SURFACE_INFO, QorSurfaceInfo::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, kind_);
    offset = name_.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, materialId_);
    offset = mapping_.Save(buffer, offset);
    offset = QorChunk::WriteUInt8(buffer, offset, smooth_);
    offset = QorChunk::WriteUInt8(buffer, offset, flipNormals_);
    offset = QorChunk::WriteUInt8(buffer, offset, doubleSided_);
    offset = QorChunk::WriteUInt8(buffer, offset, displayAsBox_);
    offset = QorChunk::WriteDouble(buffer, offset, displacementAmount_);
    offset = QorChunk::WriteInt32(buffer, offset, subsurfaceSamples_);
    offset = QorChunk::WriteInt32(buffer, offset, raySearchStructure_);
    offset = QorChunk::WriteInt32(buffer, offset, polyQualityMode_);
    offset = QorChunk::WriteInt32(buffer, offset, polySubdivisions_);
    offset = QorChunk::WriteInt32(buffer, offset, polyTriangleBudget_);
    offset = QorChunk::WriteDouble(buffer, offset, polyEdgeLength_);
    offset = QorChunk::WriteDouble(buffer, offset, subdivisionWeight_);
    offset = QorChunk::WriteInt32(buffer, offset, nurbsQualityMode_);
    offset = QorChunk::WriteInt32(buffer, offset, nurbsLevelU_);
    offset = QorChunk::WriteInt32(buffer, offset, nurbsLevelV_);
    offset = QorChunk::WriteInt32(buffer, offset, nurbsBudget_);
    return QorChunk::WriteDouble(buffer, offset, nurbsEdgeLength_);
}

// Writes straight into the members, so a failure halfway leaves the record partly changed; Load
// guards against that by a trial run.
int QorSurfaceInfo::Read(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_SURFACE_INFO, header, chunk, next))
        return next;
    next = QorChunk::ReadInt32(chunk, next, kind_);
    // The name and the mapping are loaded only while the offset is valid. The plain reads are
    // called regardless, and failure is judged once at the end.
    next = next < 0 ? next : name_.Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, materialId_);
    next = next < 0 ? next : mapping_.Load(chunk, next);
    next = QorChunk::ReadUInt8(chunk, next, smooth_);
    next = QorChunk::ReadUInt8(chunk, next, flipNormals_);
    next = QorChunk::ReadUInt8(chunk, next, doubleSided_);
    next = QorChunk::ReadUInt8(chunk, next, displayAsBox_);
    next = QorChunk::ReadDouble(chunk, next, displacementAmount_);
    next = QorChunk::ReadInt32(chunk, next, subsurfaceSamples_);
    next = QorChunk::ReadInt32(chunk, next, raySearchStructure_);
    next = QorChunk::ReadInt32(chunk, next, polyQualityMode_);
    next = QorChunk::ReadInt32(chunk, next, polySubdivisions_);
    next = QorChunk::ReadInt32(chunk, next, polyTriangleBudget_);
    next = QorChunk::ReadDouble(chunk, next, polyEdgeLength_);
    next = QorChunk::ReadDouble(chunk, next, subdivisionWeight_);
    next = QorChunk::ReadInt32(chunk, next, nurbsQualityMode_);
    next = QorChunk::ReadInt32(chunk, next, nurbsLevelU_);
    next = QorChunk::ReadInt32(chunk, next, nurbsLevelV_);
    next = QorChunk::ReadInt32(chunk, next, nurbsBudget_);
    next = QorChunk::ReadDouble(chunk, next, nurbsEdgeLength_);
    // Returns the chunk's end rather than the last read position, so extra bytes after the known
    // fields are skipped.
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorSurfaceInfo::Load(const QorLoadBuffer& buffer, int offset) {
    // Tried on a scratch record first, so that damage leaves this one as it was.
    QorSurfaceInfo scratch(nullptr, kind_, name_);
    // A chunk with another tag does not fail here; the second read then skips it in the same way.
    if (scratch.Read(buffer, offset) < 0)
        return QOR_LOAD_FAILED;
    if (indexedBy_ == nullptr)
        return Read(buffer, offset);
    // The name is read too: the list's name index follows it.
    int next = QOR_LOAD_FAILED;
    // next starts as a failure, so success is reported only if the function has run and its read
    // succeeded.
    indexedBy_->ChangeName(*this, [&] { next = Read(buffer, offset); });
    return next;
}
