#pragma once

#include <cstdint>

class QorHistoryRecord;
class QorStructEnviorment;

// Undo and redo of an edit of the scene's environment ("Enviorment Change"): the record owns a copy
// of the whole environment as it was before the edit, values and tracks (animatable 0). Performing
// it puts the copy back into the live record and builds the opposite record from the values as
// they are. The live tracks keep their identity, so controls bound to them stay bound.
namespace QorEnviormentHistory {

// The kind after the 75 of QorHistoryKind.
constexpr int32_t kEnviormentChange = 76;
constexpr const char* kDescription = "Enviorment Change";

bool Handles(int32_t kind);
// The record of an edit about to change the environment (owned by the caller).
QorHistoryRecord* MakeRecord(const QorStructEnviorment& environment);
// The opposite record (owned by the caller), or null when the record holds no copy; then nothing
// was changed.
QorHistoryRecord* Perform(QorHistoryRecord& record, QorStructEnviorment& environment);
// Values and keys of one environment given to another (tracks matched by index).
void CopyValues(const QorStructEnviorment& from, QorStructEnviorment& to);
// True when both hold the same values and keys.
bool SameValues(const QorStructEnviorment& a, const QorStructEnviorment& b);

} // namespace QorEnviormentHistory
