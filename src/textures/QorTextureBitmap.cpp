/*
 * Answers texture colours from a picture in memory, as a single pixel or as a weighted mean over a
 * window that wraps round the picture's edges. The picture is shared and never changed in place:
 * loading, resampling and softening put a new one in its stead, so a Duplicate can share the
 * pixels at the cost of a pointer. The crop holds inclusive pixel coordinates, and steps that may
 * change the picture's size set it back to the whole. Load and CopyFrom reach the pixels through
 * LoadImage and then apply the old crop only if the size still agrees.
 */
#include "textures/QorTextureBitmap.h"

#include "command/QorScriptContext.h"
#include "core/QorChunkTags.h"
#include "core/QorConfigRecords.h"
#include "platform/QorMemoryRoom.h"
#include "platform/QorPaths.h"
#include "textures/QorImageIO.h"
#include "textures/QorImageLoadFailure.h"
#include "textures/QorPictureCache.h"
#include "textures/QorResample.h"
#include "textures/QorTextureCommon.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// One byte of a pixel as QorColor::FromBGRA reads it, here where a window reads many.
inline float ByteColour(uint32_t shifted) {
    // Divides by 256, so a full byte of 255 gives 0.99609375 and not 1. The mask drops the higher
    // channels, so the caller only has to shift.
    return static_cast<float>((shifted & 0xFF) / 256.0);
}

// True modulo: any offset of the window lands inside the picture.
int32_t Wrap(int64_t index, int32_t size) {
    // The remainder takes the sign of the index in C++: -7 % 5 is -2, which becomes 3. The size
    // must not be 0, which EvaluateFiltered ensures by turning away empty pictures first.
    const int64_t r = index % size;
    return static_cast<int32_t>(r < 0 ? r + size : r);
}

// The part of pixel k that the window [low, high] covers along one axis.
double Coverage(double low, double high, int64_t k) {
    // The window [2.25, 4.5] covers 0.75 of pixel 2, all of pixel 3 and 0.5 of pixel 4, together
    // its width of 2.25. A window inside one pixel loses at both ends: [2.25, 2.5] leaves 0.75 -
    // 0.5 = 0.25 of pixel 2. A pixel outside the window would come out negative and gives 0.
    const double a = low - static_cast<double>(k);
    double c = a > 0.0 ? 1.0 - a : 1.0;
    const double b = high - static_cast<double>(k);
    if (b < 1.0)
        c -= 1.0 - b;
    return c < 0.0 ? 0.0 : c;
}

// Stored names may come from Windows-made scenes.
std::string Normalised(const QorString& path) {
    std::string text = path.ToStdString();
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

} // namespace

QorTextureBitmap::QorTextureBitmap(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {}

QorTextureBitmap::~QorTextureBitmap() = default;

// Goes back to the file instead of sharing the pixels, so a resampled or softened picture is not
// carried over; Duplicate is the copy that keeps it.
void QorTextureBitmap::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    const auto* bitmap = dynamic_cast<const QorTextureBitmap*>(&other);
    if (bitmap == nullptr || bitmap == this)
        return;
    const int32_t width = bitmap->GetWidth();
    const int32_t height = bitmap->GetHeight();
    LoadImage(bitmap->format_, bitmap->fileName_, bitmap->folder_);
    // LoadImage has just set the crop to the whole picture. The other's crop is put on only if the
    // file still gives the size that crop was made for.
    if (GetWidth() == width && GetHeight() == height)
        SetCrop(bitmap->left_, bitmap->top_, bitmap->right_, bitmap->bottom_);
}

