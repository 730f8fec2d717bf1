#pragma once

#include <cstdint>

class QorWorldNode;

// What a constraint asks of the view that hands it a button press: the node under a screen point.
// The views implement it; tests stand in for them.
class QorNodePicker {
public:
    virtual ~QorNodePicker() = default;
    // The node under (x, y), or null.
    virtual QorWorldNode* PickNode(int32_t x, int32_t y) = 0;
};
