#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class QorHistoryManager;
class QorMessageManager;

// A gesture that does not pass through a command line (a view drag, a field of a page or a dialog,
// an editor's operation, a step of playback) is all-or-nothing when memory runs out: the undo
// records it pushed are undone, newest first, so the scene is as before it, and the text a
// refused word gives is shown on the status bar. Main thread only.
namespace QorMemoryGuard {

// The scene's counters that hand out numbers: the next node id, the highest persistent resource
// id and the numbers of the generated names, by kind of name; how many link numbers the scene's
// journal held (the nodes' numbers taken since are noted there as they go); and the selected node
// ids, newest first (the selection holds at most kSelectionRoom); and whether a view's pick was
// pending, which the scene saves and a pick's press clears.
constexpr size_t kNameCounters = 128;
constexpr size_t kSelectionRoom = 251;
struct Ids {
    int32_t nextNodeId = 0;
    int32_t persistentHigh = 0;
    int32_t nextResourceId = 0;
    std::array<int32_t, kNameCounters> names{};
    size_t linkNotes = 0;
    int32_t selectedCount = 0;
    std::array<int32_t, kSelectionRoom> selected{};
    uint8_t pickPending = 0;
};

// How the scene's id counters are read and given back, installed by the engine's side that gives
// them back for a refused word; a gesture refused gives them back the same way: the selection it
// found always, the ids only when it was taken back whole (no step of it is left to hold them).
// Reading allocates nothing: every delivered event is marked. Forget lets go of what the
// counters kept for the marks once none is held (EndGestures). Empty functions: no ids.
void SetIdCounters(std::function<Ids()> read, std::function<void(const Ids&, bool whole)> giveBack,
                   std::function<void()> forget = {});

// Where a gesture begins, to take back what it pushed after it.
struct Mark {
    int32_t sequence = 0;
    bool counted = false; // ids holds the counters
    Ids ids;
};
Mark MarkNow(const QorHistoryManager& history);

// No mark of a gesture is held any longer (the application says so once its outermost delivery
// has ended and no drag is under way): what the counters kept for the marks goes.
void EndGestures();

// Takes back what was pushed since mark; a take-back that itself runs out stops there. The
// selection is put back, and taken back whole, the ids used since mark are given back. Then posts
// the text (bus null: the global bus) unless quiet (the caller says it, through NoteRanOut).
void Refuse(QorHistoryManager& history, const Mark& mark, QorMessageManager* bus = nullptr, bool quiet = false);

// The text on the status bar, as a failing line shows its answer.
void PostText(QorMessageManager* bus = nullptr);

// Work that goes on when memory runs out (a frame of playback keeping the stages it built, a view
// drawing the mesh it had) says so once per gesture or playback, not once per frame: the text is
// posted unless it was since the user's last gesture began (BeginGesture, which the application
// calls as each one starts). NoteRanOut answers whether it posted.
void BeginGesture();
bool NoteRanOut(QorMessageManager* bus = nullptr);

// Runs gesture inside a hold of the history (what every push drops is given back by a refusal);
// when it throws std::bad_alloc, refuses it as above and answers false. Any other exception goes
// on to the caller.
bool Run(QorHistoryManager& history, const std::function<void()>& gesture, QorMessageManager* bus = nullptr);

} // namespace QorMemoryGuard
