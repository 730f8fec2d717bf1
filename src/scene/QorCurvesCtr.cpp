/*
 * Gets a curve constructor's settings dialog from the installed panel factory, if any.
 */
#include "scene/QorCurvesCtr.h"

#include "scene/QorEditPanelFactory.h"

void* QorCurvesCtr::CreateEditor(void* parent) {
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    return factory != nullptr ? factory->CreateCurvesCtrPanel(this, parent) : nullptr;
}
