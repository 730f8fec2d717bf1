/*
 * Turns a high-range picture file into texture colours and keeps that picture through copying,
 * saving, loading and script edits. LoadImage searches a list of candidate files and fills a
 * shared, constant pixel array. Evaluate and EvaluateFiltered look pixels up in it, bend u for a
 * spherical picture and apply ToneMap last, to the linear result. Resample and Soften build a new
 * array and swap the pointer, so a duplicate that shares the old array keeps its picture. Exposure
 * and gamma are also animation tracks that point at this object's fields, so they are bound again
 * after a copy or a load.
 */
#include "textures/QorTextureHDR.h"

#include "command/QorScriptContext.h"
#include "core/QorChunk.h"
#include "core/QorConfigRecords.h"
#include "platform/QorMemoryRoom.h"
#include "platform/QorPaths.h"
#include "scene/QorStructGlobal.h"
#include "textures/QorImageAreaFilter.h"
#include "textures/QorImageIO.h"
#include "textures/QorImageLoadFailure.h"
#include "textures/QorPictureCache.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureScript.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Least divisor for the average in Resample. The coverages of one destination pixel add up to
// about 1, so this floor only guards the division against a sum near 0.
constexpr double kMinResampleWeight = 0.01;
// The file name and path strings aside: the 8-byte header and 25 bytes of fields.
constexpr int32_t kHDRFixedBytes = 33;
constexpr const char* kInvalidSize = "Invalid size value.";

// Coverage of a source cell [a0, a1] (destination units, relative to the destination cell).
double CellCoverage(double a0, double a1) {
    // Starts from full cover of the unit cell [0, 1] and takes away the part before a0 and the
    // part after a1. For [-0.5, 0.25] nothing is lost on the left and 0.75 on the right, which
    // leaves 0.25.
    double c = 1.0;
    if (a0 > 0.0)
        c -= a0;
    if (a1 < 1.0)
        c -= 1.0 - a1;
    // A source cell wholly outside loses more than 1: [1.2, 1.7] gives 1 - 1.2 = -0.2. That must
    // count as 0, or it would subtract colour from the average.
    return c < 0.0 ? 0.0 : c;
}

} // namespace

QorTextureHDR::QorTextureHDR(QorTexture* owner)
    : QorTextureHDR(owner, kTypeId, QOR_CHUNK_TEXTURE_HDR, QorImageIO::FORMAT_HDR,
                    QorStructGlobal::GetDefaultFolderName(QorStructGlobal::kFolderHdr), "Path expected.") {}

// Both picture types end up here and differ by the values they pass. The folder name and the
// message are kept as bare pointers, so the strings must outlive the object.
QorTextureHDR::QorTextureHDR(QorTexture* owner, int32_t typeId, uint16_t chunkTag, int imageFormat,
                             const char* folderName, const char* pathExpected)
    : QorTextureDefinition(owner, typeId), chunkTag_(chunkTag), imageFormat_(imageFormat), folderName_(folderName),
      pathExpected_(pathExpected) {
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureHDR::~QorTextureHDR() = default;

// The entries point at this object's own exposure and gamma. Each object has to bind its own list,
// because a list taken from another object would tie the tracks to that object's fields.
QorTextureTrackList QorTextureHDR::Tracks() {
    QorTextureTrackList tracks;
    // With the panel's edit and glider ids.
    tracks.push_back({"Exposure", QorController::kTypeDouble, &exposure, 0.0, 100.0, 1.0, 2546, 1770});
    tracks.push_back({"Gamma Correction", QorController::kTypeDouble, &gamma, 0.0, 10.0, 1.0, 2547, 2548});
    return tracks;
}

void QorTextureHDR::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* image = dynamic_cast<const QorTextureHDR*>(&other);
    // The cast alone is not enough: an OpenEXR texture is also a QorTextureHDR, and its file name
    // would be handed to the wrong reader. Only an object of the same type id passes its picture
    // and settings on.
    if (image == nullptr || image == this || image->GetTypeId() != GetTypeId())
        return;
    exposure = image->exposure;
    gamma = image->gamma;
    spherical = image->spherical;
    LoadImage(image->fileName_, image->path_);
}

