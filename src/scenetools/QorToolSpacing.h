#pragma once

#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "scene/QorNodeXForm.h"
#include "scenetools/QorSceneTool.h"
#include "scenetools/QorToolCopySet.h"

#include <cstdint>

class QorCurve;

// Copies of one node at equal steps of a curve's length between a start and an end offset, each
// turned with the curve when asked. The curve is the first of the Curves resource a Curves node
// shows. The source stands for the first element: with align set it moves onto the curve's start.
class QorToolSpacing : public QorSceneTool {
public:
    static constexpr int32_t kAxisAuto = 0;

    explicit QorToolSpacing(const QorSceneToolContext& context);
    // Keeps the copies as one undo step, grouped when asked.
    ~QorToolSpacing() override;

    bool CanRun() override;
    void Compute() override;
    // The source back to where it was and the copies removed.
    void Revert() override;
    void Reset() override;
    const char* GetSenderName() const override { return "QorToolSpacing"; }

    QorWorldNode* GetSource() const { return source_; }
    QorToolCopySet& GetCopies() { return copies_; }
    const QorNodeXForm& GetSavedTransform() const { return saved_; }
    // The first curve of the Curves resource the node shows; null when there is none.
    static const QorCurve* FindCurve(const QorWorldNode* node);

    int32_t curveNodeId = -1;
    int32_t count = 1;
    double startOffset = 0.0;
    double endOffset = 0.0;
    uint8_t align = 1;
    uint8_t followRotation = 1;
    uint8_t limitToPrimaryAxis = 0;
    int32_t primaryAxis = kAxisAuto;
    uint8_t createGroup = 1;
    QorString groupName{"Spacing Group"};

private:
    QorVector PrimaryAxis(const QorCurve& curve, const QorMatrix& world) const;

    QorWorldNode* source_;
    QorNodeXForm saved_;
    QorToolCopySet copies_;
};
