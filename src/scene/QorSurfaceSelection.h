#pragma once

#include <cstdint>

class QorSurfaceInfo;

// The surface records the user has selected for the current node, as the surface tools see them:
// the side bar's Surfaces page implements it, tests hand in a list of their own. The records live
// in the node's surface-info list, so an operation that removes records copies their ids first.
class QorSurfaceSelection {
public:
    virtual ~QorSurfaceSelection() = default;

    virtual int32_t GetSelectedCount() const = 0;
    // In selection order; null outside 0 .. count - 1.
    virtual QorSurfaceInfo* GetSelected(int index) const = 0;
    // Records were added or removed: the page lists the node's records again.
    virtual void Rebuild() = 0;
    // Names or settings of listed records changed: the page redraws its list.
    virtual void UpdateSurfaceList() = 0;
};
