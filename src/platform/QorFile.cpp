#include "platform/QorFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <new>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<int64_t> g_writeBudget{-1};
std::atomic<int64_t> g_folderSyncs{0};

// A temporary of a save older than this whose process is gone was left by a killed save.
constexpr time_t kStaleTemporaryAge = 60;

// How many of length bytes the injected failure lets through.
int64_t AllowedByTestHook(int64_t length) {
    int64_t budget = g_writeBudget.load();
    while (budget >= 0) {
        const int64_t allowed = length < budget ? length : budget;
        if (g_writeBudget.compare_exchange_weak(budget, budget - allowed))
            return allowed;
    }
    return length;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a fresh temporary file in folder; the umask applies as for any new file.
int CreateTemporary(const std::string& folder, const std::string& name, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on "." + std::string in Release.
    std::string base(".");
    base.append(name, 0, 200);
    base.append(".tmp-");
    base.append(std::to_string(getpid()));
    base.append("-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "/" + base + std::to_string(counter++);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The process id of a name made by CreateTemporary (".<name>.tmp-<pid>-<n>"), or -1.
long TemporaryOwner(const char* name) {
    if (name[0] != '.')
        return -1;
    const std::string text(name);
    const size_t mark = text.rfind(".tmp-");
    if (mark == std::string::npos || mark == 0)
        return -1;
    const size_t dash = text.find('-', mark + 5);
    if (dash == std::string::npos || dash == mark + 5 || dash + 1 == text.size())
        return -1;
    for (size_t i = mark + 5; i < text.size(); ++i) {
        if (i != dash && (text[i] < '0' || text[i] > '9'))
            return -1;
    }
    if (dash - (mark + 5) > 9)
        return -1;
    return std::stol(text.substr(mark + 5, dash - (mark + 5)));
}

bool ProcessExists(long pid) {
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Removes the temporaries that saves killed in this folder left behind: our own naming, a regular
// file, untouched for minimumAge seconds, and no process of that id alive (a save still writing
// keeps its).
void RemoveStaleTemporaries(const std::string& folder, time_t minimumAge = kStaleTemporaryAge) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const time_t now = std::time(nullptr);
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const long pid = TemporaryOwner(entry->d_name);
        if (pid < 0 || ProcessExists(pid))
            continue;
        struct stat info {};
        if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (now - info.st_mtime >= minimumAge)
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

// The rename is only durable once the folder's entry is on the disk too.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fsync(fd) == 0)
        g_folderSyncs.fetch_add(1);
    close(fd);
}

// A fresh temporary beside the file path names (through a symbolic link, beside its target), with
// the mode of the file it will replace; -1 when path cannot be written so.
int OpenTemporary(const std::string& path, std::string& target, std::string& temporary) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return -1;
    target = QorFile::ReplacedTarget(path);
    struct stat info {};
    const bool exists = stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return -1;
    const int fd = CreateTemporary(FolderOf(target), NameOf(target), temporary);
    if (fd >= 0 && exists)
        fchmod(fd, info.st_mode & 07777);
    return fd;
}

// The temporary, written and closed, takes the target's place when complete; otherwise it goes.
bool PutInPlace(const std::string& temporary, const std::string& target, bool complete) {
    if (complete)
        complete = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!complete) {
        unlink(temporary.c_str());
        return false;
    }
    // The file is in place: what follows only keeps the folder, and memory that runs out there
    // must not report a file written as one that was not.
    try {
        const std::string folder = FolderOf(target);
        SyncFolder(folder);
        RemoveStaleTemporaries(folder);
    } catch (const std::bad_alloc&) {
    }
    return true;
}

} // namespace

int QorOpenRegularFile(const std::string& path, int64_t* size) {
    // A path cut by a 0 byte would name another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return -1;
    int fd = -1;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    if (size != nullptr)
        *size = static_cast<int64_t>(info.st_size);
    return fd;
}

QorFile::~QorFile() {
    Close();
}

void QorFile::Reset() {
    file_ = nullptr;
    writing_ = false;
    writeFailed_ = false;
    readPosition_ = 0;
    readSize_ = 0;
    target_.clear();
    temporary_.clear();
}

int QorFile::OpenRead(const std::string& path) {
    // A path cut by a 0 byte would name another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return 1;
    Close();
    int64_t size = 0;
    const int fd = QorOpenRegularFile(path, &size);
    if (fd < 0)
        return 1;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return 1;
    }
    file_ = file;
    lastPosition_ = 0;
    readPosition_ = 0;
    readSize_ = size;
    return 0;
}

int QorFile::OpenRead(const char* path) {
    return OpenRead(std::string(path != nullptr ? path : ""));
}
// A symbolic link is replaced through: the file it points to gets the new content.
std::string QorFile::ReplacedTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return path;
}

int QorFile::OpenWrite(const char* path) {
    return OpenWrite(std::string(path != nullptr ? path : ""));
}

int QorFile::OpenWrite(const std::string& path) {
    // A path cut by a 0 byte would name another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return 1;
    Close();
    std::string target;
    std::string temporary;
    const int fd = OpenTemporary(path, target, temporary);
    if (fd < 0)
        return 1;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        return 1;
    }
    // Moved, never copied: once the temporary exists nothing here may run out of memory and leave
    // it behind with its descriptor open.
    file_ = file;
    writing_ = true;
    writeFailed_ = false;
    target_ = std::move(target);
    temporary_ = std::move(temporary);
    lastPosition_ = 0;
    return 0;
}

