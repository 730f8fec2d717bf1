/*
 * Describes the dialogs of the polygonal primitives, with each row binding a control to a
 * parameter by name. Two helpers fix the settings for lengths and segment counts, and a third
 * supplies the sweep rows shared by sphere and torus. Those two templates also pass kSweepSwitch
 * and the list of controls that depend on it.
 */
#include "dialogs/constructors/QorPrimitiveDialogTemplates.h"

namespace QorPrimitiveDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using Rows = std::vector<QorParameterDialogRow>;

// The name is both caption and parameter name, so it cannot be reworded for display alone. A row
// with a differing caption calls Edit directly, as the torus's "Twist" does.
QorParameterDialogRow Length(int32_t id, const char* name, int32_t glider) {
    return Edit(id, name, name, glider, 0.01);
}
// Takes the caption separately because it may differ from the parameter: in the sweep box "Caps
// Segments" edits "Sweep Caps Segments", while on the cylinder the same caption and id 1239 edit
// "Caps Segments".
QorParameterDialogRow Count(int32_t id, const char* label, const char* name, int32_t glider) {
    return Edit(id, label, name, glider, 0.1, 1.0);
}

// The sweep box of the sphere and torus, and the controls its "Enable" switches.
Rows Sweep() {
    return {Group("Sweep"),
            Check(1245, "Enable", "Enable Sweep"),
            Check(1246, "Create Surfaces", "Create Sweep Surface"),
            Edit(1005, "Start Angle", "Start Sweep Angle", 1558, 0.1),
            Edit(1006, "End Angle", "End Sweep Angle", 1559, 0.1),
            Count(1239, "Caps Segments", "Sweep Caps Segments", 1590)};
}
// Holds the four controls below "Enable" and the gliders 1558, 1559 and 1590 of the three edits
// among them. A row added to Sweep() needs its ids here as well, or it would not follow the
// switch. Check box 1245 is the switch and is not listed. The vector must be defined before the
// templates that copy it.
const std::vector<int32_t> kSweepControls{1246, 1005, 1006, 1239, 1558, 1559, 1590};

} // namespace

// Width and depth each have a length and a segment count, under separate ids.
const QorParameterDialogTemplate kPlane{"CQorEditModifierCtrPlane",
                                        "QorModifierCtrPlane",
                                        231,
                                        "Plane Constructor",
                                        {Length(1006, "Width", 1569), Length(1165, "Depth", 1548),
                                         Count(1229, "Width Segments", "Width Segments", 1571),
                                         Count(1226, "Depth Segments", "Depth Segments", 1572)}};

// The plane's rows plus the height, with the same ids for width and depth, and one check box for
// each of the six faces.
const QorParameterDialogTemplate kCube{
    "CQorEditModifierCtrCube",
    "QorModifierCtrCube",
    233,
    "Cube Constructor",
    {Length(1006, "Width", 1569), Length(1240, "Height", 1568), Length(1165, "Depth", 1548),
     Count(1229, "Width Segments", "Width Segments", 1571), Count(1242, "Height Segments", "Height Segments", 1582),
     Count(1226, "Depth Segments", "Depth Segments", 1572), Check(1236, "Create Top Surface", "Surface Top"),
     Check(1237, "Create Bottom Surface", "Surface Bottom"), Check(1721, "Create Left Surface", "Surface Left"),
     Check(1722, "Create Right Surface", "Surface Right"), Check(1278, "Create Front Surface", "Surface Front"),
     Check(1279, "Create Back Surface", "Surface Back")}};

// Only the bottom can be capped, so there is a single cap check box, with ids of its own (1243,
// 1244) that differ from the cylinder's.
const QorParameterDialogTemplate kCone{
    "CQorEditModifierCtrCone",
    "QorModifierCtrCone",
    234,
    "Cone Constructor",
    {Length(1238, "Radius", 1512), Length(1240, "Height", 1568), Check(1243, "Cap Bottom", "Bottom Cap"),
     Check(2423, "Weld Seams", "Weld Seams"), Count(1241, "Radius Segments", "Radius Segments", 1586),
     Count(1242, "Height Segments", "Height Segments", 1582), Count(1244, "Cap Segments", "Cap Segments", 1588)}};

// Top and bottom caps are switched separately but share one segment count.
const QorParameterDialogTemplate kCylinder{
    "CQorEditModifierCtrCylinder",
    "QorModifierCtrCylinder",
    235,
    "Cylinder Constructor",
    {Length(1238, "Radius", 1512), Length(1240, "Height", 1568), Check(1236, "Cap Top", "Top Cap"),
     Check(1237, "Cap Bottom", "Bottom Cap"), Check(2423, "Weld Seams", "Weld Seams"),
     Count(1241, "Radius Segments", "Radius Segments", 1586), Count(1242, "Height Segments", "Height Segments", 1582),
     Count(1239, "Caps Segments", "Caps Segments", 1590)}};

// Join puts the sphere's own rows before the shared sweep rows. The empty braces keep the place of
// the member before the sweep switch, so that the switch and its controls reach the right members.
const QorParameterDialogTemplate kSphere{
    "CQorEditModifierCtrSphere",
    "QorModifierCtrSphere",
    236,
    "Sphere Constructor",
    Join({{Length(1238, "Radius", 1512), Count(1247, "Vertical Segments", "Vertical Segments", 1562),
           Count(1248, "Horizontal Segments", "Horizontal Segments", 1563), Check(2423, "Weld Seams", "Weld Seams")},
          Sweep()}),
    {},
    kSweepSwitch,
    kSweepControls};

// Differs from the sphere in its own rows only; the sweep rows, switch and dependent controls are
// the same.
const QorParameterDialogTemplate kTorus{
    "CQorEditModifierCtrTorus",
    "QorModifierCtrTorus",
    237,
    "Torus Constructor",
    Join({{Length(1238, "Major Radius", 1512), Length(1007, "Minor Radius", 1552),
           Edit(1249, "Twist", "Twist Radius", 1555, 0.1), Count(1251, "Major Segments", "Major Segments", 1556),
           Count(1250, "Minor Segments", "Minor Segments", 1557), Check(2423, "Weld Seams", "Weld Seams")},
          Sweep()}),
    {},
    kSweepSwitch,
    kSweepControls};

const QorParameterDialogTemplate kTeapot{
    "CQorEditModifierCtrTeapot", "QorModifierCtrTeapot", 251, "Teapot Constructor", {Text("\"Enjoy some tea!\"")}};

} // namespace QorPrimitiveDialogTemplates
