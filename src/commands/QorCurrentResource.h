#pragma once

#include "core/QorResource.h"
#include "core/QorResourceManager.h"

// The resource a class word's later lines act on ("the current shader", "the current texture"),
// held with a reference so a deleted resource never dangles; it counts as current only while the
// scene still files this very resource under its id, shown. Held as the base class, so headers
// may name T without its definition.
template <class T>
class QorCurrentResource {
public:
    QorCurrentResource() = default;
    QorCurrentResource(const QorCurrentResource&) = delete;
    QorCurrentResource& operator=(const QorCurrentResource&) = delete;
    ~QorCurrentResource() { Hold(nullptr); }

    T* Get(QorResourceManager& resources) const {
        if (held_ == nullptr)
            return nullptr;
        const QorResource* filed = resources.Find(held_->GetId(), false);
        return filed == held_ && !held_->IsHidden() ? static_cast<T*>(held_) : nullptr;
    }
    void Set(T* resource) { Hold(resource); }

private:
    void Hold(QorResource* resource) {
        if (resource == held_)
            return;
        if (resource != nullptr)
            resource->AddRef();
        QorResource* old = held_;
        held_ = resource;
        if (old != nullptr)
            old->Release();
    }

    QorResource* held_ = nullptr;
};
