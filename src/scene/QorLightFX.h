#pragma once

#include "core/QorAnimatable.h"
#include "core/QorChunk.h"

#include <array>
#include <cstdint>

class QorScriptContext;

// A light's glow, halo and lens-flare settings, embedded in every light and saved inside the
// light's chunk. Its own table holds the tracks of the effects, apart from the light's tracks.
//
// The effects themselves come with the renderer: until then the table starts empty and the
// settings are one block of bytes, zero at first, kept as stored so that a scene read and saved
// again keeps the effects it was given.
//
// Chunk 0x5500: header | track table 0x9000 | settings block of 259 bytes.
class QorLightFX : public QorAnimatable {
public:
    static constexpr int32_t kSettingsSize = 259;
    using Settings = std::array<uint8_t, kSettingsSize>;

    QorLightFX();
    ~QorLightFX() override;

    // The tracks (see QorAnimatable::CopyFrom) and the settings of the other.
    void CopyFrom(const QorLightFX& other);
    // A new block, owned by the caller, filled by CopyFrom.
    QorLightFX* Clone() const;

    // The words after "lightfx." of a light: 1 taken, 0 not its word, -1 a bad value. The words
    // come with the renderer's effects; until then none is its.
    int ScriptSet(QorScriptContext& context) { return 0; }

    const Settings& GetSettings() const { return settings_; }
    void SetSettings(const Settings& settings) { settings_ = settings; }

    // The block's own chunk, also when reached through the table base; the table's chunk alone is
    // QorAnimatable's, called qualified.
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Another tag or version is skipped by its length and the block kept. A damaged chunk (cut
    // short, a damaged track table) fails with QOR_LOAD_FAILED and changes nothing.
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    Settings settings_{};
};
