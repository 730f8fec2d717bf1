#pragma once

#include "command/QorScriptLine.h"
#include "command/QorScriptProcessor.h"
#include "core/QorList.h"
#include "core/QorLogFile.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// One command as the history keeps it.
struct QorScriptHistoryEntry {
    QorString command; // the source text of the line
    QorString result;  // the context's text when the interpreter returned
    int32_t code = 0;  // 1 done, 0 not processed, -1 failed
};

// The front door of the command language: menus, tool bars, shortcuts, panels and dialogs hand
// it one command line at a time. It tokenises the line, lets the interpreter carry it out,
// records it in the command history and posts "Ready" or the error text to the status bar.
class QorScriptManager {
public:
    // A history file larger than this is refused unread.
    static constexpr int64_t kMaxHistoryFileSize = INT32_MAX;

    // The status texts go to the bus (none: they are not posted). The interpreter and the bus are
    // not owned and must outlive the manager.
    explicit QorScriptManager(QorScriptProcessor& processor, QorMessageManager* bus = QorMessageManager::Global());
    QorScriptManager(const QorScriptManager&) = delete;
    QorScriptManager& operator=(const QorScriptManager&) = delete;
    ~QorScriptManager();

    QorScriptProcessor& GetProcessor() const { return processor_; }

    // Runs one command line; true when it was carried out.
    bool Execute(const QorString& line);
    // The same with the caller's result text, which is not preset: in, its initial value; out, the
    // final text.
    bool ExecuteWithResult(const QorString& line, QorString& result);
    // Carries out one prepared token line; posts nothing. With record off the command stays out of
    // the history (the statements of a script run).
    bool ExecuteLine(QorScriptLine& line, bool test, QorString& result, bool record = true);

    // Called before each line is carried out (not in test mode): the history closes the step of an
    // edit that a word may change next. Null removes it.
    void SetBeforeLineHook(std::function<void()> hook) { beforeLine_ = std::move(hook); }
    // A word that runs out of memory is refused: mark is asked before each line is carried out
    // (not in test mode) and answers what takes back the changes of a word that ran out, and what
    // gives back the numbers it used once its put-backs (AddTakeBack) have run too, since they
    // may build again what used them. Null removes it.
    using TakeBackHook = std::function<void()>;
    struct Refusal {
        TakeBackHook takeBack;
        TakeBackHook giveBack;
    };
    using MarkHook = std::function<Refusal()>;
    void SetRefusalHook(MarkHook mark) { mark_ = std::move(mark); }
    // What a word changes outside the undo history (a surface record's flag), said before it
    // changes it: how to put it back. Run, newest first, when the line is refused; dropped once the
    // outermost line has ended otherwise.
    void AddTakeBack(TakeBackHook putBack) { takeBacks_.push_back({std::move(putBack), false}); }
    // As AddTakeBack, for what holds as much as the scene (a tree's order) or names places that later
    // lines may move: dropped once its own line has ended, so that a script's lines do not keep one
    // each and none is run after the steps of other lines were taken back.
    void AddLineTakeBack(TakeBackHook putBack) { takeBacks_.push_back({std::move(putBack), true}); }
    // Called with true before a command line handed to Execute is carried out and with false once
    // it has ended, whatever way it ends: the window gathers what the line asks of its views into
    // one repaint after it. Null removes it.
    void SetLineScope(std::function<void(bool)> scope) { lineScope_ = std::move(scope); }

    // A command whose text is exactly "---" is never recorded.
    void AddHistory(const QorString& command, const QorString& result, int32_t code);
    int32_t GetHistoryCount() const { return history_.GetCount(); }
    // The entry at index (oldest first), or null.
    const QorScriptHistoryEntry* GetHistoryEntry(int index) const { return history_.GetAt(index); }
    void ClearHistory();

    // Writes the history file (.ysh) in one atomic replace; false when it could not be written.
    bool SaveHistory(const QorString& path) const;
    // Appends the entries of a history file. The whole file is checked first: a file that cannot
    // be read, is truncated or damaged adds nothing and returns false. With replace, a good file's
    // entries take the place of the whole history.
    bool LoadHistory(const QorString& path, bool replace = false);

    // What a long script shows of itself while it runs (the window draws its views now): asked
    // between statements at most once per interval of script time, the end being shown by whoever
    // ran the script. The clock is the steady clock unless a test gives its own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kProgressInterval{100};
    void SetProgressHandler(std::function<void()> handler, Clock clock = {});
    // An outermost script run begins; one of its statements (or a nested run's) has ended.
    void BeginProgress();
    void StepProgress();

private:
    void PostStatus(const QorString& text, int32_t kind);
    // A take-back that runs out itself leaves the rest as it is.
    static void TakeBack(const TakeBackHook& takeBack);
    // Runs the put-backs said since there were `from` of them, newest first, and drops them.
    void PutBackSince(size_t from);
    // The line's take-back, its put-backs since `from`, then its give-back.
    void Refuse(const Refusal& refusal, size_t from);
    // The "Error" entry of a length the program refused to reach: where it was refused.
    void LogFault(const char* where, const QorString& line);
    std::chrono::steady_clock::time_point Now() const;

    QorScriptProcessor& processor_;
    QorMessageManager* bus_ = nullptr;
    QorLogFile log_;
    QorList<QorScriptHistoryEntry> history_;
    std::function<void()> progress_;
    std::function<void()> beforeLine_;
    MarkHook mark_;
    struct PutBack {
        TakeBackHook hook;
        bool lineOnly = false;
    };
    std::vector<PutBack> takeBacks_;
    int32_t lineDepth_ = 0;
    std::function<void(bool)> lineScope_;
    Clock clock_;
    std::chrono::steady_clock::time_point progressShown_{};
};
