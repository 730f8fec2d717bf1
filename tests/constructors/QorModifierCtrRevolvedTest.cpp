/*
 * Checks the four constructors of revolved shapes, cone, cylinder, sphere and torus, with much the
 * same table-driven steps for each. A typical test creates a modifier through its descriptor, sets
 * it with script keywords, appends it to a node's stack, evaluates, and reads the surfaces: the
 * body first, then the caps that are switched on. Counts, positions, signed volumes and linked
 * vertices describe the geometry, while saved bytes serve to detect a change in the parameters.
 * The remaining tests cover chunks, undo and surface records. Modifiers that never enter a stack
 * are given back with AddRef and Release.
 */
#include "constructors/QorModifierCtrCone.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrSphere.h"
#include "constructors/QorModifierCtrTorus.h"

#include "constructors/ConstructorTestSupport.h"
#include "constructors/MeshTestSupport.h"
#include "core/ChunkTestSupport.h"

#include "core/QorControllerKey.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorModifierStackHistory.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using constructor_test::Script;
using mesh_test::AllFinite;
using mesh_test::LinkedVertexCount;
using mesh_test::Poly;
using mesh_test::SignedVolume;

using Revolved = ConstructorFixture;

// Expected size of one surface. A face is a quad on a regular row and a single triangle where a
// row closes in a point, so triangles lie between faces and 2 * faces.
struct Counts {
    int vertices, triangles, faces;
};

void ExpectCounts(QorObject* object, const std::vector<Counts>& expected, const std::string& label) {
    // An ASSERT in a helper leaves the helper and not the test that called it, so a caller's loop
    // goes on with its next case. The label is what tells the cases apart in the output.
    ASSERT_NE(object, nullptr) << label;
    ASSERT_EQ(object->GetSurfaceCount(), static_cast<int>(expected.size())) << label;
    for (size_t i = 0; i < expected.size(); ++i) {
        QorSurfacePolygonal* s = Poly(object, static_cast<int>(i));
        ASSERT_NE(s, nullptr) << label;
        EXPECT_EQ(s->GetVertexCount(), expected[i].vertices) << label << " surface " << i;
        EXPECT_EQ(s->GetTriangleCount(), expected[i].triangles) << label << " surface " << i;
        EXPECT_EQ(s->GetFaceCount(), expected[i].faces) << label << " surface " << i;
        EXPECT_TRUE(AllFinite(*s)) << label << " surface " << i;
    }
}

void ExpectNear(const QorVector& v, double x, double y, double z, const std::string& label) {
    EXPECT_NEAR(v.x, x, 1e-12) << label;
    EXPECT_NEAR(v.y, y, 1e-12) << label;
    EXPECT_NEAR(v.z, z, 1e-12) << label;
}

TEST_F(Revolved, CountsForATableOfParametersWithCountsBelowTheirMinimumRaised) {
    // Each case sets its words on a fresh node, evaluates, and lists the surfaces' counts; the
    // stored values stay as set.
    const struct {
        int32_t classId;
        // Script keywords with their values, separated by bars. An empty string leaves the
        // defaults in place.
        const char* words;
        // The body comes first, then the caps. A body row has one vertex more than it has
        // segments, because the seam is doubled: the default sphere has 19 * 19 = 361 vertices,
        // and 18 * (2 * 18 - 2) = 612 triangles since both pole rows have one triangle per column.
        // A cap has its rings plus a centre: the cylinder's with 3 rings has 3 * 18 + 1 = 55
        // vertices and 18 + 2 * 36 = 90 triangles.
        std::vector<Counts> surfaces;
    } cases[] = {
        {0x102, "", {{50, 24, 24}, {25, 24, 24}}},
        {0x102, "heightsegments 3|capsegments 2", {{100, 120, 72}, {49, 72, 48}}},
        {0x102, "cap false", {{50, 24, 24}}},
        {0x102, "radiussegments 1|heightsegments 0|capsegments -4", {{8, 3, 3}, {4, 3, 3}}},
        {0x103, "", {{38, 36, 18}, {19, 18, 18}, {19, 18, 18}}},
        {0x103, "heightsegments 3|capssegments 3", {{76, 108, 54}, {55, 90, 54}, {55, 90, 54}}},
        {0x103, "top false", {{38, 36, 18}, {19, 18, 18}}},
        {0x103, "radiussegments -3|heightsegments -1|capssegments 0|bottom false", {{8, 6, 3}, {4, 3, 3}}},
        {0x104, "", {{361, 612, 324}}},
        {0x104, "sweep true|sweepend 180", {{361, 612, 324}, {20, 18, 18}, {20, 18, 18}}},
        {0x104, "sweep true|capssegments 2", {{361, 612, 324}, {39, 54, 36}, {39, 54, 36}}},
        {0x104, "sweep true|createsurface false", {{361, 612, 324}}},
        {0x104, "createsurface true", {{361, 612, 324}}},
        {0x104, "vsegments 2|hsegments -1|sweep true|capssegments 0", {{16, 12, 9}, {5, 3, 3}, {5, 3, 3}}},
        {0x105, "", {{325, 576, 288}}},
        {0x105, "sweep true|sweepend 90", {{325, 576, 288}, {13, 12, 12}, {13, 12, 12}}},
        {0x105, "sweep true|capssegments 3", {{325, 576, 288}, {37, 60, 36}, {37, 60, 36}}},
        {0x105, "radiussegments 2|sectionsegments 0|sweep true|capssegments -1", {{16, 18, 9}, {4, 3, 3}, {4, 3, 3}}},
    };
    for (const auto& c : cases) {
        QorWorldNode* n = AddNode("Case");
        const QorModifierDescriptor* descriptor = Descriptor(c.classId);
        ASSERT_NE(descriptor, nullptr);
        QorModifier* modifier = descriptor->Create(&n->GetStack(), 0);
        ASSERT_NE(modifier, nullptr);
        std::string words = c.words;
        // Takes one command off the front per pass. At the last command find returns npos,
        // substr(0, npos) yields all that is left, and words becomes empty, which ends the loop.
        // The same loop is used in the tests below.
        while (!words.empty()) {
            const size_t bar = words.find('|');
            EXPECT_EQ(Script(*modifier, words.substr(0, bar)), 1) << words;
            words = bar == std::string::npos ? "" : words.substr(bar + 1);
        }
        // Taken after the keywords and before the build. The comparison after Evaluate shows that
        // raising a count to its minimum happens during the build and leaves the member alone: a
        // radius segment count of 1 builds 3 columns but still reads 1.
        const std::vector<uint8_t> stored = constructor_test::FieldBytes(*modifier);
        n->GetStack().Append(modifier, descriptor, -1);
        n->GetStack().Evaluate();
        const std::string label = std::to_string(c.classId) + " " + c.words;
        ExpectCounts(Output(n), c.surfaces, label);
        EXPECT_EQ(constructor_test::FieldBytes(*modifier), stored) << label;
    }
}

