/*
 * Passes preview requests to one installed function, held in an atomic and loaded once per call so
 * the null test and call agree.
 */
#include "raster/QorMaterialPreview.h"

#include <atomic>

namespace {
std::atomic<QorMaterialPreviews::Lookup> lookup{nullptr};
}

void QorMaterialPreviews::SetLookup(Lookup function) {
    lookup.store(function);
}

bool QorMaterialPreviews::Find(int32_t materialId, QorMaterialPreview& preview) {
    const Lookup function = lookup.load();
    if (materialId < 0 || function == nullptr)
        return false;
    return function(materialId, preview);
}
