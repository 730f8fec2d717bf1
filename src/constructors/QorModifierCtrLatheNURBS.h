#pragma once

#include "constructors/QorModifierCtrSourced.h"

#include <cstdint>

// Revolves every curve of its source Curves node about an axis into one NURBS surface ("NURBS
// Lathe Body") with a patch per curve, whose control points interpolate the revolved profile.
//
// Chunk 0x6150: header | modifier chunk 0x6000 | source record (40) | axis, sweep segments,
// profile degree, sweep degree i32 | cap top, cap bottom, flip normals, enable sweep u8 | start,
// end angle f64 | record id i32.
class QorModifierCtrLatheNURBS : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x150;
    static constexpr const char* kDisplayName = "NURBS Lathe (Revolve) Constructor";
    static constexpr const char* kClassName = "QorModifierCtrLatheNURBS";

    QorModifierCtrLatheNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t axis = 1;
    int32_t sweepSegments = 8;
    int32_t profileDegree = 3;
    int32_t sweepDegree = 3;
    uint8_t capTop = 0;
    uint8_t capBottom = 0;
    uint8_t flipNormals = 0;
    uint8_t enableSweep = 0;
    double startSweepAngle = 0.0;
    double endSweepAngle = 360.0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