TEST_F(Revolved, TheFirstVertexOfEachAndItsTextureCoordinates) {
    auto* cone = Build<QorModifierCtrCone>();
    // Welding would average the normals around the apex and hide the normal that the constructor
    // gives the first column.
    cone->weldSeams = 0;
    node->GetStack().Evaluate();
    const QorPolyVertex& apex = Poly(Output(), 0)->GetVertices()[0];
    ExpectNear(apex.position, 0, 1, 0, "cone apex");
    ExpectNear(apex.normal, std::sqrt(0.5), std::sqrt(0.5), 0, "cone apex normal");
    // The first column already has u = 1/24 and not 0, so 24 steps later the seam's second column
    // stands at 25/24.
    EXPECT_FLOAT_EQ(apex.uvw[0].u, 1.0f / 24);
    EXPECT_FLOAT_EQ(apex.uvw[0].v, 0.0f);
    // u runs past 1 at the seam's second column.
    EXPECT_FLOAT_EQ(Poly(Output(), 0)->GetVertices()[24].uvw[0].u, 25.0f / 24);
    const QorPolyVertex& rim = Poly(Output(), 1)->GetVertices()[0];
    ExpectNear(rim.position, 1, -1, 0, "cone cap rim");
    EXPECT_FLOAT_EQ(rim.uvw[0].u, 1.0f);
    EXPECT_FLOAT_EQ(rim.uvw[0].v, 0.5f);
    // The cap's 24 rim vertices come first, so its centre has index 24.
    ExpectNear(Poly(Output(), 1)->GetVertices()[24].position, 0, -1, 0, "cone cap centre");

    QorWorldNode* other = AddNode("Cylinder");
    Build<QorModifierCtrCylinder>(other);
    const QorPolyVertex& base = Poly(Output(other), 0)->GetVertices()[0];
    ExpectNear(base.position, 1, -1, 0, "cylinder");
    ExpectNear(base.normal, 1, 0, 0, "cylinder normal");
    // A row has 19 vertices, so vertex 19 starts the second one. Its v is -1 while the first row
    // stands at the bottom of the side.
    EXPECT_FLOAT_EQ(Poly(Output(other), 0)->GetVertices()[19].uvw[0].v, -1.0f);
    // The top cap's v runs against z.
    const QorPolyVertex& top = Poly(Output(other), 1)->GetVertices()[3];
    EXPECT_NEAR(top.position.y, 1.0, 1e-12);
    EXPECT_FLOAT_EQ(top.uvw[0].v, static_cast<float>(0.5 - top.position.z / 2));

    other = AddNode("Sphere");
    Build<QorModifierCtrSphere>(other);
    const QorPolyVertex& pole = Poly(Output(other), 0)->GetVertices()[0];
    ExpectNear(pole.position, 0, 1, 0, "sphere pole");
    ExpectNear(pole.normal, 0, 1, 0, "sphere pole normal");
    // Both coordinates start half a segment in, at 0.5/18, where the cone starts with a whole
    // segment in u.
    EXPECT_FLOAT_EQ(pole.uvw[0].u, 0.5f / 18);
    EXPECT_FLOAT_EQ(pole.uvw[0].v, 0.5f / 18);

    other = AddNode("Torus");
    Build<QorModifierCtrTorus>(other);
    const QorPolyVertex& outer = Poly(Output(other), 0)->GetVertices()[0];
    // The outermost point lies at the sum of both radii, 1 + 0.25.
    ExpectNear(outer.position, 1.25, 0, 0, "torus");
    ExpectNear(outer.normal, 1, 0, 0, "torus normal");
    // A ring has 12 + 1 vertices, so vertex 13 is the first one of the next ring. One step along
    // the ring takes 1/24 off u, and one step around the section takes 1/12 off v, so both run
    // into negative values.
    EXPECT_FLOAT_EQ(Poly(Output(other), 0)->GetVertices()[13].uvw[0].u, -1.0f / 24);
    EXPECT_FLOAT_EQ(Poly(Output(other), 0)->GetVertices()[1].uvw[0].v, -1.0f / 12);
    const QorBoundingBox box = Output(other)->GetBoundingBox(MatrixIdentity());
    // The extremes are met exactly because 24 and 12 segments both place vertices at quarter
    // turns.
    EXPECT_NEAR(box.GetMaximum().x, 1.25, 1e-12);
    EXPECT_NEAR(box.GetMinimum().z, -1.25, 1e-12);
    EXPECT_NEAR(box.GetMaximum().y, 0.25, 1e-12);
}

