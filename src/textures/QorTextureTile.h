#pragma once

#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>

constexpr uint16_t QOR_CHUNK_TEXTURE_TILE = 0x5040;

// " * Tile": another texture, the source, with each coordinate scaled, offset, wrapped and
// flipped; the source's definition is evaluated directly, without its filter or the [0, 1] clamp.
//
// Chunk 0x5040: header | definition chunk 0x6000 | source id i32 | wrap U, V, W i32 |
// offset U, V, W f64 | scale U, V, W f64 | flip U, V, W u8. Length = definition size + 75.
class QorTextureTile : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x122;
    enum Wrap : int32_t { kWrapNone = 0, kWrapClamp, kWrapRepeat, kWrapMirror };

    // No source; per axis Wrap, offset 0, scale 1, not flipped.
    explicit QorTextureTile(QorTexture* owner);
    ~QorTextureTile() override;

    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "sourcetexture" name.
    int ScriptSet(QorScriptContext& context) override;
    // The source's, through the nesting guard; 0 without a source or when refused.
    int32_t GetDimension() const override;
    QorColor Evaluate(double u, double v) const override;
    QorColor Evaluate3D(double u, double v, double w) const override;

    // One axis: scale, offset, wrap, flip.
    double MapAxis(int axis, double c) const;
    // The panel's names of the wrap modes, "" outside 0 … 3.
    static const char* GetWrapName(int32_t wrap);

    int32_t sourceTexture = -1;
    int32_t wrap[3] = {kWrapRepeat, kWrapRepeat, kWrapRepeat};
    double offset[3] = {0.0, 0.0, 0.0};
    double scale[3] = {1.0, 1.0, 1.0};
    uint8_t flip[3] = {0, 0, 0};

private:
    QorTextureTrackList Tracks();
};
