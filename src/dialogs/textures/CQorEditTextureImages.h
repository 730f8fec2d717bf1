#pragma once

#include "dialogs/textures/CQorEditTextureDialog.h"

#include <QString>

// "2D Bitmap": the file, its size, the crop frame drawn over a copy of the image, resampling and
// softening. Crop fields draw the preview again; the resample fields only keep their range.
class CQorEditTextureBitmap : public CQorEditTextureDialog {
    Q_OBJECT
public:
    static constexpr const char* kLoadFailed = "The image file could not be loaded.";
    static constexpr int32_t kMinResample = 16;
    static constexpr int32_t kMaxResample = 4096;

    CQorEditTextureBitmap(QorTextureDefinition* definition, QWidget* parent);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void AdjustRead(int32_t source) override;
    void ReloadFromDefinition() override;
    bool PreviewsAfter(int32_t source) const override;
    bool DrawDirect(CQorImagePreview& preview) override;

private:
    void OnLoad();

    QString fileName_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t crop_[4] = {};
    int32_t resample_[2] = {};
};

// "2D HDR Image" and "2D OpenEXR Image": the file, exposure and gamma, the light-probe switch,
// resampling and softening; the preview clamps the tone-mapped colours.
class CQorEditTextureHDR : public CQorEditTextureDialog {
    Q_OBJECT
public:
    CQorEditTextureHDR(QorTextureDefinition* definition, QWidget* parent);

protected:
    CQorEditTextureHDR(const QorTextureDialogTemplate& layout, QorTextureDefinition* definition, QWidget* parent);

    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void AdjustRead(int32_t source) override;
    void ReloadFromDefinition() override;
    QorTexturePreviewWorker::PixelFunction PreviewPixels(std::shared_ptr<const QorTextureDefinition> snapshot) override;

private:
    QString fileName_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t resample_[2] = {};
    uint8_t spherical_ = 0;
};

class CQorEditTextureEXR : public CQorEditTextureHDR {
    Q_OBJECT
public:
    CQorEditTextureEXR(QorTextureDefinition* definition, QWidget* parent);
};

// "2D Height Map": the dataset file and size; the preview in grey or false colour, a choice of
// the dialog alone.
class CQorEditTextureHeightMap : public CQorEditTextureDialog {
    Q_OBJECT
public:
    enum ColourMode : int32_t { kGrey = 0, kFalseColour = 1 };
    CQorEditTextureHeightMap(QorTextureDefinition* definition, QWidget* parent);

    int32_t GetColourMode() const { return colourMode_; }
    // The false colour of a height: violet-blue at 0 to red-orange at 1.
    static QorColor FalseColour(const QorColor& evaluated);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void ReloadFromDefinition() override;
    QorTexturePreviewWorker::PixelFunction PreviewPixels(std::shared_ptr<const QorTextureDefinition> snapshot) override;

private:
    QString fileName_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t colourMode_ = kGrey;
};

// "2D Movie": the file, the movie's size, frame count and rate, and the frame shown. The preview
// reads the playback frame into the working copy (published with it) and shows it scaled.
class CQorEditTextureMovie : public CQorEditTextureDialog {
    Q_OBJECT
public:
    static constexpr const char* kLoadFailed = "The movie file could not be loaded.";
    CQorEditTextureMovie(QorTextureDefinition* definition, QWidget* parent);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void ReloadFromDefinition() override;
    bool DrawDirect(CQorImagePreview& preview) override;

private:
    QString fileName_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t frameCount_ = 0;
    int32_t frameRate_ = 0;
};