TEST_F(Revolved, ClosedShapesEncloseAPositiveVolumeAndAReversedSweepFacesInward) {
    const double pi = 3.141592653589793;
    const struct {
        int32_t classId;
        const char* words;
        // The volume is signed: positive when the faces look outward, negative when they look
        // inward. The tolerance is a fraction of it and leaves room for flat segments cutting the
        // curve. The formulas use the default sizes: radius 1 and height 2 for cone and cylinder,
        // radius 1 for the sphere, and 2 pi^2 * 1 * 0.25^2 for the torus. A sweep from 90 back to
        // 0 covers a quarter turn in reverse, so the sphere gives -(4 pi / 3) / 4 = -pi / 3.
        double volume, tolerance;
    } cases[] = {
        {0x102, "radiussegments 100", pi * 2 / 3, 0.01},
        {0x102, "heightsegments 4|capsegments 3", 2 * pi / 3, 0.1},
        {0x103, "radiussegments 100|heightsegments 2|capssegments 2", pi * 2, 0.01},
        {0x104, "vsegments 60|hsegments 60", 4 * pi / 3, 0.02},
        {0x104, "sweep true|sweepend 180|capssegments 3", 2 * pi / 3, 0.05},
        {0x104, "sweep true|sweepstart 90|sweepend 0", -pi / 3, 0.05},
        {0x105, "radiussegments 100|sectionsegments 60", 2 * pi * pi * 0.0625, 0.01},
        {0x105, "sweep true|sweepend 90|capssegments 2|twist 30|sectionsegments 60", 2 * pi * pi * 0.0625 / 4, 0.01},
        // The open ends lie in planes through the axis: they add nothing to the volume.
        {0x105, "sweep true|sweepstart 90|sweepend 0|createsurface false|sectionsegments 60", -2 * pi * pi * 0.0625 / 4,
         0.01},
    };
    for (const auto& c : cases) {
        QorWorldNode* n = AddNode("Case");
        QorModifier* modifier = Descriptor(c.classId)->Create(&n->GetStack(), 0);
        std::string words = c.words;
        while (!words.empty()) {
            const size_t bar = words.find('|');
            ASSERT_EQ(Script(*modifier, words.substr(0, bar)), 1) << words;
            words = bar == std::string::npos ? "" : words.substr(bar + 1);
        }
        n->GetStack().Append(modifier, Descriptor(c.classId), -1);
        n->GetStack().Evaluate();
        // The sum is a true volume just for a closed skin, so a missing cap, or one that faces the
        // wrong way, would generally move the result away from the formula.
        const double volume = SignedVolume(Output(n));
        // The allowed difference must be positive even where the expected volume is negative.
        EXPECT_NEAR(volume, c.volume, std::fabs(c.volume) * c.tolerance) << c.classId << " " << c.words;
    }
}

TEST_F(Revolved, DegenerateSizesKeepTheCountsAndStayFinite) {
    const struct {
        int32_t classId;
        const char* words;
    } cases[] = {
        {0x102, "radius 0"},
        {0x102, "height 0"},
        {0x103, "radius 0"},
        {0x103, "height 0"},
        {0x104, "radius 0"},
        {0x104, "sweep true|sweepstart 40|sweepend 40"},
        {0x105, "sectionradius 0"},
        {0x105, "radius 0|sectionradius 0"},
        {0x105, "sweep true|sweepstart 40|sweepend 40"},
    };
    for (const auto& c : cases) {
        // Each case is built twice: once collapsed and once at a regular size with the same
        // switches. The reference supplies the expected counts, so the table needs no numbers and
        // shows that a size of 0 or an empty sweep does not drop rows, columns or caps.
        QorWorldNode* reference = AddNode("Reference");
        QorWorldNode* n = AddNode("Case");
        QorModifier* normal = Descriptor(c.classId)->Create(&reference->GetStack(), 0);
        QorModifier* modifier = Descriptor(c.classId)->Create(&n->GetStack(), 0);
        std::string words = c.words;
        while (!words.empty()) {
            const size_t bar = words.find('|');
            ASSERT_EQ(Script(*modifier, words.substr(0, bar)), 1) << words;
            // The same sweep without the collapse, so that the surfaces agree.
            if (words.substr(0, bar).rfind("sweep", 0) == 0 && words.substr(0, bar) != "sweepend 40")
                Script(*normal, words.substr(0, bar));
            words = bar == std::string::npos ? "" : words.substr(bar + 1);
        }
        reference->GetStack().Append(normal, Descriptor(c.classId), -1);
        n->GetStack().Append(modifier, Descriptor(c.classId), -1);
        reference->GetStack().Evaluate();
        n->GetStack().Evaluate();
        QorObject* expected = Output(reference);
        QorObject* got = Output(n);
        ASSERT_EQ(got->GetSurfaceCount(), expected->GetSurfaceCount()) << c.words;
        for (int i = 0; i < got->GetSurfaceCount(); ++i) {
            EXPECT_EQ(Poly(got, i)->GetVertexCount(), Poly(expected, i)->GetVertexCount()) << c.words;
            EXPECT_EQ(Poly(got, i)->GetTriangleCount(), Poly(expected, i)->GetTriangleCount()) << c.words;
            EXPECT_EQ(Poly(got, i)->GetFaceCount(), Poly(expected, i)->GetFaceCount()) << c.words;
            // Equal counts alone would not reveal a division by a zero length, which shows up as
            // NaN or infinity in the values.
            EXPECT_TRUE(AllFinite(*Poly(got, i))) << c.classId << " " << c.words;
        }
    }
    // A sphere of radius 0 has zero normals, not NaN.
    auto* sphere = Build<QorModifierCtrSphere>();
    sphere->radius = 0.0;
    node->GetStack().Evaluate();
    for (const QorPolyVertex& v : Poly(Output(), 0)->GetVertices())
        ExpectNear(v.normal, 0, 0, 0, "zero sphere");
}

