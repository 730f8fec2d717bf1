#pragma once

#include "scenetools/QorSceneTool.h"
#include "scenetools/QorToolNodeRecords.h"

#include <cstdint>

// Moves (and turns) every selected node so that a point of its tree box lines up with a point of
// a target node's, on the chosen axes, in world space or in the target's own frame.
class QorToolAlign : public QorSceneTool {
public:
    static constexpr int32_t kPointMinimum = 0;
    static constexpr int32_t kPointMaximum = 1;
    static constexpr int32_t kPointCenter = 2;
    static constexpr int32_t kPointPivot = 3;
    static constexpr const char* kEmptySelection = "Selection set is empty. Please select at least one node.";

    explicit QorToolAlign(const QorSceneToolContext& context);
    // Records the last Compute as one undo step unless reverted or applied since.
    ~QorToolAlign() override;

    bool CanRun() override;
    void Compute() override;
    void Revert() override;
    void Reset() override;
    const char* GetSenderName() const override { return "QorToolAlign"; }
    // The present state becomes an undo step and the start of the next Compute.
    void Apply();

    QorToolNodeRecords& GetRecords() { return records_; }

    uint8_t applied = 0;
    int32_t space = 0;
    uint8_t alignX = 0;
    uint8_t alignY = 0;
    uint8_t alignZ = 0;
    int32_t targetId = -1;
    int32_t targetPoint = kPointCenter;
    int32_t sourcePoint = kPointCenter;
    uint8_t orientX = 0;
    uint8_t orientY = 0;
    uint8_t orientZ = 0;

private:
    void RecordUndo();

    QorToolNodeRecords records_;
};
