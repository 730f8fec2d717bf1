/*
 * Wraps the FFmpeg libraries in two independent halves held by one object, an AVI writer and a
 * movie reader. Frames to write are either packed into bitmap rows and muxed directly, or
 * converted to the encoder's pixel format, encoded and then muxed; both paths number frames with
 * one counter, and closing flushes the encoder, writes the trailer and releases everything. The
 * reader pulls bytes through its own read and seek callbacks, picks one video stream, and serves a
 * frame by seeking to a key frame and decoding forward to the wanted time. Each half has one
 * teardown routine that accepts a partly built state, so failure paths call it and return.
 */
#include "textures/QorVideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "platform/QorFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <unistd.h>
#include <vector>

// A movie is read from a descriptor the platform layer opened (a regular file only), never past the
// size it had then: the library would otherwise open the path itself and wait on a FIFO.
struct QorMovieSource {
    // Owned: the destructor closes it. -1 means that no file was opened.
    int fd = -1;
    int64_t size = 0;
    // The position of the next read, kept here because reads use pread and leave the descriptor's
    // own offset alone.
    int64_t at = 0;
    AVIOContext* io = nullptr;

    QorMovieSource() = default;
    // A copy would close the descriptor and free the reading context a second time.
    QorMovieSource(const QorMovieSource&) = delete;
    QorMovieSource& operator=(const QorMovieSource&) = delete;
    ~QorMovieSource() {
        // The buffer is freed through the context, not through the pointer first handed over,
        // because the library may have replaced it; freeing the context does not free the buffer.
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0)
            close(fd);
    }
};