QorTextureDefinition* QorTextureHDR::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureHDR(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

QorTextureDefinition* QorTextureHDR::Duplicate(QorTexture* owner) const {
    // The OpenEXR type has no Duplicate of its own, so the class is chosen here by type id. A
    // further derived type would need its own branch or override.
    QorTextureHDR* copy = GetTypeId() == QorTextureEXR::kTypeId ? new QorTextureEXR(owner) : new QorTextureHDR(owner);
    // CopyFrom would end in LoadImage and go back to the files, so only the base part is copied
    // this way and the remaining fields follow one by one.
    copy->CopyBaseFrom(owner, *this);
    QorTextureTracks::Bind(copy->GetAnimatable(), copy->Tracks());
    copy->exposure = exposure;
    copy->gamma = gamma;
    copy->spherical = spherical;
    // Both objects now hold the same array. This works because edits replace pixels_ and do not
    // write into the array it points to.
    copy->pixels_ = pixels_;
    copy->fileName_ = fileName_;
    copy->path_ = path_;
    return copy;
}

int32_t QorTextureHDR::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + fileName_.GetSaveSize(flags) + path_.GetSaveSize(flags) +
           kHDRFixedBytes;
}

int QorTextureHDR::Save(uint8_t* buffer, int offset) const {
    // The size is asked of this class by name, not through the virtual call, so the length in the
    // header matches the fields written below even if a derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, chunkTag_, QorTextureHDR::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = fileName_.Save(buffer, offset);
    offset = path_.Save(buffer, offset);
    // Without pixels both sizes are written as 0. The order from here on must stay the same as in
    // Load.
    offset = QorChunk::WriteInt32(buffer, offset, GetWidth());
    offset = QorChunk::WriteInt32(buffer, offset, GetHeight());
    offset = QorChunk::WriteDouble(buffer, offset, exposure);
    offset = QorChunk::WriteDouble(buffer, offset, gamma);
    return QorChunk::WriteUInt8(buffer, offset, spherical);
}

int QorTextureHDR::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, chunkTag_, header, chunk, next))
        return next;
    next = QorTextureDefinition::Load(chunk, next);
    // Everything is read into locals first, so that this class's own fields change only after the
    // last read has succeeded.
    QorString fileName;
    QorString path;
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    double newExposure = 0.0;
    double newGamma = 0.0;
    uint8_t newSpherical = 0;
    next = fileName.Load(chunk, next);
    next = path.Load(chunk, next);
    // The stored size is read just to move past it; the width and height in use come from the
    // picture itself.
    next = QorChunk::ReadInt32(chunk, next, storedWidth);
    next = QorChunk::ReadInt32(chunk, next, storedHeight);
    next = QorChunk::ReadDouble(chunk, next, newExposure);
    next = QorChunk::ReadDouble(chunk, next, newGamma);
    next = QorChunk::ReadUInt8(chunk, next, newSpherical);
    // One test covers the whole chain of reads, which relies on a failed read leaving the offset
    // negative through the reads after it.
    if (next < 0)
        return QOR_LOAD_FAILED;
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    // The whole chunk is read before the file is looked for, so a damaged chunk touches no file.
    exposure = newExposure;
    gamma = newGamma;
    // Any nonzero byte becomes 1, so the field holds only 0 or 1 after a load.
    spherical = newSpherical != 0 ? 1 : 0;
    if (FollowsFiles())
        LoadImage(fileName, path);
    // Returns the end given by the header and not the last read position, so the caller continues
    // at the next chunk whatever this one holds after the known fields.
    return header.end;
}

