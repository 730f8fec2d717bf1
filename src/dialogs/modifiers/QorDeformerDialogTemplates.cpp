/*
 * Builds the row tables that the deformer dialogs are run from. The six axial dialogs share their
 * weight, axis and boundary rows through small helpers and their axis accessors through kAxis, so
 * a change there reaches all six. Mirror and noise bring their own choice accessors, and XForm has
 * none. A control id has a meaning only within one template: 1007 is the start angle in kTwist,
 * the taper curvature in kSqueeze and Translate Z in kXForm.
 */
#include "dialogs/modifiers/QorDeformerDialogTemplates.h"

#include "modifiers/QorModifierAxial.h"
#include "modifiers/QorModifierMirror.h"
#include "modifiers/QorModifierNoise.h"

namespace QorDeformerDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using Rows = std::vector<QorParameterDialogRow>;

// The casts are unchecked, so this pair may stand only in templates of modifiers derived from
// QorModifierAxial. The numbers it passes are those of the radio rows in AxisRows, for example 1
// for Y.
const QorParameterDialogChoice kAxis{
    [](const QorModifier& m) { return static_cast<const QorModifierAxial&>(m).GetAxis(); },
    [](QorModifier& m, int32_t axis) { static_cast<QorModifierAxial&>(m).SetAxis(axis); }};

Rows AxisRows() {
    return {Group("Axis"), Radio(1490, "X", 0), Radio(1491, "Y", 1), Radio(1492, "Z", 2)};
}

// The weight row that opens every axial dialog.
QorParameterDialogRow Weight(const char* label) {
    // Only the label differs between the dialogs; the parameter name and ids are shared. The
    // glider step is half the usual 0.01, so going from 0 to 1 takes 200 steps.
    return Edit(1487, label, "Weight", 1496, 0.005);
}

// The band of the axis; extra check boxes stand right below "Enable Bounding".
Rows Boundaries(const Rows& extra = {}) {
    Rows rows{Group("Boundaries"), Check(1493, "Enable Bounding", "Bounding")};
    // Inserted before the two bounds are added. Without extras there are four rows; the one check
    // box of kSqueeze makes five and takes the third place.
    rows.insert(rows.end(), extra.begin(), extra.end());
    rows.push_back(Edit(1494, "Upper Bound", "Upper Bound", 1499, 0.01));
    rows.push_back(Edit(1495, "Lower Bound", "Lower Bound", 1500, 0.01));
    return rows;
}

} // namespace

// Labels and parameter names are separate texts: "Bend Radius Adjust" is shown, while "Radius" is
// the parameter bound. Rewording a label is harmless, but the name has to stay the modifier's own.
// The angles step by 0.5 degrees, so a quarter turn is 180 steps.
const QorParameterDialogTemplate kBend{
    "CQorEditModifierBend",
    "QorModifierBend",
    243,
    "Bend Transformation",
    Join({{Weight("Bend Weight (0-1)"), Edit(1488, "Bend Angle (deg)", "Angle", 1497, 0.5),
           Edit(1489, "Bend Direction (deg)", "Direction", 1498, 0.5),
           Edit(1238, "Bend Radius Adjust", "Radius", 1512, 0.01)},
          AxisRows(),
          Boundaries()}),
    kAxis};

const QorParameterDialogTemplate kSkew{
    "CQorEditModifierSkew",
    "QorModifierSkew",
    246,
    "Skew Transformation",
    Join({{Weight("Skew Weight (0-1)"), Edit(1005, "Skew Ratio", "Ratio", 1511, 0.01),
           Edit(1489, "Skew Direction (deg)", "Direction", 1498, 0.5)},
          AxisRows(),
          Boundaries()}),
    kAxis};

const QorParameterDialogTemplate kStretch{
    "CQorEditModifierStretch",
    "QorModifierStretch",
    249,
    "Stretch Transformation",
    Join({{Weight("Stretch Weight (0-1)"), Edit(1005, "Stretch Ratio", "Ratio", 1511, 0.01),
           Edit(1519, "Stretch Multiplier", "Multiplier", 1520, 0.01)},
          AxisRows(),
          Boundaries()}),
    kAxis};

// The four check boxes have no group row of their own and follow directly after the axis radios.
// Id 1512 is an edit field here, although kBend uses it for a glider.
const QorParameterDialogTemplate kTaper{
    "CQorEditModifierTaper",
    "QorModifierTaper",
    245,
    "Taper Transformation",
    Join({{Weight("Taper Weight (0-1)"), Edit(1005, "Taper Ratio", "Ratio", 1511, 0.01),
           Edit(1512, "Taper Curvature", "Curvature", 1513, 0.01)},
          AxisRows(),
          {Check(1507, "Apply to X Coordinates", "Apply X"), Check(1508, "Apply to Y Coordinates", "Apply Y"),
           Check(1509, "Apply to Z Coordinates", "Apply Z"), Check(1510, "Symmetry to Axis Plane", "Symmetry")},
          Boundaries()}),
    kAxis};

