#pragma once

#include "scene/QorEditorBridge.h"

#include <array>
#include <cstdint>

// The polygonal editor's settings that outlive the editor window. Bytes are 0 or 1.
struct QorEditorStatePolygonal {
    // Kept by the Select page: an element mode is set; Local mode is on.
    uint8_t elementModeShown = 1;
    uint8_t localShown = 0;
    // The editor's pages in roll-up order (Select, Vertices, Edges, Faces, Tools, Display, Groups,
    // Mirror, Subdivision); only the tools' page starts open.
    std::array<uint8_t, 9> pageExpanded{0, 0, 0, 0, 1, 0, 0, 0, 0};
    // The modelling tool bar's groups: "Operators", "Tools", "Surface Tools", "Selection Tools",
    // "Vertices Tools", "Edges Tools", "Faces Tools", "Mirror Tools", "Subdivision Tools".
    std::array<uint8_t, 9> toolBarGroups{1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Vertices, edges, faces, normals, centres of the selected elements, then of the others.
    std::array<uint8_t, 5> showSelected{1, 1, 1, 0, 1};
    std::array<uint8_t, 5> showUnselected{1, 1, 1, 0, 1};
    uint8_t useVertexColors = 0;
    uint8_t transparent = 0;
    uint8_t doubleSided = 0;
};

class QorEditorBridgePolygonal : public QorEditorBridge {
public:
    QorEditorBridgePolygonal() : QorEditorBridge(kKindPolygonal) {}
    QorEditorStatePolygonal state;
};
