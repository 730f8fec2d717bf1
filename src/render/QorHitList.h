#pragma once

#include "render/QorRay.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Every crossing of a ray's line with a set of surfaces, kept in order of distance through an
// index array (CSG evaluation reads them so). Capacity starts at 8 and doubles when full.
class QorHitList : public QorRenderHitCollector {
public:
    static constexpr int32_t kStartCapacity = 8;

    QorHitList();

    // The writable record after the last entered one; it counts once InsertSorted has entered it.
    QorRayHit& Append() override;
    // Enters the record last appended before the first entered one whose distance is greater, so
    // equal distances keep their order of arrival.
    void InsertSorted() override;
    // The record at a sorted position, 0 .. count - 1; an empty record outside.
    const QorRayHit& GetHit(int32_t position) const;
    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return static_cast<int32_t>(records_.size()); }
    // Every record entered from the first index on (in arrival order) takes the node.
    void SetNodeFrom(int32_t first, const QorWorldNode* node);
    // Releases both arrays; the list starts again at capacity 8.
    void Free();

private:
    std::vector<QorRayHit> records_;
    std::vector<int32_t> order_;
    int32_t count_ = 0;
};
