/*
 * Describes the 3D text constructor's dialog as one table of rows, together with the accessors
 * behind its string fields. The strings pass through getters and setters that receive a
 * QorModifier and cast it to the text constructor, while numbers and boxes bind by parameter name
 * and the cap radios bind to a member. The typed text is the one string with a setter; the face
 * and the font's details are for display only.
 */
#include "dialogs/constructors/QorTextDialogTemplate.h"

#include "constructors/QorModifierCtrText.h"
#include "core/QorString.h"
#include "dialogs/constructors/QorConstructorDialogFields.h"
#include "geometry/QorTrueTypeFont.h"

namespace QorTextDialogTemplate {

namespace {

using namespace QorParameterDialogRows;
using QorConstructorDialogFields::kInt;
using Text = QorModifierCtrText;

// The cast is unchecked, so the accessors below may be given nothing but a text constructor.
// Within this namespace Text means that class and hides the row builder of the same name, so a
// caption row would have to be written QorParameterDialogRows::Text.
const Text& Of(const QorModifier& object) {
    return static_cast<const Text&>(object);
}

// A name string of the loaded font; empty without a font.
template <const QorString& (QorTrueTypeFont::*Name)() const> QorString FontName(const QorModifier& object) {
    // The getter is a template argument, so each instantiation is a plain function that fits the
    // accessor's getter slot. The name is returned by value and remains valid if the font is
    // replaced later.
    const QorTrueTypeFont* font = Of(object).GetFont();
    return font != nullptr ? (font->*Name)() : QorString();
}

// The setter casts for itself because Of gives only const access.
const QorParameterDialogText kTyped{
    [](const QorModifier& object) { return Of(object).GetText(); },
    [](QorModifier& object, const QorString& text) { static_cast<Text&>(object).SetText(text); }};
// Taken from the constructor and not from the font, so this field does not depend on a font being
// loaded, unlike the three after it.
const QorParameterDialogText kFace{[](const QorModifier& object) { return Of(object).GetFaceName(); }, nullptr};
const QorParameterDialogText kManufacturer{&FontName<&QorTrueTypeFont::GetManufacturer>, nullptr};
const QorParameterDialogText kVersion{&FontName<&QorTrueTypeFont::GetVersion>, nullptr};
const QorParameterDialogText kLicence{&FontName<&QorTrueTypeFont::GetLicence>, nullptr};

// Whole-number rows drag by 0.1 per pixel, so 20 pixels add 2 segments.
QorParameterDialogRow Count(int32_t id, const char* label, const char* name, int32_t glider) {
    return Edit(id, label, name, glider, 0.1, 1.0);
}

} // namespace

// The bevel and cap rows use the same control ids as the bevel dialogs, but the bevel sizes move
// by 0.001 per pixel where those move by 0.01: a 50-pixel drag changes the width by 0.05 here and
// by 0.5 there. Captions and parameter names often differ, as with "Tolerance %" for "Tolerance"
// or "Front-Back Scale" for "Map Scale Surface"; the name is what binds. The cap radios store 0, 1
// and 2, which does not follow the order of their ids. The members after the rows are spelled out
// here, while the sweep templates leave them to their defaults.
const QorParameterDialogTemplate kText{"CQorEditModifierCtrText",
                                       "QorModifierCtrText",
                                       241,
                                       "Text Constructor",
                                       {Group("Font"),
                                        TextField(1006, "Face", kFace),
                                        Button(1002, "Select..."),
                                        TextField(1007, "Manufacturer", kManufacturer),
                                        TextField(1271, "Version", kVersion),
                                        TextField(1272, "License URL", kLicence),
                                        EndGroup(),
                                        Group("Text"),
                                        TextField(1005, "Text", kTyped),
                                        EndGroup(),
                                        Group("Surfaces"),
                                        Check(1278, "Generate Front Surfaces", "Front Surface"),
                                        Check(1279, "Generate Back Surfaces", "Back Surface"),
                                        Check(1268, "Generate Side Surfaces", "Sides Surface"),
                                        Check(2423, "Weld Surface Seams", "Weld"),
                                        EndGroup(),
                                        Group("Characters Properties"),
                                        Edit(1273, "Kerning", "Kerning", 1546, 0.01),
                                        Edit(1274, "Tilt (Degrees)", "Tilt", 1549, 0.1),
                                        EndGroup(),
                                        Group("Characters Bevel Properties"),
                                        Count(2033, "Extrude Segments", "Extrude Segments", 2037),
                                        Count(1244, "Cap Segments", "Cap Segments", 1588),
                                        Edit(2034, "Width", "Width", 1786, 0.001),
                                        Edit(2035, "Depth", "Depth", 2028, 0.001),
                                        Edit(2036, "Extrude Depth", "Extrude Depth", 2029, 0.001),
                                        EndGroup(),
                                        Group("Cap Edges"),
                                        Radio(1880, "Straight", 0, kInt<Text, &Text::capShape>),
                                        Radio(2026, "Convex", 1, kInt<Text, &Text::capShape>),
                                        Radio(1881, "Concave", 2, kInt<Text, &Text::capShape>),
                                        EndGroup(),
                                        Group("Quality Properties"),
                                        Edit(1275, "Tolerance %", "Tolerance", 1547, 0.01),
                                        Edit(1276, "Min Edge Length", "Min Length", 1550, 0.001),
                                        EndGroup(),
                                        Group("Auto Mapping Properties"),
                                        Edit(1468, "Front-Back Scale", "Map Scale Surface", 2795, 0.01),
                                        Edit(1851, "Sides Length Scale", "Map Scale Sides", 2796, 0.01),
                                        Check(1269, "Seperate Character Mapping", "Map Characters"),
                                        EndGroup()},
                                       {},
                                       nullptr,
                                       {},
                                       false};

} // namespace QorTextDialogTemplate
