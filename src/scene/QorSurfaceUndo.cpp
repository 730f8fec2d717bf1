#include "scene/QorSurface.h"

// Recording needs the owning node's name, which the scene graph provides.
void QorSurface::RecordUndo(const QorString& action) {
    if (undoEnabled_ == 0) {
        undoEnabled_ = 1;
        return;
    }
}
