#include "interchange/import/QorImportSource.h"

#include "platform/QorFile.h"
#include "platform/QorLargePages.h"


namespace {

QorImportSource* gCurrent = nullptr;
uint64_t gLastId = 0;

} // namespace

QorImportSource::QorImportSource() : outer_(gCurrent), id_(++gLastId) {
    gCurrent = this;
}

QorImportSource::~QorImportSource() {
    gCurrent = outer_;
}

QorImportSource* QorImportSource::Current() {
    return gCurrent;
}

QorImportSource::Bytes QorImportSource::Read(const QorString& path) {
    const std::string name = path.ToStdString();
    QorImportSource* source = gCurrent;
    if (source == nullptr)
        return ReadFile(name);
    const auto held = source->files_.find(name);
    if (held != source->files_.end())
        return held->second;
    Bytes bytes = ReadFile(name);
    // A file that cannot be read stays unread for every pass: the first answer holds.
    source->files_.emplace(name, bytes);
    if (bytes != nullptr)
        source->heldBytes_ += bytes->size();
    return bytes;
}

QorImportSource::Bytes QorImportSource::ReadFile(const std::string& path) {
    int64_t size = 0;
    const QorFileDescriptor file(QorOpenRegularFile(path, &size));
    if (file.Get() < 0)
        return nullptr;
    auto bytes = std::make_shared<std::string>();
    // Large pages are asked for before the bytes are first written: one fault per large page.
    bytes->reserve(static_cast<size_t>(size));
    QorLargePages::Prefer(bytes->data(), static_cast<size_t>(size));
    bytes->resize(static_cast<size_t>(size));
    size_t got = 0;
    if (!QorReadFileBytes(file.Get(), reinterpret_cast<uint8_t*>(bytes->data()), 0, bytes->size(), got))
        return nullptr;
    // A file cut shorter while it is read ends where its bytes ended.
    bytes->resize(got);
    return bytes;
}