QorTextureDefinition* QorTextureBitmap::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureBitmap(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// Touches no file and shares the pixels, which makes it cheap enough for
// QorTexture::EditDefinition to call for each edit. The fields are copied one by one, so a new
// member must be added here too or an edit would lose it.
QorTextureDefinition* QorTextureBitmap::Duplicate(QorTexture* owner) const {
    auto* copy = new QorTextureBitmap(owner);
    copy->CopyBaseFrom(owner, *this);
    copy->format_ = format_;
    copy->left_ = left_;
    copy->top_ = top_;
    copy->right_ = right_;
    copy->bottom_ = bottom_;
    copy->picture_ = picture_;
    copy->fileName_ = fileName_;
    copy->folder_ = folder_;
    return copy;
}

int32_t QorTextureBitmap::GetSaveSize(int flags) const {
    // The 36 bytes are the chunk header and seven 32-bit values: format, width, height and the
    // four crop edges.
    return QorTextureDefinition::GetSaveSize(flags) + fileName_.GetSaveSize(flags) + folder_.GetSaveSize(flags) + 36;
}

int QorTextureBitmap::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_BITMAP, QorTextureBitmap::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, format_);
    offset = fileName_.Save(buffer, offset);
    offset = folder_.Save(buffer, offset);
    // The picture's size is stored only so that Load can tell whether the crop after it still fits
    // the file found then.
    offset = QorChunk::WriteInt32(buffer, offset, GetWidth());
    offset = QorChunk::WriteInt32(buffer, offset, GetHeight());
    offset = QorChunk::WriteInt32(buffer, offset, left_);
    offset = QorChunk::WriteInt32(buffer, offset, top_);
    offset = QorChunk::WriteInt32(buffer, offset, right_);
    return QorChunk::WriteInt32(buffer, offset, bottom_);
}

int QorTextureBitmap::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_TEXTURE_BITMAP, header, chunk, next))
        return next;
    next = QorTextureDefinition::Load(chunk, next);
    int32_t format = 0;
    QorString fileName;
    QorString folder;
    // In the order Save writes them: width, height, left, top, right, bottom.
    int32_t stored[6] = {};
    next = QorChunk::ReadInt32(chunk, next, format);
    next = fileName.Load(chunk, next);
    next = folder.Load(chunk, next);
    for (int32_t& value : stored)
        next = QorChunk::ReadInt32(chunk, next, value);
    // One check for the whole run of reads, which relies on a failed offset being passed on from
    // read to read. Until here everything went into locals.
    if (next < 0)
        return QOR_LOAD_FAILED;

    // The whole chunk is read before the file is looked for, so a damaged chunk touches no file.
    if (FollowsFiles())
        LoadImage(format, fileName, folder);
    // An image file replaced by one of another size makes the stored edges meaningless, so the
    // crop that is already set stays.
    if (stored[0] == GetWidth() && stored[1] == GetHeight())
        SetCrop(stored[2], stored[3], stored[4], stored[5]);
    return header.end;
}

// Answers 1 for a word carried out or merely checked, 0 when no word matches and -1 on an error.
// Each branch reads its arguments before it asks ShouldExecute, so a checking pass consumes the
// same words as a real one.
int QorTextureBitmap::ScriptSet(QorScriptContext& context) {
    if (context.MatchOption("load")) {
        QorString fileName;
        if (!context.GetString(fileName, "Filename expected."))
            return -1;
        // Judged while parsing, so an unknown extension is refused even when the script is only
        // being checked.
        const int format = QorImageIO::GetFormatFromExtension(ExtractFileExtension(fileName));
        if (format == QorImageIO::FORMAT_UNKNOWN)
            return context.SetError("Unknown image type.");
        QorString folder;
        if (!context.IsAtEnd() && !context.GetString(folder, "Path expected."))
            return -1;
        // The outcome of LoadImage is not passed on: a file that cannot be read is reported there,
        // and the script goes on.
        if (context.ShouldExecute())
            LoadImage(format, fileName, folder);
        return 1;
    }
    if (context.MatchOption("crop")) {
        // The four edges are taken as they come, without a check against the picture. The
        // evaluations have to cope with a crop that reaches outside it or is reversed.
        int32_t crop[4] = {};
        for (int32_t& value : crop)
            if (!context.GetInt(value, QorScriptContext::kIntExpected))
                return -1;
        if (context.ShouldExecute())
            SetCrop(crop[0], crop[1], crop[2], crop[3]);
        return 1;
    }
    if (context.MatchOption("resample")) {
        int32_t width = 0;
        int32_t height = 0;
        if (!context.GetInt(width, QorScriptContext::kIntExpected) ||
            !context.GetInt(height, QorScriptContext::kIntExpected))
            return -1;
        if (context.ShouldExecute()) {
            // Without pixels or at a size the resampler refuses the word changes nothing, as ever; a
            // size it takes that still fails lacked the memory, and the word is refused with that.
            const bool possible = HasPixels() && QorPictureSizeAllowed(width, height);
            if (!Resample(width, height) && possible)
                return context.SetError(QorMemoryRoom::kNoMemory);
        }
        return 1;
    }
    if (context.MatchOption("soften")) {
        if (context.ShouldExecute())
            Soften();
        return 1;
    }
    return 0;
}

