#include "raster/QorRenderObjectCache.h"

#include "raster/QorDrawingLog.h"

#include <algorithm>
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
    std::unordered_map<int32_t, std::unique_ptr<QorGLRenderObject>> objects;
    objects.swap(objects_);
    objects.clear();
}

namespace {

// The object of the least id (the first added) among those the test accepts.
template <typename Map, typename Accept> QorGLRenderObject* FirstAdded(const Map& objects, Accept accept) {
    QorGLRenderObject* first = nullptr;
    for (const auto& [id, object] : objects)
        if (accept(*object) && (first == nullptr || id < first->GetId()))
            first = object.get();
    return first;
}

} // namespace

QorGLRenderObject* QorRenderObjectCache::FindRenderObjectByResource(int32_t resourceId) const {
    return FirstAdded(objects_, [&](const QorGLRenderObject& o) { return o.GetResourceId() == resourceId; });
}

QorGLRenderObject* QorRenderObjectCache::FindRenderObjectByResourceKey(int32_t resourceId, int32_t key) const {
    return FirstAdded(objects_,
                      [&](const QorGLRenderObject& o) { return o.GetResourceId() == resourceId && o.GetKey() == key; });
}

QorGLRenderObject* QorRenderObjectCache::GetRenderObjectAt(int32_t position) const {
    if (position < 0 || position >= GetCount())
        return nullptr;
    std::vector<int32_t> ids;
    ids.reserve(objects_.size());
    for (const auto& entry : objects_)
        ids.push_back(entry.first);
    std::nth_element(ids.begin(), ids.begin() + position, ids.end());
    return objects_.at(ids[static_cast<size_t>(position)]).get();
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
