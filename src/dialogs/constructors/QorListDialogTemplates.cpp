/*
 * Assembles the dialog descriptions of the constructors that work on source lists, together with
 * the Boolean, collapsed and curves constructors. Loft, birail and morph dialogs are put together
 * from functions that return runs of rows, so the NURBS and polygonal variants share everything
 * but their last controls. Rows about a single source hold no source themselves: their fields look
 * up the selected one through Current on each read or write, and so follow the selection. The
 * order in which rows are joined is the order of the finished list.
 */
#include "dialogs/constructors/QorListDialogTemplates.h"

#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/QorModifierCtrBoolean.h"
#include "constructors/QorModifierCtrLoftNURBS.h"
#include "dialogs/constructors/QorConstructorDialogFields.h"

#include <algorithm>

namespace QorListDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using QorConstructorDialogFields::kInt;
using Rows = std::vector<QorParameterDialogRow>;
using DialogField = QorParameterDialogField;

// Finds the selected source afresh from selectedIndex instead of keeping a pointer that a changed
// list could leave stale. The cast requires an object derived from QorModifierCtrSourceList, and
// callers must expect null when there is no current source.
QorCurveSource* Current(QorModifier& object) {
    auto& list = static_cast<QorModifierCtrSourceList&>(object);
    return list.GetSource(list.selectedIndex);
}
// The const twin, which the getters need because they receive a const object.
const QorCurveSource* Current(const QorModifier& object) {
    const auto& list = static_cast<const QorModifierCtrSourceList&>(object);
    return list.GetSource(list.selectedIndex);
}

// The current source's reversed flag, its position along the rails and its morph value: without
// a current source the dialog shows false and 0 and changes nothing.
const DialogField kReversed{[](const QorModifier& object) {
                          // Fields carry doubles, so the flag travels as 1.0 or 0.0, and no source
                          // reads the same as an unset flag.
                          const QorCurveSource* source = Current(object);
                          return source != nullptr && source->GetCarriedFlag() ? 1.0 : 0.0;
                      },
                      [](QorModifier& object, double value) {
                          if (QorCurveSource* source = Current(object))
                              source->SetCarriedFlag(value != 0.0);
                      }};
// The value carried by the selected source, limited on writing to 0 through Maximum. With
// kCarried<1>, 1.4 is stored as 1.0, -0.2 as 0.0 and 0.35 unchanged. Reading applies no limit, so
// a value set by other means is shown as it is.
template <int Maximum>
const DialogField kCarried{[](const QorModifier& object) {
                         const QorCurveSource* source = Current(object);
                         return source != nullptr ? source->GetCarriedValue() : 0.0;
                     },
                     [](QorModifier& object, double value) {
                         if (QorCurveSource* source = Current(object))
                             source->SetCarriedValue(std::clamp(value, 0.0, static_cast<double>(Maximum)));
                     }};

// Fixes the last two arguments so that the loft and birail count rows behave alike.
QorParameterDialogRow Count(int32_t id, const char* label, const char* name, int32_t glider) {
    return Edit(id, label, name, glider, 0.1, 1.0);
}

