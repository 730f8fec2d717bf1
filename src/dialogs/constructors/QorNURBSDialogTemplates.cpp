/*
 * Describes the dialogs of the NURBS primitives through small row functions for lengths,
 * control-point counts, angles and sweep boxes. Degrees are bound to constructor members by kInt,
 * while the other values are bound by parameter name. Cone, cylinder and sphere have one sweep and
 * hand its switch and dependent controls to the template. The torus has two sweeps, so its
 * template names no switch, and the id lists for them are in the header.
 */
#include "dialogs/constructors/QorNURBSDialogTemplates.h"

#include "constructors/QorModifierCtrNURBSCone.h"
#include "constructors/QorModifierCtrNURBSCube.h"
#include "constructors/QorModifierCtrNURBSCylinder.h"
#include "constructors/QorModifierCtrNURBSPlane.h"
#include "constructors/QorModifierCtrNURBSSphere.h"
#include "constructors/QorModifierCtrNURBSTorus.h"
#include "dialogs/constructors/QorConstructorDialogFields.h"

namespace QorNURBSDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using QorConstructorDialogFields::kInt;
using Rows = std::vector<QorParameterDialogRow>;

// Caption and parameter name are separate, so the cone can show "Cone Height" and still edit
// "Height".
QorParameterDialogRow Length(int32_t id, const char* label, const char* name, int32_t glider) {
    return Edit(id, label, name, glider, 0.01);
}
// One string serves as both caption and parameter name, so rewording the caption would also change
// which parameter the row edits.
QorParameterDialogRow Points(int32_t id, const char* name, int32_t glider) {
    return Edit(id, name, name, glider, 0.1, 1.0);
}
// Angles pass 0.1 where lengths pass 0.01, and leave out the extra 1.0 given for counts.
QorParameterDialogRow Angle(int32_t id, const char* label, const char* name, int32_t glider) {
    return Edit(id, label, name, glider, 0.1);
}
// Builds a sweep box from four ids and two parameter names, which must all be present and in this
// order: start edit, start glider, end edit, end glider; then start name, end name. For the
// torus's minor sweep, {2207, 2186, 2208, 1786} pairs edit 2207 with glider 2186 and edit 2208
// with glider 1786.
Rows Sweep(const char* title, int32_t check, const char* enable, std::initializer_list<int32_t> ids,
           std::initializer_list<const char*> names) {
    // An initializer_list has no index operator, so the entries are reached through pointers to
    // its first element. Its array lasts until the call has finished, by which time the rows are
    // built.
    const int32_t* i = ids.begin();
    const char* const* n = names.begin();
    return {Group(title), Check(check, "Enable", enable), Angle(i[0], "Start Angle", n[0], i[1]),
            Angle(i[2], "End Angle", n[1], i[3]), EndGroup()};
}
// The single sweep that cone, cylinder and sphere have in common.
Rows Sweep() {
    return Sweep("Sweep", 1245, "Enable Sweep", {1005, 1558, 1006, 1559}, {"Start Sweep Angle", "End Sweep Angle"});
}
// The two edits and two gliders of Sweep() above, to be kept in step with its ids. The check box
// 1245 is not in the list, since it is the switch itself. The vector must stay above the
// templates: objects in one source file are initialized in order of definition, and the templates
// copy it.
const std::vector<int32_t> kSweepControls{1005, 1006, 1558, 1559};

using Plane = QorModifierCtrNURBSPlane;
using Cube = QorModifierCtrNURBSCube;
using Cone = QorModifierCtrNURBSCone;
using Cylinder = QorModifierCtrNURBSCylinder;
using Sphere = QorModifierCtrNURBSSphere;
using Torus = QorModifierCtrNURBSTorus;

} // namespace

// Ids 1463, 1464 and 1449 belong to steppers here but to buttons in the loft and morph dialogs, so
// code handling an id must know which dialog it is in.
const QorParameterDialogTemplate kPlane{"CQorEditModifierCtrNURBSPlane",
                                        "QorModifierCtrNURBSPlane",
                                        304,
                                        "NURBS Plane Constructor",
                                        {Length(1006, "Width", "Width", 1569), Length(1165, "Depth", "Depth", 1548),
                                         Points(2119, "Width Control Points", 2121),
                                         Points(2120, "Depth Control Points", 2122),
                                         Stepper(2123, "Width Degree", 2125, 1463, kInt<Plane, &Plane::widthDegree>),
                                         Stepper(2124, "Depth Degree", 1464, 1449, kInt<Plane, &Plane::depthDegree>)}};