TEST_F(Revolved, WeldSeamsLinksTheSeamsAndPolesWithoutRemovingVertices) {
    auto* cylinder = Build<QorModifierCtrCylinder>();
    QorSurfacePolygonal* side = Poly(Output(), 0);
    EXPECT_EQ(side->GetVertexCount(), 38);
    // With 18 segments the columns 0 and 18 of a row lie in one place. In the first row these are
    // the vertices 0 and 18, in the second 19 and 37, which makes the 4 linked vertices counted
    // below.
    EXPECT_TRUE(side->AreVerticesLinked(0, 18));
    EXPECT_TRUE(side->AreVerticesLinked(19, 37));
    EXPECT_EQ(LinkedVertexCount(*side), 4);
    // Both seam vertices had the same normal already, so averaging them leaves it as it was.
    ExpectNear(side->GetVertices()[18].normal, 1, 0, 0, "seam");
    // The caps are not welded to the side.
    EXPECT_EQ(LinkedVertexCount(*Poly(Output(), 1)), 0);
    // Switching the option off must remove the links and leave the vertex count at 38, since
    // welding ties vertices together without merging them.
    cylinder->weldSeams = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(LinkedVertexCount(*Poly(Output(), 0)), 0);
    EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 38);

    QorWorldNode* other = AddNode("Cone");
    Build<QorModifierCtrCone>(other);
    side = Poly(Output(other), 0);
    // The apex row is one ring of 25; the rim's seam pair another.
    EXPECT_EQ(side->GetLinkedVertexCount(0), 25);
    EXPECT_TRUE(side->AreVerticesLinked(25, 49));
    // The ring averages all 25 normals, the seam's twice: (1, 25, 0) normalised.
    ExpectNear(side->GetVertices()[0].normal, 1 / std::sqrt(626.0), 25 / std::sqrt(626.0), 0, "averaged apex");

    other = AddNode("Sphere");
    auto* sphere = Build<QorModifierCtrSphere>(other);
    side = Poly(Output(other), 0);
    EXPECT_EQ(side->GetLinkedVertexCount(0), 19);
    // The last row begins at 18 * 19 = 342 and ends at 360, so this asks for the ring at the lower
    // pole.
    EXPECT_EQ(side->GetLinkedVertexCount(360), 19);
    EXPECT_TRUE(side->AreVerticesLinked(19, 37));
    // Swept to less than a turn, the seam columns lie apart; only the poles are rings.
    sphere->enableSweep = 1;
    sphere->endSweepAngle = 180.0;
    sphere->weldSeams = 1;
    other->GetStack().Evaluate();
    side = Poly(Output(other), 0);
    EXPECT_FALSE(side->AreVerticesLinked(19, 37));
    // Two pole rings of 19 vertices make 38; a seam that was still linked would raise the number.
    EXPECT_EQ(LinkedVertexCount(*side), 38);

    other = AddNode("Torus");
    Build<QorModifierCtrTorus>(other);
    side = Poly(Output(other), 0);
    EXPECT_EQ(side->GetVertexCount(), 325);
    // Corner 0 meets the section seam and the ring seam: four vertices in one place.
    EXPECT_EQ(side->GetLinkedVertexCount(0), 4);
    EXPECT_TRUE(side->AreVerticesLinked(0, 12));
    // Ring 24 repeats ring 0 and starts at 24 * 13 = 312. The fourth vertex of the group is the
    // far end of both seams, 312 + 12 = 324.
    EXPECT_TRUE(side->AreVerticesLinked(0, 24 * 13));
}

