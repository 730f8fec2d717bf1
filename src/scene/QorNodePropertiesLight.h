#pragma once

#include "scene/QorNodeProperties.h"

// The record of a light node: no field beyond the base.
//
// Chunk 0x8320, 20 bytes: header | base chunk 0x8300.
class QorNodePropertiesLight : public QorNodeProperties {
public:
    QorNodePropertiesLight() : QorNodeProperties(kKindLight) {}

    QorNodeProperties* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    int32_t GetDialogTemplate() const override { return 261; }
};
