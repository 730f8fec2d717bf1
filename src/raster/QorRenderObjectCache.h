#pragma once

#include "raster/QorGLRenderObject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// The drawing system's render objects by id. Ids come from a counter that only grows, so an id
// is never reused and a source holding a stale id finds nothing. Only the interface thread
// touches the objects; any thread may queue an id for release (a surface destroyed by undo or on
// the render thread), and the queue is emptied at the start of the next paint.
class QorRenderObjectCache {
public:
    explicit QorRenderObjectCache(int32_t firstId = 0) : nextId_(firstId) {}
    QorRenderObjectCache(const QorRenderObjectCache&) = delete;
    QorRenderObjectCache& operator=(const QorRenderObjectCache&) = delete;

    // Takes the object and gives it the counter's value. Once the counter is spent, the object
    // stays with the caller (who draws it uncached), -1 is returned and one line is logged.
    int32_t AddRenderObject(std::unique_ptr<QorGLRenderObject>& object);
    // Null for a negative id or one not held.
    QorGLRenderObject* FindRenderObject(int32_t id) const;
    // True for a negative id (nothing to do) and for a held id, which is destroyed; false for an
    // id not held.
    bool ReleaseRenderObject(int32_t id);
    void ReleaseAllRenderObjects();
    QorGLRenderObject* FindRenderObjectByResource(int32_t resourceId) const;
    QorGLRenderObject* FindRenderObjectByResourceKey(int32_t resourceId, int32_t key) const;
    // In the order of adding; null outside.
    QorGLRenderObject* GetRenderObjectAt(int32_t position) const;
    int32_t GetCount() const { return static_cast<int32_t>(objects_.size()); }
    int32_t GetNextId() const { return nextId_; }

    // Any thread.
    void QueueRelease(int32_t id);
    // Releases every queued id; the number released.
    int32_t ProcessQueuedReleases();
    int32_t GetQueuedCount() const;

private:
    // Looked up once or twice per surface per frame: by hash, not by a walk down a tree. The order of
    // adding is the order of the ids.
    std::unordered_map<int32_t, std::unique_ptr<QorGLRenderObject>> objects_;
    int32_t nextId_;
    bool exhaustedLogged_ = false;
    mutable std::mutex queueLock_;
    std::vector<int32_t> queue_;
};