TEST_F(Revolved, PlacementOfRowsSweepsCapsAndTwist) {
    auto* cylinder = Build<QorModifierCtrCylinder>();
    cylinder->heightSegments = 3;
    node->GetStack().Evaluate();
    // Three segments divide the height from -1 to 1 into steps of 2/3, counted from the bottom
    // upward.
    const double rows[] = {-1.0, -1.0 / 3, 1.0 / 3, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Poly(Output(), 0)->GetVertices()[static_cast<size_t>(i * 19)].position.y, rows[i], 1e-12);

    QorWorldNode* other = AddNode("Sphere");
    auto* sphere = Build<QorModifierCtrSphere>(other);
    sphere->enableSweep = 1;
    sphere->endSweepAngle = 180.0;
    other->GetStack().Evaluate();
    // Half a turn from 0 to 180 degrees covers the side of positive z. The small negative bound
    // allows for rounding of the sine at 180 degrees.
    for (const QorPolyVertex& v : Poly(Output(other), 0)->GetVertices())
        EXPECT_GE(v.position.z, -1e-12);
    // Both caps lie in the plane z = 0 but on different sides of the axis: surface 1 closes the
    // sweep at 0 degrees, where x is positive, and surface 2 closes it at 180 degrees, where x is
    // negative.
    for (const QorPolyVertex& v : Poly(Output(other), 1)->GetVertices()) {
        EXPECT_NEAR(v.position.z, 0.0, 1e-12);
        EXPECT_GE(v.position.x, -1e-12);
    }
    for (const QorPolyVertex& v : Poly(Output(other), 2)->GetVertices()) {
        EXPECT_NEAR(v.position.z, 0.0, 1e-12);
        EXPECT_LE(v.position.x, 1e-12);
    }
    // The cap's centre has no normal.
    ExpectNear(Poly(Output(other), 1)->GetVertices()[19].normal, 0, 0, 0, "cap centre");
    QorSurfaceInfoList& records = other->GetSurfaceInfos();
    EXPECT_EQ(records.FindById(Poly(Output(other), 2)->GetSurfaceInfoId())->GetName(), QorString("Sphere End Cap"));
    // Sweep off removes the caps whatever the other switch says.
    sphere->enableSweep = 0;
    other->GetStack().Evaluate();
    EXPECT_EQ(Output(other)->GetSurfaceCount(), 1);

    other = AddNode("Torus");
    auto* torus = Build<QorModifierCtrTorus>(other);
    torus->minorSegments = 4;
    other->GetStack().Evaluate();
    // With 4 section segments vertex 1 is a quarter turn up from the outermost point: straight
    // above the section's centre at x = 1, by the section radius of 0.25.
    ExpectNear(Poly(Output(other), 0)->GetVertices()[1].position, 1.0, 0.25, 0, "square section");
    torus->twist = 45.0;
    other->GetStack().Evaluate();
    // This is a copy of the vertices, not a reference, because the next evaluation rebuilds the
    // surface they are compared with.
    const std::vector<QorPolyVertex> turned = Poly(Output(other), 0)->GetVertices();
    EXPECT_NEAR(turned[0].position.y, 0.25 * std::sqrt(0.5), 1e-12);
    // 405 is 360 + 45, so the section must end up where a twist of 45 degrees placed it.
    torus->twist = 405.0;
    other->GetStack().Evaluate();
    for (size_t i = 0; i < turned.size(); ++i)
        EXPECT_NEAR(Poly(Output(other), 0)->GetVertices()[i].position.y, turned[i].position.y, 1e-12);
    // Twist and section count go back to their defaults first; the indices below assume 13
    // vertices per ring and an untwisted section.
    torus->twist = 0.0;
    torus->minorSegments = 12;
    torus->enableSweep = 1;
    torus->endSweepAngle = 90.0;
    other->GetStack().Evaluate();
    ExpectNear(Poly(Output(other), 0)->GetVertices()[24 * 13].position, 0, 0, -1.25, "ring 24 at -Z");
    // Each cap faces away from the swept ring, which runs from +X toward -Z.
    ExpectNear(Poly(Output(other), 1)->GetVertices()[0].normal, 0, 0, 1, "start cap");
    // At the end of a quarter turn the ring is travelling toward -X, so the closing face looks
    // that way. The start cap looks against the initial direction, toward +Z.
    ExpectNear(Poly(Output(other), 2)->GetVertices()[0].normal, -1, 0, 0, "end cap");
    // The cap's 12 rim vertices come first, so its centre is vertex 12, at the ring's radius of 1.
    ExpectNear(Poly(Output(other), 1)->GetVertices()[12].position, 1, 0, 0, "start cap centre");
}

TEST_F(Revolved, TooManySegmentsBuildNoSurfaceAndPostAnError) {
    auto* sphere = Build<QorModifierCtrSphere>();
    // Events from building the default sphere come before this index and must not satisfy the
    // search below.
    const int before = events.GetCount();
    sphere->verticalSegments = 100000;
    sphere->horizontalSegments = 100000;
    node->GetStack().Evaluate();
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
    bool posted = false;
    for (int i = before; i < events.GetCount(); ++i)
        posted = posted || events.GetEvent(i).GetType() == 4;
    EXPECT_TRUE(posted);
    // The other parts that fit are still built.
    QorWorldNode* other = AddNode("Cylinder");
    auto* cylinder = Build<QorModifierCtrCylinder>(other);
    cylinder->radiusSegments = 3000;
    cylinder->heightSegments = 3000;
    other->GetStack().Evaluate();
    // The limit applies to each surface by itself. The side would need 3001 * 3001, about 9
    // million vertices, and is left out, while each cap needs just 3000 + 1. With the side gone
    // the caps move up, so surface 0 is a cap here.
    ASSERT_EQ(Output(other)->GetSurfaceCount(), 2);
    EXPECT_EQ(Poly(Output(other), 0)->GetVertexCount(), 3001);
}

