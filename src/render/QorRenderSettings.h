#pragma once

#include "command/QorScriptDispatch.h"
#include "core/QorChunk.h"
#include "core/QorString.h"

#include <array>
#include <cstdint>
#include <functional>

class QorPhotonMap;
class QorScriptContext;
class QorWorld;

// How frames are rendered: output, camera, frames, image size and region, anti-aliasing, gamma,
// the light transport switches, glow, and the parameters of the render meshes' search structures.
// Values are kept as given, by the setter and by the loader alike; a frame clamps what it reads
// (QorRenderFrameLimits). It is the object behind the class word "rendersetup".
//
// Chunk 0x8400, packed: header | file name, output folder (u32 length + bytes) | format, camera
// i32 | nosave, singleframe u8 | startframe, endframe, byframe, width, height, region end column,
// end row, start column, start row i32 | region u8 | aaminsamples, aamaxsamples, aamaxlevel i32 |
// aacontrast, aablur f64 | aaenable, aajitter, aarecursive u8 | gamma f64 | shadows, softshadows,
// secondaryrays u8 | maxrays i32 | gi, media, focusblur, motionblur, fog, postprocessing u8 |
// glowsize, glowintensity, glowsourcecolor f64 | glowsourcemod, glowsourceexclude u8 |
// glowdecaytype, bounding threshold, acceleration threshold i32 | grid size ratio f64 | minimum
// grid, maximum grid, k-d leaf size, k-d depth i32 | SAH u8. The selection-only switch is not saved.
class QorRenderSettings : public QorScriptClassObject {
public:
    static constexpr int32_t kFieldsSize = 162;
    static constexpr int32_t kKeyCount = 39;
    enum Key : int32_t {
        kKeyNone = 0,
        kKeyFileName = 1,
        kKeyFormat = 7,
        kKeyCamera = 8,
        kKeyResolution = 9,
        kKeyRegion = 10,
        kKeyAAEnable = 11,
        kKeyFog = 23,
        kKeyGI = 25,
        kKeyGlowDecayType = 30,
        kKeyGIFinalGather = 36,
        kKeyGIGlobal = 37,
        kKeyGICaustics = 38,
        kKeyGIMedia = 39,
    };
    enum GlowDecay : int32_t { kDecayNone, kDecayRoot, kDecayLinear, kDecayQuadratic, kDecayExponential, kDecaySphere };

    QorRenderSettings();
    ~QorRenderSettings() override = default;

    void SetDefaults();
    // Kept for the engine reset.
    void Reset() { SetDefaults(); }
    // Every field, both strings and the selection-only switch included; not the world source or
    // the photon maps, which belong to the engine's instance.
    virtual void CopyFrom(const QorRenderSettings& other);
    // A default object that has copied this one; the caller owns it.
    virtual QorRenderSettings* Clone() const;
    virtual int32_t GetSaveSize(int flags) const;
    virtual int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length and nothing changes. A chunk cut short or
    // with a string longer than the chunk fails with QOR_LOAD_FAILED and nothing changes.
    // Otherwise every saved field is replaced, without range checks.
    virtual int Load(const QorLoadBuffer& buffer, int offset);

    // 1 to 39 (A-Z lowered first), 0 for a word that is no key.
    static int32_t FindKey(const QorString& word);
    static const char* GetKeyName(int32_t key);
    // 1 done, 0 not a key of this object, -1 failed with the text in the context.
    int ScriptSet(QorScriptContext& context);
    int ScriptCommand(QorScriptContext& context) override { return ScriptSet(context); }

    // Where the "camera" key looks for its node (the engine's current world); none fails the key.
    void SetWorldSource(std::function<QorWorld*()> source) { worldSource_ = std::move(source); }
    // The global, caustics and media maps the four gi_ keys forward to; null answers 0.
    void SetPhotonMaps(QorPhotonMap* global, QorPhotonMap* caustics, QorPhotonMap* media) {
        photonMaps_ = {global, caustics, media};
    }
    // 0 global, 1 caustics, 2 media; null when not set.
    QorPhotonMap* GetPhotonMap(int index) const {
        return index >= 0 && index < 3 ? photonMaps_[static_cast<size_t>(index)] : nullptr;
    }

    QorString GetFileName() const { return fileName_; }
    void SetFileName(const QorString& name) { fileName_ = name; }
    QorString GetOutputFolder() const { return outputFolder_; }
    void SetOutputFolder(const QorString& folder) { outputFolder_ = folder; }

