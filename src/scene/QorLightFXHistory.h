#pragma once

#include "core/QorHistoryKinds.h"

#include <cstdint>

class QorHistoryRecord;
class QorLight;
class QorWorldNode;

// Undo and redo of a light's effect settings ("LightFX Change", kind 30): the record holds the
// light's node as its target, the light's constructor id (id 0), the light (resource 0) and a copy
// of the effects as they were before the edit (light effects 0). Performing it puts the copy back
// and builds the opposite record from the effects as they are.
namespace QorLightFXHistory {

constexpr int32_t kLightFXChange = QorHistoryKind::kTransformationLightFXChange;
constexpr const char* kDescription = "LightFX Change";

bool Handles(int32_t kind);
// The record of an edit about to change the light's effects (owned by the caller).
QorHistoryRecord* MakeRecord(QorWorldNode* node, int32_t constructorId, QorLight& light);
// The opposite record (owned by the caller), or null when the record's light or copy is missing;
// then nothing was changed. The node's stack is evaluated again.
QorHistoryRecord* Perform(QorHistoryRecord& record);

} // namespace QorLightFXHistory
