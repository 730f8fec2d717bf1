#pragma once

#include "textures/QorPicture.h"

#include <cstdint>
#include <memory>
#include <string>

// The decoded pictures of files, shared: every texture that shows one file, unchanged since it was
// read (the same real path, device, inode, size, modification time and change time), holds the one decoded
// picture, which lives as long as a texture holds it. A shared picture is never changed; an edit
// makes the texture a copy of its own. The size a file states is read from its header and weighed
// against the memory the process can get before a pixel is decoded: a picture that does not fit is
// refused for want of memory, not as unreadable.
class QorPictureCache {
public:
    enum class Outcome { kRead, kUnreadable, kNoMemory };

    template <typename Picture> struct Result {
        std::shared_ptr<const Picture> picture; // null unless read
        Outcome outcome = Outcome::kUnreadable;
    };

    // A standard picture, decoded as QorImageIO::LoadImage decodes the path (by its extension).
    static Result<QorPicture> LoadStandard(const std::string& path);
    // An HDR picture: QorImageIO::FORMAT_HDR (Radiance) or FORMAT_EXR.
    static Result<QorHdrPicture> LoadHdr(const std::string& path, int format);

    // What a decode holds at its peak per pixel of the picture, beside the file's bytes.
    static int64_t PeakBytesPerPixel(int format);
    // The size the bytes state for a picture of the format, read by the format's own decoder
    // stopped at its header; false when they state none. Decodes nothing.
    static bool ReadStatedSize(int format, const uint8_t* data, size_t size, int64_t& width, int64_t& height);
};
