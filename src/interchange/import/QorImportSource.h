#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// The bytes of the files one import reads: the file itself and the libraries it names, each opened
// and read once, whole, the first time a pass asks for it. Every later pass of the same import (the
// scan, the build, a build again into a new scene) reads those same bytes, so a file changed,
// appended to or replaced while it is imported cannot make the passes disagree.
//
// A source is current from its construction to its destruction (main thread, one at a time; an
// inner one hides the outer until it goes). Without one, Read reads the file anew each time.
class QorImportSource {
public:
    using Bytes = std::shared_ptr<const std::string>;

    QorImportSource();
    QorImportSource(const QorImportSource&) = delete;
    QorImportSource& operator=(const QorImportSource&) = delete;
    ~QorImportSource();

    // The current source, or null.
    static QorImportSource* Current();

    // The bytes of the regular file `path` names (through symbolic links), up to the size it had when
    // opened: the ones the current source holds, else read now (and held when a source is current).
    // Null when it is no regular file or cannot be opened or read; std::bad_alloc when memory runs
    // out on the way.
    static Bytes Read(const QorString& path);

    // The bytes held for every file read so far: what the import holds beside what it builds.
    uint64_t GetHeldBytes() const { return heldBytes_; }
    // Never the same for two sources of one process, never 0: what a reader keeps from a pass
    // tells whether a later pass belongs to the same import.
    uint64_t GetId() const { return id_; }

private:
    static Bytes ReadFile(const std::string& path);

    QorImportSource* outer_;
    uint64_t id_;
    std::unordered_map<std::string, Bytes> files_;
    uint64_t heldBytes_ = 0;
};
