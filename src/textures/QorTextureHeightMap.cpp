/*
 * Shows a field of terrain heights as a grey texture, with the largest height scaled to 1.
 * LoadHeights finds the file, ReadHeights picks one of three readers by extension, and the
 * finished grid is scaled before it replaces the current one. Evaluate and EvaluateFiltered then
 * read that grid, giving height 0 while there is none. Saving stores the names and size but not
 * the heights, so loading and copying go back to the file, while Duplicate shares the grid in
 * memory.
 */
#include "textures/QorTextureHeightMap.h"

#include "command/QorScriptContext.h"
#include "core/QorChunk.h"
#include "platform/QorFile.h"
#include "platform/QorPaths.h"
#include "textures/QorImageAreaFilter.h"
#include "textures/QorImageIO.h"
#include "textures/QorPicture.h"
#include "textures/QorTextureCommon.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>

namespace {

// The file name and path strings aside: the 8-byte header, width and height.
constexpr int32_t kHeightMapFixedBytes = 16;
// A header holds two numbers; anything longer is not a header.
constexpr int64_t kMaxHeaderBytes = 4096;

QorColor HeightGrey(float h) {
    return QorColor(h, h, h, 1.0f);
}

// Returns the part after the last dot in lower case, so "Alps.TER" gives "ter". Without a dot it
// returns an empty string, which matches no reader.
std::string LowerExtension(const std::string& file) {
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = file.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold in non-ASCII names.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool ReadTgaHeights(const std::string& file, QorHeightGrid& grid) {
    QorPicture picture;
    if (!QorImageIO::ReadTGA(file, picture) || picture.IsEmpty())
        return false;
    grid.width = picture.width;
    grid.height = picture.height;
    grid.heights.resize(picture.pixels.size());
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t pixel = picture.pixels[i];
        // A height is spread over two colour bytes: bits 8 to 15 are the low part and bits 16 to
        // 23 the high part. The pixel 0x00012C00 gives 44 + 256 * 1 = 300. The range 0 to 65535
        // fits a float exactly.
        grid.heights[i] = static_cast<float>(((pixel >> 8) & 0xFF) + 256 * ((pixel >> 16) & 0xFF));
    }
    return true;
}

bool ReadTerragenHeights(const std::string& file, QorHeightGrid& grid) {
    QorHdrPicture picture;
    if (!QorImageIO::ReadTerragen(file, picture) || picture.IsEmpty())
        return false;
    grid.width = picture.width;
    grid.height = picture.height;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    grid.heights.resize(count);
    // The picture has four floats per pixel and the height is taken from the first, hence the step
    // of 4.
    for (size_t i = 0; i < count; ++i)
        grid.heights[i] = picture.pixels[i * 4];
    return true;
}

// The header's width and height, then exactly that many floats in the binary file beside it.
bool ReadRawHeights(const std::string& file, QorHeightGrid& grid) {
    std::vector<uint8_t> text;
    if (!QorReadWholeFile(file, text, kMaxHeaderBytes))
        return false;
    std::istringstream header(std::string(text.begin(), text.end()));
    int64_t width = 0;
    int64_t height = 0;
    // The size is tested before the product below is formed, and both numbers are read as 64-bit
    // values so that a huge entry reaches the test unchanged.
    if (!(header >> width >> height) || !QorPictureSizeAllowed(width, height))
        return false;
    const int64_t count = width * height;
    // The stated size is checked against the file's own before anything is allocated.
    const std::string binary = file.substr(0, file.size() - 3) + "bin";
    // The size limit stops a file that is too long and the comparison rejects one that is too
    // short. A 512 x 512 grid needs exactly 1048576 bytes.
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(binary, bytes, count * 4) || static_cast<int64_t>(bytes.size()) != count * 4)
        return false;
    grid.width = static_cast<int32_t>(width);
    grid.height = static_cast<int32_t>(height);
    grid.heights.resize(static_cast<size_t>(count));
    // The bytes are taken over as they are, so the file must hold 32-bit floats in the byte order
    // of the running machine.
    std::memcpy(grid.heights.data(), bytes.data(), bytes.size());
    return true;
}

} // namespace

QorTextureHeightMap::QorTextureHeightMap(QorTexture* owner) : QorTextureDefinition(owner, kTypeId) {}

QorTextureHeightMap::~QorTextureHeightMap() = default;

void QorTextureHeightMap::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    const auto* map = dynamic_cast<const QorTextureHeightMap*>(&other);
    // Copying from itself has to stop here: LoadHeights clears its own names before it reads the
    // arguments, so it would find an empty name.
    if (map == nullptr || map == this)
        return;
    LoadHeights(map->fileName_, map->path_);
}

QorTextureDefinition* QorTextureHeightMap::Duplicate(QorTexture* owner) const {
    auto* copy = new QorTextureHeightMap(owner);
    copy->CopyBaseFrom(owner, *this);
    // Shares the grid instead of reading the file again. LoadHeights puts a new grid in place of
    // the old one, so a later load in one object does not alter the other.
    copy->grid_ = grid_;
    copy->fileName_ = fileName_;
    copy->path_ = path_;
    return copy;
}

QorTextureDefinition* QorTextureHeightMap::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureHeightMap(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

int32_t QorTextureHeightMap::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + fileName_.GetSaveSize(flags) + path_.GetSaveSize(flags) +
           kHeightMapFixedBytes;
}