TEST_F(Revolved, KeywordsOfEachClassAndTheirMessages) {
    const struct {
        int32_t classId;
        // The keywords of each class, grouped by the type of value they take; the type decides
        // which good and bad values are tried and which message must come back.
        std::vector<const char*> floats, ints, bools;
    } classes[] = {
        {0x102, {"radius", "height"}, {"radiussegments", "heightsegments", "capsegments"}, {"cap", "weld"}},
        {0x103, {"radius", "height"}, {"radiussegments", "heightsegments", "capssegments"}, {"top", "bottom", "weld"}},
        {0x104,
         {"radius", "sweepstart", "sweepend"},
         {"vsegments", "hsegments", "capssegments"},
         {"sweep", "createsurface", "weld"}},
        {0x105,
         {"radius", "sectionradius", "twist", "sweepstart", "sweepend"},
         {"radiussegments", "sectionsegments", "capssegments"},
         {"weld", "createsurface", "sweep"}},
    };
    for (const auto& c : classes) {
        // Runs one keyword through test mode, a bad value and two good ones. The order matters:
        // the first two steps must leave the modifier at its defaults, or the comparison after the
        // good values would mean nothing.
        auto check = [&](const char* word, const char* good, const char* other, const char* bad, const char* message) {
            // No stack is needed for scripting, and the flag 1 keeps the modifier from making
            // surface records.
            QorModifier* m = Descriptor(c.classId)->Create(nullptr, 1);
            const std::vector<uint8_t> defaults = SaveBytes(*m);
            std::string upper = word;
            for (char& ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            std::string error;
            EXPECT_EQ(Script(*m, upper + " " + good, true), 1) << word;
            EXPECT_EQ(SaveBytes(*m), defaults) << "test mode changed " << word;
            EXPECT_EQ(Script(*m, std::string(word) + " " + bad, false, &error), -1) << word;
            EXPECT_EQ(error, message) << word;
            EXPECT_EQ(SaveBytes(*m), defaults) << "a bad value changed " << word;
            EXPECT_EQ(Script(*m, upper + " " + good), 1) << word;
            const std::vector<uint8_t> first = SaveBytes(*m);
            EXPECT_EQ(Script(*m, std::string(word) + " " + other), 1) << word;
            // One of the two good values may equal the default, as true or false must for a
            // switch, so it is enough that one of them changes the saved bytes. Numbers use the
            // same value twice because it differs from the defaults anyway.
            EXPECT_TRUE(first != defaults || SaveBytes(*m) != defaults) << word << " changed nothing";
            // None of the four classes has a width or a depth, so these words must come back as
            // unknown and not as an error.
            EXPECT_EQ(Script(*m, "width 2"), 0);
            EXPECT_EQ(Script(*m, "depth 2"), 0);
            m->AddRef();
            m->Release();
        };
        for (const char* w : c.floats)
            check(w, "-7.5", "-7.5", "abc", "Float value expected.");
        for (const char* w : c.ints)
            check(w, "-2", "-2", "abc", "Int value expected.");
        for (const char* w : c.bools)
            check(w, "true", "false", "maybe", "Bool value expected.");
    }
}

// The fields after the modifier chunk, as the file keeps them.
TEST_F(Revolved, ChunksKeepTheirFieldsPackedAtTheirOffsets) {
    QorModifierCtrSphere sphere(nullptr, nullptr, 1);
    sphere.radius = 1.5;
    sphere.verticalSegments = 7;
    sphere.horizontalSegments = 9;
    sphere.enableSweep = 1;
    sphere.createSweepSurface = 0;
    sphere.weldSeams = 1;
    sphere.startSweepAngle = 10.0;
    sphere.endSweepAngle = 20.0;
    sphere.sweepCapsSegments = 3;
    sphere.bodyRecordId = 4;
    sphere.startCapRecordId = 5;
    sphere.endCapRecordId = 6;
    std::vector<uint8_t> bytes = SaveBytes(sphere);
    ASSERT_EQ(chunk_test::U32At(bytes, 0), 0x6104u);
    // Start of the class's own fields: the 8-byte outer header plus the size of the nested chunk,
    // read from offset 12. Working from this size keeps the offsets below valid when the nested
    // part changes its length.
    const size_t at = 8 + chunk_test::U32At(bytes, 12);
    // The sphere's fields fill 51 bytes: the radius (8), two segment counts (8), three switches
    // (3), two sweep angles (16), the cap segments (4) and three record ids (12). The three
    // switches are not padded, so the start angle sits at the odd offset 19.
    ASSERT_EQ(bytes.size(), at + 51);
    const std::vector<uint8_t> tail(bytes.begin() + static_cast<long>(at), bytes.end());
    // Literal bytes, and not a second call to Save, so that a change of field order or width that
    // Save and Load share is still noticed. The numbers are little-endian.
    const std::vector<uint8_t> golden = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, // 1.5
                                         0x07, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00,
                                         0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40, // 10
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x40,       // 20
                                         0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00,
                                         0x00, 0x00, 0x06, 0x00, 0x00, 0x00};
    EXPECT_EQ(tail, golden);

    QorModifierCtrCone cone(nullptr, nullptr, 1);
    cone.bottomCap = 0;
    cone.capRecordId = 0x01020304;
    bytes = SaveBytes(cone);
    EXPECT_EQ(bytes.size(), 8 + chunk_test::U32At(bytes, 12) + 38);
    const size_t coneAt = 8 + chunk_test::U32At(bytes, 12);
    EXPECT_DOUBLE_EQ(chunk_test::F64At(bytes, coneAt + 8), 2.0);
    // The two switches follow the two sizes directly: the cap switch, set to 0 above, at 16, and
    // the weld switch at 17. With the neighbours holding different values, a swapped order would
    // show.
    EXPECT_EQ(bytes[coneAt + 16], 0);
    EXPECT_EQ(bytes[coneAt + 17], 1);
    EXPECT_EQ(chunk_test::I32At(bytes, coneAt + 18), 24);
    // The cap's id is the last field: it starts at 34 and its 4 bytes end the 38. Its four bytes
    // are all different, so a shifted read cannot give the same number.
    EXPECT_EQ(chunk_test::I32At(bytes, coneAt + 34), 0x01020304);

    QorModifierCtrCylinder cylinder(nullptr, nullptr, 1);
    cylinder.bottomCapRecordId = 77;
    bytes = SaveBytes(cylinder);
    const size_t cylinderAt = 8 + chunk_test::U32At(bytes, 12);
    // Two sizes (16), three switches (3), three counts (12) and three ids (12) add up to 43. The
    // counts therefore begin at 19 and the last id at 39.
    EXPECT_EQ(bytes.size(), cylinderAt + 43);
    EXPECT_EQ(chunk_test::I32At(bytes, cylinderAt + 19), 18);
    EXPECT_EQ(chunk_test::I32At(bytes, cylinderAt + 39), 77);

    QorModifierCtrTorus torus(nullptr, nullptr, 1);
    torus.endCapRecordId = 88;
    bytes = SaveBytes(torus);
    const size_t torusAt = 8 + chunk_test::U32At(bytes, 12);
    // The torus has the longest tail: five doubles (40), three counts (12), three switches (3) and
    // three ids (12) make 67. The probes below are the section radius at 8, the section count at
    // 28, the end angle at 43 and the last id at 63.
    EXPECT_EQ(bytes.size(), torusAt + 67);
    EXPECT_DOUBLE_EQ(chunk_test::F64At(bytes, torusAt + 8), 0.25);
    EXPECT_EQ(chunk_test::I32At(bytes, torusAt + 28), 12);
    EXPECT_DOUBLE_EQ(chunk_test::F64At(bytes, torusAt + 43), 360.0);
    EXPECT_EQ(chunk_test::I32At(bytes, torusAt + 63), 88);
}

