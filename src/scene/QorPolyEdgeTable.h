#pragma once

#include "core/QorWordSet.h"
#include "scene/QorPolyRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The unique edges of a list of vertex pairs, in the order of first use, lower vertex first.
// Each vertex keeps a short list of the higher ends of its edges, so a mesh's pairs are found
// near each other in memory; the ends of a vertex with more edges than the list holds (or of an
// index outside the mesh) go to a hash set. The storage stays with the table: a table reused
// for the next mesh allocates only when that mesh is larger.
class QorPolyEdgeTable {
public:
    // Empties the table for vertices 0 to vertexCount - 1, appending new edges to out.
    void Reset(int32_t vertexCount, std::vector<QorPolyEdge>* out);
    void Add(int32_t i, int32_t j) {
        const int32_t lo = i < j ? i : j;
        const int32_t hi = i < j ? j : i;
        if (lo >= 0 && lo < vertexCount_) {
            uint8_t& count = counts_[static_cast<size_t>(lo)];
            int32_t* ends = &ends_[static_cast<size_t>(lo) * kEnds];
            for (int k = 0; k < count; ++k) {
                if (ends[k] == hi)
                    return;
            }
            if (count < kEnds) {
                ends[count++] = hi;
                Emit(lo, hi);
                return;
            }
        }
        if (AddToOverflow(lo, hi))
            Emit(lo, hi);
    }

    // The table of the calling thread, for the mesh operations.
    static QorPolyEdgeTable& ForThisThread();

private:
    static constexpr int kEnds = 6;

    void Emit(int32_t lo, int32_t hi) {
        QorPolyEdge& edge = out_->emplace_back();
        edge.vertices[0] = lo;
        edge.vertices[1] = hi;
    }
    // True when the pair was not there yet.
    bool AddToOverflow(int32_t lo, int32_t hi) {
        return overflow_.Insert(static_cast<uint64_t>(static_cast<uint32_t>(lo)) << 32 | static_cast<uint32_t>(hi));
    }

    int32_t vertexCount_ = 0;
    std::vector<uint8_t> counts_;
    std::vector<int32_t> ends_;
    // (lo, hi) as one word.
    QorWordSet overflow_;
    std::vector<QorPolyEdge>* out_ = nullptr;
};
