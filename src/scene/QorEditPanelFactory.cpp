#include "scene/QorEditPanelFactory.h"

namespace {
QorEditPanelFactory* installed = nullptr;
}

void QorEditPanelFactory::Install(QorEditPanelFactory* factory) {
    installed = factory;
}

QorEditPanelFactory* QorEditPanelFactory::Get() {
    return installed;
}
