#pragma once

#include "core/QorAnimatable.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr uint16_t QOR_CHUNK_TEXTURE_WAVES = 0x5082;
constexpr uint16_t QOR_CHUNK_TEXTURE_WAVE = 0x5083;

// One travelling wave of a waves texture: parallel, concentric or a ripple, with its form, its
// inverter and its animatable parameters, which it keeps in itself.
//
// Chunk 0x5083: header | its table chunk 0x9000 | type, form, inverter i32 | amplitude,
// frequency, decay ratio, time offset, origin x, origin y f64 | enabled u8.
// Length = table size + 69.
class QorTextureWave : public QorAnimatable {
public:
    enum Type : int32_t { kParallel = 0, kConcentric, kRipple };
    enum Form : int32_t { kSine = 0, kSquare, kSaw, kTriangle };
    enum Inverter : int32_t { kNone = 0, kCut, kInvert };

    // A concentric sine wave from the centre, and its seven tracks.
    QorTextureWave();
    ~QorTextureWave() override;

    // The table's keys and every member.
    void CopyFrom(const QorTextureWave& other);
    // A new wave, owned by the caller, filled by CopyFrom.
    QorTextureWave* Clone() const;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length and the wave kept.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The wave's value at (u, v) at the time. An unknown form gives 0.
    double Evaluate(double u, double v, double time) const;

    int32_t type = kConcentric;
    int32_t form = kSine;
    int32_t inverter = kNone;
    double amplitude = 0.5;
    double frequency = 1.0;
    double decayRatio = 0.25;
    double timeOffset = 0.0;
    double originX = 0.5;
    double originY = 0.5;
    uint8_t enabled = 1;

private:
    QorTextureTrackList Tracks();
};

// "2D Waves": 0.5 plus the sum of its waves, each divided by smoothness + 1, clamped to
// [0, 0.99], as a grey. Its time parameter is the clock of all its waves.
//
// Chunk 0x5082: header | definition chunk 0x6000 | smoothness f64 | time f64 | wave count u32 |
// the waves' chunks 0x5083 in list order. Length = definition size + 28 + the wave chunks.
class QorTextureWaves : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x102;
    // The highest grey a sum of waves reaches.
    static constexpr double kMaxGrey = 0.99;

    explicit QorTextureWaves(QorTexture* owner);
    ~QorTextureWaves() override;

    // The base, smoothness and time, and a copy of each of the other's waves in place of this
    // texture's own.
    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length. The wave count is checked
    // against the chunk before any wave is made; the waves read replace the present ones only
    // when the whole chunk is read.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "smoothness", "time" number; "addwave"; "type", "form", "inverter" index name; "enable"
    // index bool; "key" index; "amplitude", "frequency", "decay", "timeoffset", "valuex",
    // "valuey" index number.
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override;
    // The own table's, then every wave's.
    bool HasKeyAt(double time) const override;
    void ApplyAtTime(double time) override;
    bool HasAnyKeys() const override;
    std::vector<QorAnimatable*> GetTables() override;
    void SetKeysAtCurrentTime() override;

    // Takes over the wave (null is ignored).
    void AddWave(QorTextureWave* wave);
    // Null outside the list.
    QorTextureWave* GetWave(int32_t index) const;
    int32_t GetWaveCount() const { return static_cast<int32_t>(waves_.size()); }
    // Unlinks the wave, which the caller then owns; false when it is not in the list.
    bool RemoveWave(QorTextureWave* wave);

    double smoothness = 0.0;
    double time = 0.0;

private:
    QorTextureTrackList Tracks();

    std::vector<std::unique_ptr<QorTextureWave>> waves_;
};
