/*
 * Keeps a list of owned curves as one resource and handles its saving, loading, copying and undo.
 * Loading builds the new curves aside and swaps them in only once the whole chunk has been read,
 * while copying clones the other's curves one by one. Undo works by cloning the whole resource, so
 * RecordUndo has to run before the edit it is to reverse. The changed flag ties edits to the
 * cached display object, whose release function, like the history manager, is one pointer shared
 * by all Curves resources.
 */
#include "scene/QorCurves.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorResourceManager.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorWorldNode.h"

#include <vector>

namespace {

QorHistoryManager* g_historyManager = nullptr;
QorCurvesDisplayRelease g_displayRelease = nullptr;

// Made without an owner node, so the generic surface has no surface-info list until LinkToNode
// runs again after loading.
QorResource* CreateCurves(QorWorldLookup* world) {
    return new QorCurves(world, -1);
}

} // namespace

QorCurves::QorCurves(QorWorldLookup* world, int32_t ownerNodeId)
    : QorResource(kCurves, "Curves", world, ownerNodeId, nullptr), generic_(new QorSurfaceGeneric(nullptr)) {
    LinkToNode();
}

QorCurves::~QorCurves() {
    delete generic_;
    curves_.RemoveAll(true);
    // An id below 0 means no display object was made; without an installed release function the id
    // is simply dropped.
    if (displayObjectId_ >= 0 && g_displayRelease != nullptr)
        g_displayRelease(displayObjectId_);
}

bool QorCurves::RegisterResourceKind() {
    return QorResourceManager::RegisterKind(kCurves, &CreateCurves, [](QorResource* resource) {
        if (auto* curves = dynamic_cast<QorCurves*>(resource))
            curves->LinkToNode();
    });
}

// Runs again whenever the owner may have changed or become findable: at construction, after Load
// and in the after-load fix-up.
void QorCurves::LinkToNode() {
    QorWorldNode* node = GetNode();
    generic_->SetSurfaceInfoList(node != nullptr ? &node->GetSurfaceInfos() : nullptr);
}

int32_t QorCurves::GetSaveSize(int flags) const {
    // The 16 bytes are the chunk header (8), the curve count (4) and the display flags (4).
    int32_t size = QorResource::GetSaveSize(flags) + 16;
    for (int i = 0; i < GetCurveCount(); ++i)
        size += curves_.GetAt(i)->GetSaveSize(flags);
    return size;
}

int QorCurves::Save(uint8_t* buffer, int offset) const {
    // The size call is qualified so that a derived class's override cannot change the length
    // written for this chunk.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorCurves::GetSaveSize(0));
    offset = QorResource::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetCurveCount());
    for (int i = 0; i < GetCurveCount(); ++i)
        offset = curves_.GetAt(i)->Save(buffer, offset);
    return QorChunk::WriteUInt32(buffer, offset, displayFlags_);
}

int QorCurves::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kChunkTag, header, chunk, next))
        return next;

    // The curves are read first, so that a damaged chunk leaves them as they were.
    QorChunkHeader base;
    // Only the header of the resource chunk is read here, to learn where the curves start; its
    // content is loaded last because that changes this object.
    if (QorChunk::ReadHeader(chunk, next, base) < 0)
        return QOR_LOAD_FAILED;
    int32_t count = 0;
    int at = QorChunk::ReadCount(chunk, base.end, count, QorCurve::kEmptyChunkSize);
    std::vector<QorCurve*> loaded;
    auto discard = [&loaded] {
        for (QorCurve* curve : loaded)
            delete curve;
        return QOR_LOAD_FAILED;
    };
    for (int32_t i = 0; i < count && at >= 0; ++i) {
        // The curve joins the list before it is read, so discard also deletes one whose reading
        // fails.
        loaded.push_back(new QorCurve());
        at = loaded.back()->Load(chunk, at);
    }
    uint32_t displayFlags = 0;
    at = QorChunk::ReadUInt32(chunk, at, displayFlags);
    // The resource chunk is loaded only when the curves and flags were read without failure.
    if (at < 0 || QorResource::Load(chunk, next) < 0)
        return discard();

    curves_.RemoveAll(true);
    for (QorCurve* curve : loaded) {
        // Length tables are not in the chunk, so each curve gets one before it joins the list.
        curve->BuildLengthTable(1);
        curves_.Append(curve);
    }
    displayFlags_ = displayFlags;
    changed_ = 1;
    LinkToNode();
    return header.end;
}

