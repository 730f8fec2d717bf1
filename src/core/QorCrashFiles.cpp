#include "core/QorCrashFiles.h"
#include "core/QorSceneFile.h"

#include "platform/QorCrashCapture.h"
#include "platform/QorFile.h"
#include "platform/QorParallelFor.h"
#include "platform/QorPaths.h"
#include "platform/QorPrompts.h"
#include "platform/QorThread.h"
#include "platform/QorWorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <zip.h>

extern char** environ;

namespace {

std::mutex gMutex;
QorCrashFiles::SceneSaver gSceneSaver;
QorCrashFiles::HistoryWriter gEventWriter;
QorCrashFiles::HistoryWriter gCommandWriter;
QorCrashFiles::ChangeStamp gChangeStamp;

constexpr const char* kCopyThread = "Vantor Crash Copy Thread";
// A copy's child that sends nothing for this long waits on a lock some thread held when it was
// forked: it is ended and the copy given up.
constexpr int kCopyStallMs = 60000;

// The copy in flight and the stamp of the ready one.
std::mutex gCopyLock;
QorThread gCopyThread;
std::atomic<bool> gCopyRunning{false};
std::atomic<bool> gCopyWhole{false};
std::atomic<bool> gCopyCancelled{false};
// The copy's child until the worker reaps it, under its own lock so a cancel never signals an id
// the system has handed on.
std::mutex gCopyChildLock;
pid_t gCopyChild = 0;
std::atomic<int64_t> gReadyStamp{-1};
// The change stamp of the copy in flight, -1 when none is.
std::atomic<int64_t> gFlightStamp{-1};

constexpr const char* kScratchPrefix = "Vantor_snapshot_";
constexpr const char* kScratchEndings[] = {".yeh.tmp", ".ysh.tmp"};

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the writer wrote the file whole (its writes are synced before they are put in place).
bool RunWriter(const QorCrashFiles::HistoryWriter& writer, const std::string& path) {
    if (writer && writer(path))
        return true;
    // A missing or failing writer still leaves the file, so the archive keeps its five entries.
    QorWriteWholeFile(path, "", 0);
    return false;
}

// The emergency scene file of the open scene; empty when there is none or it cannot be saved.
std::vector<uint8_t> EmergencySceneFile() {
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> file;
    // Runs in the forked child of a crashed process, where the mutex may be held by a thread that
    // no longer exists: the saver is read without it.
    const QorCrashFiles::SceneSaver& saver = gSceneSaver;
    if (saver && saver(chunk) && !chunk.empty() && chunk.size() <= 0x7FFFFFFFu)
        file = QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size()));
    return file;
}

} // namespace

namespace QorCrashFiles {

std::string PathOf(const char* name, const std::string& folder) {
    return (folder.empty() ? QorPaths::StateFolder() : folder) + "/" + name;
}

void SetSceneSaver(SceneSaver saver) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSceneSaver = std::move(saver);
}

void SetEventHistoryWriter(HistoryWriter writer) {
    std::lock_guard<std::mutex> lock(gMutex);
    gEventWriter = std::move(writer);
}

void SetCommandHistoryWriter(HistoryWriter writer) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCommandWriter = std::move(writer);
}

bool WriteEmergencyScene(const std::string& path) {
    const std::vector<uint8_t> file = EmergencySceneFile();
    return QorWriteWholeFile(path, file.data(), static_cast<int64_t>(file.size()));
}

void SetChangeStamp(ChangeStamp stamp) {
    std::lock_guard<std::mutex> lock(gMutex);
    gChangeStamp = std::move(stamp);
}

int64_t SnapshotStamp() {
    return gReadyStamp.load();
}

namespace {

// Whether a copy of that stamp is as new as the last change.
bool StampIsCurrent(int64_t copy) {
    // Read without the mutex: this also runs in the forked child of a crashed process.
    const ChangeStamp& stamp = gChangeStamp;
    return stamp && copy >= 0 && stamp() == copy;
}

} // namespace

