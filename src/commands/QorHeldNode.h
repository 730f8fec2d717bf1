#pragma once

#include "commands/QorHeld.h"
#include "scene/QorWorldNode.h"

#include <memory>

// A reference to the node for as long as a word's put-back may reach it.
inline std::shared_ptr<QorWorldNode> QorHoldNode(QorWorldNode& node) {
    return QorHoldCounted(&node);
}