    int32_t GetFormat() const { return format_; }
    void SetFormat(int32_t format) { format_ = format; }
    int32_t GetCamera() const { return camera_; }
    void SetCamera(int32_t nodeId) { camera_ = nodeId; }
    bool GetNoSave() const { return noSave_ != 0; }
    void SetNoSave(bool on) { noSave_ = on ? 1 : 0; }
    bool GetSingleFrame() const { return singleFrame_ != 0; }
    void SetSingleFrame(bool on) { singleFrame_ = on ? 1 : 0; }
    int32_t GetStartFrame() const { return startFrame_; }
    void SetStartFrame(int32_t frame) { startFrame_ = frame; }
    int32_t GetEndFrame() const { return endFrame_; }
    void SetEndFrame(int32_t frame) { endFrame_ = frame; }
    int32_t GetByFrame() const { return byFrame_; }
    void SetByFrame(int32_t step) { byFrame_ = step; }
    int32_t GetWidth() const { return width_; }
    void SetWidth(int32_t width) { width_ = width; }
    int32_t GetHeight() const { return height_; }
    void SetHeight(int32_t height) { height_ = height; }
    int32_t GetRegionStartColumn() const { return regionStartColumn_; }
    int32_t GetRegionStartRow() const { return regionStartRow_; }
    int32_t GetRegionEndColumn() const { return regionEndColumn_; }
    int32_t GetRegionEndRow() const { return regionEndRow_; }
    bool GetRegionEnabled() const { return regionEnabled_ != 0; }
    void SetRegion(bool enabled, int32_t startColumn, int32_t startRow, int32_t endColumn, int32_t endRow);
    int32_t GetAAMinSamples() const { return aaMinSamples_; }
    void SetAAMinSamples(int32_t samples) { aaMinSamples_ = samples; }
    int32_t GetAAMaxSamples() const { return aaMaxSamples_; }
    void SetAAMaxSamples(int32_t samples) { aaMaxSamples_ = samples; }
    int32_t GetAAMaxLevel() const { return aaMaxLevel_; }
    void SetAAMaxLevel(int32_t level) { aaMaxLevel_ = level; }
    double GetAAContrast() const { return aaContrast_; }
    void SetAAContrast(double contrast) { aaContrast_ = contrast; }
    double GetAABlur() const { return aaBlur_; }
    void SetAABlur(double blur) { aaBlur_ = blur; }
    bool GetAAEnable() const { return aaEnable_ != 0; }
    void SetAAEnable(bool on) { aaEnable_ = on ? 1 : 0; }
    bool GetAAJitter() const { return aaJitter_ != 0; }
    void SetAAJitter(bool on) { aaJitter_ = on ? 1 : 0; }
    bool GetAARecursive() const { return aaRecursive_ != 0; }
    void SetAARecursive(bool on) { aaRecursive_ = on ? 1 : 0; }
    double GetGamma() const { return gamma_; }
    void SetGamma(double gamma) { gamma_ = gamma; }
    bool GetShadows() const { return shadows_ != 0; }
    void SetShadows(bool on) { shadows_ = on ? 1 : 0; }
    bool GetSoftShadows() const { return softShadows_ != 0; }
    void SetSoftShadows(bool on) { softShadows_ = on ? 1 : 0; }
    bool GetSecondaryRays() const { return secondaryRays_ != 0; }
    void SetSecondaryRays(bool on) { secondaryRays_ = on ? 1 : 0; }
    int32_t GetMaxRays() const { return maxRays_; }
    void SetMaxRays(int32_t depth) { maxRays_ = depth; }
    bool GetGI() const { return gi_ != 0; }
    void SetGI(bool on) { gi_ = on ? 1 : 0; }
    bool GetMedia() const { return media_ != 0; }
    void SetMedia(bool on) { media_ = on ? 1 : 0; }
    bool GetFocusBlur() const { return focusBlur_ != 0; }
    void SetFocusBlur(bool on) { focusBlur_ = on ? 1 : 0; }
    bool GetMotionBlur() const { return motionBlur_ != 0; }
    void SetMotionBlur(bool on) { motionBlur_ = on ? 1 : 0; }
    bool GetFog() const { return fog_ != 0; }
    void SetFog(bool on) { fog_ = on ? 1 : 0; }
    bool GetPostProcessing() const { return postProcessing_ != 0; }
    void SetPostProcessing(bool on) { postProcessing_ = on ? 1 : 0; }
    bool GetSelectionOnly() const { return selectionOnly_ != 0; }
    void SetSelectionOnly(bool on) { selectionOnly_ = on ? 1 : 0; }
    double GetGlowSize() const { return glowSize_; }
    void SetGlowSize(double size) { glowSize_ = size; }
    double GetGlowIntensity() const { return glowIntensity_; }
    void SetGlowIntensity(double intensity) { glowIntensity_ = intensity; }
    double GetGlowSourceColor() const { return glowSourceColor_; }
    void SetGlowSourceColor(double percent) { glowSourceColor_ = percent; }
    bool GetGlowSourceMod() const { return glowSourceMod_ != 0; }
    void SetGlowSourceMod(bool on) { glowSourceMod_ = on ? 1 : 0; }
    bool GetGlowSourceExclude() const { return glowSourceExclude_ != 0; }
    void SetGlowSourceExclude(bool on) { glowSourceExclude_ = on ? 1 : 0; }
    int32_t GetGlowDecayType() const { return glowDecayType_; }
    void SetGlowDecayType(int32_t type) { glowDecayType_ = type; }

