/*
 * Describes eight constructor dialogs as tables of rows that tie control ids to captions and to
 * parameter names or constructor members. Small functions return the runs of rows that several
 * dialogs share, and each template joins these with its own rows in the order listed. They are
 * function templates where the same rows must reach a member of different constructor classes. The
 * sample rows take their ids from the lists in the header, while the other ids are written out
 * here and have to agree with the header's switching lists by hand.
 */
#include "dialogs/constructors/QorSweepDialogTemplates.h"

#include "constructors/QorModifierCtrBevelNURBS.h"
#include "constructors/QorModifierCtrBevelPoly.h"
#include "constructors/QorModifierCtrCookiePoly.h"
#include "constructors/QorModifierCtrExtrudeNURBS.h"
#include "constructors/QorModifierCtrExtrudePoly.h"
#include "constructors/QorModifierCtrLatheNURBS.h"
#include "constructors/QorModifierCtrLathePoly.h"
#include "constructors/QorModifierCtrPlanarPoly.h"
#include "core/QorString.h"
#include "dialogs/constructors/QorConstructorDialogFields.h"

#include <string>

namespace QorSweepDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using QorConstructorDialogFields::kInt;
using QorConstructorDialogFields::kSamplingMode;
using Rows = std::vector<QorParameterDialogRow>;
using Field = QorParameterDialogField;

// Shared by the segment and sample rows: the glider moves 0.1 per pixel, so a 30-pixel drag adds
// 3. The extra 1.0 is passed for these whole-number parameters only; fractional rows call Edit
// directly without it.
QorParameterDialogRow Count(int32_t id, const char* label, const char* name, int32_t glider) {
    return Edit(id, label, name, glider, 0.1, 1.0);
}

// One source: its list, pick button, parameterization radios and sample rows.
Rows Source(const char* title, int32_t list, int32_t pick, const char* pickLabel, int32_t uniform, int32_t inBetween,
            const char* secondMode, const Field& mode, const std::vector<int32_t>& uniformRow,
            const std::vector<int32_t>& inBetweenRow, const char* uniformName, const char* inBetweenName) {
    // Each sample row is read as label, edit, glider and indexed without a check, so it needs
    // three entries: {2048, 2044, 2046} gives edit 2044 with glider 2046, and Labelled adds label
    // 2048. Both radios share one mode field, with 0 for uniform and 1 for the second choice,
    // whichever caption secondMode gives it.
    return {Group(title),
            SourceList(list, "Curve"),
            Button(pick, pickLabel),
            Text("Parameterization"),
            Radio(uniform, "Uniform", 0, mode),
            Radio(inBetween, secondMode, 1, mode),
            Labelled(Count(uniformRow[1], "Uniform Samples", uniformName, uniformRow[2]), uniformRow[0]),
            Labelled(Count(inBetweenRow[1], "In-Between Samples", inBetweenName, inBetweenRow[2]), inBetweenRow[0]),
            EndGroup()};
}
// The dialogs with a single source share these ids, so the same two sample rows serve them all.
// The extrudes show two sources at once and need two separate sets of ids, which is why they call
// Source themselves.
Rows CurveSource() {
    return Source("Source Curve", 1460, 1002, "Pick...", 2041, 2042, "Edit Points", kSamplingMode<0>, kUniformRow,
                  kInBetweenRow, "Uniform Samples", "In-Between Samples");
}

// A template because the axis is a member of each lathe class, reached through kInt; X, Y and Z
// stand for 0, 1 and 2. The segment count binds by name and needs no class.
template <typename Lathe> Rows LatheTop() {
    return Join({CurveSource(),
                 {Group("Axis"), Radio(1490, "X", 0, kInt<Lathe, &Lathe::axis>),
                  Radio(1491, "Y", 1, kInt<Lathe, &Lathe::axis>), Radio(1492, "Z", 2, kInt<Lathe, &Lathe::axis>),
                  EndGroup(), Count(1990, "Sweep Segments", "Sweep Segments", 1992)}});
}
// Kept apart from LatheTop because the cap rows, and the degree rows of the NURBS lathe, go
// between the two. The edits and gliders here are the four ids of kLatheSweep; box 1245 is not in
// that list, so switching the list leaves the box itself alone.
Rows LatheSweep() {
    return {Group("Sweep"), Check(1245, "Enable", "Enable Sweep"),
            Edit(1005, "Start Angle", "Start Sweep Angle", 1558, 0.1),
            Edit(1006, "End Angle", "End Sweep Angle", 1559, 0.1), EndGroup()};
}

