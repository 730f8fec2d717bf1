#pragma once

#include "render/QorSampleOctree.h"

#include <cstdint>
#include <vector>

class QorGlobalMap;
class QorRenderContext;
class QorRenderWorkerPool;

// The irradiance cache's pre-pass, run before render pass 1 over pass 1's grid points, so that
// the cache, and with it the image, does not depend on the thread count, the pixel order or a
// stop. Rounds of strides 16, 8, 4, 2 and 1 each shade the points not shaded before, the workers
// with the cache frozen and collecting their new samples per point; at the end of a round the job
// thread inserts them in grid order, dropping those the samples inserted before them already
// cover. Passes 1 and 2 then only read the cache.
class QorIrradianceCachePass {
public:
    static constexpr int32_t kRounds = 5;
    static constexpr int32_t kStrides[kRounds] = {16, 8, 4, 2, 1};

    // The global map whose cache the frame's pre-pass fills: gi on, the final gather on and its
    // cache not locked, a cache made; null when there is no pre-pass.
    static QorGlobalMap* MapToFill(const QorRenderContext& frame);

    // The grid rows first..last and columns left..right, both bounds included.
    QorIrradianceCachePass(QorGlobalMap& map, int32_t firstRow, int32_t lastRow, int32_t left, int32_t right);

    // Walks what is left of the rounds on the pool, whose workers have borrowed the frame. True
    // when every round is done; false when a command or a crash stopped a round (call again to
    // go on where it stopped).
    bool Run(QorRenderWorkerPool& pool);
    int32_t GetRound() const { return round_; }
    // Samples inserted so far, and those dropped as already covered.
    int64_t GetInserted() const { return inserted_; }
    int64_t GetDropped() const { return dropped_; }

private:
    void BeginRound(QorRenderWorkerPool& pool);
    void InsertRound();

    QorGlobalMap& map_;
    int32_t firstRow_;
    int32_t lastRow_;
    int32_t left_;
    int32_t right_;
    int32_t round_ = -1;
    int32_t rows_ = 0;
    int32_t columns_ = 0;
    // The new samples of each point of the round, row by row.
    std::vector<std::vector<QorIrradianceSample>> lists_;
    QorSampleQuery query_;
    int64_t inserted_ = 0;
    int64_t dropped_ = 0;
};
