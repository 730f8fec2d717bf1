/*
 * Implements an owned, zero-terminated byte string together with its number formatting, its save
 * form and a few path and identifier helpers. Most changes go through Set or repeat its order:
 * allocate, fill, then free the old buffer. The length is stored, so zero bytes inside the text
 * are kept by copies, comparison and saving. The number and colour constructors run the matching
 * setters, and SetColor builds its text from such temporaries. The free functions return new
 * strings and leave their arguments unchanged.
 */
#include "core/QorString.h"

#include "core/QorColor.h"

#include <cmath>
#include <cstring>

QorString::QorString() {
    Set(nullptr, 0);
}

QorString::QorString(const QorString& other) {
    Set(other.buffer_, other.length_);
}

QorString::QorString(const char* text) {
    // A null pointer gives the empty string.
    Set(text, text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0);
}

QorString::QorString(int32_t value) {
    SetInt(value);
}

QorString::QorString(int64_t value) {
    SetInt64(value);
}

QorString::QorString(float value, int decimals) {
    SetFloat(value, decimals);
}

QorString::QorString(const std::string& text) {
    Set(text.data(), static_cast<int32_t>(text.size()));
}

QorString::~QorString() {
    delete[] buffer_;
}

QorString& QorString::operator=(const QorString& other) {
    Assign(other);
    return *this;
}

void QorString::Assign(const QorString& other) {
    if (&other != this)
        Set(other.buffer_, other.length_);
}

