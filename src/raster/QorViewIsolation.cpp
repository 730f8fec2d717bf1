/*
 * Packs the active bridge's kind, node and surface and the three display switches into one value;
 * with no active bridge the editor fields keep the defaults of QorOverlayIsolation.
 */
#include "raster/QorViewIsolation.h"

#include "engine/QorGlobal.h"

QorOverlayIsolation QorViewIsolationOf(const QorGlobal& global) {
    QorOverlayIsolation isolation;
    if (const QorEditorBridge* bridge = global.GetActiveBridge()) {
        isolation.editorKind = bridge->kind;
        isolation.editedNodeId = bridge->nodeId;
        isolation.editedSurfaceId = bridge->surfaceId;
    }
    isolation.showOnlyCurrentObject = global.showOnlyCurrentObject != 0;
    isolation.showOnlySelectedSurfaces = global.showOnlySelectedSurfaces != 0;
    isolation.showOnlyNodesCurves = global.showOnlyNodesCurves != 0;
    return isolation;
}
