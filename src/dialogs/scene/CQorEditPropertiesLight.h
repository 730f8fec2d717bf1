#pragma once

#include "dialogs/scene/CQorEditProperties.h"

// The properties window of a light node: the node frame alone, under the light's own words.
class CQorEditPropertiesLight : public CQorEditProperties {
    Q_OBJECT

public:
    static constexpr const char* kClientName = "CQorEditPropertiesLight";

    CQorEditPropertiesLight(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record,
                            QWidget* parent = nullptr);
};
