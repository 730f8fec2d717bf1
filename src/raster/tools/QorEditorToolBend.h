#pragma once

#include "raster/tools/QorEditorTool.h"

// Bends the selection about a centre line along the reference direction: the section at axial
// position c turns by 20·m·c degrees; with bounding the parts beyond the bounds go on straight.
class QorEditorToolBend : public QorEditorTool {
public:
    QorString GetName() const override { return "Bend"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolBend"; }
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
