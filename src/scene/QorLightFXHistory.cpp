#include "scene/QorLightFXHistory.h"

#include "core/QorHistoryRecord.h"
#include "core/QorTrackChanges.h"
#include "scene/QorLight.h"
#include "scene/QorLightFX.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorldNode.h"

#include <vector>

namespace QorLightFXHistory {

namespace {

using Fields = QorLightFX::Fields;

// Each member that differs between before and after takes before's value.
template <class... Members>
void TakeChanged(Fields& into, const Fields& before, const Fields& after, Members... members) {
    ((before.*members != after.*members ? void(into.*members = before.*members) : void()), ...);
}

template <class... Colours>
void TakeChangedColours(Fields& into, const Fields& before, const Fields& after, Colours... colours) {
    for (QorColor Fields::*colour : {colours...})
        for (float QorColor::*part : {&QorColor::r, &QorColor::g, &QorColor::b, &QorColor::a})
            if (before.*colour.*part != after.*colour.*part)
                (into.*colour).*part = (before.*colour).*part;
}

// The effects an undo of the edit from before to after gives back: the live settings with the ones
// the edit changed taken from before, and the keys of the tracks whose keys it changed.
void PutBack(const QorLightFX& before, const QorLightFX& after, QorLightFX& live) {
    const Fields& b = before.GetFields();
    const Fields& a = after.GetFields();
    Fields merged = live.GetFields();
    TakeChanged(merged, b, a, &Fields::computeVisibility, &Fields::size, &Fields::visibilityMultiplier,
                &Fields::glowType, &Fields::glowIntensity, &Fields::glowSize, &Fields::starPoints, &Fields::starLevel,
                &Fields::rotation, &Fields::radialNoise, &Fields::radialFrequency, &Fields::noise, &Fields::noiseUScale,
                &Fields::noiseVScale, &Fields::noiseUOffset, &Fields::noiseVOffset, &Fields::noiseThreshold,
                &Fields::haloType, &Fields::haloIntensity, &Fields::haloSize, &Fields::flareEnabled,
                &Fields::flareHexagonal, &Fields::flareIntensity, &Fields::colorSpread, &Fields::circles,
                &Fields::minSize, &Fields::maxSize, &Fields::focus, &Fields::verticalAxis, &Fields::horizontalAxis,
                &Fields::length);
    TakeChangedColours(merged, b, a, &Fields::glowColor, &Fields::haloColor, &Fields::flareColor);
    // The values went with the fields the tracks drive: only the keys follow here.
    std::vector<QorTrackChange> changes = QorTrackChanges::Between(before, after);
    for (QorTrackChange& change : changes)
        change.value = false;
    QorTrackChanges::Take(live, before, changes);
    live.SetFields(merged);
}

} // namespace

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
        PutBack(*held, *after, light->GetEffects());
    else
        light->GetEffects().CopyFrom(*held);
    opposite->SetLightFX(1, light->GetEffects().Clone());
    if (node != nullptr)
        node->GetStack().Evaluate();
    return opposite;
}

} // namespace QorLightFXHistory
