#pragma once

#include "raster/tools/QorEditorTool.h"

// Displaces each point by a pseudo-random amount, along its normal (type 0) or in all three
// directions (type 1). Every step replays the same values, so the same travel gives the same shape.
// A vertex takes one draw (type 0) or three (type 1), in the order the editor hands them.
class QorEditorToolNoise : public QorEditorTool {
public:
    static constexpr int32_t kTypeNormal = 0;
    static constexpr int32_t kTypeUniform = 1;

    QorString GetName() const override { return "Noise"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolNoise"; }
    void DragStep(QorEditorView* view, double amount, bool flag) override { drawCounter = 0; }
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    // Moves the vertex and its offset point by the same draw, so the normal stays.
    void ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                       int32_t flag) override;
    // The next value of the sequence, clamped to the minimum, then the maximum.
    virtual double NextRandom();

    int32_t deformationType = kTypeNormal;
    double centre = 0.5;
    double minimum = 0.0;
    double maximum = 1.0;
    int32_t drawCounter = 0;

private:
    // The displacement of one point; zero for other types or no travel.
    QorVector Displacement(const QorVector& n, double amount);
};
