#pragma once

#include "raster/tools/QorEditorTool.h"

#include <vector>

// Pulls each point towards its neighbours with the vertex weight of Loop subdivision. The
// neighbour table is built when the drag begins: face outlines or triangle edges of a polygonal
// surface, the control grids of a NURBS surface (with the wrap edges of closed directions).
class QorEditorToolSmooth : public QorEditorTool {
public:
    static constexpr int32_t kMaxNeighbours = 256;

    QorString GetName() const override { return "Smooth"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolSmooth"; }
    void BeginPolygonal(const QorMatrix& frame, const QorSurfacePolygonal& surface) override;
    void BeginNURBS(const QorMatrix& frame, const QorSurfaceNURBS& surface) override;
    void ApplyToVertex(QorEditorView* view, QorSurfacePolygonal* output, int32_t index, double amount,
                       int32_t flag) override;
    void ApplyToControlPoint(QorEditorView* view, QorSurfaceNURBS* output, int32_t index, double amount,
                             int32_t flag) override;

    // The neighbour table alone (the begins build it after taking their copies).
    void BuildAdjacency(const QorSurfacePolygonal& surface);
    void BuildAdjacency(const QorSurfaceNURBS& surface);

    // 0, 0.25, 0.125 for n = 0, 1, 2; Loop's weight from 3 on.
    static double Beta(int32_t n);

    const std::vector<int32_t>& GetNeighbourCounts() const { return counts_; }
    const std::vector<int32_t>& GetNeighbourOffsets() const { return offsets_; }
    const std::vector<int32_t>& GetNeighbourList() const { return list_; }

    bool useFaceEdges = true;

private:
    // Both passes over the edges (pairs of indices below count).
    void Fill(int32_t count, const std::vector<std::pair<int32_t, int32_t>>& edges);
    // w of the step: β times the drag's share, limited to 0 .. 1.
    double StepWeight(int32_t n, double amount) const;

    std::vector<int32_t> counts_;
    std::vector<int32_t> offsets_;
    std::vector<int32_t> list_;
};