QorColor QorTextureBitmap::Evaluate(double u, double v) const {
    const QorPicture* picture = picture_.get();
    if (picture == nullptr || picture->IsEmpty())
        return QorTextureCommon::OpaqueBlack();
    // In double: an unchecked crop must not overflow.
    const double cropWidth = static_cast<double>(right_) - left_ + 1.0;
    const double cropHeight = static_cast<double>(bottom_) - top_ + 1.0;
    // In a crop from 10 to 19, u = 0.55 gives 10 + trunc(5.5) = 15. With a whole picture 100
    // pixels wide, u = 1 gives 100, one past the last column, which is why the index has to be
    // limited.
    const int32_t x = QorTextureCommon::LimitIndex(left_ + std::trunc(cropWidth * u), picture->width);
    const int32_t y = QorTextureCommon::LimitIndex(top_ + std::trunc(cropHeight * v), picture->height);
    return QorTextureCommon::PixelColour(picture->At(x, y));
}

QorColor QorTextureBitmap::EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples,
                                            bool acrossU, bool acrossV) const {
    const QorPicture* picture = picture_.get();
    if (picture == nullptr || picture->IsEmpty())
        return QorTextureCommon::OpaqueBlack();
    const int32_t width = picture->width;
    const int32_t height = picture->height;
    // The scale for the distances below is the picture's diagonal times the size, not the crop's:
    // 300 x 400 pixels at size 0.01 give 500 * 0.01 = 5.
    const double radius = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) * size;
    const double cropWidth = static_cast<double>(right_) - left_ + 1.0;
    const double cropHeight = static_cast<double>(bottom_) - top_ + 1.0;
    // The window reaches size times the crop's extent to either side of the point. It is not cut
    // off at the crop, so near an edge it also takes in pixels beyond it.
    const double x0 = left_ + cropWidth * (u - size);
    const double x1 = left_ + cropWidth * (u + size);
    const double y0 = top_ + cropHeight * (v - size);
    const double y1 = top_ + cropHeight * (v + size);
    // Far beyond any picture (or not a number): not a window to walk.
    constexpr double kFar = 1e15;
    // Written as a negated test so that NaN, which fails every comparison, also ends here. The
    // limit also keeps the casts to int64_t below within range.
    if (!(std::fabs(x0) < kFar && std::fabs(x1) < kFar && std::fabs(y0) < kFar && std::fabs(y1) < kFar))
        return Evaluate(u, v);
    // A true floor: the window of a large size starts where it should, also below -4.
    const double firstRow = std::floor(y0);
    const double lastRow = std::floor(y1);
    const double firstColumn = std::floor(x0);
    const double lastColumn = std::floor(x1);
    // A reversed crop or a negative size gives an empty window.
    if (lastRow < firstRow || lastColumn < firstColumn)
        return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Counted in double, as the product of two large extents could overflow an integer. The
    // columns and rows are inclusive at both ends, hence the + 1.
    const double window = (lastRow - firstRow + 1.0) * (lastColumn - firstColumn + 1.0);
    const double picturePixels = (static_cast<double>(width) + 1.0) * (static_cast<double>(height) + 1.0);
    // Since the window wraps, a huge one would walk the same pixels again and again for a single
    // colour. Beyond either limit the plain pixel at the point is the answer.
    if (window > kMaxFilterCover * picturePixels || window > static_cast<double>(kMaxFilterWindow))
        return Evaluate(u, v);

    const double centreX = (x0 + x1) / 2.0;
    const double centreY = (y0 + y1) / 2.0;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    double weightSum = 0.0;
    const auto firstJ = static_cast<int64_t>(firstColumn);
    // The modulo is needed only for the first column and row. After that the indices step by one
    // and return to 0 at the picture's edge, which spares a division per pixel.
    const int32_t firstWrappedColumn = Wrap(firstJ, width);
    int32_t wrappedRow = Wrap(static_cast<int64_t>(firstRow), height);
    for (auto i = static_cast<int64_t>(firstRow); i <= static_cast<int64_t>(lastRow); ++i) {
        const double cy = Coverage(y0, y1, i);
        const uint32_t* row = &picture->pixels[static_cast<size_t>(wrappedRow) * width];
        if (++wrappedRow == height)
            wrappedRow = 0;
        const double dy = std::fabs(static_cast<double>(i) + 0.5 - centreY);
        int32_t column = firstWrappedColumn;
        for (int64_t j = firstJ; j <= static_cast<int64_t>(lastColumn); ++j) {
            double weight = Coverage(x0, x1, j) * cy;
            // The distance is the sum of the horizontal and vertical parts, measured from the
            // pixel's centre, so r can pass 1 inside the window. With a radius of 5, a pixel 3
            // across and 4 down has r = 1.4, and type 2 gives it 1 - 1.96, a negative weight that
            // is set to 0 below.
            const double r = (std::fabs(static_cast<double>(j) + 0.5 - centreX) + dy) / radius;
            // The filter type shapes the fall-off from the centre; a type not listed weighs by
            // coverage alone. At r = 0.5 the factors are 0.75 for type 2, 0.9375 for type 3 and
            // about 0.43 for type 4.
            switch (filterType) {
            case 2:
                weight *= 1.0 - r * r;
                break;
            case 3:
                weight *= 1.0 - r * r * r * r;
                break;
            case 4:
                weight *= std::exp(-r * r / 0.3);
                break;
            default:
                break;
            }
            // Negative weights count as 0, and so does the NaN of a window of size 0.
            if (!(weight > 0.0))
                weight = 0.0;
            const uint32_t pixel = row[column];
            if (++column == width)
                column = 0;
            red += static_cast<float>(weight * ByteColour(pixel >> 16));
            green += static_cast<float>(weight * ByteColour(pixel >> 8));
            blue += static_cast<float>(weight * ByteColour(pixel));
            weightSum += weight;
        }
    }
    // Keeps the division defined when no pixel had any weight. The sums are then 0 as well, and
    // the answer is opaque black.
    if (weightSum < QorTextureCommon::kMinWeightSum)
        weightSum = QorTextureCommon::kMinWeightSum;
    return QorColor(static_cast<float>(red / weightSum), static_cast<float>(green / weightSum),
                    static_cast<float>(blue / weightSum), 1.0f);
}

