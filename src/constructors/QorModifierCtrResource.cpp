/*
 * Forwards a modifier's evaluation, time, key and parameter calls to a resource it holds, and does
 * nothing or falls back to the base class when there is none. The chunk stores just the id of that
 * resource; Load passes the id to Adopt, which settles which resource is held from then on.
 * Comparing two such modifiers therefore means comparing the saved bytes of their resources as
 * well.
 */
#include "constructors/QorModifierCtrResource.h"

#include "constructors/QorConstructorParameters.h"
#include "core/QorResource.h"
#include "scene/QorModifierContext.h"
#include "scene/QorWorldNode.h"

#include <vector>

// The class name is kept as a pointer, so the string must outlive the object. The class id goes
// into the chunk tag and must stay stable for stored scenes.
QorModifierCtrResource::QorModifierCtrResource(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                               int32_t creationFlag, int32_t classId, int32_t resourceKind,
                                               const char* className)
    : QorModifier(owner, descriptor, creationFlag), classId_(classId), resourceKind_(resourceKind),
      className_(className) {}

QorWorld* QorModifierCtrResource::GetWorld() const {
    const QorWorldNode* node = GetNode();
    return node != nullptr ? node->GetWorld() : nullptr;
}

int32_t QorModifierCtrResource::GetNodeId() const {
    const QorWorldNode* node = GetNode();
    return node != nullptr ? node->GetId() : -1;
}

void QorModifierCtrResource::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(className_);
    if (const QorResource* resource = resource_.Get())
        context.SetResult(resource->Clone(resource->GetOwnerNodeId()));
}

bool QorModifierCtrResource::IsKeyAtTime(double time) const {
    return resource_.Get() != nullptr && resource_.Get()->HasKeyAt(time);
}

void QorModifierCtrResource::SetTime(double time) {
    if (QorResource* resource = resource_.Get())
        resource->ApplyAtTime(time);
}

void QorModifierCtrResource::SetKey() {
    if (QorResource* resource = resource_.Get())
        resource->GetParameterTable().SetKeysAtCurrentTime();
}

QorAnimatable& QorModifierCtrResource::GetAnimatable() {
    QorResource* resource = resource_.Get();
    // Before a resource is held, callers get the modifier's own table, so tracks added at that
    // stage do not land in the resource.
    return resource != nullptr ? resource->GetParameterTable() : QorModifier::GetAnimatable();
}

const QorAnimatable& QorModifierCtrResource::GetAnimatable() const {
    const QorResource* resource = resource_.Get();
    return resource != nullptr ? resource->GetParameterTable() : QorModifier::GetAnimatable();
}

int32_t QorModifierCtrResource::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + 4;
}

int QorModifierCtrResource::Save(uint8_t* buffer, int offset) const {
    // The header size must be this class's own, hence the call that ignores overrides.
    offset = QorChunk::WriteHeader(buffer, offset, ChunkTag(), QorModifierCtrResource::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorChunk::WriteInt32(buffer, offset, resource_.GetId());
}

int QorModifierCtrResource::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, ChunkTag(), header, chunk, next)) {
        // A non-negative position means the chunk was passed over rather than broken. Adopting id
        // -1 then still settles the resource; on a real failure nothing is adopted.
        if (next >= 0)
            resource_.Adopt(*this, -1, resourceKind_);
        return next;
    }
    int32_t id = -1;
    if ((next = LoadModifierChunk(chunk, next)) < 0 || (next = QorChunk::ReadInt32(chunk, next, id)) < 0)
        return QOR_LOAD_FAILED;
    // Done after both reads have succeeded, so a truncated chunk does not change the held
    // resource.
    resource_.Adopt(*this, id, resourceKind_);
    return header.end;
}

bool QorModifierCtrResource::SameSettingsAs(QorModifier& copy) const {
    auto* other = dynamic_cast<QorModifierCtrResource*>(&copy);
    QorResource* mine = resource_.Get();
    QorResource* theirs = other != nullptr ? other->resource_.Get() : nullptr;
    // Two missing resources count as equal and leave the decision to the base class; one missing
    // resource makes the modifiers differ.
    if (mine == nullptr || theirs == nullptr)
        return mine == theirs && QorModifier::SameSettingsAs(copy);
    // Changes the compared copy: it takes over this id, so that differing ids alone do not make
    // the saved bytes differ.
    theirs->SetId(mine->GetId());
    const int32_t size = mine->GetSaveSize(0);
    // Checked before saving, because both buffers are allocated with this one size.
    if (theirs->GetSaveSize(0) != size)
        return false;
    std::vector<uint8_t> a(static_cast<size_t>(size));
    std::vector<uint8_t> b(static_cast<size_t>(size));
    mine->Save(a.data(), 0);
    theirs->Save(b.data(), 0);
    return a == b && QorModifier::SameSettingsAs(copy);
}
