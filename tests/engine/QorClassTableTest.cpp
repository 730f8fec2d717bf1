/*
 * Checks the start-up registration of descriptors by filling fresh registries through
 * QorClassTable::RegisterAll in each test and comparing them, index by index, with tables written
 * out here. The tables fix captions, numbers and positions together, so a renamed, renumbered or
 * reordered registration fails at its own row. Where a descriptor can create an object, the tests
 * also make one and check that it matches its row. Lookups are compared by pointer with the
 * descriptor at the expected index, which shows that a search finds that very row and not an
 * equal-looking one.
 */
#include "engine/QorClassTable.h"
#include "scenetools/QorSurfaceTool.h"
#include "scene/QorConstrain.h"
#include "scene/QorCurvesCtr.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierRegistry.h"
#include "textures/QorTextureRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// The five registries, filled as the engine fills them at start-up.
struct Registries {
    QorConstrainDescriptorList constraints;
    QorModifierRegistry modifiers;
    QorTextureRegistry textures;
    QorCurveConstructorDescriptorList curveConstructors;
    QorSurfaceToolDescriptorList surfaceTools;

    // Each test constructs its own set, so the expected counts and indexes do not depend on what
    // another test registered.
    Registries() { QorClassTable::RegisterAll(constraints, modifiers, textures, curveConstructors, surfaceTools); }
};

// A caption with the number expected beside it. The number is a class id for modifiers, a type id
// for constraints and a category for surface tools, so it is unique in some tables and repeated in
// others.
struct NumberedRow {
    const char* name;
    int32_t number;
};

// A row's position is its expected registration index, so the rows must not be sorted by number.
// For example 0x154 stands between 0x150 and 0x152, and the four constructors 0x180, 0x181, 0x182
// and 0x131 come last, after the modifier 0x20D.
const NumberedRow kModifierRows[QorClassTable::kModifierCount] = {
    {"Plane Constructor", 0x100},
    {"Cube Constructor", 0x101},
    {"Cone Constructor", 0x102},
    {"Cylinder Constructor", 0x103},
    {"Sphere Constructor", 0x104},
    {"Torus Constructor", 0x105},
    {"Teapot Constructor", 0x106},
    {"Polygonal Lathe (Revolve) Constructor", 0x110},
    {"Polygonal Planar Constructor", 0x111},
    {"Polygonal Extrude Constructor", 0x112},
    {"Polygonal Loft Constructor", 0x113},
    {"Polygonal Bevel Constructor", 0x114},
    {"Polygonal Birail Constructor", 0x115},
    {"Polygonal Cookie-Cutter Constructor", 0x116},
    {"Text Constructor", 0x130},
    {"NURBS Plane Constructor", 0x140},
    {"NURBS Cube Constructor", 0x141},
    {"NURBS Cone Constructor", 0x142},
    {"NURBS Cylinder Constructor", 0x143},
    {"NURBS Sphere Constructor", 0x144},
    {"NURBS Torus Constructor", 0x145},
    {"NURBS Teapot Constructor", 0x146},
    {"NURBS Lathe (Revolve) Constructor", 0x150},
    {"NURBS Bevel Constructor", 0x154},
    {"NURBS Extrude Constructor", 0x152},
    {"NURBS Loft Constructor", 0x153},
    {"NURBS Birail Constructor", 0x155},
    {"Light Constructor", 0x1A0},
    {"Camera Constructor", 0x1B0},
    {"Editable Resource Constructor", 0x1C0},
    {"Curves Constructor", 0x1D0},
    {"Morph Object Constructor", 0x1E0},
    {"Morph Curves Constructor", 0x1E1},
    {"Boolean Constructor", 0x1E2},
    {"XForm", 0x200},
    {"Bend", 0x201},
    {"Twist", 0x202},
    {"Taper", 0x203},
    {"Skew", 0x204},
    {"Mirror", 0x205},
    {"Stretch", 0x206},
    {"Squeeze", 0x207},
    {"Tessellate", 0x208},
    {"Mapping (Projected Textures)", 0x209},
    {"Subdivide (Smooth)", 0x20A},
    {"Tessellate NURBS", 0x20B},
    {"Noise", 0x20C},
    {"Displacement", 0x20D},
    {"Uniform Sphere Constructor", 0x180},
    {"Quadric Constructor", 0x181},
    {"Algebraic Torus Constructor", 0x182},
    {"Height Field Constructor", 0x131},
};

