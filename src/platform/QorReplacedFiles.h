#pragma once

#include <string>
#include <vector>

// The files a piece of work writes, noted as each is opened for writing so that all of them can be
// taken back as one: a file that was there keeps a second name (a hard link beside it) until the
// work is kept or taken back, so taking back needs neither memory nor a copy. The work's writers
// note their files through NoteWrite while a Scope of the work is open on their thread.
class QorReplacedFiles {
public:
    QorReplacedFiles() = default;
    // Keeps what was written: the second names go.
    ~QorReplacedFiles();
    QorReplacedFiles(const QorReplacedFiles&) = delete;
    QorReplacedFiles& operator=(const QorReplacedFiles&) = delete;

    // While it lives, the files this thread's writers open are noted in `files`.
    class Scope {
    public:
        explicit Scope(QorReplacedFiles& files);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QorReplacedFiles* previous_;
    };

    // Called by a writer before it writes `path`: noted in the open scope's files, if any. Memory
    // that runs out throws before anything is changed on the disk.
    static void NoteWrite(const std::string& path);

    // Every noted file as it was before the work: the old one under its name again, a new one
    // gone. An old file that could get no second name (a file system without hard links) keeps
    // what was written.
    void TakeBack() noexcept;
    // What was written stays: the second names go.
    void Keep() noexcept;

private:
    struct Entry {
        std::string target;
        std::string kept; // the old file's second name; empty when there was none or it got none
        bool existed = false;
    };

    void Note(const std::string& path);

    std::vector<Entry> entries_;
};
