#include "constructors/QorConstructorResource.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"

#include <mutex>
#include <set>

namespace {

// Every resource a constructor holds, so that two chunks naming one id (a damaged or hand-edited
// file) cannot both adopt it and both take it out.
std::mutex heldLock;
std::set<const QorResource*> held;

void MarkHeld(const QorResource* resource, bool isHeld) {
    if (resource == nullptr)
        return;
    std::lock_guard<std::mutex> guard(heldLock);
    if (isHeld)
        held.insert(resource);
    else
        held.erase(resource);
}

bool IsHeld(const QorResource* resource) {
    std::lock_guard<std::mutex> guard(heldLock);
    return held.count(resource) != 0;
}

QorResourceManager* ManagerOf(const QorModifier& owner) {
    return owner.GetStack() != nullptr ? owner.GetStack()->GetResourceManager() : nullptr;
}

} // namespace

QorConstructorResource::~QorConstructorResource() {
    Drop();
}

void QorConstructorResource::Drop() {
    if (resource_ == nullptr)
        return;
    MarkHeld(resource_, false);
    if (filed_ && manager_ != nullptr)
        manager_->Remove(resource_->GetId());
    else
        QorResourceManager::DestroyResource(resource_);
    resource_ = nullptr;
    filed_ = false;
}

void QorConstructorResource::Hold(const QorModifier& owner, QorResource* resource, bool file) {
    Drop();
    resource_ = resource;
    manager_ = ManagerOf(owner);
    if (resource_ == nullptr)
        return;
    MarkHeld(resource_, true);
    resource_->SetPersistent(true);
    if (file && manager_ != nullptr) {
        manager_->Add(resource_);
        filed_ = true;
    }
}

int32_t QorConstructorResource::GetId() const {
    return resource_ != nullptr && filed_ ? resource_->GetId() : -1;
}

bool QorConstructorResource::Adopt(const QorModifier& owner, int32_t id, int32_t kind) {
    manager_ = ManagerOf(owner);
    if (manager_ == nullptr)
        return false;
    QorResource* stored = manager_->Find(id, false);
    if (stored != nullptr && stored != resource_ && stored->GetKind() == kind && !IsHeld(stored)) {
        Drop();
        resource_ = stored;
        MarkHeld(resource_, true);
        resource_->SetPersistent(true);
        filed_ = true;
        return true;
    }
    if (resource_ != nullptr && !filed_) {
        manager_->Add(resource_);
        filed_ = true;
    }
    return stored != nullptr && stored == resource_;
}

void QorConstructorResource::SetHidden(bool hidden) {
    if (resource_ != nullptr)
        resource_->SetHidden(hidden);
}