namespace {

// The size of the reading context's buffer: 65536 bytes.
constexpr int kMovieReadBlock = 1 << 16;

// The library's read callback: gives at most the bytes left before the size recorded at opening.
// With 1000 bytes left and 65536 asked for, it reads 1000, and the next call reports the end.
int ReadMovieBytes(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<QorMovieSource*>(opaque);
    const int64_t left = source->size - source->at;
    if (left <= 0 || size <= 0)
        return AVERROR_EOF;
    const auto wanted = static_cast<size_t>(std::min<int64_t>(size, left));
    ssize_t got = 0;
    // A signal may interrupt the read before any byte arrives; that is no error, so it is tried
    // again.
    do {
        got = pread(source->fd, buffer, wanted, static_cast<off_t>(source->at));
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return AVERROR(EIO);
    // The file has become shorter than its recorded size. This has to be reported as the end,
    // since a callback must not return 0.
    if (got == 0)
        return AVERROR_EOF;
    source->at += got;
    return static_cast<int>(got);
}

// The library's seek callback: it only moves the stored position. A position past the end is
// accepted, and the next read then reports the end of the file.
int64_t SeekMovieBytes(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<QorMovieSource*>(opaque);
    // The force flag may be combined with any mode, so it is removed before the comparisons below.
    whence &= ~AVSEEK_FORCE;
    // This is a question rather than a move: the library wants the total size and the position
    // stays put.
    if (whence == AVSEEK_SIZE)
        return source->size;
    int64_t to = -1;
    if (whence == SEEK_SET)
        to = offset;
    else if (whence == SEEK_CUR)
        to = source->at + offset;
    else if (whence == SEEK_END)
        to = source->size + offset;
    // Catches both a target before the start of the file and an unknown mode, which leaves -1.
    if (to < 0)
        return AVERROR(EINVAL);
    source->at = to;
    return to;
}

// The MJPEG quantiser: fine enough that a rendered frame keeps its detail.
constexpr int kMjpegQuantiser = 2;

// The libraries' own messages would fill the terminal for every damaged movie; our callers report
// failures themselves.
void QuietLibraries() {
    // The log level belongs to the whole process. Setting it once means that a level chosen later
    // elsewhere is not overwritten whenever another object is built.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Also refuses the 0/1 and 1/0 that a conversion gives for a rate too small or too large, so that
// a rate can be inverted and divided by.
bool Positive(AVRational q) {
    return q.num > 0 && q.den > 0;
}

// Bytes of one 24-bit DIB row: padded to a multiple of four.
int64_t DibRowSize(int32_t width) {
    // Rounds the bits up to whole 32-bit words. Width 5 gives 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes: 15 of pixels and 1 of padding. The widening comes first so that the product is
    // not computed in 32 bits.
    return ((static_cast<int64_t>(width) * 24 + 31) / 32) * 4;
}

// The muxer states an uncompressed frame's size without the rows' padding; a bitmap header states
// it with. The header lies in the file's first bytes, after "strf" and the chunk's length.
void StatePaddedImageSize(const std::string& fileName, int32_t width, int32_t height) {
    std::fstream file(fileName, std::ios::binary | std::ios::in | std::ios::out);
    char head[4096] = {};
    file.read(head, sizeof(head));
    const std::streamsize length = file.gcount();
    // A file shorter than the buffer leaves the stream in a failed state, in which the later seek
    // and write would do nothing.
    file.clear();
    // A match needs the tag and length (8 bytes) and the bitmap header up to the end of its image
    // size field (24 bytes) inside the bytes read.
    for (std::streamsize at = 0; at + 8 + 24 <= length; ++at) {
        if (std::memcmp(head + at, "strf", 4) != 0)
            continue;
        uint32_t headerSize = 0;
        std::memcpy(&headerSize, head + at + 8, 4);
        // Only the 40-byte bitmap header is known to have its image size at offset 20; with
        // another size the file is left as it is.
        if (headerSize != 40)
            return;
        const auto size = static_cast<uint32_t>(DibRowSize(width) * height);
        file.seekp(at + 8 + 20);
        file.write(reinterpret_cast<const char*>(&size), 4);
        return;
    }
}

} // namespace

QorVideoFile::QorVideoFile() {
    QuietLibraries();
}

QorVideoFile::~QorVideoFile() {
    DropWriter();
    CloseMovie();
}

// Releases the writer from any stage of Create and may be called again, as every pointer ends up
// null. It writes no trailer, so a file is finished only through Close. The file name and frame
// counter are kept: Close still needs the name, and the count stays readable.
void QorVideoFile::DropWriter() {
    if (output_ != nullptr) {
        // The output file must be closed before the context that holds its handle is freed.
        if ((output_->oformat->flags & AVFMT_NOFILE) == 0)
            avio_closep(&output_->pb);
        avformat_free_context(output_);
        output_ = nullptr;
    }
    avcodec_free_context(&encoder_);
    sws_freeContext(writeScaler_);
    writeScaler_ = nullptr;
    av_frame_free(&writeFrame_);
    av_packet_free(&writePacket_);
    uncompressed_ = false;
    width_ = 0;
    height_ = 0;
}

bool QorVideoFile::Create(const std::string& fileName, int32_t width, int32_t height, double frameRate,
                          QorString& error, const std::string& codec) {
    DropWriter();
    frameCounter_ = 0;
    // Turns the rate into a fraction with terms up to 2^20, so 29.97 becomes 2997/100. The check
    // below covers a result with a zero term.
    const AVRational rate = av_d2q(frameRate, 1 << 20);
    if (!QorPictureSizeAllowed(width, height) || !std::isfinite(frameRate) || !(frameRate > 0.0) || !Positive(rate)) {
        error = kStreamFailed;
        return false;
    }
    const bool raw = codec == kCodecUncompressed;
    const AVCodec* encoder = nullptr;
    if (!raw) {
        encoder = avcodec_find_encoder_by_name(codec.c_str());
        if (encoder == nullptr || encoder->type != AVMEDIA_TYPE_VIDEO) {
            error = QorString(kCompressedFailed) + kNoCompressor;
            return false;
        }
    }
    if (avformat_alloc_output_context2(&output_, nullptr, "avi", fileName.c_str()) < 0 || output_ == nullptr) {
        output_ = nullptr;
        error = kNoFormat;
        return false;
    }
    AVStream* stream = avformat_new_stream(output_, nullptr);
    writePacket_ = av_packet_alloc();
    if (stream == nullptr || writePacket_ == nullptr) {
        DropWriter();
        error = kStreamFailed;
        return false;
    }
    // One tick lasts one frame, so the frame counter can serve directly as the time stamp. This is
    // only a request: the muxer may choose another base when the header is written.
    stream->time_base = av_inv_q(rate);
    stream->avg_frame_rate = rate;
    AVCodecParameters* parameters = stream->codecpar;
    if (raw) {
        // The bitmap's own form: BI_RGB (no tag), 24 bits, rows bottom-up as the muxer is told.
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
        parameters->codec_tag = 0;
        parameters->format = AV_PIX_FMT_BGR24;
        parameters->bits_per_coded_sample = 24;
        parameters->width = width;
        parameters->height = height;
    } else {
        encoder_ = avcodec_alloc_context3(encoder);
        if (encoder_ == nullptr) {
            DropWriter();
            error = QorString(kCompressedFailed) + " There is not enough memory to complete the operation.";
            return false;
        }
        encoder_->width = width;
        encoder_->height = height;
        encoder_->time_base = stream->time_base;
        encoder_->framerate = rate;
        // Takes the first pixel format the encoder lists, and 4:2:0 when it lists none.
        encoder_->pix_fmt = encoder->pix_fmts != nullptr ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        encoder_->thread_count = 1;
        // Asks for constant quality instead of a target bit rate. The quality is given in lambda
        // units, hence the factor on the quantiser.
        encoder_->flags |= AV_CODEC_FLAG_QSCALE;
        encoder_->global_quality = FF_QP2LAMBDA * kMjpegQuantiser;
        // Such a container wants the codec's headers once, in the stream parameters. The flag has
        // to be set before the encoder is opened.
        if ((output_->oformat->flags & AVFMT_GLOBALHEADER) != 0)
            encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        writeFrame_ = av_frame_alloc();
        // The parameters are copied after opening, because opening may fill in extra data that the
        // file header needs.
        if (avcodec_open2(encoder_, encoder, nullptr) < 0 || writeFrame_ == nullptr ||
            avcodec_parameters_from_context(parameters, encoder_) < 0) {
            DropWriter();
            error = kCompressedFailed;
            return false;
        }
        writeFrame_->format = encoder_->pix_fmt;
        writeFrame_->width = width;
        writeFrame_->height = height;
        // Both sizes are equal, so this only converts the pixel format. A 32-bit pixel 0xAARRGGBB
        // lies in memory as B, G, R, A on a little-endian machine, which is BGRA.
        writeScaler_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, encoder_->pix_fmt, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr);
        if (av_frame_get_buffer(writeFrame_, 0) < 0 || writeScaler_ == nullptr) {
            DropWriter();
            error = kFormatFailed;
            return false;
        }
    }
    // The file is opened last, since opening truncates an existing one; a bad codec or size
    // therefore leaves the old file untouched.
    if ((output_->oformat->flags & AVFMT_NOFILE) == 0 &&
        avio_open(&output_->pb, fileName.c_str(), AVIO_FLAG_WRITE) < 0) {
        DropWriter();
        error = kOpenFailed;
        return false;
    }
    AVDictionary* options = nullptr;
    // Tells the muxer that the rows already come bottom-up, as WriteFrame packs them.
    if (raw)
        av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    const int written = avformat_write_header(output_, &options);
    // The muxer leaves options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (written < 0) {
        DropWriter();
        std::remove(fileName.c_str());
        error = kFormatFailed;
        return false;
    }
    // Set only once the header is written. WriteFrame compares each frame with this size, and
    // Close uses the name and size for its patch.
    uncompressed_ = raw;
    fileName_ = fileName;
    width_ = width;
    height_ = height;
    return true;
}

