#pragma once

#include "textures/QorNoise.h"
#include "textures/QorTextureDefinition.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_TEXTURE_NOISE = 0x5084;
constexpr uint16_t QOR_CHUNK_TEXTURE_NOISE_3D = 0x50B0;

// "2D Noise": a noise block's 2D fractal sum as a grey value. Every parameter is the block's; the
// type's own table stays empty, and animation runs through the block's tracks.
//
// Chunk 0x5084: header | definition chunk 0x6000 | noise chunk 0x5300.
// Length = definition size + noise size + 8.
class QorTextureNoise : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x103;

    explicit QorTextureNoise(QorTexture* owner);
    ~QorTextureNoise() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "threshold", "amplitude", "amplituderatio", "frequency", "frequencyratio" number, "depth"
    // integer, "time" number, "smooth" bool, "animatable" bool.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    // Grey of Fractal2D (which honours time animatable), alpha 1.
    QorColor Evaluate(double u, double v) const override;
    bool HasKeyAt(double time) const override;
    void ApplyAtTime(double time) override;
    bool HasAnyKeys() const override;
    std::vector<QorAnimatable*> GetTables() override;
    void SetKeysAtCurrentTime() override;

    QorNoise& GetNoise() { return noise_; }
    const QorNoise& GetNoise() const { return noise_; }

protected:
    QorTextureNoise(QorTexture* owner, int32_t typeId, uint16_t chunkTag);

private:
    uint16_t chunkTag_;
    QorNoise noise_;
};

// "3D Noise": the same block; in 3D its 3D sum, on which time has no effect, in 2D the 2D sum.
//
// Chunk 0x50B0, laid out as 0x5084.
class QorTextureNoise3D : public QorTextureNoise {
public:
    static constexpr int32_t kTypeId = 0x110;

    explicit QorTextureNoise3D(QorTexture* owner);

    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetDimension() const override { return 2; }
    // Grey of Fractal3D, alpha 1.
    QorColor Evaluate3D(double u, double v, double w) const override;
};
