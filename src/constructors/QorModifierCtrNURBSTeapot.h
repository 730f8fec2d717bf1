#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// The NURBS teapot ("NURBS Teapot"): the 32 bicubic patches of the ten-patch table with their
// mirrored copies, Y up and halved, standing on y = 0, the patches sharing 290 control points. No
// parameters; not animated.
//
// Chunk 0x6146: header | modifier chunk 0x6000 | "NURBS Teapot" record id i32.
class QorModifierCtrNURBSTeapot : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x146;
    static constexpr const char* kDisplayName = "NURBS Teapot Constructor";
    static constexpr const char* kClassName = "QorModifierCtrNURBSTeapot";

    // With the flag 0 the node's record is made.
    QorModifierCtrNURBSTeapot(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t recordId = -1;
};