TEST_F(Revolved, ChunksRoundTripRebindTheirTracksAndSkipOtherClasses) {
    const int32_t ids[] = {0x102, 0x103, 0x104, 0x105};
    for (int32_t id : ids) {
        QorWorldNode* n = AddNode("Saved");
        QorModifier* m = Descriptor(id)->Create(&n->GetStack(), 0);
        n->GetStack().Append(m, Descriptor(id), -1);
        ASSERT_EQ(Script(*m, "radius 3"), 1);
        // The torus names its main radius track differently, although the script keyword is the
        // same for each of the four classes.
        QorController* track = m->GetAnimatable().Find(id == 0x105 ? "Major Radius" : "Radius");
        ASSERT_NE(track, nullptr);
        // The key's value of 5 differs from the member's 3, so that it becomes visible below when
        // the track takes over.
        track->InsertKey(QorControllerKey(0.0f, 5.0));
        const std::vector<uint8_t> bytes = SaveBytes(*m);
        QorModifier* loaded = Descriptor(id)->Create(&n->GetStack(), 1);
        ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size())) << id;
        // Must run before SetTime; from then on the member holds the key's value and the saved
        // bytes no longer match.
        EXPECT_EQ(SaveBytes(*loaded), bytes) << id;
        // The loaded track drives the loaded member.
        loaded->SetTime(2.0);
        QorModifier* probe = Descriptor(id)->Create(&n->GetStack(), 1);
        // The probe receives the fields from a modifier that has already been animated, so equal
        // field bytes show that CopyFrom takes over the current values.
        probe->CopyFrom(*loaded);
        EXPECT_EQ(constructor_test::FieldBytes(*probe), constructor_test::FieldBytes(*loaded)) << id;
        // Had the loaded track stayed unconnected, the radius would still be 3 and the chunk would
        // be the same as before.
        EXPECT_NE(SaveBytes(*loaded), bytes) << id << ": the key did not reach the member";
        // Another class's chunk is passed over; the defaults stay.
        for (int32_t otherId : ids) {
            if (otherId == id)
                continue;
            QorModifier* other = Descriptor(otherId)->Create(&n->GetStack(), 1);
            const std::vector<uint8_t> defaults = SaveBytes(*other);
            // The returned end lies behind the foreign chunk, so a reader can continue there
            // although nothing was taken from it.
            EXPECT_EQ(other->Load(View(bytes), 0), static_cast<int>(bytes.size()));
            EXPECT_EQ(SaveBytes(*other), defaults);
            other->AddRef();
            other->Release();
        }
        for (QorModifier* done : {loaded, probe}) {
            done->AddRef();
            done->Release();
        }
    }
}

TEST_F(Revolved, FuzzedChunksFailCleanlyOrLoad) {
    const int32_t ids[] = {0x102, 0x103, 0x104, 0x105};
    std::vector<std::vector<uint8_t>> stored;
    for (int32_t id : ids) {
        QorModifier* m = Descriptor(id)->Create(nullptr, 1);
        // Undamaged default chunks of the four classes are the starting material; 800 rounds give
        // each of them 200 turns.
        stored.push_back(SaveBytes(*m));
        m->AddRef();
        m->Release();
    }
    std::mt19937 random(6103u);
    for (int round = 0; round < 800; ++round) {
        std::vector<uint8_t> bytes = stored[static_cast<size_t>(round) % stored.size()];
        chunk_test::Damage(bytes, random);
        // Each damaged chunk goes to all four classes, so a reader also meets tags and sizes that
        // were written for another class.
        for (int32_t id : ids) {
            QorModifier* m = Descriptor(id)->Create(nullptr, 1);
            const int end = m->Load(View(bytes), 0);
            EXPECT_LE(end, static_cast<int>(bytes.size()));
            // The result must be -1 or a position inside the buffer; anything else would send a
            // caller that continues from it to the wrong place.
            EXPECT_GE(end, -1);
            m->AddRef();
            m->Release();
        }
    }
}

