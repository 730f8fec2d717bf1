/*
 * Gives the modifiers in a node's stack their default storing, copying, undo, evaluation and
 * animation. Modify picks a path by the input's kind; ModifyObject then hands each surface to the
 * virtual method for its kind, and the context's SetResult files the new resource. The input is
 * only read and the defaults return copies, so a class overrides just the steps it changes. The
 * history manager and event log are shared by all modifiers and may be absent.
 */
#include "scene/QorModifier.h"

#include "core/QorController.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorResource.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierStack.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

std::atomic<QorHistoryManager*> gModifierHistory{nullptr};
std::atomic<QorEventManager*> gEventLog{nullptr};

constexpr uint8_t kUnarmed = 0;

} // namespace

QorModifier::QorModifier(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag)
    : owner_(owner), descriptor_(descriptor) {
    SetName("Undefined");
}

QorModifier::~QorModifier() {
    // The global object holds a bare pointer to the modifier being edited, which must not outlive
    // its target.
    if (QorStructGlobal* global = QorStructGlobal::Global()) {
        if (global->GetEditingModifier() == this)
            global->SetEditingModifier(nullptr);
    }
}

void QorModifier::Destroy() {
    delete this;
}

QorWorldNode* QorModifier::GetNode() const {
    return owner_ != nullptr ? owner_->GetOwner() : nullptr;
}

// --- Chunk ---

int32_t QorModifier::GetSaveSize(int flags) const {
    // The 1 is the enabled byte. The sum has to match what Save writes, since SameSettingsAs sizes
    // its buffers from it.
    return QorChunk::kHeaderSize + QorBaseClass::GetSaveSize(flags) + 1 + parameters_.GetSaveSize(flags);
}

int QorModifier::Save(uint8_t* buffer, int offset) const {
    // Qualified to bypass a derived class's override: the header must hold the length of this
    // inner chunk, not of the class chunk around it.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorModifier::GetSaveSize(0));
    offset = QorBaseClass::Save(buffer, offset);
    offset = QorChunk::WriteUInt8(buffer, offset, enabled_);
    return parameters_.Save(buffer, offset);
}

int QorModifier::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, kChunkTag, header, chunk, next))
        return next;
    uint8_t enabled = 1;
    // The reads follow Save's order, each starting where the last ended, and a negative offset
    // stops the chain. The enabled flag waits in a local until all have succeeded.
    if ((next = QorBaseClass::Load(chunk, next)) < 0 || (next = QorChunk::ReadUInt8(chunk, next, enabled)) < 0 ||
        (next = parameters_.Load(chunk, next)) < 0)
        return QOR_LOAD_FAILED;
    enabled_ = enabled;
    BindParameters();
    return header.end;
}

// --- Copies ---

void QorModifier::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorBaseClass::CopyFrom(other);
    parameters_.CopyFrom(other.parameters_);
    // Bound after the table is filled, so that it works on this object's fields. Whether undo is
    // armed is not copied.
    BindParameters();
    enabled_ = other.enabled_;
}

// Alters copy, which keeps this modifier's id afterwards. GetSaveSize and Save are virtual, so
// fields that a class stores itself are compared too.
bool QorModifier::SameSettingsAs(QorModifier& copy) const {
    copy.SetId(GetId());
    const int32_t size = GetSaveSize(0);
    if (copy.GetSaveSize(0) != size)
        return false;
    std::vector<uint8_t> mine(static_cast<size_t>(size));
    std::vector<uint8_t> theirs(static_cast<size_t>(size));
    Save(mine.data(), 0);
    copy.Save(theirs.data(), 0);
    return mine == theirs;
}

