#pragma once

#include "core/QorChunk.h"
#include "core/QorResourceParameters.h"
#include "core/QorString.h"

#include <cstdint>

// The filter settings as one value: what an evaluation reads, taken whole so that it never sees
// half of a change.
struct QorTextureFilterSettings {
    int32_t type = 1;
    double size = 0.002;
    int32_t samples = 9;
    bool acrossU = false;
    bool acrossV = false;
    bool acrossW = false;
};

// The parameter block of a texture resource: how its evaluations are filtered. Five of its fields
// are animatable; the filter type is not.
//
// Chunk 0x1410: header | base block chunk 0x1400 | type i32 | size f64 | samples i32 |
// across U u8 | across V u8 | across W u8. Length = base block size + 27.
//
// Changed on the interface thread only: evaluations read the owner texture's published copy of
// the settings (QorTexture::EditFilter publishes a change).
class QorTextureFilter : public QorResourceParameters {
public:
    enum Type : int32_t { kOff = 0, kBox = 1, kQuadratic = 2, kQuartic = 3, kGaussian = 4 };
    static constexpr int32_t kTypeCount = 5;

    static constexpr int32_t kDefaultType = kBox;
    static constexpr double kDefaultSize = 0.002;
    static constexpr int32_t kDefaultSamples = 9;

    // The edit and glider controls of the tracks.
    static constexpr int32_t kSizeEditId = 2745;
    static constexpr int32_t kSizeGliderId = 2744;
    static constexpr int32_t kSamplesEditId = 2743;
    static constexpr int32_t kSamplesGliderId = 1745;
    static constexpr int32_t kAcrossUEditId = 1714;
    static constexpr int32_t kAcrossVEditId = 1720;
    static constexpr int32_t kAcrossWEditId = 1721;

    // Defaults, and the five tracks "Filter Size", "Filter Samples", "Filter Across U",
    // "Filter Across V", "Filter Across W" in that order.
    QorTextureFilter();
    ~QorTextureFilter() override;

    // The table's keys and, from another filter block, the six fields.
    void CopyFrom(const QorResourceParameters& other) override;
    QorResourceParameters* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length and the block kept; damage fails
    // with the fields as they were. The loaded tracks are bound to the fields again by name.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    QorTextureFilterSettings GetSettings() const;

    // Stored without range checks, as the command language sets them.
    int32_t GetFilterType() const { return type_; }
    void SetFilterType(int32_t type) { type_ = type; }
    double GetSize() const { return size_; }
    void SetSize(double size) { size_ = size; }
    int32_t GetSamples() const { return samples_; }
    void SetSamples(int32_t samples) { samples_ = samples; }
    bool GetAcrossU() const { return acrossU_ != 0; }
    void SetAcrossU(bool on) { acrossU_ = on ? 1 : 0; }
    bool GetAcrossV() const { return acrossV_ != 0; }
    void SetAcrossV(bool on) { acrossV_ = on ? 1 : 0; }
    bool GetAcrossW() const { return acrossW_ != 0; }
    void SetAcrossW(bool on) { acrossW_ = on ? 1 : 0; }

    // The command language's names "off", "box", "quadratic", "quartic", "gaussian" (any case);
    // -1 for another word.
    static int32_t FindTypeByScriptName(const QorString& name);
    // "" outside 0 .. 4.
    static const char* GetTypeScriptName(int32_t type);
    // "Off", "Box Filter", "Quadratic Filter", "Quartic Filter", "Gaussian Filter"; "" outside 0 .. 4.
    static const char* GetTypeDisplayName(int32_t type);

private:
    void BindTracks();

    int32_t type_ = kDefaultType;
    double size_ = kDefaultSize;
    int32_t samples_ = kDefaultSamples;
    uint8_t acrossU_ = 0;
    uint8_t acrossV_ = 0;
    uint8_t acrossW_ = 0;
};
