#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A box centred on the origin of up to six flat NURBS patches, one surface per face ("Top" ..
// "Back"), each of which can be switched off. Adjacent faces share their edge points but not their
// control points; on every face dP/du x dP/dv points into the box.
//
// Chunk 0x6141: header | modifier chunk 0x6000 | width, height, depth f64 | width, height, depth
// control points i32 | width, height, depth degree i32 | six switches u8 | six record ids i32.
class QorModifierCtrNURBSCube : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x141;
    static constexpr const char* kDisplayName = "NURBS Cube Constructor";
    static constexpr const char* kClassName = "QorModifierCtrNURBSCube";
    static constexpr int kFaceCount = 6;

    // With the flag 0 the node's record is made.
    QorModifierCtrNURBSCube(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    // No words: only the panel and key frames change the parameters.
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double width = 2.0;
    double height = 2.0;
    double depth = 2.0;
    int32_t widthControlPoints = 2;
    int32_t heightControlPoints = 2;
    int32_t depthControlPoints = 2;
    // Not animated; the panel's buttons hold them within 1 .. 16.
    int32_t widthDegree = 1;
    int32_t heightDegree = 1;
    int32_t depthDegree = 1;
    uint8_t faceOn[kFaceCount] = {1, 1, 1, 1, 1, 1};
    int32_t faceRecordIds[kFaceCount] = {-1, -1, -1, -1, -1, -1};

protected:
    void BindParameters() override;
};
