#pragma once

#include "core/QorString.h"

class QorSurface;

// "Surface - <node>:<surface record> - <action>": the text of the surface editors' undo records,
// whichever form they take.
QorString QorSurfaceUndoText(const QorSurface& surface, const QorString& action);
