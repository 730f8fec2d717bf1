#pragma once

#include "raster/tools/QorEditorTool.h"

// Turns each point about the axis, by 20·m degrees (negative sense) per bound range from the
// lower bound.
class QorEditorToolTwist : public QorEditorTool {
public:
    QorString GetName() const override { return "Twist"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolTwist"; }
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    int32_t axisCode = 1;
    bool bounding = false;
    double upperBound = 1.0;
    double lowerBound = -1.0;
};