// Sends one frame and writes every packet that is ready, which may be none or several. A null
// frame starts the final flush, which ends when the encoder reports the end of its output.
bool QorVideoFile::EncodeAndWrite(AVFrame* frame) {
    if (avcodec_send_frame(encoder_, frame) < 0)
        return false;
    AVStream* stream = output_->streams[0];
    for (;;) {
        const int received = avcodec_receive_packet(encoder_, writePacket_);
        // The encoder wants another frame, or is fully flushed: both are the normal end of this
        // call.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        // The encoder counts in frames and the stream in the base the muxer settled on. Writing
        // then takes over the packet's data and leaves the packet empty for the next round.
        av_packet_rescale_ts(writePacket_, encoder_->time_base, stream->time_base);
        writePacket_->stream_index = 0;
        if (av_interleaved_write_frame(output_, writePacket_) < 0)
            return false;
    }
}

bool QorVideoFile::WriteFrame(const uint32_t* pixels, int32_t width, int32_t height) {
    if (output_ == nullptr || pixels == nullptr || width != width_ || height != height_)
        return false;
    if (uncompressed_) {
        const int64_t rowSize = DibRowSize(width);
        if (av_new_packet(writePacket_, static_cast<int>(rowSize * height)) < 0)
            return false;
        // Clears the padding at the end of each row, which the pixel loop never reaches.
        std::memset(writePacket_->data, 0, static_cast<size_t>(writePacket_->size));
        // The bitmap's first row is the picture's last; each pixel keeps blue, green, red.
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* source = pixels + static_cast<size_t>(height - 1 - y) * width;
            uint8_t* row = writePacket_->data + y * rowSize;
            for (int32_t x = 0; x < width; ++x) {
                row[x * 3] = static_cast<uint8_t>(source[x]);
                row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
                row[x * 3 + 2] = static_cast<uint8_t>(source[x] >> 16);
            }
        }
        AVStream* stream = output_->streams[0];
        // An uncompressed frame depends on no other, so decoding and display times agree, and each
        // packet is marked as a key frame below.
        writePacket_->pts = writePacket_->dts = frameCounter_;
        writePacket_->duration = 1;
        writePacket_->flags |= AV_PKT_FLAG_KEY;
        writePacket_->stream_index = 0;
        // There is no encoder on this path to supply a time base, so the inverse of the frame rate
        // stands for the one-frame tick.
        av_packet_rescale_ts(writePacket_, av_inv_q(stream->avg_frame_rate), stream->time_base);
        const bool ok = av_interleaved_write_frame(output_, writePacket_) >= 0;
        av_packet_unref(writePacket_);
        if (!ok)
            return false;
    } else {
        // The encoder may still hold the previous frame's buffer; in that case the frame gets a
        // new one instead of being overwritten.
        if (av_frame_make_writable(writeFrame_) < 0)
            return false;
        // The scaler's vector code reads past the end of a row: it reads from a padded copy.
        const int stride = FFALIGN(width * 4, 64);
        // Width 100 needs 400 bytes and gets 448. Width 16 fills its 64 bytes exactly, so an
        // overrun falls into the next row, and for the last row into the extra one.
        writeInput_.resize(static_cast<size_t>(stride) * (height + 1));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(writeInput_.data() + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * width,
                        static_cast<size_t>(width) * 4);
        const uint8_t* planes[1] = {writeInput_.data()};
        const int strides[1] = {stride};
        sws_scale(writeScaler_, planes, strides, 0, height, writeFrame_->data, writeFrame_->linesize);
        writeFrame_->pts = frameCounter_;
        if (!EncodeAndWrite(writeFrame_))
            return false;
    }
    // Reached only when the frame was written, so a failed frame leaves its number to the next
    // one.
    ++frameCounter_;
    return true;
}