TEST(QorClassTableTest, ModifiersInRegistrationOrderWithTheirNumbers) {
    Registries r;
    // A wrong count stops the test here, before the loop pairs rows with descriptors that do not
    // belong to them.
    ASSERT_EQ(r.modifiers.GetCount(), 52);
    int constructors = 0;
    std::set<int32_t> numbers;
    for (int i = 0; i < 52; ++i) {
        SCOPED_TRACE(kModifierRows[i].name);
        const QorModifierDescriptor* d = r.modifiers.GetAt(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetName().ToStdString(), kModifierRows[i].name);
        EXPECT_EQ(d->GetClassId(), kModifierRows[i].number);
        // The class id alone decides the kind: 0x1E2 (Boolean) lies below 0x200 and is a
        // constructor, 0x200 (XForm) is the first that is not.
        EXPECT_EQ(d->IsConstructor(), kModifierRows[i].number < 0x200);
        // The chunk tag is derived from the class id, so the cube's 0x101 gives 0x6101. Changing a
        // class id therefore changes the tag too.
        EXPECT_EQ(d->GetChunkTag(), 0x6000 + kModifierRows[i].number);
        EXPECT_TRUE(d->IsAvailable());
        EXPECT_TRUE(d->Accepts(0));
        EXPECT_EQ(d->GetVersion(), 1);
        // The modifier classes that are part of the program so far make a modifier of their row;
        // the others answer null.
        QorModifier* made = d->Create(nullptr, 0);
        const std::set<int32_t> built = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x110, 0x111, 0x112, 0x116,
                                         0x131, 0x150, 0x152, 0x140, 0x141, 0x142, 0x143, 0x144, 0x145, 0x146, 0x180,
                                         0x181, 0x182, 0x1A0, 0x1B0, 0x1C0, 0x1D0, 0x1E2, 0x200, 0x201, 0x202, 0x203,
                                         0x204, 0x205, 0x206, 0x207, 0x208, 0x209, 0x20A, 0x20B, 0x20C, 0x20D, 0x130};
        // The lofts, bevels, birails and morphs.
        const std::set<int32_t> sourced = {0x113, 0x114, 0x115, 0x153, 0x154, 0x155, 0x1E0, 0x1E1};
        // Asserted rather than expected, since a row that should build but answers null has
        // nothing more to check.
        if (built.count(kModifierRows[i].number) != 0 || sourced.count(kModifierRows[i].number) != 0) {
            ASSERT_NE(made, nullptr);
        } else {
            EXPECT_EQ(made, nullptr);
        }
        if (made != nullptr) {
            EXPECT_EQ(made->GetName().ToStdString(), kModifierRows[i].name);
            // The modifier must point back to the descriptor that made it, not to a copy.
            EXPECT_EQ(made->GetDescriptor(), d);
            // The modifier was created without a stack, so the test gives it up itself, through
            // its reference count and not with delete.
            made->AddRef();
            made->Release();
        }
        // If an earlier row had the same class id, a search from the front would answer that row's
        // descriptor and the pointers would differ.
        EXPECT_EQ(r.modifiers.FindByClassId(kModifierRows[i].number), d);
        constructors += d->IsConstructor() ? 1 : 0;
        numbers.insert(d->GetClassId());
    }
    // 34 rows from 0x100 to 0x1E2 stand at the front of the table and four more at its end, which
    // makes 38.
    EXPECT_EQ(constructors, 38);
    // The set drops duplicates, so a size of 52 means that no two modifiers share a class id.
    EXPECT_EQ(numbers.size(), 52u);
    // One past the last index and a negative index both have to answer null.
    EXPECT_EQ(r.modifiers.GetAt(52), nullptr);
    EXPECT_EQ(r.modifiers.GetAt(-1), nullptr);
}

TEST(QorClassTableTest, LookupsByNumberAndName) {
    Registries r;
    // A Boolean stack entry must reload as a Boolean, not as the morph of curves before it.
    ASSERT_NE(r.modifiers.FindByClassId(0x1E2), nullptr);
    EXPECT_EQ(r.modifiers.FindByClassId(0x1E2)->GetName().ToStdString(), "Boolean Constructor");
    // Near misses as well as extremes: 0x151 is a gap between 0x150 and 0x152, 0x20E is one past
    // the last modifier, and 0x6100 is the chunk tag of class 0x100, which must not be taken for a
    // class id.
    const int32_t unknown[] = {0, -1, 0x151, 0x20E, 0x6100, 0x7FFFFFFF};
    for (int32_t number : unknown) {
        EXPECT_EQ(r.modifiers.FindByClassId(number), nullptr) << number;
    }
    EXPECT_EQ(r.modifiers.FindByName("Subdivide (Smooth)")->GetClassId(), 0x20A);
    // Names match by exact case.
    EXPECT_EQ(r.modifiers.FindByName("subdivide (smooth)"), nullptr);
    // "Text Constructor" names both a modifier and a curve constructor; each registry finds its own.
    EXPECT_EQ(r.modifiers.FindByName("Text Constructor")->GetClassId(), 0x130);
    EXPECT_EQ(r.curveConstructors.FindByName("Text Constructor"), r.curveConstructors.GetAt(4));
}

