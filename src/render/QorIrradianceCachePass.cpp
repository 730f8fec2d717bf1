/*
 * Run drives the rounds: BeginRound gives the pool a grid of points, the workers put each point's
 * new samples into its slot of lists_, and InsertRound then passes them to the map. Insertion
 * happens between pool runs, so this pass does not change the cache while its workers read it. The
 * round number, the lists and the grid counts must outlive a stopped run, because the next call
 * continues from them.
 */
#include "render/QorIrradianceCachePass.h"

#include "render/QorPhotonMaps.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "render/QorRenderWorkerPool.h"

#include <memory>

QorGlobalMap* QorIrradianceCachePass::MapToFill(const QorRenderContext& frame) {
    const QorRenderSettings* settings = frame.GetSettings();
    QorGlobalMap* map = frame.GetGlobalMap();
    if (settings == nullptr || !settings->GetGI() || map == nullptr || map->gatherEnable == 0 || map->gatherLock != 0 ||
        map->GetCache() == nullptr)
        return nullptr;
    // The photon map's irradiance and radiance views return before the cache is looked up.
    if (map->enable != 0 && (map->output == 0 || map->output == 1))
        return nullptr;
    return map;
}

QorIrradianceCachePass::QorIrradianceCachePass(QorGlobalMap& map, int32_t firstRow, int32_t lastRow, int32_t left,
                                               int32_t right)
    : map_(map), firstRow_(firstRow), lastRow_(lastRow), left_(left), right_(right) {}

bool QorIrradianceCachePass::Run(QorRenderWorkerPool& pool) {
    // The round is -1 only before the first call. A call after a stop therefore skips BeginRound,
    // which would throw away the lists already filled.
    if (round_ < 0) {
        round_ = 0;
        BeginRound(pool);
    }
    while (round_ < kRounds) {
        if (!pool.Run())
            return false;
        InsertRound();
        if (++round_ < kRounds)
            BeginRound(pool);
    }
    return true;
}

void QorIrradianceCachePass::BeginRound(QorRenderWorkerPool& pool) {
    const int32_t stride = kStrides[round_];
    // Both ends count: rows 0 to 99 at stride 16 give 99 / 16 + 1 = 7 rows, the last at 96. An
    // empty range gives 0 and no lists.
    rows_ = lastRow_ >= firstRow_ ? (lastRow_ - firstRow_) / stride + 1 : 0;
    columns_ = right_ >= left_ ? (right_ - left_) / stride + 1 : 0;
    lists_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(columns_), {});
    const bool first = round_ == 0;
    // The pool walks the round's own grid; each point writes only its own list.
    pool.BeginPass(
        0, rows_ - 1, 0, columns_ - 1, [this, stride, first](QorRenderContext& context, int32_t column, int32_t row) {
            // Points on the grid of the round before were shaded then.
            if (!first && column % 2 == 0 && row % 2 == 0)
                return;
            QorGatherState& state = context.GetGatherState();
            state.mode = QorGatherState::kCollect;
            state.pending.clear();
            QorColor glow;
            context.RenderPixel(left_ + column * stride - 0.5, firstRow_ + row * stride - 0.5, glow);
            // The swap hands the samples over without copying them; whatever the slot held comes
            // back and is cleared next.
            lists_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)].swap(
                state.pending);
            state.pending.clear();
            state.mode = QorGatherState::kReadOnly;
        });
}

void QorIrradianceCachePass::InsertRound() {
    QorColor covered;
    for (std::vector<QorIrradianceSample>& list : lists_) {
        for (const QorIrradianceSample& sample : list) {
            const QorVector position(sample.position[0], sample.position[1], sample.position[2], 1.0);
            const QorVector normal(sample.normal[0], sample.normal[1], sample.normal[2], 0.0);
            // Passing false keeps the stricter test of three samples and requiredweight. Samples
            // inserted earlier in this loop already count as cover, so the order of the lists
            // decides which ones are kept.
            if (map_.InterpolateCache(position, normal, false, query_, covered)) {
                ++dropped_;
                continue;
            }
            if (map_.InsertSample(new QorIrradianceSample(sample)))
                ++inserted_;
        }
        list = {};
    }
    lists_.clear();
}
