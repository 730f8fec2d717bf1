/*
 * Merges three states of one object: what it held before an edit, what it held right after, and
 * what it holds now. WriteBlock picks the routine for the live block's class, and that routine
 * goes through it part by part, writing the earlier state wherever the first two differ. The
 * helpers return whether they wrote, and callers gather this with |=, which still runs every step
 * once one has written. MergeDefinition follows the same rule for textures, but builds a new
 * definition and leaves the live one as it is.
 */
#include "shading/QorChangedParts.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Flattens an object through its own Save, so that two objects can be compared by what they would
// store. The buffer is sized once from GetSaveSize, so Save must not write more than that; a
// negative size counts as 0.
template <typename T> std::vector<uint8_t> Bytes(const T& object) {
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(object.GetSaveSize(0), 0)));
    object.Save(bytes.data(), 0);
    return bytes;
}

// One plain field: written when the edit changed it.
template <typename T> bool Field(T& live, const T& from, const T& edited) {
    // The live value plays no part in the test. With 1.0 before and 1.5 after the edit, a live 2.0
    // becomes 1.0; with 1.0 both times, the live 2.0 stays. The comparison is exact, without a
    // tolerance, and the result is true even when live already held the old value.
    if (from == edited)
        return false;
    live = from;
    return true;
}

// Works by channel: an edit that changed only red gives back red and keeps a green set since then.
bool Colour(QorColor& live, const QorColor& from, const QorColor& edited) {
    bool wrote = false;
    for (float QorColor::*part : {&QorColor::r, &QorColor::g, &QorColor::b, &QorColor::a})
        wrote |= Field(live.*part, from.*part, edited.*part);
    return wrote;
}

// By component, like Colour, so x can go back while y, z and w keep their live values.
bool Vector(QorVector& live, const QorVector& from, const QorVector& edited) {
    bool wrote = false;
    for (double QorVector::*part : {&QorVector::x, &QorVector::y, &QorVector::z, &QorVector::w})
        wrote |= Field(live.*part, from.*part, edited.*part);
    return wrote;
}

// Compares the number of tracks only. Tracks are then paired by index, so equal counts are what
// makes an index valid in both tables.
bool SameShape(const QorAnimatable& a, const QorAnimatable& b) {
    return a.GetCount() == b.GetCount();
}

// The keys of each track the edit keyed or unkeyed. Tables of another shape are left alone.
bool Keys(QorAnimatable& live, const QorAnimatable& from, const QorAnimatable& edited) {
    // All three tables must agree, because the loop uses one index for live, from and edited.
    if (!SameShape(live, from) || !SameShape(from, edited))
        return false;
    bool wrote = false;
    for (int32_t i = 0; i < from.GetCount(); ++i) {
        const QorController* before = from.GetAt(i);
        const QorController* after = edited.GetAt(i);
        QorController* track = live.GetAt(i);
        // A track counts as changed when its saved bytes differ. A place that is null in one of
        // the three tables is passed over, and this is tested before anything is dereferenced.
        if (before == nullptr || after == nullptr || track == nullptr || Bytes(*before) == Bytes(*after))
            continue;
        // The unit is the whole track: keys set on it since the edit are not merged one by one
        // with the old ones.
        track->CopyFrom(*before);
        wrote = true;
    }
    return wrote;
}

// The value a track drives, for tables whose fields are known only through their tracks.
bool TrackValues(QorAnimatable& live, const QorAnimatable& from, const QorAnimatable& edited) {
    if (!SameShape(live, from) || !SameShape(from, edited))
        return false;
    bool wrote = false;
    for (int32_t i = 0; i < from.GetCount(); ++i) {
        double before = 0.0;
        double after = 0.0;
        QorController* track = live.GetAt(i);
        // The null tests come first, as the reads behind them dereference the same tracks. A track
        // whose variable can't be read is skipped, since there is no value to compare.
        if (track == nullptr || from.GetAt(i) == nullptr || edited.GetAt(i) == nullptr ||
            !from.GetAt(i)->ReadVariable(before) || !edited.GetAt(i)->ReadVariable(after) || before == after)
            continue;
        // Written through the live track, which reaches the driven field without this code having
        // to know which field that is.
        track->WriteVariable(before);
        wrote = true;
    }
    return wrote;
}

// --- Material data ----------------------------------------------------------------------------

