/*
 * Serves characters and numbers from a file read block by block through a window, from bytes the
 * current import source holds, or from a string handed in. The last two are complete at once, so
 * final_ is set and Refill has nothing to add. begin_, pos_ and end_ mark the bytes at hand, and a
 * read moves pos_ forward. When a window runs out, the slow reads here go through HasMore to
 * Refill, and they set the fail and eof states at the end of the text. Open and OpenText both
 * start from Close, so no state carries over.
 */
#include "interchange/import/QorTextReader.h"

#include "interchange/import/QorTextNumber.h"

#include "platform/QorFile.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <utility>

bool QorTextReader::Open(const QorString& path) {
    Close();
    if (path.IsEmpty())
        return false;
    if (QorImportSource::Current() != nullptr) {
        held_ = QorImportSource::Read(path);
        if (held_ == nullptr)
            return false;
        // These pointers lead into the bytes of held_, which must stay set for as long as they are
        // used.
        begin_ = pos_ = held_->data();
        end_ = pos_ + held_->size();
        bytesRead_ = fileLength_ = held_->size();
        final_ = true;
        return true;
    }
    // Only a regular file, and only the bytes it had when opened: a FIFO or a device would hold the
    // import for good.
    int64_t length = 0;
    const int fd = QorOpenRegularFile(path.ToStdString(), &length);
    if (fd < 0)
        return false;
    file_ = fdopen(fd, "rb");
    if (file_ == nullptr) {
        // The descriptor is still ours to close here; once fdopen succeeds, fclose closes it too.
        close(fd);
        return false;
    }
    // The window is the only buffer: every read asks for a block of it, and a stream buffer of its
    // own would be one more block made, cleared and copied through for each file.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // A small file gets a window of its own size: most files a reader meets are small, and a
    // full window made and cleared for each of them is most of their reading time.
    size_t window = kWindowSize;
    // The extra byte keeps a fully read file from filling its window, so the Refill that finds the
    // end does not double it. A length of 10 gives 64 bytes, a length of 1000 gives 1001.
    if (static_cast<uint64_t>(length) < kWindowSize)
        window = std::max(kSmallestWindow, static_cast<size_t>(length) + 1);
    fileLength_ = static_cast<uint64_t>(length);
    window_.assign(window, 0);
    begin_ = pos_ = end_ = window_.data();
    final_ = false;
    return true;
}

void QorTextReader::OpenText(std::string text) {
    Close();
    window_.assign(text.begin(), text.end());
    begin_ = pos_ = window_.data();
    end_ = pos_ + window_.size();
    bytesRead_ = window_.size();
    fileLength_ = window_.size();
    final_ = true;
}

void QorTextReader::Close() {
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    // Swapping with an empty vector gives the memory back, which clear() would keep.
    std::vector<char>().swap(window_);
    held_.reset();
    begin_ = pos_ = end_ = nullptr;
    final_ = true;
    fail_ = eof_ = false;
    bytesRead_ = 0;
    fileLength_ = 0;
}

uint64_t QorTextReader::GetBytesLeft() const {
    // bytesRead_ counts what was loaded, including bytes still waiting in the window. With 64 of
    // 100 bytes loaded and 14 waiting, 50 are taken and 50 are left.
    const uint64_t taken = bytesRead_ - static_cast<uint64_t>(end_ - pos_);
    return fileLength_ > taken ? fileLength_ - taken : 0;
}

