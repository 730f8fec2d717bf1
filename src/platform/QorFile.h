#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The binary file stream through which every file format of the engine is read and written.
//
// Open results keep the engine's convention: 0 on success, 1 on failure. A file opened for
// writing is written to a temporary file beside its target and only renamed over the target by
// Close when every write succeeded, so a failed save never destroys the old file; the folder is
// synced after the rename, and the temporaries that killed saves left in it are removed. Positions and
// lengths are 64-bit (photon maps and movies pass 2 GiB).
class QorFile {
public:
    QorFile() = default;
    ~QorFile(); // closes (and so completes) an open file
    QorFile(const QorFile&) = delete;
    QorFile& operator=(const QorFile&) = delete;

    // An empty path returns 1 and leaves an open file as it is. Otherwise an open file is closed
    // first; on failure the object stays closed.
    int OpenRead(const std::string& path);
    int OpenWrite(const std::string& path);
    // The file OpenWrite replaces for path: through a symbolic link, the file it points to.
    static std::string ReplacedTarget(const std::string& path);
    // The engine's own string type (or any type that converts by ToStdString), without this layer
    // depending on it.
    template <class Text>
    requires requires(const Text& t) { t.ToStdString(); }
    int OpenRead(const Text& path) { return OpenRead(path.ToStdString()); }
    template <class Text>
    requires requires(const Text& t) { t.ToStdString(); }
    int OpenWrite(const Text& path) { return OpenWrite(path.ToStdString()); }
    int OpenRead(const char* path);
    int OpenWrite(const char* path);

    // 0 when the file is closed cleanly. A file opened for writing replaces its target here;
    // 1 when any write failed or the target could not be replaced (the old file is then untouched).
    int Close();
    // Gives up an open write: Close then answers 1 and leaves the target as it was (a writer that
    // meets a value its readers refuse).
    void Abandon() { writeFailed_ = writeFailed_ || writing_; }

    // Reads up to length bytes; count (when given) receives the number read. 0 when all were read.
    // A file opened for reading ends at the size it had when opened, however it grows since.
    int Read(int64_t length, void* buffer, int* count = nullptr);
    int Read(int64_t length, void* buffer, int64_t* count);
    int Read(int64_t length, void* buffer, std::nullptr_t) { return Read(length, buffer, static_cast<int*>(nullptr)); }

    // ok (when given) receives 1 when the whole block was written, else 0. 0 on success.
    int Write(int64_t length, const void* data, int* ok = nullptr);

    // Absolute and relative positioning; 0 on success.
    int Seek(int64_t offset);
    int Skip(int64_t offset);
    // The current position (-1 when closed), also kept as the last position.
    int64_t Tell();
    int64_t GetLastPosition() const { return lastPosition_; }
    // The size of the file in bytes (-1 when closed; for reading, its size when opened); the
    // position is at the start afterwards.
    int64_t GetLength();

    bool IsOpen() const { return file_ != nullptr; }
    bool IsWriting() const { return writing_; }

private:
    void Reset();

    std::FILE* file_ = nullptr;
    bool writing_ = false;
    bool writeFailed_ = false;
    int64_t lastPosition_ = 0;
    int64_t readPosition_ = 0; // where the next read starts, kept here so reads can stop at readSize_
    int64_t readSize_ = 0;
    std::string target_;    // the file a write replaces
    std::string temporary_; // where it is written until Close
};

// Opens path for reading when it names a regular file (through symbolic links): the descriptor,
// close-on-exec and blocking, or -1. The open itself never waits: a FIFO nobody writes, a device
// or a socket is refused before a byte is read, as is a folder. size (when given) receives the
// file's size at open, the most a reader may take from it.
int QorOpenRegularFile(const std::string& path, int64_t* size = nullptr);

// A descriptor closed however its reader ends (-1 holds none).
class QorFileDescriptor {
public:
    explicit QorFileDescriptor(int fd) : fd_(fd) {}
    ~QorFileDescriptor();
    QorFileDescriptor(const QorFileDescriptor&) = delete;
    QorFileDescriptor& operator=(const QorFileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Reads the descriptor's bytes [from, count) into data + from, at those offsets of the file,
// through interrupted calls; `got` is how far it got, less than count where the file ended. False
// when a read failed.
bool QorReadFileBytes(int fd, uint8_t* data, size_t from, size_t count, size_t& got);

// Writes a whole file atomically; true when the target now holds exactly these bytes.
bool QorWriteWholeFile(const std::string& path, const void* data, int64_t size);
// Reads a whole file of at most maxSize bytes; false (and out empty) when it cannot be opened,
// is larger than maxSize or cannot be read completely.
bool QorReadWholeFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize);

// Removes the temporaries in folder whose writing process has ended, whatever their age (a save
// removes only those untouched for a minute). A running writer's stay.
void QorRemoveTemporariesOfEndedWriters(const std::string& folder);

// Failure injection for tests: after the given number of further bytes every write of any
// QorFile comes up short, as on a full disk. A negative value switches it off.
namespace QorFileTestHooks {
void FailWritesAfter(int64_t bytes);
void ClearWriteFailure();
// How many folders were synced after a rename so far.
int64_t FolderSyncCount();
} // namespace QorFileTestHooks
