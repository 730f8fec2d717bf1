#pragma once

#include "core/QorString.h"
#include "platform/QorFile.h"

#include <cstddef>
#include <string>
#include <string_view>

// The text side of the model writers: lines gathered in a buffer and handed to the engine's
// atomic file writer in large blocks, so a failed export never leaves a partial file behind and a
// write error after opening is still seen at Close. Numbers are formatted without any locale.
//
// Every text writer ends its lines with a single LF: the files are made on Linux, and every
// reader of these formats accepts it.
class QorTextWriter {
public:
    static constexpr size_t kFlushSize = size_t{1} << 16;
    static constexpr int kDefaultPrecision = 6;

    QorTextWriter() = default;
    // A writer left by an exception (memory that ran out mid-export) leaves the target as it was.
    ~QorTextWriter();
    QorTextWriter(const QorTextWriter&) = delete;
    QorTextWriter& operator=(const QorTextWriter&) = delete;
    // False when the file cannot be created.
    bool Open(const QorString& path);
    QorTextWriter& operator<<(std::string_view text);
    QorTextWriter& operator<<(const char* text) { return *this << std::string_view(text); }
    QorTextWriter& operator<<(const std::string& text) { return *this << std::string_view(text); }
    QorTextWriter& operator<<(const QorString& text) { return *this << std::string_view(text.ToStdString()); }
    QorTextWriter& operator<<(char c);
    // The stream's default notation: general, six significant digits, no trailing zeros. A value
    // that is not finite, which no reader of these formats takes, fails the file (Fail).
    QorTextWriter& operator<<(double value);
    QorTextWriter& operator<<(float value) { return *this << static_cast<double>(value); }
    QorTextWriter& operator<<(int value);
    // The LF that ends every line.
    QorTextWriter& EndLine() { return *this << '\n'; }
    // True when every byte reached the target, which it then replaces.
    bool Close();
    // The file is not to be written: Close fails and leaves the target as it was.
    void Fail();
    // Whether Fail was called, or a value that is not finite was written, since Open.
    bool Failed() const { return refused_; }

    // %g of the C library with the given precision, in the C locale.
    static std::string General(double value, int precision = kDefaultPrecision);
    // %.Nf of the C library, in the C locale.
    static std::string Fixed(double value, int decimals);

private:
    void Flush();

    QorFile file_;
    std::string buffer_;
    bool failed_ = false;
    bool refused_ = false;
    int exceptionsAtOpen_ = 0;
};
