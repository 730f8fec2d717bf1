#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <vector>

// One pool of worker threads for the engine's long loops over elements (mesh updates, modifier
// stages). The calling thread takes part, so a loop costs no hand-over when it is short.
namespace QorParallel {

// Threads a loop may use, the calling one included: the processors the process may run on when it
// first asks, unless set; at least 1.
int32_t ThreadCount();
// Sets the threads later loops may use (tests and benchmarks compare 1 and 8); 0 restores the
// processors' count.
void SetThreadCount(int32_t count);

// Calls body(begin, end) over [0, count) in blocks of at least grain elements, spread over the
// pool and the calling thread, and returns when every block is done. A loop of at most grain
// elements, a pool of one thread, and a loop started inside another loop (or while another thread's
// loop runs) run on the calling thread alone as body(0, count). The body must therefore give the
// same result however the range is cut: each element's result written by that element alone.
// The first exception a block throws is thrown again here once every block has ended.
void For(size_t count, size_t grain, const std::function<void(size_t begin, size_t end)>& body);

// Lists what add(i, list) appends for each i in [0, count), in index order: the range is cut into
// blocks of block indices whatever the thread count, each block fills its own list of blocks on the
// pool, and the lists are joined in block order, so the result does not depend on the threads.
// blocks is the caller's scratch, kept between calls.
template <typename T, typename Add>
void ListInOrder(size_t count, size_t block, std::vector<std::vector<T>>& blocks, std::vector<T>& to, const Add& add) {
    block = std::max<size_t>(block, 1);
    const size_t blockCount = (count + block - 1) / block;
    if (blocks.size() < blockCount)
        blocks.resize(blockCount);
    For(blockCount, 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            std::vector<T>& list = blocks[b];
            list.clear();
            const size_t end = std::min(count, (b + 1) * block);
            for (size_t i = b * block; i < end; ++i)
                add(i, list);
        }
    });
    size_t total = 0;
    for (size_t b = 0; b < blockCount; ++b)
        total += blocks[b].size();
    to.clear();
    to.reserve(total);
    for (size_t b = 0; b < blockCount; ++b)
        to.insert(to.end(), blocks[b].begin(), blocks[b].end());
}

// The i in [0, count) that keep(i) holds, in index order, written in place: blocks of block
// indices count theirs on the pool, then size(total) is called and put(i, at) writes each kept i at
// its place, each block from its offset. Where ListInOrder joins lists, this copies nothing, at
// the price of calling keep twice. offsets is the caller's scratch, kept between calls.
template <typename Keep, typename Size, typename Put>
void CompactInOrder(size_t count, size_t block, std::vector<int32_t>& offsets, const Keep& keep, const Size& size,
                    const Put& put) {
    block = std::max<size_t>(block, 1);
    const size_t blocks = (count + block - 1) / block;
    offsets.assign(blocks + 1, 0);
    For(blocks, 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            int32_t n = 0;
            for (size_t i = b * block; i < std::min(count, (b + 1) * block); ++i)
                n += keep(i) ? 1 : 0;
            offsets[b + 1] = n;
        }
    });
    for (size_t b = 0; b < blocks; ++b)
        offsets[b + 1] += offsets[b];
    size(static_cast<size_t>(offsets[blocks]));
    For(blocks, 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b) {
            auto at = static_cast<size_t>(offsets[b]);
            for (size_t i = b * block; i < std::min(count, (b + 1) * block); ++i)
                if (keep(i))
                    put(i, at++);
        }
    });
}

} // namespace QorParallel
