#pragma once

#include "core/QorString.h"

#include <cstdint>

class QorConstrain;
class QorHistoryRecord;

// Undo and redo of the constraint records (kinds 37 to 45) on the target node's constraint list.
// The records name the constraint by id (id slot 0); performing one builds the opposite record
// from the present state, restores, and brings the node up to date. The history agent calls it
// for these kinds and pushes the opposite record onto the other list.
//
// What a step records, and when (the side bar's order):
// - Add: after Append.
// - Remove: before it; the record holds the constraint and its index, then the caller calls
//   RemoveLinks and the manager's Remove.
// - Rename (with the new name), Filter (the nine filter flags) and Change (a copy with its links
//   detached): before the change.
// - Move Up, Move Down, Enable, Disable: after the step.
// The opposite record carries the performed record's description, so both lists name the user's
// step.
namespace QorConstrainHistory {

constexpr int32_t kAdd = 37;
constexpr int32_t kRemove = 38;
constexpr int32_t kRename = 39;
constexpr int32_t kFilter = 40;
constexpr int32_t kChange = 41;
constexpr int32_t kMoveUp = 42;
constexpr int32_t kMoveDown = 43;
constexpr int32_t kEnable = 44;
constexpr int32_t kDisable = 45;

bool Handles(int32_t kind);
// A change record (41) holds the constraint as it was before its edit (constraint 0) and, once
// closed, as the edit left it (constraint 1): performing it puts back only the track values and
// keys the edit changed, and the other settings only when the edit changed them, so that what was
// set since stays; without the second copy the whole first one goes back. Close takes the second
// copy: false while the constraint is still as held (the record stays open), true otherwise.
bool Close(QorHistoryRecord& record);
// The text each kind's description starts with ("Constrain Add - ", ...); empty for other kinds.
const char* GetDescriptionStart(int32_t kind);
// The record of a step of the kind on a constraint of a node's list, owned by the caller; null
// for another kind. Rename names the new name, the others the constraint's name.
QorHistoryRecord* MakeRecord(int32_t kind, QorConstrain& constraint, const QorString& newName = QorString());
// Kind 41: a hidden copy with its links detached, under the description given (empty: "Constrain
// Change - " and the name).
QorHistoryRecord* MakeChangeRecord(const QorConstrain& constraint, const QorString& description = QorString());
// The opposite record (owned by the caller), or null when the record's node or constraint is
// gone or the kind is not one of these; then nothing was changed.
QorHistoryRecord* Perform(QorHistoryRecord& record);

} // namespace QorConstrainHistory
