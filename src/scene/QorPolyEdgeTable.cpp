/*
 * Readies a table of unique edges for the next mesh; Reset has to run before Add, which writes
 * through the pointer stored here.
 */
#include "scene/QorPolyEdgeTable.h"

#include <algorithm>

QorPolyEdgeTable& QorPolyEdgeTable::ForThisThread() {
    thread_local QorPolyEdgeTable table;
    return table;
}

void QorPolyEdgeTable::Reset(int32_t vertexCount, std::vector<QorPolyEdge>* out) {
    vertexCount_ = std::max(vertexCount, 0);
    const size_t n = static_cast<size_t>(vertexCount_);
    if (counts_.size() < n) {
        counts_.resize(n);
        ends_.resize(n * kEnds);
    }
    // Clearing the counts is enough: Add reads no end past a vertex's count.
    std::fill(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
    overflow_.Clear();
    out_ = out;
}