// The current source's controls and the add list.
Rows SourceTable(const char* title, QorParameterDialogRow table, std::initializer_list<QorParameterDialogRow> more) {
    // Ids 1460, 1002, 2025 and 1463 act on the current source and are repeated in kLoftCurrent and
    // kBirailCurrent, so a change here has to be made there too.
    Rows rows{Group(title),
              std::move(table),
              SourceList(1460, "Curve"),
              Button(1002, "Pick..."),
              FieldCheck(2025, "Reverse Curve Direction", kReversed),
              Button(1463, "Remove")};
    // The extra rows go in before EndGroup, which places the birail's slider and position inside
    // the source box, after "Remove".
    rows.insert(rows.end(), more.begin(), more.end());
    // The add list has its own ids, 2023 and 1464, because it picks a new curve and must stay
    // apart from the controls of the current one.
    rows.insert(rows.end(), {EndGroup(), Group("Add Curve"), SourceList(2023, "Curve"), Button(1464, "Pick..."),
                             EndGroup()});
    return rows;
}
// A loft source has no position to show, so the table lacks the birail's "Value" column and no
// extra rows are passed.
Rows LoftTable() {
    return SourceTable("Source Curves", Table(2024, {{"ID", 25}, {"Curve Name", 100}, {"Reversed", 65}}), {});
}
// The caption and the parameter name differ on purpose of the call: "Curve Samples (Unif)" edits
// "Curve Segments". Changing the caption leaves the binding alone.
Rows LoftCounts() {
    return {Count(1989, "Curve Samples (Unif)", "Curve Segments", 1991),
            Count(2021, "Section Segments", "Section Segments", 2022)};
}
// Joins three runs: the two rails, the list of profiles and the sample counts. The slider row has
// no field of its own, so within the template it is "Position" that is tied to the carried value,
// kept within 0 and 1 along the rails. Ids 2111 and 2110 also appear in kBirailCurrent.
Rows BirailTop() {
    return Join({{Group("Source Rail Curves"), SourceList(2103, "1:"), Button(2104, "Pick..."), SourceList(2102, "2:"),
                  Button(2105, "Pick..."), EndGroup()},
                 SourceTable("Source Profile Curves",
                             Table(2024, {{"ID", 23}, {"Curve Name", 80}, {"Value", 40}, {"Reversed", 65}}),
                             {Slider(2111, "B:", ":E"), Field(2110, "Position", kCarried<1>)}),
                 {Count(2106, "Rail Curves Samples", "Rail Samples", 2108),
                  Labelled(Count(2107, "Profile Curves Samples", "Profile Samples", 2109), 2051)}});
}
// Both morph dialogs differ only in these three texts. Two rows deal with a morph value: "Morph
// Value" (2363) belongs to the selected source and is held within 0 and 1000, while "Current Morph
// Value" (2358) edits the constructor's own parameter. The maximum is cast because kCarried takes
// an int, so a fractional maximum would lose its fraction.
Rows Morph(const char* table, const char* name, const char* add) {
    return {Group(table),
            Table(2366, {{"ID", 30}, {name, 100}, {"Value", 50}}),
            SourceList(2364, ""),
            Button(2361, "Pick..."),
            Field(2363, "Morph Value", kCarried<static_cast<int>(kMorphValueMaximum)>),
            Button(2362, "-"),
            Button(1449, "+"),
            Button(1444, "Remove"),
            EndGroup(),
            Group(add),
            SourceList(2365, ""),
            Button(2360, "Pick..."),
            EndGroup(),
            Edit(2358, "Current Morph Value", "Morph Value", 2359, 0.01),
            Check(1178, "Smooth Interpolation (Cubic)", "Smooth"),
            Check(2357, "Use World Coordinates", "Use World Coordinates")};
}

using LoftNURBS = QorModifierCtrLoftNURBS;
using BirailNURBS = QorModifierCtrBirailNURBS;
using Boolean = QorModifierCtrBoolean;

} // namespace

// The table is given no columns here, unlike the source tables above.
const QorParameterDialogTemplate kCollapsed{
    "CQorEditModifierCtrCollapsed", "QorModifierCtrCollapsed", 258, "Editable Resource Constructor",
    {Group("Transformation History"), Table(1637, {}), EndGroup()}};

// Holds a single line of text and no field, so nothing can be edited through this dialog.
const QorParameterDialogTemplate kCurves{"CQorEditModifierCtrCurves", "QorModifierCtrCurves", 289, "Curves Constructor",
                                         {Text("Please use Curves Editor to edit curves")}};

// The degree steppers reach the members through kInt, which only converts and stores and applies
// no range of its own.
const QorParameterDialogTemplate kLoftNURBS{
    "CQorEditModifierCtrLoftNURBS", "QorModifierCtrLoftNURBS", 315, "NURBS Loft Constructor",
    Join({LoftTable(), LoftCounts(),
          {Stepper(1974, "Curves Degree", 1666, 1667, kInt<LoftNURBS, &LoftNURBS::curvesDegree>),
           Stepper(2228, "Sections Degree", 2229, 2230, kInt<LoftNURBS, &LoftNURBS::sectionsDegree>),
           Check(1178, "Smooth (Cubic)", "Smooth"), Check(1406, "Flip Normals", "Flip Normals")}})};

// Has the NURBS loft's tables and counts, but "Weld Seams" in place of the two degree steppers.
const QorParameterDialogTemplate kLoftPoly{
    "CQorEditModifierCtrLoftPoly", "QorModifierCtrLoftPoly", 295, "Polygonal Loft Constructor",
    Join({LoftTable(), LoftCounts(),
          {Check(1178, "Smooth (Cubic)", "Smooth"), Check(1721, "Weld Seams", "Weld Seams"),
           Check(1406, "Flip Normals", "Flip Normals")}})};

