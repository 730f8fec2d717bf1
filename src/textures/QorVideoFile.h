#pragma once

#include "core/QorString.h"
#include "textures/QorPicture.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct QorMovieSource;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// What OpenMovie reports of a movie's first video stream.
struct QorMovieInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCount = 0;
    // Frames per second.
    double frameRate = 0.0;
    // As the stream states them; 0 when it does not.
    uint32_t bitRate = 0;
    uint32_t bitErrorRate = 0;
    // The decoder's short name ("mjpeg", "rawvideo", ...).
    std::string codec;
};

// Movie files: writes AVI movies frame by frame and reads stream information and single frames of
// any movie the media libraries know. Pictures in and out are standard 32-bit pictures, top row
// first.
//
// A writer is used as Create, WriteFrame for each frame in order, Close; a reader as OpenMovie,
// then GetFrame as often as needed. One object may write and read at once; it belongs to one
// thread at a time. Files read are treated as hostile: sizes and counts are checked before use.
class QorVideoFile {
public:
    // The codec choices of Create: any encoder name of the media libraries, or the uncompressed
    // form (24-bit bottom-up DIB rows, each padded to 4 bytes, written as they are).
    static constexpr const char* kCodecMjpeg = "mjpeg";
    static constexpr const char* kCodecUncompressed = "uncompressed";

    QorVideoFile();
    ~QorVideoFile();
    QorVideoFile(const QorVideoFile&) = delete;
    QorVideoFile& operator=(const QorVideoFile&) = delete;

    // Creates the AVI file and its video stream; a file still being written is dropped first.
    // False with the reason in error for a size outside the picture limit, a rate that is not
    // positive, a file that cannot be made or a codec the libraries do not have.
    bool Create(const std::string& fileName, int32_t width, int32_t height, double frameRate, QorString& error,
                const std::string& codec = kCodecMjpeg);
    // Appends one frame of the size given to Create (alpha is dropped). False without a file
    // being written, for another size, or when the frame cannot be written.
    bool WriteFrame(const uint32_t* pixels, int32_t width, int32_t height);
    // Finishes and closes the file being written; true (also when none was).
    bool Close();
    // The number of frames written since Create.
    int32_t GetFrameCount() const { return frameCounter_; }

    // Opens a movie for reading and fills info from its first video stream. False, with nothing
    // open, when the file is no movie, has no video stream, or the stream has no positive frame
    // rate or a size outside the picture limit.
    bool OpenMovie(const std::string& fileName, QorMovieInfo& info);
    // The frame at the time index / info's rate: the first decoded frame at or after it, as a new
    // picture of info's width and height with alpha 255. False without an open movie, for a
    // negative index, a frame past the end or a frame that cannot be decoded.
    bool GetFrame(const QorMovieInfo& info, int32_t frameIndex, QorPicture& picture);
    void CloseMovie();

    // The error texts of Create.
    static constexpr const char* kStreamFailed = "AVI Stream creation failed.";
    static constexpr const char* kCompressedFailed = "AVI Compressed Stream creation failed.";
    static constexpr const char* kNoCompressor = " A suitable compressor cannot be found.";
    static constexpr const char* kFormatFailed = "AVI Compressed Stream format setting failed.";
    static constexpr const char* kOpenFailed = "A disk error occurred while opening the file.";
    static constexpr const char* kNoFormat = "This AVI file format class is not register.";

private:
    void DropWriter();
    bool EncodeAndWrite(AVFrame* frame);

    // Writing.
    AVFormatContext* output_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    SwsContext* writeScaler_ = nullptr;
    AVFrame* writeFrame_ = nullptr;
    AVPacket* writePacket_ = nullptr;
    bool uncompressed_ = false;
    std::string fileName_;
    std::vector<uint8_t> writeInput_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t frameCounter_ = 0;

    // Reading.
    AVFormatContext* input_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    SwsContext* readScaler_ = nullptr;
    AVFrame* readFrame_ = nullptr;
    AVPacket* readPacket_ = nullptr;
    int streamIndex_ = -1;
    QorMovieSource* source_ = nullptr; // the movie's file, read through our own descriptor
};
