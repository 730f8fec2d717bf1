#pragma once

#include "core/QorHistoryKinds.h"

#include <cstdint>

class QorHistoryRecord;
class QorLight;
class QorWorldNode;

// Undo and redo of a light's effect settings ("LightFX Change", kind 30): the record holds the
// light's node as its target, the light's constructor id (id 0), the light (resource 0) and a copy
// of the effects as they were before the edit (light effects 0), and once the edit is over as it
// left them (light effects 1). Performing it puts back only the track values, keys and settings
// the edit changed (all of the copy without the second one), so that what was set since stays,
// and builds the opposite record from the effects as they are before and after.
namespace QorLightFXHistory {

constexpr int32_t kLightFXChange = QorHistoryKind::kTransformationLightFXChange;
constexpr const char* kDescription = "LightFX Change";

bool Handles(int32_t kind);
// The record of an edit about to change the light's effects (owned by the caller), open until
// Close.
QorHistoryRecord* MakeRecord(QorWorldNode* node, int32_t constructorId, QorLight& light);
// Takes the effects as the edit left them; false (the record left open) while they are as held.
bool Close(QorHistoryRecord& record);
// The opposite record (owned by the caller), or null when the record's light or copy is missing;
// then nothing was changed. The node's stack is evaluated again.
QorHistoryRecord* Perform(QorHistoryRecord& record);

} // namespace QorLightFXHistory
