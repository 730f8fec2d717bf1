#pragma once

#include "raster/QorGLRenderObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The drawing system's render objects by id. Ids come from a counter that only grows, so an id
// is never reused and a source holding a stale id finds nothing. Only the interface thread
// touches the objects; any thread may queue an id for release (a surface destroyed by undo or on
// the render thread), and the queue is emptied at the start of the next paint.
class QorRenderObjectCache {
public:
    explicit QorRenderObjectCache(int32_t firstId = 0) : firstId_(firstId), nextId_(firstId) {}
    QorRenderObjectCache(const QorRenderObjectCache&) = delete;
    QorRenderObjectCache& operator=(const QorRenderObjectCache&) = delete;

    // Takes the object and gives it the counter's value. Once the counter is spent, the object
    // stays with the caller (who draws it uncached), -1 is returned and one line is logged.
    int32_t AddRenderObject(std::unique_ptr<QorGLRenderObject>& object);
    // Null for a negative id or one not held.
    QorGLRenderObject* FindRenderObject(int32_t id) const {
        if (id < 0 || id < firstId_ || id >= nextId_)
            return nullptr;
        // Past the pages held when all were released.
        const size_t at = PageOf(id);
        const Page* page = at < pages_.size() ? pages_[at].get() : nullptr;
        return page != nullptr ? page->objects[SlotOf(id)].get() : nullptr;
    }
    // True for a negative id (nothing to do) and for a held id, which is destroyed; false for an
    // id not held.
    bool ReleaseRenderObject(int32_t id);
    void ReleaseAllRenderObjects();
    QorGLRenderObject* FindRenderObjectByResource(int32_t resourceId) const;
    QorGLRenderObject* FindRenderObjectByResourceKey(int32_t resourceId, int32_t key) const;
    // In the order of adding; null outside.
    QorGLRenderObject* GetRenderObjectAt(int32_t position) const;
    int32_t GetCount() const { return count_; }
    int32_t GetNextId() const { return nextId_; }

    // Any thread.
    void QueueRelease(int32_t id);
    // Releases every queued id; the number released.
    int32_t ProcessQueuedReleases();
    int32_t GetQueuedCount() const;

private:
    // Looked up once or twice per surface per frame, so by place, not by hash: the ids are issued in
    // a row, and an id's slot is its offset from the first id, in pages of kPageSize. A page goes
    // when its last object does, so ids spent long ago cost a null page pointer each kPageSize.
    // The order of adding is the order of the ids.
    static constexpr int32_t kPageSize = 256;
    struct Page {
        std::array<std::unique_ptr<QorGLRenderObject>, kPageSize> objects;
        int32_t live = 0;
    };
    size_t PageOf(int32_t id) const { return static_cast<size_t>((int64_t(id) - firstId_) / kPageSize); }
    size_t SlotOf(int32_t id) const { return static_cast<size_t>((int64_t(id) - firstId_) % kPageSize); }
    // Each held object in the order of adding, until `each` answers true; that object or null.
    template <typename Each> QorGLRenderObject* FirstInOrder(Each each) const;

    std::vector<std::unique_ptr<Page>> pages_;
    int32_t count_ = 0;
    int32_t firstId_;
    int32_t nextId_;
    bool exhaustedLogged_ = false;
    mutable std::mutex queueLock_;
    std::vector<int32_t> queue_;
};
