#pragma once

#include "scene/QorWorldNode.h"

// Keeps a node alive for a scope: while it is between lists, or made and not yet held by what
// keeps it (a node nobody holds when memory runs out goes, and gives its id back).
class QorNodeHold {
public:
    explicit QorNodeHold(QorWorldNode& node) : node_(node) { node_.AddRef(); }
    QorNodeHold(const QorNodeHold&) = delete;
    QorNodeHold& operator=(const QorNodeHold&) = delete;
    ~QorNodeHold() { node_.Release(); }

private:
    QorWorldNode& node_;
};
