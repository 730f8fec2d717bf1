#include "platform/QorCrashDump.h"

#include "platform/QorCrashMaps.h"
#include "platform/QorCrashText.h"
#include "platform/QorCrashThreadNames.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kMaxThreads = QorCrashThreadNames::kMaxThreads;
constexpr int kMaxFrames = 64;
// Every thread asked for its stack is waited for together, at most this long: the emergency scene
// is written after the dump and must be on disk within seconds of the crash.
constexpr int64_t kTraceBoundMs = 1000;

enum TraceState : int { kTraceNone, kTraceAsked, kTraceRecorded, kTraceEnded, kTraceBlocked };

struct ThreadTrace {
    std::atomic<pid_t> tid{0};
    std::atomic<int> state{kTraceNone};
    void* frames[kMaxFrames] = {};
    int count = 0;
};

ThreadTrace gTraces[kMaxThreads];
int gDumpSignal = 0;

void OnDumpSignal(int, siginfo_t*, void*) {
    const int saved = errno;
    const pid_t self = QorCrashText::CurrentTid();
    for (auto& t : gTraces)
        if (t.tid.load() == self && t.state.load() == kTraceAsked) {
            t.count = backtrace(t.frames, kMaxFrames);
            t.state.store(kTraceRecorded);
            break;
        }
    errno = saved;
}

struct LinuxDirent {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// /proc/self/task/<tid><leaf>, built without the allocator: this runs in a crash.
void TaskFile(char* path, size_t size, pid_t tid, const char* leaf) {
    QorCrashText::CopyText(path, size, "/proc/self/task/");
    size_t at = QorCrashText::Length(path);
    char digits[16];
    int n = 0;
    for (pid_t v = tid; v != 0 && n < 16; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0 && at + 1 < size)
        path[at++] = digits[--n];
    path[at] = 0;
    QorCrashText::CopyText(path + at, size - at, leaf);
}

// Whether the thread's blocked-signal mask holds the signal: such a thread (the GL driver's workers
// block every signal) would never answer, and is named without waiting for it.
bool BlocksSignal(pid_t tid, int signal) {
    char path[64];
    TaskFile(path, sizeof(path), tid, "/status");
    char status[2048];
    QorCrashText::ReadSmallFile(path, status, sizeof(status));
    return QorCrashText::MaskHoldsSignal(status, "SigBlk:", signal);
}

void CollectTraces() {
    const pid_t self = QorCrashText::CurrentTid();
    for (auto& t : gTraces) {
        t.state.store(kTraceNone);
        t.tid.store(0);
        t.count = 0;
    }
    int used = 0;
    gTraces[used].tid.store(self);
    gTraces[used].count = backtrace(gTraces[used].frames, kMaxFrames);
    gTraces[used].state.store(kTraceRecorded);
    ++used;
    const int dir = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    char buffer[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->reclen;
            pid_t tid = 0;
            const char* c = entry->name;
            if (*c < '0' || *c > '9')
                continue;
            for (; *c >= '0' && *c <= '9'; ++c)
                tid = tid * 10 + (*c - '0');
            if (tid == self || used >= kMaxThreads || gDumpSignal == 0)
                continue;
            ThreadTrace& t = gTraces[used++];
            t.tid.store(tid);
            if (BlocksSignal(tid, gDumpSignal)) {
                t.state.store(kTraceBlocked);
                continue;
            }
            t.state.store(kTraceAsked);
            if (syscall(SYS_tgkill, getpid(), tid, gDumpSignal) != 0)
                t.state.store(kTraceEnded);
        }
    }
    close(dir);
    // A thread that has not answered by then (stopped, or its mask changed since it was read) is
    // listed without a trace.
    const int64_t start = QorCrashText::NowMs();
    for (;;) {
        bool waiting = false;
        for (int i = 1; i < used && !waiting; ++i)
            waiting = gTraces[i].state.load() == kTraceAsked;
        if (!waiting || QorCrashText::NowMs() - start >= kTraceBoundMs)
            break;
        QorCrashText::SleepMs(2);
    }
}

} // namespace

namespace QorCrashDump {

bool Install() {
    // backtrace loads its unwinder on first use, which must not happen inside a handler.
    void* warm[4];
    backtrace(warm, 4);

    gDumpSignal = SIGRTMIN + 5;
    struct sigaction dump;
    std::memset(&dump, 0, sizeof(dump));
    dump.sa_sigaction = OnDumpSignal;
    dump.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&dump.sa_mask);
    return sigaction(gDumpSignal, &dump, nullptr) == 0;
}

bool Write(const char* path, const QorCrashReport::Crash& crash) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    CollectTraces();
    QorCrashText::Out out(fd);
    out.Text("Vantor crash dump\n").Text("Process ").Dec(static_cast<uint64_t>(getpid()));
    out.Text(", ").Text(crash.description).Text(" in ").Text(crash.threadName);
    if (crash.what != nullptr)
        out.Text(": ").Text(crash.what);
    out.Text("\n\n");
    for (auto& t : gTraces) {
        const pid_t tid = t.tid.load();
        if (tid == 0)
            continue;
        char path[64];
        char comm[32] = {};
        TaskFile(path, sizeof(path), tid, "/comm");
        size_t cl = QorCrashText::ReadSmallFile(path, comm, sizeof(comm));
        while (cl > 0 && comm[cl - 1] == '\n')
            comm[--cl] = 0;
        char name[QorCrashThreadNames::kNameSize];
        const bool named = QorCrashThreadNames::Read(tid, name, sizeof(name));
        out.Text("Thread ").Dec(static_cast<uint64_t>(tid)).Text(" \"").Text(named ? name : comm);
        out.Text("\"").Text(&t == &gTraces[0] ? " (crashed)" : "").Text("\n");
        out.Flush();
        const int state = t.state.load();
        if (state == kTraceRecorded && t.count > 0) {
            // The C library does not say whether its trace reached the file: a trace that wrote
            // nothing leaves the file's end where it was, and a disk that filled fails what follows.
            const off_t before = lseek(fd, 0, SEEK_CUR);
            backtrace_symbols_fd(t.frames, t.count, fd);
            out.NoteWrite(before >= 0 && lseek(fd, 0, SEEK_CUR) > before);
        } else if (state == kTraceBlocked) {
            out.Text("(no trace: the thread blocks the dump signal)\n");
        } else {
            out.Text("(no trace: the thread did not answer)\n");
        }
        out.Text("\n");
    }
    out.Text("Maps:\n").Flush();
    out.NoteWrite(QorCrashText::WriteAll(fd, QorCrashMaps::Begin(),
                                         static_cast<size_t>(QorCrashMaps::End() - QorCrashMaps::Begin())));
    const bool whole = out.Written() && fsync(fd) == 0;
    close(fd);
    return whole;
}

} // namespace QorCrashDump
