#pragma once

#include "scene/QorConstrainTargeted.h"

#include <cstdint>

// Places the node on the first curve of a Curves node's displayed result: position 0 to 100
// (percent of the curve's length) runs once along it, larger values wrap round again.
//
// Chunk 0x4024: header | constraint chunk 0x4000 | link id i32 | curve node id i32 | position f64.
class QorConstrainCurve : public QorConstrainTargeted {
public:
    static constexpr int32_t kTypeCode = 258;
    static constexpr uint16_t kClassChunkTag = 0x4024;
    static constexpr int32_t kFieldsSize = 8 + kTargetFieldsSize + 8;
    static constexpr int32_t kPickMode = 0x1100;
    // The curve parameter of a position: frac(position × kPercentToU + kUOffset), so that 0 and 100
    // stay just inside the curve's ends.
    static constexpr double kPercentToU = 0.0099999;
    static constexpr double kUOffset = 1e-7;

    QorConstrainCurve(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor);
    static QorConstrain* Create(QorConstrainManager* owner);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorConstrainCurve"; }

    using QorConstrainTargeted::CopyFrom;
    void CopyFrom(const QorConstrain& other) override;
    QorConstrain* Clone(QorConstrainManager* owner) const override;

    void Evaluate() override;
    bool UsesTranslateAxes() const override { return true; }

    // The link SetCurve makes is a curve-source link (type 2).
    void SetCurve(int32_t nodeId) { SetTarget(nodeId); }
    int32_t GetCurve() const { return GetTarget(); }
    double GetPosition() const { return position_; }
    void SetPosition(double position) { position_ = position; }
    // The curve parameter the position gives.
    static double PositionToU(double position);

protected:
    void BindParameters() override;

private:
    double position_ = 0.0;
};
