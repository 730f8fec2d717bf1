/*
 * Gathers text in a memory buffer and hands it to an engine file in blocks. Open resets the state,
 * the insertion operators append and call Flush once kFlushSize is reached, and Close writes the
 * remainder. failed_ holds write errors until Close reports them, while refused_ records calls of
 * Fail.
 */
#include "interchange/export/QorTextWriter.h"

#include "platform/QorReplacedFiles.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

QorTextWriter::~QorTextWriter() {
    // The count is compared with the one taken in Open, so a writer opened while another exception
    // was already unwinding can still finish its file.
    if (std::uncaught_exceptions() > exceptionsAtOpen_)
        file_.Abandon();
}

bool QorTextWriter::Open(const QorString& path) {
    exceptionsAtOpen_ = std::uncaught_exceptions();
    buffer_.clear();
    failed_ = false;
    refused_ = false;
    if (path.IsEmpty())
        return false;
    // Noted before it is touched: the word that writes it takes it back when refused.
    QorReplacedFiles::NoteWrite(path.ToStdString());
    return file_.OpenWrite(path) == 0;
}

QorTextWriter& QorTextWriter::operator<<(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize)
        Flush();
    return *this;
}

QorTextWriter& QorTextWriter::operator<<(char c) {
    buffer_.push_back(c);
    if (buffer_.size() >= kFlushSize)
        Flush();
    return *this;
}

QorTextWriter& QorTextWriter::operator<<(double value) {
    // The text is still appended after Fail; failed_ makes Close return false.
    if (!std::isfinite(value))
        Fail();
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, kDefaultPrecision);
    return *this << std::string_view(text, static_cast<size_t>(result.ptr - text));
}

QorTextWriter& QorTextWriter::operator<<(int value) {
    char text[16];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return *this << std::string_view(text, static_cast<size_t>(result.ptr - text));
}

void QorTextWriter::Flush() {
    if (buffer_.empty() || !file_.IsOpen())
        return;
    int ok = 0;
    if (file_.Write(static_cast<int64_t>(buffer_.size()), buffer_.data(), &ok) != 0 || ok == 0)
        failed_ = true;
    buffer_.clear();
}

void QorTextWriter::Fail() {
    refused_ = true;
    failed_ = true;
    file_.Abandon();
}

bool QorTextWriter::Close() {
    if (!file_.IsOpen())
        return false;
    Flush();
    const bool closed = file_.Close() == 0;
    return closed && !failed_;
}

std::string QorTextWriter::General(double value, int precision) {
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, precision);
    return std::string(text, result.ptr);
}

std::string QorTextWriter::Fixed(double value, int decimals) {
    // The largest double has 309 digits before the point, so 400 characters leave room for a sign,
    // the point and 89 decimals. Beyond that to_chars reports an error and General takes over with
    // `decimals` as its precision.
    char text[400];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return General(value, decimals);
    return std::string(text, result.ptr);
}
