#include "command/QorScript.h"

#include "command/QorScriptLine.h"
#include "command/QorScriptManager.h"
#include "command/QorScriptRunner.h"
#include "command/QorScriptToken.h"
#include "platform/QorFile.h"

#include <cstring>
#include <string>

namespace {

// Runs in progress on this thread; runscript nests them.
thread_local int runDepth = 0;

struct DepthGuard {
    DepthGuard() { ++runDepth; }
    ~DepthGuard() { --runDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// One statement: the token range first .. end - 1 without its closing ';', the document line of
// its first token that is not a directive, and whether directives are among its tokens.
struct Statement {
    int32_t first = 0;
    int32_t end = 0;
    int32_t lineIndex = -1;
    bool hasDirective = false;
    // A failed line was cut inside it: it is not the statement the user wrote, and is not run.
    bool cut = false;
};

void HandOut(const QorScriptRunner& runner, std::vector<QorString>* transcript) {
    if (transcript == nullptr)
        return;
    transcript->clear();
    const int32_t count = runner.GetMessageCount();
    transcript->reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        transcript->push_back(*runner.GetMessage(i));
}

} // namespace

QorScript::~QorScript() {
    Clear();
}

void QorScript::AddLine(const QorString& text) {
    lines_.Append(new QorString(text));
}

QorString QorScript::GetLine(int index) const {
    const QorString* line = lines_.GetAt(index);
    return line != nullptr ? *line : QorString();
}

void QorScript::Clear() {
    lines_.RemoveAll(true);
}

bool QorScript::Load(const QorString& path) {
    Clear();
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path.ToStdString(), bytes, kMaxFileSize))
        return false;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const size_t size = bytes.size();
    size_t start = 0;
    while (start < size) {
        const void* found = std::memchr(text + start, '\n', size - start);
        const size_t feed = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
        size_t end = feed;
        if (found != nullptr && end > start && text[end - 1] == '\r')
            --end;
        QorString* line = lines_.Append(new QorString);
        const int32_t length = static_cast<int32_t>(end - start);
        if (length > 0)
            std::memcpy(line->GetBufferSetLength(length), text + start, static_cast<size_t>(length));
        start = feed + 1;
    }
    return true;
}

bool QorScript::Save(const QorString& path) const {
    const int32_t count = lines_.GetCount();
    size_t size = 0;
    for (int32_t i = 0; i < count; ++i)
        size += static_cast<size_t>(lines_.GetAt(i)->GetLength()) + 2;
    std::string bytes;
    bytes.reserve(size);
    for (int32_t i = 0; i < count; ++i) {
        const QorString* line = lines_.GetAt(i);
        bytes.append(line->GetBuffer(), static_cast<size_t>(line->GetLength()));
        bytes.append("\r\n");
    }
    return QorWriteWholeFile(path.ToStdString(), bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool QorScript::Run(QorScriptManager& manager, std::vector<QorString>* transcript) const {
    QorScriptRunner runner(&manager);
    return RunScript(runner, manager, *this, false, transcript);
}

bool QorScript::Test(QorScriptManager& manager, std::vector<QorString>* transcript) const {
    QorScriptRunner runner(&manager);
    return RunScript(runner, manager, *this, true, transcript);
}

int QorScript::GetRunDepth() {
    return runDepth;
}

bool QorScript::RunScript(QorScriptRunner& runner, QorScriptManager& manager, const QorScript& document, bool test,
                          std::vector<QorString>* transcript) {
    runner.DeleteAllMessages();
    runner.AddMessage(QorString(test ? " --- Testing Script --- " : " --- Running Script --- "));
    const QorString finished(test ? " --- Finished Testing Script --- " : " --- Finished Running Script --- ");

    if (runDepth >= kMaxRunDepth) {
        runner.AddMessage(QorString(kNestingError));
        runner.AddMessage(finished);
        runner.AddMessage(QorString(""));
        runner.AddMessage(QorString(" Result: FAILED"));
        HandOut(runner, transcript);
        runner.DeleteAllMessages();
        return false;
    }
    DepthGuard depth;
    if (runDepth == 1)
        manager.BeginProgress();
    // Every script starts on all surfaces of the selected node.
    manager.GetProcessor().Reset();

    runner.DeleteAllTokens();
    bool result = runner.Tokenize(document.GetLines());
    runner.DumpTokens();

    // Cut at every ';' in one forward walk. Directives stay among the tokens (the runner frees
    // them with the rest) but never reach a statement, as though they had been removed first.
    std::vector<Statement> statements;
    const int32_t count = runner.GetTokenCount();
    const std::vector<QorScriptRunner::ScriptCut>& cuts = runner.GetCuts();
    size_t nextCut = 0;
    Statement current;
    for (int32_t i = 0; i <= count; ++i) {
        // A cut before token i falls into the statement that token i continues or ends, unless
        // the failed line itself ended that statement.
        for (; nextCut < cuts.size() && cuts[nextCut].token <= i; ++nextCut) {
            current.cut = true;
            if (cuts[nextCut].closed) {
                current = Statement();
                current.first = i;
            }
        }
        const QorScriptToken* token = i < count ? runner.GetToken(i) : nullptr;
        if (token == nullptr || token->IsOperator(OperatorEnd)) {
            current.end = i;
            if (current.lineIndex >= 0 && !current.cut)
                statements.push_back(current);
            current = Statement();
            current.first = i + 1;
        } else if (token->kind == TokenDirective) {
            current.hasDirective = true;
        } else if (current.lineIndex < 0) {
            current.lineIndex = token->line;
        }
    }

    manager.GetProcessor().Reset();

    // The token list walks cheaply only forward, one index at a time: its cursor is stepped over
    // the ';' and skipped tokens between statements instead of jumping to the next one.
    int32_t cursor = count - 1; // where the cut left it
    for (const Statement& statement : statements) {
        while (cursor + 1 < statement.first)
            runner.GetToken(++cursor);
        QorScriptLine line;
        line.SetText(QorString("---"));
        if (!statement.hasDirective) {
            runner.FoldIntoLine(line, statement.first, statement.end);
        } else {
            QorScriptLine folded;
            runner.FoldIntoLine(folded, statement.first, statement.end);
            const int32_t tokens = folded.GetTokenCount();
            for (int32_t t = 0; t < tokens; ++t) {
                QorScriptToken* token = folded.GetToken(t);
                if (token->kind != TokenDirective)
                    line.AddToken(token);
            }
        }
        cursor = statement.end - 1;

        QorString text("");
        if (!manager.ExecuteLine(line, test, text, false)) {
            QorString message("Line ");
            message.Append(QorString(statement.lineIndex));
            message.Append(QorString(": "));
            message.Append(text);
            runner.AddMessage(message);
            result = false;
        }
        manager.StepProgress();
    }

    runner.AddMessage(finished);
    runner.AddMessage(QorString(""));
    runner.AddMessage(QorString(result ? " Result: Succeeded" : " Result: FAILED"));
    HandOut(runner, transcript);
    runner.DeleteAllMessages();
    return result;
}
