#pragma once

#include "core/QorChunk.h"

class QorColor;

#include <cstdint>
#include <string>
#include <utility>

// The engine's one text type. It holds bytes (UTF-8 on Linux) and owns a buffer of at least
// length + 1 bytes whose byte at index length is always 0; a default string holds just that
// terminator, never a null pointer. Every change builds a new buffer of the exact size.
class QorString {
public:
    QorString();
    QorString(const QorString& other);
    QorString(const char* text);
    explicit QorString(int32_t value);
    explicit QorString(int64_t value);
    QorString(float value, int decimals);
    // SetColor of the colour's four components.
    QorString(const QorColor& color, int decimals);
    explicit QorString(const std::string& text);
    ~QorString();

    QorString& operator=(const QorString& other);
    void Assign(const QorString& other);
    // Trades texts with the other string: no buffer is built or freed.
    void Swap(QorString& other) noexcept {
        std::swap(length_, other.length_);
        std::swap(buffer_, other.buffer_);
    }

    int32_t GetLength() const { return length_; }
    const char* GetBuffer() const { return buffer_; }
    bool IsEmpty() const { return length_ == 0; }
    std::string ToStdString() const { return std::string(buffer_, static_cast<size_t>(length_)); }

    QorString& Append(const QorString& other);
    QorString& operator+=(const QorString& other) { return Append(other); }
    void AppendChar(char c);
    void RemoveLastChar();

    // 0 for any index outside 0 .. length - 1.
    char GetAt(int index) const;

    // Byte-wise and case-sensitive; compare MakeLower copies to ignore case.
    bool operator==(const QorString& other) const;

    // Lowers A to Z only; bytes from 128 up are left alone.
    void MakeLower();

    // Discards the text and returns a zeroed buffer of n + 1 bytes for the caller to fill with
    // n characters (negative n counts as 0).
    char* GetBufferSetLength(int n);

    void SetInt(int32_t value);
    void SetInt64(int64_t value);
    // Fixed-point text of a 32-bit float with 0..9 decimals, truncated, magnitude clamped to 1e9.
    void SetFloat(float value, int decimals);
    // "(r,g,b,a)", each component formatted by SetFloat.
    void SetColor(float r, float g, float b, float a, int decimals);
    void SetColor(const QorColor& color, int decimals);

    // Save form: 32-bit length, then the characters without terminator.
    int32_t GetSaveSize(int flags) const { return length_ + 4; }
    int Save(uint8_t* buffer, int offset) const;
    // Fails (QOR_LOAD_FAILED) on a length that does not fit the bytes left, keeping the old text.
    int Load(const QorLoadBuffer& buffer, int offset);

private:
    void Set(const char* bytes, int32_t length);

    int32_t length_ = 0;
    char* buffer_ = nullptr;
};

QorString operator+(const QorString& a, const QorString& b);

// s between double quotes.
QorString QuoteString(const QorString& s);
// The text up to and including the last '/' or '\\'; "" when there is none.
QorString ExtractFilePath(const QorString& path);
// The text after the last '.' of the file name; "" when there is none or it is the last character.
QorString ExtractFileExtension(const QorString& path);
// 0-9 and a-z stay, A-Z are lowered, every other byte becomes '_'.
QorString MakeIdentifier(const QorString& s);
// The decimal value, led by '0's up to width characters (for frame and file numbers, never negative).
QorString ZeroPadInt(int32_t value, int width);