bool SameValue(const QorShaderInput& a, const QorShaderInput& b) {
    // Type and name together identify a value. Its register and contents are left out, so a value
    // keeps its identity when it is edited or moves to another register.
    return a.type == b.type && a.name == b.name;
}

// Whether a slot holds the same shader and the same list of values (by type and name).
bool SameSlot(const QorMaterialData& a, const QorMaterialData& b, int32_t slot) {
    // The lists are compared place by place, so the same values in another order count as
    // different. Equal counts are settled first, which keeps GetInput from giving null for b in
    // the loop.
    if (a.GetShaderId(slot) != b.GetShaderId(slot) || a.GetInputCount(slot) != b.GetInputCount(slot))
        return false;
    for (int32_t i = 0; i < a.GetInputCount(slot); ++i)
        if (!SameValue(*a.GetInput(slot, i), *b.GetInput(slot, i)))
            return false;
    return true;
}

// Gives the first match, or null when the slot has none. The slot still owns the value, and the
// caller may write to it even though the data is const here.
QorShaderInput* FindValue(const QorMaterialData& data, int32_t slot, const QorShaderInput& like) {
    for (int32_t i = 0; i < data.GetInputCount(slot); ++i)
        if (SameValue(*data.GetInput(slot, i), like))
            return data.GetInput(slot, i);
    return nullptr;
}

// Each component is its own part: giving back an old textureId leaves a float set since the edit
// alone. The register index isn't touched, and the tracks' keys are handled last by the same rule.
bool MaterialValue(QorShaderInput& live, const QorShaderInput& from, const QorShaderInput& edited) {
    bool wrote = Field(live.boolValue, from.boolValue, edited.boolValue);
    wrote |= Field(live.intValue, from.intValue, edited.intValue);
    wrote |= Field(live.floatValue, from.floatValue, edited.floatValue);
    wrote |= Colour(live.color, from.color, edited.color);
    wrote |= Vector(live.vector, from.vector, edited.vector);
    wrote |= Field(live.textureId, from.textureId, edited.textureId);
    wrote |= Keys(live, from, edited);
    return wrote;
}

// Has two ways to work. If the edit changed the shader or the list of values, the slot is rebuilt
// from the earlier state and live values in it are lost. Otherwise the list is kept and each value
// is merged by its components.
bool Slot(QorMaterialData& live, const QorMaterialData& from, const QorMaterialData& edited, int32_t slot) {
    if (!SameSlot(from, edited, slot)) {
        // The edit chose another shader or the values followed a changed shader: the slot whole.
        live.SetShaderId(slot, from.GetShaderId(slot));
        // This deletes the slot's values, so a pointer obtained from GetInput earlier is no longer
        // valid.
        live.ClearInputs(slot);
        for (int32_t i = 0; i < from.GetInputCount(slot); ++i) {
            const QorShaderInput& source = *from.GetInput(slot, i);
            auto* value = new QorShaderInput();
            // The order matters: the plain fields first, then the tracks, and last the keys, which
            // need tracks to go into. The qualified call picks the copy of the track table alone.
            value->CopyValuesFrom(source);
            value->CreateTracks();
            value->QorAnimatable::CopyFrom(source);
            live.AddInput(slot, value);
        }
        return true;
    }
    // While the live slot still has the edit's shader and list, the index finds the value
    // directly. Otherwise each is looked up by type and name. If the edit left tint and gloss and
    // live now holds only gloss, tint is skipped and gloss is found at place 0.
    const bool inPlace = SameSlot(live, edited, slot);
    bool wrote = false;
    for (int32_t i = 0; i < edited.GetInputCount(slot); ++i) {
        const QorShaderInput& after = *edited.GetInput(slot, i);
        QorShaderInput* value = inPlace ? live.GetInput(slot, i) : FindValue(live, slot, after);
        // The same index serves from and edited, because SameSlot has shown above that both lists
        // match place by place.
        if (value != nullptr)
            wrote |= MaterialValue(*value, *from.GetInput(slot, i), after);
    }
    return wrote;
}

// The text is a single part. One changed line gives back all the earlier lines, in place of
// whatever the live text holds now.
bool PovText(QorMaterialData& live, const QorMaterialData& from, const QorMaterialData& edited) {
    const auto lines = [](const QorMaterialData& data) {
        std::vector<QorString> text;
        for (int32_t i = 0; i < data.GetPovTextLineCount(); ++i)
            text.push_back(data.GetPovTextLine(i));
        return text;
    };
    const std::vector<QorString> before = lines(from);
    // The old lines are held in a vector of their own, so they are ready before the live text is
    // cleared.
    if (before == lines(edited))
        return false;
    live.ClearPovText();
    for (const QorString& line : before)
        live.AddPovTextLine(line);
    return true;
}

