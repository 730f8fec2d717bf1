#pragma once

#include "raster/tools/QorEditorTool.h"

// Scales the sides by 1 + v·m, v growing with the axial position (symmetric: alike on both sides).
class QorEditorToolTaper : public QorEditorTool {
public:
    QorString GetName() const override { return "Taper"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolTaper"; }
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    double curvature = 0.0;
    int32_t axisCode = 1;
    // "PAxis1", "PAxis2": edited in the panel, no part of the transform.
    bool primaryAxis1 = true;
    bool primaryAxis2 = true;
    bool symmetric = false;
    bool bounding = false;
    double upperBound = 1.0;
    double lowerBound = -1.0;
};
