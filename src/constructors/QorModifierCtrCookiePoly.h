#pragma once

#include "constructors/QorModifierCtrSourced.h"
#include "core/QorVector.h"

#include <cstdint>

// Cuts a slab out of the closed curves of its source Curves node, like a cookie cutter pressed
// into dough, as one polygonal surface ("Surface Body"): a flat bottom filling the curves, a top
// lifted by the slab's thickness, and walls along the outline with a bevelled rim at the bottom
// and the top.
//
// Chunk 0x6116: header | modifier chunk 0x6000 | source record (40) | extrude segments, cap
// segments i32 | width, depth, extrude depth f64 | style i32 | planar flip normals, planar segment
// tessellator, planar optimize surface u8 | planar span segments i32 | top surface, bottom surface,
// weld seams, flip normals u8 | record id i32.
class QorModifierCtrCookiePoly : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x116;
    static constexpr const char* kDisplayName = "Polygonal Cookie-Cutter Constructor";
    static constexpr const char* kClassName = "QorModifierCtrCookiePoly";
    enum Style : int32_t { kStraight = 0, kConvex = 1, kConcave = 2 };

    QorModifierCtrCookiePoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The rim between A, leaving along the unit direction dA, and B, arriving along dB, at t in
    // 0 .. 1 by the bevel style; (0, 0, 0) for an unknown style. w is A's.
    QorVector GetBevelPoint(const QorVector& a, const QorVector& da, const QorVector& b, const QorVector& db,
                            double t) const;

    int32_t bevelExtrudeSegments = 0;
    int32_t bevelCapSegments = 0;
    double bevelWidth = 0.1;
    double bevelDepth = 0.2;
    double bevelExtrudeDepth = 0.1;
    int32_t bevelStyle = kStraight;
    uint8_t planarFlipNormals = 0;
    uint8_t planarSegmentTessellator = 0;
    uint8_t planarOptimizeSurface = 1;
    int32_t planarSpanSegments = 16;
    uint8_t topSurface = 1;
    uint8_t bottomSurface = 1;
    uint8_t weldSeams = 1;
    uint8_t flipNormals = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
