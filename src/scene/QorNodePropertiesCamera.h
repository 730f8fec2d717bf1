#pragma once

#include "scene/QorNodeProperties.h"

// The record of a camera node: no field beyond the base.
//
// Chunk 0x8330, 20 bytes: header | base chunk 0x8300.
class QorNodePropertiesCamera : public QorNodeProperties {
public:
    QorNodePropertiesCamera() : QorNodeProperties(kKindCamera) {}

    QorNodeProperties* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    int32_t GetDialogTemplate() const override { return 262; }
};
