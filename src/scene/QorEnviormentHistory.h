#pragma once

#include <cstdint>

class QorHistoryRecord;
class QorStructEnviorment;

// Undo and redo of an edit of the scene's environment ("Enviorment Change"): the record owns a copy
// of the whole environment as it was before the edit, values and tracks (animatable 0), and once
// the edit is over a copy as it was after it (animatable 1). Performing it puts back only the
// values and keys that differ between the two, so that what a word set since stays, and builds
// the opposite record from the values as they are before and after. A record without the second
// copy puts the whole first one back. The live tracks keep their identity, so controls bound to
// them stay bound.
namespace QorEnviormentHistory {

// The kind after the 75 of QorHistoryKind.
constexpr int32_t kEnviormentChange = 76;
constexpr const char* kDescription = "Enviorment Change";

bool Handles(int32_t kind);
// The record of an edit about to change the environment (owned by the caller), open until Close.
QorHistoryRecord* MakeRecord(const QorStructEnviorment& environment);
// Takes the environment as the edit left it; false (the record left open) when it changed nothing.
bool Close(QorHistoryRecord& record, const QorStructEnviorment& environment);
// The opposite record (owned by the caller), or null when the record holds no copy; then nothing
// was changed.
QorHistoryRecord* Perform(QorHistoryRecord& record, QorStructEnviorment& environment);
// Values and keys of one environment given to another (tracks matched by index).
void CopyValues(const QorStructEnviorment& from, QorStructEnviorment& to);
// True when both hold the same values and keys.
bool SameValues(const QorStructEnviorment& a, const QorStructEnviorment& b);

} // namespace QorEnviormentHistory
