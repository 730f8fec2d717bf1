#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// The six faces of a box centred on the origin, each a grid and a surface of its own record
// ("Top", "Bottom", "Left", "Right", "Front", "Back") that can be switched off. Faces share
// positions along the edges but no vertices.
//
// Chunk 0x6101: header | modifier chunk 0x6000 | width, height, depth f64 | width, height, depth
// segments i32 | six switches u8 | six record ids i32.
class QorModifierCtrCube : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x101;
    static constexpr const char* kDisplayName = "Cube Constructor";
    static constexpr const char* kClassName = "QorModifierCtrCube";
    static constexpr int32_t kVolumeType = 2;
    static constexpr int kFaceCount = 6;

    // With the flag 0 the node's six records are made.
    QorModifierCtrCube(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    int SetParameterFromScript(QorScriptContext& context) override;
    // A surface per face switched on, in the order of the records; a face beyond
    // QorConstructorGrid::kMaxVertices is left out and an error is posted.
    void Modify(QorModifierContext& context) override;

    QorString GetBaseName() const override { return kClassName; }
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    double width = 2.0;
    double height = 2.0;
    double depth = 2.0;
    int32_t widthSegments = 1;
    int32_t heightSegments = 1;
    int32_t depthSegments = 1;
    uint8_t faceOn[kFaceCount] = {1, 1, 1, 1, 1, 1};
    int32_t faceRecordIds[kFaceCount] = {-1, -1, -1, -1, -1, -1};

protected:
    void BindParameters() override;
};
