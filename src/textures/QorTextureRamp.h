#pragma once

#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_TEXTURE_RAMP = 0x5081;

// "2D Ramp": a position from (u, v) by one of six shapes, mapped through a gradient of up to six
// colour keys that may be switched off and stand in any order, blended in RGB or HSV with one of
// four interpolation curves.
//
// Chunk 0x5081: header | definition chunk 0x6000 | per key: colour 4 x f32, position f64,
// enabled u8 (25 bytes, packed) | ramp type i32 | interpolation i32 | colour model i32.
// Length = definition size + 170.
class QorTextureRamp : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x101;
    static constexpr int32_t kKeyCount = 6;
    // Keys at or beyond this position take no part.
    static constexpr double kUnusedPosition = 2.0;
    enum RampType : int32_t { kRampU = 0, kRampV, kDiagonal, kCircular, kBox, kTartan };
    enum Interpolation : int32_t { kLinear = 0, kSmooth, kExpUp, kExpDown };
    enum ColourModel : int32_t { kRGB = 0, kHSV };

    // Key k (from 0) grey k / 5 at position k / 5, all enabled; "rampu", "linear", "rgb".
    explicit QorTextureRamp(QorTexture* owner);
    ~QorTextureRamp() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "color" index colour, "value" index number, "enable" index bool, "type" name,
    // "interpolation" name, "colormodel" name.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    // With fewer than two usable keys (enabled, below position 2), the one key's colour, or
    // opaque black without any.
    QorColor Evaluate(double u, double v) const override;

    // The position a coordinate gets by the ramp type (0 for an unknown type).
    double GetPosition(double u, double v) const;

    // Stored as given, unchecked.
    QorColor keyColour[kKeyCount];
    double keyPosition[kKeyCount] = {};
    uint8_t keyEnabled[kKeyCount] = {};
    int32_t rampType = kRampU;
    int32_t interpolation = kLinear;
    int32_t colourModel = kRGB;

private:
    QorTextureTrackList Tracks();
};
