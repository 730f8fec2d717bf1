#include "command/QorScriptManager.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptRunner.h"
#include "core/QorChunk.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"
#include "platform/QorFile.h"
#include "platform/QorMemoryRoom.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Two lengths and a code.
constexpr int kMinEntrySize = 12;

constexpr int32_t kStatusReady = 0;
constexpr int32_t kStatusError = QorMessageManager::kStatusKindError;

} // namespace

QorScriptManager::QorScriptManager(QorScriptProcessor& processor, QorMessageManager* bus)
    : processor_(processor), bus_(bus), log_(QorString("Script.log")) {
    log_.Write(0, "***** SCRIPT LOG *****");
    log_.NewLine();
}

QorScriptManager::~QorScriptManager() {
    ClearHistory();
    log_.Write(0, "STOPPING LOG");
    log_.NewLine();
    log_.Close();
}

bool QorScriptManager::Execute(const QorString& line) {
    QorString result("Success");
    return ExecuteWithResult(line, result);
}

bool QorScriptManager::ExecuteWithResult(const QorString& line, QorString& result) {
    // Ended on every path out, an exception's too.
    struct LineScope {
        explicit LineScope(const std::function<void(bool)>& scope) : scope_(scope) {
            if (scope_)
                scope_(true);
        }
        ~LineScope() {
            if (scope_)
                scope_(false);
        }
        const std::function<void(bool)> scope_;
    } scope(lineScope_);
    bool done = false;
    const uint32_t errorTexts = bus_ != nullptr ? bus_->GetErrorTextCount() : 0;
    try {
        QorString entry("Command: ");
        entry.Append(line);
        log_.Write(0, entry);
        log_.NewLine();
        QorScriptRunner runner(this);
        done = runner.RunLine(line, result);
    } catch (const std::bad_alloc&) {
        // Out of memory around the word (its tokens, its history entry): refused all the same.
        done = false;
        result = QorMemoryRoom::kNoMemory;
    }
    // A word that succeeds may still have something to tell (an image file it could not read).
    const bool told = bus_ != nullptr && bus_->GetErrorTextCount() != errorTexts;
    try {
        if (!done)
            PostStatus(result, kStatusError);
        else if (!told)
            PostStatus(QorString("Ready"), kStatusReady);
    } catch (const std::bad_alloc&) {
        // The status bar keeps its text; the answer is given all the same.
    }
    return done;
}

bool QorScriptManager::ExecuteLine(QorScriptLine& line, bool test, QorString& result, bool record) {
    int code = 0;
    if (!test && beforeLine_)
        beforeLine_();
    // Memory that runs out in a word refuses the word, whatever it had reached: the answer, the
    // history and the status bar are those of any failure, and the scene is as it was.
    Refusal refusal;
    const size_t putBacks = takeBacks_.size();
    // The put-backs of the lines inside it stay until the outermost line has ended.
    struct Depth {
        explicit Depth(int32_t& depth) : depth_(depth) { ++depth_; }
        ~Depth() { --depth_; }
        int32_t& depth_;
    } depth(lineDepth_);
    try {
        if (!test && mark_)
            refusal = mark_();
        QorScriptContext context(&line, test, result);
        code = processor_.Dispatch(context);
        result = context.GetText();
    } catch (const std::bad_alloc&) {
        Refuse(refusal, putBacks);
        code = -1;
        result = QorMemoryRoom::kNoMemory;
    } catch (const std::length_error& error) {
        // A size past what a container can hold is a fault somewhere, not only memory: the event
        // log says where, so that it is not taken for a full machine alone.
        Refuse(refusal, putBacks);
        LogFault(error.what(), line.Text());
        code = -1;
        result = QorMemoryRoom::kNoMemory;
    }
    if (record) {
        try {
            AddHistory(line.Text(), result, code);
        } catch (const std::bad_alloc&) {
            // No room to record the line: a word that was done is refused and taken back, so
            // that the history never misses a change.
            if (code == 1) {
                Refuse(refusal, putBacks);
            }
            code = -1;
            result = QorMemoryRoom::kNoMemory;
        }
    }
    if (lineDepth_ == 1) {
        takeBacks_.clear();
    } else if (takeBacks_.size() > putBacks) {
        // What this line said only for itself goes now; erasing takes no memory.
        takeBacks_.erase(std::remove_if(takeBacks_.begin() + static_cast<std::ptrdiff_t>(putBacks), takeBacks_.end(),
                                        [](const PutBack& each) { return each.lineOnly; }),
                         takeBacks_.end());
    }
    if (code == 0) {
        result = "Command has not been processed.";
        return false;
    }
    return code == 1;
}