// The degrees follow the two directions of the surface, along the rails and along the profiles,
// and each has its own member.
const QorParameterDialogTemplate kBirailNURBS{
    "CQorEditModifierCtrBirailNURBS", "QorModifierCtrBirailNURBS", 316, "NURBS Birail Constructor",
    Join({BirailTop(),
          {Stepper(2231, "Rail Degree", 2232, 2233, kInt<BirailNURBS, &BirailNURBS::railDegree>),
           Stepper(2219, "Profile Degree", 2221, 2222, kInt<BirailNURBS, &BirailNURBS::profileDegree>),
           Check(1178, "Smooth (Cubic)", "Smooth"), Check(2112, "Proportional", "Proportional"),
           Check(1406, "Flip Normals", "Flip Normals")}})};

const QorParameterDialogTemplate kBirailPoly{
    "CQorEditModifierCtrBirailPoly", "QorModifierCtrBirailPoly", 303, "Polygonal Birail Constructor",
    Join({BirailTop(),
          {Check(1178, "Smooth (Cubic)", "Smooth"), Check(2112, "Proportional", "Proportional"),
           Check(1721, "Weld Seams", "Weld Seams"), Check(1406, "Flip Normals", "Flip Normals")}})};

// The number after a radio's caption is the value it stores, and all radios of a group share one
// member. "Subtraction (B-A)" therefore stores 3 in operation, whatever its id. The ids are not in
// value order, so neither may be derived from the other. Join modes 1 to 3 are listed again by id
// in kBooleanJoins; 2991, which stores 0, is left out there.
const QorParameterDialogTemplate kBoolean{
    "CQorEditModifierCtrBoolean",
    "QorModifierCtrBoolean",
    453,
    "Boolean Constructor",
    {Group("Primary Object (Object A)"),
     SourceList(2973, ""),
     Button(1002, "Pick..."),
     EndGroup(),
     Group("Secondary Object (Object B)"),
     SourceList(2983, ""),
     Button(3000, "Pick..."),
     EndGroup(),
     Group("Boolean Operation"),
     Radio(1880, "Union (ADD)", 0, kInt<Boolean, &Boolean::operation>),
     Radio(1881, "Intersection (AND)", 1, kInt<Boolean, &Boolean::operation>),
     Radio(2974, "Subtraction (A-B)", 2, kInt<Boolean, &Boolean::operation>),
     Radio(2975, "Subtraction (B-A)", 3, kInt<Boolean, &Boolean::operation>),
     Radio(2989, "Inside Surface A", 4, kInt<Boolean, &Boolean::operation>),
     Radio(2990, "Inside Surface B", 5, kInt<Boolean, &Boolean::operation>),
     Radio(2978, "Outside Surface A", 6, kInt<Boolean, &Boolean::operation>),
     Radio(2979, "Outside Surface B", 7, kInt<Boolean, &Boolean::operation>),
     EndGroup(),
     Group("Output Surfaces (*)"),
     Radio(2991, "Leave Seperated", 0, kInt<Boolean, &Boolean::joinMode>),
     Radio(2992, "Join (Vertices Seperated)", 1, kInt<Boolean, &Boolean::joinMode>),
     Radio(2993, "Join (Weld Vertices)", 2, kInt<Boolean, &Boolean::joinMode>),
     Radio(2994, "Join (Combine Vertices)", 3, kInt<Boolean, &Boolean::joinMode>),
     Text(" * When two surfaces are produced (ADD, AND, A-B, B-A)"),
     EndGroup(),
     Group("Optimize"),
     Check(2000, "Optimize Surfaces", "Optimize"),
     Edit(2996, "Threshold Value (1/1000)", "Optimize Threshold", 3001, 0.01),
     Button(2999, "Rebuild Surface(s)"),
     EndGroup()}};

// Shares its control ids with the object morph below, so kMorphCurrent serves both.
const QorParameterDialogTemplate kMorphCurves{
    "CQorEditModifierCtrMorphCurves", "QorModifierCtrMorphCurves", 329, "Morph Curves Constructor",
    Morph("Morph Source Curves", "Curves Name", "Add Curves")};

const QorParameterDialogTemplate kMorphObjects{
    "CQorEditModifierCtrMorphObjects", "QorModifierCtrMorphObjects", 328, "Morph Object Constructor",
    Morph("Morph Source Objects", "Object Name", "Add Object")};

} // namespace QorListDialogTemplates
