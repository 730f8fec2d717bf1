// crash_probe: a small program that arms the crash capture as the application does, for the crash
// tests (never installed). Modes:
//   wait    a guarded worker "Vantor Render Thread" and a guarded main thread wait to be signalled
//   fault   as wait, but the worker writes to address 0 once the program is ready
//   twofaults  two guarded workers write to address 0 at the same moment
//   throw      the guarded main thread throws once the program is ready
//   terminate  an unguarded thread named "probe worker" throws once the program is ready
//   hang    as wait, with the hang watchdog running and the main thread busy, counting in probe.beat
//   childfails  as wait, with ready copies of the crash files taken at start, and writers that
//               abort in the crash files' child, as on a damaged heap
//   slowchild  as wait, with a report time limit of 3 s and writers that keep computing in the
//              crash files' child, as a report that never ends
//   blocked    as wait, with eight unguarded threads "probe blocked" that block every signal (as a
//              GL driver's workers do) and a report time limit of 3 s
//   copystall  as wait, with a ready copy taken at start ("edit=0"), then an edit and a new copy
//              started ("edit=1") whose child waits until the crash report exists; the crash files'
//              child stalls in the scene's save, as on a heap the crash left locked
//   copyfails  as copystall, but the crash files' child aborts at once and the copy's child goes on
//              only once the dump exists and half a second more, so the handler waits for it
//   copyold    as copyfails, but a second edit follows the new copy's start, and the copy's child
//              never goes on
//   edited     a ready copy taken at start ("edit=0"), then an edit ("edit=1"): the crash files'
//              child saves the scene afresh
//   bigcopy    as edited, but the ready copy is 32 MB of bytes that do not compress, so the handler
//              is still writing it when the child's small fresh scene is whole
//   heapnocopy     a ready copy taken at start ("edit=0"), then an edit; once ready the main thread
//                  faults inside the C library's heap with its main arena's lock held
//                  (QorHeapLockedFault). Run with the thread cache off and one arena
//                  (GLIBC_TUNABLES), so no allocation of the crash's child slips past the lock
//   heapcopyholds  as heapnocopy, with a copy started after the edit that goes on once the crash
//                  report exists
//   heapcopyold    as heapnocopy, with a copy started after the edit that never goes on, and a
//                  second edit after it
//   heapevents     as heapnocopy, the edit being an entry of an event log that is part of the
//                  change stamp and writes the event history; at the fault a thread adding another
//                  entry holds the log's lock, waiting for the heap's
//   heaphang       as heapnocopy, with the hang watchdog running, but the main thread spins for good
//                  inside the locked heap (after writing "probe.locked") instead of faulting
//   report <folder>   the report process: writes a three-line description and the archive (no
//                     support address, so nothing is sent)
// The crash folder is the state folder of the environment; "probe.ready" appears there when armed.
#include "core/QorCrashFiles.h"
#include "core/QorEventManager.h"
#include "platform/QorCrashCapture.h"
#include "platform/QorCrashText.h"
#include "platform/QorFile.h"
#include "platform/QorHangWatchdog.h"
#include "platform/QorHeapLockedFault.h"
#include "platform/QorPaths.h"
#include "platform/QorPrompts.h"
#include "platform/QorThread.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int32_t> gBusy{0};
std::atomic<bool> gReady{false};
// Threads that have taken their names: the probe is ready only then, so a signal sent at once
// never finds a thread still under the name it was created with.
std::atomic<int32_t> gNamed{0};

std::string ProgramPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    path[n > 0 ? n : 0] = 0;
    return path;
}

// The probe's own process id: the writers know when they run in the crash files' child.
pid_t gProbePid = 0;
bool gChildFails = false;

bool gChildSlow = false;
bool gBigCopy = false;

// The copy modes: the edit count is the change stamp and is saved with every file.
enum class CopyMode { kNone, kStall, kFails, kOld, kEdited };
CopyMode gCopyMode = CopyMode::kNone;
std::atomic<int64_t> gEdits{0};
// The heap modes: the crash comes inside the heap, and its child is not held by the probe.
bool gHeapCrash = false;
// The heapevents mode's log: its next id is part of the change stamp.
QorEventManager* gLog = nullptr;
// The thread that adds an entry while the heap is locked: its id, and the word that starts it.
std::atomic<pid_t> gLoggerTid{0};
std::atomic<bool> gLoggerGo{false};

