#pragma once

#include "core/QorString.h"
#include "scenetools/QorSceneTool.h"
#include "scenetools/QorToolCopySet.h"

#include <array>
#include <cstdint>

// Copies of one node on a grid of up to three dimensions, each dimension with its own step of
// translation, rotation and scale and its own random jitter. The source is element (0, 0, 0) and
// is never moved.
class QorToolArrayCubic : public QorSceneTool {
public:
    static constexpr int kTableSize = 4096;
    // Table slots per copy: three kinds of jitter in each of three dimensions, with room to spare.
    static constexpr int kSlotsPerCopy = 16;
    using Vector3 = std::array<double, 3>;

    explicit QorToolArrayCubic(const QorSceneToolContext& context);
    // Keeps the copies as one undo step, grouped when asked.
    ~QorToolArrayCubic() override;

    bool CanRun() override;
    // A placement that is not finite for any copy (a source near the range of a double) is refused:
    // the values placed last come back with their copies (the values the tool began with and no copies
    // before the first placement). So is one that runs out of memory, which then throws
    // std::bad_alloc.
    void Compute() override;
    void Revert() override;
    void Reset() override;
    const char* GetSenderName() const override { return "QorToolArrayCubic"; }

    QorWorldNode* GetSource() const { return source_; }
    QorToolCopySet& GetCopies() { return copies_; }
    // The product of the three counts, less the source; never below 0.
    int64_t GetCopyCount() const;

    // Drawn from the engine generator when the tool is made.
    std::array<double, kTableSize> randomTable{};
    // Per dimension: 0 incremental, 1 total. Compute reads the steps only; the dialog keeps the
    // totals in step with them.
    std::array<int32_t, 3> translationMode{};
    std::array<Vector3, 3> translationStep{};
    std::array<Vector3, 3> translationTotal{};
    std::array<int32_t, 3> rotationMode{};
    std::array<Vector3, 3> rotationStep{};
    std::array<Vector3, 3> rotationTotal{};
    std::array<int32_t, 3> scaleMode{};
    std::array<Vector3, 3> scaleStep{};
    std::array<Vector3, 3> scaleTotal{};
    std::array<int32_t, 3> count{};
    std::array<double, 3> translationJitter{};
    std::array<double, 3> rotationJitter{};
    std::array<double, 3> scaleJitter{};
    uint8_t createGroup = 1;
    QorString groupName{"Array Group"};

private:
    struct Values {
        std::array<int32_t, 3> translationMode, rotationMode, scaleMode, count;
        std::array<Vector3, 3> translationStep, translationTotal, rotationStep, rotationTotal, scaleStep, scaleTotal;
        std::array<double, 3> translationJitter, rotationJitter, scaleJitter;
    };
    Values GetValues() const;
    void SetValues(const Values& values);
    void Place();
    // The values placed last and their copies back.
    void PlaceAgain();

    // 2p(table[slot of the copy] - p): zero for p = 0, centred on zero for p = 0.5.
    double Jitter(int64_t copy, int slot, double p) const;

    QorWorldNode* source_;
    QorToolCopySet copies_;
    // The values of the last placement taken, and whether it made copies (none before the first).
    Values placed_{};
    bool placedCopies_ = false;
};
