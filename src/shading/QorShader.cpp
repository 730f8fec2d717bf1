/*
 * Keeps a shader's compiled code in sixteen slots and moves it between the section compiler, the
 * material inputs and the saved chunk. Compile and Load both start by emptying the slots and then
 * fill them through SetCode, which runs the code checker before storing anything. KeepCode and
 * PutBackCode bracket a change that may have to be undone. Copying carries over the parameter
 * block but no code, so a copy has to be compiled before it has any. The compiler is a single
 * pointer shared by all shaders and must be installed before Compile can succeed.
 */
#include "shading/QorShader.h"

#include "core/QorChunkTags.h"
#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderSection.h"

#include <atomic>

namespace {

// Borrowed, not owned: it is never deleted here, so an installed compiler must outlive its use or
// be replaced with null first.
std::atomic<QorShaderSectionCompiler*> installedCompiler{nullptr};

QorResource* CreateShaderResource(QorWorldLookup* world) {
    return new QorShader();
}

QorResourceParameters* CreateShaderData() {
    return new QorShaderData();
}

} // namespace

QorShader::QorShader() : QorResource(kShader, "Shader", nullptr, -1, new QorShaderData()) {}

QorShader::~QorShader() = default;

QorShaderData* QorShader::GetData() const {
    // The cast is unchecked. It holds because the constructor supplies a QorShaderData and
    // EnsureData runs after the base copy or load, which may bring in another block.
    return static_cast<QorShaderData*>(GetParameters());
}

void QorShader::EnsureData() {
    // A null block also fails the cast, so this covers a missing block as well as one of another
    // class.
    if (dynamic_cast<QorShaderData*>(GetParameters()) == nullptr)
        SetParameters(new QorShaderData());
}

void QorShader::FreeCode() {
    for (Slot& slot : slots_) {
        slot.code.clear();
        slot.code.shrink_to_fit();
        slot.present = 0;
    }
}

bool QorShader::SetCode(int32_t slot, const uint8_t* code, int32_t length, bool present) {
    if (slot < 0 || slot >= kSlotCount)
        return false;
    Slot& target = slots_[static_cast<size_t>(slot)];
    // The slot is emptied before the code is looked at, so each later refusal leaves it empty
    // instead of holding the previous code.
    target.code.clear();
    target.present = 0;
    // Length 0 is a valid way to clear a slot and gives true, whatever present says; length -1, or
    // 12 with a null pointer, gives false.
    if (length <= 0 || code == nullptr)
        return length == 0;
    if (!QorShaderCheckCode(code, length).ok)
        return false;
    target.code.assign(code, code + length);
    target.present = present ? 1 : 0;
    return true;
}

const uint8_t* QorShader::GetCode(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount || slots_[static_cast<size_t>(slot)].code.empty())
        return nullptr;
    return slots_[static_cast<size_t>(slot)].code.data();
}

int32_t QorShader::GetCodeLength(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? static_cast<int32_t>(slots_[static_cast<size_t>(slot)].code.size()) : 0;
}

bool QorShader::IsPresent(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount && slots_[static_cast<size_t>(slot)].present != 0;
}

void QorShader::SetCompiler(QorShaderSectionCompiler* compiler) {
    installedCompiler.store(compiler);
}

uint8_t QorShader::Compile() {
    FreeCode();
    QorShaderSectionCompiler* compiler = installedCompiler.load();
    if (compiler == nullptr)
        return 0;
    std::vector<uint8_t> code;
    // This pass supplies only the return value; its code is cleared before section 0. The sections
    // are compiled into their slots even when the result is not 1.
    const uint8_t result = compiler->CompileSection(*this, QOR_SHADER_SECTION_ALL, code);
    for (int32_t section = 0; section < QOR_SHADER_SECTION_COUNT; ++section) {
        code.clear();
        const uint8_t compiled = compiler->CompileSection(*this, section, code);
        const int32_t length = static_cast<int32_t>(code.size());
        // Four bytes of code are stored in either range, but mark section 2 present and section 5
        // not present.
        const int32_t minimum = section <= QOR_SHADER_SECTION_MEDIA_AMBIENT ? 0 : 4;
        SetCode(section, code.data(), length, compiled == 1 && length > minimum);
    }
    // A failed compile leaves both changed flags as they were.
    if (result != 1)
        return result;
    GetData()->SetInputsChanged(false);
    GetData()->SetSourceChanged(false);
    if (QorResourceManager* resources = GetManager()) {
        const int32_t count = resources->GetCount(kMaterial, false);
        for (int32_t i = 0; i < count; ++i) {
            auto* material = dynamic_cast<QorMaterial*>(resources->GetByType(kMaterial, i, false, false));
            if (material == nullptr)
                continue;
            // One material can use this shader in several slots, so the loop goes on after a
            // match.
            for (int32_t slot = 0; slot < QorMaterialData::kSlotCount; ++slot)
                if (material->GetData()->GetShaderId(slot) == GetId())
                    material->UpdateInputs(slot);
        }
    }
    return 1;
}

