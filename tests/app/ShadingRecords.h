/*
 * Builds lists of editable values, each a RecordField with a name, the ids of its controls, a
 * getter, a setter and a range or a set of choices, so that a test can work a control and compare
 * the data behind it. TextureRecord covers a texture's definition or its filter, MaterialRecord
 * everything taken from the page's current material. The getters and setters keep plain references
 * and pointers to the texture, the material data and the inputs, so a record must not outlive
 * them. Choosing another material or slot calls for a new record.
 */
#pragma once

// The records behind the shading editor's material and texture pages, for the write sweep and the
// undo rows: each value with the controls that edit it, read and set as its word sets it.

#include "app/ReachabilitySweep.h"

#include "editors/material/CQorEditShaderInputDialog.h"
#include "editors/material/CQorEditShaderMaterials.h"
#include "engine/QorGlobal.h"
#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderInput.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureFilter.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace app_test {

// The tracks of the texture's published definition, each set as its word sets it (on a copy that is
// swapped in), or of its filter.
inline PageRecord TextureRecord(QorTexture& texture, bool filter) {
    PageRecord record;
    // The shared pointer keeps this definition alive while its tracks are listed. Without a
    // definition the record is empty, even when the filter was asked for.
    const std::shared_ptr<QorTextureDefinition> definition = texture.GetDefinition();
    if (definition == nullptr)
        return record;
    if (!filter)
        app_test::AddTrackFields(record, definition->GetAnimatable());
    // Replaces the getter and setter that AddTrackFields gave: an edit swaps in another
    // definition, and accessors tied to the tracks listed here would then miss the published one.
    for (RecordField& field : record.fields) {
        const QorString name(field.name.c_str());
        QorTexture* owner = &texture;
        // Looks the track up by name in the definition of the moment, so a read after an edit sees
        // the new value. A track that is not there reads as 0.
        field.get = [owner, name] {
            double value = 0.0;
            if (const QorController* track = owner->GetDefinition()->GetAnimatable().Find(name))
                track->ReadVariable(value);
            return value;
        };
        // The name is held by value because the setter runs long after this loop. The inner lambda
        // may capture by reference, as it works on the copy during the edit. It returns true
        // whether or not the track was found.
        field.set = [owner, name](double value) {
            owner->EditDefinition([&](QorTextureDefinition& copy) {
                if (QorController* track = copy.GetAnimatable().Find(name))
                    track->WriteVariable(value);
                return true;
            });
        };
    }
    if (filter && texture.GetFilter() != nullptr) {
        record.fields.clear();
        app_test::AddTrackFields(record, texture.GetFilter()->GetParameterTable());
        for (RecordField& field : record.fields) {
            // Copied out before field.set is replaced; a setter that called field.set would call
            // itself. The filter handed to the lambda goes unused, since this write already
            // reaches the filter's track. The getter stays as AddTrackFields made it.
            const auto write = field.set;
            field.set = [&texture, write](double value) {
                texture.EditFilter([&](QorTextureFilter&) { write(value); });
            };
        }
    }
    return record;
}

// A value of the material's data, written as its word writes it.
template <typename T>
inline RecordField DataField(const char* name, int32_t control, T QorMaterialData::*member, QorMaterialData& data,
                             double minimum, double maximum) {
    RecordField field;
    field.name = name;
    field.controls = {control};
    // Follows the member's own type, so an integer member is marked whole without the caller
    // saying so.
    field.whole = std::is_integral_v<T>;
    field.minimum = minimum;
    field.maximum = maximum;
    field.get = [&data, member] { return static_cast<double>(data.*member); };
    // The value is not held to the range here; minimum and maximum only tell the user of the
    // record what to write. For an integer member the cast drops the fraction: 3.7 is stored as 3.
    field.set = [&data, member](double value) { data.*member = static_cast<T>(value); };
    return field;
}

