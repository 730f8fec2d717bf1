/*
 * Runs the editing dialogs for textures read from a file: bitmap, HDR, OpenEXR, height map and
 * movie. ReloadFromDefinition copies the file name and sizes from the working copy into members,
 * and ExchangeOwn carries those members to the controls and, where fields can be edited, back
 * again. AdjustRead bounds typed values and stores the crop or the spherical switch in the working
 * copy. Loading, resampling and softening go through ChangeWhole, whose callback alters the
 * definition it is handed and returns whether that worked. Bitmap and movie previews are painted
 * by DrawDirect; the others supply a function that computes one pixel at a time.
 */
#include "dialogs/textures/CQorEditTextureImages.h"

#include "core/QorControlExchange.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "scene/QorStructGlobal.h"
#include "textures/QorImageIO.h"
#include "textures/QorTextureBitmap.h"
#include "textures/QorTextureHDR.h"
#include "textures/QorTextureHeightMap.h"
#include "textures/QorTextureMovie.h"
#include "textures/QorVideoFile.h"
#include "platform/QorPrompts.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorImagePreview.h"

#include <QAbstractButton>
#include <QButtonGroup>

#include <algorithm>

namespace {

// An id has a meaning only within one dialog: 1468 is the left crop field of the bitmap dialog and
// a frame count in the movie dialog.
constexpr int32_t kFileName = 1310;
constexpr int32_t kWidth = 1739;
constexpr int32_t kImagesHeight = 1007;
constexpr int32_t kLoad = 1002;
constexpr int32_t kResample = 1737;
constexpr int32_t kSoften = 1738;
constexpr int32_t kResampleWidth = 1736;
constexpr int32_t kResampleHeight = 1735;
// Same order as crop_: left, top, right, bottom. ExchangeOwn pairs the two arrays by index, so
// they must be reordered together.
constexpr int32_t kCrop[4] = {1468, 1732, 1733, 1734};
constexpr int32_t kSpherical = 2549;
constexpr int32_t kGreyScale = 1880;
constexpr int32_t kColourMap = 1881;

// Falls back to an empty string when there is no global object, so callers need no check of their
// own.
std::string DefaultFolder(int32_t folder) {
    const QorStructGlobal* global = QorStructGlobal::Global();
    return global != nullptr ? global->GetDefaultFolder(folder).ToStdString() : std::string();
}

// Typed sizes end up between 16 and 4096: 8 becomes 16 and 5000 becomes 4096. The HDR dialogs use
// the same limits.
int32_t ClampResample(int32_t value) {
    return std::clamp(value, CQorEditTextureBitmap::kMinResample, CQorEditTextureBitmap::kMaxResample);
}

} // namespace

// ---- Bitmap

CQorEditTextureBitmap::CQorEditTextureBitmap(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kBitmap, definition, parent) {
    // Called last, and from the concrete class. A virtual call made during construction reaches
    // only overrides of the class whose constructor is running, so from a base constructor the
    // overrides below would be missed.
    Finish();
}

void CQorEditTextureBitmap::ReloadFromDefinition() {
    // The cast gives null both for a missing working copy and for another kind of texture; the
    // members then keep their earlier values.
    const auto* bitmap = dynamic_cast<const QorTextureBitmap*>(GetWorkingCopy());
    if (bitmap == nullptr)
        return;
    fileName_ = ToQString(bitmap->GetFileName());
    width_ = bitmap->GetWidth();
    height_ = bitmap->GetHeight();
    crop_[0] = bitmap->GetCropLeft();
    crop_[1] = bitmap->GetCropTop();
    crop_[2] = bitmap->GetCropRight();
    crop_[3] = bitmap->GetCropBottom();
    // The resample fields start at the image's own size, not clamped here: an image 8 pixels wide
    // shows 8 until AdjustRead raises it to 16.
    resample_[0] = width_;
    resample_[1] = height_;
}

void CQorEditTextureBitmap::ExchangeOwn(QorControlExchange& exchange) {
    // The name is for display only. It goes out to the control and is not read back; a new one
    // arrives through loading and ReloadFromDefinition.
    if (!exchange.IsReading())
        SetFieldText(kFileName, fileName_);
    exchange.ExchangeInt(kWidth, width_);
    exchange.ExchangeInt(kImagesHeight, height_);
    for (int i = 0; i < 4; ++i)
        exchange.ExchangeInt(kCrop[i], crop_[i]);
    exchange.ExchangeInt(kResampleWidth, resample_[0]);
    exchange.ExchangeInt(kResampleHeight, resample_[1]);
}

