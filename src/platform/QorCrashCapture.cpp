#include "platform/QorCrashCapture.h"

#include "platform/QorCrashThreadNames.h"
#include "platform/QorPaths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <execinfo.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace {

// ---------------------------------------------------------------------------------------------
// Memory reserved at Install. Nothing below the handlers allocates.

constexpr size_t kPathSize = 4096;
constexpr size_t kNameSize = 64;
constexpr size_t kMapsSize = 1 << 20;
constexpr size_t kFlushThreshold = 7168;
constexpr size_t kPieceSize = 1024;
constexpr int kMaxThreads = 256;
constexpr int kMaxFrames = 64;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr uint64_t kStackDumpLimit = 0x28008;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct ThreadTrace {
    std::atomic<pid_t> tid{0};
    std::atomic<int> state{0}; // 1 asked, 2 recorded
    void* frames[kMaxFrames] = {};
    int count = 0;
};

std::atomic<bool> gInstalled{false};
// The once flag and the reporter in one word, so no thread ever sees the flag taken without
// knowing by whom: 0 while armed, then the id of the thread that reports.
std::atomic<pid_t> gReporter{0};
// Set when a report that lets the process go on (an exception report) is complete.
std::atomic<bool> gReportDone{false};
std::atomic<std::atomic<int32_t>*> gBusyWord{nullptr};
std::atomic<void (*)()> gChildWork{nullptr};
int gDumpSignal = 0;

char gFolder[kPathSize];
char gReportPath[kPathSize];
char gDumpPath[kPathSize];
char gProgramPath[kPathSize];
char gProgramName[kNameSize * 4];
char gUserName[kNameSize * 4];
char gSystemName[kNameSize * 4];
long gGmtOffset = 0;
int gProcessors = 1;
long gPageSize = 4096;

std::vector<std::string> gCommand;
std::vector<char*> gCommandArgv;

ThreadTrace gTraces[kMaxThreads];
char gMaps[kMapsSize];
size_t gMapsLength = 0;
char gOut[kFlushThreshold + 2 * kPieceSize];
char gScratch[kPieceSize];

thread_local char tThreadName[kNameSize];
thread_local void* tAltStack = nullptr;

pid_t CurrentTid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// ---------------------------------------------------------------------------------------------
// Async-signal-safe text output.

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

void WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// The report buffer: pieces are added whole, and whatever is pending is written first when more
// than 7168 bytes wait.
class Out {
public:
    explicit Out(int fd) : fd_(fd) {}
    void Piece() {
        if (length_ > kFlushThreshold)
            Flush();
    }
    void Flush() {
        WriteAll(fd_, gOut, length_);
        length_ = 0;
    }
    Out& Text(const char* s) { return Bytes(s, Length(s)); }
    Out& Bytes(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (length_ >= sizeof(gOut))
                Flush();
            gOut[length_++] = s[i];
        }
        return *this;
    }
    Out& Char(char c) { return Bytes(&c, 1); }
    // Unsigned decimal, right-aligned in width (left-aligned when left).
    Out& Dec(uint64_t v, int width = 0, bool left = false) {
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
    Out& Signed(int64_t v) {
        if (v < 0) {
            Char('-');
            return Dec(static_cast<uint64_t>(-v));
        }
        return Dec(static_cast<uint64_t>(v));
    }
    // Lower-case hex with at least digits digits (zero-filled).
    Out& Hex(uint64_t v, int digits) {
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
    Out& Two(int v) {
        Char(static_cast<char>('0' + (v / 10) % 10));
        return Char(static_cast<char>('0' + v % 10));
    }

private:
    int fd_;
    size_t length_ = 0;
};

// Reads memory of our own process without faulting: false when the range is not readable.
bool ReadMemory(uintptr_t address, void* to, size_t length) {
    iovec local{to, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    return syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL) == static_cast<long>(length);
}

size_t ReadSmallFile(const char* path, char* to, size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t total = 0;
    while (total + 1 < size) {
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

uint64_t ParseHex(const char*& p) {
    uint64_t v = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            return v;
    }
}

// One line of /proc/self/maps.
struct MapLine {
    uint64_t start = 0, end = 0, offset = 0;
    const char* path = nullptr; // not terminated; pathLength characters
    size_t pathLength = 0;
    const char* next = nullptr;
};

// Skips the blanks, then one field.
const char* SkipField(const char* p, const char* end) {
    while (p < end && *p == ' ')
        ++p;
    while (p < end && *p != ' ' && *p != '\n' && *p != 0)
        ++p;
    return p;
}

// "start-end perms offset device inode path"; the buffer ends with a zero.
bool NextMapLine(const char* p, const char* end, MapLine& line) {
    if (p >= end || *p == 0)
        return false;
    line.start = ParseHex(p);
    if (*p == '-')
        ++p;
    line.end = ParseHex(p);
    p = SkipField(p, end); // permissions
    while (p < end && *p == ' ')
        ++p;
    line.offset = ParseHex(p);
    p = SkipField(SkipField(p, end), end); // device and inode
    while (p < end && *p == ' ')
        ++p;
    line.path = p;
    while (p < end && *p != '\n' && *p != 0)
        ++p;
    line.pathLength = static_cast<size_t>(p - line.path);
    line.next = (p < end && *p == '\n') ? p + 1 : end;
    return true;
}

void ReadMaps() {
    gMapsLength = ReadSmallFile("/proc/self/maps", gMaps, sizeof(gMaps));
}

// The mapping holding address, or false.
bool FindMapping(uint64_t address, MapLine& found) {
    const char* end = gMaps + gMapsLength;
    MapLine line;
    for (const char* p = gMaps; NextMapLine(p, end, line); p = line.next)
        if (address >= line.start && address < line.end) {
            found = line;
            return true;
        }
    return false;
}

void PutBaseName(Out& out, const char* path, size_t length) {
    size_t from = 0;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '/')
            from = i + 1;
    if (from >= length)
        out.Text("Unknown");
    else
        out.Bytes(path + from, length - from);
}

// "month/day/year hh:mm:ss", local time from the offset noted at Install (localtime is not safe here).
void PutTime(Out& out, int64_t t, bool twoSecond) {
    t += gGmtOffset;
    int64_t days = t / 86400;
    int64_t rest = t % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    int seconds = static_cast<int>(rest % 60);
    if (twoSecond)
        seconds &= ~1;
    out.Signed(month).Char('/').Signed(day).Char('/').Signed(year).Char(' ');
    out.Two(static_cast<int>(rest / 3600)).Char(':').Two(static_cast<int>(rest / 60 % 60)).Char(':').Two(seconds);
}

// kB value of a /proc/meminfo field, or 0.
uint64_t MemInfoField(const char* text, const char* field) {
    const size_t n = Length(field);
    for (const char* p = text; *p != 0;) {
        bool match = true;
        for (size_t i = 0; i < n; ++i)
            if (p[i] != field[i]) {
                match = false;
                break;
            }
        if (match && p[n] == ':') {
            const char* q = p + n + 1;
            while (*q == ' ')
                ++q;
            uint64_t v = 0;
            while (*q >= '0' && *q <= '9')
                v = v * 10 + static_cast<uint64_t>(*q++ - '0');
            return v;
        }
        while (*p != 0 && *p != '\n')
            ++p;
        if (*p == '\n')
            ++p;
    }
    return 0;
}

uint64_t WholeMiB(uint64_t bytes) {
    return (bytes + (1ull << 20) - 1) >> 20;
}

// ---------------------------------------------------------------------------------------------
// What a report is about.

struct Crash {
    int signal = 0; // 0 for a C++ exception
    uint32_t code = 0;
    const char* description = "";
    const ucontext_t* context = nullptr;
    bool accessViolation = false;
    bool write = false;
    uint64_t faultAddress = 0;
    const char* threadName = "";
    const char* what = nullptr;
};

const char* Describe(int signal, int code) {
    switch (signal) {
    case SIGSEGV:
        return "a Segmentation Fault (SIGSEGV)";
    case SIGBUS:
        return "a Bus Error (SIGBUS)";
    case SIGILL:
        return code == ILL_PRVOPC ? "a Privileged Instruction (SIGILL)" : "an Illegal Instruction (SIGILL)";
    case SIGABRT:
        return "an Abort (SIGABRT)";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return "an Integer Divide by Zero (SIGFPE)";
        case FPE_INTOVF:
            return "an Integer Overflow (SIGFPE)";
        case FPE_FLTDIV:
            return "a Float Divide by Zero (SIGFPE)";
        case FPE_FLTOVF:
            return "a Float Overflow (SIGFPE)";
        case FPE_FLTUND:
            return "a Float Underflow (SIGFPE)";
        case FPE_FLTRES:
            return "a Float Inexact Result (SIGFPE)";
        case FPE_FLTINV:
            return "a Float Invalid Operation (SIGFPE)";
        default:
            return "a Floating Point Exception (SIGFPE)";
        }
    default:
        return "an Unknown exception type";
    }
}

