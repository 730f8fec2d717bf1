#pragma once

#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_TEXTURE_COLOR_MAP = 0x5020;

// " * Color Map": the brightness of a source texture, times the frequency plus the phase, wrapped
// into (0, 1], read as a position along u (or v) of a second texture, the colour map. Without a
// colour map it shows the source. Both are evaluated through their definitions directly.
//
// Chunk 0x5020: header | definition chunk 0x6000 | source id i32 | colour map id i32 |
// frequency f64 | phase f64 | direction i32 | reverse u8. Length = definition size + 37.
class QorTextureColorMap : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x120;
    enum Direction : int32_t { kAlongU = 0, kAlongV = 1 };

    // No source, no colour map, frequency 1, phase 0, along u, not reversed.
    explicit QorTextureColorMap(QorTexture* owner);
    ~QorTextureColorMap() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "sourcetexture" name, "colormaptexture" name, "frequency" number, "phase" number,
    // "direction" u|v, "reverse" bool.
    int ScriptSet(QorScriptContext& context) override;
    // The source's, through the nesting guard; 0 without a source or when refused.
    int32_t GetDimension() const override;
    QorColor Evaluate(double u, double v) const override;
    QorColor Evaluate3D(double u, double v, double w) const override;

    int32_t sourceTexture = -1;
    int32_t colourMapTexture = -1;
    double frequency = 1.0;
    double phase = 0.0;
    int32_t direction = kAlongU;
    uint8_t reverse = 0;

private:
    QorTextureTrackList Tracks();
    // The colour map at the brightness of the source's colour, given the source's answer.
    template <typename SourceEvaluation> QorColor Map(SourceEvaluation evaluateSource) const;
};
