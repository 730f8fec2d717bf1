#include "constructors/QorModifierCtrCollapsed.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "modifiers/QorModifierContext.h"
#include "modifiers/QorModifierRegistry.h"
#include "modifiers/QorModifierStack.h"
#include "scene/QorWorldNode.h"

#include <string>

namespace {

constexpr int32_t kMinNameSize = 4;

} // namespace

QorModifierCtrCollapsed::QorModifierCtrCollapsed(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                 int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
}

QorModifierCtrCollapsed::~QorModifierCtrCollapsed() {
    if (QorResourceManager* manager = GetManager(); manager != nullptr && resourceId_ >= 0)
        manager->Remove(resourceId_);
}

QorModifier* QorModifierCtrCollapsed::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCollapsed(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

QorResourceManager* QorModifierCtrCollapsed::GetManager() const {
    return GetStack() != nullptr ? GetStack()->GetResourceManager() : nullptr;
}

QorResource* QorModifierCtrCollapsed::SetResource(QorResource* resource) {
    resourceId_ = resource != nullptr ? resource->GetId() : -1;
    if (resource != nullptr)
        resource->SetPersistent(true);
    return resource;
}

QorResource* QorModifierCtrCollapsed::GetResource() const {
    QorResourceManager* manager = GetManager();
    return manager != nullptr ? manager->Find(resourceId_, false) : nullptr;
}

QorString QorModifierCtrCollapsed::GetCollapsedName(int index) const {
    return index >= 0 && index < GetCollapsedCount() ? names_[static_cast<size_t>(index)] : QorString();
}

void QorModifierCtrCollapsed::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* source = dynamic_cast<const QorModifierCtrCollapsed*>(&other);
    if (source == nullptr)
        return;
    QorResourceManager* manager = GetManager();
    if (const QorResource* held = source->GetResource(); held != nullptr && manager != nullptr) {
        const int32_t nodeId = GetNode() != nullptr ? GetNode()->GetId() : held->GetOwnerNodeId();
        if (QorResource* copy = held->Clone(nodeId)) {
            manager->Add(copy);
            SetResource(copy);
        }
    }
    for (const QorString& name : source->names_)
        names_.push_back(name);
}

QorModifier* QorModifierCtrCollapsed::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCollapsed(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrCollapsed::Modify(QorModifierContext& context) {
    const QorResource* held = GetResource();
    if (held == nullptr)
        return;
    context.SetResult(held->Clone(held->GetOwnerNodeId()));
}

void QorModifierCtrCollapsed::MarkDeleted() {
    if (QorResource* held = GetResource())
        held->SetHidden(true);
}

void QorModifierCtrCollapsed::MarkRestored() {
    if (QorResource* held = GetResource())
        held->SetHidden(false);
}

int32_t QorModifierCtrCollapsed::GetSaveSize(int flags) const {
    int32_t size = QorChunk::kHeaderSize + QorModifier::GetSaveSize(flags) + 8;
    for (const QorString& name : names_)
        size += 4 + static_cast<int32_t>(name.GetLength());
    return size;
}

int QorModifierCtrCollapsed::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrCollapsed::GetSaveSize(0));
    offset = QorModifier::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, resourceId_);
    offset = QorChunk::WriteInt32(buffer, offset, GetCollapsedCount());
    for (const QorString& name : names_) {
        const auto length = static_cast<int32_t>(name.GetLength());
        offset = QorChunk::WriteInt32(buffer, offset, length);
        offset = QorChunk::WriteBytes(buffer, offset, name.GetBuffer(), length);
    }
    return offset;
}

int QorModifierCtrCollapsed::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t resourceId = -1;
    int32_t count = 0;
    if ((next = QorModifier::Load(chunk, next)) < 0 || (next = QorChunk::ReadInt32(chunk, next, resourceId)) < 0 ||
        (next = QorChunk::ReadCount(chunk, next, count, kMinNameSize)) < 0)
        return QOR_LOAD_FAILED;
    std::vector<QorString> names;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        if ((next = QorChunk::ReadCount(chunk, next, length, 1)) < 0)
            return QOR_LOAD_FAILED;
        names.emplace_back(
            std::string(reinterpret_cast<const char*>(chunk.Data()) + next, static_cast<size_t>(length)));
        next += length;
    }
    resourceId_ = resourceId;
    names_ = std::move(names);
    return header.end;
}
