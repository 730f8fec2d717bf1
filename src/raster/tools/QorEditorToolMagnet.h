#pragma once

#include "raster/tools/QorEditorTool.h"

// Drags the selection by the move vector and lets the vertices around it follow with the falloff
// over their distance from the selection. Every vertex of the surface is handed to it, selected or
// not; each is placed from the drag's start copy, so steps do not add up.
class QorEditorToolMagnet : public QorEditorTool {
public:
    static constexpr int32_t kSpaceStraight = 0;
    static constexpr int32_t kSpaceEdges = 1;

    QorString GetName() const override { return "Magnet"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolMagnet"; }
    // The copy, then the distances of its vertices from the selection in the tool's element mode.
    void BeginPolygonal(const QorMatrix& frame, const QorSurfacePolygonal& surface) override;
    void ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                       int32_t flag) override;
    void ApplyToControlPoint(QorEditorView*, QorSurfaceNURBS*, int32_t, double, int32_t) override {}

    int32_t falloff = kFalloffRoot;
    int32_t space = kSpaceEdges;
    double range = 1.0;
};
