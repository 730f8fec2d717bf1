#pragma once

#include <memory>

// A reference to a counted object (a node, a resource) for as long as a word's put-back may reach
// it: the object is kept alive until the last copy of the put-back goes. Null stays null.
template <class T> std::shared_ptr<T> QorHoldCounted(T* object) {
    if (object == nullptr)
        return nullptr;
    object->AddRef();
    return std::shared_ptr<T>(object, [](T* held) { held->Release(); });
}