// The profile uses sampling mode 0 and the path sampling mode 1, so each source keeps its own
// parameterization. Their captions match, but ids and parameter names differ throughout.
template <typename Extrude> Rows ExtrudeTop() {
    // Three independent choices, each numbered from 0. The radios below pass the value explicitly
    // because the ids do not follow it: for the style, 1881 stands for 1 and 2002 for 2.
    const Field& style = kInt<Extrude, &Extrude::style>;
    const Field& direction = kInt<Extrude, &Extrude::direction>;
    const Field& up = kInt<Extrude, &Extrude::up>;
    // Several ids here are repeated in the header's switching lists: the path's list and pick
    // button in kExtrudePath, the direction, distance and segment controls in kExtrudeDistance,
    // the up radios in kExtrudeTangent. An id changed in one place must change in the other, or
    // the style switches the wrong controls.
    return Join(
        {Source("Source Profile Curve", 2006, 2007, "Pick...", 2049, 2050, "Chord Length", kSamplingMode<0>,
                kProfileUniformRow, kProfileInBetweenRow, "Profile Uniform Samples", "Profile In-Between Samples"),
         Source("Source Path Curve (Optional)", 2001, 2008, "Pick", 2057, 2058, "Chord Length", kSamplingMode<1>,
                kPathUniformRow, kPathInBetweenRow, "Path Uniform Samples", "Path In-Between Samples"),
         {Group("Style"),
          Radio(1880, "Distance Path", 0, style),
          Radio(1881, "Path Curve - Constant", 1, style),
          Radio(2002, "Path Curve - Tangent", 2, style),
          EndGroup(),
          Group("Distance Style Parameters"),
          Text("Direction"),
          Radio(2003, "Normal", 0, direction),
          Radio(2009, "X", 1, direction),
          Radio(2010, "Y", 2, direction),
          Radio(2011, "Z", 3, direction),
          Edit(2014, "Extrude Distance", "Extrude Distance", 2004, 0.1),
          Count(2066, "Extrude Segments", "Extrude Segments", 2065),
          EndGroup(),
          Group("Tangent Curve Style Parameters"),
          Radio(2085, "Auto", 0, up),
          Radio(2082, "X Up", 1, up),
          Radio(2083, "Y Up", 2, up),
          Radio(2084, "Z Up", 3, up),
          EndGroup(),
          Edit(1249, "Twist (Rotation)", "Twist", 1555, 1.0),
          Edit(2015, "Scale", "Scale", 2005, 0.01)}});
}

// The cap-edge and surface-position radios of the bevels and the cookie-cutter.
template <typename Constructor, int32_t Constructor::*Shape> Rows CapEdges() {
    // The member is a template argument because the bevels keep the shape in profileShape and the
    // cookie-cutter in bevelStyle. Ids 1880 and 1881 also serve as style radios in the extrudes,
    // so an id has a meaning only within its own dialog.
    const Field& shape = kInt<Constructor, Shape>;
    return {Group("Cap Edges"), Radio(1880, "Straight", 0, shape), Radio(2026, "Convex", 1, shape),
            Radio(1881, "Concave", 2, shape), EndGroup()};
}
// Used by the two bevels; the cookie-cutter has separate boxes for its top and bottom surfaces
// instead.
template <typename Bevel> Rows SurfacePosition() {
    const Field& position = kInt<Bevel, &Bevel::surfacePosition>;
    return {Group("Surface Position"), Radio(2038, "Center", 0, position), Radio(2039, "On Top", 1, position),
            Radio(2040, "On Bottom", 2, position), EndGroup()};
}
// Plain rows suffice for both bevels since they bind by parameter name. The cookie-cutter repeats
// the ids with rows of its own because its names differ: 2033 binds "Extrude Segments" here and
// "Bevel Extrude Segments" there.
Rows BevelRows() {
    return {Count(2033, "Extrude Segments", "Extrude Segments", 2037),
            Count(1244, "Cap Segments", "Cap Segments", 1588), Edit(2034, "Bevel Width", "Bevel Width", 1786, 0.01),
            Edit(2035, "Bevel Depth", "Bevel Depth", 2028, 0.01),
            Edit(2036, "Bevel Extrude Depth", "Bevel Extrude Depth", 2029, 0.01)};
}