// Builds a plain QorModifier, so a class with fields of its own has to override this for its
// copies to have them.
QorModifier* QorModifier::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifier(owner, descriptor_, creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// --- Undo ---

void QorModifier::TakeState(const QorModifier& state, bool undo) {
    // Links are taken down while the fields still name the old sources, and made again once the
    // copied state names its own.
    UnlinkSources();
    CopyFrom(state);
    RelinkSources();
}

void QorModifier::RecordUndo() {
    // A suppression lasts for one call: SuppressNextUndo followed by two calls of RecordUndo gives
    // one record, from the second. The test precedes the history lookup, so the flag is re-armed
    // even with no history installed.
    if (undoArmed_ == kUnarmed) {
        undoArmed_ = 1;
        return;
    }
    QorHistoryManager* history = GetHistoryManager();
    if (history == nullptr)
        return;
    auto* record = new QorHistoryRecord(kUndoParameterChange, QorString("Transformation Change - ") + GetName());
    record->SetTarget(GetNode());
    record->SetInt(0, GetId());
    record->SetId(0, GetId());
    // Flag 1 marks an undo copy, for which constructors add no surface records and file no
    // resources.
    QorModifier* copy = Clone(owner_, 1);
    copy->ResetSourceLinks();
    copy->SetHidden(true);
    record->SetModifier(0, copy);
    record->SetOpen(true);
    history->PushUndo(record);
}

// --- Views ---

void* QorModifier::CreateEditPanel(void* parent) {
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    return factory != nullptr ? factory->CreateModifierPanel(GetBaseName(), this, parent) : nullptr;
}

// --- Geometry ---

namespace {

// The volume of a changed surface from its box under the identity, of the input's volume type.
void RebuildVolume(QorSurface& surface, const QorSurface& input) {
    QorBoundingVolume* volume = surface.GetBoundingVolume();
    const QorBoundingVolume* inputVolume = input.GetBoundingVolume();
    if (volume != nullptr)
        volume->SetFromBox(inputVolume != nullptr ? inputVolume->GetType() : volume->GetType(),
                           surface.GetBoundingBox(MatrixIdentity()));
}

} // namespace

// ModifySurfacePolygonal copies by default, so a deformer overrides it to call this. The lambda
// reaches the virtual DeformPoint, so a class need supply only the movement of a point.
QorSurface* QorModifier::DeformPolygonalSurface(const QorSurfacePolygonal& surface) {
    auto* copy = new QorSurfacePolygonal(surface.GetSurfaceInfoList());
    copy->CopyDeformed(surface, [this](const QorVector& point) { return DeformPoint(point); });
    return copy;
}

QorSurface* QorModifier::DeformNURBSSurface(const QorSurfaceNURBS& surface) {
    QorSurfaceNURBS* copy = surface.Clone();
    if (copy == nullptr)
        return nullptr;
    for (QorControlPoint& point : copy->GetControlPoints()) {
        // The w is written back with x, y and z, so the vector DeformPoint returns also sets the
        // control point's weight.
        const QorVector moved = DeformPoint(point.GetPosition());
        point.x = moved.x;
        point.y = moved.y;
        point.z = moved.z;
        point.w = moved.w;
    }
    // Knots come before the tessellation that evaluates the patch with them; the volume comes
    // last, when the box is that of the moved surface.
    const int32_t steps = copy->GetDisplaySteps();
    for (int i = 0; i < copy->GetPatchCount(); ++i) {
        QorNURBSPatch* patch = copy->GetPatch(i);
        patch->BuildKnotsU();
        patch->BuildKnotsV();
        patch->Tessellate(steps);
    }
    RebuildVolume(*copy, surface);
    return copy;
}

QorSurface* QorModifier::CopySurface(const QorSurface& surface) {
    return surface.Clone();
}

// This default and the five below leave the shape alone but still go through CopySurface, so the
// result does not share the input's surfaces.
QorSurface* QorModifier::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    return CopySurface(surface);
}

QorSurface* QorModifier::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    return CopySurface(surface);
}

QorSurface* QorModifier::ModifySurfaceSphere(const QorSurface& surface) {
    return CopySurface(surface);
}

QorSurface* QorModifier::ModifySurfaceQuadric(const QorSurface& surface) {
    return CopySurface(surface);
}

QorSurface* QorModifier::ModifySurfaceTorus(const QorSurface& surface) {
    return CopySurface(surface);
}

QorSurface* QorModifier::ModifySurfaceHeightField(const QorSurface& surface) {
    return CopySurface(surface);
}