void QorScriptManager::TakeBack(const TakeBackHook& takeBack) {
    if (!takeBack)
        return;
    try {
        takeBack();
    } catch (const std::exception&) {
        // What could not be taken back stays; the refusal is still answered.
    }
}

void QorScriptManager::Refuse(const Refusal& refusal, size_t from) {
    TakeBack(refusal.takeBack);
    PutBackSince(from);
    TakeBack(refusal.giveBack);
}

void QorScriptManager::PutBackSince(size_t from) {
    while (takeBacks_.size() > from) {
        TakeBack(takeBacks_.back().hook);
        takeBacks_.pop_back();
    }
}

void QorScriptManager::LogFault(const char* where, const QorString& line) {
    QorEventManager* log = bus_ != nullptr ? bus_->GetEventLog() : nullptr;
    if (log == nullptr)
        return;
    try {
        log->AddEvent(QorEvent(QOR_EVENT_ERROR, 0, QorString("QorScriptManager"),
                               QorString("Length error in ") + QorString(where), line));
    } catch (const std::exception&) {
        // No room left even for the entry: the answer is given without it.
    }
}

void QorScriptManager::AddHistory(const QorString& command, const QorString& result, int32_t code) {
    if (command == QorString("---"))
        return;
    history_.Append(new QorScriptHistoryEntry{command, result, code});
}

void QorScriptManager::ClearHistory() {
    history_.RemoveAll(true);
}

bool QorScriptManager::SaveHistory(const QorString& path) const {
    const int32_t count = history_.GetCount();
    int64_t size = 4;
    for (int32_t i = 0; i < count; ++i) {
        const QorScriptHistoryEntry* entry = history_.GetAt(i);
        size += int64_t{entry->command.GetSaveSize(0)} + entry->result.GetSaveSize(0) + 4;
    }
    // The reader takes files up to this size only: never write one it would refuse.
    if (size > kMaxHistoryFileSize)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int offset = QorChunk::WriteInt32(bytes.data(), 0, count);
    for (int32_t i = 0; i < count; ++i) {
        const QorScriptHistoryEntry* entry = history_.GetAt(i);
        // A text's save form is the file's length and bytes.
        offset = entry->command.Save(bytes.data(), offset);
        offset = entry->result.Save(bytes.data(), offset);
        offset = QorChunk::WriteInt32(bytes.data(), offset, entry->code);
    }
    return QorWriteWholeFile(path.ToStdString(), bytes.data(), size);
}

bool QorScriptManager::LoadHistory(const QorString& path, bool replace) {
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path.ToStdString(), bytes, kMaxHistoryFileSize))
        return false;
    const QorLoadBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t count = 0;
    int offset = QorChunk::ReadCount(buffer, 0, count, kMinEntrySize);
    if (offset < 0)
        return false;
    // Read everything before the history changes, so that a damaged file adds nothing.
    QorList<QorScriptHistoryEntry> loaded;
    for (int32_t i = 0; i < count && offset >= 0; ++i) {
        QorScriptHistoryEntry* entry = loaded.Append(new QorScriptHistoryEntry);
        offset = entry->command.Load(buffer, offset);
        offset = entry->result.Load(buffer, offset);
        offset = QorChunk::ReadInt32(buffer, offset, entry->code);
    }
    // Bytes beyond the last entry mean the file is not what it claims to be.
    if (offset != buffer.Size()) {
        loaded.RemoveAll(true);
        return false;
    }
    if (replace)
        ClearHistory();
    for (int32_t i = 0; i < count; ++i) {
        const QorScriptHistoryEntry* entry = loaded.GetAt(i);
        AddHistory(entry->command, entry->result, entry->code);
    }
    loaded.RemoveAll(true);
    return true;
}

void QorScriptManager::PostStatus(const QorString& text, int32_t kind) {
    if (bus_ != nullptr)
        bus_->PostStatusText(text, kind);
}

void QorScriptManager::SetProgressHandler(std::function<void()> handler, Clock clock) {
    progress_ = std::move(handler);
    clock_ = std::move(clock);
}

std::chrono::steady_clock::time_point QorScriptManager::Now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void QorScriptManager::BeginProgress() {
    if (progress_)
        progressShown_ = Now();
}

void QorScriptManager::StepProgress() {
    if (!progress_)
        return;
    const auto now = Now();
    if (now - progressShown_ < kProgressInterval)
        return;
    progress_();
    // The time the showing took is not script time: the next interval starts after it.
    progressShown_ = Now();
}
