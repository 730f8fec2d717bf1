// Shader (.yvs) and material (.yvm) file images read into fresh resources; the first input byte
// picks the kind.
#include "FuzzSupport.h"

#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShadingFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Global();
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        auto* material = new QorMaterial();
        material->AddRef();
        QorShadingFiles::Load(*material, data + 1, size - 1, QorShadingFiles::kMaterialMagic,
                              QOR_CHUNK_MATERIAL_RESOURCE);
        material->Release();
    } else {
        auto* shader = new QorShader();
        shader->AddRef();
        QorShadingFiles::Load(*shader, data + 1, size - 1, QorShadingFiles::kShaderMagic, QOR_CHUNK_SHADER);
        shader->Release();
    }
    return 0;
}
