/*
 * Gives crash reporting its text output, number formatting, file and memory reads, and /proc
 * parsing, built on system calls and fixed buffers. Numbers and text pass through the Bytes method
 * into one static buffer; Piece and Flush hand it to WriteAll, which reports whether the whole
 * block went out. That buffer is shared but its fill count belongs to each writer object, so one
 * writer must be flushed before another is used. No destructor flushes, so the last pending bytes
 * need an explicit Flush.
 */
#include "platform/QorCrashText.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <ctime>

namespace {

// Piece leaves at most 7168 bytes pending, so 2048 of the 9216 bytes stay free and a piece of up
// to two kPieceSize fits without being split by the overflow check in Bytes.
constexpr size_t kFlushThreshold = 7168;
char gOut[kFlushThreshold + 2 * QorCrashText::kPieceSize];

} // namespace

namespace QorCrashText {

pid_t CurrentTid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

size_t Length(const char* s) {
    size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

void CopyText(char* to, size_t size, const char* from) {
    size_t i = 0;
    for (; from != nullptr && from[i] != 0 && i + 1 < size; ++i)
        to[i] = from[i];
    to[i] = 0;
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        // A write may take only part of the data, so the rest is offered again from where it
        // stopped. A result of 0 counts as failure, since retrying it could loop forever.
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

size_t FormatDecimal(char* to, size_t size, uint64_t value) {
    char digits[24];
    size_t count = 0;
    // Digits come out lowest first and are copied in reverse. The do loop makes 0 yield one digit.
    // A small buffer keeps the leading digits: 12345 with size 4 gives "123" and returns 3.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    size_t at = 0;
    for (; at < count && at + 1 < size; ++at)
        to[at] = digits[count - 1 - at];
    if (size > 0)
        to[at] = 0;
    return at;
}

// Reads memory of our own process without faulting: false when the range is not readable.
bool ReadMemory(uintptr_t address, void* to, size_t length) {
    iovec local{to, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    // The kernel does the copying, so a bad address comes back as an error instead of raising a
    // signal here. A partly readable range gives a short count, which also means false, though
    // some bytes may already be in the destination.
    return syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL) == static_cast<long>(length);
}

size_t ReadSmallFile(const char* path, char* to, size_t size) {
    if (size == 0)
        return 0;
    to[0] = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t total = 0;
    while (total + 1 < size) {
        // Reads until end of file or a full buffer, because one read may return less than asked.
        // One byte stays reserved for the terminator, and an error keeps what was read before it.
        const ssize_t n = read(fd, to + total, size - 1 - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    close(fd);
    to[total] = 0;
    return total;
}

bool MaskHoldsSignal(const char* status, const char* key, int signal) {
    // The mask has 64 bits; the check also keeps the later shift within 0 to 63.
    if (signal < 1 || signal > 64)
        return false;
    const size_t keyLength = Length(key);
    const char* line = status;
    while (*line != 0) {
        // The key is compared at the start of each line only, so the same text further along a
        // line does not match.
        size_t i = 0;
        while (i < keyLength && line[i] == key[i])
            ++i;
        if (i == keyLength) {
            const char* p = line + keyLength;
            while (*p == ' ' || *p == '\t')
                ++p;
            uint64_t mask = 0;
            for (;; ++p) {
                int digit = -1;
                if (*p >= '0' && *p <= '9')
                    digit = *p - '0';
                else if (*p >= 'a' && *p <= 'f')
                    digit = *p - 'a' + 10;
                else if (*p >= 'A' && *p <= 'F')
                    digit = *p - 'A' + 10;
                if (digit < 0)
                    break;
                mask = mask << 4 | static_cast<uint64_t>(digit);
            }
            // Signal n sits at bit n - 1: with the mask 0000000000000200, signal 10 shifts by 9
            // and finds 1.
            return (mask >> (signal - 1) & 1) != 0;
        }
        while (*line != 0 && *line != '\n')
            ++line;
        if (*line == '\n')
            ++line;
    }
    return false;
}

void SleepMs(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted sleep leaves the remaining time in ts, so the retry does not start the full
    // wait again.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int64_t NowMs() {
    timespec ts;
    // The monotonic clock does not jump when the wall time is set, which keeps elapsed-time limits
    // valid.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TaskProgress ReadTaskProgress(const char* statPath) {
    char text[1024];
    TaskProgress progress;
    if (ReadSmallFile(statPath, text, sizeof(text)) == 0)
        return progress;
    // The name in parentheses may hold blanks and parentheses itself: the fields follow the last ')'.
    const char* p = nullptr;
    for (const char* c = text; *c != 0; ++c)
        if (*c == ')')
            p = c;
    if (p == nullptr || p[1] != ' ')
        return progress;
    p += 2;
    progress.state = *p;
    // utime and stime are the 14th and 15th fields; the state is the 3rd.
    int field = 3;
    uint64_t value = 0;
    for (; *p != 0 && field <= 15; ++p) {
        if (*p == ' ') {
            ++field;
            value = 0;
            continue;
        }
        if (field >= 14 && *p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<uint64_t>(*p - '0');
            // A number is added at its last digit, once complete: fields 14 and 15 holding "120
            // 30" give 150 ticks.
            if (p[1] == ' ' || p[1] == 0)
                progress.ticks += value;
        }
    }
    return progress;
}

void TaskStatPath(char* to, size_t size, pid_t pid, pid_t tid) {
    char digits[16];
    size_t at = 0;
    auto put = [&](const char* s) {
        for (; *s != 0 && at + 1 < size; ++s)
            to[at++] = *s;
    };
    auto number = [&](pid_t v) {
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && n < 15);
        while (n > 0 && at + 1 < size)
            to[at++] = digits[--n];
    };
    // A nonzero tid selects the thread's path within this process, and pid is then ignored.
    if (tid != 0) {
        put("/proc/self/task/");
        number(tid);
    } else {
        put("/proc/");
        number(pid);
    }
    put("/stat");
    to[at] = 0;
}

void Out::Piece() {
    if (length_ > kFlushThreshold)
        Flush();
}

void Out::Flush() {
    // WriteAll stands first so that it still runs after an earlier failure, while written_ stays
    // false once any block has failed.
    written_ = WriteAll(fd_, gOut, length_) && written_;
    length_ = 0;
}

Out& Out::Bytes(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (length_ >= sizeof(gOut))
            Flush();
        gOut[length_++] = s[i];
    }
    return *this;
}

Out& Out::Dec(uint64_t v, int width, bool left) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (!left)
        for (int i = n; i < width; ++i)
            Char(' ');
    for (int i = n - 1; i >= 0; --i)
        Char(digits[i]);
    if (left)
        for (int i = n; i < width; ++i)
            Char(' ');
    return *this;
}

Out& Out::Signed(int64_t v) {
    if (v < 0) {
        Char('-');
        return Dec(static_cast<uint64_t>(-v));
    }
    return Dec(static_cast<uint64_t>(v));
}

// The width is a minimum: 0x1f with 4 digits gives "001f", and a longer value is not cut.
Out& Out::Hex(uint64_t v, int digits) {
    char text[16];
    int n = 0;
    do {
        text[n++] = "0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v != 0);
    for (int i = n; i < digits; ++i)
        Char('0');
    for (int i = n - 1; i >= 0; --i)
        Char(text[i]);
    return *this;
}

// Keeps the last two digits, for values that are not negative: 7 gives "07", 123 gives "23".
Out& Out::Two(int v) {
    Char(static_cast<char>('0' + (v / 10) % 10));
    return Char(static_cast<char>('0' + v % 10));
}

} // namespace QorCrashText
