#pragma once

#include "constructors/QorModifierCtrSourced.h"

#include <cstdint>

// Revolves every curve of its source Curves node about an axis into one polygonal surface ("Lathe
// Body"): a band of rings per curve, optionally closed at its ends by caps on the axis, over a
// full turn or a swept angle.
//
// Chunk 0x6110: header | modifier chunk 0x6000 | source record (40) | axis, sweep segments i32 |
// cap top, cap bottom, weld seams, flip normals, enable sweep u8 | start, end angle f64 | record
// id i32.
class QorModifierCtrLathePoly : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x110;
    static constexpr const char* kDisplayName = "Polygonal Lathe (Revolve) Constructor";
    static constexpr const char* kClassName = "QorModifierCtrLathePoly";

    QorModifierCtrLathePoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // 0 X, 1 Y, 2 Z.
    int32_t axis = 1;
    int32_t sweepSegments = 16;
    uint8_t capTop = 0;
    uint8_t capBottom = 0;
    uint8_t weldSeams = 1;
    uint8_t flipNormals = 0;
    uint8_t enableSweep = 0;
    double startSweepAngle = 0.0;
    double endSweepAngle = 360.0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
