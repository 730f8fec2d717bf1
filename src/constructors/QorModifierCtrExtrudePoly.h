#pragma once

#include "constructors/QorModifierCtrSourced.h"
#include "core/QorMatrix.h"

#include <cstdint>

// Sweeps every curve of its profile Curves node along a straight direction or along the first
// curve of its path Curves node into one polygonal surface ("Extrude Body"), scaling and twisting
// the profile on the way; each profile curve makes its own band.
//
// Chunk 0x6112: header | modifier chunk 0x6000 | profile and path records (40 each) | style,
// direction i32 | distance f64 | segments, up i32 | twist, scale f64 | center pivot, weld seams,
// flip normals u8 | record id i32.
class QorModifierCtrExtrudePoly : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x112;
    static constexpr const char* kDisplayName = "Polygonal Extrude Constructor";
    static constexpr const char* kClassName = "QorModifierCtrExtrudePoly";

    QorModifierCtrExtrudePoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The rotation that carries frame A (forward, up hint) onto frame B.
    static QorMatrix GetFrameRotation(const QorVector& forwardA, const QorVector& upA, const QorVector& forwardB,
                                      const QorVector& upB);

    // 0 "Distance Path", 1 "Path Curve - Constant", 2 "Path Curve - Tangent".
    int32_t style = 0;
    // 0 "Normal", 1 "X", 2 "Y", 3 "Z".
    int32_t direction = 0;
    double extrudeDistance = 1.0;
    int32_t extrudeSegments = 1;
    // 0 "Auto", 1 "X Up", 2 "Y Up", 3 "Z Up".
    int32_t up = 0;
    double twist = 0.0;
    double scale = 1.0;
    uint8_t alwaysUseCenterPivot = 0;
    uint8_t weldSeams = 1;
    uint8_t flipNormals = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