bool QorTextReader::Refill() {
    if (final_ || file_ == nullptr)
        return false;
    char* base = window_.data();
    const auto offset = static_cast<size_t>(pos_ - begin_);
    const auto filled = static_cast<size_t>(end_ - begin_);
    // With pos_ at offset 10 of 12 filled bytes, keepFrom is 9: three bytes move to the front, pos
    // becomes 1 and end 3.
    const size_t keepFrom = offset > 0 ? offset - 1 : 0;
    const size_t keep = filled - keepFrom;
    std::memmove(base, base + keepFrom, keep);
    size_t pos = offset - keepFrom;
    size_t end = keep;
    // Only a single number longer than the window fills it: the window grows with the text read.
    if (end == window_.size())
        window_.resize(window_.size() * 2);
    // The resize may have moved the storage, so the three pointers are rebuilt from offsets.
    base = window_.data();
    const uint64_t unread = fileLength_ > bytesRead_ ? fileLength_ - bytesRead_ : 0;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(window_.size() - end, unread));
    const size_t got = wanted > 0 ? std::fread(base + end, 1, wanted, file_) : 0;
    begin_ = base;
    pos_ = base + pos;
    end_ = base + end + got;
    bytesRead_ += got;
    // A read error ends the text just as the recorded length does.
    if (got == 0) {
        final_ = true;
        return false;
    }
    return true;
}

void QorTextReader::EnsureLookahead() {
    if (!final_ && static_cast<size_t>(end_ - pos_) < kLookahead)
        Refill();
}

int QorTextReader::GetSlow() {
    if (fail_)
        return kEnd;
    if (!HasMore()) {
        fail_ = eof_ = true;
        return kEnd;
    }
    return static_cast<unsigned char>(*pos_++);
}

int QorTextReader::PeekSlow() {
    if (fail_)
        return kEnd;
    if (!HasMore()) {
        eof_ = true;
        return kEnd;
    }
    return static_cast<unsigned char>(*pos_);
}

void QorTextReader::SkipWhiteSpaceSlow() {
    if (fail_)
        return;
    for (;;) {
        if (!HasMore()) {
            eof_ = true;
            return;
        }
        if (!IsWhiteSpace(*pos_))
            return;
        ++pos_;
    }
}

bool QorTextReader::ReadChar(char& c) {
    SkipWhiteSpace();
    if (fail_ || !HasMore()) {
        fail_ = eof_ = true;
        return false;
    }
    c = *pos_++;
    return true;
}

bool QorTextReader::ReadDoubleSlow(double& value) {
    SkipWhiteSpace();
    if (fail_ || !HasMore()) {
        fail_ = eof_ = true;
        return false;
    }
    EnsureLookahead();
    // The scan writes to its output even when it fails, so it gets a local and the caller's value
    // stays as it was.
    double v = 0.0;
    QorTextNumber::Scan scan = QorTextNumber::ScanDouble(pos_, end_, final_, v);
    // Each Refill either adds bytes or sets final_, and a final window does not answer kNeedMore,
    // so the loop ends. The scan starts over because Refill moves the bytes.
    while (scan.status == QorTextNumber::Status::kNeedMore) {
        Refill();
        scan = QorTextNumber::ScanDouble(pos_, end_, final_, v);
    }
    if (!FinishScan(scan))
        return false;
    value = v;
    return true;
}

QorTextReader::IntRead QorTextReader::ReadIntSlow(int32_t& value) {
    SkipWhiteSpace();
    if (fail_ || !HasMore()) {
        fail_ = eof_ = true;
        return IntRead::kFail;
    }
    EnsureLookahead();
    int32_t v = 0;
    bool outOfRange = false;
    QorTextNumber::Scan scan = QorTextNumber::ScanInt(pos_, end_, final_, v, outOfRange);
    while (scan.status == QorTextNumber::Status::kNeedMore) {
        Refill();
        scan = QorTextNumber::ScanInt(pos_, end_, final_, v, outOfRange);
    }
    if (!FinishScan(scan))
        return IntRead::kFail;
    value = v;
    return outOfRange ? IntRead::kOutOfRange : IntRead::kOk;
}

bool QorTextReader::SkipLine(size_t size) {
    if (fail_)
        return false;
    size_t count = 0;
    for (;;) {
        if (!HasMore()) {
            eof_ = true;
            if (count == 0)
                fail_ = true;
            return !fail_;
        }
        if (*pos_ == '\n') {
            ++pos_;
            return true;
        }
        // With size 4, three characters before the LF pass; a fourth fails and stays unread.
        if (count + 1 >= size) {
            fail_ = true;
            return false;
        }
        ++pos_;
        ++count;
    }
}