bool QorVideoFile::Close() {
    if (output_ != nullptr) {
        // Brings out the packets the encoder still holds; they must be in the file before the
        // trailer. The uncompressed form has no encoder.
        if (encoder_ != nullptr)
            EncodeAndWrite(nullptr);
        av_write_trailer(output_);
    }
    // DropWriter clears these three values, so they are saved first. The patch itself has to wait
    // until DropWriter has flushed and closed the file.
    const bool patch = output_ != nullptr && uncompressed_;
    const int32_t width = width_;
    const int32_t height = height_;
    DropWriter();
    if (patch)
        StatePaddedImageSize(fileName_, width, height);
    return true;
}

void QorVideoFile::CloseMovie() {
    avcodec_free_context(&decoder_);
    // The input reads through the source's context and does not own it, so it is closed before the
    // source is deleted.
    avformat_close_input(&input_);
    delete source_;
    source_ = nullptr;
    sws_freeContext(readScaler_);
    readScaler_ = nullptr;
    av_frame_free(&readFrame_);
    av_packet_free(&readPacket_);
    streamIndex_ = -1;
}

bool QorVideoFile::OpenMovie(const std::string& fileName, QorMovieInfo& info) {
    CloseMovie();
    info = QorMovieInfo();
    source_ = new QorMovieSource;
    source_->fd = QorOpenRegularFile(fileName, &source_->size);
    auto* block = source_->fd >= 0 ? static_cast<unsigned char*>(av_malloc(kMovieReadBlock)) : nullptr;
    if (block != nullptr) {
        // The 0 makes the context read-only, and the null is the absent write callback.
        source_->io = avio_alloc_context(block, kMovieReadBlock, 0, source_, ReadMovieBytes, nullptr, SeekMovieBytes);
        // The context takes over the block only when it was created; otherwise the block is still
        // ours to free.
        if (source_->io == nullptr)
            av_free(block);
    }
    input_ = source_->io != nullptr ? avformat_alloc_context() : nullptr;
    if (input_ == nullptr) {
        CloseMovie();
        return false;
    }
    input_->pb = source_->io;
    input_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure the library frees the context it was given, though not our reading context.
    if (avformat_open_input(&input_, fileName.c_str(), nullptr, nullptr) < 0) {
        input_ = nullptr;
        CloseMovie();
        return false;
    }
    if (avformat_find_stream_info(input_, nullptr) < 0) {
        CloseMovie();
        return false;
    }
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        if (input_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex_ = static_cast<int>(i);
            break;
        }
    }
    if (streamIndex_ < 0) {
        CloseMovie();
        return false;
    }
    const AVStream* stream = input_->streams[streamIndex_];
    const AVCodecParameters* parameters = stream->codecpar;
    // The average rate is preferred; the library's guessed base rate is used when no average is
    // known.
    AVRational rate = stream->avg_frame_rate;
    if (!Positive(rate))
        rate = stream->r_frame_rate;
    const int64_t width = parameters->width;
    // A negative height can mark a top-down bitmap. Widening before taking the absolute value
    // keeps the smallest 32-bit number from overflowing.
    const int64_t height = std::abs(static_cast<int64_t>(parameters->height));
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!Positive(rate) || !QorPictureSizeAllowed(width, height) || codec == nullptr) {
        CloseMovie();
        return false;
    }
    decoder_ = avcodec_alloc_context3(codec);
    readFrame_ = av_frame_alloc();
    readPacket_ = av_packet_alloc();
    if (decoder_ == nullptr || readFrame_ == nullptr || readPacket_ == nullptr ||
        avcodec_parameters_to_context(decoder_, parameters) < 0) {
        CloseMovie();
        return false;
    }
    decoder_->thread_count = 1;
    if (avcodec_open2(decoder_, codec, nullptr) < 0) {
        CloseMovie();
        return false;
    }

    // Duration × rate, truncated, in exact fractions; the stated frame count when no duration is.
    int64_t count = 0;
    // With a time base of 1/12800 and 25 frames per second this is 1/512 frame per tick, so a
    // duration of 51200 ticks gives 100 frames. The container's duration, used next, is in
    // microseconds: 4000000 × 25 / 1000000 is also 100.
    const AVRational framesPerTick = av_mul_q(stream->time_base, rate);
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && Positive(framesPerTick))
        count = av_rescale_rnd(stream->duration, framesPerTick.num, framesPerTick.den, AV_ROUND_DOWN);
    else if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
        count =
            av_rescale_rnd(input_->duration, rate.num, static_cast<int64_t>(AV_TIME_BASE) * rate.den, AV_ROUND_DOWN);
    else
        count = stream->nb_frames;
    count = std::clamp<int64_t>(count, 0, std::numeric_limits<int32_t>::max());

    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    info.frameCount = static_cast<int32_t>(count);
    info.frameRate = av_q2d(rate);
    info.bitRate = static_cast<uint32_t>(std::clamp<int64_t>(parameters->bit_rate, 0, UINT32_MAX));
    info.bitErrorRate = 0;
    info.codec = avcodec_get_name(parameters->codec_id);
    return true;
}

