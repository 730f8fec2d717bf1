#pragma once

#include "raster/QorOverlayPass.h"

class QorGlobal;

// What a view hides while an editor is open, read afresh at every frame: the open editor's kind,
// node and surface from the current bridge, and the editing pages' "Show Only" switches.
QorOverlayIsolation QorViewIsolationOf(const QorGlobal& global);
