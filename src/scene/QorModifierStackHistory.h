#pragma once

#include <cstdint>

class QorHistoryRecord;

// Undo and redo of the transformation records (kinds 20 to 29) on the target node's stack: each
// builds the opposite record from the present state, then restores and evaluates. The history
// agent calls it for these kinds and pushes the opposite record onto the other list. A move
// record may keep the index its transformation had (int 0); it is then put back there. A collapse
// record (26) keeps in int 0 the stack's next entry id as it was, and holds the surface records
// the collapse took out of the node's list (surface infos 0 on, owned by it, their indices in ints
// 1 on); its opposite (27) keeps the next entry id after the collapse in int 0 and names those
// records by id (ints 1 on), to take them out again.
namespace QorModifierStackHistory {

constexpr int32_t kAdd = 20;
constexpr int32_t kRemove = 21;
constexpr int32_t kRename = 22;
constexpr int32_t kChange = 23;
constexpr int32_t kMoveUp = 24;
constexpr int32_t kMoveDown = 25;
constexpr int32_t kCollapse = 26;
constexpr int32_t kUncollapse = 27;
constexpr int32_t kEnable = 28;
constexpr int32_t kDisable = 29;

bool Handles(int32_t kind);
// A change record (23) holds the modifier as it was before its edit (modifier 0) and, once closed,
// as the edit left it (modifier 1): performing it puts back only the track values and keys the edit
// changed, and the other settings only when the edit changed them, so that what was set since
// stays. Without the second copy the whole first one goes back. Close takes the second copy: false
// while the modifier is still as held (the record stays open), true otherwise.
bool Close(QorHistoryRecord& record);
// The opposite record (owned by the caller), or null when the record's node or modifier is gone
// or the kind is not one of these; then nothing was changed. The stack's current transformation
// becomes the one the record keeps (QorHistoryRecord::GetCurrentEntry), and the opposite record
// keeps the one that was current before.
QorHistoryRecord* Perform(QorHistoryRecord& record);
// Perform in two steps: the change, then the evaluation of the record's node's stack. The history
// agent pushes the opposite record between them, so that an evaluation that runs out of memory is
// taken back through it.
QorHistoryRecord* Change(QorHistoryRecord& record);
void Evaluate(const QorHistoryRecord& record);
// Notes on a new record of these kinds the current transformation as it was before its edit: the
// one an add or a collapse made way for (they push their records after the edit), else the
// current one (the others push theirs before).
void NoteCurrentEntry(QorHistoryRecord& record);

} // namespace QorModifierStackHistory
