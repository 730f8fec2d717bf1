#pragma once

#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

#include <cstdint>

// The Edges page of the polygonal editor: deletes the selected edges with their ends, or cuts the
// surface along a closed loop of them. Its buttons work in edges mode only.
class CQorEditEditorPolygonalEdges : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    enum : int32_t { kDelete = 1002, kLoopCut = 2847 };

    CQorEditEditorPolygonalEdges(CQorEditEditorPolygonal& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    // The button handlers, also the bus's entry points.
    void OnDelete();
    void OnLoopCut();
};
