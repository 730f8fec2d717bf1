#pragma once

#include "scene/QorEditorBridge.h"

#include <array>
#include <cstdint>

// The NURBS editor's settings that outlive the editor window. Bytes are 0 or 1.
struct QorEditorStateNURBS {
    // Kept by the Select page: control points or patches are the selection mode; Local mode is on.
    uint8_t elementModeShown = 1;
    uint8_t localShown = 0;
    // Select, Points, Patches, Tools, Display.
    std::array<uint8_t, 5> pageExpanded{0, 0, 1, 1, 0};
    // "Operators", "Tools", "Selection Tools", "Patch Tools".
    std::array<uint8_t, 4> toolBarGroups{1, 1, 1, 1};
    // Each pair: of selected patches, then of unselected ones.
    std::array<uint8_t, 2> showControlPoints{1, 0};
    std::array<uint8_t, 2> showPatches{1, 1};
    std::array<uint8_t, 2> showControlNet{1, 0};
    std::array<uint8_t, 2> showIsoparms{1, 1};
    std::array<uint8_t, 2> showWireframe{0, 0};
    uint8_t transparent = 0;
    uint8_t doubleSided = 0;
    // 0 low, 1 normal, 2 high: tessellation level 1, 4 or 8.
    int32_t displayQuality = 1;
};

class QorEditorBridgeNURBS : public QorEditorBridge {
public:
    QorEditorBridgeNURBS() : QorEditorBridge(kKindNURBS) {}
    QorEditorStateNURBS state;
};
