/*
 * Builds the text report of one crash, from the headline down to the loaded modules. NoteFacts
 * runs beforehand and keeps in static buffers what needs the heap or the C library's lookups.
 * Write runs at the crash and combines those facts with the saved registers, the maps held by
 * QorCrashMaps and small /proc files. The maps must be read before Write, or no module is found.
 * The Put functions append to one Out in a fixed order and print a placeholder or zero where a
 * value cannot be had, so one lost fact does not cost the rest.
 */
#include "platform/QorCrashReport.h"

#include "platform/QorCrashMaps.h"
#include "platform/QorCrashText.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using QorCrashMaps::MapLine;
using QorCrashText::Out;

namespace {

constexpr size_t kReportPathSize = 4096;
constexpr size_t kReportNameSize = 256;
// At most 10240 full lines of 16 bytes and a last one of 8.
constexpr uint64_t kStackDumpLimit = 0x28008;

char gProgramPath[kReportPathSize];
char gProgramName[kReportNameSize];
char gUserName[kReportNameSize];
char gSystemName[kReportNameSize];
long gGmtOffset = 0;
int gProcessors = 1;
long gPageSize = 4096;
char gScratch[QorCrashText::kPieceSize];

// The path points into the maps text and has no terminating zero, hence the length.
// "/usr/lib/libm.so.6" gives "libm.so.6"; an empty path gives "Unknown".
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
    // Division truncates toward zero, so a time before 1970 needs this borrow: -3600 gives day 0
    // and rest -3600, which become day -1 and 82800, that is 23:00 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    days += 719468;
    // An era is 400 years, or 146097 days; the subtraction makes the division round down for
    // negative days. 1970-01-01 is day 719468 after the shift: era 4, day 135080 of it.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Years here begin on 1 March, which puts the leap day last, so the month formula needs no
    // leap case. Day 135080 gives yoe 369, doy 306 and mp 10, hence day 1 of month 1; January
    // counts to the next calendar year, 369 + 1600 + 1 = 1970.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    int seconds = static_cast<int>(rest % 60);
    // Rounds down to an even second, 59 to 58, so nothing carries into the minute.
    if (twoSecond)
        seconds &= ~1;
    out.Signed(month).Char('/').Signed(day).Char('/').Signed(year).Char(' ');
    out.Two(static_cast<int>(rest / 3600)).Char(':').Two(static_cast<int>(rest / 60 % 60)).Char(':').Two(seconds);
}

// kB value of a /proc/meminfo field, or 0.
uint64_t MemInfoField(const char* text, const char* field) {
    const size_t n = QorCrashText::Length(field);
    for (const char* p = text; *p != 0;) {
        bool match = true;
        // The text must end with a zero: it differs from any character of field, so the comparison
        // stops there and reads nothing beyond.
        for (size_t i = 0; i < n; ++i)
            if (p[i] != field[i]) {
                match = false;
                break;
            }
        // Without the colon, a longer name that begins with field would match too.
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

// Rounds up: 1 byte gives 1, and 1048577 bytes give 2.
uint64_t WholeMiB(uint64_t bytes) {
    return (bytes + (1ull << 20) - 1) >> 20;
}

// Without a machine context (null) every register reads as 0, which the callers take as unknown:
// PutCodeBytes prints question marks, PutStack stops after its heading and Write names no module.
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
// CS shares one saved word with GS and FS and is its low 16 bits.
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

} // namespace

namespace QorCrashReport {

// Must run before a crash: std::string, getpwuid, stdio and localtime_r may allocate or take
// locks, which could hang a signal handler. A failed lookup of the user, system name or time
// offset leaves that variable as it was.
void NoteFacts() {
    // readlink adds no terminating zero, so one byte is held back for it; a failure (-1) leaves an
    // empty path.
    const ssize_t n = readlink("/proc/self/exe", gProgramPath, sizeof(gProgramPath) - 1);
    gProgramPath[n > 0 ? n : 0] = 0;
    std::string name = gProgramPath;
    name = name.substr(name.find_last_of('/') + 1);
    // Drops the last ending only: "tool.1.bin" gives "tool.1". A leading dot stays, or ".tool"
    // would become empty.
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    QorCrashText::CopyText(gProgramName, sizeof(gProgramName), name.empty() ? "Unknown" : name.c_str());
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr)
        QorCrashText::CopyText(gUserName, sizeof(gUserName), pw->pw_name);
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
            QorCrashText::CopyText(gSystemName, sizeof(gSystemName), l.c_str());
        }
        std::fclose(f);
    }
    const time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) != nullptr)
        gGmtOffset = local.tm_gmtoff;
    gProcessors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    gPageSize = sysconf(_SC_PAGESIZE);
}

