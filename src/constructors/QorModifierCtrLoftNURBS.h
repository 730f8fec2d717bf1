#pragma once

#include "constructors/QorModifierCtrSourceList.h"

#include <cstdint>

// Skins the first curves of its list of section Curves nodes, in list order, into one
// NURBS surface ("NURBS Loft Body") with one patch through the same grid.
//
// Chunk 0x6153: header | modifier chunk 0x6000 | section count u32 | section records (40 each) |
// Curve Segments, Section Segments, curves degree, sections degree i32 | smooth, flip normals u8 | record id i32.
class QorModifierCtrLoftNURBS : public QorModifierCtrSourceList {
public:
    static constexpr int32_t kClassId = 0x153;
    static constexpr const char* kDisplayName = "NURBS Loft Constructor";
    static constexpr const char* kClassName = "QorModifierCtrLoftNURBS";

    QorModifierCtrLoftNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t curveSegments = 8;
    int32_t sectionSegments = 0;
    // Changed by the panel only, 1 to 16.
    int32_t curvesDegree = 3;
    int32_t sectionsDegree = 1;
    uint8_t smooth = 1;
    uint8_t flipNormals = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
