#pragma once

#include "scene/QorConstrain.h"

#include <array>
#include <cstdint>

// Holds the node's transform parameters at fixed values: each of translate, rotate and scale X, Y,
// Z whose axis filter is set is overwritten before the node's matrices are computed. A new one
// takes the node's present values.
//
// Chunk 0x4020: header | constraint chunk 0x4000 | translate X, Y, Z, rotate X, Y, Z, scale X, Y, Z
// (f64).
class QorConstrainLockXForm : public QorConstrain {
public:
    static constexpr int32_t kTypeCode = 256;
    static constexpr uint16_t kClassChunkTag = 0x4020;
    static constexpr int32_t kFieldsSize = 8 + 9 * 8;

    QorConstrainLockXForm(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor);
    static QorConstrain* Create(QorConstrainManager* owner);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorConstrainLockXForm"; }

    using QorConstrain::CopyFrom;
    void CopyFrom(const QorConstrain& other) override;
    QorConstrain* Clone(QorConstrainManager* owner) const override;

    void Evaluate() override;
    bool UsesTranslateAxes() const override { return true; }
    bool UsesRotateAxes() const override { return true; }
    bool UsesScaleAxes() const override { return true; }

    // By axis (QorConstrain::Axis); 0 outside.
    double GetValue(int32_t axis) const;
    void SetValue(int32_t axis, double value);

protected:
    void BindParameters() override;

private:
    std::array<double, kAxisCount> values_{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
};