bool SnapshotIsCurrent() {
    return StampIsCurrent(gReadyStamp.load());
}

namespace {

// The scene saved afresh into its partial file, streamed as it is compressed, then put in place;
// false (the partial file gone, the folder's scene as it was) when it could not be.
bool WriteFreshScene(const char* folder) {
    std::vector<uint8_t> chunk;
    // Runs in the forked child of a crashed process, where the mutex may be held by a thread that
    // no longer exists: the saver is read without it.
    const QorCrashFiles::SceneSaver& saver = gSceneSaver;
    if (!saver || !saver(chunk) || chunk.empty() || chunk.size() > 0x7FFFFFFFu)
        return false;
    char partial[4096];
    const int fd = QorCrashCapture::OpenPartialFile(folder, QorCrashFiles::kSceneName, partial, sizeof(partial));
    if (fd < 0)
        return false;
    const bool whole = QorSceneFile::WriteStreamed(fd, chunk.data(), static_cast<int32_t>(chunk.size()));
    return QorCrashCapture::PlaceFreshScene(fd, partial, folder, QorCrashFiles::kSceneName, whole);
}

} // namespace

void WriteChildFiles(const char* folder) {
    // Nothing here allocates or locks before the wait is asked for: the crash may have left the
    // heap or an engine lock held, and the copy in flight may be all that holds the last change.
    if (folder == nullptr)
        folder = QorCrashCapture::FolderText();
    if (!SnapshotIsCurrent()) {
        // A copy in flight is newer than the ready one (a bus message after its start may make it
        // older than the last change, but never older than that copy): should the save not
        // finish, it is the newest scene there is.
        QorCrashCapture::AwaitCopy(gFlightStamp.load() >= 0);
        // A scene that could not be saved afresh leaves the ready copy (or an earlier crash's
        // scene) in place, and no file where there is none.
        if (WriteFreshScene(folder))
            QorCrashCapture::AwaitCopy(false);
    }
    for (const char* name : {kEventHistoryName, kCommandHistoryName})
        if (RunWriter(name == kEventHistoryName ? gEventWriter : gCommandWriter, PathOf(name, folder)))
            QorCrashCapture::MarkWhole(folder, name);
}

