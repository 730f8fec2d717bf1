#include "raster/QorRenderObjectCache.h"

#include "raster/QorDrawingLog.h"

#include <limits>

int32_t QorRenderObjectCache::AddRenderObject(std::unique_ptr<QorGLRenderObject>& object) {
    if (object == nullptr)
        return -1;
    if (nextId_ == std::numeric_limits<int32_t>::max()) {
        if (!exhaustedLogged_)
            QorDrawingLog::Line("render-object ids are spent; new display objects are drawn uncached");
        exhaustedLogged_ = true;
        return -1;
    }
    const int32_t id = nextId_++;
    object->SetId(id);
    objects_[id] = std::move(object);
    return id;
}

QorGLRenderObject* QorRenderObjectCache::FindRenderObject(int32_t id) const {
    if (id < 0)
        return nullptr;
    const auto it = objects_.find(id);
    return it != objects_.end() ? it->second.get() : nullptr;
}

bool QorRenderObjectCache::ReleaseRenderObject(int32_t id) {
    if (id < 0)
        return true;
    const auto it = objects_.find(id);
    if (it == objects_.end())
        return false;
    // Out of the map first: a destructor may look the cache up again.
    std::unique_ptr<QorGLRenderObject> object = std::move(it->second);
    objects_.erase(it);
    object.reset();
    return true;
}

void QorRenderObjectCache::ReleaseAllRenderObjects() {
    std::map<int32_t, std::unique_ptr<QorGLRenderObject>> objects;
    objects.swap(objects_);
    objects.clear();
}

QorGLRenderObject* QorRenderObjectCache::FindRenderObjectByResource(int32_t resourceId) const {
    for (const auto& [id, object] : objects_)
        if (object->GetResourceId() == resourceId)
            return object.get();
    return nullptr;
}

QorGLRenderObject* QorRenderObjectCache::FindRenderObjectByResourceKey(int32_t resourceId, int32_t key) const {
    for (const auto& [id, object] : objects_)
        if (object->GetResourceId() == resourceId && object->GetKey() == key)
            return object.get();
    return nullptr;
}

QorGLRenderObject* QorRenderObjectCache::GetRenderObjectAt(int32_t position) const {
    if (position < 0 || position >= GetCount())
        return nullptr;
    auto it = objects_.begin();
    std::advance(it, position);
    return it->second.get();
}

void QorRenderObjectCache::QueueRelease(int32_t id) {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(id);
}

int32_t QorRenderObjectCache::ProcessQueuedReleases() {
    std::vector<int32_t> ids;
    {
        std::lock_guard<std::mutex> lock(queueLock_);
        ids.swap(queue_);
    }
    int32_t released = 0;
    for (const int32_t id : ids)
        if (id >= 0 && ReleaseRenderObject(id))
            ++released;
    return released;
}

int32_t QorRenderObjectCache::GetQueuedCount() const {
    std::lock_guard<std::mutex> lock(queueLock_);
    return static_cast<int32_t>(queue_.size());
}