// The material's tracks and media sampling, and the shader inputs of the slot the page shows.
inline PageRecord MaterialRecord(CQorEditShaderMaterials& page) {
    PageRecord record;
    QorMaterial* material = page.GetCurrentMaterial();
    if (material == nullptr)
        return record;
    QorMaterialData& data = *material->GetData();
    app_test::AddTrackFields(record, data.GetParameterTable());
    using Page = CQorEditShaderMaterials;
    // The glow and subsurface colours through the picker: each swatch's red part is its colour track's.
    for (RecordField& field : record.fields) {
        // Only the red part gets the picker button, added to the controls the field already has.
        // The match is on the track's full name, so a renamed track would lose its button without
        // an error.
        if (field.name == "Glow Color.Red")
            field.controls.insert(Page::kGlowButton);
        if (field.name == "Subsurface Reflectance Color.Red")
            field.controls.insert(Page::kSubsurfaceButton);
    }
    // Distance and range start at 1e-7 and not at 0, so that zero lies outside what may be
    // written. Density alone may go below zero.
    record.fields.push_back(
        DataField("media distance", Page::kMediaDistance, &QorMaterialData::mediaDistance, data, 1e-7, 1e6));
    record.fields.push_back(DataField("media range", Page::kMediaRange, &QorMaterialData::mediaRange, data, 1e-7, 1e6));
    record.fields.push_back(
        DataField("media jitter", Page::kMediaJitter, &QorMaterialData::mediaJitter, data, 0.0, 1.0));
    record.fields.push_back(
        DataField("media antialiasing", Page::kMediaAaLevel, &QorMaterialData::mediaMaxAntialiasing, data, 0.0, 16.0));
    record.fields.push_back(DataField("media threshold", Page::kMediaAaThreshold,
                                      &QorMaterialData::mediaAntialiasingThreshold, data, 0.0, 1.0));
    record.fields.push_back(
        DataField("media density", Page::kMediaDensity, &QorMaterialData::mediaDensity, data, -1e6, 1e6));
    // The viewport preview's colour through the picker, its texture and its resolution.
    app_test::AddColourFields(
        record, "viewport colour", Page::kPickColor, [&data] { return data.GetDisplay().color; },
        [&data](const QorColor& colour) {
            // SetDisplay takes the whole display, so the present one is read first; otherwise
            // setting the colour would reset the texture and the resolution.
            QorMaterialDisplay display = data.GetDisplay();
            display.color = colour;
            data.SetDisplay(display);
        });
    for (const bool resolution : {true, false}) {
        RecordField field;
        field.name = resolution ? "viewport resolution" : "viewport texture";
        field.controls = {resolution ? Page::kViewportResolution : Page::kViewportTexture};
        field.whole = true;
        // The resolution may be 0 to 4. The texture may be -1 or the id of the resource called
        // Sky; without that resource the choices stay empty.
        if (resolution)
            field.choices = {0.0, 1.0, 2.0, 3.0, 4.0};
        else if (const QorResource* sky = QorGlobal::Get()->GetResourceManager().FindByName(QorString("Sky"), false))
            field.choices = {-1.0, static_cast<double>(sky->GetId())};
        field.get = [&data, resolution] {
            return resolution ? data.GetDisplay().resolution : data.GetDisplay().textureId;
        };
        field.set = [&data, resolution](double value) {
            // The conditional below yields the member itself, not its value. With resolution true
            // and 3.0, display.resolution becomes 3 and textureId keeps what it had.
            QorMaterialDisplay display = data.GetDisplay();
            (resolution ? display.resolution : display.textureId) = static_cast<int32_t>(value);
            data.SetDisplay(display);
        };
        record.fields.push_back(std::move(field));
    }
    // Read once, when the record is built: choosing another slot on the page later does not change
    // the fields.
    const int32_t slot = page.GetChosenSlot();
    for (int32_t i = 0; i < data.GetInputCount(slot); ++i) {
        QorShaderInput* input = data.GetInput(slot, i);
        using Inputs = CQorEditShaderInputDialog;
        // This helper captures by reference and is used only within its own turn of the loop. The
        // getters and setters passed to it outlive that turn, so they hold the input pointer by
        // value.
        const auto add = [&](const std::string& part, std::set<int32_t> controls, std::function<double()> get,
                             std::function<void(double)> set, bool whole, std::vector<double> choices) {
            RecordField field;
            field.name = "input " + std::to_string(i) + " " + part;
            field.controls = std::move(controls);
            field.get = std::move(get);
            field.set = std::move(set);
            field.whole = whole;
            field.choices = std::move(choices);
            // Takes the range of the input's first track only if it is a real one: 0 to 1 is used,
            // 0 to 0 is passed over and the field keeps its defaults. The three parts of a vector
            // share that first track's range.
            if (const QorController* track = input->GetAt(0);
                track != nullptr && track->GetMaximum() > track->GetMinimum()) {
                field.minimum = track->GetMinimum();
                field.maximum = track->GetMaximum();
            }
            record.fields.push_back(std::move(field));
        };
        switch (input->type) {
        case QOR_SHADER_TYPE_BOOL:
            // Any value other than 0 is stored as 1.
            add(
                "check", {Inputs::ControlId(i, Inputs::kCheck)}, [input] { return input->boolValue; },
                [input](double v) { input->boolValue = v != 0.0 ? 1 : 0; }, true, {0.0, 1.0});
            break;
        case QOR_SHADER_TYPE_INT:
            // Two controls edit the same number, the edit and the glider, so both ids go on one
            // field. The float case does the same.
            add(
                "int", {Inputs::ControlId(i, Inputs::kIntEdit), Inputs::ControlId(i, Inputs::kGlider)},
                [input] { return input->intValue; }, [input](double v) { input->intValue = static_cast<int32_t>(v); },
                true, {});
            break;
        case QOR_SHADER_TYPE_FLOAT:
            add(
                "float", {Inputs::ControlId(i, Inputs::kFloatEdit), Inputs::ControlId(i, Inputs::kGlider)},
                [input] { return input->floatValue; }, [input](double v) { input->floatValue = v; }, false, {});
            break;
        case QOR_SHADER_TYPE_VECTOR:
            for (int32_t k = 0; k < 3; ++k) {
                // The axis and the control id advance together: k = 1 gives y and kVectorX + 1.
                // This needs the three vector ids to follow one another in the order x, y, z.
                double QorVector::*axis = k == 0 ? &QorVector::x : k == 1 ? &QorVector::y : &QorVector::z;
                add(
                    "vector " + std::to_string(k), {Inputs::ControlId(i, Inputs::kVectorX + k)},
                    [input, axis] { return input->vector.*axis; }, [input, axis](double v) { input->vector.*axis = v; },
                    false, {});
            }
            break;
        // Inputs of other types get no field but still count in the names: a bool, one of another
        // type and a float give "input 0 check" and "input 2 float".
        default:
            break;
        }
    }
    return record;
}

} // namespace app_test
