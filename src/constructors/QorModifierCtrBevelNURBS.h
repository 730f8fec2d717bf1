#pragma once

#include "constructors/QorModifierCtrSourced.h"

#include <cstdint>

// Turns every curve of its source Curves node into a band standing along the normal of the
// curve's plane, with optional bevelled lower and upper edges (straight, convex or concave):
// one NURBS surface ("NURBS Bevel Body") with a patch per curve.
//
// Chunk 0x6154: header | modifier chunk 0x6000 | source record (40) | Extrude Segments, Cap Segments i32 | width,
// depth, extrude depth f64 | profile degree, extrude degree i32 | top side, bottom side, flip normals u8 | profile
// shape, surface position, record id i32.
class QorModifierCtrBevelNURBS : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x154;
    static constexpr const char* kDisplayName = "NURBS Bevel Constructor";
    // The event source keeps the class's historical spelling.
    static constexpr const char* kClassName = "QorModifierCtrBevelNURBS";

    QorModifierCtrBevelNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t extrudeSegments = 0;
    int32_t capSegments = 0;
    double bevelWidth = 0.1;
    double bevelDepth = 0.2;
    double bevelExtrudeDepth = 0.1;
    // Changed by the panel only, 1 to 16.
    int32_t profileDegree = 3;
    int32_t extrudeDegree = 1;
    uint8_t topSide = 1;
    uint8_t bottomSide = 1;
    uint8_t flipNormals = 0;
    // 0 straight, 1 convex, 2 concave.
    int32_t profileShape = 0;
    // Where the curve lies on the profile: 0 centre, 1 on top, 2 on bottom.
    int32_t surfacePosition = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
