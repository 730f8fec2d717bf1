/*
 * Resolves one texture's reference to another through a single shared resource manager pointer, by
 * id during evaluation and by name while a script is read.
 */
#include "textures/QorTextureSources.h"

#include "command/QorScriptContext.h"
#include "core/QorResourceManager.h"
#include "textures/QorTexture.h"

#include <atomic>

namespace {

// Atomic because evaluation on the thumbnail thread can read it too.
std::atomic<QorResourceManager*> g_resources{nullptr};

} // namespace

void QorTextureSources::SetResourceManager(QorResourceManager* resources) {
    g_resources.store(resources);
}

QorResourceManager* QorTextureSources::GetResourceManager() {
    return g_resources.load();
}

QorTexture* QorTextureSources::Find(int32_t id) {
    QorResourceManager* resources = GetResourceManager();
    if (resources == nullptr || id < 0)
        return nullptr;
    // The cast turns an id that belongs to another kind of resource into null.
    return dynamic_cast<QorTexture*>(resources->Find(id, false));
}

int QorTextureSources::GetTextureId(QorScriptContext& context, int32_t& id) {
    QorString name;
    if (!context.GetString(name, kNameExpected))
        return -1;
    QorResourceManager* resources = GetResourceManager();
    QorResource* resource = resources != nullptr ? resources->FindByName(name, false) : nullptr;
    if (resource == nullptr)
        return context.SetError(kNotFound);
    if (resource->GetKind() != QorResource::kTexture)
        return context.SetError(kNotATexture);
    // Written in test mode as well; the caller checks ShouldExecute before keeping it.
    id = resource->GetId();
    return 1;
}
