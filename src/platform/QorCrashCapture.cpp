#include "platform/QorCrashCapture.h"

#include "platform/QorChildHeap.h"
#include "platform/QorCrashDump.h"
#include "platform/QorCrashMaps.h"
#include "platform/QorCrashReport.h"
#include "platform/QorCrashText.h"
#include "platform/QorCrashThreadNames.h"
#include "platform/QorPaths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

using QorCrashReport::Crash;

// The handler: the once flag, the signal and terminate handlers, the guard around thread bodies,
// and the order of the files (the child work first, as it saves the newest scene, then the ready
// copy of the scene, report text, dump, and the report process once the child has ended).
namespace {

constexpr size_t kPathSize = 4096;
constexpr size_t kNameSize = 64;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::atomic<bool> gInstalled{false};
// The once flag and the reporter in one word, so no thread ever sees the flag taken without
// knowing by whom: 0 while armed, then the id of the thread that reports.
std::atomic<pid_t> gReporter{0};
// Set when a report that lets the process go on (an exception report) is complete.
std::atomic<bool> gReportDone{false};
std::atomic<std::atomic<int32_t>*> gBusyWord{nullptr};
std::atomic<void (*)()> gChildWork{nullptr};
std::atomic<int> gReportLimitSeconds{QorCrashCapture::kReportLimitSeconds};
// The signal being reported, for the watchdog that ends a report that stalls.
std::atomic<int> gReportedSignal{0};

char gFolder[kPathSize];
char gReportPath[kPathSize];
char gDumpPath[kPathSize];

std::vector<std::string> gCommand;
std::vector<char*> gCommandArgv;

thread_local char tThreadName[kNameSize];
thread_local void* tAltStack = nullptr;

// A file's ready copy: two mapped buffers, one published for the handler while the other is
// refilled, so a crash during an update still finds a whole copy.
struct Snapshot {
    struct Buffer {
        void* data = nullptr;
        size_t capacity = 0;
        size_t size = 0;
    };
    char name[kNameSize] = {};
    Buffer buffers[2];
    std::atomic<int> published{-1};
    // The buffer of a copy handed over while a crash is reported (once per slot).
    std::atomic<int> late{-1};
};
Snapshot gSnapshots[QorCrashCapture::kSnapshotSlots];
std::mutex gSnapshotMutex;

// The copy in flight: whether one is, the process making it until the copy takes it back, and
// its scratch files (two sets, one published for the handler).
std::atomic<bool> gCopyInFlight{false};
std::atomic<pid_t> gCopyMaker{0};
// The thread of this process that finishes the copy (compresses it and hands it over).
std::atomic<pid_t> gCopyWorker{0};
char gCopyScratch[2][QorCrashCapture::kScratchFiles][kPathSize];
std::atomic<int> gScratchPublished{-1};
// Who has put this crash's scene in place. The child's fresh save and the handler's ready copy are
// written at the same time; the ready copy, older, is never renamed over the fresh scene.
enum SceneState : int { kSceneOpen, kReadyRenaming, kReadyPlaced, kFreshPlaced };

// Words shared with the crash files' child (a mapping both processes see).
struct SharedWords {
    // Set by the child when the handler is to wait for the copy in flight.
    std::atomic<int> awaitCopy{0};
    std::atomic<int> scene{kSceneOpen};
};
SharedWords* gShared = nullptr;

// folder/name into to.
void JoinPath(char* to, size_t size, const char* folder, const char* name) {
    QorCrashText::CopyText(to, size, folder);
    const size_t at = QorCrashText::Length(to);
    if (at + 1 < size) {
        to[at] = '/';
        QorCrashText::CopyText(to + at + 1, size - at - 1, name);
    }
}

void CrashPath(char* to, size_t size, const char* name) {
    JoinPath(to, size, gFolder, name);
}

// ---------------------------------------------------------------------------------------------
// The child that writes what needs the heap, and the report process.

void DefaultFatalSignals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SIG_DFL;
    for (int s : kFatalSignals)
        sigaction(s, &sa, nullptr);
}

