#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The crash files that need the heap, written away from the crashed process's handler: the
// emergency scene and the two histories (by a forked child of the crashed process, through the
// writers the owners of that state register), and the description and the ZIP archive (by the
// crash dialog's process), and the mail that sends the archive.
namespace QorCrashFiles {

inline constexpr const char* kReportName = "Vantor_crash.txt";
inline constexpr const char* kDumpName = "Vantor_crash.dmp";
inline constexpr const char* kSceneName = "Vantor_crash.yvf";
inline constexpr const char* kDescriptionName = "Vantor_crash.dsc";
inline constexpr const char* kEventHistoryName = "Vantor_crash.yeh";
inline constexpr const char* kCommandHistoryName = "Vantor_crash.ysh";
inline constexpr const char* kArchiveName = "Vantor_crash.zip";

inline constexpr const char* kMailSubject = "Vantor Crash Report (Build 1606)";
inline constexpr const char* kMailBody = "Crash Report (Build 1606)";

// folder/name; an empty folder means the crash folder (QorPaths::StateFolder()).
std::string PathOf(const char* name, const std::string& folder = std::string());

// The scene root chunk (version 0) of the open scene; false when it cannot be saved.
using SceneSaver = std::function<bool(std::vector<uint8_t>& chunk)>;
// Writes a history file at the path; false on failure.
using HistoryWriter = std::function<bool(const std::string& path)>;

void SetSceneSaver(SceneSaver saver);
void SetEventHistoryWriter(HistoryWriter writer);
void SetCommandHistoryWriter(HistoryWriter writer);

// The emergency scene in the scene file layout: "YVF1", uncompressed size, compressed size (32-bit
// little-endian), then the zlib data. Without a saver, or when saving or compressing fails, the
// file stays empty. False when the file could not be written.
bool WriteEmergencyScene(const std::string& path);

// The emergency scene and both histories into folder (null: the crash capture's folder). This is
// the child work of the crash capture, started before the capture writes anything. The scene is
// saved afresh only when its ready copy (which the capture writes meanwhile) is older than the last
// change: streamed into its partial file as it is compressed, then put in place over the ready copy
// or an earlier crash's scene. A failed save removes only its partial file and leaves the scene
// there is (none where there is none). When a copy is in flight (it is newer than the ready
// copy), the capture is asked to wait for it should the save not finish; that is asked before
// anything is allocated or locked, so it is asked even when the crash left the heap locked. The
// scene is written with system calls only.
void WriteChildFiles(const char* folder = nullptr);

// Makes WriteChildFiles the crash capture's child work, and tidies the crash folder
// (RemoveStaleScratchFiles).
void Arm();

// Tidies folder at start, leaving what a running process (another instance) is writing:
// - the scratch files of copies ("Vantor_snapshot_<pid>.yeh.tmp", ".ysh.tmp") whose process is not
//   running are removed, and the temporaries of any write whose process is not running
//   (".<name>.tmp-<pid>-<n>"), however new;
// - the partial files of crash files ("Vantor_crash.yvf.<pid>.partial") whose process is not running
//   are removed, but for a whole scene (by the scene file's own check) written no earlier than
//   "Vantor_crash.yvf" (or with none there, or an empty one): a crash cut short by a kill after its
//   child had written the newer scene whole, and the partial file becomes the crash's scene.
void RemoveStaleScratchFiles(const std::string& folder);

// Gives the stamp of the last change of the scene or the histories (any value that moves with
// every change); none: every ready copy counts as older than the last change. It is read in the
// child of a crashed process, so it must take no lock and allocate nothing.
using ChangeStamp = std::function<int64_t()>;
void SetChangeStamp(ChangeStamp stamp);

// Starts new ready copies of the emergency scene and both histories for the crash capture, which
// writes them itself on a crash (the scene before anything else). The copies are made from an image
// of the process that the system forks, frozen at this moment and shared page by page until either
// side writes one: the calling thread only forks, the child saves the scene and the histories
// from its image, and a worker thread reads them, compresses the scene and hands them over. No other
// thread reads the live scene. The histories pass through scratch files in folder (empty: the crash
// folder). False when no copy could be started (one is still being made, a crash is being
// reported, or no child).
bool StartSnapshot(const std::string& folder = std::string());
// True while a copy started is being made.
bool SnapshotRunning();
// Waits for the copy in flight; true when the last copy was made whole.
bool WaitSnapshot();
// Ends the copy in flight without making it (the program is closing) and waits for its worker.
void CancelSnapshot();
// The change stamp of the ready copies, -1 when none is ready.
int64_t SnapshotStamp();
// Whether the ready copy of the scene is as new as the last change (with a change stamp set).
bool SnapshotIsCurrent();
// Makes new copies and waits for them; false when a copy could not be made.
bool TakeSnapshot(const std::string& folder = std::string());

// The description file: every line of text followed by a single line feed ("\r\n" and "\r" count
// as line ends). False when the file cannot be created.
bool WriteDescription(const std::string& path, const std::string& text);

// Packs the .dmp, .txt, .dsc, .yeh and .ysh files of folder, in this order and under their bare
// names, into folder's "Vantor_crash.zip" (deflate), replacing an older one; a file that does not
// exist is left out. False when the archive cannot be written.
bool PackArchive(const std::string& folder);

// Starts the mail program (xdg-email; program for tests) with argument vector, without a shell,
// to write to address with subject, body and the attachment. False with an empty address, when the
// program cannot be started or reports failure at once.
bool SendMail(const std::string& address, const std::string& subject, const std::string& body,
              const std::string& attachment, const std::string& program = "xdg-email");

enum class PrepareResult : int32_t {
    kNoDescription, // the description file could not be created: nothing more happened
    kNoArchive,     // the archive could not be created
    kWritten,       // the archive was written; nothing was sent
    kSent,          // ... and handed to the mail program
    kSendFailed,    // ... and the mail program failed
};

// "Prepare Report File...": writes the description and the archive in folder (empty: the crash
// folder), then says where the archive is through the prompts. With a support address the
// question offers to send it; on Yes the mail program is started. Without one only the path is
// shown and nothing is sent.
PrepareResult PrepareReport(const std::string& description, const std::string& supportAddress,
                            const std::string& folder = std::string(), const std::string& mailProgram = "xdg-email");

} // namespace QorCrashFiles
