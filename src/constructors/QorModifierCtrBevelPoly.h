#pragma once

#include "constructors/QorModifierCtrSourced.h"

#include <cstdint>

// Turns every curve of its source Curves node into a band standing along the normal of the
// curve's plane, with optional bevelled lower and upper edges (straight, convex or concave):
// one polygonal surface ("Bevel Body") with a band per curve.
//
// Chunk 0x6114: header | modifier chunk 0x6000 | source record (40) | Extrude Segments, Cap Segments i32 | width,
// depth, extrude depth f64 | top side, bottom side, weld seams, flip normals u8 | profile shape, surface position,
// record id i32.
class QorModifierCtrBevelPoly : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x114;
    static constexpr const char* kDisplayName = "Polygonal Bevel Constructor";
    // The event source keeps the class's historical spelling.
    static constexpr const char* kClassName = "QorModifierCtrbevelPoly";
    static constexpr const char* kPickClassName = "QorModifierCtrBevelPoly";

    QorModifierCtrBevelPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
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
    uint8_t topSide = 1;
    uint8_t bottomSide = 1;
    uint8_t weldSeams = 1;
    uint8_t flipNormals = 0;
    // 0 straight, 1 convex, 2 concave.
    int32_t profileShape = 0;
    // Where the curve lies on the profile: 0 centre, 1 on top, 2 on bottom.
    int32_t surfacePosition = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