QorShader::KeptCode QorShader::KeepCode() const {
    KeptCode kept;
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        // The copies allocate here, so that PutBackCode can swap and stay noexcept.
        kept.code[slot] = slots_[slot].code;
        kept.present[slot] = slots_[slot].present;
    }
    return kept;
}

void QorShader::PutBackCode(KeptCode& kept) noexcept {
    for (size_t slot = 0; slot < slots_.size(); ++slot) {
        // The swap leaves the replaced code in kept, while its present flags stay as they were, so
        // kept is good for one call.
        slots_[slot].code.swap(kept.code[slot]);
        slots_[slot].present = kept.present[slot];
    }
}

void QorShader::CopyFrom(const QorResource& other) {
    // Copying onto itself would otherwise throw away the shader's own code.
    if (&other == this)
        return;
    QorResource::CopyFrom(other);
    EnsureData();
    FreeCode();
    GetData()->SetInputsChanged(true);
}

QorResource* QorShader::Clone(int32_t ownerNodeId) const {
    auto* copy = new QorShader();
    copy->SetWorld(GetWorld());
    copy->SetOwnerNodeId(ownerNodeId);
    copy->CopyFrom(*this);
    return copy;
}

int32_t QorShader::GetSaveSize(int flags) const {
    int32_t size = 8 + QorResource::GetSaveSize(flags);
    for (const Slot& slot : slots_)
        size += static_cast<int32_t>(slot.code.size()) + 5;
    return size;
}

int QorShader::Save(uint8_t* buffer, int offset) const {
    // The qualified call skips virtual dispatch, so the header length covers just the chunk
    // written here, even for a derived class.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SHADER, QorShader::GetSaveSize(0));
    offset = QorResource::Save(buffer, offset);
    for (const Slot& slot : slots_) {
        const int32_t length = static_cast<int32_t>(slot.code.size());
        offset = QorChunk::WriteInt32(buffer, offset, length);
        if (length > 0)
            offset = QorChunk::WriteBytes(buffer, offset, slot.code.data(), length);
        offset = QorChunk::WriteUInt8(buffer, offset, slot.present);
    }
    return offset;
}

int QorShader::Load(const QorLoadBuffer& buffer, int offset) {
    FreeCode();
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_SHADER))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorResource::Load(chunk, next);
    EnsureData();
    // Slots are read into a local array first, so a failure part way leaves the shader with no
    // code, not half of it.
    std::array<Slot, kSlotCount> slots;
    for (Slot& slot : slots) {
        int32_t length = 0;
        next = QorChunk::ReadCount(chunk, next, length, 1);
        if (next >= 0 && length > 0) {
            slot.code.resize(static_cast<size_t>(length));
            next = QorChunk::ReadBytes(chunk, next, slot.code.data(), length);
        }
        next = QorChunk::ReadUInt8(chunk, next, slot.present);
    }
    if (next < 0)
        return QOR_LOAD_FAILED;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const Slot& slot = slots[static_cast<size_t>(i)];
        // An empty slot passes with length 0 and does not mark the inputs as changed.
        if (!SetCode(i, slot.code.data(), static_cast<int32_t>(slot.code.size()), slot.present != 0))
            GetData()->SetInputsChanged(true);
    }
    // Returning the chunk end, not the read position, skips extra bytes after the last slot.
    return header.end;
}

void QorShader::RegisterResourceClasses() {
    QorResourceManager::RegisterKind(kShader, &CreateShaderResource);
    QorResourceManager::RegisterParameterBlock(QOR_CHUNK_SHADER_DATA, &CreateShaderData);
}
