#pragma once

#include "scene/QorWorldNode.h"

#include <memory>

// A reference to the node for as long as a word's put-back may reach it: the node is kept alive
// until the last copy of the put-back goes.
inline std::shared_ptr<QorWorldNode> QorHoldNode(QorWorldNode& node) {
    node.AddRef();
    return std::shared_ptr<QorWorldNode>(&node, [](QorWorldNode* held) { held->Release(); });
}