namespace {

// The process id a name carries at from (digits up to before), 0 when it carries none.
pid_t IdInName(const std::string& name, size_t from, size_t before) {
    if (before <= from || before - from > 9)
        return 0;
    for (size_t i = from; i < before; ++i)
        if (name[i] < '0' || name[i] > '9')
            return 0;
    return static_cast<pid_t>(std::stol(name.substr(from, before - from)));
}

bool ProcessRuns(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Whether the file holds a whole scene, by the scene file's own check.
bool WholeScene(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chunk;
    return QorReadWholeFile(path, bytes, QorSceneFile::kMaxFileSize) &&
           QorSceneFile::Read(bytes.data(), static_cast<int64_t>(bytes.size()), chunk) == QorSceneFile::Status::kOk;
}

// A crash file's partial file ("<crash file>.<pid>.partial", or without the id as older crashes
// wrote it): the crash file's name and the id (0 when none); empty name when it is not one.
std::pair<std::string, pid_t> PartialOf(const std::string& name) {
    const std::string ending = QorCrashCapture::kPartialEnding;
    if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return {};
    const std::string stem = name.substr(0, name.size() - ending.size());
    for (const char* crashName : QorCrashCapture::kCrashFileNames) {
        const std::string crash = crashName;
        if (stem == crash)
            return {crash, 0};
        if (stem.size() > crash.size() + 1 && stem.compare(0, crash.size(), crash) == 0 && stem[crash.size()] == '.') {
            const pid_t pid = IdInName(stem, crash.size() + 1, stem.size());
            if (pid > 0)
                return {crash, pid};
        }
    }
    return {};
}

} // namespace

void RemoveStaleScratchFiles(const std::string& folder) {
    // The temporaries of saves killed here (a crash's history, a copy's scratch file), whatever
    // their age: their names carry their writer's id, and another instance's own stay.
    QorRemoveTemporariesOfEndedWriters(folder);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const size_t prefix = std::strlen(kScratchPrefix);
    // With the time each was last written.
    std::vector<std::pair<int64_t, std::string>> partials;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!PartialOf(name).first.empty()) {
            struct stat st {};
            fstatat(dirfd(dir), entry->d_name, &st, 0);
            partials.emplace_back(int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec, name);
            continue;
        }
        if (name.compare(0, prefix, kScratchPrefix) != 0)
            continue;
        size_t digits = prefix;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
            ++digits;
        const pid_t pid = IdInName(name, prefix, digits);
        const std::string ending = name.substr(digits);
        if (pid == 0 || (ending != kScratchEndings[0] && ending != kScratchEndings[1]))
            continue;
        if (!ProcessRuns(pid))
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
    // The crash's ready copy carries the moment the crash began as its time, and its child writes
    // only a scene newer than that copy, after that moment. A whole partial scene no older than the
    // crash scene (the child's fresh save, or the ready copy, cut off before its rename by a kill)
    // therefore replaces it; of two, the newer wins.
    std::sort(partials.begin(), partials.end(), std::greater<>());
    for (const auto& [written, name] : partials) {
        const auto [crash, pid] = PartialOf(name);
        if (ProcessRuns(pid))
            continue;
        const std::string path = PathOf(name.c_str(), folder);
        const std::string target = PathOf(crash.c_str(), folder);
        struct stat held {};
        // An empty scene only says a save was tried.
        const bool targetExists = stat(target.c_str(), &held) == 0 && S_ISREG(held.st_mode) && held.st_size > 0;
        const int64_t targetWritten = int64_t{held.st_mtim.tv_sec} * 1000000000 + held.st_mtim.tv_nsec;
        const bool keep = crash == kSceneName && (!targetExists || written >= targetWritten) && WholeScene(path);
        if (!keep || std::rename(path.c_str(), target.c_str()) != 0)
            std::remove(path.c_str());
    }
}

void Arm() {
    RemoveStaleScratchFiles(QorCrashCapture::Folder());
    QorCrashCapture::SetChildWork([] {
        // The pool's threads were not forked with the crashed process; its loops run on the
        // child's one thread.
        QorParallel::SetThreadCount(1);
        WriteChildFiles(QorCrashCapture::FolderText());
    });
}

