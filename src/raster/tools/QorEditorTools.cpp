/*
 * Fills the engine's tool slots and translates an editor's tool mode into a slot number. Install
 * creates one shared instance per tool, and ToolForMode only computes an index, so callers have to
 * handle -1 before using it.
 */
#include "raster/tools/QorEditorTools.h"

#include "engine/QorGlobal.h"
#include "raster/tools/QorEditorToolBend.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "raster/tools/QorEditorToolMultipurpose.h"
#include "raster/tools/QorEditorToolNoise.h"
#include "raster/tools/QorEditorToolPole.h"
#include "raster/tools/QorEditorToolSkew.h"
#include "raster/tools/QorEditorToolSmooth.h"
#include "raster/tools/QorEditorToolSqueeze.h"
#include "raster/tools/QorEditorToolStretch.h"
#include "raster/tools/QorEditorToolTaper.h"
#include "raster/tools/QorEditorToolTwist.h"
#include "raster/tools/QorEditorToolVortex.h"
#include "scene/QorEditorBridge.h"

#include <memory>

namespace QorEditorTools {

// Each slot has to hold the class its index names, because ToolForMode picks tools by these
// numbers alone.
void Install(QorGlobal& global) {
    global.SetEditorTool(kMultipurpose, std::make_shared<QorEditorToolMultipurpose>());
    global.SetEditorTool(kMagnet, std::make_shared<QorEditorToolMagnet>());
    global.SetEditorTool(kBend, std::make_shared<QorEditorToolBend>());
    global.SetEditorTool(kSkew, std::make_shared<QorEditorToolSkew>());
    global.SetEditorTool(kSqueeze, std::make_shared<QorEditorToolSqueeze>());
    global.SetEditorTool(kStretch, std::make_shared<QorEditorToolStretch>());
    global.SetEditorTool(kTaper, std::make_shared<QorEditorToolTaper>());
    global.SetEditorTool(kTwist, std::make_shared<QorEditorToolTwist>());
    global.SetEditorTool(kNoise, std::make_shared<QorEditorToolNoise>());
    global.SetEditorTool(kSmooth, std::make_shared<QorEditorToolSmooth>());
    global.SetEditorTool(kPole, std::make_shared<QorEditorToolPole>());
    global.SetEditorTool(kVortex, std::make_shared<QorEditorToolVortex>());
}

int32_t ToolForMode(int32_t toolMode, int32_t editorKind) {
    const bool polygonal = editorKind == QorEditorBridge::kKindPolygonal;
    if (!polygonal && editorKind != QorEditorBridge::kKindNURBS)
        return -1;
    if (toolMode >= 0 && toolMode <= 5)
        return kMultipurpose;
    // Modes 7 to 12 exist for polygonal editors only; a NURBS editor gets -1.
    if (toolMode == 7 || toolMode == 8)
        return polygonal ? kMagnet : -1;
    if (toolMode >= 9 && toolMode <= 12)
        return polygonal ? kMultipurpose : -1;
    // Relies on the enum order from kBend to kVortex matching modes 15 to 24: mode 20 gives 2 + 5
    // = 7, kTwist. Reordering the enum would change which tool a mode selects.
    if (toolMode >= 15 && toolMode <= 24)
        return kBend + (toolMode - 15);
    // Modes 6, 13 and 14, negative ones and those above 24 end here.
    return -1;
}

} // namespace QorEditorTools