// Takes on the new names and drops the old picture before looking for the file. A failed load
// therefore leaves no pixels but keeps the names, so that saving writes them and a later load can
// try again.
bool QorTextureBitmap::LoadImage(int32_t format, const QorString& fileName, const QorString& folder) {
    picture_.reset();
    format_ = format;
    fileName_ = fileName;
    folder_ = folder;

    const std::string name = Normalised(fileName);
    // A stored path that holds folders (an absolute Windows path among them) is also looked up by
    // its bare file name in the default folders.
    const size_t slash = name.rfind('/');
    const std::string bareName = slash != std::string::npos ? name.substr(slash + 1) : std::string();
    // The order decides which file wins. For "maps/wood.png" the given folder is tried first with
    // the full name, then each default folder with "maps/wood.png" and after it with "wood.png".
    std::vector<std::string> candidates = {QorTextureCommon::JoinPath(Normalised(folder), name)};
    std::vector<std::string> defaultFolders = {GetImageMapsFolder().ToStdString()};
    if (const QorImagePathList* paths = GetImagePathList())
        for (int32_t i = 0; i < paths->GetCount(); ++i)
            defaultFolders.push_back(Normalised(paths->GetAt(i)));
    for (const std::string& defaultFolder : defaultFolders) {
        candidates.push_back(QorTextureCommon::JoinPath(defaultFolder, name));
        if (!bareName.empty())
            candidates.push_back(QorTextureCommon::JoinPath(defaultFolder, bareName));
    }

    bool found = false;
    std::string tooLarge;
    if (!name.empty()) {
        for (const std::string& path : candidates) {
            QorPictureCache::Result<QorPicture> read = QorPictureCache::LoadStandard(path);
            if (read.outcome == QorPictureCache::Outcome::kRead) {
                picture_ = std::move(read.picture);
                found = true;
                break;
            }
            // Running out of memory on one candidate does not end the search, as a later one may
            // still be read. The first such path is remembered for the report.
            if (read.outcome == QorPictureCache::Outcome::kNoMemory && tooLarge.empty())
                tooLarge = path;
        }
    }
    SetCrop(0, 0, GetWidth() - 1, GetHeight() - 1);
    // Lack of memory is reported ahead of a plain failure, because a file was there and naming it
    // says more than a list of places searched. An empty name tries no path and ends in the other
    // report.
    if (!found && !tooLarge.empty())
        QorImageLoadFailure::ReportNoMemory("QorTextureBitmap", tooLarge);
    else if (!found)
        QorImageLoadFailure::Report("QorTextureBitmap", fileName, candidates);
    return found;
}