int QorTextureHDR::ScriptSet(QorScriptContext& context) {
    if (context.MatchOption("load")) {
        QorString fileName;
        if (!context.GetString(fileName, "Filename expected."))
            return -1;
        QorString path;
        // The path is optional: when the command ends after the file name, it stays empty and the
        // name is first tried exactly as written.
        if (!context.IsAtEnd() && !context.GetString(path, pathExpected_))
            return -1;
        // The arguments are consumed in either case, but the files are touched only when the
        // command is really carried out.
        if (context.ShouldExecute())
            LoadImage(fileName, path);
        return 1;
    }
    if (context.MatchOption("exposure"))
        return QorTextureScript::SetFloat(context, exposure);
    if (context.MatchOption("gamma"))
        return QorTextureScript::SetFloat(context, gamma);
    if (context.MatchOption("spherical"))
        return QorTextureScript::SetBool(context, spherical);
    if (context.MatchOption("resample")) {
        int32_t width = 0;
        int32_t height = 0;
        if (!context.GetInt(width, QorScriptContext::kIntExpected) ||
            !context.GetInt(height, QorScriptContext::kIntExpected))
            return -1;
        // The picture keeps at least one pixel.
        if (width < 1 || height < 1)
            return context.SetError(kInvalidSize);
        // The size test above also applies when the command is only checked. From here on, a
        // missing picture or a size over the limit passes without an error; a lack of memory is
        // reported.
        if (context.ShouldExecute()) {
            // A size the resampler takes that still fails lacked the memory: the word says so.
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

double QorTextureHDR::CorrectU(double u, double v) const {
    if (spherical == 0)
        return u;
    // The distance from the middle row, 0 at v = 0.5 and 1 at the top and bottom edges. The cap
    // keeps the cosine below above 0, so a v beyond the edges cannot mirror the row.
    const double a = std::min(2.0 * std::fabs(0.5 - v), 0.9999999);
    // Narrows the row around u = 0.5 by the cosine of its latitude. At v = 0.25 the factor is
    // cos(45°), about 0.707, so u = 1 reads the picture at about 0.854.
    return std::cos(a * std::numbers::pi / 2.0) * (u - 0.5) + 0.5;
}

QorColor QorTextureHDR::ToneMap(float red, float green, float blue, float alpha) const {
    const auto factor = static_cast<float>(exposure);
    // A gamma of 0 has no inverse; it counts as no correction.
    const float inverse = gamma > 0.0 ? static_cast<float>(1.0 / gamma) : 1.0f;
    // A negative channel (possible in OpenEXR) has no real power; it counts as 0.
    auto map = [&](float c) { return std::pow(factor * std::max(c, 0.0f), inverse); };
    // With exposure 2 and gamma 2 a channel of 0.125 becomes 0.25 and then 0.5. Alpha is passed
    // through without exposure or gamma.
    return QorColor(map(red), map(green), map(blue), alpha);
}

QorColor QorTextureHDR::Evaluate(double u, double v) const {
    const QorHdrPicture* picture = pixels_.get();
    if (picture == nullptr || picture->IsEmpty())
        return QorTextureCommon::OpaqueBlack();
    u = CorrectU(u, v);
    // u = 0.5 in a picture 4 wide gives column 2. u = 1 gives 4, one past the last column, which
    // is why the result goes through LimitIndex.
    const int32_t x = QorTextureCommon::LimitIndex(std::trunc(u * picture->width), picture->width);
    const int32_t y = QorTextureCommon::LimitIndex(std::trunc(v * picture->height), picture->height);
    const float* p = picture->At(x, y);
    return ToneMap(p[0], p[1], p[2], p[3]);
}

QorColor QorTextureHDR::EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples,
                                         bool acrossU, bool acrossV) const {
    const QorHdrPicture* picture = pixels_.get();
    if (picture == nullptr || picture->IsEmpty())
        return QorTextureCommon::OpaqueBlack();
    // Kept apart from u, because the fallback below calls Evaluate, which corrects u itself;
    // handing it the corrected value would bend it twice.
    const double corrected = CorrectU(u, v);
    float sums[3] = {0.0f, 0.0f, 0.0f};
    double weightSum = 0.0;
    const bool walked =
        QorImageAreaFilter::Walk(picture->width, picture->height, corrected, v, filterType, size,
                                 QorImageAreaFilter::Bounds::kTruncate, [&](int32_t i, int32_t j, double weight) {
                                     const float* p = picture->At(i, j);
                                     for (int c = 0; c < 3; ++c)
                                         sums[c] += static_cast<float>(weight * p[c]);
                                     weightSum += weight;
                                 });
    if (!walked)
        return Evaluate(u, v);
    // Keeps the division below away from 0 when the visited pixels carry almost no weight.
    if (weightSum < QorTextureCommon::kMinWeightSum)
        weightSum = QorTextureCommon::kMinWeightSum;
    // The average is taken over linear values and mapped afterwards. With gamma 2, the pixels 0
    // and 1 average to 0.5 and map to about 0.707; mapping them first would give 0.5.
    return ToneMap(static_cast<float>(sums[0] / weightSum), static_cast<float>(sums[1] / weightSum),
                   static_cast<float>(sums[2] / weightSum), 1.0f);
}

bool QorTextureHDR::LoadImage(const QorString& fileName, const QorString& path) {
    // The old picture is let go before the search, so a failed load leaves the texture without
    // pixels and Evaluate returns opaque black.
    pixels_.reset();
    const std::string name = fileName.ToStdString();
    // The path and the name are joined here without a separator, so the path must bring its own
    // trailing slash. The folder candidates go through JoinPath instead.
    std::vector<std::string> candidates = {
        path.ToStdString() + name, QorTextureCommon::JoinPath(QorPaths::DataFolder() + "/" + folderName_, name)};
    if (const QorImagePathList* paths = GetImagePathList())
        for (int32_t i = 0; i < paths->GetCount(); ++i)
            candidates.push_back(QorTextureCommon::JoinPath(paths->GetAt(i).ToStdString(), name));
    std::string tooLarge;
    if (!name.empty()) {
        for (const std::string& candidate : candidates) {
            QorPictureCache::Result<QorHdrPicture> read = QorPictureCache::LoadHdr(candidate, imageFormat_);
            if (read.outcome == QorPictureCache::Outcome::kRead) {
                pixels_ = std::move(read.picture);
                fileName_ = fileName;
                path_ = path;
                return true;
            }
            // Running out of memory does not end the search, since a later folder may hold a
            // smaller file of the same name. The first such file is remembered for the message.
            if (read.outcome == QorPictureCache::Outcome::kNoMemory && tooLarge.empty())
                tooLarge = candidate;
        }
    }
    fileName_ = QorString();
    path_ = QorString();
    const char* sender = GetTypeId() == QorTextureEXR::kTypeId ? "QorTextureEXR" : "QorTextureHDR";
    // The memory message takes precedence over the general one, because a file was found but could
    // not be held.
    if (!tooLarge.empty())
        QorImageLoadFailure::ReportNoMemory(sender, tooLarge);
    else
        QorImageLoadFailure::Report(sender, fileName, candidates);
    return false;
}

bool QorTextureHDR::Resample(int32_t newWidth, int32_t newHeight) {
    const std::shared_ptr<const QorHdrPicture> source = pixels_;
    if (source == nullptr || source->IsEmpty() || newWidth < 1 || newHeight < 1)
        return false;
    QorHdrPicture target;
    if (!target.Allocate(newWidth, newHeight))
        return false;
    const int64_t w = source->width;
    const int64_t h = source->height;
    const double scaleX = static_cast<double>(newWidth) / static_cast<double>(w);
    const double scaleY = static_cast<double>(newHeight) / static_cast<double>(h);
    for (int32_t y = 0; y < newHeight; ++y) {
        // The products are formed in 64 bits, as w and h are int64_t, so large pictures do not
        // overflow here.
        const int64_t firstRow = y * h / newHeight;
        // When the border falls exactly between two source rows, this names one row too many: 4
        // rows to 2 gives rows 0 to 2 for y = 0. Row 2 has coverage 0, so it adds nothing.
        const int64_t lastRow = std::min((y + 1) * h / newHeight, h - 1);
        for (int32_t x = 0; x < newWidth; ++x) {
            const int64_t firstColumn = x * w / newWidth;
            const int64_t lastColumn = std::min((x + 1) * w / newWidth, w - 1);
            double sums[3] = {0.0, 0.0, 0.0};
            double weightSum = 0.0;
            for (int64_t sy = firstRow; sy <= lastRow; ++sy) {
                const double coverageY = CellCoverage(sy * scaleY - y, (sy + 1) * scaleY - y);
                for (int64_t sx = firstColumn; sx <= lastColumn; ++sx) {
                    // The weight is the overlapping area, width share times height share. Going
                    // from 3 columns to 2, the first new column takes 0.667 of column 0 and 0.333
                    // of column 1.
                    const double weight = CellCoverage(sx * scaleX - x, (sx + 1) * scaleX - x) * coverageY;
                    const float* p = source->At(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
                    for (int c = 0; c < 3; ++c)
                        sums[c] += weight * p[c];
                    weightSum += weight;
                }
            }
            weightSum = std::max(weightSum, kMinResampleWeight);
            float* out = target.At(x, y);
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<float>(sums[c] / weightSum);
            out[3] = 1.0f;
        }
    }
    pixels_ = std::make_shared<const QorHdrPicture>(std::move(target));
    return true;
}

void QorTextureHDR::Soften() {
    if (!HasPixels())
        return;
    // Works on a private copy, since duplicates and callers of GetPixels may hold the current
    // array.
    QorHdrPicture picture = *pixels_;
    const int32_t width = picture.width;
    const int32_t height = picture.height;
    static constexpr double kWeights[3][3] = {{0.05, 0.15, 0.05}, {0.15, 0.2, 0.15}, {0.05, 0.15, 0.05}};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            double sums[3] = {0.0, 0.0, 0.0};
            double weightSum = 0.0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t ny = y + dy;
                    // Neighbours outside the picture are left out, not replaced. A corner pixel
                    // then has a weight sum of 0.55 instead of 1, and dividing by the sum keeps
                    // its brightness. The centre always counts, so the sum is at least 0.2.
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const double weight = kWeights[dy + 1][dx + 1];
                    const float* p = picture.At(nx, ny);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += weight * p[c];
                    weightSum += weight;
                }
            }
            float* p = picture.At(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<float>(sums[c] / weightSum);
            p[3] = 1.0f;
        }
    }
    pixels_ = std::make_shared<const QorHdrPicture>(std::move(picture));
}

QorTextureEXR::QorTextureEXR(QorTexture* owner)
    : QorTextureHDR(owner, kTypeId, QOR_CHUNK_TEXTURE_EXR, QorImageIO::FORMAT_EXR,
                    QorStructGlobal::GetDefaultFolderName(QorStructGlobal::kFolderExr), "Path name expected.") {}

// Needed because the inherited Clone would create a QorTextureHDR, and the type test in CopyFrom
// would then refuse the picture and settings.
QorTextureDefinition* QorTextureEXR::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureEXR(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}