// Starts the child work; its process id, 0 when there is none.
pid_t StartChildWork() {
    void (*work)() = gChildWork.load();
    if (work == nullptr)
        return 0;
    if (gShared != nullptr) {
        gShared->awaitCopy.store(0);
        gShared->scene.store(kSceneOpen);
    }
    const pid_t parent = getpid();
    const pid_t pid = _Fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        DefaultFatalSignals();
        // The work runs on a copy of a process that may have held a lock (the heap's among them)
        // when it was stopped, and can wait for it forever: the parent ends a child that stopped
        // getting on, a runaway child meets its processor limit, and the child ends with its
        // parent, so it never outlives a process that ended or was killed.
        const rlimit cpu{static_cast<rlim_t>(QorCrashCapture::kChildCpuLimitSeconds),
                         static_cast<rlim_t>(QorCrashCapture::kChildCpuLimitSeconds + 1)};
        setrlimit(RLIMIT_CPU, &cpu);
        prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (getppid() != parent)
            _exit(1);
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        // The crash may have come inside the heap, with its lock held for good.
        QorChildHeap::Enter();
        work();
        _exit(0);
    }
    return pid;
}

void AwaitChildWork(pid_t pid) {
    if (pid <= 0)
        return;
    // A loaded machine only slows the child down: it is waited for while it runs or uses processor
    // time, and given up only when it has stopped getting on.
    char stat[64];
    QorCrashText::TaskStatPath(stat, sizeof(stat), pid);
    int status = 0;
    const bool ended = QorCrashText::WaitWhileGettingOn(
        stat, [&] { return waitpid(pid, &status, WNOHANG) != 0; }, QorCrashCapture::kChildStallLimitMs,
        QorCrashCapture::kChildTimeLimitMs);
    if (!ended) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// The buffer of the newest whole copy of a slot, -1 when there is none.
int NewestCopy(const Snapshot& snapshot) {
    const int late = snapshot.late.load();
    return late >= 0 ? late : snapshot.published.load();
}

// A file from a copy (buffer index), in one write under a temporary name that is synced and
// renamed, so the file is either the whole copy or not there. replace: also over a file already
// written.
bool WriteSnapshot(const Snapshot& snapshot, int index, bool replace) {
    if (index < 0 || snapshot.name[0] == 0)
        return false;
    const Snapshot::Buffer& buffer = snapshot.buffers[index];
    char path[kPathSize];
    CrashPath(path, sizeof(path), snapshot.name);
    struct stat st;
    if (!replace && stat(path, &st) == 0 && st.st_size > 0)
        return false;
    return QorCrashCapture::WriteWholeFile(gFolder, snapshot.name, buffer.data, buffer.size) &&
           (&snapshot == &gSnapshots[0] || QorCrashCapture::MarkWhole(gFolder, snapshot.name));
}

// The time a crash began, as the file system stamps files (its coarse clock), less a microsecond: the
// ready copy carries it, so everything the crash writes later (the child's fresh scene, whole or
// cut off before its rename) is newer, and the next start keeps the newest whole one.
timespec CrashStartStamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_nsec >= 1000) {
        now.tv_nsec -= 1000;
    } else {
        now.tv_sec -= 1;
        now.tv_nsec += 1000000000 - 1000;
    }
    return now;
}

// The scene's ready copy (buffer index), written before the child that may save the scene afresh starts:
// renamed into place only while no fresh scene is, and otherwise removed. On failure only its own
// partial file goes: the scene the folder held (an earlier crash's) stays.
bool WriteReadyScene(int index, const timespec& crashed) {
    const Snapshot& snapshot = gSnapshots[0];
    if (index < 0 || snapshot.name[0] == 0 || (gShared != nullptr && gShared->scene.load() == kFreshPlaced))
        return false;
    char partial[kPathSize];
    const int fd = QorCrashCapture::OpenPartialFile(gFolder, snapshot.name, partial, sizeof(partial));
    if (fd < 0)
        return false;
    const Snapshot::Buffer& buffer = snapshot.buffers[index];
    bool whole = QorCrashText::WriteAll(fd, static_cast<const char*>(buffer.data), buffer.size);
    const timespec times[2] = {crashed, crashed};
    whole = futimens(fd, times) == 0 && whole;
    whole = fsync(fd) == 0 && whole;
    close(fd);
    int state = kSceneOpen;
    if (whole && (gShared == nullptr || gShared->scene.compare_exchange_strong(state, kReadyRenaming))) {
        char path[kPathSize];
        CrashPath(path, sizeof(path), snapshot.name);
        const bool placed = rename(partial, path) == 0;
        if (gShared != nullptr)
            gShared->scene.store(placed ? kReadyPlaced : kSceneOpen);
        if (placed)
            return true;
    }
    unlink(partial);
    return false;
}

