#pragma once

#include "dialogs/scene/CQorEditProperties.h"

// The properties window of a camera node: the node frame alone, under the camera's own words.
class CQorEditPropertiesCamera : public CQorEditProperties {
    Q_OBJECT

public:
    static constexpr const char* kClientName = "CQorEditPropertiesCamera";

    CQorEditPropertiesCamera(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record,
                             QWidget* parent = nullptr);
};
