#pragma once

#include "scene/QorNodeProperties.h"

// The record of a curves node: display quality (0 low, 1 normal, 2 high), hidden, and whether
// the starting point of each curve is shown.
//
// Chunk 0x8340, 26 bytes: header | base chunk 0x8300 | quality i32 | hidden u8 | show start u8.
class QorNodePropertiesCurves : public QorNodeProperties {
public:
    QorNodePropertiesCurves() : QorNodeProperties(kKindCurves) {}

    void CopyFrom(const QorNodeProperties& other) override;
    QorNodeProperties* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    int32_t GetDialogTemplate() const override { return 290; }

    int32_t quality = 1;
    uint8_t hidden = 0;
    uint8_t showStartingPoint = 1;
};