using LathePoly = QorModifierCtrLathePoly;
using LatheNURBS = QorModifierCtrLatheNURBS;
using ExtrudeNURBS = QorModifierCtrExtrudeNURBS;
using BevelNURBS = QorModifierCtrBevelNURBS;
using BevelPoly = QorModifierCtrBevelPoly;
using Cookie = QorModifierCtrCookiePoly;

// Read only: the planar constructor's last build.
QorString TriangleCount(const QorModifier& object) {
    // The downcast is unchecked, so this getter may appear only in the template of the planar
    // constructor.
    return QorString(std::to_string(static_cast<const QorModifierCtrPlanarPoly&>(object).GetTriangleCount()).c_str());
}
const QorParameterDialogText kTriangleCount{&TriangleCount, nullptr};

} // namespace

// The polygonal lathe adds a weld box to the caps, which the NURBS one does not have.
const QorParameterDialogTemplate kLathePoly{
    "CQorEditModifierCtrLathePoly", "QorModifierCtrLathePoly", 292, "Polygonal Lathe Constructor",
    Join({LatheTop<LathePoly>(),
          {Check(2019, "Cap Top", "Cap Top"), Check(2020, "Cap Bottom", "Cap Bottom"),
           Check(1721, "Weld Seams", "Weld Seams"), Check(1406, "Flip Normals", "Flip Normals")},
          LatheSweep()})};

// The degrees bind to members through kInt, not by parameter name, and each stepper takes two more
// ids beside its own.
const QorParameterDialogTemplate kLatheNURBS{
    "CQorEditModifierCtrLatheNURBS", "QorModifierCtrLatheNURBS", 312, "NURBS Lathe Constructor",
    Join({LatheTop<LatheNURBS>(),
          {Stepper(2219, "Profile Degree", 2221, 2222, kInt<LatheNURBS, &LatheNURBS::profileDegree>),
           Stepper(2220, "Sweep Degree", 2223, 2224, kInt<LatheNURBS, &LatheNURBS::sweepDegree>),
           Check(2019, "Cap Top", "Cap Top"), Check(2020, "Cap Bottom", "Cap Bottom"),
           Check(1406, "Flip Normals", "Flip Normals")},
          LatheSweep()})};

// Both extrudes share everything down to the scale row; only the closing rows differ.
const QorParameterDialogTemplate kExtrudePoly{
    "CQorEditModifierCtrExtrudePoly", "QorModifierCtrExtrudePoly", 294, "Polygonal Extrude Constructor",
    Join({ExtrudeTop<QorModifierCtrExtrudePoly>(),
          {Check(2018, "Always Use Center Pivot", "Always Use Center Pivot"), Check(1721, "Weld Seams", "Weld Seams"),
           Check(1406, "Flip Normals", "Flip Normals")}})};

// The extrude degree uses its own ids, 2225 to 2227, apart from the lathe's sweep degree, while
// the profile degree has the same ids in the NURBS dialogs.
const QorParameterDialogTemplate kExtrudeNURBS{
    "CQorEditModifierCtrExtrudeNURBS", "QorModifierCtrExtrudeNURBS", 314, "NURBS Extrude Constructor",
    Join({ExtrudeTop<ExtrudeNURBS>(),
          {Stepper(2219, "Profile Degree", 2221, 2222, kInt<ExtrudeNURBS, &ExtrudeNURBS::profileDegree>),
           Stepper(2225, "Extrude Degree", 2226, 2227, kInt<ExtrudeNURBS, &ExtrudeNURBS::extrudeDegree>),
           Check(1406, "Flip Normals", "Flip Normals"),
           Check(2018, "Always Use Center Pivot", "Always Use Center Pivot")}})};

