#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorString.h"

#include <cstdint>

class QorScriptContext;

// A light's glow, halo and lens-flare settings, embedded in every light and saved inside the
// light's chunk. Its own table holds the 38 tracks of the effects, apart from the light's tracks;
// the glow and halo types and the colours' alpha have none.
//
// Chunk 0x5500: header | track table 0x9000 | settings block of 259 bytes.
class QorLightFX : public QorAnimatable {
public:
    static constexpr int32_t kTrackCount = 38;
    static constexpr int32_t kSettingsSize = 259;

    // The glow and halo types, in the order of their script words.
    static constexpr int32_t kEffectNone = 0;
    static constexpr int32_t kEffectLinear = 1;
    static constexpr int32_t kEffectExponential = 2;
    static constexpr int32_t kEffectBall = 3;
    static constexpr int32_t kEffectLensFlare = 4;
    static constexpr int32_t kEffectRimHalo = 5;
    static constexpr int32_t kEffectTypeCount = 6;

    // The script keys, 1 .. 34 in table order; 0 is none.
    enum Key : int32_t {
        kKeyNone = 0,
        kKeySize,
        kKeyVisibility,
        kKeyKey,
        kKeyGlowType,
        kKeyGlowColor,
        kKeyGlowIntensity,
        kKeyGlowSize,
        kKeyGlowStarPoints,
        kKeyGlowStarLevel,
        kKeyGlowRotation,
        kKeyGlowRadialNoise,
        kKeyGlowRadialFreq,
        kKeyGlowNoise,
        kKeyGlowNoiseUScale,
        kKeyGlowNoiseVScale,
        kKeyGlowNoiseUOffset,
        kKeyGlowNoiseVOffset,
        kKeyGlowNoiseThreshold,
        kKeyHaloType,
        kKeyHaloColor,
        kKeyHaloIntensity,
        kKeyHaloSize,
        kKeyFlareEnabled,
        kKeyFlareHexagonal,
        kKeyFlareColor,
        kKeyFlareIntensity,
        kKeyFlareSpread,
        kKeyFlareCircles,
        kKeyFlareMinSize,
        kKeyFlareMaxSize,
        kKeyFlareFocus,
        kKeyFlareVAxis,
        kKeyFlareHAxis,
        kKeyFlareLength,
        kKeyCount = kKeyFlareLength
    };

    // The settings in their stored order. Bools are bytes holding 0 or 1.
    struct Fields {
        uint8_t computeVisibility = 1;
        double size = 1.0;
        double visibilityMultiplier = 1.0;
        int32_t glowType = kEffectNone;
        QorColor glowColor{1.0f, 1.0f, 1.0f, 1.0f};
        double glowIntensity = 1.0;
        double glowSize = 0.1;
        int32_t starPoints = 4;
        double starLevel = 0.0;
        double rotation = 0.0; // degrees
        double radialNoise = 0.0;
        double radialFrequency = 60.0;
        double noise = 0.0;
        double noiseUScale = 30.0;
        double noiseVScale = 30.0;
        double noiseUOffset = 0.0;
        double noiseVOffset = 0.0;
        double noiseThreshold = 0.5;
        int32_t haloType = kEffectNone;
        QorColor haloColor{1.0f, 1.0f, 1.0f, 1.0f};
        double haloIntensity = 1.0;
        double haloSize = 0.1;
        uint8_t flareEnabled = 0;
        uint8_t flareHexagonal = 0;
        QorColor flareColor{1.0f, 0.0f, 0.0f, 1.0f};
        double flareIntensity = 0.5;
        double colorSpread = 0.5;
        int32_t circles = 16;
        double minSize = 0.01;
        double maxSize = 0.2;
        double focus = 0.5;
        double verticalAxis = 1.0;
        double horizontalAxis = 1.0;
        double length = 0.5;
    };

    QorLightFX();
    ~QorLightFX() override;

    // The tracks (see QorAnimatable::CopyFrom) and the settings of the other.
    void CopyFrom(const QorLightFX& other);
    // A new block, owned by the caller, filled by CopyFrom.
    QorLightFX* Clone() const;

    const Fields& GetFields() const { return fields_; }
    void SetFields(const Fields& fields) { fields_ = fields; }
    // All four components.
    void SetGlowColor(const QorColor& color) { fields_.glowColor = color; }
    void SetHaloColor(const QorColor& color) { fields_.haloColor = color; }
    void SetFlareColor(const QorColor& color) { fields_.flareColor = color; }

    // The name of the track at the index in table order; null outside 0 .. 37.
    static const char* GetTrackName(int index);
    // The key of the word, compared as given (callers lower it); kKeyNone when it is none.
    static int32_t FindKey(const QorString& word);
    static const char* GetKeyName(int32_t key);

    // The words after "lightfx." of a light: 1 taken, 0 not its word, -1 a bad value with the
    // text in the context (the settings are then unchanged). In test mode nothing is stored.
    int ScriptSet(QorScriptContext& context);

    // The block's own chunk, also when reached through the table base; the table's chunk alone is
    // QorAnimatable's, called qualified.
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Another tag or version is skipped by its length and the block kept. A damaged chunk (cut
    // short, a damaged track table, a value that is not a finite number, a glow or halo type
    // outside 0 .. 5) fails with QOR_LOAD_FAILED and changes nothing. The stored tracks replace
    // the table and are bound again to the settings by name.
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    void AddDefaultTracks();
    void BindTracks();

    Fields fields_;
};