int QorFile::Close() {
    if (file_ == nullptr)
        return 0;
    // Taken out of the object first: whatever happens below, the stream is closed once.
    std::FILE* file = file_;
    const bool writing = writing_;
    bool complete = !writeFailed_;
    const std::string target = std::move(target_);
    const std::string temporary = std::move(temporary_);
    Reset();
    if (!writing) {
        std::fclose(file);
        return 0;
    }
    complete = (std::fflush(file) == 0) && complete;
    complete = (fsync(fileno(file)) == 0) && complete;
    complete = (std::fclose(file) == 0) && complete;
    complete = PutInPlace(temporary, target, complete);
    return complete ? 0 : 1;
}

int QorFile::Read(int64_t length, void* buffer, int64_t* count) {
    int64_t done = 0;
    if (file_ != nullptr && !writing_ && length > 0 && buffer != nullptr) {
        const int64_t left = readPosition_ < readSize_ ? readSize_ - readPosition_ : 0;
        const int64_t wanted = length < left ? length : left;
        if (wanted > 0)
            done = static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(wanted), file_));
        readPosition_ += done;
    }
    if (count != nullptr)
        *count = done;
    return (length >= 0 && done == length) ? 0 : 1;
}

int QorFile::Read(int64_t length, void* buffer, int* count) {
    int64_t done = 0;
    const int result = Read(length, buffer, &done);
    if (count != nullptr)
        *count = done > INT_MAX ? INT_MAX : static_cast<int>(done);
    return result;
}

int QorFile::Write(int64_t length, const void* data, int* ok) {
    bool whole = false;
    if (file_ != nullptr && writing_ && length >= 0 && (data != nullptr || length == 0)) {
        const int64_t allowed = AllowedByTestHook(length);
        const size_t written = allowed > 0 ? std::fwrite(data, 1, static_cast<size_t>(allowed), file_) : 0;
        whole = static_cast<int64_t>(written) == length;
    }
    if (!whole && writing_)
        writeFailed_ = true;
    if (ok != nullptr)
        *ok = whole ? 1 : 0;
    return whole ? 0 : 1;
}

int QorFile::Seek(int64_t offset) {
    if (file_ == nullptr || offset < 0)
        return 1;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 1;
    readPosition_ = offset;
    return 0;
}

int QorFile::Skip(int64_t offset) {
    if (file_ == nullptr)
        return 1;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_CUR) != 0)
        return 1;
    if (!writing_)
        readPosition_ = static_cast<int64_t>(ftello(file_));
    return 0;
}

int64_t QorFile::Tell() {
    if (file_ == nullptr)
        return -1;
    lastPosition_ = static_cast<int64_t>(ftello(file_));
    return lastPosition_;
}

int64_t QorFile::GetLength() {
    if (file_ == nullptr)
        return -1;
    fseeko(file_, 0, SEEK_SET);
    if (!writing_) {
        readPosition_ = 0;
        return readSize_;
    }
    std::fflush(file_);
    struct stat info {};
    return fstat(fileno(file_), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool QorWriteWholeFile(const std::string& path, const void* data, int64_t size) {
    // With system calls only, not through a stream: the crash files' child writes the histories
    // so, and a thread of the crashed process may have held the stream list's lock.
    if (size < 0 || (size > 0 && data == nullptr))
        return false;
    std::string target;
    std::string temporary;
    const int fd = OpenTemporary(path, target, temporary);
    if (fd < 0)
        return false;
    const int64_t allowed = AllowedByTestHook(size);
    const auto* bytes = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < allowed) {
        const ssize_t put = write(fd, bytes + done, static_cast<size_t>(allowed - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += put;
    }
    bool complete = done == size;
    complete = fsync(fd) == 0 && complete;
    complete = close(fd) == 0 && complete;
    return PutInPlace(temporary, target, complete);
}

QorFileDescriptor::~QorFileDescriptor() {
    if (fd_ >= 0)
        close(fd_);
}

bool QorReadFileBytes(int fd, uint8_t* data, size_t from, size_t count, size_t& got) {
    got = from;
    while (got < count) {
        const ssize_t n = pread(fd, data + got, count - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool QorReadWholeFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxSize) {
    out.clear();
    QorFile file;
    if (file.OpenRead(path) != 0)
        return false;
    const int64_t length = file.GetLength();
    if (length < 0 || length > maxSize)
        return false;
    out.resize(static_cast<size_t>(length));
    int64_t count = 0;
    if (file.Read(length, out.data(), &count) != 0 || count != length) {
        out.clear();
        return false;
    }
    return true;
}

namespace QorFileTestHooks {
void FailWritesAfter(int64_t bytes) {
    g_writeBudget.store(bytes < 0 ? -1 : bytes);
}
void ClearWriteFailure() {
    g_writeBudget.store(-1);
}
int64_t FolderSyncCount() {
    return g_folderSyncs.load();
}
} // namespace QorFileTestHooks

void QorRemoveTemporariesOfEndedWriters(const std::string& folder) {
    RemoveStaleTemporaries(folder, 0);
}
