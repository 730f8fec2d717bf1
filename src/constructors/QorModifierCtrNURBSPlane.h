#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// A flat NURBS patch in the node's XZ plane, centred on the origin, its control points placed on
// a grid: U along +X (width), V along +Z (depth), so that dP/du x dP/dv points to -Y.
//
// Chunk 0x6140: header | modifier chunk 0x6000 | width, depth f64 | width, depth control points
// i32 | width, depth degree i32 | "NURBS Plane" record id i32.
class QorModifierCtrNURBSPlane : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x140;
    static constexpr const char* kDisplayName = "NURBS Plane Constructor";
    static constexpr const char* kClassName = "QorModifierCtrNURBSPlane";

    // With the flag 0 the node's record is made.
    QorModifierCtrNURBSPlane(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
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
    double depth = 2.0;
    int32_t widthControlPoints = 2;
    int32_t depthControlPoints = 2;
    // Not animated; the panel's buttons hold them within 1 .. 16.
    int32_t widthDegree = 1;
    int32_t depthDegree = 1;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
