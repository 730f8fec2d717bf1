#pragma once

#include "core/QorString.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureTracks.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr uint16_t QOR_CHUNK_TEXTURE_HDR = 0x5087;
constexpr uint16_t QOR_CHUNK_TEXTURE_EXR = 0x5088;

// "2D HDR Image": a Radiance picture shown as a texture. Pixels stay linear; every looked-up
// colour is tone-mapped as (exposure · c)^(1 / gamma). With spherical set the picture is read as a
// sinusoidal world map. "2D OpenEXR Image" (QorTextureEXR) is the same with the OpenEXR reader.
//
// Chunk: header | definition chunk 0x6000 | file name | path | width i32 | height i32 |
// exposure f64 | gamma f64 | spherical u8. Length = definition size + both strings' sizes + 33.
// The pixels are not saved: loading and copying read the file again.
//
// The pixels in memory are never changed: an edit makes a new array and swaps it in.
class QorTextureHDR : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x106;

    explicit QorTextureHDR(QorTexture* owner);
    ~QorTextureHDR() override;

    // The base's copy, the names and settings; the picture is read from disk again.
    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    // Shares the loaded pixels instead of reading the file again.
    QorTextureDefinition* Duplicate(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length; a damaged one changes nothing.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "load" file [path], "exposure" number, "gamma" number, "spherical" bool, "resample" width
    // height (each at least 1), "soften".
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override;
    // The area filter over the pixels, tone-mapped, alpha 1; samples and the across flags unused.
    QorColor EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples, bool acrossU,
                              bool acrossV) const override;

    // Tries path + file name, then the type's default folder, then each folder of the image path
    // list. Keeps the names as given on success; clears them and the pixels when nothing loads.
    bool LoadImage(const QorString& fileName, const QorString& path);
    // Area-averaged copy of the new size, alpha 1. False, changing nothing, without pixels or for a
    // width or height below 1 or above the picture limit.
    bool Resample(int32_t width, int32_t height);
    // 3 × 3 smoothing in place (neighbours above and to the left enter softened), alpha 1.
    void Soften();

    // Tone mapping of one colour with the current exposure and gamma; a gamma of 0 or below counts
    // as 1 and a negative channel as 0.
    QorColor ToneMap(float red, float green, float blue, float alpha) const;

    const QorString& GetFileName() const { return fileName_; }
    const QorString& GetPath() const { return path_; }
    int32_t GetWidth() const { return pixels_ != nullptr ? pixels_->width : 0; }
    int32_t GetHeight() const { return pixels_ != nullptr ? pixels_->height : 0; }
    bool HasPixels() const { return pixels_ != nullptr && !pixels_->IsEmpty(); }
    std::shared_ptr<const QorHdrPicture> GetPixels() const { return pixels_; }

    double exposure = 1.0;
    double gamma = 1.0;
    uint8_t spherical = 0;

protected:
    // imageFormat: QorImageIO::FORMAT_HDR or FORMAT_EXR, the files this type reads.
    QorTextureHDR(QorTexture* owner, int32_t typeId, uint16_t chunkTag, int imageFormat, const char* folderName,
                  const char* pathExpected);
    // The spherical correction of u at v, when spherical is set.
    double CorrectU(double u, double v) const;

private:
    QorTextureTrackList Tracks();

    uint16_t chunkTag_;
    int imageFormat_;
    const char* folderName_;
    const char* pathExpected_;
    std::shared_ptr<const QorHdrPicture> pixels_;
    QorString fileName_;
    QorString path_;
};

// "2D OpenEXR Image": the HDR image texture over OpenEXR files, from the "Exr" folder.
class QorTextureEXR : public QorTextureHDR {
public:
    static constexpr int32_t kTypeId = 0x107;

    explicit QorTextureEXR(QorTexture* owner);
    QorTextureDefinition* Clone(QorTexture* owner) const override;
};