// Turns the index into a stream time, seeks to a key frame at or before it and decodes forward.
// Each call seeks anew, so frames may be asked for in any order. The picture is emptied first and
// stays empty on failure.
bool QorVideoFile::GetFrame(const QorMovieInfo& info, int32_t frameIndex, QorPicture& picture) {
    picture.Clear();
    if (input_ == nullptr || decoder_ == nullptr || frameIndex < 0 || !(info.frameRate > 0.0) ||
        !QorPictureSizeAllowed(info.width, info.height))
        return false;
    const AVStream* stream = input_->streams[streamIndex_];
    const double tick = av_q2d(stream->time_base);
    // Frame 10 at 25 per second is 0.4 s, which is 5120 ticks of 1/12800 s.
    const double ticks = std::round(frameIndex / info.frameRate / tick);
    // Also refuses the infinity or NaN that a zero tick gives, and keeps the value within what the
    // 64-bit cast can hold.
    if (!(tick > 0.0) || !(std::fabs(ticks) < 1e17))
        return false;
    // Time stamps in the stream need not begin at 0, so the target is moved by the stream's first
    // time.
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int64_t target = static_cast<int64_t>(ticks) + start;
    // Decoding has to begin at a key frame, so the seek goes backward from the target. If that
    // fails, the start of the stream is tried, accepting any frame there.
    if (av_seek_frame(input_, streamIndex_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(input_, streamIndex_, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    // Drops frames left from the previous position, which could be taken for the wanted one, and
    // lets a decoder that was drained by an earlier call accept packets again.
    avcodec_flush_buffers(decoder_);

    // Decode forward to the first frame at or after the target; the end of the file ends the walk.
    bool draining = false;
    for (;;) {
        const int received = avcodec_receive_frame(decoder_, readFrame_);
        if (received == 0) {
            const int64_t time = readFrame_->best_effort_timestamp;
            // A frame without a time cannot be compared with the target, so it is accepted as it
            // is.
            if (time == AV_NOPTS_VALUE || time >= target)
                break;
            av_frame_unref(readFrame_);
            continue;
        }
        // Only a request for more input goes on. The end of the output, a decoding error, or such
        // a request after the last packet means there is no frame to give.
        if (received != AVERROR(EAGAIN) || draining)
            return false;
        if (av_read_frame(input_, readPacket_) < 0) {
            // The decoder may hold back frames to put them in display order. An empty packet at
            // the end of the file releases them, so the last frames can still be found.
            avcodec_send_packet(decoder_, nullptr);
            draining = true;
            continue;
        }
        // A damaged packet is passed over: the next one may decode.
        if (readPacket_->stream_index == streamIndex_)
            avcodec_send_packet(decoder_, readPacket_);
        // Packets of other streams, such as sound, are dropped here too; each must be released
        // before the next read.
        av_packet_unref(readPacket_);
    }

    const AVFrame* frame = readFrame_;
    bool converted = false;
    // The decoded frame may differ in size from the stream's stated one, so its own size is
    // checked and then scaled to that of info.
    if (QorPictureSizeAllowed(frame->width, frame->height) && frame->format != AV_PIX_FMT_NONE) {
        // The scaler is kept between calls and rebuilt only when a size or format changes.
        readScaler_ =
            sws_getCachedContext(readScaler_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                 info.width, info.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // The scaler's vector code writes past the end of a row: it gets a padded buffer of its own.
        const int stride = FFALIGN(info.width * 4, 64);
        std::vector<uint8_t> scaled;
        if (readScaler_ != nullptr && picture.Allocate(info.width, info.height)) {
            scaled.resize(static_cast<size_t>(stride) * (info.height + 1));
            uint8_t* planes[1] = {scaled.data()};
            const int strides[1] = {stride};
            converted = sws_scale(readScaler_, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
            for (int32_t y = 0; y < info.height; ++y) {
                uint32_t* row = &picture.pixels[static_cast<size_t>(y) * info.width];
                std::memcpy(row, scaled.data() + static_cast<size_t>(y) * stride, static_cast<size_t>(info.width) * 4);
                for (int32_t x = 0; x < info.width; ++x)
                    row[x] |= 0xFF000000u;
            }
        }
    }
    av_frame_unref(readFrame_);
    // The picture may already be allocated when the conversion fails, so it is emptied again.
    if (!converted)
        picture.Clear();
    return converted;
}
