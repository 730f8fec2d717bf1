#include "core/QorHistoryManager.h"

#include "core/QorEditMenu.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kBroadcastParam = 255;

bool Erase(QorHistoryManager::Records& list, QorHistoryRecord* record) {
    auto it = std::find(list.begin(), list.end(), record);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

QorHistoryManager::QorHistoryManager(QorMessageManager* bus) : bus_(bus), held_(kSpareHeld) {
    ReserveRoom();
    if (bus_ != nullptr)
        bus_->AddClient(this);
    if (QorController::GetUndoSink() == nullptr)
        QorController::SetUndoSink(this);
    UpdateEditMenu();
}

QorHistoryManager::~QorHistoryManager() {
    ReleaseAllHeld();
    ClearUndo();
    ClearRedo();
    if (QorController::GetUndoSink() == this)
        QorController::SetUndoSink(nullptr);
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

void QorHistoryManager::PushUndo(QorHistoryRecord* record) {
    if (record == nullptr)
        return;
    // The opposite of the record a redo performs: what the depth drops is kept, so that a
    // refusal of the redo's line gives it back, and the record is known for a redo's.
    const bool redone = state_ == kRedoing && performing_ != nullptr && !redo_.empty() && redo_.front() == performing_;
    if (state_ != kIdle && !redone) {
        DeleteRecord(Push(undo_, record, 0));
        ReserveRoom();
        UpdateEditMenu();
        return;
    }
    if (!redone)
        SealNewest();
    bool entered = false;
    QorHistoryRecord* oldest = nullptr;
    try {
        if (newRecordHook_ && !redone)
            newRecordHook_(*record);
        // What this push drops is kept: a step found later to change nothing is discarded, a
        // refused line taken back. The entry and the list's place are the room kept for them.
        ReserveHeld();
        ++heldCount_;
        entered = true;
        oldest = Push(undo_, record, 0);
    } catch (...) {
        // Out of memory before it joined the list: the record goes, and with it what it holds.
        if (entered)
            --heldCount_;
        DeleteRecord(record);
        throw;
    }
    if (redone && redoAs_ != kNoSequence)
        record->SetSequence(std::exchange(redoAs_, kNoSequence));
    Held& held = held_[heldCount_ - 1];
    held.sequence = record->GetSequence();
    held.by = redone ? HeldBy::kRedo : HeldBy::kEdit;
    held.undoneAs = kNoSequence;
    held.from = kNoSequence;
    if (oldest == record)
        DeleteRecord(record);
    else
        held.oldest = oldest;
    // The redo of a step undone in the hold: taken back as the step's first push was.
    if (redone && oldest == nullptr && FindUndone(performing_->GetSequence()) != nullptr)
        held.from = performing_->GetSequence();
    // A redo keeps the redo list: the record it performs is still on it.
    if (!redone) {
        held.redo.swap(redo_);
        ReleaseBefore();
    }
    // The step is on the list: running out from here on refuses the word, and its take-back
    // takes the step back.
    BoundHeld();
    ReserveRoom();
    UpdateEditMenu();
}

void QorHistoryManager::PushRedo(QorHistoryRecord* record) {
    if (record == nullptr)
        return;
    if (state_ == kIdle)
        ReleaseHeld();
    // The opposite of the record an undo performs, at a full redo list: the oldest redo record
    // is kept, so that a redo of the opposite while it is held puts the list back as it was.
    const bool undone = state_ == kUndoing && performing_ != nullptr && !undo_.empty() &&
                        undo_.front() == performing_ && static_cast<int64_t>(redo_.size()) >= depth_ && depth_ > 0;
    if (!undone) {
        DeleteRecord(Push(redo_, record, 1));
        ReserveRoom();
        UpdateEditMenu();
        return;
    }
    try {
        ReserveHeld();
    } catch (...) {
        DeleteRecord(record);
        throw;
    }
    QorHistoryRecord* oldest = Push(redo_, record, 1);
    if (oldest != nullptr) {
        Held& held = held_[heldCount_++];
        held.sequence = record->GetSequence();
        held.by = HeldBy::kUndo;
        held.oldest = oldest;
        held.undoneAs = kNoSequence;
        held.from = kNoSequence;
    }
    BoundHeld();
    ReserveRoom();
    UpdateEditMenu();
}

QorHistoryRecord* QorHistoryManager::Push(Records& list, QorHistoryRecord* record, int32_t redoFlag) {
    record->SetSequence(sequence_);
    // Numbers only grow; past the last int they start again at 0 rather than overflow.
    sequence_ = sequence_ == INT32_MAX ? 0 : sequence_ + 1;
    record->SetRedoFlag(redoFlag);
    // Into the room kept for it: no memory is taken.
    list.insert(list.begin(), record);
    if (static_cast<int64_t>(list.size()) <= int64_t{depth_} + (overDepth_ ? 1 : 0))
        return nullptr;
    QorHistoryRecord* oldest = list[static_cast<size_t>(depth_)];
    list.erase(list.begin() + depth_);
    return oldest;
}

void QorHistoryManager::ReleaseHeld() {
    // Inside a hold, only what the pushes before it dropped: the line has changed the lists.
    ReleaseFirst(holds_ == 0 ? heldCount_ : std::exchange(heldBefore_, 0));
}

void QorHistoryManager::ReleaseAllHeld() {
    heldBefore_ = 0;
    ReleaseFirst(heldCount_);
}

void QorHistoryManager::ReleaseFirst(size_t count) {
    count = std::min(count, heldCount_);
    if (count == 0)
        return;
    // Out of the held entries before any deletion: a record's destruction may reach back in here.
    for (size_t i = 0; i < count; ++i)
        Queue(held_[i]);
    // The later entries move up, their deques swapped, which takes no memory.
    for (size_t i = count; i < heldCount_; ++i) {
        Held& to = held_[i - count];
        Held& from = held_[i];
        std::swap(to.sequence, from.sequence);
        std::swap(to.by, from.by);
        std::swap(to.oldest, from.oldest);
        to.redo.swap(from.redo);
        std::swap(to.undoneAs, from.undoneAs);
        std::swap(to.from, from.from);
    }
    heldCount_ -= count;
    TrimHeld();
    DeletePending();
}

void QorHistoryManager::ReserveHeld() {
    if (held_.size() <= heldCount_)
        held_.emplace_back();
}

void QorHistoryManager::ReserveRoom() {
    ReserveHeld();
    Room(undo_);
    Room(redo_);
}

void QorHistoryManager::Room(Records& list) const {
    // A push goes in before the depth takes the oldest out, and a part taken back may go one over.
    // The room grows with the list, not to the depth, which the configuration file may set to any
    // count.
    if (list.capacity() < list.size() + 2)
        list.reserve(std::max(2 * list.size(), list.size() + 2));
}

void QorHistoryManager::KeepRoom() noexcept {
    try {
        ReserveRoom();
    } catch (const std::bad_alloc&) {
        // The next push makes what room it needs itself.
    }
}

void QorHistoryManager::ReleaseBefore() {
    const size_t before = heldCount_ - 1;
    ReleaseFirst(holds_ == 0 ? before : std::min(std::exchange(heldBefore_, 0), before));
}

void QorHistoryManager::BoundHeld() {
    // Twice the depth: a line's undos and redos put back as they go leave entries emptied.
    const size_t most = 2 * static_cast<size_t>(std::max(depth_, 0)) + 2;
    if (holds_ == 0 || heldCount_ <= most)
        return;
    const size_t count = heldCount_ - most;
    heldBefore_ -= std::min(heldBefore_, count);
    ReleaseFirst(count);
}

void QorHistoryManager::TrimHeld() noexcept {
    // Entries beyond what a line of one push needs go; the rest wait, emptied, for the next pushes,
    // one of them at least.
    while (held_.size() > std::max(heldCount_ + 1, kSpareHeld))
        held_.pop_back();
}

void QorHistoryManager::Queue(Held& held) {
    // Each record leaves the entry once queued: one that runs out here leaves none in both.
    if (held.oldest != nullptr) {
        pending_.push_back(held.oldest);
        held.oldest = nullptr;
    }
    pending_.insert(pending_.end(), held.redo.begin(), held.redo.end());
    held.redo.clear();
    held.sequence = kNoSequence;
    held.by = HeldBy::kEdit;
    held.undoneAs = kNoSequence;
    held.from = kNoSequence;
}

void QorHistoryManager::BeginHold() {
    // Room to hold what a push drops is made here, where running out refuses a line that has done
    // nothing yet, rather than in the push of a word under way.
    ReserveRoom();
    if (holds_++ == 0)
        heldBefore_ = heldCount_;
}

void QorHistoryManager::EndHold() noexcept {
    if (--holds_ > 0)
        return;
    heldBefore_ = 0;
    // The last push stays as outside a hold: a discard of its record still puts back what it dropped.
    try {
        ReleaseFirst(heldCount_ > 0 ? heldCount_ - 1 : 0);
    } catch (const std::bad_alloc&) {
        // No room to queue them: what is left stays held until the next change of the lists.
        DeletePending();
    }
}

QorHistoryManager::Held* QorHistoryManager::FindHeld(const QorHistoryRecord* record) {
    if (record == nullptr)
        return nullptr;
    for (size_t i = heldCount_; i > 0; --i)
        if (held_[i - 1].sequence == record->GetSequence())
            return &held_[i - 1];
    return nullptr;
}

QorHistoryManager::Held* QorHistoryManager::FindUndone(int32_t sequence) {
    if (sequence == kNoSequence)
        return nullptr;
    for (size_t i = heldCount_; i > 0; --i)
        if (held_[i - 1].undoneAs == sequence)
            return &held_[i - 1];
    return nullptr;
}

QorHistoryManager::Held* QorHistoryManager::FindFirstPush(Held* held) {
    // Each redo of the chain dropped nothing: only the first push's entry holds records.
    while (held != nullptr && held->from != kNoSequence) {
        Held* undone = FindUndone(held->from);
        if (undone == nullptr)
            break;
        held->sequence = kNoSequence;
        held->from = kNoSequence;
        undone->undoneAs = kNoSequence;
        held = undone;
    }
    return held;
}

void QorHistoryManager::PutBackUndone(const QorHistoryRecord* record) {
    Held* held = FindHeld(record);
    if (held == nullptr || held->by != HeldBy::kUndo)
        return;
    held->sequence = kNoSequence;
    if (QorHistoryRecord* oldest = std::exchange(held->oldest, nullptr)) {
        try {
            redo_.push_back(oldest);
        } catch (const std::bad_alloc&) {
            DeleteRecord(oldest);
        }
    }
}

void QorHistoryManager::SealNewest() {
    if (undo_.empty() || !undo_.front()->IsOpen() || !sealHook_)
        return;
    if (sealHook_(*undo_.front()))
        undo_.front()->SetOpen(false);
}

void QorHistoryManager::Undo() {
    if (performing_ == nullptr)
        SealNewest();
    Perform(undo_, kUndoing);
}

void QorHistoryManager::Redo() {
    if (performing_ == nullptr)
        SealNewest();
    Perform(redo_, kRedoing);
}

void QorHistoryManager::RedoAs(int32_t sequence) {
    struct As {
        int32_t& as;
        ~As() { as = kNoSequence; }
    } as{redoAs_};
    redoAs_ = sequence;
    Redo();
}

void QorHistoryManager::Perform(Records& list, HistoryState state) {
    // A record pushed or undone from inside another broadcast is not performed again.
    if (performing_ != nullptr)
        return;
    ReleaseHeld();
    state_ = state;
    if (!list.empty()) {
        QorHistoryRecord* record = list.front();
        Records& other = &list == &undo_ ? redo_ : undo_;
        const QorHistoryRecord* otherFront = other.empty() ? nullptr : other.front();
        performing_ = record;
        try {
            Send(QOR_MESSAGE_UNDOREDO, kBroadcastParam, reinterpret_cast<intptr_t>(record));
        } catch (...) {
            // A performance that ran out of memory leaves its record where it was, the scene as
            // before it and the lists able to go on.
            performing_ = nullptr;
            if (!other.empty() && other.front() != otherFront && !list.empty() && list.front() == record)
                TakeBackPart(list, other, state);
            state_ = kIdle;
            UpdateEditMenu();
            throw;
        }
        performing_ = nullptr;
        Erase(list, record);
        if (state == kRedoing) {
            PutBackUndone(record);
        } else if (Held* held = FindHeld(record); held != nullptr && held->by != HeldBy::kUndo) {
            // A step pushed in the hold and undone there: a redo of its opposite is taken back as it.
            held->sequence = kNoSequence;
            if (!other.empty() && other.front() != otherFront)
                held->undoneAs = other.front()->GetSequence();
        }
        DeleteRecord(record);
    }
    state_ = kIdle;
    KeepRoom();
    UpdateEditMenu();
}

void QorHistoryManager::TakeBackPart(Records& list, Records& other, HistoryState state) {
    QorHistoryRecord* record = list.front();
    QorHistoryRecord* opposite = other.front();
    other.erase(other.begin());
    state_ = state == kUndoing ? kRedoing : kUndoing;
    performing_ = opposite;
    overDepth_ = true;
    try {
        // The stages it builds again file their results under the ids they lost in the line.
        const QorResourceManager::ReuseInTakeBack reuse;
        Send(QOR_MESSAGE_UNDOREDO, kBroadcastParam, reinterpret_cast<intptr_t>(opposite));
    } catch (...) {
        // What could not be taken back stays; the refusal is answered all the same.
    }
    overDepth_ = false;
    performing_ = nullptr;
    while (!list.empty() && list.front() != record) {
        QorHistoryRecord* pushed = list.front();
        list.erase(list.begin());
        DeleteRecord(pushed);
    }
    // A redo's opposite goes: the oldest undo record its push dropped comes back.
    if (Held* held = FindHeld(opposite); held != nullptr && held->by == HeldBy::kRedo) {
        held->sequence = kNoSequence;
        if (QorHistoryRecord* oldest = std::exchange(held->oldest, nullptr)) {
            try {
                undo_.push_back(oldest);
            } catch (const std::bad_alloc&) {
                DeleteRecord(oldest);
            }
        }
    }
    PutBackUndone(opposite);
    DeleteRecord(opposite);
}

void QorHistoryManager::Clear() {
    ClearUndo();
    ClearRedo();
    UpdateEditMenu();
}

void QorHistoryManager::ClearUndo() {
    ReleaseAllHeld();
    ClearList(undo_);
}

void QorHistoryManager::ClearRedo() {
    ReleaseAllHeld();
    ClearList(redo_);
}

QorHistoryManager::Cleared::Cleared(QorHistoryManager& history) : history_(history), next_(history.cleared_) {
    history_.cleared_ = this;
}

void QorHistoryManager::Cleared::Take() {
    if (history_.holds_ == 0)
        history_.ReleaseAllHeld();
    // The lists left empty keep the room the history's had.
    undo_.reserve(history_.undo_.capacity());
    redo_.reserve(history_.redo_.capacity());
    undo_.swap(history_.undo_);
    redo_.swap(history_.redo_);
    standing_ = true;
}

void QorHistoryManager::Cleared::PutBack() noexcept {
    standing_ = false;
    if (!history_.undo_.empty() || !history_.redo_.empty())
        return;
    undo_.swap(history_.undo_);
    redo_.swap(history_.redo_);
}

QorHistoryManager::Cleared::~Cleared() {
    // One at a time, each out of its list before it goes: a controller that dies in a deletion
    // still finds the records left here. A clear that stands lets go of what the line's pushes
    // dropped too, as the line has ended.
    try {
        if (standing_)
            history_.ReleaseAllHeld();
        for (Records* records : {&undo_, &redo_}) {
            while (!records->empty()) {
                QorHistoryRecord* record = records->back();
                records->pop_back();
                history_.DeleteRecord(record);
            }
        }
    } catch (const std::bad_alloc&) {
        // No room to queue one: the rest are left undeleted rather than deleted unqueued.
    }
    for (Cleared** link = &history_.cleared_; *link != nullptr; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

void QorHistoryManager::ClearList(Records& list) {
    // Emptied before any deletion: a record's destruction may reach back into the manager.
    // The list keeps its room.
    pending_.insert(pending_.end(), list.begin(), list.end());
    list.clear();
    DeletePending();
}

void QorHistoryManager::SetDepth(int32_t depth) {
    ReleaseAllHeld();
    depth = std::max(depth, 0);
    if (depth >= depth_) {
        depth_ = depth;
        return;
    }
    depth_ = depth;
    while (static_cast<int64_t>(undo_.size()) > depth_) {
        pending_.push_back(undo_.back());
        undo_.pop_back();
    }
    ClearRedo();
}

void QorHistoryManager::DiscardNewestUndo() {
    if (undo_.empty())
        return;
    QorHistoryRecord* record = undo_.front();
    undo_.erase(undo_.begin());
    // Only the newest push is undone by a discard; an earlier one's entry stays for the hold.
    Held* newest = heldCount_ > 0 ? &held_[heldCount_ - 1] : nullptr;
    const bool restore = newest != nullptr && newest->by == HeldBy::kEdit && newest->sequence == record->GetSequence();
    DeleteRecord(record);
    if (restore) {
        if (newest->oldest != nullptr)
            undo_.push_back(newest->oldest);
        // Emptied by the push: the list it had comes back whole, taking no memory.
        if (redo_.empty())
            redo_.swap(newest->redo);
        else
            redo_.insert(redo_.end(), newest->redo.begin(), newest->redo.end());
        newest->oldest = nullptr;
        newest->redo.clear();
        newest->sequence = kNoSequence;
        --heldCount_;
    } else {
        ReleaseHeld();
    }
}

bool QorHistoryManager::TakeBackSince(int32_t mark) {
    const auto since = [&](const QorHistoryRecord* record) {
        // Numbers grow by one a push; the distance from the mark tells the records pushed since.
        return static_cast<uint32_t>(record->GetSequence() - mark) < static_cast<uint32_t>(sequence_ - mark);
    };
    while (!undo_.empty() && performing_ == nullptr && since(undo_.front())) {
        try {
            TakeBackNewest();
        } catch (...) {
            state_ = kIdle;
            performing_ = nullptr;
            UpdateEditMenu();
            return false;
        }
    }
    return true;
}

void QorHistoryManager::TakeBackNewest() {
    QorHistoryRecord* record = undo_.front();
    SealNewest();
    // What its push dropped stays aside while it is performed (Perform would delete it); the
    // entry stays, emptied, until the hold ends.
    Records redo;
    Held* held = FindFirstPush(FindHeld(record));
    const bool redone = held != nullptr && held->by == HeldBy::kRedo;
    QorHistoryRecord* oldest = nullptr;
    if (held != nullptr) {
        held->sequence = kNoSequence;
        held->from = kNoSequence;
        oldest = std::exchange(held->oldest, nullptr);
        redo.swap(held->redo);
    }
    const size_t redoBefore = redo_.size();
    struct Putback {
        QorHistoryManager& history;
        QorHistoryRecord* oldest;
        Records& redo;
        size_t redoBefore;
        ~Putback() {
            // The opposite records go; the lists take back what the push had dropped.
            while (history.redo_.size() > redoBefore) {
                QorHistoryRecord* opposite = history.redo_.front();
                history.redo_.erase(history.redo_.begin());
                history.PutBackUndone(opposite);
                history.DeleteRecord(opposite);
            }
            if (!redo.empty()) {
                // Emptied by the push: the list it had comes back whole, taking no memory.
                if (history.redo_.empty())
                    history.redo_.swap(redo);
                else
                    history.redo_.insert(history.redo_.end(), redo.begin(), redo.end());
            }
            if (oldest != nullptr) {
                try {
                    history.undo_.push_back(oldest);
                } catch (const std::bad_alloc&) {
                    history.DeleteRecord(oldest);
                }
            }
        }
    } putback{*this, oldest, redo, redoBefore};
    ReleaseHeld();
    state_ = kUndoing;
    performing_ = record;
    {
        // An edit's record goes with its opposite; a redo's opposite is its redo step again. One
        // whose performance fails stays on the list, as any record.
        record->SetTakenBack(!redone);
        const struct Unmark {
            QorHistoryRecord* record;
            ~Unmark() { record->SetTakenBack(false); }
        } unmark{record};
        Send(QOR_MESSAGE_UNDOREDO, kBroadcastParam, reinterpret_cast<intptr_t>(record));
    }
    performing_ = nullptr;
    state_ = kIdle;
    // A redo's record is undone as by Undo: its opposite is the redo step it was made from.
    if (redone)
        putback.redoBefore = redo_.size();
    Erase(undo_, record);
    DeleteRecord(record);
    KeepRoom();
    UpdateEditMenu();
}

QorHistoryRecord* QorHistoryManager::GetUndoAt(int index) const {
    return (index >= 0 && static_cast<size_t>(index) < undo_.size()) ? undo_[static_cast<size_t>(index)] : nullptr;
}

QorHistoryRecord* QorHistoryManager::GetRedoAt(int index) const {
    return (index >= 0 && static_cast<size_t>(index) < redo_.size()) ? redo_[static_cast<size_t>(index)] : nullptr;
}

void QorHistoryManager::UpdateEditMenu() {
    if (menu_ == nullptr)
        return;
    if (!undo_.empty()) {
        menu_->SetItemText(QorEditMenu::kUndoCommandId, "Undo - " + undo_.front()->GetDescription() + "\tCtrl-z");
        menu_->SetItemEnabled(QorEditMenu::kUndoCommandId, true);
    } else {
        menu_->SetItemText(QorEditMenu::kUndoCommandId, "Undo - Nothing to Undo\tCtrl-z");
        menu_->SetItemEnabled(QorEditMenu::kUndoCommandId, false);
    }
    if (!redo_.empty()) {
        menu_->SetItemText(QorEditMenu::kRedoCommandId, "Redo - " + redo_.front()->GetDescription() + "\tCtrl-y");
        menu_->SetItemEnabled(QorEditMenu::kRedoCommandId, true);
    } else {
        menu_->SetItemText(QorEditMenu::kRedoCommandId, "Redo - Nothing to Redo\tCtrl-y");
        menu_->SetItemEnabled(QorEditMenu::kRedoCommandId, false);
    }
}

int QorHistoryManager::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id == QOR_MESSAGE_SHUTDOWN) {
        ClearUndo();
        ClearRedo();
        return 0;
    }
    if (id == QOR_MESSAGE_UNDOREDO) {
        const QorHistoryRecord* record = reinterpret_cast<const QorHistoryRecord*>(data);
        if (record != nullptr && record->GetKind() == kControllerChange)
            PerformControllerChange(*record);
        return 1;
    }
    return 0;
}

void QorHistoryManager::PerformControllerChange(const QorHistoryRecord& record) {
    QorController* live = record.GetController(0);
    const QorController* held = record.GetController(1);
    if (live == nullptr || held == nullptr)
        return;

    auto* opposite = new QorHistoryRecord(kControllerChange, "Animation Controller Change " + live->GetName());
    opposite->SetController(0, live);
    QorController* copy = live->Clone();
    copy->SetFlags(live->GetFlags());
    copy->SetOwnedByRecord(true);
    opposite->SetController(1, copy);
    if (record.GetRedoFlag() == 1)
        PushUndo(opposite);
    else
        PushRedo(opposite);

    live->CopyFrom(*held);
    live->SetFlags(held->GetFlags());
    live->UpdateControl();
    Send(QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE, kBroadcastParam, 0);
    // The keys changed as by an edit: the time bar's marks, the evaluated scene, the views and the
    // Nodes page follow the same notice that an edit sends.
    Send(QOR_MESSAGE_ANIMATION_UPDATE, kBroadcastParam, 0);
}

void QorHistoryManager::PushControllerChange(const QorString& description, QorController* live, QorController* copy) {
    auto* record = new QorHistoryRecord(kControllerChange, description);
    record->SetController(0, live);
    record->SetController(1, copy);
    PushUndo(record);
}

void QorHistoryManager::ControllerDestroyed(const QorController* controller) {
    // No record holds it: nothing to search (the common case, and the one a frame's copies hit).
    if (controller == nullptr || controller->GetRecordSlotCount() <= 0)
        return;
    // The record being deleted may hold it too: its slots are still there while it releases what
    // it holds, and must not reach the controller afterwards.
    if (deleting_ != nullptr)
        deleting_->ForgetController(controller);
    std::vector<QorHistoryRecord*> dropped;
    auto holds = [controller](const QorHistoryRecord* record) { return record->HoldsController(controller); };
    const auto drop = [&](auto& list) {
        std::copy_if(list.begin(), list.end(), std::back_inserter(dropped), holds);
        list.erase(std::remove_if(list.begin(), list.end(), holds), list.end());
    };
    drop(undo_);
    drop(redo_);
    drop(pending_);
    for (Cleared* cleared = cleared_; cleared != nullptr; cleared = cleared->next_) {
        drop(cleared->undo_);
        drop(cleared->redo_);
    }
    for (size_t i = 0; i < heldCount_; ++i) {
        Held& held = held_[i];
        drop(held.redo);
        if (held.oldest != nullptr && holds(held.oldest))
            dropped.push_back(std::exchange(held.oldest, nullptr));
    }
    // The controller is going: no slot may reach it again, not even the deletion's owned-byte test.
    for (QorHistoryRecord* record : dropped) {
        record->ForgetController(controller);
        DeleteRecord(record);
    }
}

void QorHistoryManager::DeleteRecord(QorHistoryRecord* record) {
    // The record under broadcast is deleted once the broadcast is over.
    if (record == nullptr || record == performing_)
        return;
    pending_.push_back(record);
    DeletePending();
}

void QorHistoryManager::DeletePending() {
    // A deletion started from inside another one is left to the outer loop.
    if (deleting_ != nullptr)
        return;
    while (!pending_.empty()) {
        deleting_ = pending_.front();
        pending_.pop_front();
        delete deleting_;
    }
    deleting_ = nullptr;
}

void QorHistoryManager::Send(int32_t id, int32_t param, intptr_t data) {
    if (bus_ != nullptr)
        bus_->SendFromClient(this, id, param, data);
}

QorString QorHistoryManager::GetKindName(int32_t kind) {
    static const char* const kNames[76] = {
        "Controller Change",
        "Resource Delete",
        "Resource Delete",
        "Resource Change",
        "Node Create",
        "Node Delete",
        "Node Undelete",
        "Node Change Name",
        "Node Change Color",
        "Node Change XForm",
        "Node Move",
        "Node Swap",
        "Node Collapse",
        "Node Copy",
        "Node Freeze XForm",
        "Node Reset XForm",
        "Node Create Group",
        "Node Change Properties",
        "Node Change Laser Settings",
        "Transformation Add",
        "Transformation Remove",
        "Transformation Change Name",
        "Transformation Change",
        "Transformation Move Up",
        "Transformation Move Down",
        "Transformation Collapse",
        "Transformation Uncollapse",
        "Transformation Enable",
        "Transformation Disable",
        "Transformation LightFX Change",
        "Surface(s) Properties Change",
        "Surface(s) Mapping Change",
        "Surface(s) Quality Change",
        "Attach Surfaces",
        "Delete Surfaces",
        "Detach Surfaces",
        "Constrain Add",
        "Constrain Remove",
        "Constrain Change Name",
        "Constrain Change Filter",
        "Constrain Change",
        "Constrain Move Up",
        "Constrain Move Down",
        "Constrain Enable",
        "Constrain Disable",
        "Shader Add",
        "Shader Remove",
        "Shader Copy",
        "Shader Change Name",
        "Shader Change Inputs",
        "Texture Add",
        "Texture Remove",
        "Texture Copy",
        "Texture Key",
        "Texture Change Name",
        "Texture Change Type",
        "Texture Change Properties",
        "Texture Change Definition",
        "Material Add",
        "Material Remove",
        "Material Copy",
        "Material Key",
        "Material Change Name",
        "Material Change Properties",
        "Selector Change Material",
        "Curve Editor Change",
        "Poly Editor Change",
        "NURBS Editor Change",
        "Tool Align",
        "Tool Boolean",
        "Tool Spacing",
        "Tool XForm",
        "Tool Array Circular",
        "Tool Array Cubic",
        "Tool Merge",
        "Enviorment Change",
    };
    return kind >= 1 && kind <= 76 ? QorString(kNames[kind - 1]) : QorString("Undefined");
}
