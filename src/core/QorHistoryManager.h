#pragma once

#include "core/QorController.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QorEditMenu;
class QorHistoryRecord;

// The undo and redo lists, both newest first and both kept to a depth. Undo and Redo broadcast the
// newest record with QOR_MESSAGE_UNDOREDO; the agent that owns its kind builds the opposite record,
// pushes it onto the other list, and restores. The manager deletes the performed record after the
// broadcast. Controller changes (kind 1) it performs itself.
//
// It is the controllers' undo sink: a controller's RecordChangeForUndo arrives here, and a live
// controller that dies takes the records holding it out of both lists and out of those waiting
// for deletion (a record's deletion may free the node whose tracks another record holds), so that
// no record is left pointing at freed memory. Main thread only.
class QorHistoryManager : public QorMessageClient, public QorControllerUndoSink {
public:
    // Newest first. A list keeps room for one push more than it holds (ReserveRoom), so that a
    // push, which comes after its edit has changed the scene, takes no memory before it joins.
    using Records = std::vector<QorHistoryRecord*>;
    enum HistoryState : int32_t { kIdle = 0, kUndoing = 1, kRedoing = 2 };
    static constexpr int32_t kDefaultDepth = 8;
    static constexpr int32_t kControllerChange = 1;

    // Joins the bus (when there is one) and becomes the controllers' undo sink when none is set.
    explicit QorHistoryManager(QorMessageManager* bus = QorMessageManager::Global());
    QorHistoryManager(const QorHistoryManager&) = delete;
    QorHistoryManager& operator=(const QorHistoryManager&) = delete;
    // Deletes every record, stops being the undo sink and leaves the bus.
    ~QorHistoryManager() override;

    // Takes ownership; numbers the record and puts it first. The list keeps its depth by dropping
    // its oldest record. A push while idle drops every redo record. What a push while idle drops is
    // kept aside until the next change of the lists (inside a Hold, until the hold ends):
    // DiscardNewestUndo of that record puts it back.
    void PushUndo(QorHistoryRecord* record);
    // Called with every record pushed while idle (a new edit, not the opposite of an undo or redo)
    // before it joins the list, so that the agents can note what the record alone does not keep.
    void SetNewRecordHook(std::function<void(QorHistoryRecord&)> hook) { newRecordHook_ = std::move(hook); }
    // Asked to take the state after the edit of an open record (QorHistoryRecord::IsOpen): true
    // when it did (the record is closed then), false while the edit has changed nothing yet.
    void SetSealHook(std::function<bool(QorHistoryRecord&)> hook) { sealHook_ = std::move(hook); }
    // Closes the newest undo record when it is open and its edit has changed something: a word, a
    // new step, Undo and Redo call it before they change anything.
    void SealNewest();
    // The same for the redo list; it never touches the undo list.
    void PushRedo(QorHistoryRecord* record);
    // Nothing is sent from an empty list.
    void Undo();
    void Redo();
    // Redo as the put-back of an undo of the step numbered sequence: the step it pushes takes that
    // number again, so that a refusal takes it back only when the step was made since its mark.
    void RedoAs(int32_t sequence);
    void Clear();
    // No menu update from these four.
    void ClearUndo();
    void ClearRedo();
    // A lower depth deletes the oldest undo records beyond it and every redo record. Negative
    // depths count as 0.
    void SetDepth(int32_t depth);
    // Deletes the newest undo record, a step found to change nothing. When it is the last record
    // pushed while idle, the undo and redo lists are left as they were before that push.
    void DiscardNewestUndo();

    // Both lists taken out whole by a word that clears them, and deleted only when this goes, so
    // that a refusal of the word's line (or of a script around it) puts them back. A controller
    // that dies meanwhile takes its records out of these too.
    class Cleared {
    public:
        explicit Cleared(QorHistoryManager& history);
        // Deletes the records it holds; a clear that stands, what the pushes of its line dropped.
        ~Cleared();
        Cleared(const Cleared&) = delete;
        Cleared& operator=(const Cleared&) = delete;
        // Outside a hold what the last push kept aside goes first (memory that runs out there throws
        // before the lists change); inside one it stays, for the steps of the line before the clear
        // to be taken back with it. Then both lists are taken out, taking no memory.
        void Take();
        // Both lists as they were before Take, once the steps pushed since are taken back (lists
        // that still hold steps are left as they are).
        void PutBack() noexcept;

