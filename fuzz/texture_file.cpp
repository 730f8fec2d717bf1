// The texture file (.yvt) read into a texture.
#include "FuzzSupport.h"

#include "textures/QorTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Global();
    auto* texture = new QorTexture();
    texture->AddRef();
    texture->LoadFileImage(data, size);
    texture->Release();
    return 0;
}
