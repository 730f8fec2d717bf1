#pragma once

#include "core/QorString.h"
#include "interchange/import/QorImportSource.h"
#include "interchange/import/QorTextNumber.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A model text file read the way the readers were written against a C++ text stream in the C
// locale: one character at a time with one put back, numbers by stream extraction, a fail state
// that stops every further read until it is cleared. The file is read through a window of at most
// kWindowSize bytes, so a file of any length costs the same memory; no locale is consulted. While
// an import's source is current, the file is read from the bytes it holds instead.
class QorTextReader {
public:
    static constexpr int kEnd = -1;
    static constexpr size_t kWindowSize = size_t{1} << 20;
    // The window of a file smaller than kWindowSize holds the whole file, and at least this much.
    static constexpr size_t kSmallestWindow = 64;
    // A number is scanned in place when this much of the file lies ahead of it in the window.
    static constexpr size_t kLookahead = size_t{1} << 16;

    QorTextReader() = default;
    QorTextReader(const QorTextReader&) = delete;
    QorTextReader& operator=(const QorTextReader&) = delete;
    ~QorTextReader() { Close(); }

    // False when the file cannot be opened for reading or is no regular file. The file ends at the
    // size it had when opened (or when the current import source first read it).
    bool Open(const QorString& path);
    // Reads from the bytes given instead of a file (tests and benchmarks).
    void OpenText(std::string text);
    void Close();

    // The stream's get(): the next byte (0 to 255), or kEnd at the end, which sets fail and eof.
    int Get() {
        if (!fail_ && pos_ < end_)
            return static_cast<unsigned char>(*pos_++);
        return GetSlow();
    }
    // The stream's unget(): the last byte read is read again.
    void Unget() {
        eof_ = false;
        if (fail_)
            return;
        if (pos_ != nullptr && pos_ > begin_)
            --pos_;
        else
            fail_ = true;
    }
    // The next byte without taking it, or kEnd (which sets eof, not fail).
    int Peek() {
        if (!fail_ && pos_ < end_)
            return static_cast<unsigned char>(*pos_);
        return PeekSlow();
    }
    // Passes over blanks, tabs, line ends, vertical tabs and form feeds; eof at the end.
    void SkipWhiteSpace() {
        if (fail_)
            return;
        for (; pos_ < end_; ++pos_)
            if (!IsWhiteSpace(*pos_))
                return;
        SkipWhiteSpaceSlow();
    }

    // The stream's `>> c`: white space passed over, then one byte; fails at the end.
    bool ReadChar(char& c);
    // The stream's `>> d` in the C locale. On failure the variable keeps its value.
    bool ReadDouble(double& value) {
        SkipWhiteSpace();
        // Scanned in place when the window surely holds the whole number.
        if (!fail_ && pos_ < end_ && (final_ || static_cast<size_t>(end_ - pos_) >= kLookahead)) {
            double v = 0.0;
            const QorTextNumber::Scan scan = QorTextNumber::ScanDouble(pos_, end_, final_, v);
            if (scan.status != QorTextNumber::Status::kNeedMore) {
                if (!FinishScan(scan))
                    return false;
                value = v;
                return true;
            }
        }
        return ReadDoubleSlow(value);
    }
    enum class IntRead { kOk, kOutOfRange, kFail };
    // The stream's `>> n`, except that digits beyond 32 bits read as kOutOfRange instead of
    // failing the stream (value clamped).
    IntRead ReadInt(int32_t& value) {
        SkipWhiteSpace();
        if (!fail_ && pos_ < end_ && (final_ || static_cast<size_t>(end_ - pos_) >= kLookahead)) {
            // Up to nine digits with a byte after them that ends the number: always in range.
            const char* p = pos_ + (*pos_ == '-' || *pos_ == '+' ? 1 : 0);
            const char* const digits = p;
            uint32_t magnitude = 0;
            for (; p < end_ && p - digits < 9 && IsDigit(*p); ++p)
                magnitude = magnitude * 10 + static_cast<uint32_t>(*p - '0');
            if (p > digits && p < end_ && !IsDigit(*p)) {
                value = *pos_ == '-' ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
                pos_ = p;
                return IntRead::kOk;
            }
            int32_t v = 0;
            bool outOfRange = false;
            const QorTextNumber::Scan scan = QorTextNumber::ScanInt(pos_, end_, final_, v, outOfRange);
            if (scan.status != QorTextNumber::Status::kNeedMore) {
                if (!FinishScan(scan))
                    return IntRead::kFail;
                value = v;
                return outOfRange ? IntRead::kOutOfRange : IntRead::kOk;
            }
        }
        return ReadIntSlow(value);
    }
    // The stream's getline into a buffer of `size` bytes, the text dropped: takes up to and
    // including the next LF; fails when more than size - 1 bytes come before it, or nothing does
    // before the end.
    bool SkipLine(size_t size);

    bool Fail() const { return fail_; }
    bool Eof() const { return eof_; }
    // Clears fail and eof.
    void Clear() {
        fail_ = false;
        eof_ = false;
    }
    // Bytes taken from the file so far (the benchmark's throughput).
    uint64_t GetBytesRead() const { return bytesRead_; }
    // The bytes of the file not yet taken by Get or a read: its length when opened less what was
    // taken.
    uint64_t GetBytesLeft() const;

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsWhiteSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    // The byte-at-a-time reads where the window is used up or the stream has failed.
    int GetSlow();
    int PeekSlow();
    void SkipWhiteSpaceSlow();
    bool ReadDoubleSlow(double& value);
    IntRead ReadIntSlow(int32_t& value);
    // Takes the scanned characters and sets the states a finished scan leaves; false when the
    // number did not read.
    bool FinishScan(const QorTextNumber::Scan& scan) {
        pos_ += scan.consumed;
        if (pos_ == end_ && final_)
            eof_ = true;
        if (scan.status != QorTextNumber::Status::kOk) {
            fail_ = true;
            return false;
        }
        return true;
    }

    // Moves what is left to the front of the window, keeping one byte for Unget, and reads more;
    // false when nothing more could be read.
    bool Refill();
    bool HasMore() { return pos_ < end_ || Refill(); }
    // Makes at least kLookahead bytes ahead available when the file has them.
    void EnsureLookahead();

    std::FILE* file_ = nullptr;
    std::vector<char> window_;
    // The import source's bytes of the file, read in place: no window then.
    QorImportSource::Bytes held_;
    const char* begin_ = nullptr;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool final_ = true; // nothing more to read beyond end_
    bool fail_ = false;
    bool eof_ = false;
    uint64_t bytesRead_ = 0;
    uint64_t fileLength_ = 0;
};