bool Material(QorMaterialData& live, const QorMaterialData& from, const QorMaterialData& edited) {
    bool wrote = false;
    using Data = QorMaterialData;
    // The fields are listed as member pointers so that one loop applies the same test to each. A
    // new double field of the material has to be added here, or an undo will leave it unchanged.
    for (double Data::*field : {&Data::ior, &Data::glowIntensity, &Data::mediaDistance, &Data::mediaRange,
                                &Data::mediaAntialiasingThreshold, &Data::mediaJitter, &Data::mediaDensity,
                                &Data::subsurfaceTranslucency, &Data::subsurfaceAnisotropy, &Data::subsurfaceMaxError})
        wrote |= Field(live.*field, from.*field, edited.*field);
    // These flags are stored as bytes, so they need a loop with a pointer type of their own.
    for (uint8_t Data::*field : {&Data::computeAmbient, &Data::subsurfaceEnabled})
        wrote |= Field(live.*field, from.*field, edited.*field);
    wrote |= Field(live.mediaMaxAntialiasing, from.mediaMaxAntialiasing, edited.mediaMaxAntialiasing);
    wrote |= Colour(live.glowColor, from.glowColor, edited.glowColor);
    wrote |= Colour(live.subsurfaceReflectance, from.subsurfaceReflectance, edited.subsurfaceReflectance);
    // The display settings go through SetDisplay, which the views' cache follows.
    QorMaterialDisplay display = live.GetDisplay();
    // The local display starts as the live settings and only parts the edit changed are
    // overwritten. Writing it back whole therefore keeps the others: an edit of the texture gives
    // back textureId and leaves a newer resolution.
    const QorMaterialDisplay before = from.GetDisplay();
    const QorMaterialDisplay after = edited.GetDisplay();
    bool shown = Field(display.type, before.type, after.type);
    shown |= Colour(display.color, before.color, after.color);
    shown |= Field(display.textureId, before.textureId, after.textureId);
    shown |= Field(display.resolution, before.resolution, after.resolution);
    // SetDisplay marks the picture as changed even for equal settings, so it is called only when a
    // part was given back.
    if (shown)
        live.SetDisplay(display);
    wrote |= shown;
    wrote |= Keys(live.GetParameterTable(), from.GetParameterTable(), edited.GetParameterTable());
    for (int32_t slot = 0; slot < QorMaterialData::kSlotCount; ++slot)
        wrote |= Slot(live, from, edited, slot);
    wrote |= PovText(live, from, edited);
    // MaterialValue writes straight into the inputs, which leaves the snapshots returned by
    // GetValues out of date. One refresh at the end brings all slots up to date.
    if (wrote)
        live.RefreshValues();
    return wrote;
}

// --- Shader data ------------------------------------------------------------------------------

bool SameInput(const QorShaderInput& a, const QorShaderInput& b) {
    // Compares identity, register and each value field; tracks are not looked at. It decides
    // whether an edit touched an input at all.
    return SameValue(a, b) && a.registerIndex == b.registerIndex && a.boolValue == b.boolValue &&
           a.intValue == b.intValue && a.floatValue == b.floatValue && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a && a.vector.x == b.vector.x &&
           a.vector.y == b.vector.y && a.vector.z == b.vector.z && a.vector.w == b.vector.w &&
           a.textureId == b.textureId;
}

// Searches by type and name and gives the place, or -1. Callers pass the edited input, since that
// is the form the live list should still hold.
int32_t FindInput(const QorShaderData& data, const QorShaderInput& like) {
    for (int32_t i = 0; i < data.GetInputCount(); ++i)
        if (SameValue(*data.GetInput(i), like))
            return i;
    return -1;
}

// Searches by name alone, so an input whose type the edit changed still counts as kept rather than
// as removed and added.
int32_t FindNamed(const QorShaderData& data, const QorString& name) {
    for (int32_t i = 0; i < data.GetInputCount(); ++i)
        if (data.GetInput(i)->name == name)
            return i;
    return -1;
}

// The caller owns the copy until InsertInput hands it to the shader data.
QorShaderInput* CopyOf(const QorShaderInput& input) {
    auto* copy = new QorShaderInput();
    copy->CopyValuesFrom(input);
    return copy;
}

