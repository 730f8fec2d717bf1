#pragma once

#include "raster/tools/QorEditorTool.h"

// Turns the points within the range about the axis, the nearer the centre the more.
class QorEditorToolVortex : public QorEditorTool {
public:
    QorString GetName() const override { return "Vortex"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolVortex"; }
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    int32_t falloff = kFalloffRoot;
    double range = 1.0;
    int32_t axisCode = 1;
};