    private:
        friend class QorHistoryManager;
        QorHistoryManager& history_;
        Records undo_;
        Records redo_;
        Cleared* next_ = nullptr;
        // Taken and not put back.
        bool standing_ = false;
    };

    // What a word that is refused gives back. Mark is the number the next record pushed gets;
    // TakeBackSince performs, newest first, every undo record pushed since the mark and drops
    // the opposite records, as if they had never been pushed: the redo list, and the oldest undo
    // record each push dropped, come back as they were (outside a Hold only the last push's
    // are still there). The record a redo pushed is undone as by Undo instead, its opposite
    // going back onto the redo list where the redo took it from. False when a record could not
    // be taken back (its performing ran out itself): what is left stays on the list.
    int32_t Mark() const { return sequence_; }
    bool TakeBackSince(int32_t mark);

    // A line that may be refused as a whole: while one is held, what every push drops stays aside
    // (not only the last push's; of a line of many pushes, the last ones' as BoundHeld says),
    // so that TakeBackSince gives back all of it. Holds nest as the
    // lines inside a line do; once the outermost ends, only what the last push dropped is kept,
    // until the next change of the lists.
    class Hold {
    public:
        explicit Hold(QorHistoryManager& history) : history_(history) { history_.BeginHold(); }
        ~Hold() { history_.EndHold(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        QorHistoryManager& history_;
    };

    int32_t GetDepth() const { return depth_; }
    int32_t GetState() const { return state_; }
    int32_t GetUndoCount() const { return static_cast<int32_t>(undo_.size()); }
    int32_t GetRedoCount() const { return static_cast<int32_t>(redo_.size()); }
    // 0 is the newest; null out of range.
    QorHistoryRecord* GetUndoAt(int index) const;
    QorHistoryRecord* GetRedoAt(int index) const;

    // The main frame's Edit menu; null (the start) leaves the menu alone.
    void SetEditMenu(QorEditMenu* menu) { menu_ = menu; }
    void UpdateEditMenu();

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "QorHistoryManager"; }

    // The name the history panel shows for a record kind; "Undefined" outside 1 to 76.
    static QorString GetKindName(int32_t kind);

