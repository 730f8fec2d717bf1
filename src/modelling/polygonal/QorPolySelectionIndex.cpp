/*
 * Packs the selection flag of a surface's elements into 64-bit words, one bit set per kind, each
 * with its count of set bits. Rebuild reads all four lists and ties the result to that surface's
 * address; Set then keeps a bit and its count in step for single changes. Verify reads one kind
 * again and replaces bits that differ. The queries don't check the surface themselves, so
 * IsValidFor has to be asked first.
 */
#include "modelling/polygonal/QorPolySelectionIndex.h"

#include "modelling/polygonal/QorPolyEditSelection.h"
#include "platform/QorParallelFor.h"
#include "scene/QorSurfacePolygonal.h"

#include <bit>

namespace {

// Words of 64 elements per block of a rebuild shared among the worker threads.
constexpr size_t kWordGrain = 256;

// The work is split by words, not elements, so no word is shared between two ranges. 130 elements
// take (130 + 63) / 64 = 3 words, the last holding elements 128 and 129 with its upper bits left
// zero.
template <typename Element> void FillBits(const std::vector<Element>& list, std::vector<uint64_t>& words) {
    words.assign((list.size() + 63) / 64, 0);
    QorParallel::For(words.size(), kWordGrain, [&](size_t begin, size_t end) {
        for (size_t w = begin; w < end; ++w) {
            uint64_t word = 0;
            const size_t last = std::min(list.size(), (w + 1) * 64);
            for (size_t i = w * 64; i < last; ++i)
                if (QorPolyEditSelection::IsSelected(list[i]))
                    word |= uint64_t{1} << (i % 64);
            words[w] = word;
        }
    });
}

int32_t CountBits(const std::vector<uint64_t>& words) {
    int64_t count = 0;
    for (uint64_t word : words)
        count += std::popcount(word);
    return static_cast<int32_t>(count);
}

} // namespace

void QorPolySelectionIndex::Rebuild(const QorSurfacePolygonal& surface) {
    const auto fill = [](Bits& bits, const auto& list) {
        FillBits(list, bits.words);
        bits.size = static_cast<int32_t>(list.size());
        bits.count = CountBits(bits.words);
    };
    fill(kinds_[0], surface.GetVertices());
    fill(kinds_[1], surface.GetFaceEdges());
    fill(kinds_[2], surface.GetTriangles());
    fill(kinds_[3], surface.GetFaces());
    surface_ = &surface;
}

// Compares the address and the four counts, not the flags: a flag changed without Set still passes
// here, and Verify is what finds it.
bool QorPolySelectionIndex::IsValidFor(const QorSurfacePolygonal& surface) const {
    return surface_ == &surface && kinds_[0].size == surface.GetVertexCount() &&
           kinds_[1].size == static_cast<int32_t>(surface.GetFaceEdges().size()) &&
           kinds_[2].size == surface.GetTriangleCount() && kinds_[3].size == surface.GetFaceCount();
}

bool QorPolySelectionIndex::Verify(const QorSurfacePolygonal& surface, int32_t kind) {
    Bits* bits = Find(kind);
    // False here means nothing was read or repaired, unlike the false at the end.
    if (bits == nullptr || !IsValidFor(surface))
        return false;
    switch (kind) {
    case 1:
        FillBits(surface.GetVertices(), scratch_);
        break;
    case 2:
        FillBits(surface.GetFaceEdges(), scratch_);
        break;
    case 3:
        FillBits(surface.GetTriangles(), scratch_);
        break;
    default:
        FillBits(surface.GetFaces(), scratch_);
        break;
    }
    if (scratch_ == bits->words)
        return true;
    // The swap leaves the old words in scratch_, whose storage the next call can reuse.
    bits->words.swap(scratch_);
    bits->count = CountBits(bits->words);
    return false;
}

const QorPolySelectionIndex::Bits* QorPolySelectionIndex::Find(int32_t kind) const {
    return kind >= 1 && kind <= 4 ? &kinds_[kind - 1] : nullptr;
}

QorPolySelectionIndex::Bits* QorPolySelectionIndex::Find(int32_t kind) {
    return kind >= 1 && kind <= 4 ? &kinds_[kind - 1] : nullptr;
}

void QorPolySelectionIndex::Set(int32_t kind, int32_t index, bool selected) {
    Bits* bits = Find(kind);
    if (bits == nullptr || index < 0 || index >= bits->size)
        return;
    uint64_t& word = bits->words[static_cast<size_t>(index) / 64];
    const uint64_t mask = uint64_t{1} << (static_cast<size_t>(index) % 64);
    // A repeated Set must stop here, or the flip below would invert the bit and the count would
    // drift.
    if (((word & mask) != 0) == selected)
        return;
    word ^= mask;
    bits->count += selected ? 1 : -1;
}

int32_t QorPolySelectionIndex::Count(int32_t kind) const {
    const Bits* bits = Find(kind);
    return bits != nullptr ? bits->count : 0;
}

int32_t QorPolySelectionIndex::First(int32_t kind) const {
    const Bits* bits = Find(kind);
    if (bits == nullptr || bits->count == 0)
        return -1;
    for (size_t w = 0; w < bits->words.size(); ++w)
        if (bits->words[w] != 0)
            return static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits->words[w])));
    return -1;
}

int32_t QorPolySelectionIndex::Last(int32_t kind) const {
    const Bits* bits = Find(kind);
    if (bits == nullptr || bits->count == 0)
        return -1;
    // Testing before the decrement lets the unsigned index end at word 0 without wrapping. If
    // element 70 is the highest, word 1 has 57 leading zeros: 64 + 63 - 57 = 70.
    for (size_t w = bits->words.size(); w-- > 0;)
        if (bits->words[w] != 0)
            return static_cast<int32_t>(w * 64 + 63 - static_cast<size_t>(std::countl_zero(bits->words[w])));
    return -1;
}