bool QorTextureBitmap::Resample(int32_t width, int32_t height) {
    if (!HasPixels())
        return false;
    // Works on a copy, since the present picture may be shared with a duplicate or still be read
    // by evaluations. If the resampler refuses, the copy is dropped and picture and crop stay as
    // they were.
    QorPicture picture = *picture_;
    if (!QorResample::Resample(picture, width, height))
        return false;
    picture_ = std::make_shared<const QorPicture>(std::move(picture));
    // The old edges counted pixels of the old size, so the crop returns to the whole picture.
    SetCrop(0, 0, GetWidth() - 1, GetHeight() - 1);
    return true;
}

void QorTextureBitmap::Soften() {
    if (!HasPixels())
        return;
    QorPicture picture = *picture_;
    const int32_t width = picture.width;
    const int32_t height = picture.height;
    // The weights 0.2, 0.15 and 0.05 as the whole numbers 4, 3 and 1: the same means, truncated
    // without rounding noise.
    static constexpr int32_t kWeights[3][3] = {{1, 3, 1}, {3, 4, 3}, {1, 3, 1}};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t sums[3] = {0, 0, 0};
            int32_t weightSum = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t ny = y + dy;
                    // Neighbours beyond the edge are left out, and their weight with them, so
                    // borders do not darken: the divisor is 20 inside, 15 along an edge and 11 in
                    // a corner.
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const int32_t weight = kWeights[dy + 1][dx + 1];
                    const uint32_t pixel = picture.At(nx, ny);
                    for (int channel = 0; channel < 3; ++channel)
                        sums[channel] += weight * static_cast<int32_t>((pixel >> (8 * channel)) & 0xFF);
                    weightSum += weight;
                }
            }
            uint32_t& pixel = picture.At(x, y);
            // Starts from the pixel's own top byte, so the alpha stays and only the three lower
            // channels are softened.
            uint32_t softened = pixel & 0xFF000000u;
            for (int channel = 0; channel < 3; ++channel)
                softened |= static_cast<uint32_t>(sums[channel] / weightSum) << (8 * channel);
            pixel = softened;
        }
    }
    // The size has not changed, so the crop is left alone here, unlike in Resample.
    picture_ = std::make_shared<const QorPicture>(std::move(picture));
}

// Both ends are inclusive: 0 to 99 covers 100 columns. Nothing is checked, so a right edge more
// than one below the left makes a negative width, which EvaluateFiltered answers with black.
void QorTextureBitmap::SetCrop(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

QorString QorTextureBitmap::GetImageMapsFolder() {
    return QorString(QorPaths::DataFolder() + "/Image Maps/");
}

// Replaces the pixels without a file. The format and the names stay as they were, and Save still
// writes them.
void QorTextureBitmap::SetPicture(QorPicture picture) {
    picture_ = std::make_shared<const QorPicture>(std::move(picture));
    SetCrop(0, 0, GetWidth() - 1, GetHeight() - 1);
}