// Crop edges are inclusive pixel indexes, so the largest valid end is the size minus one. The
// references alias crop_, so each correction lands in the member that the fields show.
void CQorEditTextureBitmap::AdjustRead(int32_t) {
    int32_t& startX = crop_[0];
    int32_t& startY = crop_[1];
    int32_t& endX = crop_[2];
    int32_t& endY = crop_[3];
    startX = std::max(startX, 0);
    startY = std::max(startY, 0);
    if (endX >= width_)
        endX = width_ - 1;
    if (endY >= height_)
        endY = height_ - 1;
    // An end before its start resets that axis to the full image. With width_ 200, a start of 250
    // and an end of 300, the end is first cut to 199, which lies before 250, so the result is 0 to
    // 199. A negative end goes the same way, because the start is at least 0 by now. The other
    // axis is left alone.
    if (endX < startX) {
        startX = 0;
        endX = width_ - 1;
    }
    if (endY < startY) {
        startY = 0;
        endY = height_ - 1;
    }
    resample_[0] = ClampResample(resample_[0]);
    resample_[1] = ClampResample(resample_[1]);
    // With a size of 0, the steps above leave that axis ending at -1 and the resample sizes at 16
    // or more. This has to follow the clamping, which would raise the zeros to 16 again.
    if (width_ == 0 || height_ == 0) {
        std::fill(std::begin(crop_), std::end(crop_), 0);
        resample_[0] = resample_[1] = 0;
    }
    // Stored after all corrections, so the working copy gets the same crop that the fields show.
    if (auto* bitmap = dynamic_cast<QorTextureBitmap*>(GetWorkingCopy()))
        bitmap->SetCrop(startX, startY, endX, endY);
}

bool CQorEditTextureBitmap::PreviewsAfter(int32_t source) const {
    return std::find(std::begin(kCrop), std::end(kCrop), source) != std::end(kCrop);
}

bool CQorEditTextureBitmap::DrawDirect(CQorImagePreview& preview) {
    const auto* bitmap = dynamic_cast<const QorTextureBitmap*>(GetWorkingCopy());
    const std::shared_ptr<const QorPicture> picture = bitmap != nullptr ? bitmap->GetPicture() : nullptr;
    // Both sizes are divisors below, so a zero must leave here. The result is true even when there
    // is nothing to draw.
    if (picture == nullptr || picture->IsEmpty() || width_ <= 0 || height_ <= 0)
        return true;
    preview.CopyScaled(reinterpret_cast<const uint8_t*>(picture->pixels.data()), picture->width, picture->height);
    const int w = preview.GetBufferWidth();
    const int h = preview.GetBufferHeight();
    // Scales the crop from image pixels to preview pixels with integer division. For an image 400
    // wide in a buffer 200 wide, a left edge of 100 gives 50 and a right edge of 399 gives 199.
    // The min calls keep the far lines inside the buffer.
    const int left = crop_[0] * w / width_;
    const int top = crop_[1] * h / height_;
    const int right = std::min(crop_[2] * w / width_, w - 1);
    const int bottom = std::min(crop_[3] * h / height_, h - 1);
    const QorColor white(1.0f, 1.0f, 1.0f, 1.0f);
    preview.DrawLine(left, top, right, top, white);
    preview.DrawLine(left, bottom, right, bottom, white);
    preview.DrawLine(left, top, left, bottom, white);
    preview.DrawLine(right, top, right, bottom, white);
    return true;
}

bool CQorEditTextureBitmap::OnControl(int32_t id) {
    if (id == kLoad) {
        OnLoad();
        return true;
    }
    if (id == kResample || id == kSoften) {
        // The sizes typed for it alone: every other field may show a value set elsewhere since.
        ReadField(kResampleWidth);
        ReadField(kResampleHeight);
        // The callback gets clamped copies, while resample_ keeps the numbers as they were read.
        const int32_t width = ClampResample(resample_[0]);
        const int32_t height = ClampResample(resample_[1]);
        const bool changed = ChangeWhole(
            [id, width, height](QorTextureDefinition& definition) {
                auto& bitmap = static_cast<QorTextureBitmap&>(definition);
                if (id == kSoften) {
                    bitmap.Soften();
                    // HasPixels serves as the result of softening, so with no image loaded it
                    // counts as no change and Mark is skipped.
                    return bitmap.HasPixels();
                }
                return bitmap.Resample(width, height);
            },
            nullptr);
        if (changed)
            Mark();
        return true;
    }
    return false;
}

