#pragma once

#include "core/QorChunk.h"
#include "core/QorResource.h"
#include "shading/QorMaterialData.h"

#include <array>
#include <atomic>
#include <cstdint>

constexpr uint16_t QOR_CHUNK_MATERIAL_RESOURCE = 0x5200;

// A material resource (kind 6): its parameter block binds up to four shaders and their input
// values and holds the fixed shading parameters; the resource adds the editor's 89 x 89 preview.
//
// Chunk 0x5200 (length R + 31696): header | resource chunk 0x1110 with the data block 0x1430
// (R bytes) | 31684 preview bytes | preview state i32.
class QorMaterial : public QorResource {
public:
    static constexpr int32_t kPreviewSide = 89;
    static constexpr int32_t kPreviewBytes = kPreviewSide * kPreviewSide * 4;
    static constexpr uint8_t kPreviewGrey = 0x80;

    // Kind 6, name "Material", no owner node, a new data block, a grey preview in state 0.
    QorMaterial();
    ~QorMaterial() override;

    using QorResource::Clone;
    using QorResource::CopyFrom;

    // The data block; never null (a block of another class is replaced by a default one).
    QorMaterialData* GetData() const;
    // UpdateInputs and BuildPreviewImage of the block, with the manager this material is filed in.
    void UpdateInputs(int32_t slot);
    void BuildPreviewImage();

    // The resource base's copy; the preview and its state are not copied.
    void CopyFrom(const QorResource& other) override;
    QorResource* Clone(int32_t ownerNodeId) const override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length. Damage fails with the preview
    // and its state as they were.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    using Preview = std::array<uint8_t, kPreviewBytes>;
    // The material's own preview, or the grey one all share while it has none.
    const Preview& GetPreview() const;
    // The material's own preview, made grey when first asked for.
    Preview& GetPreview();
    // The preview thread sets the state once the thumbnail's pixels are written, while the
    // interface reads it: the release and acquire make those pixels visible with the state.
    int32_t GetPreviewState() const { return previewState_.load(std::memory_order_acquire); }
    void SetPreviewState(int32_t state) { previewState_.store(state, std::memory_order_release); }

    // The IOR of a material resource (kind 6), or the fallback for any other resource: what the
    // renderer's rays read.
    static double ReadIor(const QorResource* material, double fallback);

    // Makes the resource manager create materials for kind 6 and data blocks for chunk 0x1430.
    static void RegisterResourceClasses();

private:
    void EnsureData();

    // Made when first written (the preview thread, a loaded picture): until then the material
    // shows and saves the shared grey one, 31,684 bytes that a material made by an import, never
    // previewed, held for nothing. Published atomically, as the preview thread may make it.
    std::atomic<Preview*> preview_{nullptr};
    std::atomic<int32_t> previewState_{0};
};
