#include "dialogs/scene/CQorEditPropertiesLight.h"

CQorEditPropertiesLight::CQorEditPropertiesLight(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record,
                                                 QWidget* parent)
    : CQorEditProperties(global, node, record,
                         {"Light Properties - ", "Light Information", "Change Color", kClientName}, parent) {}