// Each file of the child work that it left missing or empty, from its newest copy; whether the
// scene was written so.
bool WriteSnapshots() {
    bool scene = false;
    for (const Snapshot& snapshot : gSnapshots)
        if (WriteSnapshot(snapshot, NewestCopy(snapshot), false) && &snapshot == &gSnapshots[0])
            scene = true;
    return scene;
}

// The child work could not write a scene as new as the last change, but the copy in flight holds
// it: the copy is waited for a while, and its scene replaces the one written (buffer written).
// Whether it did.
bool AwaitCopiedScene(int written) {
    if (gShared == nullptr || gShared->awaitCopy.load() == 0)
        return false;
    // Waited for as long as it gets on (its maker saving, then its worker compressing), so a loaded
    // machine only slows it down; given up once neither has moved for kCopyWaitMs.
    const int64_t start = QorCrashText::NowMs();
    int64_t lastProgress = start;
    uint64_t lastTicks = 0;
    while (gCopyInFlight.load()) {
        char makerStat[64];
        char workerStat[64];
        const pid_t maker = gCopyMaker.load();
        const pid_t worker = gCopyWorker.load();
        QorCrashText::TaskStatPath(makerStat, sizeof(makerStat), maker);
        QorCrashText::TaskStatPath(workerStat, sizeof(workerStat), getpid(), worker);
        const QorCrashText::TaskProgress made =
            maker > 0 ? QorCrashText::ReadTaskProgress(makerStat) : QorCrashText::TaskProgress{};
        const QorCrashText::TaskProgress worked =
            worker > 0 ? QorCrashText::ReadTaskProgress(workerStat) : QorCrashText::TaskProgress{};
        const uint64_t ticks = made.ticks + worked.ticks;
        const int64_t at = QorCrashText::NowMs();
        if (made.Busy() || worked.Busy() || ticks != lastTicks) {
            lastTicks = ticks;
            lastProgress = at;
        }
        if (at - lastProgress >= QorCrashCapture::kCopyWaitMs || at - start >= QorCrashCapture::kChildTimeLimitMs)
            break;
        QorCrashText::SleepMs(10);
    }
    const int newest = NewestCopy(gSnapshots[0]);
    return newest != written && WriteSnapshot(gSnapshots[0], newest, true);
}

// Whether a scene of this crash is in place, by the child's fresh save or the ready copy.
bool ScenePlaced() {
    if (gShared == nullptr)
        return false;
    const int state = gShared->scene.load();
    return state == kReadyPlaced || state == kFreshPlaced;
}