int64_t ChangeStamp() {
    return gEdits.load() + (gLog != nullptr ? int64_t{gLog->GetNextId()} << 20 : 0);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// In the child of the copy taken after the edit (forked before the crash) the save waits for the
// crash; in the crash files' child it stalls or fails.
void HoldInChild() {
    if (gCopyMode == CopyMode::kNone || gCopyMode == CopyMode::kEdited || getpid() == gProbePid || gEdits.load() == 0)
        return;
    const std::string folder = QorCrashCapture::Folder();
    // Blocked for good, as on a lock no one will free: a sleep that wakes now and then would look
    // like a child that is getting on.
    if (QorCrashCapture::HasFired()) {
        // Staged for real: only the heap's lock holds it up.
        if (gHeapCrash)
            return;
        if (gCopyMode != CopyMode::kStall)
            std::abort();
        for (;;)
            pause();
    }
    if (gCopyMode == CopyMode::kOld) {
        for (;;)
            pause();
    }
    const std::string awaited = folder + (gCopyMode == CopyMode::kStall ? "/Vantor_crash.txt" : "/Vantor_crash.dmp");
    while (!FileExists(awaited))
        QorThread::Sleep(5);
    if (gCopyMode == CopyMode::kFails)
        QorThread::Sleep(500);
}

void FailInChild() {
    if (gChildFails && getpid() != gProbePid)
        std::abort();
    // Keeps using processor time, so the handler's wait for the child sees it getting on.
    std::atomic<unsigned long> spin{0};
    while (gChildSlow && getpid() != gProbePid)
        spin.fetch_add(1, std::memory_order_relaxed);
}

void Arm() {
    gProbePid = getpid();
    QorCrashCapture::Install();
    QorCrashCapture::SetBusyWord(&gBusy);
    QorCrashFiles::SetSceneSaver([](std::vector<uint8_t>& chunk) {
        FailInChild();
        HoldInChild();
        const std::string text = gCopyMode != CopyMode::kNone ? "probe scene, edit=" + std::to_string(gEdits.load())
                                                              : "probe scene, busy=" + std::to_string(gBusy.load());
        chunk.assign(text.begin(), text.end());
        if (gBigCopy && !QorCrashCapture::HasFired()) {
            // Noise after the text: the copy's file is as large as its bytes.
            uint64_t x = 88172645463325252ull;
            chunk.resize(32u << 20);
            for (size_t i = text.size(); i < chunk.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                chunk[i] = static_cast<uint8_t>(x);
            }
        }
        return true;
    });
    QorCrashFiles::SetEventHistoryWriter([](const std::string& path) {
        FailInChild();
        if (gLog != nullptr)
            return gLog->Save(path);
        const std::string text =
            gCopyMode != CopyMode::kNone ? "probe events, edit=" + std::to_string(gEdits.load()) : "probe events";
        return QorWriteWholeFile(path, text.data(), static_cast<int64_t>(text.size()));
    });
    QorCrashFiles::SetCommandHistoryWriter([](const std::string& path) {
        FailInChild();
        const std::string text =
            gCopyMode != CopyMode::kNone ? "probe commands, edit=" + std::to_string(gEdits.load()) : "probe commands";
        return QorWriteWholeFile(path, text.data(), static_cast<int64_t>(text.size()));
    });
    QorCrashFiles::Arm();
    QorCrashCapture::SetReportCommand({ProgramPath(), "report", QorCrashCapture::Folder()});
}

// In assembly, so the sanitizers' null checks do not stop the program before the fault does.
void WriteToAddressZero() {
#if defined(__x86_64__)
    void* volatile zero = nullptr;
    asm volatile("movl $1, (%0)" : : "r"(zero) : "memory");
#else
    raise(SIGSEGV);
#endif
}

// Only system calls, no heap: the file appears whole under its name, by rename.
void WriteBeatFile(const char* partial, const char* path, const char* text, int length) {
    const int fd = open(partial, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const ssize_t written = write(fd, text, static_cast<size_t>(length));
    close(fd);
    if (written == length)
        rename(partial, path);
}

void WriteReadyFile(const char* partial, const char* ready) {
    WriteBeatFile(partial, ready, "1", 1);
}

// The heapevents mode's thread: attached to the heap's one arena by a first allocation, it adds an
// entry once told to, and waits for the heap's lock with the log's held.
void AddEntryWhenTold() {
    gLoggerTid = QorCrashText::CurrentTid();
    const QorEvent entry(QOR_EVENT_MENU, 0, "probe logger, a source too long for a string's own room",
                         "an entry added while the heap is locked, too long for a string's own room", "");
    while (!gLoggerGo.load()) {
    }
    gLog->AddEvent(entry);
}

// Inside the locked heap, before the fault: the logger is started and seen waiting for a lock
// (a futex call), with system calls only.
void HoldTheLogsLock(void*) {
    gLoggerGo = true;
    char path[64] = "/proc/self/task/";
    size_t at = QorCrashText::Length(path);
    at += QorCrashText::FormatDecimal(path + at, sizeof(path) - at, static_cast<uint64_t>(gLoggerTid.load()));
    QorCrashText::CopyText(path + at, sizeof(path) - at, "/syscall");
    char futex[24];
    const size_t digits = QorCrashText::FormatDecimal(futex, sizeof(futex) - 1, SYS_futex);
    futex[digits] = ' ';
    futex[digits + 1] = 0;
    const int64_t until = QorCrashText::NowMs() + 20000;
    char text[256];
    while (QorCrashText::NowMs() < until) {
        QorCrashText::ReadSmallFile(path, text, sizeof(text));
        if (std::strncmp(text, futex, digits + 1) == 0)
            return;
        QorCrashText::SleepMs(1);
    }
}

// Inside the locked heap: the heaphang mode's main thread says so and hangs there, as a program
// hung inside the allocator does, with system calls only.
[[noreturn]] void HangInsideTheHeap(void*) {
    const char* folder = QorCrashCapture::FolderText();
    char partial[4200];
    char locked[4200];
    QorCrashText::CopyText(locked, sizeof(locked), folder);
    QorCrashText::CopyText(locked + QorCrashText::Length(locked), sizeof(locked) - QorCrashText::Length(locked),
                           "/probe.locked");
    QorCrashText::CopyText(partial, sizeof(partial), locked);
    QorCrashText::CopyText(partial + QorCrashText::Length(partial), sizeof(partial) - QorCrashText::Length(partial),
                           ".part");
    WriteReadyFile(partial, locked);
    for (;;)
        QorCrashText::SleepMs(20);
}

int Report(const std::string& folder) {
    QorScriptedPrompts prompts;
    QorPromptsScope scope(&prompts);
    const auto result = QorCrashFiles::PrepareReport("first line\nsecond line\nthird line", std::string(), folder);
    return result == QorCrashFiles::PrepareResult::kWritten ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "report" && argc > 2)
        return Report(argv[2]);
    if (mode != "wait" && mode != "fault" && mode != "twofaults" && mode != "throw" && mode != "terminate" &&
        mode != "hang" && mode != "childfails" && mode != "slowchild" && mode != "blocked" && mode != "copystall" &&
        mode != "copyfails" && mode != "copyold" && mode != "heapnocopy" && mode != "heapcopyholds" &&
        mode != "heapcopyold" && mode != "heapevents" && mode != "heaphang" && mode != "edited" && mode != "bigcopy") {
        std::fprintf(
            stderr,
            "usage: crash_probe "
            "wait|fault|twofaults|throw|terminate|hang|childfails|slowchild|blocked|copystall|copyfails|"
            "copyold|edited|bigcopy|heapnocopy|heapcopyholds|heapcopyold|heapevents|heaphang|report <folder>\n");
        return 2;
    }
    // The fatal signal ends the probe; a core file would only litter the test folder.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    QorHangWatchdog::BlockHangSignal();
    Arm();
    if (mode == "childfails") {
        // The copy is made while all is well; only the crash's own child fails.
        if (!QorCrashFiles::TakeSnapshot())
            return 3;
        gChildFails = true;
    }
    if (mode == "copystall" || mode == "copyfails" || mode == "copyold") {
        gCopyMode = mode == "copystall" ? CopyMode::kStall : mode == "copyfails" ? CopyMode::kFails : CopyMode::kOld;
        QorCrashFiles::SetChangeStamp([] { return gEdits.load(); });
        if (!QorCrashFiles::TakeSnapshot())
            return 3;
        gEdits = 1;
        if (!QorCrashFiles::StartSnapshot())
            return 3;
        if (gCopyMode == CopyMode::kOld)
            gEdits = 2;
    }
    if (mode == "edited" || mode == "bigcopy") {
        gCopyMode = CopyMode::kEdited;
        gBigCopy = mode == "bigcopy";
        QorCrashFiles::SetChangeStamp([] { return gEdits.load(); });
        if (!QorCrashFiles::TakeSnapshot())
            return 3;
        gEdits = 1;
    }
    gHeapCrash = mode.rfind("heap", 0) == 0;
    QorEventManager log;
    if (gHeapCrash) {
        gCopyMode = mode == "heapcopyold" ? CopyMode::kOld : CopyMode::kStall;
        if (mode == "heapevents")
            gLog = &log;
        QorCrashFiles::SetChangeStamp(ChangeStamp);
        if (!QorCrashFiles::TakeSnapshot())
            return 3;
        gEdits = 1;
        if (gLog != nullptr)
            gLog->AddEvent(QorEvent(QOR_EVENT_MENU, 0, "probe", "the edit", ""));
        if (mode == "heapcopyholds" || mode == "heapcopyold") {
            if (!QorCrashFiles::StartSnapshot())
                return 3;
        }
        if (mode == "heapcopyold")
            gEdits = 2;
    }
    if (gLog != nullptr) {
        std::thread logger(AddEntryWhenTold);
        logger.detach();
        while (gLoggerTid.load() == 0)
            QorThread::Sleep(1);
    }
    if (mode == "slowchild") {
        gChildSlow = true;
        QorCrashCapture::SetReportLimitSeconds(3);
    }
    QorHangWatchdog watchdog;
    if (mode == "hang" || mode == "heaphang")
        watchdog.Start();

    std::thread worker([&mode] {
        QorCrashCapture::RunGuarded("Vantor Render Thread", [&mode] {
            ++gNamed;
            while (!gReady.load())
                QorThread::Sleep(5);
            if (mode == "fault" || mode == "twofaults") {
                QorThread::Sleep(50);
                WriteToAddressZero();
            }
            for (;;)
                QorThread::Sleep(100);
        });
    });
    worker.detach();
    if (mode == "twofaults") {
        std::thread second([] {
            QorCrashCapture::RunGuarded("Vantor Preview Thread", [] {
                ++gNamed;
                while (!gReady.load())
                    QorThread::Sleep(5);
                QorThread::Sleep(50);
                WriteToAddressZero();
            });
        });
        second.detach();
    }

    constexpr int32_t kBlockedThreads = 8;
    if (mode == "blocked") {
        // Past the report limit if each were waited for in turn, as the dump once did.
        QorCrashCapture::SetReportLimitSeconds(3);
        for (int32_t i = 0; i < kBlockedThreads; ++i) {
            std::thread blocked([] {
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                QorThread::SetCurrentName("probe blocked");
                ++gNamed;
                for (;;)
                    QorThread::Sleep(100);
            });
            blocked.detach();
        }
    }

    if (mode == "terminate") {
        std::thread unguarded([] {
            QorThread::SetCurrentName("probe worker");
            ++gNamed;
            while (!gReady.load())
                QorThread::Sleep(5);
            throw std::runtime_error("probe failure");
        });
        unguarded.detach();
    }

    // The program entry ends (answering 0) once the guard has reported.
    QorCrashCapture::RunGuarded(QorCrashCapture::kMainThreadName, [&mode] {
        const std::string folder = QorCrashCapture::Folder();
        const std::string beatPath = folder + "/probe.beat";
        const std::string beatPartial = beatPath + ".part";
        // The test signals the probe as soon as this file appears: it and the beats are written with
        // plain system calls and nothing is freed after it, so a signal never lands while this thread
        // holds the heap's lock (the crash files' child work would then wait out its time limit).
        const std::string ready = folder + "/probe.ready";
        const std::string partial = ready + ".part";
        const int32_t threads =
            1 + (mode == "twofaults" || mode == "terminate" ? 1 : 0) + (mode == "blocked" ? kBlockedThreads : 0);
        while (gNamed.load() < threads)
            QorThread::Sleep(1);
        WriteReadyFile(partial.c_str(), ready.c_str());
        gReady = true;
        if (mode == "throw")
            throw std::runtime_error("probe failure");
        if (mode == "heaphang")
            QorHeapLockedFault::Raise(SIGABRT, HangInsideTheHeap);
        if (gHeapCrash)
            QorHeapLockedFault::Raise(SIGABRT, gLog != nullptr ? HoldTheLogsLock : nullptr);
        long beat = 0;
        for (;;) {
            if (mode == "hang") {
                char text[24];
                const int length = std::snprintf(text, sizeof(text), "%ld", ++beat);
                WriteBeatFile(beatPartial.c_str(), beatPath.c_str(), text, length);
            }
            QorThread::Sleep(20);
        }
    });
    return 0;
}
