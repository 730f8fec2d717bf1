/*
 * Keeps a material's parameter block and its preview picture together and stores both in one
 * chunk. Each path that can bring in a foreign block, copying or loading, ends in EnsureData, so
 * that GetData can cast without a check. The preview is allocated on first write access; until
 * then readers get one grey picture shared by all materials.
 */
#include "shading/QorMaterial.h"

#include "core/QorChunkTags.h"
#include "core/QorResourceManager.h"

namespace {

QorResource* CreateMaterialResource(QorWorldLookup* world) {
    return new QorMaterial();
}

QorResourceParameters* CreateMaterialData() {
    return new QorMaterialData();
}

} // namespace

QorMaterial::QorMaterial() : QorResource(kMaterial, "Material", nullptr, -1, new QorMaterialData()) {}

QorMaterial::~QorMaterial() {
    delete preview_.load(std::memory_order_acquire);
}

const QorMaterial::Preview& QorMaterial::GetPreview() const {
    // Built once, on the first call; the language makes this initialisation safe between threads.
    static const Preview grey = [] {
        Preview bytes;
        bytes.fill(kPreviewGrey);
        return bytes;
    }();
    const Preview* own = preview_.load(std::memory_order_acquire);
    return own != nullptr ? *own : grey;
}

QorMaterial::Preview& QorMaterial::GetPreview() {
    Preview* own = preview_.load(std::memory_order_acquire);
    if (own == nullptr) {
        auto* made = new Preview;
        made->fill(kPreviewGrey);
        // Two threads may get here together. One exchange succeeds; the other fails, loads the
        // winner's pointer into own, and deletes its spare array, so both return the same preview.
        if (preview_.compare_exchange_strong(own, made, std::memory_order_acq_rel, std::memory_order_acquire))
            own = made;
        else
            delete made;
    }
    return *own;
}

QorMaterialData* QorMaterial::GetData() const {
    return static_cast<QorMaterialData*>(GetParameters());
}

void QorMaterial::EnsureData() {
    if (dynamic_cast<QorMaterialData*>(GetParameters()) == nullptr)
        SetParameters(new QorMaterialData());
}

void QorMaterial::UpdateInputs(int32_t slot) {
    GetData()->UpdateInputs(slot, GetManager());
}

void QorMaterial::BuildPreviewImage() {
    GetData()->BuildPreviewImage(GetManager());
}

void QorMaterial::CopyFrom(const QorResource& other) {
    if (&other == this)
        return;
    QorResource::CopyFrom(other);
    // The base copy may have brought a block of another class from a different kind of resource.
    EnsureData();
}

QorResource* QorMaterial::Clone(int32_t ownerNodeId) const {
    auto* copy = new QorMaterial();
    copy->SetWorld(GetWorld());
    copy->SetOwnerNodeId(ownerNodeId);
    copy->CopyFrom(*this);
    return copy;
}

// The 12 bytes are the 8 of the header and 4 for the preview state.
int32_t QorMaterial::GetSaveSize(int flags) const {
    return QorResource::GetSaveSize(flags) + kPreviewBytes + 12;
}

int QorMaterial::Save(uint8_t* buffer, int offset) const {
    // The qualified call gives the size of this chunk alone, even if a derived class overrides
    // GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_MATERIAL_RESOURCE, QorMaterial::GetSaveSize(0));
    offset = QorResource::Save(buffer, offset);
    offset = QorChunk::WriteBytes(buffer, offset, GetPreview().data(), kPreviewBytes);
    return QorChunk::WriteInt32(buffer, offset, GetPreviewState());
}

int QorMaterial::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_MATERIAL_RESOURCE))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorResource::Load(chunk, next);
    EnsureData();
    // Read into locals first, so a failed read leaves the current preview and state unchanged.
    Preview preview;
    int32_t state = 0;
    next = QorChunk::ReadBytes(chunk, next, preview.data(), kPreviewBytes);
    next = QorChunk::ReadInt32(chunk, next, state);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A grey preview read stays the shared one.
    if (preview_.load(std::memory_order_acquire) != nullptr ||
        static_cast<const QorMaterial*>(this)->GetPreview() != preview)
        GetPreview() = preview;
    SetPreviewState(state);
    // Returns the end given by the header, which also skips bytes of the chunk that were not read
    // here.
    return header.end;
}

double QorMaterial::ReadIor(const QorResource* material, double fallback) {
    const auto* found =
        material != nullptr && material->GetKind() == kMaterial ? dynamic_cast<const QorMaterial*>(material) : nullptr;
    return found != nullptr ? found->GetData()->ior : fallback;
}

void QorMaterial::RegisterResourceClasses() {
    QorResourceManager::RegisterKind(kMaterial, &CreateMaterialResource);
    QorResourceManager::RegisterParameterBlock(QOR_CHUNK_MATERIAL_DATA, &CreateMaterialData);
}
