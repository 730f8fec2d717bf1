/*
 * Keeps render objects in a paged table indexed by id, so adding, finding or releasing one needs
 * no search, while lookups by resource or position walk the pages in id order. The table itself
 * has no lock; other threads only append ids to a queue guarded by a mutex, and
 * ProcessQueuedReleases later turns those into ordinary releases. Adding and releasing keep each
 * page's live count and the total in step with the slots.
 */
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
    // With a first id of 0, id 300 falls in page 1, slot 44. After ReleaseAllRenderObjects the
    // vector is empty while the counter has moved on, so the resize below may add several null
    // pages at once.
    const size_t page = PageOf(id);
    if (page >= pages_.size())
        pages_.resize(page + 1);
    if (pages_[page] == nullptr)
        pages_[page] = std::make_unique<Page>();
    pages_[page]->objects[SlotOf(id)] = std::move(object);
    ++pages_[page]->live;
    ++count_;
    return id;
}

bool QorRenderObjectCache::ReleaseRenderObject(int32_t id) {
    if (id < 0)
        return true;
    if (FindRenderObject(id) == nullptr)
        return false;
    // Out of the table first: a destructor may look the cache up again.
    std::unique_ptr<Page>& page = pages_[PageOf(id)];
    std::unique_ptr<QorGLRenderObject> object = std::move(page->objects[SlotOf(id)]);
    --count_;
    if (--page->live == 0)
        page.reset();
    // Destroyed last, when the counts match the table again and the reference into pages_ is
    // finished with: a destructor that adds an object could move that vector's storage.
    object.reset();
    return true;
}

// The pages move to a local first, so a destructor that looks the cache up finds it empty. The id
// counter is not reset.
void QorRenderObjectCache::ReleaseAllRenderObjects() {
    std::vector<std::unique_ptr<Page>> pages;
    pages.swap(pages_);
    count_ = 0;
    pages.clear();
}

template <typename Each> QorGLRenderObject* QorRenderObjectCache::FirstInOrder(Each each) const {
    for (const std::unique_ptr<Page>& page : pages_) {
        if (page == nullptr)
            continue;
        for (const std::unique_ptr<QorGLRenderObject>& object : page->objects)
            if (object != nullptr && each(*object))
                return object.get();
    }
    return nullptr;
}

QorGLRenderObject* QorRenderObjectCache::FindRenderObjectByResource(int32_t resourceId) const {
    return FirstInOrder([&](const QorGLRenderObject& o) { return o.GetResourceId() == resourceId; });
}

QorGLRenderObject* QorRenderObjectCache::FindRenderObjectByResourceKey(int32_t resourceId, int32_t key) const {
    return FirstInOrder(
        [&](const QorGLRenderObject& o) { return o.GetResourceId() == resourceId && o.GetKey() == key; });
}

QorGLRenderObject* QorRenderObjectCache::GetRenderObjectAt(int32_t position) const {
    if (position < 0 || position >= GetCount())
        return nullptr;
    int32_t at = 0;
    return FirstInOrder([&](const QorGLRenderObject&) { return at++ == position; });
}

void QorRenderObjectCache::QueueRelease(int32_t id) {
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.push_back(id);
}

int32_t QorRenderObjectCache::ProcessQueuedReleases() {
    // Swapping keeps the lock short and lets destructors queue further ids without deadlock; those
    // wait for the next call. An id queued twice is counted once, as the second release finds
    // nothing.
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
