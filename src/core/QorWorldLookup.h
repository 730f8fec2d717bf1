#pragma once

#include <cstdint>

class QorWorldNode;

// What a resource needs of the world it belongs to: its owner node by id. The world implements it.
class QorWorldLookup {
public:
    virtual ~QorWorldLookup() = default;
    // The node with the id, without a reference, or null when the world has none.
    virtual QorWorldNode* FindNode(int32_t id) const = 0;
};
