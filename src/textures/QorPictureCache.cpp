#include "textures/QorPictureCache.h"

#include "platform/QorFile.h"
#include "platform/QorImageCodec.h"
#include "platform/QorMemoryRoom.h"
#include "platform/QorPictureSizeProbe.h"
#include "textures/QorImageIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace {

// Most headers lie in the first bytes; JPEG, TIFF, GIF, OpenEXR and Radiance files may state their
// size further on, and only a file that begins as one of them is read further to find it.
constexpr size_t kPictureHeadBytes = size_t(64) << 10;

struct PictureFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    // The change time moves with every write and no user can set it back, as `cp -p` and
    // `touch -r` set back the modification time of a picture rewritten in place.
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    static PictureFileIdentity Of(const struct stat& info) {
        return {info.st_dev,
                info.st_ino,
                info.st_size,
                static_cast<int64_t>(info.st_mtim.tv_sec),
                static_cast<int64_t>(info.st_mtim.tv_nsec),
                static_cast<int64_t>(info.st_ctim.tv_sec),
                static_cast<int64_t>(info.st_ctim.tv_nsec)};
    }
    bool operator==(const PictureFileIdentity&) const = default;
};

// A file modified this close to when it was read may be written again within the same tick of the
// file system's clock, keeping its size and time: such a file is also compared by its bytes.
constexpr int64_t kRacyPictureSeconds = 2;

bool IsRacyPictureFile(const PictureFileIdentity& identity) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::max(identity.modifiedSeconds, identity.changedSeconds) + kRacyPictureSeconds >=
           static_cast<int64_t>(now.tv_sec);
}

uint64_t PictureBytesHash(const std::vector<uint8_t>& bytes) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

template <typename Picture> struct PictureShelf {
    struct Entry {
        PictureFileIdentity identity;
        bool racy = false;
        uint64_t hash = 0;
        std::weak_ptr<const Picture> picture;
    };
    std::mutex lock;
    std::map<std::string, Entry> entries;
};

// Never destroyed: a texture may still be read while the program's statics are torn down.
template <typename Picture> PictureShelf<Picture>& ThePictureShelf() {
    static auto* shelf = new PictureShelf<Picture>();
    return *shelf;
}

bool DecodePictureBytes(int format, const std::vector<uint8_t>& bytes, QorPicture& picture) {
    return QorImageIO::DecodeImage(format, bytes.data(), bytes.size(), picture);
}

bool DecodePictureBytes(int format, const std::vector<uint8_t>& bytes, QorHdrPicture& picture) {
    if (format == QorImageIO::FORMAT_EXR)
        return QorImageIO::DecodeEXR(bytes.data(), bytes.size(), picture);
    if (format == QorImageIO::FORMAT_HDR)
        return QorImageIO::DecodeRadiance(bytes.data(), bytes.size(), picture);
    return false;
}

// Whether a head that states no size may still be a file of the format that states it further on.
bool MayStatePictureSizeLater(int format, const std::vector<uint8_t>& head) {
    if (format == QorImageIO::FORMAT_EXR)
        return head.size() >= 4 && head[0] == 0x76 && head[1] == 0x2F && head[2] == 0x31 && head[3] == 0x01;
    if (format == QorImageIO::FORMAT_HDR)
        return head.size() >= 2 && head[0] == '#' && head[1] == '?';
    if (QorImageIO::GetMimeType(format).empty())
        return false;
    const std::string mime = QorImageCodec::DetectMimeType(head.data(), head.size());
    return mime == "image/jpeg" || mime == "image/tiff" || mime == "image/gif";
}

// The first count bytes of the file, after those already held (a head read before); false, with
// none kept, when the file holds fewer.
bool ReadPictureBytes(int fd, std::vector<uint8_t>& bytes, size_t count) {
    size_t done = std::min(bytes.size(), count);
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        return false;
    }
    size_t got = 0;
    if (!QorReadFileBytes(fd, bytes.data(), done, count, got) || got < count) {
        bytes.clear();
        return false;
    }
    return true;
}

