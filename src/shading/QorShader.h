#pragma once

#include "core/QorChunk.h"
#include "core/QorResource.h"
#include "shading/QorShaderData.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr uint16_t QOR_CHUNK_SHADER = 0x5100;

class QorShader;

// The compiler as the shader resource reaches it; the compiler installs one (none: a compile
// fails). Section 9 is the whole text, compiled for its result and messages; 0..8 give code.
class QorShaderSectionCompiler {
public:
    virtual ~QorShaderSectionCompiler() = default;
    // 1 on success. The code is left empty for a section the text does not hold.
    virtual uint8_t CompileSection(QorShader& shader, int32_t section, std::vector<uint8_t>& code) = 0;
};

// A shader resource (kind 5): its parameter block holds the declared inputs and the source text,
// and 16 code slots hold the compiled code of sections 0..8 (9..15 stay empty but are stored).
// Code only ever enters a slot after the code checker passed it, so whatever the machine runs
// is well formed.
//
// Chunk 0x5100 (length 8 + R + the sum over the slots of L + 5): header | resource chunk 0x1110
// with the data block 0x1420 (R bytes) | per slot: L i32, L bytes of code (only when L >= 1),
// present u8.
class QorShader : public QorResource {
public:
    static constexpr int32_t kSlotCount = 16;

    // Kind 5, name "Shader", no owner node, a new data block, empty slots.
    QorShader();
    ~QorShader() override;

    using QorResource::Clone;
    using QorResource::CopyFrom;

    // The data block; never null (a block of another class is replaced by an empty one).
    QorShaderData* GetData() const;

    // Empties every slot.
    void FreeCode();
    // Puts checked code into a slot; false, leaving the slot empty, for code the checker refuses
    // or a slot outside 0..15. Empty code clears the slot.
    bool SetCode(int32_t slot, const uint8_t* code, int32_t length, bool present);
    // The code of a slot; null and 0 for an empty slot or one outside 0..15.
    const uint8_t* GetCode(int32_t slot) const;
    int32_t GetCodeLength(int32_t slot) const;
    bool IsPresent(int32_t slot) const;

    // Frees the code, compiles section 9 for the result, then sections 0..8 into their slots
    // (present when they compiled and have more than 0 bytes for 0..3, more than 4 for 4..8).
    // On success clears both changed flags and brings every material slot that uses this shader
    // up to date. Returns the section-9 result (1 success).
    uint8_t Compile();
    // The code of every slot as it is, for a word that may be refused: PutBackCode moves it in
    // again without allocating.
    struct KeptCode {
        std::array<std::vector<uint8_t>, kSlotCount> code;
        std::array<uint8_t, kSlotCount> present{};
    };
    KeptCode KeepCode() const;
    void PutBackCode(KeptCode& kept) noexcept;
    static void SetCompiler(QorShaderSectionCompiler* compiler);

    // The resource base's copy (the data block cloned); no code, inputs-changed set.
    void CopyFrom(const QorResource& other) override;
    QorResource* Clone(int32_t ownerNodeId) const override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Frees the old code first. A chunk of another tag or version is skipped by its length. A
    // code length beyond the chunk fails. Code the checker refuses is dropped and the shader
    // marked inputs-changed, so it renders red as an uncompiled one.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // Makes the resource manager create shaders for kind 5 and data blocks for chunk 0x1420.
    static void RegisterResourceClasses();

private:
    struct Slot {
        std::vector<uint8_t> code;
        uint8_t present = 0;
    };

    void EnsureData();

    std::array<Slot, kSlotCount> slots_;
};
