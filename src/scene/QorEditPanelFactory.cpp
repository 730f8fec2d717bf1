/*
 * Keeps one factory pointer for the whole program, null until Install; replacing it deletes
 * nothing.
 */
#include "scene/QorEditPanelFactory.h"

namespace {
QorEditPanelFactory* installedPanelFactory = nullptr;
}

void QorEditPanelFactory::Install(QorEditPanelFactory* factory) {
    installedPanelFactory = factory;
}

QorEditPanelFactory* QorEditPanelFactory::Get() {
    return installedPanelFactory;
}
