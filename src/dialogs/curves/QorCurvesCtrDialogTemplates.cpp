/*
 * Describes five dialogs as data: each constant holds a class name, a template id and the rows
 * from top to bottom. Rows reach their values through function pointers made from F, so the tables
 * hold no object and can serve several dialogs at once. An id such as 1238 recurs between tables
 * and has a meaning only together with its dialog. The rows sit in vectors filled at program
 * start, so static initialisers elsewhere must not read them.
 */
#include "dialogs/curves/QorCurvesCtrDialogTemplates.h"

#include "scene/QorCurvesCtrShapes.h"
#include "scene/QorCurvesCtrText.h"

namespace QorCurvesCtrDialogTemplates {

namespace {

using namespace QorCurvesCtrDialogRows;

// The field of the constructor the dialog is made for; the factory pairs each dialog with its kind.
template <typename Ctr, typename Value, Value Ctr::*Member> Value* F(QorCurvesCtr& constructor) {
    // The cast is unchecked: an object of another kind would be undefined behaviour. The pointer
    // is good only while the constructor lives.
    return &(static_cast<Ctr&>(constructor).*Member);
}

// kHalveDouble doubles only below 5000, so its "+" stays under this bound: 4999 becomes 9998.
constexpr double kFar = 10000.0;

} // namespace

const QorCurvesCtrDialogTemplate kCircle{
    "CQorEditCurvesCtrCircle",
    298,
    {Double(1238, "Circle Radius", &F<QorCurvesCtrCircle, double, &QorCurvesCtrCircle::radius>, 0.0, kFar, 2072,
            2073, Row::kHalveDouble)}};

// The percentage rows keep their step limits one step inside the typed range: 94 is refused a "+",
// and anything below it stays under 99. Teeth Height may be negative, so it takes the rule that
// halves at either sign: -8 becomes -4.
const QorCurvesCtrDialogTemplate kGear{
    "CQorEditCurvesCtrGear",
    300,
    {Int(2086, "Teeths Count", &F<QorCurvesCtrGear, int32_t, &QorCurvesCtrGear::teethCount>, 3, 128, 2089, 2090, 3,
         128),
     Double(1238, "Wheel Radius", &F<QorCurvesCtrGear, double, &QorCurvesCtrGear::wheelRadius>, 0.0, kFar, 2072, 2073,
            Row::kHalveDouble),
     Double(1240, "Teeth Height", &F<QorCurvesCtrGear, double, &QorCurvesCtrGear::teethHeight>, -kFar, kFar, 2081,
            1449, Row::kHalveAlways),
     Double(1006, "Teeth Width %", &F<QorCurvesCtrGear, double, &QorCurvesCtrGear::teethWidth>, 5, 95, 1463, 1464,
            Row::kAdd, 5, 10, 90),
     Double(2087, "Top Thickness %", &F<QorCurvesCtrGear, double, &QorCurvesCtrGear::topThickness>, 1, 99, 2091, 2092,
            Row::kAdd, 5, 6, 94),
     Double(2088, "Mid Thickness %", &F<QorCurvesCtrGear, double, &QorCurvesCtrGear::midThickness>, 1, 99, 1002, 2093,
            Row::kAdd, 5, 6, 94)}};

const QorCurvesCtrDialogTemplate kNGon{
    "CQorEditCurvesCtrNGon",
    297,
    {Int(2069, "Sides", &F<QorCurvesCtrNGon, int32_t, &QorCurvesCtrNGon::sides>, 3, 128, 1002, 2071, 3, 128),
     Double(2070, "Edge Length", &F<QorCurvesCtrNGon, double, &QorCurvesCtrNGon::edgeLength>, 0.0, kFar, 1463, 1464,
            Row::kHalveDouble)}};

// The three radio rows must stay adjacent, since a run of them forms one group; all three share
// the axis field.
const QorCurvesCtrDialogTemplate kSpiral{
    "CQorEditCurvesCtrSpiral",
    299,
    {Group("Axis"), Radio(1490, "X", 0, &F<QorCurvesCtrSpiral, int32_t, &QorCurvesCtrSpiral::axis>),
     Radio(1491, "Y", 1, &F<QorCurvesCtrSpiral, int32_t, &QorCurvesCtrSpiral::axis>),
     Radio(1492, "Z", 2, &F<QorCurvesCtrSpiral, int32_t, &QorCurvesCtrSpiral::axis>), EndGroup(),
     Int(2075, "Curve Segments", &F<QorCurvesCtrSpiral, int32_t, &QorCurvesCtrSpiral::curveSegments>, 1, 1024, 2077,
         2078, 1, 1024),
     Double(1238, "Spiral Radius", &F<QorCurvesCtrSpiral, double, &QorCurvesCtrSpiral::spiralRadius>, 0.0, kFar, 2072,
            2073, Row::kHalveDouble),
     Double(2076, "Degree Span", &F<QorCurvesCtrSpiral, double, &QorCurvesCtrSpiral::degreeSpan>, 0.0, 36000.0, 2079,
            2080, Row::kAdd, 90, 90, 36000),
     Double(1240, "Height", &F<QorCurvesCtrSpiral, double, &QorCurvesCtrSpiral::height>, -kFar, kFar, 2081, 1449,
            Row::kHalveAlways)}};

// Text and Face rows carry ids but no accessor, unlike the numbers below them.
const QorCurvesCtrDialogTemplate kText{
    "CQorEditCurvesCtrText",
    301,
    {Group("Text"), Text(1005), EndGroup(), Group("Font"), Face(2094, 1002), EndGroup(),
     Double(1273, "Kerning", &F<QorCurvesCtrText, double, &QorCurvesCtrText::kerning>, 0.0, 10.0, 2095, 2096,
            Row::kAdd, 0.1, 0.1, 9.9),
     Double(1274, "Tilt (Degrees)", &F<QorCurvesCtrText, double, &QorCurvesCtrText::tilt>, 0.0, 90.0, 2097, 2098,
            Row::kAdd, 1, 1, 89)}};

} // namespace QorCurvesCtrDialogTemplates
