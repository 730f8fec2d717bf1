/*
 * Looks up a material's viewport preview by id in the resource manager last given to Install,
 * which also registers or clears Find as the lookup.
 */
#include "app/QorMaterialPreviewLookup.h"

#include "core/QorResourceManager.h"
#include "raster/QorMaterialPreview.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"

#include <atomic>

namespace {

std::atomic<QorResourceManager*> installed{nullptr};

bool Find(int32_t materialId, QorMaterialPreview& preview) {
    QorResourceManager* resources = installed.load();
    QorResource* found = resources != nullptr && materialId >= 0 ? resources->Find(materialId, false) : nullptr;
    auto* material =
        found != nullptr && found->GetKind() == QorResource::kMaterial ? dynamic_cast<QorMaterial*>(found) : nullptr;
    if (material == nullptr)
        return false;
    QorMaterialData& data = *material->GetData();
    preview.mode = data.displayType;
    preview.color = data.displayColor;
    const int32_t n = data.GetDisplayImageSize();
    // The image must hold exactly n * n entries (n = 64 needs 4096); otherwise pixels is null and
    // size 0, with mode and colour still set.
    const bool pixels = n > 0 && data.GetDisplayImage().size() == static_cast<size_t>(n) * static_cast<size_t>(n);
    preview.pixels = pixels ? data.GetDisplayImage().data() : nullptr;
    preview.size = pixels ? n : 0;
    // Points into the material's data, so it is valid only while that lives.
    preview.renderObjectId = &data.displayObjectId;
    preview.dirty = &data.displayImageChanged;
    return true;
}

} // namespace

void QorMaterialPreviewLookup::Install(QorResourceManager* resources) {
    installed = resources;
    QorMaterialPreviews::SetLookup(resources != nullptr ? &Find : nullptr);
}
