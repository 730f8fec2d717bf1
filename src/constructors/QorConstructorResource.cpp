/*
 * Looks after the single resource of a constructor in one of two states. A filed resource belongs
 * to the manager and is reached and removed by id; an unfiled one is reached by pointer and
 * destroyed by Drop. Hold, Take and Adopt put a resource in, Drop and Forget let it go, and each
 * of them keeps the shared multiset of held resources in step under its lock.
 */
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
// A multiset, because Take lets several constructors hold one resource: after two marks and one
// Forget the count is still 1, and Adopt goes on refusing it.
std::multiset<const QorResource*> held;

// The pointer serves as a key and is not dereferenced, so unmarking works after the resource was
// freed. Erasing by iterator removes one mark; erasing by value would remove the marks of other
// holders too.
void MarkHeld(const QorResource* resource, bool isHeld) {
    if (resource == nullptr)
        return;
    std::lock_guard<std::mutex> guard(heldLock);
    if (isHeld)
        held.insert(resource);
    else if (const auto at = held.find(resource); at != held.end())
        held.erase(at);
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
    // The filed branch uses the id alone, since the manager may already have freed what resource_
    // points to.
    if (filed_) {
        if (manager_ != nullptr)
            manager_->Remove(id_);
    } else {
        QorResourceManager::DestroyResource(resource_);
    }
    Forget();
}

void QorConstructorResource::Forget() {
    MarkHeld(resource_, false);
    resource_ = nullptr;
    id_ = -1;
    filed_ = false;
}

void QorConstructorResource::Take(const QorModifier& owner, QorResource* resource) {
    // Forget and not Drop: the earlier resource stays filed or alive for whoever else uses it.
    Forget();
    manager_ = ManagerOf(owner);
    if (resource == nullptr)
        return;
    // Marked before it is held: a mark that runs out of memory leaves nothing held.
    MarkHeld(resource, true);
    resource_ = resource;
    resource_->SetPersistent(true);
    // Filed means that the manager finds this very pointer under the id; another resource with the
    // same id leaves this one owned here.
    filed_ = manager_ != nullptr && manager_->Find(resource->GetId(), false) == resource;
    id_ = filed_ ? resource->GetId() : -1;
}

QorResource* QorConstructorResource::Get() const {
    if (!filed_)
        return resource_;
    // Null once the manager has let the resource go, so callers must check the result even after a
    // successful Hold.
    return manager_ != nullptr ? manager_->Find(id_, false) : nullptr;
}

void QorConstructorResource::Hold(const QorModifier& owner, QorResource* resource, bool file) {
    // Dropped before manager_ changes, because a filed resource is removed through the manager it
    // was filed in. The new resource must not be the one already held unfiled, which this would
    // destroy.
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
        id_ = resource_->GetId();
    }
}

int32_t QorConstructorResource::GetId() const {
    return resource_ != nullptr && filed_ ? id_ : -1;
}

bool QorConstructorResource::Adopt(const QorModifier& owner, int32_t id, int32_t kind) {
    manager_ = ManagerOf(owner);
    if (manager_ == nullptr)
        return false;
    QorResource* stored = manager_->Find(id, false);
    // The stored resource is taken if it is of the right kind, unclaimed and not the one held
    // already; without that last test Drop would remove the very resource being adopted.
    if (stored != nullptr && stored != resource_ && stored->GetKind() == kind && !IsHeld(stored)) {
        Drop();
        resource_ = stored;
        MarkHeld(resource_, true);
        resource_->SetPersistent(true);
        filed_ = true;
        id_ = id;
        return true;
    }
    if (resource_ != nullptr && !filed_) {
        manager_->Add(resource_);
        filed_ = true;
        id_ = resource_->GetId();
    }
    // stored was looked up before the filing above, so keeping and filing a different resource
    // answers false.
    return stored != nullptr && stored == resource_;
}

void QorConstructorResource::SetHidden(bool hidden) {
    if (QorResource* resource = Get())
        resource->SetHidden(hidden);
}