int QorTextureHeightMap::Save(uint8_t* buffer, int offset) const {
    // Takes the size from this class by name, so the header length fits the fields written here
    // even under a derived class.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_HEIGHT_MAP, QorTextureHeightMap::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    offset = fileName_.Save(buffer, offset);
    offset = path_.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, GetWidth());
    return QorChunk::WriteInt32(buffer, offset, GetHeight());
}

int QorTextureHeightMap::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_TEXTURE_HEIGHT_MAP, header, chunk, next))
        return next;
    next = QorTextureDefinition::Load(chunk, next);
    QorString fileName;
    QorString path;
    int32_t stored = 0;
    next = fileName.Load(chunk, next);
    next = path.Load(chunk, next);
    // Width and height go into the same variable, as they are read only to move past them and to
    // notice a chunk that is too short.
    next = QorChunk::ReadInt32(chunk, next, stored);
    next = QorChunk::ReadInt32(chunk, next, stored);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // The stored size is not used: the file says it again.
    if (FollowsFiles())
        LoadHeights(fileName, path);
    return header.end;
}

int QorTextureHeightMap::ScriptSet(QorScriptContext& context) {
    if (!context.MatchOption("load"))
        return 0;
    QorString fileName;
    if (!context.GetString(fileName, "Filename expected."))
        return -1;
    QorString path;
    // The path may be left out. Both arguments are read before ShouldExecute is asked, so a mere
    // check of the command still finds a missing file name without opening a file.
    if (!context.IsAtEnd() && !context.GetString(path, "Path expected."))
        return -1;
    if (context.ShouldExecute())
        LoadHeights(fileName, path);
    return 1;
}

QorColor QorTextureHeightMap::Evaluate(double u, double v) const {
    const QorHeightGrid* grid = grid_.get();
    if (grid == nullptr || grid->heights.empty())
        return HeightGrey(0.0f);
    const int32_t x = QorTextureCommon::LimitIndex(std::trunc(u * grid->width), grid->width);
    const int32_t y = QorTextureCommon::LimitIndex(std::trunc(v * grid->height), grid->height);
    // Heights are stored row by row. The row is widened to size_t before the multiplication, so
    // that the index of a large grid does not overflow 32 bits.
    return HeightGrey(grid->heights[static_cast<size_t>(y) * grid->width + x]);
}

QorColor QorTextureHeightMap::EvaluateFiltered(double u, double v, int32_t filterType, double size, int32_t samples,
                                               bool acrossU, bool acrossV) const {
    const QorHeightGrid* grid = grid_.get();
    if (grid == nullptr || grid->heights.empty())
        return HeightGrey(0.0f);
    double sum = 0.0;
    double weightSum = 0.0;
    const bool walked =
        QorImageAreaFilter::Walk(grid->width, grid->height, u, v, filterType, size,
                                 QorImageAreaFilter::Bounds::kTruncate, [&](int32_t i, int32_t j, double weight) {
                                     sum += weight * grid->heights[static_cast<size_t>(j) * grid->width + i];
                                     weightSum += weight;
                                 });
    // When the filter does not walk the grid, the single nearest lookup answers instead of an
    // average over nothing.
    if (!walked)
        return Evaluate(u, v);
    if (weightSum < QorTextureCommon::kMinWeightSum)
        weightSum = QorTextureCommon::kMinWeightSum;
    return HeightGrey(static_cast<float>(sum / weightSum));
}

// The caller gets either a filled grid or an empty one, since the grid is cleared before reading
// and again after a failure. Another extension counts as a failure. Here "hdr" means a small text
// header beside a "bin" file, which ReadRawHeights finds by replacing the last three letters.
bool QorTextureHeightMap::ReadHeights(const std::string& file, QorHeightGrid& grid) {
    grid = QorHeightGrid();
    const std::string extension = LowerExtension(file);
    bool read = false;
    if (extension == "tga")
        read = ReadTgaHeights(file, grid);
    else if (extension == "ter")
        read = ReadTerragenHeights(file, grid);
    else if (extension == "hdr")
        read = ReadRawHeights(file, grid);
    if (!read)
        grid = QorHeightGrid();
    return read;
}

bool QorTextureHeightMap::LoadHeights(const QorString& fileName, const QorString& path) {
    // The names are cleared first, so every early return below leaves them empty and they are set
    // again only after a successful load.
    fileName_ = QorString();
    path_ = QorString();
    std::string file = fileName.ToStdString();
    if (file.empty())
        return false;
    // A name that begins with a slash is used as an absolute path; any other is looked for below
    // the data folder.
    if (file.front() != '/')
        file = QorPaths::DataFolder() + "/" + file;
    auto grid = std::make_shared<QorHeightGrid>();
    if (!ReadHeights(file, *grid))
        return false;
    // Dividing by the largest height makes the peak 1 and keeps the proportions: -50, 0 and 200
    // become -0.25, 0 and 1. Negative heights therefore stay negative.
    const float largest = *std::max_element(grid->heights.begin(), grid->heights.end());
    // A largest height of 0 or below would divide by 0 or turn the grid over: the heights stay.
    if (largest > 0.0f)
        for (float& h : grid->heights)
            h /= largest;
    // The grid is handed over only when it is complete and scaled, so no evaluation of this object
    // sees raw heights from a load in progress.
    grid_ = std::move(grid);
    fileName_ = fileName;
    path_ = path;
    return true;
}
