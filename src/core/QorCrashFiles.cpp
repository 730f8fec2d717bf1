#include "core/QorCrashFiles.h"
#include "core/QorSceneFile.h"

#include "platform/QorCrashCapture.h"
#include "platform/QorFile.h"
#include "platform/QorPaths.h"
#include "platform/QorPrompts.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <chrono>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <zip.h>

extern char** environ;

namespace {

std::mutex gMutex;
QorCrashFiles::SceneSaver gSceneSaver;
QorCrashFiles::HistoryWriter gEventWriter;
QorCrashFiles::HistoryWriter gCommandWriter;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RunWriter(const QorCrashFiles::HistoryWriter& writer, const std::string& path) {
    // A missing or failing writer still leaves the file, so the archive keeps its five entries.
    if (!writer || !writer(path))
        QorWriteWholeFile(path, "", 0);
}

} // namespace

namespace QorCrashFiles {

std::string PathOf(const char* name, const std::string& folder) {
    return (folder.empty() ? QorPaths::StateFolder() : folder) + "/" + name;
}

void SetSceneSaver(SceneSaver saver) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSceneSaver = std::move(saver);
}

void SetEventHistoryWriter(HistoryWriter writer) {
    std::lock_guard<std::mutex> lock(gMutex);
    gEventWriter = std::move(writer);
}

void SetCommandHistoryWriter(HistoryWriter writer) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCommandWriter = std::move(writer);
}

bool WriteEmergencyScene(const std::string& path) {
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> file;
    // Runs in the forked child of a crashed process, where the mutex may be held by a thread that
    // no longer exists: the saver is read without it.
    const SceneSaver& saver = gSceneSaver;
    if (saver && saver(chunk) && !chunk.empty() && chunk.size() <= 0x7FFFFFFFu)
        file = QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size()));
    return QorWriteWholeFile(path, file.data(), static_cast<int64_t>(file.size()));
}

void WriteChildFiles(const std::string& folder) {
    WriteEmergencyScene(PathOf(kSceneName, folder));
    RunWriter(gEventWriter, PathOf(kEventHistoryName, folder));
    RunWriter(gCommandWriter, PathOf(kCommandHistoryName, folder));
}

void Arm() {
    QorCrashCapture::SetChildWork([] { WriteChildFiles(QorCrashCapture::Folder()); });
}

bool TakeSnapshot(const std::string& folder) {
    SceneSaver saver;
    HistoryWriter events;
    HistoryWriter commands;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        saver = gSceneSaver;
        events = gEventWriter;
        commands = gCommandWriter;
    }
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> scene;
    if (saver && saver(chunk) && !chunk.empty() && chunk.size() <= 0x7FFFFFFFu)
        scene = QorSceneFile::Wrap(chunk.data(), static_cast<int32_t>(chunk.size()));
    bool made = QorCrashCapture::SetSnapshot(0, kSceneName, scene.data(), scene.size()) && !scene.empty();
    const std::string scratch = PathOf("Vantor_snapshot.tmp", folder);
    const std::pair<const HistoryWriter*, const char*> histories[] = {{&events, kEventHistoryName},
                                                                      {&commands, kCommandHistoryName}};
    int slot = 1;
    for (const auto& [writer, name] : histories) {
        std::vector<uint8_t> bytes;
        if (*writer && (*writer)(scratch))
            QorReadWholeFile(scratch, bytes, int64_t{256} << 20);
        std::remove(scratch.c_str());
        made = QorCrashCapture::SetSnapshot(slot++, name, bytes.data(), bytes.size()) && !bytes.empty() && made;
    }
    return made;
}

bool WriteDescription(const std::string& path, const std::string& text) {
    std::string out;
    std::string line;
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += line + "\n";
            line.clear();
            pending = false;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        out += line + "\n";
    return QorWriteWholeFile(path, out.data(), static_cast<int64_t>(out.size()));
}

bool PackArchive(const std::string& folder) {
    const std::string archive = PathOf(kArchiveName, folder);
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
        return false;
    const char* names[] = {kDumpName, kReportName, kDescriptionName, kEventHistoryName, kCommandHistoryName};
    int added = 0;
    for (const char* name : names) {
        const std::string path = PathOf(name, folder);
        if (!Exists(path))
            continue;
        zip_source_t* source = zip_source_file(zip, path.c_str(), 0, -1);
        if (source == nullptr)
            continue;
        const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
        ++added;
    }
    if (added == 0) {
        zip_discard(zip);
        return false;
    }
    return zip_close(zip) == 0;
}

bool SendMail(const std::string& address, const std::string& subject, const std::string& body,
              const std::string& attachment, const std::string& program) {
    if (address.empty())
        return false;
    std::vector<std::string> args = {program, "--utf8", "--subject", subject};
    if (!body.empty()) {
        args.push_back("--body");
        args.push_back(body);
    }
    if (!attachment.empty()) {
        args.push_back("--attach");
        args.push_back(attachment);
    }
    args.push_back(address);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The mail program usually hands over to the mail client and ends at once; one that is still
    // running after a few seconds is taken as working.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

PrepareResult PrepareReport(const std::string& description, const std::string& supportAddress,
                            const std::string& folder, const std::string& mailProgram) {
    const std::string dir = folder.empty() ? QorPaths::StateFolder() : folder;
    if (!WriteDescription(PathOf(kDescriptionName, dir), description))
        return PrepareResult::kNoDescription;
    if (!PackArchive(dir))
        return PrepareResult::kNoArchive;
    const std::string archive = PathOf(kArchiveName, dir);
    if (supportAddress.empty()) {
        QorPrompt::MessageBox("The report file has been created at \"" + archive + "\".", std::string(),
                              QorPromptButtons::kOk, QorPromptIcon::kInformation);
        return PrepareResult::kWritten;
    }
    const std::string question = "The report file has been created at \"" + archive + "\". Please send it to \"" +
                                 supportAddress + "\"\nDo you want \"Vantor\" try to send it for you ?";
    if (QorPrompt::MessageBox(question, std::string(), QorPromptButtons::kYesNo, QorPromptIcon::kInformation) !=
        QorPromptAnswer::kYes)
        return PrepareResult::kWritten;
    if (SendMail(supportAddress, kMailSubject, kMailBody, archive, mailProgram))
        return PrepareResult::kSent;
    QorPrompt::MessageBox("Failed to start " + mailProgram + ".", "CrashRep", QorPromptButtons::kOk,
                          QorPromptIcon::kError);
    return PrepareResult::kSendFailed;
}

} // namespace QorCrashFiles