namespace {

bool ReadAll(int fd, uint8_t* to, size_t size, pid_t child) {
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kCopyStallMs);
        if (ready == 0)
            kill(child, SIGKILL);
        if (ready <= 0) {
            if (ready < 0 && errno == EINTR)
                continue;
            return false;
        }
        const ssize_t got = read(fd, to + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// The forked child: the histories into their scratch files, then the scene's size and bytes (size
// 0: no scene) into the pipe. Nothing it does reaches the parent but those.
[[noreturn]] void CopyInChild(int fd, pid_t parent, const SceneSaver& saver, const HistoryWriter& events,
                              const HistoryWriter& commands, const std::string& eventsPath,
                              const std::string& commandsPath) {
    // A fault here must end the child, never write crash files over the parent's.
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() != parent)
        _exit(1);
    // The pool's threads were not forked with it; its loops run on this thread alone.
    QorParallel::SetThreadCount(1);
    RunWriter(events, eventsPath);
    RunWriter(commands, commandsPath);
    std::vector<uint8_t> chunk;
    uint64_t size = 0;
    if (saver && saver(chunk) && chunk.size() <= QorSceneFile::kMaxUncompressedSize)
        size = chunk.size();
    const bool sent =
        WriteAll(fd, reinterpret_cast<const uint8_t*>(&size), sizeof(size)) && WriteAll(fd, chunk.data(), size);
    _exit(sent ? 0 : 1);
}

// The worker's part: the child's scene from the pipe, compressed, and the histories from their
// scratch files, handed to the crash capture.
bool FinishCopy(int fd, pid_t child, int64_t stamp, const std::string& eventsPath, const std::string& commandsPath) {
    QorCrashCapture::NoteCopyWorker();
    uint64_t size = 0;
    QorByteBlock chunk;
    bool read = ReadAll(fd, reinterpret_cast<uint8_t*>(&size), sizeof(size), child) &&
                size <= QorSceneFile::kMaxUncompressedSize;
    if (read) {
        chunk = QorByteBlock(static_cast<size_t>(size));
        read = ReadAll(fd, chunk.Data(), chunk.Size(), child);
    }
    close(fd);
    {
        std::lock_guard<std::mutex> lock(gCopyChildLock);
        gCopyChild = 0;
    }
    // A crash being reported may have taken the child; it then ends and reaps it.
    int status = 0;
    const bool mine = QorCrashCapture::TakeCopyMaker(child);
    while (mine && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool childWhole = mine && read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    bool sceneWhole = false;
    if (childWhole && !chunk.Empty() && !gCopyCancelled.load()) {
        const std::vector<uint8_t> scene = QorSceneFile::Wrap(chunk.Data(), static_cast<int32_t>(chunk.Size()));
        chunk = QorByteBlock();
        sceneWhole = !scene.empty() && QorCrashCapture::SetSnapshot(0, kSceneName, scene.data(), scene.size());
    }
    // The scene's copy alone decides whether the child of a crash saves the scene again. Once a
    // crash is reported, a copy handed over late is still the one in flight to that child, not the
    // ready copy the capture has already written.
    const bool late = QorCrashCapture::HasFired();
    if (sceneWhole && !late)
        gReadyStamp.store(stamp);
    bool whole = sceneWhole;
    int slot = 1;
    for (const auto& [path, name] :
         {std::pair{&eventsPath, kEventHistoryName}, std::pair{&commandsPath, kCommandHistoryName}}) {
        std::vector<uint8_t> bytes;
        // A child that failed leaves the copies made before in place.
        if (childWhole)
            QorReadWholeFile(*path, bytes, int64_t{256} << 20);
        std::remove(path->c_str());
        whole = childWhole && QorCrashCapture::SetSnapshot(slot, name, bytes.data(), bytes.size()) && !bytes.empty() &&
                whole;
        ++slot;
    }
    if (!late)
        gFlightStamp.store(-1);
    QorCrashCapture::EndCopy();
    return whole;
}

} // namespace

bool StartSnapshot(const std::string& folder) {
    std::lock_guard<std::mutex> copy(gCopyLock);
    if (gCopyRunning.load() || QorCrashCapture::HasFired())
        return false;
    gCopyThread.Join();
    SceneSaver saver;
    HistoryWriter events;
    HistoryWriter commands;
    int64_t stamp = -1;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        saver = gSceneSaver;
        events = gEventWriter;
        commands = gCommandWriter;
        if (gChangeStamp)
            stamp = gChangeStamp();
    }
    const pid_t parent = getpid();
    const std::string scratch = PathOf(kScratchPrefix, folder) + std::to_string(parent);
    const std::string scratchPaths[] = {scratch + kScratchEndings[0], scratch + kScratchEndings[1]};
    const std::string& eventsPath = scratchPaths[0];
    const std::string& commandsPath = scratchPaths[1];
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        CopyInChild(fds[1], parent, saver, events, commands, eventsPath, commandsPath);
    }
    close(fds[1]);
    gFlightStamp.store(child > 0 ? stamp : -1);
    if (child > 0 && !QorCrashCapture::BeginCopy(child, scratchPaths)) {
        // A crash came meanwhile: this copy is not wanted.
        gFlightStamp.store(-1);
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        close(fds[0]);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(gCopyChildLock);
        gCopyChild = child > 0 ? child : 0;
    }
    gCopyCancelled.store(false);
    if (child < 0) {
        close(fds[0]);
        return false;
    }
    gCopyRunning.store(true);
    const int fd = fds[0];
    const bool started = QorWorkerThreads::StartGuarded(gCopyThread, kCopyThread, [=] {
        gCopyWhole.store(FinishCopy(fd, child, stamp, eventsPath, commandsPath));
        gCopyRunning.store(false);
    });
    if (!started) {
        kill(child, SIGKILL);
        FinishCopy(fd, child, -1, eventsPath, commandsPath);
        gCopyWhole.store(false);
        gCopyRunning.store(false);
    }
    return started;
}