const QorParameterDialogTemplate kTwist{
    "CQorEditModifierTwist",
    "QorModifierTwist",
    244,
    "Twist Transformation",
    Join({{Weight("Twist Weight (0-1)"), Edit(1007, "Start Angle (deg)", "Start Angle", 1502, 0.5),
           Edit(1468, "End Angle (deg)", "End Angle", 1503, 0.5)},
          AxisRows(),
          Boundaries()}),
    kAxis};

// The weight stands before the first group row, so it belongs to neither the bulge nor the taper
// group.
const QorParameterDialogTemplate kSqueeze{
    "CQorEditModifierSqueeze",
    "QorModifierSqueeze",
    250,
    "Squeeze Transformation",
    Join({{Weight("Squeeze Weight (0-1)"), Group("Squeeze Bulge"), Edit(1524, "Bulge Ratio", "Bulge Ratio", 1526, 0.01),
           Edit(1525, "Bulge Curvature", "Bulge Curvature", 1527, 0.01),
           Edit(1532, "Bulge Radius Scale", "Bulge Radius Scale", 1531, 0.01), Group("Squeeze Taper"),
           Edit(1523, "Taper Ratio", "Taper Ratio", 1522, 0.01),
           Edit(1007, "Taper Curvature", "Taper Curvature", 1521, 0.01)},
          AxisRows(),
          Boundaries({Check(1533, "Modify Lower Part", "Modify Lower Part")})}),
    kAxis};

// No choice is given, as there are no radio rows, and that member keeps its default. The rotations
// step by 0.1 and everything else by 0.01. The glider ids do not run in row order (1534, 1538,
// 1537), so they cannot be derived from the field ids.
const QorParameterDialogTemplate kXForm{
    "CQorEditModifierXForm",
    "QorModifierXForm",
    232,
    "XForm Transformation",
    {Edit(1005, "Translate X", "Translate X", 1534, 0.01), Edit(1006, "Translate Y", "Translate Y", 1538, 0.01),
     Edit(1007, "Translate Z", "Translate Z", 1537, 0.01), Edit(1202, "Rotate X", "Rotate X", 1535, 0.1),
     Edit(1203, "Rotate Y", "Rotate Y", 1536, 0.1), Edit(1204, "Rotate Z", "Rotate Z", 1541, 0.1),
     Edit(1205, "Scale X", "Scale X", 1542, 0.01), Edit(1206, "Scale Y", "Scale Y", 1539, 0.01),
     Edit(1207, "Scale Z", "Scale Z", 1540, 0.01), Edit(1208, "Pivot X", "Pivot X", 1545, 0.01),
     Edit(1209, "Pivot Y", "Pivot Y", 1544, 0.01), Edit(1210, "Pivot Z", "Pivot Z", 1543, 0.01)}};

// Repeats the three axis radios and continues with the planes as 3 to 5, so one number covers all
// six choices. It needs accessors of its own because the modifier is cast to QorModifierMirror.
const QorParameterDialogTemplate kMirror{
    "CQorEditModifierMirror",
    "QorModifierMirror",
    247,
    "Mirror Transformation",
    {Group("Axis"), Radio(1490, "X", 0), Radio(1491, "Y", 1), Radio(1492, "Z", 2), Radio(1514, "XY", 3),
     Radio(1515, "YZ", 4), Radio(1516, "ZX", 5)},
    {[](const QorModifier& m) { return static_cast<const QorModifierMirror&>(m).GetAxis(); },
     [](QorModifier& m, int32_t axis) { static_cast<QorModifierMirror&>(m).SetAxis(axis); }}};

// The radios set the deformation type through the accessors at the end. The four parameter rows
// match those of kDisplacement in ids, names and steps.
const QorParameterDialogTemplate kNoise{
    "CQorEditModifierNoise",
    "QorModifierNoise",
    326,
    "Noise Transformation",
    {Group("Deformation Type"), Radio(1881, "Normal Vector Deformation", 0), Radio(2041, "Uniform Deformation", 1),
     Group("Deformation Parameters"), Edit(2341, "Strength", "Strength", 2346, 0.01),
     Edit(2342, "Center", "Center", 2347, 0.01), Edit(2343, "Minimum Threshold", "Minimum Threshold", 2348, 0.01),
     Edit(2344, "Maximum Threshold", "Maximum Threshold", 2349, 0.01)},
    {[](const QorModifier& m) { return static_cast<const QorModifierNoise&>(m).GetType(); },
     [](QorModifier& m, int32_t type) { static_cast<QorModifierNoise&>(m).SetType(type); }}};

} // namespace QorDeformerDialogTemplates
