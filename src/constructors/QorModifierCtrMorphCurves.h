#pragma once

#include "constructors/QorModifierCtrSourceList.h"

#include <cstdint>

// Blends the curves of its source Curves nodes into the node's own Curves: each source has a
// morph key (the record's carried value), and the morph value picks the blend between the
// sources whose keys surround it. The sources must share source 0's curve and control-point
// counts; otherwise the build fails with a status text and an empty result.
//
// Chunk 0x61E1: header | modifier chunk 0x6000 | source count | source records (40 each) | morph
// value f64 | smooth, use world coordinates u8.
class QorModifierCtrMorphCurves : public QorModifierCtrSourceList {
public:
    static constexpr int32_t kClassId = 0x1E1;
    static constexpr const char* kDisplayName = "Morph Curves Constructor";
    static constexpr const char* kClassName = "QorModifierCtrMorphCurves";

    QorModifierCtrMorphCurves(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double morphValue = 0.0;
    uint8_t smooth = 0;
    uint8_t useWorldCoordinates = 0;

protected:
    void BindParameters() override;
};
