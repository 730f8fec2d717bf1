/*
 * Keeps environment edits as pairs of full copies and undoes them by difference. MakeRecord copies
 * the state before the edit and Close adds the state after it, so they must be called on either
 * side of the change. Perform compares the two copies, writes the differing values and keys into
 * the live environment, and returns an opposite record with its own pair, which can be performed
 * in the same way. CopyValues fills the copies, while kFields lists the plain values that can be
 * put back one by one.
 */
#include "scene/QorEnviormentHistory.h"

#include "core/QorHistoryRecord.h"
#include "core/QorTrackChanges.h"
#include "scene/QorStructEnviorment.h"

#include <vector>

namespace QorEnviormentHistory {

namespace {

// Serialises the environment into a buffer of exactly the size it reports; both calls must get the
// same argument for the size to match what is written.
std::vector<uint8_t> Bytes(const QorStructEnviorment& environment) {
    std::vector<uint8_t> bytes(static_cast<size_t>(environment.GetSaveSize(0)));
    environment.Save(bytes.data(), 0);
    return bytes;
}

QorStructEnviorment* CopyOf(const QorStructEnviorment& environment) {
    auto* copy = new QorStructEnviorment();
    CopyValues(environment, *copy);
    return copy;
}

// Fills only slot 0. Slot 1 is left to Close or Perform, and the open flag to MakeRecord.
QorHistoryRecord* RecordOf(const QorStructEnviorment& environment) {
    auto* record = new QorHistoryRecord(kEnviormentChange, QorString(kDescription));
    record->SetAnimatable(0, CopyOf(environment));
    return record;
}

// One value of the record: an edit puts back only the ones it changed.
struct Field {
    // Double carries float colour parts and 32-bit integers without loss, so one pair of function
    // types serves every value and the exact comparison in PutBack is sound.
    double (*get)(const QorStructEnviorment&);
    void (*set)(QorStructEnviorment&, double);
};

template <int Part> double FogPart(const QorStructEnviorment& e) {
    const QorColor& c = e.GetFogColor();
    return Part == 0 ? c.r : Part == 1 ? c.g : Part == 2 ? c.b : c.a;
}
// The setter takes all four channels, so the current colour is read, one channel replaced and the
// whole written back. The other three keep their live values.
template <int Part> void SetFogPart(QorStructEnviorment& e, double value) {
    QorColor c = e.GetFogColor();
    (Part == 0 ? c.r : Part == 1 ? c.g : Part == 2 ? c.b : c.a) = static_cast<float>(value);
    e.SetFogColor(c.r, c.g, c.b, c.a);
}
template <int Part> double BackgroundPart(const QorStructEnviorment& e) {
    const QorColor& c = e.GetBackgroundColor();
    return Part == 0 ? c.r : Part == 1 ? c.g : Part == 2 ? c.b : c.a;
}
template <int Part> void SetBackgroundPart(QorStructEnviorment& e, double value) {
    QorColor c = e.GetBackgroundColor();
    (Part == 0 ? c.r : Part == 1 ? c.g : Part == 2 ? c.b : c.a) = static_cast<float>(value);
    e.SetBackgroundColor(c.r, c.g, c.b, c.a);
}

// A lambda must return exactly double to convert to the getter's pointer type, hence the casts on
// the integer values. A new plain value needs an entry here and a line in CopyValues: without the
// entry PutBack skips it, without the line the copies never receive it.
constexpr Field kFields[] = {
    {FogPart<0>, SetFogPart<0>},
    {FogPart<1>, SetFogPart<1>},
    {FogPart<2>, SetFogPart<2>},
    {FogPart<3>, SetFogPart<3>},
    {BackgroundPart<0>, SetBackgroundPart<0>},
    {BackgroundPart<1>, SetBackgroundPart<1>},
    {BackgroundPart<2>, SetBackgroundPart<2>},
    {BackgroundPart<3>, SetBackgroundPart<3>},
    {[](const QorStructEnviorment& e) { return e.GetFogHalfDistance(); },
     [](QorStructEnviorment& e, double v) { e.SetFogHalfDistance(v); }},
    {[](const QorStructEnviorment& e) { return e.GetFogTranslucency(); },
     [](QorStructEnviorment& e, double v) { e.SetFogTranslucency(v); }},
    {[](const QorStructEnviorment& e) { return e.GetFogFilter(); },
     [](QorStructEnviorment& e, double v) { e.SetFogFilter(v); }},
    {[](const QorStructEnviorment& e) { return static_cast<double>(e.GetFogGroundAxis()); },
     [](QorStructEnviorment& e, double v) { e.SetFogGroundAxis(static_cast<int32_t>(v)); }},
    {[](const QorStructEnviorment& e) { return e.GetFogAxisFadeThreshold(); },
     [](QorStructEnviorment& e, double v) { e.SetFogAxisFadeThreshold(v); }},
    {[](const QorStructEnviorment& e) { return e.GetFogAxisFadeRatio(); },
     [](QorStructEnviorment& e, double v) { e.SetFogAxisFadeRatio(v); }},
    {[](const QorStructEnviorment& e) { return static_cast<double>(e.GetMediaMaterialId()); },
     [](QorStructEnviorment& e, double v) { e.SetMediaMaterialId(static_cast<int32_t>(v)); }},
    {[](const QorStructEnviorment& e) { return e.GetMediaIor(); },
     [](QorStructEnviorment& e, double v) { e.SetMediaIor(v); }},
    {[](const QorStructEnviorment& e) { return static_cast<double>(e.GetBackgroundTextureId()); },
     [](QorStructEnviorment& e, double v) { e.SetBackgroundTextureId(static_cast<int32_t>(v)); }},
};

// The values and keys that differ between the state before and after an edit go from before into
// the live record; the rest stays as it is now.
void PutBack(const QorStructEnviorment& before, const QorStructEnviorment& after, QorStructEnviorment& live) {
    // The test is between the two copies, not against the live state. With a half distance of 10
    // before and 20 after, 10 is written whatever the live value is; a translucency equal in both
    // copies is left alone, even if it was changed since.
    for (const Field& field : kFields)
        if (field.get(before) != field.get(after))
            field.set(live, field.get(before));
    // The values went above with the fields the tracks drive: only the keys follow here.
    std::vector<QorTrackChange> changes = QorTrackChanges::Between(before, after);
    for (QorTrackChange& change : changes)
        change.value = false;
    QorTrackChanges::Take(live, before, changes);
}

} // namespace

bool Handles(int32_t kind) {
    return kind == kEnviormentChange;
}

// Must be called before the edit starts, since the copy is taken here.
QorHistoryRecord* MakeRecord(const QorStructEnviorment& environment) {
    QorHistoryRecord* record = RecordOf(environment);
    record->SetOpen(true);
    return record;
}

bool Close(QorHistoryRecord& record, const QorStructEnviorment& environment) {
    const auto* before = dynamic_cast<const QorStructEnviorment*>(record.GetAnimatable(0));
    // A missing first copy and an edit without effect both give false, and slot 1 stays empty.
    if (before == nullptr || SameValues(*before, environment))
        return false;
    record.SetAnimatable(1, CopyOf(environment));
    record.SetOpen(false);
    return true;
}

QorHistoryRecord* Perform(QorHistoryRecord& record, QorStructEnviorment& environment) {
    const auto* copy = dynamic_cast<const QorStructEnviorment*>(record.GetAnimatable(0));
    if (copy == nullptr)
        return nullptr;
    // Has to be built before the environment is touched, because it captures the state that the
    // opposite step will return to.
    QorHistoryRecord* opposite = RecordOf(environment);
    // A record that never took the state after its edit gives back the whole copy, as it holds.
    if (const auto* after = dynamic_cast<const QorStructEnviorment*>(record.GetAnimatable(1)))
        PutBack(*copy, *after, environment);
    else
        CopyValues(*copy, environment);
    // Taken after the change, this completes the pair. Undoing a half distance edit from 10 to 20
    // leaves 20 in slot 0 and 10 in slot 1, so performing the opposite finds the difference and
    // writes 20 again.
    opposite->SetAnimatable(1, CopyOf(environment));
    return opposite;
}

// Writes through the setters into an existing object, which is left untouched when source and
// target are the same.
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
    // The qualified name calls the base class's own CopyFrom directly, bypassing any override, for
    // the animatable part that the setters above do not handle.
    to.QorAnimatable::CopyFrom(from);
}

// Compares the saved form, so anything Save writes counts as a change, and buffers of different
// length are unequal.
bool SameValues(const QorStructEnviorment& a, const QorStructEnviorment& b) {
    return Bytes(a) == Bytes(b);
}

} // namespace QorEnviormentHistory
