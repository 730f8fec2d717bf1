#pragma once

#include <cstdint>

class QorResourceManager;
class QorScriptContext;
class QorTexture;

// How textures that show other textures (the derived types, the checkers' texture fields) find
// them: by resource id, at every evaluation, without holding a reference; and how their script
// words name them: by resource name.
class QorTextureSources {
public:
    static constexpr const char* kNameExpected = "Texture name expected.";
    static constexpr const char* kNotFound = "No texture with that name has been found.";
    static constexpr const char* kNotATexture = "The found element does not appear to be a texture.";

    // The resource manager the lookups use; the global engine object installs its own. Null (the
    // start) finds nothing.
    static void SetResourceManager(QorResourceManager* resources);
    static QorResourceManager* GetResourceManager();

    // The texture filed under the id; null for -1, an id filed by nothing, a resource that is not
    // a texture, or without a resource manager.
    static QorTexture* Find(int32_t id);
    // Reads a texture name (symbol or string) and looks it up among all resources: 1 with the
    // texture's id, or -1 with the context's error: kNameExpected, kNotFound, kNotATexture.
    static int GetTextureId(QorScriptContext& context, int32_t& id);
};
