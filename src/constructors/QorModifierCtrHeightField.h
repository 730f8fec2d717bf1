#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// The height field: one analytic height-field surface ("Height Field", surface kind 6) over a
// width × depth rectangle centred on the origin, raised by the height times the brightest channel
// of a texture. The texture is held by resource id; the views draw a 16 × 16 grid sampled from it
// without its filter, joined by four uprights to the base rectangle.
//
// Chunk 0x6131: header | modifier chunk 0x6000 | texture id, resolution exponent, resolution i32 |
// smooth u8 | width, depth, height, water level f64 | surface-record id i32.
class QorModifierCtrHeightField : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x131;
    static constexpr const char* kDisplayName = "Height Field Constructor";
    static constexpr const char* kClassName = "QorModifierCtrHeightField";
    static constexpr int32_t kGrid = 16;
    // The exponents of the samples per side that the panel offers (2 .. 4096).
    static constexpr int32_t kMinExponent = 1;
    static constexpr int32_t kMaxExponent = 12;
    static constexpr const char* kTextureExpected = "Texture name expected.";
    static constexpr const char* kTextureNotFound = "Texture not found.";
    static constexpr const char* kNotATexture = "Texture resource is not a texture resource - possible name conflict.";
    static constexpr const char* kResolutionExpected =
        "[8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096] value expected.";

    QorModifierCtrHeightField(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);
    QorString GetBaseName() const override { return kClassName; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    // "texture", "resolution", "depth", "height", "width", "waterlevel", "smooth", in this order.
    int SetParameterFromScript(QorScriptContext& context) override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A stored exponent outside 1 .. 12 is limited to it (and logged); the resolution follows it.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t textureId = -1;
    int32_t exponent = 6;
    int32_t resolution = 64;
    uint8_t smooth = 1;
    double width = 1.0;
    double depth = 1.0;
    double height = 1.0;
    double waterLevel = 1.0;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
