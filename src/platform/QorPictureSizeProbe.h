#pragma once

#include <cstdint>

// Reads the size a picture file states with the very code that decodes it. While a probe lives on
// a thread, every picture reader's size check on that thread records the first size it is asked
// about and refuses it, so a decoder run under a probe stops at its header, before it allocates or
// decodes a pixel. A caller can then weigh the stated size before it lets the decoder run.
class QorPictureSizeProbe {
public:
    QorPictureSizeProbe();
    ~QorPictureSizeProbe();
    QorPictureSizeProbe(const QorPictureSizeProbe&) = delete;
    QorPictureSizeProbe& operator=(const QorPictureSizeProbe&) = delete;

    // Whether a reader stated a size, and which: the first one asked about, as the file gives it.
    bool HasSize() const { return seen_; }
    int64_t GetWidth() const { return width_; }
    int64_t GetHeight() const { return height_; }

    // For the readers' size checks: true when a probe listens on this thread (it has taken the
    // size; the check then refuses it).
    static bool Takes(int64_t width, int64_t height);

private:
    QorPictureSizeProbe* outer_;
    bool seen_ = false;
    int64_t width_ = 0;
    int64_t height_ = 0;
};
