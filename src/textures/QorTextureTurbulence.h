#pragma once

#include "textures/QorNoise.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_TEXTURE_TURBULENCE = 0x5030;

// " * Turbulence": another texture, the source, evaluated (through its definition, directly) at
// a coordinate displaced by octaves of interpolated noise, then cropped or wrapped per axis. With
// time animatable the noise gains the unscaled time as one more coordinate.
//
// Chunk 0x5030: header | definition chunk 0x6000 | source id i32 | value u, v, w, omega, lambda
// f64 | octaves i32 | crop u, v, w u8 | time f64 | smooth u8 | time animatable u8.
// Length = definition size + 69. The held noise block only provides the noise functions: it is
// copied but not saved.
class QorTextureTurbulence : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x121;

    explicit QorTextureTurbulence(QorTexture* owner);
    ~QorTextureTurbulence() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "sourcetexture" name; "valueu", "valuev", "valuew", "omega", "lambda" number; "octaves"
    // integer; "cropu", "cropv", "cropw" bool; "time" number; "smooth", "animatable" bool.
    int ScriptSet(QorScriptContext& context) override;
    // The source's, through the nesting guard; 0 without a source or when refused.
    int32_t GetDimension() const override;
    QorColor Evaluate(double u, double v) const override;
    QorColor Evaluate3D(double u, double v, double w) const override;

    const QorNoise& GetNoise() const { return noise_; }

    int32_t sourceTexture = -1;
    double value[3] = {0.1, 0.1, 0.1};
    double omega = 0.5;
    double lambda = 2.0;
    int32_t octaves = 4;
    uint8_t crop[3] = {0, 0, 0};
    double time = 0.0;
    uint8_t smooth = 0;
    uint8_t timeAnimatable = 0;

private:
    QorTextureTrackList Tracks();
    // Clamped to [0, 1] with crop, else wrapped by the texture fraction.
    double Limit(int axis, double c) const;

    QorNoise noise_;
};
