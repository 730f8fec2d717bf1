#pragma once

#include "command/QorScriptManager.h"
#include "commands/QorResourcePutBack.h"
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
    // Files the resource under the next id and makes it current. No undo step keeps it: a line
    // refused later takes it out again, gives back the ids it took (the refusal's own give-back
    // ran while it was still filed) and makes the one held before current again.
    void AddAndSelect(QorScriptManager& scripts, QorResourceManager& resources, T* resource) {
        const std::shared_ptr<T> added = QorHoldCounted(resource);
        scripts.AddTakeBack([this, &resources, added, before = QorHoldCounted(static_cast<T*>(held_)),
                             nextId = resources.GetNextId(), high = resources.GetPersistentHigh()] {
            // Only in the scene it was filed in: a scene made anew since holds other resources.
            const int32_t id = added->GetId();
            if (added->GetManager() == &resources && resources.Find(id, false) == added.get() && resources.Remove(id)) {
                resources.GiveBackPersistentHigh(high);
                resources.GiveBackIds(nextId);
            }
            Hold(before.get());
        });
        resources.Add(resource);
        Hold(resource);
    }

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
