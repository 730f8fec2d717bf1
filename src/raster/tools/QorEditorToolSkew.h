#pragma once

#include "raster/tools/QorEditorTool.h"

// Shifts each point along the reference direction by its axial position times the amount.
class QorEditorToolSkew : public QorEditorTool {
public:
    QorString GetName() const override { return "Skew"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolSkew"; }
    void DragStep(QorEditorView* view, double amount, bool flag) override;
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    double direction = 0.0;
    int32_t axisCode = 1;
    bool bounding = false;
    double upperBound = 1.0;
    double lowerBound = -1.0;
};
