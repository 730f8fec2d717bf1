/*
 * Supplies the shared node window with the camera's title prefix, frame heading, button caption
 * and client name, adding no controls.
 */
#include "dialogs/scene/CQorEditPropertiesCamera.h"

CQorEditPropertiesCamera::CQorEditPropertiesCamera(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record,
                                                   QWidget* parent)
    : CQorEditProperties(global, node, record,
                         {"Camera Properties - ", "Camera Information", "Change Color", kClientName}, parent) {}