// An empty file at path: on a full disk it still needs no room but its name. False when it could
// not be made.
bool MakeMark(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// Says that the crash scene in the folder is this crash's own (for the crash dialog).
void MarkSceneWritten() {
    char path[kPathSize];
    CrashPath(path, sizeof(path), QorCrashCapture::kSceneWrittenFileName);
    MakeMark(path);
}

// The copy's maker would go on writing the scratch files: it is ended first, then they go.
void EndCopyMaker() {
    const pid_t maker = gCopyMaker.exchange(0);
    if (maker > 0) {
        kill(maker, SIGKILL);
        while (waitpid(maker, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    const int index = gScratchPublished.load();
    if (index < 0)
        return;
    for (const char* path : gCopyScratch[index])
        if (path[0] != 0)
            unlink(path);
}

void RemoveCrashFile(const char* name) {
    char path[kPathSize];
    CrashPath(path, sizeof(path), name);
    unlink(path);
}

// The files of an earlier crash go before this crash writes any, but for its scene: only a whole
// scene of this crash renamed over it replaces it, so a kill, a full disk or a save that fails
// leaves the newest whole scene there was.
void RemoveEarlierCrashFiles() {
    for (const char* name : QorCrashCapture::kCrashFileNames)
        if (std::strcmp(name, QorCrashCapture::kSceneFileName) != 0)
            RemoveCrashFile(name);
}

// The report's file, made before anything else is written: where it cannot be, no crash file is.
bool CreateReportFile() {
    const int fd = open(gReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Started through an intermediate child that exits at once, so the report process never stays a
// zombie of a process that goes on (after a hang report).
// A debugger sees the fault itself; the dialog would only stand in its way.
bool DebuggerAttached() {
    char status[2048];
    QorCrashText::ReadSmallFile("/proc/self/status", status, sizeof(status));
    const char* p = status;
    for (; *p != 0; ++p)
        if (std::memcmp(p, "TracerPid:", 10) == 0)
            break;
    if (*p == 0)
        return false;
    for (p += 10; *p == ' ' || *p == '\t'; ++p) {
    }
    return *p >= '1' && *p <= '9';
}

void StartReportProcess() {
    if (gCommandArgv.size() < 2 || DebuggerAttached())
        return;
    const pid_t pid = _Fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        DefaultFatalSignals();
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        if (_Fork() == 0) {
            execve(gCommandArgv[0], gCommandArgv.data(), environ);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool Report(const Crash& crash) {
    if (std::atomic<int32_t>* busy = gBusyWord.load())
        busy->store(3);
    // The scene first: it is what the user loses, and a desktop that ends a crashed program it
    // takes for hung gives the handler seconds, not the time a report and a dump take. The ready
    // copy, already compressed, is one write; the child that saves the scene afresh (when that copy
    // is older than the last change) starts right after it, before the report and the dump. Written
    // alongside the child's save, on a loaded machine the copy could still be unfinished seconds in.
    const timespec crashed = CrashStartStamp();
    const int sceneWritten = gSnapshots[0].published.load();
    RemoveEarlierCrashFiles();
    bool ownScene = WriteReadyScene(sceneWritten, crashed);
    const bool reportCreated = CreateReportFile();
    const pid_t child = reportCreated ? StartChildWork() : 0;
    QorCrashMaps::Read();
    bool reportWhole = false;
    if (!reportCreated || !QorCrashReport::Write(gReportPath, crash, reportWhole)) {
        const char text[] = "Error creating exception report\r\n";
        QorCrashText::WriteAll(2, text, sizeof(text) - 1);
        AwaitChildWork(child);
        return false;
    }
    if (reportWhole)
        QorCrashCapture::MarkWhole(gFolder, QorCrashCapture::kReportFileName);
    if (QorCrashDump::Write(gDumpPath, crash))
        QorCrashCapture::MarkWhole(gFolder, QorCrashCapture::kDumpFileName);
    AwaitChildWork(child);
    ownScene = AwaitCopiedScene(sceneWritten) || ownScene;
    EndCopyMaker();
    ownScene = WriteSnapshots() || ScenePlaced() || ownScene;
    if (ownScene)
        MarkSceneWritten();
    StartReportProcess();
    return true;
}

void EndWithReportedSignal(int) {
    const int signal = gReportedSignal.load();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SIG_DFL;
    sigaction(signal, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

// A report can stall on a lock the crashed process held when it stopped (the unwinder's, the
// heap's): the alarm then ends the process with the crash's own signal, so a crash never leaves
// a program hanging. Alarms are not inherited by the forked children.
void ArmReportWatchdog(int signal) {
    gReportedSignal.store(signal);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = EndWithReportedSignal;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    alarm(static_cast<unsigned>(gReportLimitSeconds.load()));
}

// True when the calling thread may report; otherwise a report is (or was) written by another.
bool TakeOnce() {
    pid_t armed = 0;
    return gReporter.compare_exchange_strong(armed, QorCrashText::CurrentTid());
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    if (!TakeOnce()) {
        // A second thread faulting while the first writes the report waits for the end of the
        // process rather than cutting the report short.
        // After a report that lets the process go on (the hang report), the system takes over.
        while (!gReportDone.load() && gReporter.load() != QorCrashText::CurrentTid())
            QorCrashText::SleepMs(10);
    } else {
        ArmReportWatchdog(signal);
        Crash crash;
        crash.signal = signal;
        crash.code = static_cast<uint32_t>(signal);
        crash.description = QorCrashReport::Describe(signal, info != nullptr ? info->si_code : 0);
        crash.context = static_cast<const ucontext_t*>(context);
        crash.threadName = tThreadName[0] != 0 ? tThreadName : nullptr;
        char comm[17] = {};
        if (crash.threadName == nullptr) {
            prctl(PR_GET_NAME, comm, 0, 0, 0);
            crash.threadName = comm;
        }
        // Only a real fault (not a signal sent with kill) has an address.
        if (signal == SIGSEGV && info != nullptr && info->si_code > 0) {
            crash.accessViolation = true;
            crash.faultAddress = reinterpret_cast<uint64_t>(info->si_addr);
#if defined(__x86_64__)
            crash.write = (QorCrashReport::ErrorCode(crash.context) & 2) != 0;
#endif
        }
        Report(crash);
    }
    // The system's own handling follows once this handler returns.
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SIG_DFL;
    sigaction(signal, &sa, nullptr);
    raise(signal);
    errno = saved;
}

void OnTerminate() {
    const char* what = "terminate called";
    std::string text;
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            text = x.what();
            what = text.c_str();
        } catch (...) {
            what = "unknown exception";
        }
    }
    char comm[17] = {};
    if (tThreadName[0] == 0)
        prctl(PR_GET_NAME, comm, 0, 0, 0);
    QorCrashCapture::ReportException(tThreadName[0] != 0 ? tThreadName : comm, what);
    DefaultFatalSignals();
    std::abort();
}

} // namespace

namespace QorCrashCapture {

bool Install(const std::string& folder) {
    const std::string dir = folder.empty() ? QorPaths::StateFolder() : folder;
    QorPaths::EnsureFolder(dir);
    QorCrashText::CopyText(gFolder, sizeof(gFolder), dir.c_str());
    QorCrashText::CopyText(gReportPath, sizeof(gReportPath), (dir + "/Vantor_crash.txt").c_str());
    QorCrashText::CopyText(gDumpPath, sizeof(gDumpPath), (dir + "/Vantor_crash.dmp").c_str());
    if (gInstalled.load())
        return true;

    QorCrashReport::NoteFacts();
    if (!QorCrashDump::Install())
        return false;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fatal signal sent while the report is written (a kill, an abort from another
    // thread) goes to another thread, which waits, rather than cutting the report short. A fault of
    // the report's own code is not held off by the mask: the kernel ends the process at once.
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals)
        sigaddset(&sa.sa_mask, s);
    for (int s : kFatalSignals)
        if (sigaction(s, &sa, nullptr) != 0)
            return false;
    std::set_terminate(OnTerminate);
    void* shared = mmap(nullptr, sizeof(SharedWords), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED)
        gShared = new (shared) SharedWords;
    PrepareCurrentThread();
    SetThreadName(kMainThreadName);
    gInstalled.store(true);
    return true;
}

void SetReportLimitSeconds(int seconds) {
    gReportLimitSeconds.store(seconds);
}

bool IsInstalled() {
    return gInstalled.load();
}

std::string Folder() {
    return gFolder;
}

const char* FolderText() {
    return gFolder;
}

int OpenPartialFile(const char* folder, const char* name, char* partial, size_t size) {
    JoinPath(partial, size, folder != nullptr ? folder : gFolder, name);
    size_t at = QorCrashText::Length(partial);
    if (at + 1 < size) {
        partial[at++] = '.';
        at += QorCrashText::FormatDecimal(partial + at, size - at, static_cast<uint64_t>(getpid()));
    }
    QorCrashText::CopyText(partial + at, size - at, kPartialEnding);
    return open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool MarkWhole(const char* folder, const char* name) {
    char path[kPathSize];
    JoinPath(path, sizeof(path), folder != nullptr ? folder : gFolder, name);
    const size_t at = QorCrashText::Length(path);
    QorCrashText::CopyText(path + at, sizeof(path) - at, kWholeEnding);
    return MakeMark(path);
}

bool WriteWholeFile(const char* folder, const char* name, const void* data, size_t size) {
    char path[kPathSize];
    JoinPath(path, sizeof(path), folder != nullptr ? folder : gFolder, name);
    char partial[kPathSize];
    const int fd = OpenPartialFile(folder, name, partial, sizeof(partial));
    if (fd < 0)
        return false;
    bool whole = QorCrashText::WriteAll(fd, static_cast<const char*>(data), size);
    whole = fsync(fd) == 0 && whole;
    close(fd);
    if (whole && rename(partial, path) == 0)
        return true;
    unlink(partial);
    return false;
}

bool PlaceFreshScene(int fd, const char* partial, const char* folder, const char* name, bool whole) {
    whole = fsync(fd) == 0 && whole;
    close(fd);
    if (whole && gShared != nullptr) {
        // The handler's rename of the ready copy is one system call: it is let finish, and no ready
        // copy is renamed after this.
        for (;;) {
            int state = gShared->scene.load();
            if (state == kReadyRenaming) {
                QorCrashText::SleepMs(1);
                continue;
            }
            if (gShared->scene.compare_exchange_strong(state, kFreshPlaced))
                break;
        }
    }
    char path[kPathSize];
    JoinPath(path, sizeof(path), folder != nullptr ? folder : gFolder, name);
    if (whole && rename(partial, path) == 0)
        return true;
    if (whole && gShared != nullptr)
        gShared->scene.store(kSceneOpen);
    unlink(partial);
    return false;
}

bool HasFired() {
    return gReporter.load() != 0;
}

bool PrepareCurrentThread() {
    if (tAltStack != nullptr)
        return true;
    void* memory = ::operator new(kAltStackSize, std::nothrow);
    if (memory == nullptr)
        return false;
    stack_t st{};
    st.ss_sp = memory;
    st.ss_size = kAltStackSize;
    if (sigaltstack(&st, nullptr) != 0) {
        ::operator delete(memory);
        return false;
    }
    tAltStack = memory;
    return true;
}

void ReleaseCurrentThread() {
    QorCrashThreadNames::Forget(QorCrashText::CurrentTid());
    tThreadName[0] = 0;
    if (tAltStack == nullptr)
        return;
    stack_t st{};
    st.ss_flags = SS_DISABLE;
    if (sigaltstack(&st, nullptr) == 0) {
        ::operator delete(tAltStack);
        tAltStack = nullptr;
    }
}

void SetThreadName(const char* name) {
    QorCrashText::CopyText(tThreadName, sizeof(tThreadName), name);
    // The main thread keeps the program's name with the system (its own file name, whatever path
    // started it): every thread a library starts (the GL driver's among them) inherits its
    // creator's, and would otherwise pass for the main thread in the dump.
    const bool main = QorCrashText::CurrentTid() == getpid();
    char shortName[16];
    QorCrashText::CopyText(shortName, sizeof(shortName), main ? program_invocation_short_name : name);
    prctl(PR_SET_NAME, shortName, 0, 0, 0);
    // Other threads' reports read the name while this thread may rename itself.
    QorCrashThreadNames::Publish(QorCrashText::CurrentTid(), name);
}

int RunGuarded(const char* threadName, const std::function<void()>& body) {
    SetThreadName(threadName);
    PrepareCurrentThread();
    int result = 0;
    try {
        body();
    } catch (const std::exception& e) {
        if (ReportException(threadName, ExceptionText(e).c_str()) == 0)
            throw;
        result = 1;
    } catch (...) {
        if (ReportException(threadName, "unknown exception") == 0)
            throw;
        result = 1;
    }
    ReleaseCurrentThread();
    return result;
}

int ReportException(const char* threadName, const char* what) {
    if (!TakeOnce())
        return 0;
    ucontext_t context;
    Crash crash;
    crash.code = kCppExceptionCode;
    crash.description = "a C++ Exception";
    crash.context = getcontext(&context) == 0 ? &context : nullptr;
#if defined(__x86_64__)
    // getcontext leaves the segment registers out.
    uint16_t cs = 0;
    asm volatile("mov %%cs, %0" : "=r"(cs));
    context.uc_mcontext.gregs[REG_CSGSFS] = cs;
#endif
    char comm[17] = {};
    if (threadName == nullptr && tThreadName[0] != 0)
        threadName = tThreadName;
    if (threadName == nullptr && prctl(PR_GET_NAME, comm, 0, 0, 0) == 0 && comm[0] != 0)
        threadName = comm;
    crash.threadName = threadName != nullptr ? threadName : "Unknown";
    crash.what = what;
    const bool written = Report(crash);
    gReportDone.store(true);
    return written ? 1 : 0;
}

std::string ExceptionText(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = -1;
    std::unique_ptr<char, void (*)(void*)> type(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return std::string(status == 0 && type != nullptr ? type.get() : mangled) + ": " + e.what();
}

bool SetSnapshot(int slot, const char* name, const void* data, size_t size) {
    if (slot < 0 || slot >= kSnapshotSlots)
        return false;
    std::lock_guard<std::mutex> lock(gSnapshotMutex);
    Snapshot& snapshot = gSnapshots[slot];
    // Once a crash is reported only the copy in flight is kept, in the buffer the handler has not
    // read, and never changed again.
    const bool late = HasFired();
    if (late && (!gCopyInFlight.load() || snapshot.late.load() >= 0 || size == 0))
        return false;
    if (size == 0) {
        snapshot.published.store(-1);
        return true;
    }
    // The buffer the handler does not read.
    const int index = snapshot.published.load() == 0 ? 1 : 0;
    Snapshot::Buffer& buffer = snapshot.buffers[index];
    if (buffer.capacity < size) {
        const long page = sysconf(_SC_PAGESIZE);
        const size_t capacity = (size + size / 4 + static_cast<size_t>(page) - 1) & ~(static_cast<size_t>(page) - 1);
        void* memory = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        if (buffer.data != nullptr)
            munmap(buffer.data, buffer.capacity);
        buffer.data = memory;
        buffer.capacity = capacity;
    }
    std::memcpy(buffer.data, data, size);
    buffer.size = size;
    // The name is set once per slot before the first copy is published.
    if (snapshot.published.load() < 0 && snapshot.late.load() < 0)
        QorCrashText::CopyText(snapshot.name, sizeof(snapshot.name), name);
    (late ? snapshot.late : snapshot.published).store(index);
    return true;
}

bool BeginCopy(pid_t maker, const std::string (&scratch)[kScratchFiles]) {
    std::lock_guard<std::mutex> lock(gSnapshotMutex);
    if (HasFired())
        return false;
    const int index = gScratchPublished.load() == 0 ? 1 : 0;
    for (int i = 0; i < kScratchFiles; ++i)
        QorCrashText::CopyText(gCopyScratch[index][i], kPathSize, scratch[i].c_str());
    gScratchPublished.store(index);
    gCopyMaker.store(maker);
    gCopyInFlight.store(true);
    return true;
}

bool TakeCopyMaker(pid_t maker) {
    pid_t expected = maker;
    return gCopyMaker.compare_exchange_strong(expected, 0);
}

void NoteCopyWorker() {
    gCopyWorker.store(QorCrashText::CurrentTid());
}

void EndCopy() {
    gCopyInFlight.store(false);
}

void AwaitCopy(bool await) {
    if (gShared != nullptr)
        gShared->awaitCopy.store(await ? 1 : 0);
}

void SetBusyWord(std::atomic<int32_t>* word) {
    gBusyWord.store(word);
}

void SetChildWork(void (*work)()) {
    gChildWork.store(work);
}

void SetReportCommand(const std::vector<std::string>& argv) {
    gCommandArgv.clear();
    gCommand = argv;
    for (std::string& a : gCommand)
        gCommandArgv.push_back(a.data());
    if (!gCommandArgv.empty())
        gCommandArgv.push_back(nullptr);
}

} // namespace QorCrashCapture
