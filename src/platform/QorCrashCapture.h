#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Crash capture: when a thread of the program faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), a
// C++ exception escapes a guarded thread body or std::terminate runs, the crash files are written
// to the state folder, once per process. The files of an earlier crash are removed first, but for
// the scene, which stays until a whole scene of this crash is renamed over it. Then, in order:
//   a forked child starts the child work (the emergency scene saved afresh and the histories,
//   which need the heap), while the handler goes on with
//   the scene's ready copy (SetSnapshot), never renamed over the child's fresh scene,
//   "Vantor_crash.txt"  the text report (system, registers, code bytes, stack words, modules),
//   "Vantor_crash.dmp"  a stack trace of every thread and the process maps;
// once the child has ended, a file it could not write comes from its ready copy, and finally the
// report process (the crash dialog) is started. Where the report cannot be created, nothing but the
// ready copy is written.
//
// Inside the crashed process only async-signal-safe calls run, on memory reserved by Install.
// After a fatal signal the process ends with that signal once its files are written; after a C++
// exception on a guarded thread the guard answers 1 and that thread ends, the rest goes on.
namespace QorCrashCapture {

// The code under which a C++ exception (the hang interrupt among them) is reported.
inline constexpr uint32_t kCppExceptionCode = 0xE06D7363u;

inline constexpr const char* kMainThreadName = "Vantor Main Thread";

// Arms the capture: reserves its memory, notes the crash folder (QorPaths::StateFolder() unless
// folder is given) and the facts that cannot be gathered safely later (program path, user, system
// name), installs the signal handlers and the terminate handler, and gives the calling thread an
// alternate signal stack. Call on the main thread before other threads start. False when the
// handlers could not be installed. Calling it again only renews the folder.
bool Install(const std::string& folder = std::string());
bool IsInstalled();
// The folder the crash files go to.
std::string Folder();
// The same without allocating, as the handler keeps it (for the child work, which must not wait
// for the heap before it has asked for the copy in flight).
const char* FolderText();

// True once the handler has run (or started running) in this process.
bool HasFired();

// Gives the calling thread its own alternate signal stack, so a stack overflow can be reported.
// RunGuarded does it; other threads call it themselves. The stack is freed by ReleaseCurrentThread.
bool PrepareCurrentThread();
void ReleaseCurrentThread();

// The name the reports give the calling thread (full length; the system keeps 15 characters of it).
void SetThreadName(const char* name);

// Runs body as a thread body named threadName under the crash capture. Answers 0 when body
// returned, 1 when a C++ exception escaped it and the report was written (the caller then ends the
// thread, or the program on the main thread). An exception after the report of this process was
// already written goes on to std::terminate.
int RunGuarded(const char* threadName, const std::function<void()>& body);

// Writes the report of a C++ exception on the calling thread, as the guard does; threadName null:
// the name the thread was given. Answers 1 when it ran, 0 when the once flag was already used or
// the report file could not be created.
int ReportException(const char* threadName, const char* what);

// An exception as a report names it: its type, then its text ("std::runtime_error: text").
std::string ExceptionText(const std::exception& e);

// Writes folder/name (folder null: the crash folder) whole or not at all, with system calls only:
// into "<name>.<process id>.partial" beside it, synced, then renamed over it. False when it could
// not be written; the partial file is then gone. A crash cut short may leave a whole partial file:
// its name tells whose it is (kPartialEnding).
bool WriteWholeFile(const char* folder, const char* name, const void* data, size_t size);
inline constexpr const char* kPartialEnding = ".partial";
// The partial file of folder/name for a writer that streams it: opened for writing, its path in
// partial; -1 when it cannot be.
int OpenPartialFile(const char* folder, const char* name, char* partial, size_t size);
// The child work's fresh scene, streamed into a partial file (fd, closed here): when whole, synced
// and renamed over folder/name, after the ready copy should the handler be renaming that, which it
// then never renames over the fresh scene; otherwise, or when that fails, the partial file alone is
// removed. True when the scene is in place.
bool PlaceFreshScene(int fd, const char* partial, const char* folder, const char* name, bool whole);

// Hooks for the parts that own the state. Set them before a crash can happen.
// The engine's busy word: stored 3 when the handler runs, which releases every waiting thread.
void SetBusyWord(std::atomic<int32_t>* word);
// Work done in a forked child of the crashed process (it may use the heap: a fault there loses
// only its own files). The child allocates from a region of its own where the program's malloc
// family allows it (QorChildHeap), so a crash inside the heap does not stall it. The parent waits
// for it as long as it gets on: it is ended once it has been waiting on something (a lock of the
// crashed process) for kChildStallLimitMs, or after kChildTimeLimitMs in all; its own processor
// time is held to kChildCpuLimitSeconds.
void SetChildWork(void (*work)());
inline constexpr int kChildStallLimitMs = 5000;
inline constexpr int kChildTimeLimitMs = 120000;
inline constexpr int kChildCpuLimitSeconds = 60;
// A fatal signal's report that has not ended after this long ends the process with that signal
// (above the child's time limit and the threads' trace limit together).
inline constexpr int kReportLimitSeconds = 240;
// For the tests: a shorter limit.
void SetReportLimitSeconds(int seconds);

// The files of one crash, in the crash folder. A new crash removes those of the one before, so
// a folder never mixes two crashes.
inline constexpr const char* kSceneFileName = "Vantor_crash.yvf";
// Empty; made once everything is written, only when this crash's own scene (its ready copy, its
// fresh save or the copy in flight) is whole in place as kSceneFileName. Without it the scene
// there, if any, is an earlier crash's.
inline constexpr const char* kSceneWrittenFileName = "Vantor_crash.saved";
// A report file's mark: "<name>.whole", empty, made beside it only once its last byte is written
// and synced. A file cut short (a full disk, a write that failed) has none, and the crash dialog
// promises the report only when every file of it that the archive packs has its mark.
inline constexpr const char* kWholeEnding = ".whole";
inline constexpr const char* kReportFileName = "Vantor_crash.txt";
inline constexpr const char* kDumpFileName = "Vantor_crash.dmp";
inline constexpr const char* kMarkedFileNames[] = {kReportFileName, kDumpFileName, "Vantor_crash.yeh",
                                                   "Vantor_crash.ysh"};
inline constexpr const char* kCrashFileNames[] = {
    "Vantor_crash.txt",       "Vantor_crash.dmp",       kSceneFileName,           "Vantor_crash.yeh",
    "Vantor_crash.ysh",       "Vantor_crash.dsc",       "Vantor_crash.zip",       kSceneWrittenFileName,
    "Vantor_crash.txt.whole", "Vantor_crash.dmp.whole", "Vantor_crash.yeh.whole", "Vantor_crash.ysh.whole"};
// Makes the mark of folder/name (folder null: the crash folder), with system calls only; false
// when it could not be made.
bool MarkWhole(const char* folder, const char* name);

// Copies of the files the child work writes, kept ready outside the heap. The copy of slot 0 (the
// scene) is written first, before the report, stamped with the crash's start so that the child's
// fresh scene (newer) is preferred to it at the next start; after the child work, each other file that is
// missing or empty is written from its copy by the handler itself. A process
// whose heap is damaged (an abort of the allocator) has a child that cannot use the heap either.
// slot 0 to kSnapshotSlots - 1, name a file name in the crash folder; an empty copy clears the
// slot. False when no memory could be had for it, or when a crash is being reported and this is
// not the first copy of the slot from the copy in flight (below).
inline constexpr int kSnapshotSlots = 3;
bool SetSnapshot(int slot, const char* name, const void* data, size_t size);

// A new copy of the files being made when a crash comes is not lost. From BeginCopy to EndCopy the
// copy is in flight, made by the process maker; what it hands over (SetSnapshot) once the crash is
// being reported is kept as a late copy, preferred to the ready one for a missing file. When the
// child work asked for it (AwaitCopy), because the copy is newer than the ready one and the scene could
// not be written afresh, the handler waits for the copy as long as it gets on (its maker or its
// worker busy or using processor time within kCopyWaitMs, kChildTimeLimitMs in all) and writes its
// scene over the ready one. Afterwards the handler ends the maker, unless the copy took it back (TakeCopyMaker
// before it reaps it), and removes the copy's scratch files.
inline constexpr int kCopyWaitMs = 3000;
inline constexpr int kScratchFiles = 2;
// False once a crash is being reported: no copy starts then.
bool BeginCopy(pid_t maker, const std::string (&scratch)[kScratchFiles]);
// False when the handler has taken the maker (it then ends and reaps it).
bool TakeCopyMaker(pid_t maker);
// Called by the thread that finishes the copy, so the handler sees it getting on.
void NoteCopyWorker();
void EndCopy();
// Called by the child work: whether the handler waits for the copy in flight should the child end
// without having written the scene. Withdrawn once the scene is written afresh.
void AwaitCopy(bool await);
// The program started (without a shell) once the files are written: the crash dialog. Empty: none.
void SetReportCommand(const std::vector<std::string>& argv);

} // namespace QorCrashCapture
