#pragma once

#include "raster/tools/QorEditorTool.h"

// Stretches along the axis and pulls the sides in (or pushes them out) most half way between the
// bounds.
class QorEditorToolStretch : public QorEditorTool {
public:
    QorString GetName() const override { return "Stretch"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolStretch"; }
    void DragStep(QorEditorView* view, double amount, bool flag) override;
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    double multiplier = 1.0;
    int32_t axisCode = 1;
    bool bounding = false;
    double upperBound = 1.0;
    double lowerBound = -1.0;
    // Of the last drag step.
    double axialScale = 1.0;
    double bulge = 0.0;
};