    void PushControllerChange(const QorString& description, QorController* live, QorController* copy) override;
    void ControllerDestroyed(const QorController* controller) override;

private:
    // The record the depth pushed out of the list (possibly the record itself at depth 0), or null.
    QorHistoryRecord* Push(Records& list, QorHistoryRecord* record, int32_t redoFlag);
    // What one push dropped, kept aside. A push while idle (a new edit) drops the oldest undo
    // record at a full list and the whole redo list; a redo's push the oldest undo record, and
    // its record is undone as by Undo when taken back; an undo's push the oldest redo record,
    // which comes back when its record is redone while still held.
    //
    // An edit or redo undone while held keeps its entry under the opposite's number (undoneAs);
    // the redo of that opposite notes it (from) when its push dropped nothing, and is taken back
    // as the first push was: a line that edits, undoes and redoes gives back what its edit dropped.
    enum class HeldBy : int8_t { kEdit, kRedo, kUndo };
    struct Held {
        int32_t sequence = kNoSequence; // of the record pushed
        HeldBy by = HeldBy::kEdit;
        QorHistoryRecord* oldest = nullptr;
        Records redo;
        int32_t undoneAs = kNoSequence;
        int32_t from = kNoSequence;
    };
    static constexpr int32_t kNoSequence = -1;
    // Deletes what the pushes kept aside, the steps being there to stay; inside a hold nothing.
    void ReleaseHeld();
    // The same whether held or not: the lists are emptied or cut.
    void ReleaseAllHeld();
    // Deletes what the first count entries hold; the later ones move up.
    void ReleaseFirst(size_t count);
    void BeginHold();
    // An empty entry after those in use; the entries beyond what a line of one push needs go.
    void ReserveHeld();
    // Room for the next push: an empty entry, and a place more on each list. Made before a line
    // changes anything and after each push (where running out refuses a word whose step is on the
    // list, to be taken back), so that the push itself takes none.
    void ReserveRoom();
    void Room(Records& list) const;
    // The same after a step is done or taken back, where nothing is refused any more.
    void KeepRoom() noexcept;
    // After a push: what the pushes before it dropped goes, as the lists have changed (inside a
    // hold, only what the pushes before the hold dropped).
    void ReleaseBefore();
    // After a push inside a hold: a long line keeps aside what no more than about twice the depth
    // of pushes dropped, so that a script of many steps holds memory in proportion to its history,
    // not to its length. The earliest pushes' go; a refusal of the whole line then takes back as far
    // as the rest reach.
    void BoundHeld();
    void TrimHeld() noexcept;
    // Moves an entry's records to those waiting for deletion, leaving it empty.
    void Queue(Held& held);
    // The outermost hold ends: what the pushes before the last one dropped goes.
    void EndHold() noexcept;
    // The entry of what record's push dropped, or null.
    Held* FindHeld(const QorHistoryRecord* record);
    // The entry of a record undone into the opposite numbered sequence, or null.
    Held* FindUndone(int32_t sequence);
    // The entry of the first push of a step redone in the hold after it was undone there: held's
    // own when the step was not.
    Held* FindFirstPush(Held* held);
    // The oldest record an undo's push of record dropped from the redo list goes back to its end.
    void PutBackUndone(const QorHistoryRecord* record);
    // The newest undo record, performed and gone with its opposite.
    void TakeBackNewest();
    void Perform(Records& list, HistoryState state);
    // A performance of the front record of list that ran out of memory after it pushed its
    // opposite onto the front of other: the opposite is performed at once to take back the part
    // done, then it goes with whatever it pushed, the record staying where it was.
    void TakeBackPart(Records& list, Records& other, HistoryState state);
    void PerformControllerChange(const QorHistoryRecord& record);
    // Every record leaves through here: queued, then deleted one at a time, so that a controller
    // that dies while another record is being deleted still finds the queued records holding it.
    void DeleteRecord(QorHistoryRecord* record);
    void DeletePending();
    void ClearList(Records& list);
    void Send(int32_t id, int32_t param, intptr_t data);

    QorMessageManager* bus_;
    QorEditMenu* menu_ = nullptr;
    Records undo_;
    Records redo_;
    int32_t state_ = kIdle;
    int32_t sequence_ = 0;
    int32_t depth_ = kDefaultDepth;
    // The record being broadcast: whatever takes it out of its list meanwhile leaves its deletion
    // to the broadcast's end.
    QorHistoryRecord* performing_ = nullptr;
    // Records out of both lists and waiting for deletion, and the one being deleted now.
    std::deque<QorHistoryRecord*> pending_;
    QorHistoryRecord* deleting_ = nullptr;
    std::function<void(QorHistoryRecord&)> newRecordHook_;
    std::function<bool(QorHistoryRecord&)> sealHook_;
    // What the pushes dropped, oldest push first, in the first heldCount_ entries: the last push's
    // only, or inside a hold every push's since the hold began. The entries after them wait empty:
    // a line of one push, with the push before it still held, takes no memory to hold what it
    // drops; an entry more is made before its push changes the lists.
    static constexpr size_t kSpareHeld = 2;
    std::deque<Held> held_;
    size_t heldCount_ = 0;
    // The entries of pushes before the outermost hold began: they go at the first change of the
    // lists inside it, as outside a hold.
    size_t heldBefore_ = 0;
    int32_t holds_ = 0;
    // The lists a word took out whole, while a refusal may put them back.
    Cleared* cleared_ = nullptr;
    // While a part done is taken back, the record it pushes goes again at once: the list it joins
    // keeps its oldest record meanwhile.
    bool overDepth_ = false;
    // The number the step a redo pushes takes again (RedoAs), or none.
    int32_t redoAs_ = kNoSequence;
};
