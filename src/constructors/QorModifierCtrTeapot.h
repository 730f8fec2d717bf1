#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A polygonal teapot from the built-in mesh ("Teapot"): spout toward +X, handle toward -X, lid up,
// standing at y = -0.869322. No parameters; not animated.
//
// Chunk 0x6106: header | modifier chunk 0x6000 | "Teapot" record id i32.
class QorModifierCtrTeapot : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x106;
    static constexpr const char* kDisplayName = "Teapot Constructor";
    static constexpr const char* kClassName = "QorModifierCtrTeapot";

    // With the flag 0 the node's record is made.
    QorModifierCtrTeapot(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    void Modify(QorModifierContext& context) override;

    QorString GetBaseName() const override { return kClassName; }
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t recordId = -1;
};
