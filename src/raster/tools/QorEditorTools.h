#pragma once

#include <cstdint>

class QorGlobal;

// The twelve editing tools as the engine keeps them, in this order.
namespace QorEditorTools {

enum Index : int32_t {
    kMultipurpose = 0,
    kMagnet = 1,
    kBend = 2,
    kSkew = 3,
    kSqueeze = 4,
    kStretch = 5,
    kTaper = 6,
    kTwist = 7,
    kNoise = 8,
    kSmooth = 9,
    kPole = 10,
    kVortex = 11,
    kCount = 12
};

// Makes one of each tool and gives them to the engine, which keeps them for the run.
void Install(QorGlobal& global);

// The tool an editor of the kind (1 polygonal, 2 NURBS) uses in a tool mode; -1 for none.
int32_t ToolForMode(int32_t toolMode, int32_t editorKind);

} // namespace QorEditorTools
