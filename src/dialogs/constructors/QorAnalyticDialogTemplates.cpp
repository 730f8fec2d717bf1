/*
 * Builds the constant descriptions of four constructor dialogs as lists of rows, each tied by name
 * to a dialog class and a constructor class. Rows such as Edit and Check give a parameter by its
 * name, while the resolution list and the quadric equation go through field objects holding a
 * getter and an optional setter. Those functions cast the QorModifier statically, so a template
 * with such rows may only be shown for an object of the class it names. In the quadric dialog the
 * type list writes to the object, and the equation rows below it only read.
 */
#include "dialogs/constructors/QorAnalyticDialogTemplates.h"

#include "constructors/QorModifierCtrHeightField.h"
#include "constructors/QorModifierCtrQuadric.h"
#include "dialogs/constructors/QorConstructorDialogFields.h"

namespace QorAnalyticDialogTemplates {

namespace {

using namespace QorParameterDialogRows;
using QorConstructorDialogFields::kInt;
using T = QorParameterDialogTemplate;
using HeightField = QorModifierCtrHeightField;
using Quadric = QorModifierCtrQuadric;

// Entry i of the resolution list is a grid of 2 << i samples a side.
const QorParameterDialogField kResolution{
    [](const QorModifier& object) { return static_cast<double>(static_cast<const HeightField&>(object).exponent - 1); },
    [](QorModifier& object, double value) {
        auto& field = static_cast<HeightField&>(object);
        // The list index arrives as a double, like every field value, and is cut to an integer
        // before it is tested.
        const auto index = static_cast<int32_t>(value);
        // An index outside the list's range leaves the object as it was, which also keeps the
        // shift below from getting a negative count.
        if (index < 0 || index >= HeightField::kMaxExponent)
            return;
        // Both members must change together, since the getter reads only the exponent. Index 3
        // stores exponent 4 and resolution 2 << 3 = 16, the "16*16" entry, and the getter then
        // returns 4 - 1 = 3.
        field.exponent = index + 1;
        field.resolution = 2 << index;
    },
    true};

// The equation is shown only; the dialog computes it.
template <double Quadric::*Member> double GetCoefficient(const QorModifier& object) {
    return static_cast<const Quadric&>(object).*Member;
}
// One field per coefficient member. The null setter is what makes the row read-only.
template <double Quadric::*Member> const QorParameterDialogField kCoefficient{&GetCoefficient<Member>, nullptr, false};
const QorParameterDialogField kYExponent{
    [](const QorModifier& object) {
        // A type outside the table shows exponent 2 instead of reading past the six entries; type
        // 3, the paraboloid, shows 1.
        const int32_t type = static_cast<const Quadric&>(object).type;
        return static_cast<double>(type >= 0 && type < 6 ? kQuadricTypes[type].yExponent : 2);
    },
    nullptr, true};

} // namespace

// Each row stands for A x^2 + B y^e + C z^2 = D, with e as the last column. The paraboloid row
// gives x^2 - y + z^2 = 0, and the cylinder's B of 0 drops y altogether. The position in this
// table is the constructor's type number, so rows may not be reordered alone.
const QuadricType kQuadricTypes[6] = {
    {"Sphere", 1.0, 1.0, 1.0, 1.0, 2},
    {"Cylinder", 1.0, 0.0, 1.0, 1.0, 0},
    {"Cone", 1.0, -1.0, 1.0, 0.0, 2},
    {"Paraboloid", 1.0, -1.0, 1.0, 0.0, 1},
    {"Single Hyperboloid", 1.0, -1.0, 1.0, 1.0, 2},
    {"Double Hyperboloid", 1.0, -1.0, 1.0, -1.0, 2},
};

// The resolution names must stay in doubling order, because only the position is passed to
// kResolution: the twelfth entry has index 11, and 2 << 11 = 4096.
const T kHeightField{"CQorEditModifierCtrHeightField",
                     "QorModifierCtrHeightField",
                     242,
                     "Height Field Constructor",
                     {Group("Source Map Texture"), SourceList(1167, "Texture"), Swatch(1013, "Preview"), EndGroup(),
                      Group("Set Resolution"),
                      List(1018, "Resolution", kResolution,
                           {"2*2", "4*4", "8*8", "16*16", "32*32", "64*64", "128*128", "256*256", "512*512",
                            "1024*1024", "2048*2048", "4096*4096"}),
                      EndGroup(), Group("Height Field Properties"), Edit(1006, "Width", "Width", 1569, 0.01),
                      Edit(1165, "Depth", "Depth", 1548, 0.01), Edit(1240, "Height", "Height", 1568, 0.01),
                      Edit(1296, "Water Level (0-1)", "Water Level", 1576, 0.01),
                      Check(1178, "Smooth Surface Normals", "Smooth"), EndGroup()}};

// The predefined type list stores its index straight into the type member, so its names must keep
// the order of kQuadricTypes.
const T kQuadric{"CQorEditModifierCtrQuadric",
                 "QorModifierCtrQuadric",
                 238,
                 "Quadric Constructor",
                 {Edit(1281, "X Radius", "Radius X", 1566, 0.01),
                  Edit(1007, "Z Radius", "Radius Z", 1567, 0.01),
                  Edit(1240, "Height", "Height", 1568, 0.01),
                  Check(1236, "Create Top Cap", "Top Cap"),
                  Check(1237, "Create Bottom Cap", "Bottom Cap"),
                  Group("Quadric Equation"),
                  List(1263, "Predefined Type", kInt<Quadric, &Quadric::type>,
                       {"Sphere", "Cylinder", "Cone", "Paraboloid", "Single Hyperboloid", "Double Hyperboloid"}),
                  Field(1266, "A (X\u00b2)", kCoefficient<&Quadric::a>),
                  Field(1005, "Y exponent", kYExponent),
                  Field(1267, "+ B (Y)", kCoefficient<&Quadric::b>),
                  Field(1006, "+ C (Z\u00b2)", kCoefficient<&Quadric::c>),
                  Field(1238, "= D", kCoefficient<&Quadric::d>),
                  EndGroup()}};

const T kSphereUniform{"CQorEditModifierCtrSphereUniform",
                       "QorModifierCtrSphereUniform",
                       239,
                       "Uniform Sphere Constructor",
                       {Edit(1238, "Radius", "Radius", 1512, 0.01)}};

// Control 1238 with glider 1512 edits "Major Radius" here but "Radius" in the uniform sphere, so
// an id has a meaning only together with its template.
const T kTorusAlgebraic{
    "CQorEditModifierCtrTorusAlgebraic",
    "QorModifierCtrTorusAlgebraic",
    240,
    "Algebraic Torus Constructor",
    {Edit(1238, "Major Radius", "Major Radius", 1512, 0.01), Edit(1007, "Minor Radius", "Minor Radius", 1552, 0.01)}};

} // namespace QorAnalyticDialogTemplates