QorObject* QorModifier::ModifyObject(const QorObject& object) {
    QorObject* result = object.CloneEmpty(object.GetOwnerNodeId());
    if (result == nullptr)
        return nullptr;
    for (int i = 0; i < object.GetSurfaceCount(); ++i) {
        const QorSurface* surface = object.GetSurface(i);
        QorSurface* changed = nullptr;
        // The unchecked casts rely on GetKind matching the real class. Surfaces are added in the
        // input's order, and kinds without a case of their own are copied.
        switch (surface->GetKind()) {
        case QorSurface::kPolygonal:
            changed = ModifySurfacePolygonal(static_cast<const QorSurfacePolygonal&>(*surface));
            break;
        case QorSurface::kNURBS:
            changed = ModifySurfaceNURBS(static_cast<const QorSurfaceNURBS&>(*surface));
            break;
        case QorSurface::kSphere:
            changed = ModifySurfaceSphere(*surface);
            break;
        case QorSurface::kQuadric:
            changed = ModifySurfaceQuadric(*surface);
            break;
        case QorSurface::kTorus:
            changed = ModifySurfaceTorus(*surface);
            break;
        case QorSurface::kHeightField:
            changed = ModifySurfaceHeightField(*surface);
            break;
        default:
            changed = CopySurface(*surface);
            break;
        }
        result->AddSurface(changed);
    }
    QorSurfaceGeneric* generic = result->GetGenericSurface();
    const QorSurfaceGeneric* inputGeneric = object.GetGenericSurface();
    // Done after the loop because the box is that of the whole result. The type comes from the
    // input's generic surface if that has a volume, else it stays as it was.
    if (generic != nullptr && generic->GetBoundingVolume() != nullptr) {
        const int32_t type = inputGeneric != nullptr && inputGeneric->GetBoundingVolume() != nullptr
                                 ? inputGeneric->GetBoundingVolume()->GetType()
                                 : generic->GetBoundingVolume()->GetType();
        generic->GetBoundingVolume()->SetFromBox(type, result->GetBoundingBox(MatrixIdentity()));
    }
    return result;
}

QorResource* QorModifier::ModifyCurves(const QorResource& curves) {
    return curves.Clone(curves.GetOwnerNodeId());
}

void QorModifier::Modify(QorModifierContext& context) {
    const QorResource* input = context.GetInput();
    if (input == nullptr)
        return;
    QorResource* result = nullptr;
    // Resources other than objects and curves pass on as copies. SetResult ignores a null result,
    // which leaves the entry's previous output in place.
    if (input->GetKind() == QorResource::kObject)
        result = ModifyObject(static_cast<const QorObject&>(*input));
    else if (input->GetKind() == QorResource::kCurves)
        result = ModifyCurves(*input);
    else
        result = input->Clone(input->GetOwnerNodeId());
    context.SetResult(result);
}

// --- Time ---

bool QorModifier::IsKeyAtTime(double time) const {
    return parameters_.HasKeyAt(time);
}

void QorModifier::SetTime(double time) {
    parameters_.ApplyAtTime(time);
}

bool QorModifier::IsAnimated() const {
    // One key on one parameter is enough: with tracks of 0, 1 and 0 keys, the second ends the
    // search.
    for (int i = 0; i < parameters_.GetCount(); ++i) {
        if (parameters_.GetAt(i)->GetKeyCount() > 0)
            return true;
    }
    return false;
}

void QorModifier::SetKey() {
    parameters_.SetKeysAtCurrentTime();
}

// --- Views ---

bool QorModifier::DrawOutputPolygonal(CQorEditView* view, QorSurfacePolygonal* surface) {
    return DrawOutputSurface(view, surface);
}

bool QorModifier::DrawInputPolygonal(CQorEditView* view, QorSurfacePolygonal* surface) {
    return DrawInputSurface(view, surface);
}

// --- Services ---

void QorModifier::LogSurfaceEvent(const char* className, const char* operation, const QorSurface& surface) const {
    // Read once into a local, so the null test and the call use the same pointer even if another
    // log is installed meanwhile.
    QorEventManager* log = GetEventLog();
    if (log == nullptr)
        return;
    // One lookup of the record, through its list's id index: the line is written as the event is made,
    // in one piece, the record's name read where it is.
    const QorSurfaceInfo* info = surface.GetSurfaceInfo();
    // Operation "Bend" on a record named "Hull" gives "Bend : Hull"; without a record the text
    // ends after the separator.
    std::string description(operation);
    description += " : ";
    if (info != nullptr)
        description.append(info->GetNameRef().GetBuffer(), static_cast<size_t>(info->GetNameRef().GetLength()));
    log->AddEvent(QorEvent(kEventTypeModifier, 0, className, QorString(description), QorString()));
}

void QorModifier::SetHistoryManager(QorHistoryManager* manager) {
    gModifierHistory.store(manager);
}

QorHistoryManager* QorModifier::GetHistoryManager() {
    return gModifierHistory.load();
}

void QorModifier::SetEventLog(QorEventManager* log) {
    gEventLog.store(log);
}

QorEventManager* QorModifier::GetEventLog() {
    return gEventLog.load();
}

QorController* QorModifier::MakeTrack(const char* name, int32_t type, int32_t editId, int32_t spinnerId,
                                      QorControllerVariable variable, double minimum, double maximum,
                                      double defaultValue) {
    return new QorController(name, type, editId, spinnerId, variable, 0.0f, 0.0f, 0.0f, 1.0f, minimum, maximum,
                             defaultValue);
}
