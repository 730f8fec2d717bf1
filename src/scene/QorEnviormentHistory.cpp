#include "scene/QorEnviormentHistory.h"

#include "core/QorHistoryRecord.h"
#include "scene/QorStructEnviorment.h"

#include <vector>

namespace QorEnviormentHistory {

namespace {

std::vector<uint8_t> Bytes(const QorStructEnviorment& environment) {
    std::vector<uint8_t> bytes(static_cast<size_t>(environment.GetSaveSize(0)));
    environment.Save(bytes.data(), 0);
    return bytes;
}

QorHistoryRecord* RecordOf(const QorStructEnviorment& environment) {
    auto* record = new QorHistoryRecord(kEnviormentChange, QorString(kDescription));
    auto* copy = new QorStructEnviorment();
    CopyValues(environment, *copy);
    record->SetAnimatable(0, copy);
    return record;
}

} // namespace

bool Handles(int32_t kind) {
    return kind == kEnviormentChange;
}

QorHistoryRecord* MakeRecord(const QorStructEnviorment& environment) {
    return RecordOf(environment);
}

QorHistoryRecord* Perform(QorHistoryRecord& record, QorStructEnviorment& environment) {
    const auto* copy = dynamic_cast<const QorStructEnviorment*>(record.GetAnimatable(0));
    if (copy == nullptr)
        return nullptr;
    QorHistoryRecord* opposite = RecordOf(environment);
    CopyValues(*copy, environment);
    return opposite;
}

void CopyValues(const QorStructEnviorment& from, QorStructEnviorment& to) {
    if (&from == &to)
        return;
    const QorColor fog = from.GetFogColor();
    const QorColor background = from.GetBackgroundColor();
    to.SetFogColor(fog.r, fog.g, fog.b, fog.a);
    to.SetBackgroundColor(background.r, background.g, background.b, background.a);
    to.SetFogHalfDistance(from.GetFogHalfDistance());
    to.SetFogTranslucency(from.GetFogTranslucency());
    to.SetFogFilter(from.GetFogFilter());
    to.SetFogGroundAxis(from.GetFogGroundAxis());
    to.SetFogAxisFadeThreshold(from.GetFogAxisFadeThreshold());
    to.SetFogAxisFadeRatio(from.GetFogAxisFadeRatio());
    to.SetMediaMaterialId(from.GetMediaMaterialId());
    to.SetMediaIor(from.GetMediaIor());
    to.SetBackgroundTextureId(from.GetBackgroundTextureId());
    to.QorAnimatable::CopyFrom(from);
}

bool SameValues(const QorStructEnviorment& a, const QorStructEnviorment& b) {
    return Bytes(a) == Bytes(b);
}

} // namespace QorEnviormentHistory
