#include "scene/QorLightFXHistory.h"

#include "core/QorHistoryRecord.h"
#include "core/QorTrackChanges.h"
#include "scene/QorLight.h"
#include "scene/QorLightFX.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorldNode.h"

namespace QorLightFXHistory {

bool Handles(int32_t kind) {
    return kind == kLightFXChange;
}

QorHistoryRecord* MakeRecord(QorWorldNode* node, int32_t constructorId, QorLight& light) {
    auto* record = new QorHistoryRecord(kLightFXChange, kDescription);
    record->SetTarget(node);
    record->SetId(0, constructorId);
    record->SetResource(0, &light);
    record->SetLightFX(0, light.GetEffects().Clone());
    record->SetOpen(true);
    return record;
}

bool Close(QorHistoryRecord& record) {
    const auto* light = dynamic_cast<const QorLight*>(record.GetResource(0));
    const QorLightFX* held = record.GetLightFX(0);
    if (light == nullptr || held == nullptr)
        return true;
    if (QorTrackChanges::SameState(*held, light->GetEffects()))
        return false;
    record.SetLightFX(1, light->GetEffects().Clone());
    return true;
}

QorHistoryRecord* Perform(QorHistoryRecord& record) {
    auto* light = dynamic_cast<QorLight*>(record.GetResource(0));
    const QorLightFX* held = record.GetLightFX(0);
    if (!Handles(record.GetKind()) || light == nullptr || held == nullptr)
        return nullptr;
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    QorHistoryRecord* opposite = MakeRecord(node, record.GetIdCount() > 0 ? record.GetId(0) : 0, *light);
    // A record from the undo list gives one for the redo list, and the other way round.
    opposite->SetRedoFlag(record.GetRedoFlag() == 0 ? 1 : 0);
    opposite->SetOpen(false);
    if (const QorLightFX* after = record.GetLightFX(1))
        light->GetEffects().CopyFrom(*QorTrackChanges::Merged(*held, *after, light->GetEffects()));
    else
        light->GetEffects().CopyFrom(*held);
    opposite->SetLightFX(1, light->GetEffects().Clone());
    if (node != nullptr)
        node->GetStack().Evaluate();
    return opposite;
}

} // namespace QorLightFXHistory
