#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// What the crash capture writes and reads with inside a crashed process: only async-signal-safe
// calls, on memory reserved before the crash.
namespace QorCrashText {

inline constexpr size_t kPieceSize = 1024;

pid_t CurrentTid();
size_t Length(const char* s);
// Copies from (may be null) into to, cut to size - 1 bytes and terminated.
void CopyText(char* to, size_t size, const char* from);
// False when not every byte could be written.
bool WriteAll(int fd, const char* data, size_t length);
// The decimal digits of value into to (terminated); their count.
size_t FormatDecimal(char* to, size_t size, uint64_t value);
// Reads memory of our own process without faulting: false when the range is not readable.
bool ReadMemory(uintptr_t address, void* to, size_t length);
// At most size - 1 bytes of a small file, terminated (empty when the file cannot be opened); the
// count read.
size_t ReadSmallFile(const char* path, char* to, size_t size);
// Whether the signal's bit is set in the hexadecimal mask that follows key ("SigBlk:") in the text
// of a /proc status file; false when the key is missing.
bool MaskHoldsSignal(const char* status, const char* key, int signal);
void SleepMs(long ms);
int64_t NowMs();

// Whether a process or thread is getting on, from its /proc stat file ("/proc/<pid>/stat",
// "/proc/self/task/<tid>/stat"): its state letter and the CPU time it has used, in clock ticks.
struct TaskProgress {
    char state = 0; // 0: the file could not be read (the task is gone)
    uint64_t ticks = 0;
    // Running or waiting for a processor ('R'), or in a disk wait ('D'): not stuck, only slow.
    bool Busy() const { return state == 'R' || state == 'D'; }
};
TaskProgress ReadTaskProgress(const char* statPath);
// "/proc/<pid>/stat" (tid 0: "/proc/self/task/<tid>/stat" is not wanted) into to.
void TaskStatPath(char* to, size_t size, pid_t pid, pid_t tid = 0);

// Waits for a task whose end or answer done() tells, as long as it gets on: it is given up once
// it has been neither busy nor using processor time for stallMs, or after limitMs in all. A
// loaded machine slows the task down without making it look stuck. True when done() answered.
template <typename Done> bool WaitWhileGettingOn(const char* statPath, Done done, int64_t stallMs, int64_t limitMs);

// The report buffer (one, shared by every Out): pieces are added whole, and whatever is pending
// is written first when more than 7168 bytes wait.
class Out {
public:
    explicit Out(int fd) : fd_(fd) {}
    void Piece();
    void Flush();
    Out& Text(const char* s) { return Bytes(s, Length(s)); }
    Out& Bytes(const char* s, size_t n);
    Out& Char(char c) { return Bytes(&c, 1); }
    // Unsigned decimal, right-aligned in width (left-aligned when left).
    Out& Dec(uint64_t v, int width = 0, bool left = false);
    Out& Signed(int64_t v);
    // Lower-case hex with at least digits digits (zero-filled).
    Out& Hex(uint64_t v, int digits);
    Out& Two(int v);
    // Every byte handed over so far reached the file (a full disk or a short write says no).
    bool Written() const { return written_; }
    // Notes a write of the caller's own to the same file (a trace the C library writes).
    void NoteWrite(bool written) { written_ = written_ && written; }

private:
    int fd_;
    size_t length_ = 0;
    bool written_ = true;
};

template <typename Done> bool WaitWhileGettingOn(const char* statPath, Done done, int64_t stallMs, int64_t limitMs) {
    const int64_t start = NowMs();
    int64_t lastProgress = start;
    uint64_t lastTicks = 0;
    for (;;) {
        if (done())
            return true;
        const TaskProgress now = ReadTaskProgress(statPath);
        const int64_t at = NowMs();
        if (now.Busy() || now.ticks != lastTicks) {
            lastTicks = now.ticks;
            lastProgress = at;
        }
        if (at - lastProgress >= stallMs || at - start >= limitMs)
            return done();
        SleepMs(5);
    }
}

} // namespace QorCrashText
