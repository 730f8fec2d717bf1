/*
 * Describes the texturing and subdivision dialogs as row tables and supplies the accessors for
 * values that are not bound by parameter name. Fields exchange doubles, so integer getters and
 * setters are wrapped by GetInt and SetInt and paired in kInt, while kDisplayInput does the same
 * for a flag. The casts are unchecked, so each table fits only the modifier class it names. The
 * dialog classes look up some of these rows by id, which ties the ids to their code.
 */
#include "dialogs/modifiers/QorTexturingDialogTemplates.h"

#include "modifiers/QorModifierDisplacement.h"
#include "modifiers/QorModifierMapping.h"
#include "modifiers/QorModifierSubdivide.h"
#include "modifiers/QorModifierTessellate.h"
#include "modifiers/QorModifierTessellateNURBS.h"

namespace QorTexturingDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using T = QorParameterDialogTemplate;

// The getter is a template argument, so each instance is an ordinary function whose address kInt
// can store. A 32-bit integer converts to double without loss.
template <typename M, int32_t (M::*Get)() const> double GetInt(const QorModifier& object) {
    return (static_cast<const M&>(object).*Get)();
}
// The cast drops the fraction, so 2.9 is stored as 2. The value must lie within the range of
// int32_t.
template <typename M, void (M::*Set)(int32_t)> void SetInt(QorModifier& object, double value) {
    (static_cast<M&>(object).*Set)(static_cast<int32_t>(value));
}
template <typename M, int32_t (M::*Get)() const, void (M::*Set)(int32_t)>
const QorParameterDialogField kInt{&GetInt<M, Get>, &SetInt<M, Set>, true};

using Displacement = QorModifierDisplacement;
using Mapping = QorModifierMapping;
using Subdivide = QorModifierSubdivide;
using Tessellate = QorModifierTessellate;
using TessellateNURBS = QorModifierTessellateNURBS;

// Turns the flag into 1.0 or 0.0 and reads back any value other than zero as on.
const QorParameterDialogField kDisplayInput{
    [](const QorModifier& object) { return static_cast<const Subdivide&>(object).IsDisplayingInput() ? 1.0 : 0.0; },
    [](QorModifier& object, double value) { static_cast<Subdivide&>(object).SetDisplayInput(value != 0.0); }};

} // namespace

// The same eight ids as the button rows of kMapping. CQorEditModifierMapping::ApplyEnabling walks
// this array, so an alignment button added to the layout stays enabled unless it is listed here
// too. Ids 1463 and 1464 also occur in kTessellateNURBS, which is a separate dialog.
const int32_t kAlignmentButtons[8] = {1449, 1465, 1466, 1666, 1667, 1464, 1467, 1463};

// The texture list and the swatch have no accessor here: the dialog class fills, draws and commits
// them under ids 1167 and 1013. The channel is held to 0 to 3.
const T kDisplacement{
    "CQorEditModifierDisplacement",
    "QorModifierDisplacement",
    327,
    "Displacement Transformation",
    {Group("Source Map Texture"), SourceList(1167, "Texture"), Swatch(1013, "Preview"),
     Stepper(1819, "Mapping Channel", 1002, 2350,
             kInt<Displacement, &Displacement::GetChannel, &Displacement::SetChannel>, 0, 3, true),
     EndGroup(), Group("Deformation Parameters"), Edit(2341, "Strength", "Strength", 2346, 0.01),
     Edit(2342, "Center", "Center", 2347, 0.01), Edit(2343, "Minimum Threshold", "Minimum Threshold", 2348, 0.01),
     Edit(2344, "Maximum Threshold", "Maximum Threshold", 2349, 0.01), EndGroup()}};

// The type texts carry no numbers of their own, so their order has to follow the modifier's type
// values. Field 1825 and glider 1568 of the height are disabled by the dialog class for the planar
// type.
const T kMapping{"CQorEditModifierMapping",
                 "QorModifierMapping",
                 228,
                 "Mapping Transform. (Projected Textures)",
                 {Group("Channel"),
                  Stepper(1819, "Mapping Channel", 1820, 1821, kInt<Mapping, &Mapping::GetChannel, &Mapping::SetChannel>,
                          0, 3, true),
                  EndGroup(),
                  Group("Parameters"),
                  List(1057, "Type", kInt<Mapping, &Mapping::GetType, &Mapping::SetType>,
                       {"Planar", "Spherical", "Cylindrical", "Cubic", "XYZ to UVW"}),
                  Edit(1007, "Length", "Length", 1826, 0.01),
                  Edit(1468, "Width", "Width", 1569, 0.01),
                  Edit(1825, "Height", "Height", 1568, 0.01),
                  EndGroup(),
                  Group("Alignment"),
                  Button(1449, "X Align"),
                  Button(1465, "Y Align"),
                  Button(1466, "Z Align"),
                  Button(1666, "Normal Align"),
                  Button(1667, "View Align"),
                  Button(1464, "Bounding Box Center"),
                  Button(1467, "Bounding Box Fit"),
                  Button(1463, "Adjust Mapping..."),
                  EndGroup()}};

// The weight and three of the check boxes are bound by parameter name; the iterations and "Display
// Input Surface" go through accessors instead.
const T kSubdivide{
    "CQorEditModifierSubdivide",
    "QorModifierSubdivide",
    284,
    "Subdivide (Smooth) Transformation",
    {Group("Transformation Pipeline Subdivisions"),
     Stepper(1530, "Iterations (0-5)", 1528, 1529,
             kInt<Subdivide, &Subdivide::GetIterations, &Subdivide::SetIterations>, 0, 5, true),
     Edit(1487, "Subdivision Weight", "Weight", 1496, 0.005), Check(2151, "Use Faces Edges", "Use Faces Edges"),
     Check(1714, "Freeze Contour", "Freeze Contour"), Check(1721, "Recompute Normals", "Recompute Normals"),
     FieldCheck(1868, "Display Input Surface (Control Mesh)", kDisplayInput), EndGroup()}};

// The label says 1-4; 0 is allowed.
const T kTessellate{"CQorEditModifierTessellate",
                    "QorModifierTessellate",
                    248,
                    "Tessellate Transformation",
                    {Stepper(1530, "Iterations (1-4)", 1528, 1529,
                             kInt<Tessellate, &Tessellate::GetIterations, &Tessellate::SetIterations>, 0, 4, true)}};

// Both counts are held to 2 to 16. The final false, unlike the true of the other steppers, goes
// with numbers that are not typed.
const T kTessellateNURBS{
    "CQorEditModifierTessellateNURBS",
    "QorModifierTessellateNURBS",
    318,
    "Polygonal NURBS Tessellator",
    {Stepper(2248, "U Subdivisions", 1002, 2249,
             kInt<TessellateNURBS, &TessellateNURBS::GetSubdivisionsU, &TessellateNURBS::SetSubdivisionsU>, 2, 16, false),
     Stepper(1474, "V Subdivisions", 1463, 1464,
             kInt<TessellateNURBS, &TessellateNURBS::GetSubdivisionsV, &TessellateNURBS::SetSubdivisionsV>, 2, 16, false),
     Check(1720, "Flip Normals", "Flip Normals")}};

} // namespace QorTexturingDialogTemplates