void QorString::Set(const char* bytes, int32_t length) {
    if (length < 0)
        length = 0;
    // The old buffer is freed only after the copy, because bytes may point into it, as in
    // RemoveLastChar. If the allocation throws, the old text is still intact.
    char* fresh = new char[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(fresh, bytes, static_cast<size_t>(length));
    fresh[length] = 0;
    delete[] buffer_;
    buffer_ = fresh;
    length_ = length;
}

QorString& QorString::Append(const QorString& other) {
    // other may be *this: the new buffer is filled before the old one goes.
    const int32_t total = length_ + other.length_;
    char* fresh = new char[static_cast<size_t>(total) + 1];
    std::memcpy(fresh, buffer_, static_cast<size_t>(length_));
    std::memcpy(fresh + length_, other.buffer_, static_cast<size_t>(other.length_));
    fresh[total] = 0;
    delete[] buffer_;
    buffer_ = fresh;
    length_ = total;
    return *this;
}

void QorString::AppendChar(char c) {
    // Two extra bytes: one for the new character and one for the terminator. Each call copies the
    // whole text, so appending character by character costs quadratic time.
    char* fresh = new char[static_cast<size_t>(length_) + 2];
    std::memcpy(fresh, buffer_, static_cast<size_t>(length_));
    fresh[length_] = c;
    fresh[length_ + 1] = 0;
    delete[] buffer_;
    buffer_ = fresh;
    ++length_;
}

void QorString::RemoveLastChar() {
    if (length_ > 0)
        Set(buffer_, length_ - 1);
}

char QorString::GetAt(int index) const {
    return (index >= 0 && index < length_) ? buffer_[index] : 0;
}

bool QorString::operator==(const QorString& other) const {
    // Lengths are compared first, which keeps memcmp inside both buffers.
    return length_ == other.length_ && std::memcmp(buffer_, other.buffer_, static_cast<size_t>(length_)) == 0;
}

// Edits the existing buffer, so a pointer from GetBuffer stays valid here, unlike after Set or
// Append.
void QorString::MakeLower() {
    for (int32_t i = 0; i < length_; ++i)
        if (buffer_[i] >= 'A' && buffer_[i] <= 'Z')
            buffer_[i] = static_cast<char>(buffer_[i] - 'A' + 'a');
}

char* QorString::GetBufferSetLength(int n) {
    if (n < 0)
        n = 0;
    char* fresh = new char[static_cast<size_t>(n) + 1];
    std::memset(fresh, 0, static_cast<size_t>(n) + 1);
    delete[] buffer_;
    buffer_ = fresh;
    // The length is n whatever the caller then writes; a shorter text keeps its trailing zero
    // bytes as part of the string.
    length_ = n;
    return buffer_;
}

void QorString::SetInt(int32_t value) {
    SetInt64(value);
}

void QorString::SetInt64(int64_t value) {
    // An int64_t has at most 19 digits plus a sign, so 24 bytes are enough.
    char digits[24];
    int n = 0;
    // Work on the negative side so that INT64_MIN needs no special case.
    int64_t rest = value < 0 ? value : -value;
    do {
        // rest is zero or negative, and so is its remainder: for -42 it is -2, and subtracting it
        // gives '2'. The digits come out last first and are reversed below.
        digits[n++] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        digits[n++] = '-';
    char text[24];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    // text has no terminator of its own; Set takes the length and adds one.
    Set(text, n);
}

void QorString::SetFloat(float value, int decimals) {
    // Decimals outside 0..9 are clamped: beyond 9 the scaled value no longer converts exactly to a
    // 64-bit integer. NaN has no digits to give and is written as 0; the infinities clamp to 1e9
    // like any other huge magnitude.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    if (std::isnan(value))
        value = 0.0f;
    if (std::fabs(value) > 1e9f)
        value = std::copysign(1e9f, value);

    // The sign is decided before digits are cut off, so -0.04 with one decimal becomes -0.0.
    const bool negative = value < 0.0f;
    if (negative)
        value = -value;
    // Every step is rounded to single precision, so large values with several decimals show the
    // float's own rounding in their last digits; callers have always seen exactly these digits.
    for (int i = 0; i < decimals; ++i)
        value = value * 10.0f;

    char reversed[40];
    int n = 0;
    int produced = 0;
    bool integerPart = false;
    // Takes digits from the right, at least as many as there are decimals. 12.5 with two decimals
    // is scaled to 1250, collects 0, 5, the point, 2 and 1, and reads 12.50 once reversed.
    while (value >= 1.0f || produced < decimals) {
        const int64_t whole = static_cast<int64_t>(value);
        reversed[n++] = static_cast<char>('0' + whole % 10);
        ++produced;
        if (produced > decimals)
            integerPart = true;
        // Never true with 0 decimals, because produced is already 1 here, so whole numbers get no
        // point.
        if (produced == decimals) {
            reversed[n++] = '.';
            // value still includes the digit just taken, so below 10 nothing is left for the
            // integer part and its 0 is added here. 0.5 with two decimals is scaled to 50 and
            // gives 0.50.
            if (value < 10.0f) {
                reversed[n++] = '0';
                integerPart = true;
            }
        }
        value = value / 10.0f;
    }
    // Reached without an integer digit only when the loop never ran: no decimals and a magnitude
    // below 1.
    if (!integerPart)
        reversed[n++] = '0';

    char text[42];
    int length = 0;
    if (negative)
        text[length++] = '-';
    for (int i = n - 1; i >= 0; --i)
        text[length++] = reversed[i];
    Set(text, length);
}

void QorString::SetColor(float r, float g, float b, float a, int decimals) {
    QorString text("(");
    text.Append(QorString(r, decimals));
    text.AppendChar(',');
    text.Append(QorString(g, decimals));
    text.AppendChar(',');
    text.Append(QorString(b, decimals));
    text.AppendChar(',');
    text.Append(QorString(a, decimals));
    text.AppendChar(')');
    // The text is completed in a local string first, so this one keeps its old value until the
    // end.
    Assign(text);
}

int QorString::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteUInt32(buffer, offset, static_cast<uint32_t>(length_));
    return QorChunk::WriteBytes(buffer, offset, buffer_, length_);
}

int QorString::Load(const QorLoadBuffer& buffer, int offset) {
    uint32_t stored = 0;
    const int next = QorChunk::ReadUInt32(buffer, offset, stored);
    // The stored length is checked against the remaining bytes before Set allocates or copies, so
    // a bad length cannot cause a read past the buffer.
    if (next < 0 || !buffer.Has(next, stored))
        return QOR_LOAD_FAILED;
    Set(reinterpret_cast<const char*>(buffer.Data() + next), static_cast<int32_t>(stored));
    return next + static_cast<int>(stored);
}

QorString operator+(const QorString& a, const QorString& b) {
    QorString result(a);
    result.Append(b);
    return result;
}

QorString QuoteString(const QorString& s) {
    QorString result("\"");
    result.Append(s);
    result.AppendChar('"');
    return result;
}

namespace {

// Returns -1 when there is no separator, so adding 1 gives the start of the file name in either
// case.
int LastSeparator(const QorString& path) {
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (path.GetAt(i) == '/' || path.GetAt(i) == '\\')
            return i;
    return -1;
}

} // namespace

QorString ExtractFilePath(const QorString& path) {
    const int separator = LastSeparator(path);
    if (separator < 0)
        return QorString();
    return QorString(std::string(path.GetBuffer(), static_cast<size_t>(separator) + 1));
}

QorString ExtractFileExtension(const QorString& path) {
    // Only the file name's own dot counts: a dot in a folder name is no extension.
    const int nameStart = LastSeparator(path) + 1;
    for (int i = path.GetLength() - 1; i >= nameStart; --i) {
        // The search runs backwards, so only the last dot counts: a.tar.gz gives gz. A dot at the
        // end gives an empty string.
        if (path.GetAt(i) == '.')
            return QorString(std::string(path.GetBuffer() + i + 1, static_cast<size_t>(path.GetLength() - i - 1)));
    }
    return QorString();
}

QorString MakeIdentifier(const QorString& s) {
    // Copies by length, so a zero byte inside the text also becomes an underscore instead of
    // ending it.
    std::string text(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            c = '_';
    }
    return QorString(text);
}

QorString ZeroPadInt(int32_t value, int width) {
    // Widened before negating, because the magnitude of INT32_MIN does not fit 32 bits.
    QorString digits(value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    std::string text;
    if (value < 0)
        text.push_back('-');
    // The sign counts towards the width and stands before the zeros: -7 at width 4 gives -007. A
    // number already wider than width gets no padding and is not cut.
    for (int pad = width - digits.GetLength() - static_cast<int>(text.size()); pad > 0; --pad)
        text.push_back('0');
    text.append(digits.GetBuffer(), static_cast<size_t>(digits.GetLength()));
    return QorString(text);
}

// Since it delegates, the object counts as constructed before SetColor runs, and the destructor
// frees its buffer if that throws.
QorString::QorString(const QorColor& color, int decimals) : QorString() { SetColor(color, decimals); }

void QorString::SetColor(const QorColor& color, int decimals) { SetColor(color.r, color.g, color.b, color.a, decimals); }