uint64_t Register(const ucontext_t* uc, int index) {
#if defined(__x86_64__)
    return uc != nullptr ? static_cast<uint64_t>(uc->uc_mcontext.gregs[index]) : 0;
#else
    return 0;
#endif
}

#if defined(__x86_64__)
uint64_t InstructionPointer(const ucontext_t* uc) {
    return Register(uc, REG_RIP);
}
uint64_t StackPointer(const ucontext_t* uc) {
    return Register(uc, REG_RSP);
}
uint32_t CodeSegment(const ucontext_t* uc) {
    return static_cast<uint32_t>(Register(uc, REG_CSGSFS) & 0xFFFF);
}
#else
uint64_t InstructionPointer(const ucontext_t*) {
    return 0;
}
uint64_t StackPointer(const ucontext_t*) {
    return 0;
}
uint32_t CodeSegment(const ucontext_t*) {
    return 0;
}
#endif

// ---------------------------------------------------------------------------------------------
// The text report.

void PutSystem(Out& out) {
    out.Piece();
    out.Text("Error occurred at ");
    PutTime(out, static_cast<int64_t>(time(nullptr)), true);
    out.Text(".\r\n");
    out.Piece();
    out.Text(gProgramPath[0] != 0 ? gProgramPath : "Unknown").Text(", run by ");
    out.Text(gUserName[0] != 0 ? gUserName : "Unknown").Text(".\r\n");
    utsname un;
    const bool haveUname = uname(&un) == 0;
    out.Piece();
    out.Text("Operating system:  ").Text(gSystemName[0] != 0 ? gSystemName : (haveUname ? un.sysname : "Linux"));
    out.Text(" (").Text(haveUname ? un.release : "unknown").Text(").\r\n");
    out.Piece();
    out.Signed(gProcessors).Text(" processor(s), type 8664.\r\n");

    const size_t n = ReadSmallFile("/proc/meminfo", gScratch, sizeof(gScratch));
    gScratch[n] = 0;
    const uint64_t total = MemInfoField(gScratch, "MemTotal") * 1024;
    uint64_t available = MemInfoField(gScratch, "MemAvailable") * 1024;
    if (available == 0)
        available = MemInfoField(gScratch, "MemFree") * 1024;
    const uint64_t swapTotal = MemInfoField(gScratch, "SwapTotal") * 1024;
    const uint64_t swapFree = MemInfoField(gScratch, "SwapFree") * 1024;
    char statm[64];
    const size_t sn = ReadSmallFile("/proc/self/statm", statm, sizeof(statm));
    uint64_t pages = 0;
    for (size_t i = 0; i < sn && statm[i] >= '0' && statm[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<uint64_t>(statm[i] - '0');
    const uint64_t space = 1ull << 47; // user address space of x86-64
    const uint64_t used = pages * static_cast<uint64_t>(gPageSize);
    out.Piece();
    out.Dec(total != 0 ? (total - available) * 100 / total : 0).Text("% memory in use.\r\n");
    const struct {
        uint64_t bytes;
        const char* text;
    } amounts[] = {{total, " MBytes physical memory.\r\n"},
                   {available, " MBytes physical memory free.\r\n"},
                   {swapTotal, " MBytes paging file.\r\n"},
                   {swapFree, " MBytes paging file free.\r\n"},
                   {space, " MBytes user address space.\r\n"},
                   {used < space ? space - used : 0, " MBytes user address space free.\r\n"}};
    for (const auto& a : amounts) {
        out.Piece();
        out.Dec(WholeMiB(a.bytes)).Text(a.text);
    }
}

void PutRegisters(Out& out, const ucontext_t* uc) {
    out.Piece();
    out.Text("\r\nContext:\r\n");
#if defined(__x86_64__)
    // x86-64 has twice the registers of the 32-bit layout; the lines keep its shape, three a line.
    const struct {
        const char* a;
        int ra;
        const char* b;
        int rb;
        const char* c;
        int rc;
    } lines[] = {{"RDI:    0x", REG_RDI, "  RSI: 0x", REG_RSI, "  RAX:   0x", REG_RAX},
                 {"RBX:    0x", REG_RBX, "  RCX: 0x", REG_RCX, "  RDX:   0x", REG_RDX},
                 {"R8:     0x", REG_R8, "  R9:  0x", REG_R9, "  R10:   0x", REG_R10},
                 {"R11:    0x", REG_R11, "  R12: 0x", REG_R12, "  R13:   0x", REG_R13},
                 {"R14:    0x", REG_R14, "  R15: 0x", REG_R15, "  RIP:   0x", REG_RIP}};
    for (const auto& l : lines) {
        out.Piece();
        out.Text(l.a).Hex(Register(uc, l.ra), 16).Text(l.b).Hex(Register(uc, l.rb), 16);
        out.Text(l.c).Hex(Register(uc, l.rc), 16).Text("\r\n");
    }
    out.Piece();
    out.Text("RBP:    0x").Hex(Register(uc, REG_RBP), 16).Text("  RSP: 0x").Hex(Register(uc, REG_RSP), 16);
    out.Text("  SegCs: 0x").Hex(CodeSegment(uc), 8).Text("\r\n");
    out.Piece();
    out.Text("EFlags: 0x").Hex(Register(uc, REG_EFL) & 0xFFFFFFFFu, 8).Text("  Err: 0x");
    out.Hex(Register(uc, REG_ERR), 16).Text("  Trap:  0x").Hex(Register(uc, REG_TRAPNO), 8).Text("\r\n");
#endif
}

void PutCodeBytes(Out& out, uint64_t ip) {
    out.Piece();
    out.Text("\r\nBytes at CS:RIP:\r\n");
    unsigned char bytes[32];
    const bool all = ip != 0 && ReadMemory(ip, bytes, sizeof(bytes));
    for (size_t i = 0; i < sizeof(bytes); ++i) {
        if (all || (ip != 0 && ReadMemory(ip + i, &bytes[i], 1)))
            out.Hex(bytes[i], 2).Char(' ');
        else
            out.Text("?? ");
    }
}

void PutStack(Out& out, uint64_t sp) {
    out.Piece();
    out.Text("\r\n\r\nStack:\r\n");
    if (sp == 0)
        return;
    uint64_t end = sp + kStackDumpLimit;
    MapLine map;
    if (FindMapping(sp, map) && map.end < end)
        end = map.end;
    for (uint64_t line = sp; line < end; line += 16) {
        unsigned char bytes[16];
        size_t have = (end - line < 16) ? static_cast<size_t>(end - line) & ~size_t(3) : 16;
        if (have == 0 || !ReadMemory(line, bytes, have))
            break;
        out.Piece();
        out.Text("0x").Hex(line, 8).Text(": ");
        for (size_t w = 0; w < 4; ++w) {
            if (w * 4 < have) {
                uint32_t word;
                std::memcpy(&word, bytes + w * 4, 4);
                out.Hex(word, 8).Char(' ');
            } else {
                out.Text("         ");
            }
        }
        for (size_t i = 0; i < have; ++i)
            out.Char(bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.');
        out.Text("\r\n");
    }
    out.Piece();
    out.Text("\r\n");
}

void PutModules(Out& out) {
    const char* end = gMaps + gMapsLength;
    MapLine line;
    int number = 0;
    const char* lastPath = nullptr;
    size_t lastLength = 0;
    for (const char* p = gMaps; NextMapLine(p, end, line); p = line.next) {
        if (line.pathLength == 0 || line.path[0] != '/')
            continue;
        if (lastPath != nullptr && lastLength == line.pathLength && std::memcmp(lastPath, line.path, lastLength) == 0)
            continue;
        lastPath = line.path;
        lastLength = line.pathLength;
        char magic[4];
        if (line.offset != 0 || !ReadMemory(line.start, magic, 4) ||
            std::memcmp(magic,
                        "\x7f"
                        "ELF",
                        4) != 0)
            continue;
        // The image reaches to the end of the last mapping of the same file.
        uint64_t imageEnd = line.end;
        MapLine other;
        for (const char* q = line.next; NextMapLine(q, end, other); q = other.next)
            if (other.pathLength == line.pathLength && std::memcmp(other.path, line.path, line.pathLength) == 0)
                imageEnd = other.end;
        char path[kPathSize];
        const size_t n = line.pathLength < kPathSize - 1 ? line.pathLength : kPathSize - 1;
        std::memcpy(path, line.path, n);
        path[n] = 0;
        struct stat st;
        const bool haveStat = stat(path, &st) == 0;
        out.Piece();
        out.Text("Module ").Dec(static_cast<uint64_t>(++number)).Text("\r\n");
        out.Piece();
        out.Text(path).Text("\r\n");
        out.Piece();
        out.Text("Image Base: 0x").Hex(line.start, 8).Text("  Image Size: 0x").Hex(imageEnd - line.start, 8);
        out.Text("\r\n");
        out.Piece();
        out.Text("Checksum:   0x").Hex(0, 8).Text("  Time Stamp: 0x");
        out.Hex(haveStat ? static_cast<uint64_t>(st.st_mtime) & 0xFFFFFFFFu : 0, 8).Text("\r\n");
        out.Piece();
        out.Text("File Size:  ").Dec(haveStat ? static_cast<uint64_t>(st.st_size) : 0, 10, true).Text("  File Time:  ");
        if (haveStat)
            PutTime(out, static_cast<int64_t>(st.st_mtime), false);
        out.Text("\r\n");
        out.Piece();
        out.Text("Version Information:\r\n   Company:    \r\n   Product:    \r\n   FileDesc:   \r\n");
        out.Text("   FileVer:    0.0.0.0\r\n   ProdVer:    0.0.0.0\r\n\r\n");
    }
}

bool WriteTextReport(const Crash& crash) {
    const int fd = open(gReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DSYNC, 0644);
    if (fd < 0)
        return false;
    Out out(fd);
    const uint64_t ip = InstructionPointer(crash.context);
    out.Text("\r\n");
    out.Piece();
    out.Text(gProgramName).Text(" caused ").Text(crash.description).Text(" (0x").Hex(crash.code, 8);
    out.Text(") \r\nin module ");
    MapLine map;
    if (ip != 0 && FindMapping(ip, map) && map.pathLength != 0 && map.path[0] == '/')
        PutBaseName(out, map.path, map.pathLength);
    else
        out.Text("Unknown");
    out.Text(" at ").Hex(CodeSegment(crash.context), 4).Char(':').Hex(ip, 8).Text(".\r\n\r\n");
    out.Piece();
    out.Text("Exception handler called in ").Text(crash.threadName).Text(".\r\n");
    PutSystem(out);
    if (crash.accessViolation) {
        out.Piece();
        out.Text(crash.write ? "Write to" : "Read from").Text(" location ").Hex(crash.faultAddress, 8);
        out.Text(" caused an access violation.\r\n");
    }
    PutRegisters(out, crash.context);
    PutCodeBytes(out, ip);
    PutStack(out, StackPointer(crash.context));
    PutModules(out);
    out.Piece();
    out.Text("\r\n===== [end] =====\r\n");
    out.Flush();
    close(fd);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The dump: every thread records its own trace when signalled.

void OnDumpSignal(int, siginfo_t*, void*) {
    const int saved = errno;
    const pid_t self = CurrentTid();
    for (auto& t : gTraces)
        if (t.tid.load() == self && t.state.load() == 1) {
            t.count = backtrace(t.frames, kMaxFrames);
            t.state.store(2);
            break;
        }
    errno = saved;
}

void SleepMs(long ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct LinuxDirent {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

void CollectTraces() {
    const pid_t self = CurrentTid();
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
    // A thread that cannot run its handler in time is listed without a trace.
    const int64_t deadline = NowMs() + 2000;
    for (int i = 1; i < used; ++i)
        while (gTraces[i].state.load() == 1 && NowMs() < deadline)
            SleepMs(2);
}

void WriteDump(const Crash& crash) {
    const int fd = open(gDumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    CollectTraces();
    Out out(fd);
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
        size_t at = Length(path);
        char digits[16];
        int n = 0;
        for (pid_t v = tid; v != 0; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
        while (n > 0)
            path[at++] = digits[--n];
        CopyText(path + at, sizeof(path) - at, "/comm");
        size_t cl = ReadSmallFile(path, comm, sizeof(comm));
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
    WriteAll(fd, gMaps, gMapsLength);
    close(fd);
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
    const pid_t pid = _Fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        DefaultFatalSignals();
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
    ReadMaps();
    if (!WriteTextReport(crash)) {
        const char text[] = "Error creating exception report\r\n";
        WriteAll(2, text, sizeof(text) - 1);
        return false;
    }
    WriteDump(crash);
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
        crash.description = Describe(signal, info != nullptr ? info->si_code : 0);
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
            crash.write = (Register(crash.context, REG_ERR) & 2) != 0;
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

    const ssize_t n = readlink("/proc/self/exe", gProgramPath, sizeof(gProgramPath) - 1);
    gProgramPath[n > 0 ? n : 0] = 0;
    std::string name = gProgramPath;
    name = name.substr(name.find_last_of('/') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    CopyText(gProgramName, sizeof(gProgramName), name.empty() ? "Unknown" : name.c_str());
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr)
        CopyText(gUserName, sizeof(gUserName), pw->pw_name);
    if (std::FILE* f = std::fopen("/etc/os-release", "r")) {
        char line[512];
        while (std::fgets(line, sizeof(line), f) != nullptr) {
            std::string l = line;
            if (l.rfind("PRETTY_NAME=", 0) != 0)
                continue;
            l = l.substr(12);
            while (!l.empty() && (l.back() == '\n' || l.back() == '"'))
                l.pop_back();
            if (!l.empty() && l.front() == '"')
                l.erase(0, 1);
            CopyText(gSystemName, sizeof(gSystemName), l.c_str());
        }
        std::fclose(f);
    }
    const time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) != nullptr)
        gGmtOffset = local.tm_gmtoff;
    gProcessors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    gPageSize = sysconf(_SC_PAGESIZE);

    // backtrace loads its unwinder on first use, which must not happen inside a handler.
    void* warm[4];
    backtrace(warm, 4);

    gDumpSignal = SIGRTMIN + 5;
    struct sigaction dump;
    std::memset(&dump, 0, sizeof(dump));
    dump.sa_sigaction = OnDumpSignal;
    dump.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&dump.sa_mask);
    if (sigaction(gDumpSignal, &dump, nullptr) != 0)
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
