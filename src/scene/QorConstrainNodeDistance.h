#pragma once

#include "scene/QorConstrainTargeted.h"

#include <cstdint>

// Keeps the node at a fixed distance from its target, on the line between them, whether it was
// nearer or farther; a node exactly at its target moves along -X. The axis filter is not used.
//
// Chunk 0x4023: header | constraint chunk 0x4000 | link id i32 | target node id i32 | distance f64.
class QorConstrainNodeDistance : public QorConstrainTargeted {
public:
    static constexpr int32_t kTypeCode = 260;
    static constexpr uint16_t kClassChunkTag = 0x4023;
    static constexpr int32_t kFieldsSize = 8 + kTargetFieldsSize + 8;
    static constexpr int32_t kPickMode = 0x1102;

    QorConstrainNodeDistance(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor);
    static QorConstrain* Create(QorConstrainManager* owner);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorConstrainNodeDistance"; }

    using QorConstrainTargeted::CopyFrom;
    void CopyFrom(const QorConstrain& other) override;
    QorConstrain* Clone(QorConstrainManager* owner) const override;

    void Evaluate() override;

    double GetDistance() const { return distance_; }
    void SetDistance(double distance) { distance_ = distance; }

protected:
    void BindParameters() override;

private:
    double distance_ = 1.0;
};