const char* ProgramName() {
    return gProgramName;
}

// Answers constant text, so nothing is allocated. code is the signal's si_code and matters only
// for SIGILL and SIGFPE.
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

uint64_t ErrorCode(const ucontext_t* uc) {
#if defined(__x86_64__)
    return Register(uc, REG_ERR);
#else
    return 0;
#endif
}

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

    const size_t n = QorCrashText::ReadSmallFile("/proc/meminfo", gScratch, sizeof(gScratch));
    gScratch[n] = 0;
    const uint64_t total = MemInfoField(gScratch, "MemTotal") * 1024;
    // This counts memory the kernel could reclaim. Where the kernel does not report it the value
    // is 0, and MemFree serves instead.
    uint64_t available = MemInfoField(gScratch, "MemAvailable") * 1024;
    if (available == 0)
        available = MemInfoField(gScratch, "MemFree") * 1024;
    const uint64_t swapTotal = MemInfoField(gScratch, "SwapTotal") * 1024;
    const uint64_t swapFree = MemInfoField(gScratch, "SwapFree") * 1024;
    char statm[64];
    // The first number of statm is the size of the process's address space in pages, and the loop
    // ends at the blank after it: 25600 pages of 4096 bytes are 100 MBytes.
    const size_t sn = QorCrashText::ReadSmallFile("/proc/self/statm", statm, sizeof(statm));
    uint64_t pages = 0;
    for (size_t i = 0; i < sn && statm[i] >= '0' && statm[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<uint64_t>(statm[i] - '0');
    const uint64_t space = 1ull << 47; // user address space of x86-64
    const uint64_t used = pages * static_cast<uint64_t>(gPageSize);
    out.Piece();
    // The test keeps an unread meminfo (total 0) from dividing by zero. With 4 of 16 GiB available
    // the line says 75%.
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
    // One read normally gets all 32 bytes. When it fails, each byte is tried alone, so code that
    // ends at an unmapped page still shows its readable part: with 16 bytes left there, 16 values
    // and then 16 pairs of question marks.
    const bool all = ip != 0 && QorCrashText::ReadMemory(ip, bytes, sizeof(bytes));
    for (size_t i = 0; i < sizeof(bytes); ++i) {
        if (all || (ip != 0 && QorCrashText::ReadMemory(ip + i, &bytes[i], 1)))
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
    // The stack grows down, so the callers' frames lie above sp and the dump runs upward, but not
    // past the end of the mapping into a neighbour. When sp is in no known mapping, the limit
    // stays and the first failed read ends the dump.
    if (QorCrashMaps::Find(sp, map) && map.end < end)
        end = map.end;
    for (uint64_t line = sp; line < end; line += 16) {
        unsigned char bytes[16];
        // The last line can be short and is cut to whole words of 4 bytes: 10 bytes left give 8,
        // while 3 give 0, which ends the dump.
        size_t have = (end - line < 16) ? static_cast<size_t>(end - line) & ~size_t(3) : 16;
        if (have == 0 || !QorCrashText::ReadMemory(line, bytes, have))
            break;
        out.Piece();
        out.Text("0x").Hex(line, 8).Text(": ");
        for (size_t w = 0; w < 4; ++w) {
            if (w * 4 < have) {
                uint32_t word;
                // On x86-64 the low byte comes first, so the bytes 78 56 34 12 print as the word
                // 12345678, while the character column keeps the order in memory.
                std::memcpy(&word, bytes + w * 4, 4);
                out.Hex(word, 8).Char(' ');
            } else {
                out.Text("         ");
            }
        }
        // Bytes outside printable ASCII become dots, so a newline or a zero in the stack cannot
        // break the line.
        for (size_t i = 0; i < have; ++i)
            out.Char(bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.');
        out.Text("\r\n");
    }
    out.Piece();
    out.Text("\r\n");
}

// A module here is a mapped file whose first mapping has offset 0 and starts with the ELF mark;
// other mapped files are passed over.
void PutModules(Out& out) {
    const char* end = QorCrashMaps::End();
    MapLine line;
    int number = 0;
    const char* lastPath = nullptr;
    size_t lastLength = 0;
    for (const char* p = QorCrashMaps::Begin(); QorCrashMaps::NextLine(p, end, line); p = line.next) {
        // Anonymous memory and names such as [heap] are no files. They are skipped before the path
        // is compared, so such a line between two mappings of one file does not make the file look
        // new.
        if (line.pathLength == 0 || line.path[0] != '/')
            continue;
        if (lastPath != nullptr && lastLength == line.pathLength && std::memcmp(lastPath, line.path, lastLength) == 0)
            continue;
        lastPath = line.path;
        lastLength = line.pathLength;
        char magic[4];
        // The mark is split into two literals because in a single one the E would be read as
        // another hex digit of the escape.
        if (line.offset != 0 || !QorCrashText::ReadMemory(line.start, magic, 4) ||
            std::memcmp(magic,
                        "\x7f"
                        "ELF",
                        4) != 0)
            continue;
        // The image reaches to the end of the last mapping of the same file.
        uint64_t imageEnd = line.end;
        MapLine other;
        // For mappings 1000-2000, 2000-5000 and 5000-6000 of one file (in hex), imageEnd becomes
        // 6000 and the size 5000. Gaps between the mappings count in the size.
        for (const char* q = line.next; QorCrashMaps::NextLine(q, end, other); q = other.next)
            if (other.pathLength == line.pathLength && std::memcmp(other.path, line.path, line.pathLength) == 0)
                imageEnd = other.end;
        char path[kReportPathSize];
        const size_t n = line.pathLength < kReportPathSize - 1 ? line.pathLength : kReportPathSize - 1;
        std::memcpy(path, line.path, n);
        path[n] = 0;
        struct stat st;
        // This asks about the file on disk now. If it was deleted after it was mapped, the kernel
        // adds " (deleted)" to the path in the maps, stat fails, and the size and time stamp print
        // as 0.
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

// Answers false only when the file cannot be opened. True does not mean the report is complete:
// whole tells that, and it is cleared first so that an early return leaves it defined.
bool Write(const char* path, const Crash& crash, bool& whole) {
    whole = false;
    // O_DSYNC makes each write wait for the disk, so the parts already written survive if the
    // process or the machine goes down while later ones are gathered.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DSYNC, 0644);
    if (fd < 0)
        return false;
    Out out(fd);
    const uint64_t ip = InstructionPointer(crash.context);
    out.Text("\r\n");
    out.Piece();
    out.Text(gProgramName).Text(" caused ").Text(crash.description).Text(" (0x").Hex(crash.code, 8);
    out.Text(") \r\nin module ");
    MapLine map;
    // Only a mapping with a file path names a module; a jump to address 0 or into anonymous memory
    // gives "Unknown".
    if (ip != 0 && QorCrashMaps::Find(ip, map) && map.pathLength != 0 && map.path[0] == '/')
        PutBaseName(out, map.path, map.pathLength);
    else
        out.Text("Unknown");
    out.Text(" at ").Hex(CodeSegment(crash.context), 4).Char(':').Hex(ip, 8).Text(".\r\n\r\n");
    out.Piece();
    out.Text("Exception handler called in ").Text(crash.threadName).Text(".\r\n");
    if (crash.what != nullptr) {
        out.Piece();
        out.Text("Exception: ").Text(crash.what).Text("\r\n");
    }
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
    // The flush comes first so that Written also speaks for the last text. fsync is skipped when a
    // write has already failed, since whole is false then anyway.
    out.Flush();
    whole = out.Written() && fsync(fd) == 0;
    close(fd);
    return true;
}

} // namespace QorCrashReport
