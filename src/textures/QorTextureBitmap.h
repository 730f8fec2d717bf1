#pragma once

#include "core/QorString.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureDefinition.h"

#include <cstdint>
#include <memory>

constexpr uint16_t QOR_CHUNK_TEXTURE_BITMAP = 0x5080;

// "2D Bitmap": a picture file shown as a texture, through a crop rectangle, with its own area
// filter. The scene keeps the file name, the folder and the crop; the pixels are looked up again
// whenever the definition is loaded or copied, so Resample and Soften, which change only the pixels
// in memory, are lost on saving, copying and undo. Bitmaps of one file, unchanged since it was
// read, share its decoded picture (QorPictureCache): it is decoded once.
//
// Chunk 0x5080: header | definition chunk 0x6000 | image format i32 | file name | folder |
// width i32 | height i32 | crop left i32 | crop top i32 | crop right i32 | crop bottom i32.
// Length = definition size + both strings' sizes + 36.
//
// The loaded picture is never changed: an edit makes a copy of its own, and Duplicate shares it.
class QorTextureBitmap : public QorTextureDefinition {
public:
    static constexpr int32_t kTypeId = 0x100;
    // An area-filter window that covers the picture more often than kMaxFilterCover times, or
    // holds more than kMaxFilterWindow pixels (a filter size or crop set by script far beyond the
    // picture), is not walked: the evaluation answers unfiltered instead of stalling its thread.
    static constexpr double kMaxFilterCover = 16.0;
    static constexpr int64_t kMaxFilterWindow = int64_t(1) << 26;

    // No picture, crop (0, 0, 0, 0), empty file name and folder.
    explicit QorTextureBitmap(QorTexture* owner);
    ~QorTextureBitmap() override;

    // The base's copy and the other's names; the picture is read from disk again, and the other's
    // crop is kept when the picture read has the other's width and height.
    void CopyFrom(QorTexture* owner, const QorTextureDefinition& other) override;
    QorTextureDefinition* Clone(QorTexture* owner) const override;
    // Shares the picture in memory, edits included.
    QorTextureDefinition* Duplicate(QorTexture* owner) const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Reads the chunk, then the picture; the stored crop is taken only when the picture read has
    // the stored width and height. A chunk of another tag or version is skipped by its length.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    // "load" file [folder], "crop" left top right bottom, "resample" width height, "soften".
    int ScriptSet(QorScriptContext& context) override;
    int32_t GetDimension() const override { return 1; }
    QorColor Evaluate(double u, double v) const override;
    // The bitmap's own area filter over the picture's pixels; samples and the across flags are not
    // used and the nesting depth is not consulted.
    QorColor EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples, bool acrossU,
                              bool acrossV) const override;

    // Looks for the picture with the folder in front of the file name, then in the Image Maps
    // folder, then in each folder of the image path list, and keeps the first that loads. The
    // crop becomes the whole picture ((0, 0, -1, -1) when none loaded); the format, file name and
    // folder are kept as given either way. False when no picture was found (the status bar and an
    // entry in the event log say why: missing, unreadable, or larger than the memory left).
    bool LoadImage(int32_t format, const QorString& fileName, const QorString& folder);
    // Replaces the pixels by an area-averaged copy of the new size, and the crop by the whole new
    // picture. False, changing nothing, without pixels or for a size the resampler refuses.
    bool Resample(int32_t width, int32_t height);
    // Each pixel becomes the weighted mean of itself (0.2), its edge neighbours (0.15) and its
    // diagonal neighbours (0.05) inside the picture, rows from the top and each row from the left,
    // in place: the neighbours above and to the left enter softened. Bytes are truncated; alpha
    // is kept.
    void Soften();
    // Takes the picture in memory as the bitmap's pixels, the crop the whole picture.
    void SetPicture(QorPicture picture);
    // Unchecked: evaluation keeps every read inside the picture.
    void SetCrop(int32_t left, int32_t top, int32_t right, int32_t bottom);

    int32_t GetImageFormat() const { return format_; }
    const QorString& GetFileName() const { return fileName_; }
    const QorString& GetFolder() const { return folder_; }
    int32_t GetWidth() const { return picture_ != nullptr ? picture_->width : 0; }
    int32_t GetHeight() const { return picture_ != nullptr ? picture_->height : 0; }
    int32_t GetCropLeft() const { return left_; }
    int32_t GetCropTop() const { return top_; }
    int32_t GetCropRight() const { return right_; }
    int32_t GetCropBottom() const { return bottom_; }
    bool HasPixels() const { return picture_ != nullptr && !picture_->IsEmpty(); }
    // The pixels in memory; null without.
    std::shared_ptr<const QorPicture> GetPicture() const { return picture_; }

    // The data folder's "Image Maps" folder, with a closing '/'.
    static QorString GetImageMapsFolder();

private:
    int32_t format_ = 0;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
    std::shared_ptr<const QorPicture> picture_;
    QorString fileName_;
    QorString folder_;
};
