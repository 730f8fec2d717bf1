#pragma once

#include "core/QorColor.h"
#include "textures/QorNoise.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr uint16_t QOR_CHUNK_TEXTURE_WOOD_3D = 0x50B2;

// "3D Wood": the growth rings of a log along w through a centre in (u, v), with jittered ring
// borders, a vein colour at each border fading into the wood colour, a light noise turbulence that
// bends the rings, and grain specks from a table of random points.
//
// Chunk 0x50B2: header | definition chunk 0x6000 | wood colour, vein colour 4 x f32 | centre u,
// centre v, turbulence, ring size, ring randomness, vein power f64 | grain colour 4 x f32 |
// grain density, grain size f64. Length = definition size + 120.
//
// The grain table belongs to the instance: it is drawn from the engine's random generator when
// the instance is built, and is neither copied (a clone draws its own), saved nor loaded. The copy
// an edit works on (Duplicate) shares it, so editing keeps the pattern.
class QorTextureWood3D : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x112;
    static constexpr int32_t kGrainTableSize = 10000;
    // At most this many table entries are used.
    static constexpr int32_t kMaxGrains = 9999;

    struct GrainPoint {
        double x;
        double y;
        double z;
        double w;
    };

    // Defaults, and a grain table of 10000 points drawn now: for each, a, b, c in this order give
    // (c, b, a · 0.005, 0).
    explicit QorTextureWood3D(QorTexture* owner);
    ~QorTextureWood3D() override;

    // Every member but the grain table.
    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    QorTextureDefinition* Duplicate(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "woodcolor", "veincolor" colour; "centeru", "centerv", "turbulence", "ringsize",
    // "ringrandomness", "veinpower" number; "graincolor" colour; "graindensity", "grainsize"
    // number.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 2; }
    // Evaluate3D (u, v, 0.5).
    QorColor Evaluate(double u, double v) const override;
    // A ring size of 0 (or one that makes the ring coordinate infinite) shows no rings: the wood
    // colour, with its grain.
    QorColor Evaluate3D(double u, double v, double w) const override;

    const std::vector<GrainPoint>& GetGrainTable() const { return *grain_; }

    QorColor woodColour = QorColor(0.8f, 0.6f, 0.45f, 1.0f);
    QorColor veinColour = QorColor(0.25f, 0.18f, 0.04f, 1.0f);
    double centreU = 0.5;
    double centreV = 0.5;
    double turbulence = 0.05;
    double ringSize = 0.1;
    double ringRandomness = 0.5;
    double veinPower = 2.0;
    // Its alpha is the opacity of a speck at its centre.
    QorColor grainColour = QorColor(0.2f, 0.15f, 0.1f, 0.4f);
    double grainDensity = 1000.0;
    double grainSize = 0.008;

private:
    QorTextureTrackList Tracks();

    QorNoise noise_;
    std::shared_ptr<const std::vector<GrainPoint>> grain_;
};
