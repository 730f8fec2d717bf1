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
// and the order of the files (report text, dump, child work, report process).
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
// Shared with the crash files' child, which sets it when the handler is to wait for the copy.
std::atomic<int>* gAwaitCopy = nullptr;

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

void RunChildWork() {
    void (*work)() = gChildWork.load();
    if (work == nullptr)
        return;
    if (gAwaitCopy != nullptr)
        gAwaitCopy->store(0);
    const pid_t parent = getpid();
    const pid_t pid = _Fork();
    if (pid < 0)
        return;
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
    return QorCrashCapture::WriteWholeFile(gFolder, snapshot.name, buffer.data, buffer.size);
}

// Each file of the child work that it left missing or empty, from its newest copy.
void WriteSnapshots() {
    for (const Snapshot& snapshot : gSnapshots)
        WriteSnapshot(snapshot, NewestCopy(snapshot), false);
}

// The child work could not write a scene as new as the last change, but the copy in flight holds
// it: the copy is waited for a while, and its scene replaces the one written (buffer written).
void AwaitCopiedScene(int written) {
    if (gAwaitCopy == nullptr || gAwaitCopy->load() == 0)
        return;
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
    if (newest != written)
        WriteSnapshot(gSnapshots[0], newest, true);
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

// The files of an earlier crash go before this crash writes any, but for the one named kept (the
// scene, which its ready copy replaces by rename: a kill while the copy is written leaves the
// folder's scene as it was rather than none).
void RemoveEarlierCrashFiles(const char* kept) {
    for (const char* name : QorCrashCapture::kCrashFileNames)
        if (kept == nullptr || std::strcmp(name, kept) != 0)
            RemoveCrashFile(name);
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
    // takes for hung gives the handler seconds, not the time a report and a dump take. The child
    // work replaces the copy when it is older than the last change.
    const int sceneWritten = gSnapshots[0].published.load();
    const char* scene = sceneWritten >= 0 && gSnapshots[0].name[0] != 0 ? gSnapshots[0].name : nullptr;
    RemoveEarlierCrashFiles(scene);
    if (scene != nullptr && !WriteSnapshot(gSnapshots[0], sceneWritten, true))
        RemoveCrashFile(scene);
    QorCrashMaps::Read();
    if (!QorCrashReport::Write(gReportPath, crash)) {
        const char text[] = "Error creating exception report\r\n";
        QorCrashText::WriteAll(2, text, sizeof(text) - 1);
        return false;
    }
    QorCrashDump::Write(gDumpPath, crash);
    RunChildWork();
    AwaitCopiedScene(sceneWritten);
    EndCopyMaker();
    WriteSnapshots();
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
    void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED)
        gAwaitCopy = new (shared) std::atomic<int>(0);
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

bool WriteWholeFile(const char* folder, const char* name, const void* data, size_t size) {
    char path[kPathSize];
    JoinPath(path, sizeof(path), folder != nullptr ? folder : gFolder, name);
    char partial[kPathSize];
    QorCrashText::CopyText(partial, sizeof(partial), path);
    size_t at = QorCrashText::Length(partial);
    if (at + 1 < sizeof(partial)) {
        partial[at++] = '.';
        at += QorCrashText::FormatDecimal(partial + at, sizeof(partial) - at, static_cast<uint64_t>(getpid()));
    }
    QorCrashText::CopyText(partial + at, sizeof(partial) - at, kPartialEnding);
    const int fd = open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    if (gAwaitCopy != nullptr)
        gAwaitCopy->store(await ? 1 : 0);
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
