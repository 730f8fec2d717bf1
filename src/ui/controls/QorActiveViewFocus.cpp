/*
 * Forwards the focus request to the global object, if there is one.
 */
#include "ui/controls/QorActiveViewFocus.h"

#include "scene/QorStructGlobal.h"

void QorFocusActiveView() {
    if (QorStructGlobal* editing = QorStructGlobal::Global())
        editing->FocusActiveView();
}