// The shared bevel rows come first, then the degrees that only the NURBS form has.
const QorParameterDialogTemplate kBevelNURBS{
    "CQorEditModifierCtrBevelNURBS", "QorModifierCtrBevelNURBS", 313, "NURBS Bevel Constructor",
    Join({CurveSource(),
          BevelRows(),
          {Stepper(2219, "Profile Degree", 2221, 2222, kInt<BevelNURBS, &BevelNURBS::profileDegree>),
           Stepper(2225, "Extrude Degree", 2226, 2227, kInt<BevelNURBS, &BevelNURBS::extrudeDegree>),
           Check(2030, "Top Side", "Top Side"), Check(2031, "Bottom Side", "Bottom Side"),
           Check(1406, "Flip Normals", "Flip Normals")},
          CapEdges<BevelNURBS, &BevelNURBS::profileShape>(),
          SurfacePosition<BevelNURBS>()})};

// Same frame as the NURBS bevel, with a weld box in place of the degree steppers.
const QorParameterDialogTemplate kBevelPoly{
    "CQorEditModifierCtrBevelPoly", "QorModifierCtrBevelPoly", 296, "Polygonal Bevel Constructor",
    Join({CurveSource(),
          BevelRows(),
          {Check(2030, "Top Side", "Top Side"), Check(2031, "Bottom Side", "Bottom Side"),
           Check(1721, "Weld Seams", "Weld Seams"), Check(1406, "Flip Normals", "Flip Normals")},
          CapEdges<BevelPoly, &BevelPoly::profileShape>(),
          SurfacePosition<BevelPoly>()})};

// Captions and bound names differ in many rows: "Width" shows "Bevel Width", and "Flip All
// Normals" shows "Flip Normals". A caption can be reworded freely, but the name after it selects
// the parameter.
const QorParameterDialogTemplate kCookiePoly{
    "CQorEditModifierCtrCookiePoly", "QorModifierCtrCookiePoly", 302, "Polygonal Cookie-Cutter Constructor",
    Join({CurveSource(),
          {Group("Bevel Parameters"), Count(2033, "Extrude Segments", "Bevel Extrude Segments", 2037),
           Count(1244, "Cap Segments", "Bevel Cap Segments", 1588), Edit(2034, "Width", "Bevel Width", 1786, 0.01),
           Edit(2035, "Depth", "Bevel Depth", 2028, 0.01),
           Edit(2036, "Extrude Depth", "Bevel Extrude Depth", 2029, 0.01), EndGroup()},
          CapEdges<Cookie, &Cookie::bevelStyle>(),
          {Group("Planar Segment Tessellator"), Check(2118, "Use Segment Tessellator", "Planar Segment Tessellator"),
           Check(2000, "Optimize Surfaces", "Planar Optimize Surface"),
           Count(1999, "Span Segments", "Planar Span Segments", 1998), EndGroup(),
           Check(2099, "Top Surface", "Top Surface"), Check(2100, "Bottom Surface", "Bottom Surface"),
           Check(1721, "Weld Seams", "Weld Seams"), Check(2101, "Flip Planar Surfaces Normals", "Planar Flip Normals"),
           Check(1406, "Flip All Normals", "Flip Normals")}})};

// The tessellator controls have the cookie-cutter's ids, so kCookieTessellator fits both dialogs,
// though here the names lack the "Planar" prefix. Box 2118 stays outside that list.
const QorParameterDialogTemplate kPlanarPoly{
    "CQorEditModifierCtrPlanarPoly", "QorModifierCtrPlanarPoly", 293, "Polygonal Planar Constructor",
    Join({CurveSource(),
          {Group("Segment Tessellator"), Check(2118, "Use Segment Tessellator", "Segment Tessellator"),
           Check(2000, "Optimize Surface", "Optimize Surface"), Count(1999, "Span Segments", "Span Segments", 1998),
           EndGroup(), TextField(1007, "Triangle Count", kTriangleCount), Check(1406, "Flip Normals", "Flip Normals")}})};

} // namespace QorSweepDialogTemplates
