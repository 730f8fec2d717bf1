#pragma once

#include "scene/QorEditorBridge.h"

#include <array>
#include <cstdint>

// The curves editor's settings that outlive the editor window. Bytes are 0 or 1.
struct QorEditorStateCurves {
    // Kept by the Select page: an element mode is set; Local mode is on.
    uint8_t elementModeShown = 1;
    uint8_t localShown = 0;
    // Select, Points, Knots, Spans, Curves, Creator, Display; only the curves' page starts open.
    std::array<uint8_t, 7> pageExpanded{0, 0, 0, 0, 1, 0, 0};
    // "Operators", "Curve Tools", "Selection Tools", "Control Points Tools", "Knots Tools",
    // "Spans Tools", "Curves Tools".
    std::array<uint8_t, 7> toolBarGroups{1, 1, 1, 1, 1, 1, 1};
    // Control points, knots, spans, tangents, curves: on the selected or current curves, then on
    // the others.
    std::array<uint8_t, 5> showSelected{1, 1, 1, 0, 1};
    std::array<uint8_t, 5> showUnselected{1, 1, 1, 0, 1};
    // 0 low, 1 normal, 2 high: the arc-length tables' quality.
    int32_t displayQuality = 1;
};

class QorEditorBridgeCurves : public QorEditorBridge {
public:
    QorEditorBridgeCurves() : QorEditorBridge(kKindCurves) {}
    QorEditorStateCurves state;
};
