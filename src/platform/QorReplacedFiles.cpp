#include "platform/QorReplacedFiles.h"

#include "platform/QorFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

thread_local QorReplacedFiles* g_notingFiles = nullptr;

// A second name for target beside it, named as the file layer names its temporaries
// (".<name>.tmp-<pid>-<n>"), so that one a killed process left is cleared by a later save there.
std::string LinkBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    std::string base = folder + "/.";
    base.append(slash == std::string::npos ? target : target.substr(slash + 1), 0, 200);
    base.append(".tmp-");
    base.append(std::to_string(getpid()));
    base.append("-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base + std::to_string(counter++);
        if (link(target.c_str(), name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

QorReplacedFiles::~QorReplacedFiles() {
    Keep();
}

QorReplacedFiles::Scope::Scope(QorReplacedFiles& files) : previous_(std::exchange(g_notingFiles, &files)) {}

QorReplacedFiles::Scope::~Scope() {
    g_notingFiles = previous_;
}

void QorReplacedFiles::NoteWrite(const std::string& path) {
    if (g_notingFiles != nullptr && !path.empty())
        g_notingFiles->Note(path);
}

void QorReplacedFiles::Note(const std::string& path) {
    Entry entry;
    entry.target = QorFile::ReplacedTarget(path);
    for (const Entry& noted : entries_)
        if (noted.target == entry.target)
            return;
    // Room first: once the second name exists, nothing may fail before it is noted.
    entries_.reserve(entries_.size() + 1);
    struct stat info {};
    entry.existed = stat(entry.target.c_str(), &info) == 0;
    if (entry.existed && S_ISREG(info.st_mode))
        entry.kept = LinkBeside(entry.target);
    entries_.push_back(std::move(entry));
}

void QorReplacedFiles::TakeBack() noexcept {
    // Newest first, though a file is noted once.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (!entry->kept.empty()) {
            // Where the target is still the old file, the rename leaves both names: the second goes.
            std::rename(entry->kept.c_str(), entry->target.c_str());
            unlink(entry->kept.c_str());
        } else if (!entry->existed) {
            unlink(entry->target.c_str());
        }
    }
    entries_.clear();
}

void QorReplacedFiles::Keep() noexcept {
    for (const Entry& entry : entries_)
        if (!entry.kept.empty())
            unlink(entry.kept.c_str());
    entries_.clear();
}
