#pragma once

#include "core/QorString.h"
#include "geometry/QorBooleanOperation.h"
#include "scenetools/QorSceneTool.h"

#include <cstdint>
#include <vector>

// Combines two Object nodes into a new node by a mesh boolean. The operation keeps the operands'
// cut and classified meshes, so each Compute only selects and builds surfaces again; the tool keeps
// the node built last in the scene and hides the operands or the result as the display asks.
class QorToolBoolean : public QorSceneTool {
public:
    static constexpr const char* kDefaultName = "Boolean Object";
    static constexpr const char* kRecordName = "Boolean Surface";

    // The first two Object sources of the selection become A and B.
    explicit QorToolBoolean(const QorSceneToolContext& context);
    // Keeps the result as one undo step, and gives the operands back their visible flags.
    ~QorToolBoolean() override;

    bool CanRun() override { return true; }
    // Replaces the result by a new node (a new id) built from the operands with the settings; without
    // two different operands the result is removed and nothing is built.
    void Compute() override;
    // The result removed, the operands' flags restored, the settings reset.
    void Revert() override;
    // The settings back to their defaults; operands and result are forgotten, not removed.
    void Reset() override;
    const char* GetSenderName() const override { return "QorToolBoolean"; }

    // -1 (or an unknown id) for none.
    void SetOperandA(int32_t nodeId);
    void SetOperandB(int32_t nodeId);
    int32_t GetOperandA() const;
    int32_t GetOperandB() const;
    // 0 the operands shown and the result hidden, 1 the reverse.
    void SetDisplay(int32_t mode);
    QorWorldNode* GetResult() const { return result_; }

    QorString name{kDefaultName};
    int32_t vertexCountA = 0, triangleCountA = 0;
    int32_t vertexCountB = 0, triangleCountB = 0;
    int32_t resultVertexCount = 0, resultTriangleCount = 0;
    int32_t operation = 1;
    int32_t outputMode = 0;
    int32_t display = 0;
    uint8_t optimise = 1;
    // In thousandths of a unit.
    double threshold = 0.01;

private:
    struct Saved {
        QorWorldNode* node;
        bool visible;
    };
    void SetOperand(QorWorldNode*& operand, int32_t nodeId, bool first);
    // Hides or shows the node, remembering its own flag the first time.
    void SetVisible(QorWorldNode* node, bool visible);
    // Gives back the flags of the remembered nodes that are no longer operands (all of them).
    void RestoreVisibility(bool all);
    void RemoveResult();
    QorWorldNode* BuildResult();
    void Forget();

    QorBooleanOperation operationMeshes_;
    QorWorldNode* a_ = nullptr;
    QorWorldNode* b_ = nullptr;
    QorWorldNode* result_ = nullptr;
    std::vector<Saved> saved_;
};
