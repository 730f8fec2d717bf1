/*
 * Holds one Curves resource for a node and gives each evaluation a clone of it, so the held curves
 * are not what the evaluation works on. Copying a constructor also clones the curves, and files
 * the clone with the stack's resource manager before holding it. Saving writes only the resource
 * id, which Load looks up again, so the curves must already be in the manager when the constructor
 * is loaded.
 */
#include "constructors/QorModifierCtrCurves.h"

#include "constructors/QorConstructorParameters.h"
#include "core/QorMatrix.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCurves.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

QorModifierCtrCurves::QorModifierCtrCurves(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                           int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
}

QorModifier* QorModifierCtrCurves::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCurves(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

QorResourceManager* QorModifierCtrCurves::GetManager() const {
    return GetStack() != nullptr ? GetStack()->GetResourceManager() : nullptr;
}

// Without a node the curves belong to no world and get the owner id -1.
QorCurves* QorModifierCtrCurves::CreateCurves(QorWorldNode* node) {
    return new QorCurves(node != nullptr ? node->GetWorld() : nullptr, node != nullptr ? node->GetId() : -1);
}

QorCurves* QorModifierCtrCurves::SetResource(QorCurves* curves) {
    resource_.Take(*this, curves);
    return curves;
}

// Null when nothing is held, and also when the held resource is not a QorCurves, so callers test
// the result.
QorCurves* QorModifierCtrCurves::GetResource() const {
    return dynamic_cast<QorCurves*>(resource_.Get());
}

void QorModifierCtrCurves::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* source = dynamic_cast<const QorModifierCtrCurves*>(&other);
    QorResourceManager* manager = GetManager();
    // Without a manager the clone could not be filed, so only the base part is copied.
    if (source == nullptr || manager == nullptr)
        return;
    // If the source holds no curves, this constructor keeps whatever it held before.
    if (const QorCurves* held = source->GetResource()) {
        // The clone belongs to this modifier's node; while there is none, it keeps the owner id of
        // the source's curves.
        const int32_t nodeId = GetNode() != nullptr ? GetNode()->GetId() : held->GetOwnerNodeId();
        if (auto* copy = dynamic_cast<QorCurves*>(held->Clone(nodeId))) {
            manager->Add(copy);
            SetResource(copy);
        }
    }
}

QorModifier* QorModifierCtrCurves::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCurves(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// The resource is hidden and not released, so that MarkRestored can bring the same curves back.
void QorModifierCtrCurves::MarkDeleted() {
    resource_.SetHidden(true);
}

void QorModifierCtrCurves::MarkRestored() {
    resource_.SetHidden(false);
}

void QorModifierCtrCurves::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurves* held = GetResource();
    if (held == nullptr)
        return;
    auto* copy = dynamic_cast<QorCurves*>(held->Clone(held->GetOwnerNodeId()));
    if (copy == nullptr)
        return;
    context.SetResult(copy);
    // From here on the copy is touched only if the context really has it as its output.
    if (context.GetOutput() != copy)
        return;
    QorWorldNode* node = context.GetNode();
    if (const auto* properties =
            node != nullptr ? dynamic_cast<const QorNodePropertiesCurves*>(node->GetProperties()) : nullptr) {
        // Qualities outside 0 to 2 cause no rebuild, and the copy keeps its length tables as
        // cloned.
        if (properties->quality >= 0 && properties->quality <= 2)
            copy->RebuildLengthTables(properties->quality);
    }
    // The identity matrix gives the box in the curves' own coordinates, without the node's
    // transform.
    if (QorSurfaceGeneric* generic = copy->GetGenericSurface())
        if (QorBoundingVolume* volume = generic->GetBoundingVolume())
            volume->SetFromBox(kVolumeType, copy->GetBoundingBox(MatrixIdentity()));
}

int32_t QorModifierCtrCurves::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + 4;
}

int QorModifierCtrCurves::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrCurves::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorChunk::WriteInt32(buffer, offset, GetResourceId());
}

int QorModifierCtrCurves::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId), header, chunk, next))
        return next;
    int32_t id = -1;
    if ((next = LoadModifierChunk(chunk, next)) < 0 || (next = QorChunk::ReadInt32(chunk, next, id)) < 0)
        return QOR_LOAD_FAILED;
    QorResourceManager* manager = GetManager();
    QorCurves* stored = manager != nullptr ? dynamic_cast<QorCurves*>(manager->Find(id, false)) : nullptr;
    // The lookup also yields null without a manager or for a resource of another type. Forget then
    // drops the previous reference, which would otherwise survive the load.
    if (stored != nullptr)
        resource_.Take(*this, stored);
    else
        resource_.Forget();
    return header.end;
}