TEST(QorClassTableTest, ConstraintsCurveConstructorsAndSurfaceTools) {
    Registries r;
    // These type ids overlap the modifiers' class ids: 0x100 is Lock XForm here and Plane
    // Constructor there. A number means something only together with its registry.
    const NumberedRow constraints[] = {{"Lock XForm", 0x100},  {"Lock Position", 0x101}, {"Curve Follow", 0x102},
                                       {"Node Offset", 0x103}, {"Node Distance", 0x104}, {"Nodes Midpoint", 0x105}};
    ASSERT_EQ(r.constraints.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const QorConstrainDescriptor* d = r.constraints.GetAt(i);
        EXPECT_EQ(d->GetName().ToStdString(), constraints[i].name);
        EXPECT_EQ(d->GetTypeId(), constraints[i].number);
        // Every kind is built: a new constraint of the kind, named after it, without a list.
        QorConstrain* made = d->Create(nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetName().ToStdString(), constraints[i].name);
        EXPECT_EQ(made->GetTypeId(), constraints[i].number);
        // A constraint outside a list has no number yet, and -1 stands for that.
        EXPECT_EQ(made->GetId(), -1);
        made->AddRef();
        made->Release();
        EXPECT_EQ(r.constraints.FindByTypeId(constraints[i].number), d);
    }
    EXPECT_EQ(r.constraints.FindByTypeId(0x106), nullptr);

    const char* curves[] = {"N-Gon Constructor", "Circle Constructor", "Spiral Constructor", "Gear Wheel Constructor",
                            "Text Constructor"};
    ASSERT_EQ(r.curveConstructors.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.curveConstructors.GetAt(i)->GetName().ToStdString(), curves[i]);
        // Curve constructors are owned by one pointer and deleted, unlike the modifiers and
        // constraints, which are released by reference count.
        std::unique_ptr<QorCurvesCtr> made(r.curveConstructors.GetAt(i)->Create());
        EXPECT_NE(made, nullptr) << curves[i];
    }

    // Neither caption nor category identifies a row: both "Attach Surface(s)" rows even agree in
    // both. Only the class name tells them apart.
    const NumberedRow tools[] = {{"Surface(s) Properties", 2}, {"Render Quality", 4},    {"Render Quality", 3},
                                 {"UVW Mapping", 2},           {"Attach Surface(s)", 1}, {"Attach Surface(s)", 1},
                                 {"Delete Surfaces", 1},       {"Detach Surfaces", 1}};
    ASSERT_EQ(r.surfaceTools.GetCount(), 8);
    std::set<std::string> classes;
    for (int i = 0; i < 8; ++i) {
        const QorSurfaceToolDescriptor* d = r.surfaceTools.GetAt(i);
        EXPECT_EQ(d->GetName().ToStdString(), tools[i].name);
        EXPECT_EQ(d->GetCategory(), tools[i].number);
        // The cast is unchecked, so it relies on each descriptor in this list being a
        // QorSurfaceToolClassRow. A descriptor of another type registered here would break it.
        const char* className = static_cast<const QorSurfaceToolClassRow*>(d)->GetClassName();
        // Every tool is built: one of the row's class, made by its descriptor.
        std::unique_ptr<QorSurfaceTool> made(d->Create(nullptr, nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetClassName(), className);
        EXPECT_EQ(made->GetDescriptor(), d);
        EXPECT_EQ(made->GetNode(), nullptr);
        classes.insert(className);
    }
    // Shared captions: a name lookup finds the first, the classes stay apart.
    EXPECT_EQ(r.surfaceTools.FindByName("Render Quality"), r.surfaceTools.GetAt(1));
    EXPECT_EQ(r.surfaceTools.FindByName("Attach Surface(s)"), r.surfaceTools.GetAt(4));
    // Eight rows carry only six different captions, yet all eight class names must differ.
    EXPECT_EQ(classes.size(), 8u);
}

TEST(QorClassTableTest, TexturesComeFromTheTextureRegistrysOwnTable) {
    Registries r;
    ASSERT_EQ(r.textures.GetCount(), 17);
    for (int i = 0; i < 17; ++i) {
        // Pointer equality: the registry has to hold the built-in descriptors themselves, in the
        // built-in table's order.
        EXPECT_EQ(r.textures.GetAt(i), QorTextureRegistry::GetBuiltInType(i));
    }
    // Registration order is not number order.
    EXPECT_EQ(r.textures.GetAt(8)->GetTypeId(), 0x108);
    EXPECT_EQ(r.textures.GetAt(9)->GetName().ToStdString(), " * Color Map");
    EXPECT_EQ(r.textures.GetAt(12)->GetName().ToStdString(), "3D Noise");
    EXPECT_EQ(r.textures.GetAt(12)->GetDimension(), 2);
}

} // namespace
