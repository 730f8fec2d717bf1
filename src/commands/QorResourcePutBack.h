#pragma once

#include "core/QorResource.h"

#include <functional>
#include <memory>
#include <vector>

class QorAnimatable;
class QorScriptManager;

// The class words (materials., textures., shaders.) keep no undo step: what one changes in a
// resource is said first, with how to put it back should its line be refused for memory.

// A reference to the resource for as long as a word's put-back may reach it (null stays null).
template <class T>
std::shared_ptr<T> QorHoldResource(T* resource) {
    if (resource == nullptr)
        return nullptr;
    resource->AddRef();
    return std::shared_ptr<T>(resource, [](T* held) { held->Release(); });
}

// The name the resource has now comes back, and then the notice (when given) that it changed.
void QorPutBackNameWhenRefused(QorScriptManager& scripts, QorResource& resource, std::function<void()> notice);

// The keys of the tables, kept for their own line: a key word that sets keys on every track of a
// resource puts back the keys they had. Each table keeps its tracks and takes its old keys.
void QorPutBackKeysWhenRefused(QorScriptManager& scripts, QorResource& resource,
                               const std::vector<QorAnimatable*>& tables);
