#include "platform/QorCrashCapture.h"

#include "platform/QorCrashDump.h"
#include "platform/QorCrashMaps.h"
#include "platform/QorCrashReport.h"
#include "platform/QorCrashText.h"
#include "platform/QorCrashThreadNames.h"
#include "platform/QorPaths.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

using QorCrashReport::Crash;
using namespace QorCrashText;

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

char gFolder[kPathSize];
char gReportPath[kPathSize];
char gDumpPath[kPathSize];

std::vector<std::string> gCommand;
std::vector<char*> gCommandArgv;

thread_local char tThreadName[kNameSize];
thread_local void* tAltStack = nullptr;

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
    const pid_t parent = getpid();
    const pid_t pid = _Fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        DefaultFatalSignals();
        // The work runs on a copy of a process that may have held a lock (the heap's among them)
        // when it was stopped, and can wait for it forever: the child ends itself at its time
        // limit and with its parent, so it never outlives a process that ended or was killed.
        signal(SIGALRM, SIG_DFL);
        alarm(static_cast<unsigned>(QorCrashCapture::kChildTimeLimitMs / 1000 + 1));
        prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (getppid() != parent)
            _exit(1);
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        work();
        _exit(0);
    }
    const int64_t deadline = NowMs() + QorCrashCapture::kChildTimeLimitMs;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (NowMs() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        SleepMs(5);
    }
}

// Started through an intermediate child that exits at once, so the report process never stays a
// zombie of a process that goes on (after a hang report).
// A debugger sees the fault itself; the dialog would only stand in its way.
bool DebuggerAttached() {
    char status[2048];
    ReadSmallFile("/proc/self/status", status, sizeof(status));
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
    QorCrashMaps::Read();
    if (!QorCrashReport::Write(gReportPath, crash)) {
        const char text[] = "Error creating exception report\r\n";
        WriteAll(2, text, sizeof(text) - 1);
        return false;
    }
    QorCrashDump::Write(gDumpPath, crash);
    RunChildWork();
    StartReportProcess();
    return true;
}

// True when the calling thread may report; otherwise a report is (or was) written by another.
bool TakeOnce() {
    pid_t armed = 0;
    return gReporter.compare_exchange_strong(armed, CurrentTid());
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    if (!TakeOnce()) {
        // A second thread faulting while the first writes the report waits for the end of the
        // process rather than cutting the report short.
        // After a report that lets the process go on (the hang report), the system takes over.
        while (!gReportDone.load() && gReporter.load() != CurrentTid())
            SleepMs(10);
    } else {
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
    CopyText(gFolder, sizeof(gFolder), dir.c_str());
    CopyText(gReportPath, sizeof(gReportPath), (dir + "/Vantor_crash.txt").c_str());
    CopyText(gDumpPath, sizeof(gDumpPath), (dir + "/Vantor_crash.dmp").c_str());
    if (gInstalled.load())
        return true;

    QorCrashReport::NoteFacts();
    if (!QorCrashDump::Install())
        return false;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals)
        if (sigaction(s, &sa, nullptr) != 0)
            return false;
    std::set_terminate(OnTerminate);
    PrepareCurrentThread();
    SetThreadName(kMainThreadName);
    gInstalled.store(true);
    return true;
}

bool IsInstalled() {
    return gInstalled.load();
}

std::string Folder() {
    return gFolder;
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
    QorCrashThreadNames::Forget(CurrentTid());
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
    CopyText(tThreadName, sizeof(tThreadName), name);
    char shortName[16];
    CopyText(shortName, sizeof(shortName), name);
    prctl(PR_SET_NAME, shortName, 0, 0, 0);
    // Other threads' reports read the name while this thread may rename itself.
    QorCrashThreadNames::Publish(CurrentTid(), name);
}

int RunGuarded(const char* threadName, const std::function<void()>& body) {
    SetThreadName(threadName);
    PrepareCurrentThread();
    int result = 0;
    try {
        body();
    } catch (const std::exception& e) {
        if (ReportException(threadName, e.what()) == 0)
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
    crash.threadName = threadName != nullptr ? threadName : "Unknown";
    crash.what = what;
    const bool written = Report(crash);
    gReportDone.store(true);
    return written ? 1 : 0;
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
