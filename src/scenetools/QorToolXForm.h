#pragma once

#include "scenetools/QorSceneTool.h"
#include "scenetools/QorToolNodeRecords.h"

#include <cstdint>

// Type-in transform of every selected node: scale about its pivot, turn, then move, about the world
// axes or the node's own.
class QorToolXForm : public QorSceneTool {
public:
    explicit QorToolXForm(const QorSceneToolContext& context);
    // Records the last Compute as one undo step unless reverted or applied since.
    ~QorToolXForm() override;

    bool CanRun() override;
    void Compute() override;
    // Also tells the views and the transform fields, as no dialog does after a Cancel.
    void Revert() override;
    void Reset() override;
    const char* GetSenderName() const override { return "QorToolXForm"; }
    void Apply();

    QorToolNodeRecords& GetRecords() { return records_; }

    uint8_t applied = 0;
    int32_t space = 0;
    double translationX = 0.0, translationY = 0.0, translationZ = 0.0;
    double rotationX = 0.0, rotationY = 0.0, rotationZ = 0.0;
    double scaleX = 100.0, scaleY = 100.0, scaleZ = 100.0;

private:
    void RecordUndo();

    QorToolNodeRecords records_;
};