// Brings the new input to its place while the order of the others is kept. For a, b, c and a new x
// at index 1, the list goes from a, b, c, x to a, b, x, c and then a, x, b, c.
void InsertInput(QorShaderData& data, int32_t index, QorShaderInput* input) {
    data.AddInput(input);
    // Moved down from the end by swaps, as the page moves an input.
    for (int32_t j = data.GetInputCount() - 1; j > index && j > 0; --j) {
        // Between the two calls both places hold the same pointer. The second call hands back the
        // one now stored at j - 1, so it is released instead of being deleted while the list still
        // uses it.
        std::unique_ptr<QorShaderInput> upper = data.SetInput(j - 1, data.GetInput(j));
        (void)data.SetInput(j, upper.release()).release();
    }
}

// The number of inputs before and after the edit decides the route. Equal counts are read as
// changes in place, even if one input was removed and another added; different counts are matched
// by name.
bool Inputs(QorShaderData& live, const QorShaderData& from, const QorShaderData& edited) {
    bool wrote = false;
    if (from.GetInputCount() == edited.GetInputCount()) {
        // Changed in place (a type, a name, a value, an order): each changed input by its place, or
        // by what the edit made of it when the list has changed since.
        const bool inPlace = live.GetInputCount() == edited.GetInputCount();
        for (int32_t i = 0; i < from.GetInputCount(); ++i) {
            const QorShaderInput& before = *from.GetInput(i);
            const QorShaderInput& after = *edited.GetInput(i);
            if (SameInput(before, after))
                continue;
            // Live is searched for what the edit left, not for what came before: after a rename
            // from tint to shade the live input is called shade. It is taken at its own index when
            // it still matches there, otherwise searched for, and skipped when gone.
            const int32_t at = inPlace && SameValue(*live.GetInput(i), after) ? i : FindInput(live, after);
            if (at < 0)
                continue;
            live.GetInput(at)->CopyValuesFrom(before);
            wrote = true;
        }
        return wrote;
    }
    // Inputs added or removed: those the edit added go, those it removed come back at their place.
    for (int32_t i = 0; i < edited.GetInputCount(); ++i) {
        const QorShaderInput& after = *edited.GetInput(i);
        // An input whose name existed before the edit isn't an added one; the second loop deals
        // with it.
        if (FindNamed(from, after.name) >= 0)
            continue;
        // Removed only while live still has it with the type and name the edit gave it. One
        // changed in either way since then stays.
        if (const int32_t at = FindInput(live, after); at >= 0) {
            live.RemoveInputAt(at);
            wrote = true;
        }
    }
    // Runs in rising order, so that earlier inputs are back before a later index is used. With a,
    // b, c before and only b left, a goes in at 0, b is kept, and c goes in at 2.
    for (int32_t i = 0; i < from.GetInputCount(); ++i) {
        const QorShaderInput& before = *from.GetInput(i);
        const int32_t kept = FindNamed(edited, before.name);
        if (kept < 0) {
            // An input of that name may have been added again since the edit; it is kept, and no
            // second one with the same name is inserted.
            if (FindNamed(live, before.name) < 0) {
                // The index is limited to the live count, as the live list may be shorter now than
                // it was before the edit.
                InsertInput(live, std::min(i, live.GetInputCount()), CopyOf(before));
                wrote = true;
            }
            continue;
        }
        const QorShaderInput& after = *edited.GetInput(kept);
        if (SameInput(before, after))
            continue;
        // The input survived the edit with changed contents, so the live one is found by its
        // edited form and takes the earlier values.
        if (const int32_t at = FindInput(live, after); at >= 0) {
            live.GetInput(at)->CopyValuesFrom(before);
            wrote = true;
        }
    }
    return wrote;
}

// Inputs and source are separate parts, each with its own changed flag. A flag is set only when
// its part was written, so an undo of inputs alone leaves the source flag as it is.
bool Shader(QorShaderData& live, const QorShaderData& from, const QorShaderData& edited) {
    const bool inputs = Inputs(live, from, edited);
    if (inputs)
        live.SetInputsChanged(true);
    const auto lines = [](const QorShaderData& data) {
        std::vector<QorString> text;
        for (int32_t i = 0; i < data.GetSourceLineCount(); ++i)
            text.push_back(data.GetSourceLine(i));
        return text;
    };
    const std::vector<QorString> before = lines(from);
    // The source text is unchanged by the edit, so the result depends on the inputs alone.
    if (before == lines(edited))
        return inputs;
    live.ClearSource();
    for (const QorString& line : before)
        live.AddSourceLine(line);
    live.SetSourceChanged(true);
    return true;
}

