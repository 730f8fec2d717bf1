#pragma once

#include "constructors/QorModifierCtrSourceList.h"

#include <cstdint>

// Skins the first curves of its list of section Curves nodes, in list order, into one
// polygonal mesh ("Loft Body") whose rows lie on the sections.
//
// Chunk 0x6113: header | modifier chunk 0x6000 | section count u32 | section records (40 each) |
// Curve Segments, Section Segments i32 | smooth, weld seams, flip normals u8 | record id i32.
class QorModifierCtrLoftPoly : public QorModifierCtrSourceList {
public:
    static constexpr int32_t kClassId = 0x113;
    static constexpr const char* kDisplayName = "Polygonal Loft Constructor";
    static constexpr const char* kClassName = "QorModifierCtrLoftPoly";

    QorModifierCtrLoftPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t curveSegments = 16;
    int32_t sectionSegments = 0;
    uint8_t smooth = 1;
    uint8_t weldSeams = 1;
    uint8_t flipNormals = 0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