template <typename Picture> QorPictureCache::Result<Picture> LoadShared(const std::string& path, int format) {
    using Outcome = QorPictureCache::Outcome;
    QorPictureCache::Result<Picture> result;
    if (path.empty() || path.find('\0') != std::string::npos)
        return result;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr)
        return result;
    // The extension the texture named decides the decoder, so a link and its target may differ.
    const std::string key = std::string(real) + '\n' + std::to_string(format);

    PictureShelf<Picture>& shelf = ThePictureShelf<Picture>();
    int64_t length = 0;
    const QorFileDescriptor file(QorOpenRegularFile(real, &length));
    struct stat info {};
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0)
        return result;
    const PictureFileIdentity identity = PictureFileIdentity::Of(info);
    if (length <= 0 || static_cast<uint64_t>(length) > QorImageCodec::kMaxFileBytes)
        return result;
    const size_t fileBytes = static_cast<size_t>(length);

    std::shared_ptr<const Picture> shared;
    bool compareBytes = false;
    uint64_t storedHash = 0;
    {
        std::lock_guard<std::mutex> guard(shelf.lock);
        const auto found = shelf.entries.find(key);
        if (found != shelf.entries.end() && found->second.identity == identity) {
            shared = found->second.picture.lock();
            compareBytes = found->second.racy;
            storedHash = found->second.hash;
        }
    }
    std::vector<uint8_t> bytes;
    if (shared != nullptr && compareBytes &&
        (!ReadPictureBytes(file.Get(), bytes, fileBytes) || PictureBytesHash(bytes) != storedHash))
        shared.reset();
    if (shared != nullptr) {
        // Once the file's clock has moved on, any later write gives it a later time.
        if (compareBytes && !IsRacyPictureFile(identity)) {
            std::lock_guard<std::mutex> guard(shelf.lock);
            const auto found = shelf.entries.find(key);
            if (found != shelf.entries.end() && found->second.identity == identity)
                found->second.racy = false;
        }
        result.picture = std::move(shared);
        result.outcome = Outcome::kRead;
        return result;
    }

    if (bytes.size() != fileBytes && !ReadPictureBytes(file.Get(), bytes, std::min(fileBytes, kPictureHeadBytes)))
        return result;
    int64_t width = 0;
    int64_t height = 0;
    bool stated = QorPictureCache::ReadStatedSize(format, bytes.data(), bytes.size(), width, height);
    if (!stated && bytes.size() < fileBytes && MayStatePictureSizeLater(format, bytes)) {
        if (!QorMemoryRoom::Fits(fileBytes)) {
            result.outcome = Outcome::kNoMemory;
            return result;
        }
        if (!ReadPictureBytes(file.Get(), bytes, fileBytes))
            return result;
        stated = QorPictureCache::ReadStatedSize(format, bytes.data(), bytes.size(), width, height);
    }
    if (!stated || width <= 0 || height <= 0)
        return result;
    // Each is checked below 2^31 before they are multiplied.
    const bool allowed = width <= INT32_MAX && height <= INT32_MAX && width * height <= kQorMaxPicturePixels;
    const uint64_t planned =
        fileBytes + static_cast<uint64_t>(width * height) * QorPictureCache::PeakBytesPerPixel(format);
    if (!allowed || !QorMemoryRoom::Fits(planned)) {
        result.outcome = Outcome::kNoMemory;
        return result;
    }
    if (bytes.size() < fileBytes && !ReadPictureBytes(file.Get(), bytes, fileBytes))
        return result;

    Picture picture;
    if (!DecodePictureBytes(format, bytes, picture) || picture.IsEmpty())
        return result;
    const bool racy = IsRacyPictureFile(identity);
    const uint64_t hash = racy ? PictureBytesHash(bytes) : 0;
    bytes = std::vector<uint8_t>();
    std::shared_ptr<const Picture> decoded;
    try {
        decoded = std::make_shared<const Picture>(std::move(picture));
    } catch (const std::bad_alloc&) {
        result.outcome = Outcome::kNoMemory;
        return result;
    }
    result.picture = decoded;
    result.outcome = Outcome::kRead;

    // A file written while it was read may hold anything: it is not kept to be shared.
    if (fstat(file.Get(), &info) != 0 || !(PictureFileIdentity::Of(info) == identity))
        return result;
    std::lock_guard<std::mutex> guard(shelf.lock);
    std::erase_if(shelf.entries, [](const auto& entry) { return entry.second.picture.expired(); });
    try {
        shelf.entries[key] = {identity, racy, hash, decoded};
    } catch (const std::bad_alloc&) {
        // Only the sharing is lost.
    }
    return result;
}

} // namespace

QorPictureCache::Result<QorPicture> QorPictureCache::LoadStandard(const std::string& path) {
    return LoadShared<QorPicture>(path, QorImageIO::GetFormatOfPath(path));
}

QorPictureCache::Result<QorHdrPicture> QorPictureCache::LoadHdr(const std::string& path, int format) {
    if (format != QorImageIO::FORMAT_HDR && format != QorImageIO::FORMAT_EXR)
        return {};
    return LoadShared<QorHdrPicture>(path, format);
}

int64_t QorPictureCache::PeakBytesPerPixel(int format) {
    switch (format) {
    case QorImageIO::FORMAT_EXR:
        // The library's half-float pixels beside the picture's four floats.
        return 24;
    case QorImageIO::FORMAT_HDR:
        return 16;
    default:
        // The picture and, for paletted and run-length files, a byte of indexes.
        return 5;
    }
}

bool QorPictureCache::ReadStatedSize(int format, const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
    width = 0;
    height = 0;
    if (data == nullptr)
        return false;
    QorPictureSizeProbe probe;
    if (format == QorImageIO::FORMAT_EXR) {
        QorHdrPicture picture;
        QorImageIO::DecodeEXR(data, size, picture);
    } else if (format == QorImageIO::FORMAT_HDR) {
        QorHdrPicture picture;
        QorImageIO::DecodeRadiance(data, size, picture);
    } else {
        QorPicture picture;
        QorImageIO::DecodeImage(format, data, size, picture);
    }
    if (!probe.HasSize())
        return false;
    width = probe.GetWidth();
    height = probe.GetHeight();
    return true;
}