bool SnapshotRunning() {
    return gCopyRunning.load();
}

bool WaitSnapshot() {
    std::lock_guard<std::mutex> copy(gCopyLock);
    gCopyThread.Join();
    return gCopyWhole.load();
}

void CancelSnapshot() {
    std::lock_guard<std::mutex> copy(gCopyLock);
    gCopyCancelled.store(true);
    {
        std::lock_guard<std::mutex> lock(gCopyChildLock);
        if (gCopyChild > 0)
            kill(gCopyChild, SIGKILL);
    }
    gCopyThread.Join();
}

bool TakeSnapshot(const std::string& folder) {
    WaitSnapshot();
    return StartSnapshot(folder) && WaitSnapshot();
}

bool WriteDescription(const std::string& path, const std::string& text) {
    std::string out;
    std::string line;
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += line + "\n";
            line.clear();
            pending = false;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        out += line + "\n";
    return QorWriteWholeFile(path, out.data(), static_cast<int64_t>(out.size()));
}

bool PackArchive(const std::string& folder) {
    const std::string archive = PathOf(kArchiveName, folder);
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
        return false;
    const char* names[] = {kDumpName, kReportName, kDescriptionName, kEventHistoryName, kCommandHistoryName};
    int added = 0;
    for (const char* name : names) {
        const std::string path = PathOf(name, folder);
        if (!Exists(path))
            continue;
        zip_source_t* source = zip_source_file(zip, path.c_str(), 0, -1);
        if (source == nullptr)
            continue;
        const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        ++added;
    }
    if (added == 0) {
        zip_discard(zip);
        return false;
    }
    return zip_close(zip) == 0;
}

bool SendMail(const std::string& address, const std::string& subject, const std::string& body,
              const std::string& attachment, const std::string& program) {
    if (address.empty())
        return false;
    std::vector<std::string> args = {program, "--utf8", "--subject", subject};
    if (!body.empty()) {
        args.push_back("--body");
        args.push_back(body);
    }
    if (!attachment.empty()) {
        args.push_back("--attach");
        args.push_back(attachment);
    }
    args.push_back(address);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The mail program usually hands over to the mail client and ends at once; one that is still
    // running after a few seconds is taken as working.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

PrepareResult PrepareReport(const std::string& description, const std::string& supportAddress,
                            const std::string& folder, const std::string& mailProgram) {
    const std::string dir = folder.empty() ? QorPaths::StateFolder() : folder;
    if (!WriteDescription(PathOf(kDescriptionName, dir), description))
        return PrepareResult::kNoDescription;
    if (!PackArchive(dir))
        return PrepareResult::kNoArchive;
    const std::string archive = PathOf(kArchiveName, dir);
    if (supportAddress.empty()) {
        QorPrompt::MessageBox("The report file has been created at \"" + archive + "\".", std::string(),
                              QorPromptButtons::kOk, QorPromptIcon::kInformation);
        return PrepareResult::kWritten;
    }
    const std::string question = "The report file has been created at \"" + archive + "\". Please send it to \"" +
                                 supportAddress + "\"\nDo you want \"Vantor\" try to send it for you ?";
    if (QorPrompt::MessageBox(question, std::string(), QorPromptButtons::kYesNo, QorPromptIcon::kInformation) !=
        QorPromptAnswer::kYes)
        return PrepareResult::kWritten;
    if (SendMail(supportAddress, kMailSubject, kMailBody, archive, mailProgram))
        return PrepareResult::kSent;
    QorPrompt::MessageBox("Failed to start " + mailProgram + ".", "CrashRep", QorPromptButtons::kOk,
                          QorPromptIcon::kError);
    return PrepareResult::kSendFailed;
}

} // namespace QorCrashFiles
