#pragma once

#include "raster/tools/QorEditorTool.h"

// Pulls the switched coordinates of the points within the range towards the centre.
class QorEditorToolPole : public QorEditorTool {
public:
    QorString GetName() const override { return "Pole"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolPole"; }
    QorVector TransformPoint(QorEditorView* view, const QorVector& p, const QorVector& n, double amount,
                             int32_t flag) override;
    void DrawGizmo(QorEditorView* view, const QorMatrix& frame) override;

    int32_t falloff = kFalloffRoot;
    double range = 1.0;
    bool xAxis = true;
    bool yAxis = true;
    bool zAxis = true;
};
