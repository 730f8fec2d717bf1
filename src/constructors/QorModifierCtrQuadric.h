#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// The quadric: one exact quadric surface ("Quadric", surface kind 4) around the y axis, of a
// predefined type (0 sphere, 1 cylinder, 2 cone, 3 paraboloid, 4 hyperboloid of one sheet, 5 of
// two sheets) with four coefficients A (x²), B (the y term), C (z²) and D (the constant), cut to
// a range of heights and optionally capped. The panel derives the coefficients from the radii
// and the height; the views draw 16 rings of 16 points.
//
// Its surface record is made at every construction, also while a scene loads, and is not part of
// the chunk. Chunk 0x6181: header | modifier chunk 0x6000 | type i32 | A, B, C, D, radius x,
// radius z, height f64 | top cap, bottom cap u8.
class QorModifierCtrQuadric : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x181;
    static constexpr const char* kDisplayName = "Quadric Constructor";
    static constexpr const char* kClassName = "QorModifierCtrQuadric";
    enum Type : int32_t {
        kSphere = 0,
        kCylinder = 1,
        kCone = 2,
        kParaboloid = 3,
        kSingleHyperboloid = 4,
        kDoubleHyperboloid = 5
    };
    static constexpr int32_t kRings = 16;

    QorModifierCtrQuadric(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    QorString GetBaseName() const override { return kClassName; }
    // "Sphere", "Cylinder", "Cone", "Paraboloid", "Single Hyperboloid", "Double Hyperboloid"; ""
    // for another value.
    static const char* GetTypeName(int32_t type);

    using QorModifier::CopyFrom;
    // The chunk's members and the surface-record id.
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    // No words: 0 for every one.
    int SetParameterFromScript(QorScriptContext& context) override { return 0; }
    // Reads the type, A, B, C, D, the height and the caps (not the radii).
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t type = kSphere;
    double a = 1.0;
    double b = 1.0;
    double c = 1.0;
    double d = 1.0;
    double radiusX = 1.0;
    double radiusZ = 1.0;
    double height = 2.0;
    uint8_t topCap = 1;
    uint8_t bottomCap = 1;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
