#pragma once

#include "core/QorVector.h"
#include "scene/QorConstrain.h"

#include <array>
#include <cstdint>

// Holds the node's world position at a fixed point on the axes whose translate filter is set. A
// new one takes the node's present world position.
//
// Chunk 0x4021: header | constraint chunk 0x4000 | position X, Y, Z (f64).
class QorConstrainLockPosition : public QorConstrain {
public:
    static constexpr int32_t kTypeCode = 257;
    static constexpr uint16_t kClassChunkTag = 0x4021;
    static constexpr int32_t kFieldsSize = 8 + 3 * 8;

    QorConstrainLockPosition(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor);
    static QorConstrain* Create(QorConstrainManager* owner);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorConstrainLockPosition"; }

    using QorConstrain::CopyFrom;
    void CopyFrom(const QorConstrain& other) override;
    QorConstrain* Clone(QorConstrainManager* owner) const override;

    void Evaluate() override;
    bool UsesTranslateAxes() const override { return true; }

    QorVector GetPosition() const { return QorVector(position_[0], position_[1], position_[2], 1.0); }
    void SetPosition(double x, double y, double z) { position_ = {x, y, z}; }

protected:
    void BindParameters() override;

private:
    std::array<double, 3> position_{0.0, 0.0, 0.0};
};
