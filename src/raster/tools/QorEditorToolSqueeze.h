#pragma once

#include "raster/tools/QorEditorTool.h"

// Scales the axial coordinate about the lower bound, by a factor that depends on the distance from
// the axis.
class QorEditorToolSqueeze : public QorEditorTool {
public:
    QorString GetName() const override { return "Squeeze"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolSqueeze"; }
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    double curvature = 0.0;
    double radiusScale = 1.0;
    int32_t axisCode = 1;
    // Edited in the panel; no part of the transform.
    bool bounding = false;
    double upperBound = 1.0;
    double lowerBound = -1.0;
};