void QorCurves::CopyFrom(const QorResource& other) {
    // Copying onto itself would delete the very curves about to be cloned.
    if (&other == this)
        return;
    // A resource of another kind hands over its base part only; the cast below then ends the copy.
    QorResource::CopyFrom(other);
    const QorCurves* curves = dynamic_cast<const QorCurves*>(&other);
    if (curves == nullptr)
        return;
    generic_->CopyFrom(*curves->generic_);
    curves_.RemoveAll(true);
    for (int i = 0; i < curves->GetCurveCount(); ++i)
        curves_.Append(curves->curves_.GetAt(i)->Clone());
    changed_ = 1;
    displayFlags_ = curves->displayFlags_;
}

QorResource* QorCurves::Clone(int32_t ownerNodeId) const {
    // The copy keeps its own display object id of -1, so deleting it never releases this
    // resource's display object.
    QorCurves* copy = new QorCurves(GetWorld(), ownerNodeId);
    copy->CopyFrom(*this);
    return copy;
}

QorBoundingBox QorCurves::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    for (int i = 0; i < GetCurveCount(); ++i)
        box.AddBox(curves_.GetAt(i)->GetBoundingBox(matrix));
    return box;
}

void QorCurves::SuppressNextUndo() {
    undoArmed_ = 0;
}

void QorCurves::RecordUndo(const QorString& action) {
    // Suppression lasts for one call: SuppressNextUndo clears the flag, the next RecordUndo sets
    // it again and returns, and the one after that records.
    if (undoArmed_ == 0) {
        undoArmed_ = 1;
        return;
    }
    if (g_historyManager == nullptr)
        return;
    QorWorldNode* node = GetNode();
    const QorString nodeName = node != nullptr ? node->GetName() : QorString();
    auto* record = new QorHistoryRecord(kUndoKind, QorString("Curves - ") + nodeName + " - " + action);
    record->SetTarget(node);
    QorResource* copy = Clone(GetOwnerNodeId());
    copy->SetHidden(true);
    record->SetResource(0, copy);
    record->SetFirstString(action);
    g_historyManager->PushUndo(record);
}

void QorCurves::Transform(const QorMatrix& matrix) {
    generic_->Transform(matrix);
    for (int i = 0; i < GetCurveCount(); ++i)
        curves_.GetAt(i)->Transform(matrix);
    changed_ = 1;
}

// Leaves changed_ alone, as do RemoveCurve and ClearCurves; a caller that wants the display
// rebuilt sets it or calls one of the rebuilds.
void QorCurves::AddCurve(QorCurve* curve) {
    if (curve != nullptr)
        curves_.Append(curve);
}

// The pointer is dead after a true result, since the list deletes the curve as it unlinks it.
bool QorCurves::RemoveCurve(QorCurve* curve) {
    return curve != nullptr && curves_.Remove(curve, true);
}

void QorCurves::ClearCurves() {
    curves_.RemoveAll(true);
}

void QorCurves::RebuildKnots() {
    for (int i = 0; i < GetCurveCount(); ++i)
        curves_.GetAt(i)->RebuildKnots();
    changed_ = 1;
}

void QorCurves::RebuildSpans() {
    for (int i = 0; i < GetCurveCount(); ++i)
        curves_.GetAt(i)->RebuildSpans();
    changed_ = 1;
}

void QorCurves::RebuildLengthTables(int quality) {
    for (int i = 0; i < GetCurveCount(); ++i)
        curves_.GetAt(i)->BuildLengthTable(quality);
    changed_ = 1;
}

void QorCurves::SetHistoryManager(QorHistoryManager* manager) {
    g_historyManager = manager;
}

QorHistoryManager* QorCurves::GetHistoryManager() {
    return g_historyManager;
}

void QorCurves::SetDisplayRelease(QorCurvesDisplayRelease release) {
    g_displayRelease = release;
}
