#pragma once

#include "core/QorColor.h"
#include "textures/QorNoise.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_TEXTURE_MARBLE_3D = 0x50B3;
constexpr uint16_t QOR_CHUNK_TEXTURE_GRANITE_3D = 0x50B4;

// The two stone patterns first displace the point with octaves of 3D noise (never smoothed): the
// octave i adds strength · 2^-i times the noise at 2^i times the undisplaced point. The held noise
// blocks only provide the noise functions: they are copied, not saved, not shown.

// "3D Marble": veins as a sine of the sum of the displaced coordinates.
//
// Chunk 0x50B3: header | definition chunk 0x6000 | marble colour, vein colour 4 x f32 |
// vein size, vein power, turbulence strength f64 | turbulence depth i32.
// Length = definition size + 68.
class QorTextureMarble3D : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x113;

    explicit QorTextureMarble3D(QorTexture* owner);
    ~QorTextureMarble3D() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "marblecolor", "veincolor" colour; "veinsize", "veinpower", "turbulence" number;
    // "turbulencedepth" integer.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 2; }
    // Evaluate3D (u, v, 0.5).
    QorColor Evaluate(double u, double v) const override;
    QorColor Evaluate3D(double u, double v, double w) const override;

    QorColor marbleColour = QorColor(0.8f, 0.95f, 1.0f, 1.0f);
    QorColor veinColour = QorColor(0.5f, 0.7f, 0.9f, 1.0f);
    double veinSize = 0.1;
    double veinPower = 2.0;
    double turbulenceStrength = 0.2;
    int32_t turbulenceDepth = 8;

private:
    QorTextureTrackList Tracks();

    QorNoise noise_;
};

// "3D Granite": a fractal value of the displaced point over four colour bands of the given
// weights, blended across each border.
//
// Chunk 0x50B4: header | definition chunk 0x6000 | colours 1 to 4, 4 x f32 each | weights 1 to 4
// f64 | noise size f64 | noise depth i32 | blend ratio, value power, turbulence strength f64 |
// turbulence depth i32. Length = definition size + 144.
class QorTextureGranite3D : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x114;
    static constexpr int32_t kBands = 4;

    explicit QorTextureGranite3D(QorTexture* owner);
    ~QorTextureGranite3D() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "color" index colour, "weight" index number, "noisesize" number, "noisedepth" integer,
    // "blendratio", "valuepower", "turbulence" number, "turbulencedepth" integer.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 2; }
    // Evaluate3D (u, v, 0.5).
    QorColor Evaluate(double u, double v) const override;
    QorColor Evaluate3D(double u, double v, double w) const override;
    // The colour of the band value h (a value that is not a number gives colour 4).
    QorColor ColourAt(double h) const;

    QorColor colour[kBands] = {QorColor(0.72f, 0.5f, 0.45f, 1.0f), QorColor(0.77f, 0.68f, 0.6f, 1.0f),
                               QorColor(0.85f, 0.75f, 0.72f, 1.0f), QorColor(0.74f, 0.65f, 0.57f, 1.0f)};
    double weight[kBands] = {1.0, 1.0, 1.0, 1.0};
    double noiseSize = 10.0;
    int32_t noiseDepth = 8;
    double blendRatio = 0.1;
    double valuePower = 1.0;
    double turbulenceStrength = 0.2;
    int32_t turbulenceDepth = 8;

private:
    QorTextureTrackList Tracks();

    QorNoise noise_;
};
