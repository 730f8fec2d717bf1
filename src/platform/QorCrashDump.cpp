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
constexpr int64_t kTraceStallMs = 2000;
constexpr int64_t kTraceLimitMs = 30000;

struct ThreadTrace {
    std::atomic<pid_t> tid{0};
    std::atomic<int> state{0}; // 1 asked, 2 recorded
    void* frames[kMaxFrames] = {};
    int count = 0;
};

ThreadTrace gTraces[kMaxThreads];
int gDumpSignal = 0;

void OnDumpSignal(int, siginfo_t*, void*) {
    const int saved = errno;
    const pid_t self = QorCrashText::CurrentTid();
    for (auto& t : gTraces)
        if (t.tid.load() == self && t.state.load() == 1) {
            t.count = backtrace(t.frames, kMaxFrames);
            t.state.store(2);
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

void CollectTraces() {
    const pid_t self = QorCrashText::CurrentTid();
    for (auto& t : gTraces) {
        t.state.store(0);
        t.tid.store(0);
        t.count = 0;
    }
    int used = 0;
    gTraces[used].tid.store(self);
    gTraces[used].count = backtrace(gTraces[used].frames, kMaxFrames);
    gTraces[used].state.store(2);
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
            t.state.store(1);
            if (syscall(SYS_tgkill, getpid(), tid, gDumpSignal) != 0)
                t.state.store(3); // ended meanwhile
        }
    }
    close(dir);
    // A thread that does not answer while it is not getting on (its handler blocked, or the thread
    // stopped) is listed without a trace; a slow one on a loaded machine is waited for.
    for (int i = 1; i < used; ++i) {
        char stat[64];
        QorCrashText::TaskStatPath(stat, sizeof(stat), 0, gTraces[i].tid.load());
        QorCrashText::WaitWhileGettingOn(
            stat, [&] { return gTraces[i].state.load() != 1; }, kTraceStallMs, kTraceLimitMs);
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

void Write(const char* path, const QorCrashReport::Crash& crash) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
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
        char path[64] = "/proc/self/task/";
        char comm[32];
        size_t at = QorCrashText::Length(path);
        char digits[16];
        int n = 0;
        for (pid_t v = tid; v != 0; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
        while (n > 0)
            path[at++] = digits[--n];
        QorCrashText::CopyText(path + at, sizeof(path) - at, "/comm");
        size_t cl = QorCrashText::ReadSmallFile(path, comm, sizeof(comm));
        while (cl > 0 && comm[cl - 1] == '\n')
            comm[--cl] = 0;
        char name[QorCrashThreadNames::kNameSize];
        const bool named = QorCrashThreadNames::Read(tid, name, sizeof(name));
        out.Text("Thread ").Dec(static_cast<uint64_t>(tid)).Text(" \"").Text(named ? name : comm);
        out.Text("\"").Text(&t == &gTraces[0] ? " (crashed)" : "").Text("\n");
        out.Flush();
        if (t.state.load() == 2 && t.count > 0)
            backtrace_symbols_fd(t.frames, t.count, fd);
        else
            out.Text("(no trace: the thread did not answer)\n");
        out.Text("\n");
    }
    out.Text("Maps:\n").Flush();
    QorCrashText::WriteAll(fd, QorCrashMaps::Begin(), static_cast<size_t>(QorCrashMaps::End() - QorCrashMaps::Begin()));
    close(fd);
}

} // namespace QorCrashDump