// --- Texture filter ---------------------------------------------------------------------------

bool Filter(QorTextureFilter& live, const QorTextureFilter& from, const QorTextureFilter& edited) {
    // The filter is read and written through its accessors, so the test of Field is spelled out
    // for each setting. As there, the comparison is between from and edited, and live is only
    // written.
    bool wrote = false;
    if (from.GetFilterType() != edited.GetFilterType()) {
        live.SetFilterType(from.GetFilterType());
        wrote = true;
    }
    if (from.GetSize() != edited.GetSize()) {
        live.SetSize(from.GetSize());
        wrote = true;
    }
    if (from.GetSamples() != edited.GetSamples()) {
        live.SetSamples(from.GetSamples());
        wrote = true;
    }
    if (from.GetAcrossU() != edited.GetAcrossU()) {
        live.SetAcrossU(from.GetAcrossU());
        wrote = true;
    }
    if (from.GetAcrossV() != edited.GetAcrossV()) {
        live.SetAcrossV(from.GetAcrossV());
        wrote = true;
    }
    if (from.GetAcrossW() != edited.GetAcrossW()) {
        live.SetAcrossW(from.GetAcrossW());
        wrote = true;
    }
    // Keys of the filter's tracks form parts of their own and can go back even when no setting
    // above changed.
    wrote |= Keys(live.GetParameterTable(), from.GetParameterTable(), edited.GetParameterTable());
    return wrote;
}

// --- Texture definitions ----------------------------------------------------------------------

bool SameTables(const std::vector<QorAnimatable*>& a, const std::vector<QorAnimatable*>& b) {
    // Tables are paired by their place in the list, and each pair must have equally many tracks.
    // The functions that walk several lists with one index rely on this.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameShape(*a[i], *b[i]))
            return false;
    return true;
}

// Every track of "from" (value and keys) into "into", tables of the same shape.
void TakeTracks(const std::vector<QorAnimatable*>& into, const std::vector<QorAnimatable*>& from) {
    // There is no check here: the caller must have compared the lists with SameTables, because the
    // sizes of one list are used to index the other.
    for (size_t t = 0; t < into.size(); ++t)
        for (int32_t i = 0; i < from[t]->GetCount(); ++i) {
            QorController* track = into[t]->GetAt(i);
            const QorController* source = from[t]->GetAt(i);
            double value = 0.0;
            if (track == nullptr || source == nullptr)
                continue;
            // The value and the keys are copied separately. A source track without a readable
            // variable leaves the target's value alone but still passes on its keys.
            if (source->ReadVariable(value))
                track->WriteVariable(value);
            track->CopyFrom(*source);
        }
}

} // namespace

