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
    // A result that is not finite for any node (a scale past the range of a double) is refused:
    // the values last placed come back, and the nodes keep their placement.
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
    struct Values {
        int32_t space = 0;
        double numbers[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 100.0, 100.0, 100.0};
    };
    Values GetValues() const;
    void SetValues(const Values& values);
    // Every node from its saved transform by the values; false when any result is not finite.
    bool Place();
    void RecordUndo();

    QorToolNodeRecords records_;
    Values placed_;
};
