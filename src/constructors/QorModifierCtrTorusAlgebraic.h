#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// The uniform sphere: one exact sphere surface ("Sphere", surface kind 3) of the radius around the
// origin, which the renderer traces directly; the views draw five great circles of it.
//
// Chunk 0x6180: header | modifier chunk 0x6000 | radius f64 | surface-record id i32.
class QorModifierCtrTorusAlgebraic : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x182;
    static constexpr const char* kDisplayName = "Algebraic Torus Constructor";
    static constexpr const char* kClassName = "QorModifierCtrTorusAlgebraic";
    static constexpr int32_t kRings = 24;
    static constexpr int32_t kRingPoints = 12;

    // With the flag 0 the node's record is made.
    QorModifierCtrTorusAlgebraic(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                 int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    // No words: 0 for every one.
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double majorRadius = 1.0;
    double minorRadius = 0.25;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