// Each of the three directions has its own count and degree, and each of the six faces is switched
// by its own parameter.
const QorParameterDialogTemplate kCube{
    "CQorEditModifierCtrNURBSCube",
    "QorModifierCtrNURBSCube",
    310,
    "NURBS Cube Constructor",
    {Length(1006, "Cube Width", "Width", 1569), Length(1240, "Cube Height", "Height", 1568),
     Length(1165, "Cube Depth", "Depth", 1548), Points(2119, "Width Control Points", 2121),
     Points(2173, "Height Control Points", 2175), Points(2120, "Depth Control Points", 2122),
     Stepper(2123, "Width Degree", 2125, 1463, kInt<Cube, &Cube::widthDegree>),
     Stepper(2177, "Height Degree", 2180, 2181, kInt<Cube, &Cube::heightDegree>),
     Stepper(2124, "Depth Degree", 1464, 1449, kInt<Cube, &Cube::depthDegree>),
     Check(1236, "Create Top Surface", "Surface Top"), Check(1237, "Create Bottom Surface", "Surface Bottom"),
     Check(1721, "Create Left Surface", "Surface Left"), Check(1722, "Create Right Surface", "Surface Right"),
     Check(1278, "Create Front Surface", "Surface Front"), Check(1279, "Create Back Surface", "Surface Back")}};

// The empty braces fill the template member that stands between the rows and the sweep switch;
// without them the following arguments would land in the wrong members. After them come the
// parameter that switches the sweep and the controls that depend on it.
const QorParameterDialogTemplate kCone{
    "CQorEditModifierCtrNURBSCone",
    "QorModifierCtrNURBSCone",
    308,
    "NURBS Cone Constructor",
    Join({{Length(2183, "Cone Top Radius", "Top Radius", 2185),
           Length(2184, "Cone Bottom Radius", "Bottom Radius", 2182), Length(1240, "Cone Height", "Height", 1568),
           Points(2172, "Radius Control Points", 2174), Points(2173, "Height Control Points", 2175),
           Stepper(2176, "Radius Degree", 2178, 2179, kInt<Cone, &Cone::radiusDegree>),
           Stepper(2177, "Height Degree", 2180, 2181, kInt<Cone, &Cone::heightDegree>)},
          Sweep()}),
    {},
    "Enable Sweep",
    kSweepControls};

// Uses the cone's ids for the radius and height counts and degrees, but binds the degrees to the
// cylinder's own members.
const QorParameterDialogTemplate kCylinder{
    "CQorEditModifierCtrNURBSCylinder",
    "QorModifierCtrNURBSCylinder",
    307,
    "NURBS Cylinder Constructor",
    Join({{Length(1238, "Cylinder Radius", "Radius", 1512), Length(1240, "Cylinder Height", "Height", 1568),
           Points(2172, "Radius Control Points", 2174), Points(2173, "Height Control Points", 2175),
           Stepper(2176, "Radius Degree", 2178, 2179, kInt<Cylinder, &Cylinder::radiusDegree>),
           Stepper(2177, "Height Degree", 2180, 2181, kInt<Cylinder, &Cylinder::heightDegree>)},
          Sweep()}),
    {},
    "Enable Sweep",
    kSweepControls};

// Its two directions are vertical and horizontal, each with a control-point count and a degree.
const QorParameterDialogTemplate kSphere{
    "CQorEditModifierCtrNURBSSphere",
    "QorModifierCtrNURBSSphere",
    306,
    "NURBS Sphere Constructor",
    Join({{Length(1238, "Sphere Radius", "Radius", 1512), Points(2167, "Vertical Control Points", 2169),
           Points(2168, "Horizontal Control Points", 2170),
           Stepper(2161, "Vertical Degree", 2163, 2164, kInt<Sphere, &Sphere::verticalDegree>),
           Stepper(2162, "Horizontal Degree", 2165, 2166, kInt<Sphere, &Sphere::horizontalDegree>)},
          Sweep()}),
    {},
    "Enable Sweep",
    kSweepControls};

// The list ends after the rows because the template's switch is a single parameter name, and this
// dialog has two independent ones. The ids given to the two Sweep calls are the same sets as
// kTorusMajorSweep and kTorusMinorSweep, so both places must change together.
const QorParameterDialogTemplate kTorus{
    "CQorEditModifierCtrNURBSTorus", "QorModifierCtrNURBSTorus", 309, "NURBS Torus Constructor",
    Join({{Length(2187, "Torus Major Radius", "Major Radius", 2188),
           Length(2189, "Torus Minor Radius", "Minor Radius", 2190), Points(2191, "Major Control Points", 2193),
           Points(2192, "Minor Control Points", 2194),
           Stepper(2195, "Major Radius Degree", 2197, 2198, kInt<Torus, &Torus::majorDegree>),
           Stepper(2196, "Minor Radius Degree", 2199, 2200, kInt<Torus, &Torus::minorDegree>)},
          Sweep("Major Radius Sweep", 2201, "Major Sweep Enable", {2202, 2203, 2204, 2205},
                {"Major Sweep Start Angle", "Major Sweep End Angle"}),
          Sweep("Minor Radius Sweep", 2206, "Minor Sweep Enable", {2207, 2186, 2208, 1786},
                {"Minor Sweep Start Angle", "Minor Sweep End Angle"})})};

// A single text row: the dialog offers no parameter to edit.
const QorParameterDialogTemplate kTeapot{"CQorEditModifierCtrNURBSTeapot",
                                         "QorModifierCtrNURBSTeapot",
                                         311,
                                         "NURBS Teapot Constructor",
                                         {Text("\"Enjoy some tea!\"")}};

} // namespace QorNURBSDialogTemplates
