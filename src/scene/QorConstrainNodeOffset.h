#pragma once

#include "core/QorVector.h"
#include "scene/QorConstrainTargeted.h"

#include <array>
#include <cstdint>

// Keeps the node at its target's world position plus an offset, on the axes whose translate
// filter is set. A local offset is turned and scaled by the target's own transform first.
//
// Chunk 0x4022: header | constraint chunk 0x4000 | link id i32 | target node id i32 | offset X,
// Y, Z (f64) | local offset u8.
class QorConstrainNodeOffset : public QorConstrainTargeted {
public:
    static constexpr int32_t kTypeCode = 259;
    static constexpr uint16_t kClassChunkTag = 0x4022;
    static constexpr int32_t kFieldsSize = 8 + kTargetFieldsSize + 3 * 8 + 1;
    static constexpr int32_t kPickMode = 0x1101;

    QorConstrainNodeOffset(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor);
    static QorConstrain* Create(QorConstrainManager* owner);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorConstrainNodeOffset"; }

    using QorConstrainTargeted::CopyFrom;
    void CopyFrom(const QorConstrain& other) override;
    QorConstrain* Clone(QorConstrainManager* owner) const override;

    void Evaluate() override;
    bool UsesTranslateAxes() const override { return true; }

    QorVector GetOffset() const { return QorVector(offset_[0], offset_[1], offset_[2], 0.0); }
    void SetOffset(double x, double y, double z) { offset_ = {x, y, z}; }
    bool IsLocalOffset() const { return localOffset_ != 0; }
    void SetLocalOffset(bool local) { localOffset_ = local ? 1 : 0; }

protected:
    void BindParameters() override;

private:
    std::array<double, 3> offset_{0.0, 0.0, 0.0};
    uint8_t localOffset_ = 0;
};
