#pragma once

#include "core/QorList.h"
#include "core/QorString.h"

#include <cstdint>
#include <vector>

class QorScriptManager;
class QorScriptRunner;

// A script document: command lines in order, kept as a .ysl text file, run or tested as a whole.
// A run tokenises the whole document, cuts it into statements at ';' (a statement may span lines,
// a line may hold several) and carries out every statement through the command manager, writing a
// transcript. Script text only ever reaches the command interpreter.
class QorScript {
public:
    // A script that runs scripts (runscript) may nest this deep, the outermost run counting as 1.
    // A deeper run does nothing and fails with kNestingError: a script that runs itself, directly
    // or through others, stops there instead of overflowing the stack.
    static constexpr int kMaxRunDepth = 16;
    static constexpr const char* kNestingError =
        "Error: scripts nested more than 16 levels deep - a script probably runs itself.";
    // Files beyond this size are refused unread.
    static constexpr int64_t kMaxFileSize = 64 * 1024 * 1024;

    QorScript() = default;
    QorScript(const QorScript&) = delete;
    QorScript& operator=(const QorScript&) = delete;
    ~QorScript();

    // Appends a copy.
    void AddLine(const QorString& text);
    int32_t GetLineCount() const { return lines_.GetCount(); }
    // A copy of the line at index; "" outside the document.
    QorString GetLine(int index) const;
    const QorList<QorString>& GetLines() const { return lines_; }
    void Clear();

    // Replaces the document by the file's lines, each read whole whatever its length. A line ends
    // at CR LF or at a lone LF; a lone CR stays in the line; a last line without an end is kept.
    // False when the file cannot be read or exceeds kMaxFileSize; the document is then empty.
    bool Load(const QorString& path);
    // Writes every line followed by CR LF, replacing the file atomically; false when it could not
    // be written (the old file is then untouched). A line holding a line feed reads back as two.
    bool Save(const QorString& path) const;

    // Run or test the document through the manager with a runner of their own. True when the
    // tokenising and every statement succeeded. The transcript, when asked for, is replaced.
    bool Run(QorScriptManager& manager, std::vector<QorString>* transcript = nullptr) const;
    // Every statement is parsed by its handler in test mode: errors are reported, nothing changes.
    bool Test(QorScriptManager& manager, std::vector<QorString>* transcript = nullptr) const;

    // The run itself, with the caller's runner (whose tokens and messages are replaced). Statements
    // are carried out with the source text "---" and stay out of the command history; no status
    // text is posted for them.
    static bool RunScript(QorScriptRunner& runner, QorScriptManager& manager, const QorScript& document, bool test,
                          std::vector<QorString>* transcript);

    // How many script runs are in progress on this thread (0 outside any).
    static int GetRunDepth();

private:
    QorList<QorString> lines_;
};