TEST_F(Revolved, UndoRestoresTheParametersAndTheGeometry) {
    QorHistoryManager history(nullptr);
    QorModifier::SetHistoryManager(&history);
    auto* torus = Build<QorModifierCtrTorus>();
    // The record has to be taken before the change, since it is what holds the parameters to
    // return to.
    torus->RecordUndo();
    ASSERT_EQ(history.GetUndoCount(), 1);
    ASSERT_EQ(Script(*torus, "radiussegments 6"), 1);
    node->GetStack().Evaluate();
    // Six ring segments make 7 rings with the doubled seam, and each ring has 13 vertices.
    EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 7 * 13);
    // What the history agent does with the record on undo, then on redo.
    QorHistoryRecord* record = history.GetUndoAt(0);
    // The record needs its target node before it can be performed. Perform puts the recorded state
    // back and returns a new record for the opposite direction, which the test owns and later
    // performs as the redo.
    record->SetTarget(node);
    std::unique_ptr<QorHistoryRecord> redo(QorModifierStackHistory::Perform(*record));
    ASSERT_NE(redo, nullptr);
    auto* restored = dynamic_cast<QorModifierCtrTorus*>(node->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->majorSegments, 24);
    EXPECT_EQ(restored->bodyRecordId, torus->bodyRecordId);
    // Read without a call to Evaluate in between, so performing the record must itself bring the
    // geometry up to date: 25 * 13 = 325.
    EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 325);
    std::unique_ptr<QorHistoryRecord> again(QorModifierStackHistory::Perform(*redo));
    ASSERT_NE(again, nullptr);
    restored = dynamic_cast<QorModifierCtrTorus*>(node->GetStack().GetEntry(0)->modifier);
    EXPECT_EQ(restored->majorSegments, 6);
    EXPECT_EQ(Poly(Output(), 0)->GetVertexCount(), 7 * 13);
    // The manager is a local object but its pointer is held by the class as a whole, so it is
    // taken back before the object goes out of scope.
    QorModifier::SetHistoryManager(nullptr);
}

TEST_F(Revolved, TheClassTableMakesThemWithTheirRecords) {
    const struct {
        int32_t id;
        const char* name;
        // The names stand in the order in which the records are made, body first; the checks below
        // compare them by position.
        std::vector<const char*> records;
    } classes[] = {
        {0x102, "Cone Constructor", {"Cone Body", "Cone Cap"}},
        {0x103, "Cylinder Constructor", {"Cylinder Body", "Cylinder Top Cap", "Cylinder Bottom Cap"}},
        {0x104, "Sphere Constructor", {"Sphere Body", "Sphere Start Cap", "Sphere End Cap"}},
        {0x105, "Torus Constructor", {"Torus Body", "Torus Start Cap", "Torus End Cap"}},
    };
    for (const auto& c : classes) {
        const QorModifierDescriptor* d = Descriptor(c.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetName(), QorString(c.name));
        EXPECT_EQ(d->GetChunkTag(), 0x6000 + c.id);
        EXPECT_TRUE(d->IsConstructor());
        QorWorldNode* n = AddNode("Records");
        QorModifier* m = d->Create(&n->GetStack(), 0);
        EXPECT_EQ(m->GetName(), QorString(c.name));
        // The node is new and the modifier has not been evaluated yet, so these records come from
        // creating it and not from building the surfaces.
        ASSERT_EQ(n->GetSurfaceInfos().GetCount(), static_cast<int>(c.records.size()));
        for (size_t i = 0; i < c.records.size(); ++i) {
            const QorSurfaceInfo* record = n->GetSurfaceInfos().GetAt(static_cast<int>(i));
            EXPECT_EQ(record->GetName(), QorString(c.records[i]));
            EXPECT_EQ(record->GetKind(), 1);
        }
        n->GetStack().Append(m, d, -1);
        n->GetStack().Evaluate();
        // The event carries the class name and not the display name, hence the translation. The
        // count stays at 1 because each class is evaluated once in this loop.
        EXPECT_EQ(CountModifyEvents(m->GetName() == QorString("Cone Constructor")       ? "QorModifierCtrCone"
                                    : m->GetName() == QorString("Cylinder Constructor") ? "QorModifierCtrCylinder"
                                    : m->GetName() == QorString("Sphere Constructor")   ? "QorModifierCtrSphere"
                                                                                        : "QorModifierCtrTorus"),
                  1);
        // The first surface carries the first record's id.
        EXPECT_EQ(Poly(Output(n), 0)->GetSurfaceInfoId(), n->GetSurfaceInfos().GetAt(0)->GetId());
        // A loading or undo copy makes no records.
        QorModifier* copy = m->Clone(&n->GetStack(), 1);
        EXPECT_EQ(n->GetSurfaceInfos().GetCount(), static_cast<int>(c.records.size()));
        // Although it makes no records of its own, the copy has the same field bytes as the
        // original, record ids included, so it refers to the records that exist already.
        EXPECT_EQ(constructor_test::FieldBytes(*copy), constructor_test::FieldBytes(*m));
        copy->AddRef();
        copy->Release();
    }
}

} // namespace