    int32_t GetBoundingThreshold() const { return boundingThreshold_; }
    int32_t GetAccelerationThreshold() const { return accelerationThreshold_; }
    double GetGridSizeRatio() const { return gridSizeRatio_; }
    int32_t GetMinGridSize() const { return minGridSize_; }
    int32_t GetMaxGridSize() const { return maxGridSize_; }
    int32_t GetKdLeafSize() const { return kdLeafSize_; }
    int32_t GetKdDepthLimit() const { return kdDepthLimit_; }
    bool GetUseSAH() const { return useSAH_ != 0; }

private:
    // What CopyFrom uses; the engine's links are put back afterwards.
    QorRenderSettings(const QorRenderSettings&) = default;
    QorRenderSettings& operator=(const QorRenderSettings&) = default;

    int SetCameraByName(QorScriptContext& context);
    int SetRegionByScript(QorScriptContext& context);
    int ForwardToPhotonMap(QorScriptContext& context, int32_t key);
    int Read(const QorLoadBuffer& buffer, int offset);

    QorString fileName_;
    QorString outputFolder_;
    int32_t format_ = 10;
    int32_t camera_ = -1;
    uint8_t noSave_ = 0;
    uint8_t singleFrame_ = 1;
    int32_t startFrame_ = 0;
    int32_t endFrame_ = 0;
    int32_t byFrame_ = 1;
    int32_t width_ = 320;
    int32_t height_ = 240;
    int32_t regionEndColumn_ = 0;
    int32_t regionEndRow_ = 0;
    int32_t regionStartColumn_ = 0;
    int32_t regionStartRow_ = 0;
    uint8_t regionEnabled_ = 0;
    int32_t aaMinSamples_ = 1;
    int32_t aaMaxSamples_ = 3;
    int32_t aaMaxLevel_ = 4;
    double aaContrast_ = 0.3;
    double aaBlur_ = 0.0;
    uint8_t aaEnable_ = 0;
    uint8_t aaJitter_ = 1;
    uint8_t aaRecursive_ = 0;
    double gamma_ = 1.0;
    uint8_t shadows_ = 1;
    uint8_t softShadows_ = 0;
    uint8_t secondaryRays_ = 1;
    int32_t maxRays_ = 8;
    uint8_t gi_ = 0;
    uint8_t media_ = 0;
    uint8_t focusBlur_ = 0;
    uint8_t motionBlur_ = 0;
    uint8_t fog_ = 0;
    uint8_t postProcessing_ = 0;
    uint8_t selectionOnly_ = 0;
    double glowSize_ = 4.0;
    double glowIntensity_ = 1.0;
    double glowSourceColor_ = 0.0;
    uint8_t glowSourceMod_ = 1;
    uint8_t glowSourceExclude_ = 0;
    int32_t glowDecayType_ = kDecayQuadratic;
    int32_t boundingThreshold_ = 8;
    int32_t accelerationThreshold_ = 16;
    double gridSizeRatio_ = 15.0;
    int32_t minGridSize_ = 8;
    int32_t maxGridSize_ = 64;
    int32_t kdLeafSize_ = 8;
    int32_t kdDepthLimit_ = 8;
    uint8_t useSAH_ = 1;

    std::function<QorWorld*()> worldSource_;
    std::array<QorPhotonMap*, 3> photonMaps_{};
};