namespace QorChangedParts {

// The caller owns the result. For blocks other than material data the clone is returned as it is.
QorResourceParameters* Copy(const QorResourceParameters& block) {
    QorResourceParameters* copy = block.Clone();
    const auto* data = dynamic_cast<const QorMaterialData*>(&block);
    auto* copied = dynamic_cast<QorMaterialData*>(copy);
    // Values are paired by index, which fits because the clone was filled slot by slot in the same
    // order. The loop stops at the shorter of the two lists.
    if (data != nullptr && copied != nullptr)
        for (int32_t slot = 0; slot < QorMaterialData::kSlotCount; ++slot)
            for (int32_t i = 0; i < data->GetInputCount(slot) && i < copied->GetInputCount(slot); ++i)
                copied->GetInput(slot, i)->QorAnimatable::CopyFrom(*data->GetInput(slot, i));
    return copy;
}

// The live block's class decides, and the other two must cast to that same class. The null tests
// stand before the call, so on a mismatch the merge never starts and the result is false.
bool WriteBlock(QorResourceParameters& live, const QorResourceParameters& from, const QorResourceParameters& edited) {
    if (auto* material = dynamic_cast<QorMaterialData*>(&live)) {
        const auto* before = dynamic_cast<const QorMaterialData*>(&from);
        const auto* after = dynamic_cast<const QorMaterialData*>(&edited);
        return before != nullptr && after != nullptr && Material(*material, *before, *after);
    }
    if (auto* shader = dynamic_cast<QorShaderData*>(&live)) {
        const auto* before = dynamic_cast<const QorShaderData*>(&from);
        const auto* after = dynamic_cast<const QorShaderData*>(&edited);
        return before != nullptr && after != nullptr && Shader(*shader, *before, *after);
    }
    if (auto* filter = dynamic_cast<QorTextureFilter*>(&live)) {
        const auto* before = dynamic_cast<const QorTextureFilter*>(&from);
        const auto* after = dynamic_cast<const QorTextureFilter*>(&edited);
        return before != nullptr && after != nullptr && Filter(*filter, *before, *after);
    }
    return false;
}

// A non-null result replaces the live definition, which is only read here. It starts as a copy of
// live when the type's own settings are unchanged, and as a copy of from when they differ, since
// these settings can't be merged singly.
QorTextureDefinition* MergeDefinition(QorTexture* owner, QorTextureDefinition& live, QorTextureDefinition& from,
                                      QorTextureDefinition& edited) {
    const std::vector<QorAnimatable*> liveTables = live.GetTables();
    const std::vector<QorAnimatable*> fromTables = from.GetTables();
    const std::vector<QorAnimatable*> editedTables = edited.GetTables();
    // Without the same type and matching tables there is no way to pair parts, so the earlier
    // definition is returned whole and live changes are not carried over.
    if (live.GetTypeId() != from.GetTypeId() || edited.GetTypeId() != from.GetTypeId() ||
        !SameTables(liveTables, fromTables) || !SameTables(fromTables, editedTables))
        return from.Duplicate(owner);
    // Whether the type's own settings beside its tracks changed: the edited state with every track
    // taken from "from" reads as "from" when they did not.
    std::unique_ptr<QorTextureDefinition> probe(edited.Duplicate(owner));
    // If the edit only moved a tracked value from 2 to 5, this sets the probe back to 2 and its
    // bytes equal those of from. A difference that remains lies outside the tracks.
    TakeTracks(probe->GetTables(), fromTables);
    const bool settings = Bytes(*probe) != Bytes(from);
    probe.reset();

    if (!settings) {
        std::unique_ptr<QorTextureDefinition> merged(live.Duplicate(owner));
        const std::vector<QorAnimatable*> into = merged->GetTables();
        for (size_t t = 0; t < into.size(); ++t)
            into[t]->TakeAppliedKeys(*liveTables[t]);
        bool wrote = false;
        for (size_t t = 0; t < into.size(); ++t) {
            // The driven value and the keys are compared separately, as an edit may change one
            // without the other.
            wrote |= TrackValues(*into[t], *fromTables[t], *editedTables[t]);
            wrote |= Keys(*into[t], *fromTables[t], *editedTables[t]);
        }
        // When nothing was written the copy is deleted on leaving and null tells the caller to
        // keep the live definition.
        return wrote ? merged.release() : nullptr;
    }
    // The settings go back whole; the tracks the edit left alone keep what the live type holds.
    std::unique_ptr<QorTextureDefinition> merged(from.Duplicate(owner));
    const std::vector<QorAnimatable*> into = merged->GetTables();
    for (size_t t = 0; t < into.size(); ++t)
        for (int32_t i = 0; i < fromTables[t]->GetCount(); ++i) {
            const QorController* before = fromTables[t]->GetAt(i);
            const QorController* after = editedTables[t]->GetAt(i);
            const QorController* now = liveTables[t]->GetAt(i);
            QorController* track = into[t]->GetAt(i);
            if (before == nullptr || after == nullptr || now == nullptr || track == nullptr)
                continue;
            double a = 0.0;
            double b = 0.0;
            // A value that can't be read in either state counts as untouched by the edit. With 2
            // before and after and 7 now, the result takes 7; with 2 before, 5 after and 7 now, it
            // keeps the 2 copied from from.
            const bool valueKept = !before->ReadVariable(a) || !after->ReadVariable(b) || a == b;
            // Here a is reused for the live value; the comparison above is already finished with
            // it.
            if (valueKept && now->ReadVariable(a))
                track->WriteVariable(a);
            // The opposite test to Keys: this copy starts from the earlier state, so the tracks
            // the edit did not touch are the ones to fetch from live.
            if (Bytes(*before) == Bytes(*after))
                track->CopyFrom(*now);
        }
    return merged.release();
}

} // namespace QorChangedParts