void CQorEditTextureBitmap::OnLoad() {
    const auto& files = QorTextureDialogTemplates::kBitmapFiles;
    std::string folder;
    std::string name;
    if (!ChooseFile(files.extension, files.filter, DefaultFolder(QorStructGlobal::kFolderImageMaps), folder, name))
        return;
    // The last dot decides: "rock.old.png" is taken as "png". A name without a dot gets format 0
    // and is dropped below.
    const size_t dot = name.find_last_of('.');
    const int32_t format = dot == std::string::npos ? 0 : QorImageIO::GetFormatFromExtension(name.substr(dot + 1));
    // A file of no known kind is passed over.
    if (format == 0)
        return;
    // The callback holds format, name and folder by reference, so it must run before this method
    // returns.
    const bool loaded = ChangeWhole(
        [&](QorTextureDefinition& definition) {
            return static_cast<QorTextureBitmap&>(definition)
                .LoadImage(format, QorString(name.c_str()), QorString(folder.c_str()));
        },
        // The texture says which file it could not read, and why, in the status bar.
        nullptr);
    if (loaded)
        Mark();
}

// ---- HDR and OpenEXR

CQorEditTextureHDR::CQorEditTextureHDR(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureHDR(QorTextureDialogTemplates::kHDR, definition, parent) {
    Finish();
}

// Leaves Finish to the public constructors. Otherwise it would run twice for an EXR dialog, the
// first time before that class's own constructor body.
CQorEditTextureHDR::CQorEditTextureHDR(const QorTextureDialogTemplate& layout, QorTextureDefinition* definition,
                                       QWidget* parent)
    : CQorEditTextureDialog(layout, definition, parent) {}

CQorEditTextureEXR::CQorEditTextureEXR(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureHDR(QorTextureDialogTemplates::kEXR, definition, parent) {
    Finish();
}

void CQorEditTextureHDR::ReloadFromDefinition() {
    const auto* hdr = dynamic_cast<const QorTextureHDR*>(GetWorkingCopy());
    if (hdr == nullptr)
        return;
    fileName_ = ToQString(hdr->GetFileName());
    width_ = hdr->GetWidth();
    height_ = hdr->GetHeight();
    resample_[0] = width_;
    resample_[1] = height_;
    // Apart from the sizes and resample fields, this is the one value here that ExchangeOwn can
    // also read from a control; AdjustRead then writes it back to the working copy.
    spherical_ = hdr->spherical;
}

void CQorEditTextureHDR::ExchangeOwn(QorControlExchange& exchange) {
    if (!exchange.IsReading())
        SetFieldText(kFileName, fileName_);
    exchange.ExchangeInt(kWidth, width_);
    exchange.ExchangeInt(kImagesHeight, height_);
    exchange.ExchangeInt(kResampleWidth, resample_[0]);
    exchange.ExchangeInt(kResampleHeight, resample_[1]);
    exchange.ExchangeBool(kSpherical, spherical_);
}

void CQorEditTextureHDR::AdjustRead(int32_t) {
    // The switch goes straight into the working copy, while the resample sizes stay in the dialog
    // until the resample button uses them.
    if (auto* hdr = dynamic_cast<QorTextureHDR*>(GetWorkingCopy()))
        hdr->spherical = spherical_;
    resample_[0] = ClampResample(resample_[0]);
    resample_[1] = ClampResample(resample_[1]);
}

QorTexturePreviewWorker::PixelFunction
CQorEditTextureHDR::PreviewPixels(std::shared_ptr<const QorTextureDefinition> snapshot) {
    // Capturing the shared pointer by value keeps the snapshot alive for as long as the function
    // exists, whatever happens to the working copy meanwhile.
    return [snapshot](int32_t x, int32_t y, int32_t w, int32_t h) {
        // The casts avoid integer division, which would give 0 for every x below w. With w 200, x
        // 100 maps to 0.5.
        QorColor colour = snapshot->Evaluate(static_cast<double>(x) / w, static_cast<double>(y) / h);
        // Components can exceed 1, so they are bounded before packing: 3.5 becomes 1. Alpha is
        // left as evaluated.
        colour.r = std::clamp(colour.r, 0.0f, 1.0f);
        colour.g = std::clamp(colour.g, 0.0f, 1.0f);
        colour.b = std::clamp(colour.b, 0.0f, 1.0f);
        return colour.ToARGB();
    };
}

bool CQorEditTextureHDR::OnControl(int32_t id) {
    if (id == kLoad) {
        // Both dialogs share this method, so the layout's template id selects the file filter and
        // starting folder.
        const bool exr = GetTemplate().templateId == QorTextureDialogTemplates::kEXR.templateId;
        const auto& files = exr ? QorTextureDialogTemplates::kEXRFiles : QorTextureDialogTemplates::kHDRFiles;
        std::string folder;
        std::string name;
        if (!ChooseFile(files.extension, files.filter,
                        DefaultFolder(exr ? QorStructGlobal::kFolderExr : QorStructGlobal::kFolderHdr), folder, name))
            return true;
        ChangeWhole(
            [&](QorTextureDefinition& definition) {
                auto& hdr = static_cast<QorTextureHDR&>(definition);
                // Both tests must pass: a load that reports success but leaves no pixels counts as
                // failed.
                return hdr.LoadImage(QorString(name.c_str()), QorString(folder.c_str())) && hdr.HasPixels();
            },
            // The texture says which file it could not read, and why, in the status bar.
            nullptr);
        return true;
    }
    if (id == kResample || id == kSoften) {
        // The sizes typed for it alone: every other field may show a value set elsewhere since.
        ReadField(kResampleWidth);
        ReadField(kResampleHeight);
        const int32_t width = ClampResample(resample_[0]);
        const int32_t height = ClampResample(resample_[1]);
        ChangeWhole(
            [id, width, height](QorTextureDefinition& definition) {
                auto& hdr = static_cast<QorTextureHDR&>(definition);
                if (id == kSoften) {
                    hdr.Soften();
                    return hdr.HasPixels();
                }
                return hdr.Resample(width, height);
            },
            nullptr);
        return true;
    }
    return false;
}

// ---- Height map

CQorEditTextureHeightMap::CQorEditTextureHeightMap(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kHeightMap, definition, parent) {
    Finish();
}

// Only the red component drives the colour. At 0 the hue is 260 with saturation 0.6 and value 0.4;
// at 0.5 it is 140, 0.8 and 0.7; at 1 it is 20, 1 and 1. The input is not clamped, and alpha is
// not set here.
QorColor CQorEditTextureHeightMap::FalseColour(const QorColor& evaluated) {
    const float r = evaluated.r;
    QorColor colour = evaluated;
    colour.SetFromHSV(260.0f - 240.0f * r, 0.6f + 0.4f * r, 0.4f + 0.6f * r);
    return colour;
}

// colourMode_ is not touched, so the chosen view survives a reload.
void CQorEditTextureHeightMap::ReloadFromDefinition() {
    const auto* map = dynamic_cast<const QorTextureHeightMap*>(GetWorkingCopy());
    if (map == nullptr)
        return;
    fileName_ = ToQString(map->GetFileName());
    width_ = map->GetWidth();
    height_ = map->GetHeight();
}

void CQorEditTextureHeightMap::ExchangeOwn(QorControlExchange& exchange) {
    // No field here can be edited, so a reading pass has nothing to take.
    if (exchange.IsReading())
        return;
    SetFieldText(kFileName, fileName_);
    exchange.ExchangeInt(kWidth, width_);
    exchange.ExchangeInt(kImagesHeight, height_);
    // The ColourMode values double as button ids in radio group 0, so the enum and the layout must
    // agree.
    if (QButtonGroup* group = GetRadioGroup(0))
        if (QAbstractButton* button = group->button(colourMode_))
            button->setChecked(true);
}

QorTexturePreviewWorker::PixelFunction
CQorEditTextureHeightMap::PreviewPixels(std::shared_ptr<const QorTextureDefinition> snapshot) {
    // Copied now so that the returned function reads no dialog member; switching the mode later
    // does not alter a preview already being computed.
    const bool falseColour = colourMode_ == kFalseColour;
    return [snapshot, falseColour](int32_t x, int32_t y, int32_t w, int32_t h) {
        const QorColor colour = snapshot->Evaluate(static_cast<double>(x) / w, static_cast<double>(y) / h);
        return (falseColour ? FalseColour(colour) : colour).ToARGB();
    };
}

bool CQorEditTextureHeightMap::OnControl(int32_t id) {
    if (id == kGreyScale || id == kColourMap) {
        // A way of looking only: nothing recorded, nothing stored.
        colourMode_ = id == kColourMap ? kFalseColour : kGrey;
        // Writes the new mode out to the radio buttons through ExchangeOwn before the preview is
        // computed again.
        Exchange(false);
        UpdatePreview();
        return true;
    }
    if (id == kLoad) {
        const auto& files = QorTextureDialogTemplates::kHeightMapFiles;
        std::string folder;
        std::string name;
        if (!ChooseFile(files.extension, files.filter, DefaultFolder(QorStructGlobal::kFolderImageMaps), folder, name))
            return true;
        // The parts are joined with no separator added, so the folder has to end in one.
        const std::string path = folder + name;
        ChangeWhole(
            [&](QorTextureDefinition& definition) {
                return static_cast<QorTextureHeightMap&>(definition).LoadHeights(QorString(path.c_str()), QorString());
            },
            CQorEditTextureBitmap::kLoadFailed);
        return true;
    }
    return false;
}

// ---- Movie

CQorEditTextureMovie::CQorEditTextureMovie(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kMovie, definition, parent) {
    Finish();
}

void CQorEditTextureMovie::ReloadFromDefinition() {
    const auto* movie = dynamic_cast<const QorTextureMovie*>(GetWorkingCopy());
    if (movie == nullptr)
        return;
    fileName_ = ToQString(movie->GetFileName());
    // Without movie information the size, frame count and rate all show 0 instead of values from
    // an earlier movie.
    const QorMovieInfo* info = movie->GetMovieInfo();
    width_ = info != nullptr ? info->width : 0;
    height_ = info != nullptr ? info->height : 0;
    frameCount_ = info != nullptr ? info->frameCount : 0;
    // Whole frames per second, cut toward zero.
    frameRate_ = info != nullptr ? static_cast<int32_t>(info->frameRate) : 0;
}

void CQorEditTextureMovie::ExchangeOwn(QorControlExchange& exchange) {
    if (exchange.IsReading())
        return;
    SetFieldText(kFileName, fileName_);
    exchange.ExchangeInt(kWidth, width_);
    exchange.ExchangeInt(kImagesHeight, height_);
    // The same frame count fills two controls.
    exchange.ExchangeInt(2706, frameCount_);
    exchange.ExchangeInt(1468, frameCount_);
    exchange.ExchangeInt(1851, frameRate_);
}

bool CQorEditTextureMovie::DrawDirect(CQorImagePreview& preview) {
    auto* movie = dynamic_cast<QorTextureMovie*>(GetWorkingCopy());
    if (movie == nullptr)
        return true;
    // The engine reads a frame only when the panel asks for it; the texture shows it from now on.
    movie->SelectFrame(movie->playbackFrame);
    // Selecting a frame changes the working copy, so a draw here also publishes and marks. Publish
    // must follow SelectFrame, or the published state would lack the new frame.
    Publish();
    Mark();
    // Holding the shared pointer keeps the frame's pixels alive while they are copied.
    const std::shared_ptr<const QorPicture> frame = movie->GetFrame();
    if (frame != nullptr && !frame->IsEmpty() && movie->GetMovieInfo() != nullptr)
        preview.CopyScaled(reinterpret_cast<const uint8_t*>(frame->pixels.data()), frame->width, frame->height);
    return true;
}

bool CQorEditTextureMovie::OnControl(int32_t id) {
    if (id != kLoad)
        return false;
    const auto& files = QorTextureDialogTemplates::kMovieFiles;
    std::string folder;
    std::string name;
    if (!ChooseFile(files.extension, files.filter, DefaultFolder(QorStructGlobal::kFolderImageMaps), folder, name))
        return true;
    const bool loaded = ChangeWhole(
        [&](QorTextureDefinition& definition) {
            return static_cast<QorTextureMovie&>(definition)
                .OpenMovie(QorString(name.c_str()), QorString(folder.c_str()));
        },
        nullptr);
    // ChangeWhole is given no message, so the failure is reported here.
    if (!loaded)
        QorPrompt::MessageBox(kLoadFailed, "", QorPromptButtons::kOk, QorPromptIcon::kError);
    return true;
}
