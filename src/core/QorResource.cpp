/*
 * Holds the data that resources of different kinds have in common: one owned parameter block and a
 * parameter table, to which saving, loading, copying and keying are passed on. Changes of name or
 * visibility are reported to the manager that files the resource, if there is one, so that its
 * indexes follow. The way a resource is destroyed depends on the same link.
 */
#include "core/QorResource.h"

#include "core/QorChunkTags.h"
#include "core/QorResourceManager.h"
#include "core/QorResourceParameters.h"
#include "core/QorWorldLookup.h"

QorResource::QorResource() : parameters_(new QorResourceParameters()) {
    SetName("");
}

QorResource::QorResource(int32_t kind, const QorString& name, QorWorldLookup* world, int32_t ownerNodeId,
                         QorResourceParameters* parameters)
    : kind_(kind), world_(world), ownerNodeId_(ownerNodeId),
      parameters_(parameters != nullptr ? parameters : new QorResourceParameters()) {
    SetName(name);
}

void QorResource::NameChanged(const QorString& previous) {
    if (manager_ != nullptr)
        manager_->Renamed(this, previous);
}

void QorResource::HiddenChanged() {
    if (manager_ != nullptr)
        manager_->VisibilityChanged();
}

QorResource::~QorResource() {
    delete parameters_;
}

int32_t QorResource::GetSaveSize(int flags) const {
    // The 12 is the chunk header of 8 bytes and the owner node id of 4.
    return QorBaseClass::GetSaveSize(flags) + parameterTable_.GetSaveSize(flags) + parameters_->GetSaveSize(flags) + 12;
}

int QorResource::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_RESOURCE, QorResource::GetSaveSize(0));
    offset = QorBaseClass::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, ownerNodeId_);
    offset = parameterTable_.Save(buffer, offset);
    return parameters_->Save(buffer, offset);
}

int QorResource::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_RESOURCE, header, chunk, next))
        return next;
    next = QorBaseClass::Load(chunk, next);
    int32_t ownerNodeId = -1;
    next = QorChunk::ReadInt32(chunk, next, ownerNodeId);
    if (next < 0)
        return QOR_LOAD_FAILED;
    next = parameterTable_.Load(chunk, next);

    QorChunkHeader blockHeader;
    // Read only for the tag that chooses the block's class; next stays at this header, because the
    // block reads it again in its own Load.
    if (QorChunk::ReadHeader(chunk, next, blockHeader) < 0)
        return QOR_LOAD_FAILED;
    QorResourceParameters* block = QorResourceManager::CreateParameterBlock(blockHeader.tag);
    // The block is filled before it is installed: on failure the old block and the owner node id
    // stay, though the base part and the table are already read.
    if (block->Load(chunk, next) < 0) {
        delete block;
        return QOR_LOAD_FAILED;
    }
    ownerNodeId_ = ownerNodeId;
    SetParameters(block);
    return header.end;
}

void QorResource::Destroy() {
    // Detach takes the resource out of the manager's lists before deleting it; the destructor only
    // frees the block.
    if (manager_ != nullptr)
        manager_->Detach(this);
    else
        QorResourceManager::DestroyResource(this);
}

QorString QorResource::GetDescription() const {
    return QorString("NodeID: ") + QorString(ownerNodeId_);
}

void QorResource::CopyFrom(const QorResource& other) {
    if (&other == this)
        return;
    QorBaseClass::CopyFrom(other);
    kind_ = other.kind_;
    parameterTable_.CopyFrom(other.parameterTable_);
    SetParameters(other.parameters_->Clone());
}

QorResource* QorResource::Clone(int32_t ownerNodeId) const {
    return nullptr;
}

bool QorResource::HasKeyAt(double time) const {
    return parameterTable_.HasKeyAt(time) || parameters_->HasKeyAt(time);
}

void QorResource::ApplyAtTime(double time) {
    parameterTable_.ApplyAtTime(time);
    parameters_->ApplyAtTime(time);
}

void QorResource::SetKeysAtCurrentTime() {
    parameterTable_.SetKeysAtCurrentTime();
    parameters_->SetKeysAtCurrentTime();
}

QorBoundingBox QorResource::GetBoundingBox(const QorMatrix& matrix) const {
    return QorBoundingBox();
}

QorString QorResource::GetKindName() const {
    return GetKindName(kind_);
}

QorString QorResource::GetKindName(int32_t kind) {
    static const char* const kNames[] = {"Unknown", "Camera",   "Light",  "Object", "Texture",
                                         "Shader",  "Material", "Curves", "Deleted"};
    // Kinds 0 to 8 index the nine names, so the table must keep the order of the enum, with
    // kDeleted last.
    if (kind < 0 || kind > kDeleted)
        return "UNKNOWN";
    return kNames[kind];
}

QorWorldNode* QorResource::GetNode() const {
    return world_ != nullptr ? world_->FindNode(ownerNodeId_) : nullptr;
}

void QorResource::SetParameters(QorResourceParameters* parameters) {
    // Given the block it already holds, the swap below would delete that block and keep the
    // pointer to it.
    if (parameters == nullptr || parameters == parameters_)
        return;
    QorResourceParameters* old = parameters_;
    parameters_ = parameters;
    delete old;
}
