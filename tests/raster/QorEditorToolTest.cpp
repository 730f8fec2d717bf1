/*
 * Exercises the raster editor's drag tools as geometry: a tool is begun with a frame and a
 * surface, given a drag amount, and the moved points are compared with worked numbers or with
 * another tool's result. The usual path is Begin, then ApplyTool, which runs DragStep ahead of
 * TransformPoint because the step prepares values that the point transform uses. The surface tests
 * go through ApplyToVertex and ApplyToControlPoint instead, and so also cover what the tool keeps
 * from the begin. AxisTools lets several tests hold eight tools to the same expectations, building
 * them afresh because a tool carries state between calls. The remaining tests cover mode
 * selection, defaults, dialogs and installation.
 */
#include "PickTestSupport.h"
#include "QorFakeEditorView.h"
#include "scene/MeshTestSupport.h"

#include "raster/tools/QorEditorToolBend.h"
#include "raster/tools/QorEditorToolMagnet.h"
#include "raster/tools/QorEditorToolMultipurpose.h"
#include "raster/tools/QorEditorToolNoise.h"
#include "raster/tools/QorEditorToolPole.h"
#include "raster/tools/QorEditorToolSkew.h"
#include "raster/tools/QorEditorToolSmooth.h"
#include "raster/tools/QorEditorToolSqueeze.h"
#include "raster/tools/QorEditorToolStretch.h"
#include "raster/tools/QorEditorToolTaper.h"
#include "raster/tools/QorEditorToolTwist.h"
#include "raster/tools/QorEditorToolVortex.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorSurfaceNURBS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>

namespace {

// Absolute, not relative: it suits coordinates around 1, where a double's step is about 2e-16 and
// a chain of roundings still fits. Tests that difference or normalise vectors pass a looser
// tolerance.
constexpr double kEps = 1e-12;

// Compares x, y and z and leaves w out, so a test that cares about w checks it separately. A NaN
// component fails, since no difference with it is within eps. Failures are reported at these
// lines, which is why callers looping over cases set a SCOPED_TRACE.
void ExpectToolNear(const QorVector& a, const QorVector& b, double eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Includes w, unlike ExpectToolNear, so an overflow that reaches only the fourth component is
// noticed as well.
bool Finite(const QorVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// A tool begun on a small surface with the frame.
void Begin(QorEditorTool& tool, const QorMatrix& frame = MatrixIdentity()) {
    // The quad is a temporary destroyed at the end of this statement. What follows in a test may
    // rely on the frame and on what the tool took over here, not on that surface still existing.
    tool.BeginPolygonal(frame, *mesh_test::MakeQuad());
}

// Amount goes to both calls and must be the same in both. Repeating DragStep for each point also
// means that a setting changed between two calls, such as weight or bounding, is in force for the
// next one.
QorVector ApplyTool(QorEditorTool& tool, QorEditorView& view, const QorVector& p, double amount) {
    tool.DragStep(&view, amount, false);
    return tool.TransformPoint(&view, p, QorVector(0, 0, 1, 0), amount, 0);
}

// One of each axis tool, made fresh.
std::vector<std::pair<const char*, std::function<std::unique_ptr<QorEditorTool>(int32_t axis)>>> AxisTools() {
    // Entries are factories, not tools, so each loop iteration starts without an earlier drag or
    // rotation. Settings are moved off their defaults where a default would leave a term idle,
    // such as direction 0 or curvature 0.
    return {
        {"Bend",
         [](int32_t axis) {
             auto t = std::make_unique<QorEditorToolBend>();
             t->axisCode = axis;
             t->direction = 30.0;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
        {"Skew",
         [](int32_t axis) {
             auto t = std::make_unique<QorEditorToolSkew>();
             t->axisCode = axis;
             t->direction = 30.0;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
        {"Squeeze",
         [](int32_t axis) {
             auto t = std::make_unique<QorEditorToolSqueeze>();
             t->axisCode = axis;
             t->curvature = 0.6;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
        {"Stretch",
         [](int32_t axis) {
             auto t = std::make_unique<QorEditorToolStretch>();
             t->axisCode = axis;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
        {"Taper",
         [](int32_t axis) {
             auto t = std::make_unique<QorEditorToolTaper>();
             t->axisCode = axis;
             t->curvature = 0.3;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
        {"Twist",
         [](int32_t axis) {
             auto t = std::make_unique<QorEditorToolTwist>();
             t->axisCode = axis;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
        {"Pole",
         [](int32_t) {
             // Pole has no axis to choose, so the argument is ignored and tests comparing two axis
             // codes compare two equal Poles. The samples lie up to about 1.5 from the origin,
             // beyond the default range of 1.0, hence 3.0. One axis is switched off to cover the
             // mixed case.
             auto t = std::make_unique<QorEditorToolPole>();
             t->range = 3.0;
             t->yAxis = false;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
        {"Vortex",
         [](int32_t axis) {
             auto t = std::make_unique<QorEditorToolVortex>();
             t->axisCode = axis;
             t->range = 3.0;
             return std::unique_ptr<QorEditorTool>(std::move(t));
         }},
    };
}

// Under axis code 1 the y values lie on both sides of 0 and within the default bounds of -1 and 1.
// Under the Z code the last sample's 1.4 is past the upper bound, so both regions are visited.
const std::vector<QorVector> kSamples = {QorVector(0.3, 0.7, -0.4, 1), QorVector(-1.2, 0.1, 0.9, 1),
                                         QorVector(0.5, -0.6, 0.2, 1), QorVector(0.05, 0.2, 1.4, 1)};

} // namespace

// The table samples the ends of each run of modes, for example 0 and 5, or 9 and 12, together with
// modes that have no tool. -1 is the "no tool" answer, and as an input mode it must give that
// answer too.
TEST(QorEditorTools, ModesChooseTheirTools) {
    using namespace QorEditorTools;
    struct Case {
        int32_t mode;
        int32_t polygonal;
        int32_t nurbs;
    };
    // Columns are the mode, the tool for surface type 1 and the tool for surface type 2. Modes 7
    // to 12 in the table serve polygonal surfaces alone, while 15 to 24 give the same tool for
    // both types.
    const Case cases[] = {
        {0, kMultipurpose, kMultipurpose},
        {5, kMultipurpose, kMultipurpose},
        {6, -1, -1},
        {7, kMagnet, -1},
        {8, kMagnet, -1},
        {9, kMultipurpose, -1},
        {12, kMultipurpose, -1},
        {13, -1, -1},
        {14, -1, -1},
        {15, kBend, kBend},
        {16, kSkew, kSkew},
        {17, kSqueeze, kSqueeze},
        {18, kStretch, kStretch},
        {19, kTaper, kTaper},
        {20, kTwist, kTwist},
        {21, kNoise, kNoise},
        {22, kSmooth, kSmooth},
        {23, kPole, kPole},
        {24, kVortex, kVortex},
        {25, -1, -1},
        {-1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolForMode(c.mode, 1), c.polygonal) << c.mode;
        EXPECT_EQ(ToolForMode(c.mode, 2), c.nurbs) << c.mode;
        // A surface type other than 1 or 2 gets no tool, even in a mode that has one for both
        // types.
        EXPECT_EQ(ToolForMode(c.mode, 3), -1) << c.mode;
    }
}

// Other tests lean on these values without setting them: axis code 1, bounds of -1 and 1, range
// 1.0, weight 1.0. Changing a default here therefore also shifts the worked numbers in the table
// of cases.
TEST(QorEditorTools, NamesAndDefaults) {
    QorEditorToolMultipurpose multipurpose;
    EXPECT_EQ(multipurpose.GetName(), "Multipurpose");
    EXPECT_EQ(multipurpose.leftButtonMode, 0);
    EXPECT_EQ(multipurpose.weight, 1.0);
    EXPECT_EQ(multipurpose.rate, 1.0);
    EXPECT_EQ(multipurpose.elementMode, 0);
    QorEditorToolMagnet magnet;
    EXPECT_EQ(magnet.GetName(), "Magnet");
    EXPECT_EQ(magnet.falloff, 1);
    EXPECT_EQ(magnet.space, 1);
    EXPECT_EQ(magnet.range, 1.0);
    QorEditorToolBend bend;
    EXPECT_EQ(bend.GetName(), "Bend");
    EXPECT_EQ(bend.direction, 0.0);
    EXPECT_EQ(bend.axisCode, 1);
    EXPECT_FALSE(bend.bounding);
    EXPECT_EQ(bend.upperBound, 1.0);
    EXPECT_EQ(bend.lowerBound, -1.0);
    QorEditorToolSkew skew;
    EXPECT_EQ(skew.GetName(), "Skew");
    EXPECT_EQ(skew.axisCode, 1);
    QorEditorToolSqueeze squeeze;
    EXPECT_EQ(squeeze.GetName(), "Squeeze");
    EXPECT_EQ(squeeze.curvature, 0.0);
    EXPECT_EQ(squeeze.radiusScale, 1.0);
    QorEditorToolStretch stretch;
    EXPECT_EQ(stretch.GetName(), "Stretch");
    EXPECT_EQ(stretch.multiplier, 1.0);
    QorEditorToolTaper taper;
    EXPECT_EQ(taper.GetName(), "Taper");
    EXPECT_TRUE(taper.primaryAxis1);
    EXPECT_TRUE(taper.primaryAxis2);
    EXPECT_FALSE(taper.symmetric);
    QorEditorToolTwist twist;
    EXPECT_EQ(twist.GetName(), "Twist");
    QorEditorToolNoise noise;
    EXPECT_EQ(noise.GetName(), "Noise");
    EXPECT_EQ(noise.deformationType, 0);
    EXPECT_EQ(noise.centre, 0.5);
    EXPECT_EQ(noise.minimum, 0.0);
    EXPECT_EQ(noise.maximum, 1.0);
    QorEditorToolSmooth smooth;
    EXPECT_EQ(smooth.GetName(), "Smooth");
    EXPECT_TRUE(smooth.useFaceEdges);
    QorEditorToolPole pole;
    EXPECT_EQ(pole.GetName(), "Pole");
    EXPECT_EQ(pole.falloff, 1);
    EXPECT_EQ(pole.range, 1.0);
    EXPECT_TRUE(pole.xAxis && pole.yAxis && pole.zAxis);
    QorEditorToolVortex vortex;
    EXPECT_EQ(vortex.GetName(), "Vortex");
    EXPECT_EQ(vortex.axisCode, 1);
    EXPECT_EQ(QorEditorTool().GetName(), "Unknown");
}

// The installed factory is shared by all tools, so the test walks through none, installed and none
// again. Returning the parent gives the fake panel a recognisable address without creating a real
// window.
TEST(QorEditorTools, DialogsComeFromTheInstalledFactoryOnly) {
    struct Factory : QorEditPanelFactory {
        void* CreateToolPanel(const char* dialogClass, void* tool, void* parent) override {
            // Stored as a std::string, so the later comparison is of text and does not depend on
            // how long the tool's pointer stays valid.
            asked = dialogClass;
            seenTool = tool;
            return parent;
        }
        std::string asked;
        void* seenTool = nullptr;
    } factory;
    QorEditorToolTwist twist;
    int parent = 0;
    EXPECT_EQ(twist.CreateDialog(&parent), nullptr);
    QorEditPanelFactory::Install(&factory);
    EXPECT_EQ(twist.CreateDialog(&parent), &parent);
    EXPECT_EQ(factory.asked, "CQorEditEditorToolTwist");
    EXPECT_EQ(factory.seenTool, &twist);
    // The plain base tool yields null although a factory is installed; had its request been passed
    // on, the answer would have been the parent.
    EXPECT_EQ(QorEditorTool().CreateDialog(&parent), nullptr);
    // Must come before the local factory goes out of scope, or the installed pointer would dangle
    // for later tests. The checks above are EXPECT, not ASSERT, so a failure there still reaches
    // this line.
    QorEditPanelFactory::Install(nullptr);
    EXPECT_EQ(twist.CreateDialog(&parent), nullptr);
}

TEST(QorEditorTool, FalloffCurvesAtAQuarter) {
    // At a distance of 0.25 of the range, types 1 to 4 give 1 - 0.25² = 0.9375, 1 - 0.25 = 0.75, 1
    // - √0.25 = 0.5 and 1 minus the cube root. Type 0 gives no effect at all.
    const double expected[] = {0.0, 0.9375, 0.75, 0.5, 1.0 - std::cbrt(0.25)};
    for (int type = 0; type < 5; ++type)
        EXPECT_NEAR(QorEditorTool::FalloffFactor(type, 0.25), expected[type], kEps) << type;
    // An unknown type behaves like no falloff, so a point is left alone instead of being moved at
    // full strength.
    EXPECT_EQ(QorEditorTool::FalloffFactor(9, 0.25), 0.0);
}

TEST(QorEditorTool, ReferenceDirectionsInTheAxisViews) {
    struct Case {
        int32_t view;
        int32_t code;
        QorVector expected;
    };
    // Code 0 refers to Y and codes 1 and 2 to X in all three views. Code 6 follows the view: X in
    // front and top, but -Z in side. Code 3 names no axis and gives the zero vector.
    const Case cases[] = {
        {QorViewState::kTypeFront, 0, QorVector(0, 1, 0, 0)}, {QorViewState::kTypeFront, 1, QorVector(1, 0, 0, 0)},
        {QorViewState::kTypeFront, 2, QorVector(1, 0, 0, 0)}, {QorViewState::kTypeFront, 6, QorVector(1, 0, 0, 0)},
        {QorViewState::kTypeTop, 0, QorVector(0, 1, 0, 0)},   {QorViewState::kTypeTop, 1, QorVector(1, 0, 0, 0)},
        {QorViewState::kTypeTop, 2, QorVector(1, 0, 0, 0)},   {QorViewState::kTypeTop, 6, QorVector(1, 0, 0, 0)},
        {QorViewState::kTypeSide, 0, QorVector(0, 1, 0, 0)},  {QorViewState::kTypeSide, 1, QorVector(1, 0, 0, 0)},
        {QorViewState::kTypeSide, 2, QorVector(1, 0, 0, 0)},  {QorViewState::kTypeSide, 6, QorVector(0, 0, -1, 0)},
        {QorViewState::kTypeFront, 3, QorVector(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        QorFakeEditorView view(c.view);
        // Made anew for each case, because a tool keeps the rotation given to it and would carry
        // it into the next row.
        QorEditorTool tool;
        const QorVector d = tool.GetReferenceDirection(&view, c.code, 0.0);
        SCOPED_TRACE(testing::Message() << "view " << c.view << " code " << c.code);
        ExpectToolNear(d, c.expected);
        // Checked apart because ExpectToolNear skips w; a 1 here would make the direction pick up
        // translations as a point does.
        EXPECT_EQ(d.w, 0.0);
    }
    // The rotation turns the direction: Z code, 90 degrees, X becomes Y.
    QorFakeEditorView front;
    QorEditorTool tool;
    // The rotation is stored in the tool, and the direction is read through it afterwards, so this
    // call has to come first.
    tool.SetRotation(&front, 2, 90.0);
    ExpectToolNear(tool.GetReferenceDirection(&front, 2, 90.0), QorVector(0, 1, 0, 0));
    // A code outside the four keeps the rotation.
    tool.SetRotation(&front, 4, 10.0);
    // The angle passed is 0.0 and the result is still Y: the turn comes from the stored 90
    // degrees, not from this argument. It also shows that code 4 with 10 degrees changed nothing.
    ExpectToolNear(tool.GetReferenceDirection(&front, 2, 0.0), QorVector(0, 1, 0, 0));
}

TEST(QorEditorTool, RotateAboutAxisTurnsRightHandedAboutTheViewAxisToo) {
    const QorVector p(1.0, 2.0, 3.0, 1.0);
    const double a = 0.3;
    // About Z the view code in a front view equals code 2.
    ExpectToolNear(QorEditorTool::RotateAboutAxis(6, p, a, QorVector(0, 0, 1, 0)), QorEditorTool::RotateAboutAxis(2, p, a));
    // With X as the view axis, code 6 has to match code 0, so the vector passed in really decides
    // the turn and code 6 is not tied to Z.
    ExpectToolNear(QorEditorTool::RotateAboutAxis(6, p, a, QorVector(1, 0, 0, 0)), QorEditorTool::RotateAboutAxis(0, p, a));
    ExpectToolNear(QorEditorTool::RotateAboutAxis(2, QorVector(1, 0, 0, 1), std::numbers::pi / 2), QorVector(0, 1, 0, 1));
    // A positive angle under code 1 takes +X to +Z. The Twist and Vortex expectations use this
    // sense, measuring the turn as atan2(z, x).
    ExpectToolNear(QorEditorTool::RotateAboutAxis(1, QorVector(1, 0, 0, 1), std::numbers::pi / 2), QorVector(0, 0, 1, 1));
    // A code that stands for no axis returns the point as it came.
    ExpectToolNear(QorEditorTool::RotateAboutAxis(5, p, a), p);
    // Rotation keeps w at 1, so the result can go on through a matrix as a point.
    EXPECT_EQ(QorEditorTool::RotateAboutAxis(0, p, a).w, 1.0);
}

TEST(QorEditorAxisTools, TableOfCases) {
    QorFakeEditorView view;
    {
        SCOPED_TRACE("Stretch, multiplier 1, m = 1");
        QorEditorToolStretch t;
        Begin(t);
        t.DragStep(&view, 1.0, false);
        // With m = 1 the axis doubles. The sides shrink to 1 - (8/3) · (1/4) = 1/3 midway between
        // the bounds and keep their size at both bounds, as the three points below show: (1, 0,
        // 0.5) becomes (1/3, 0, 1/6), while x stays 1 at y = 1 and y = -1.
        EXPECT_NEAR(t.axialScale, 2.0, kEps);
        EXPECT_NEAR(t.bulge, -8.0 / 3.0, kEps);
        ExpectToolNear(t.TransformPoint(&view, QorVector(1, 0, 0.5, 1), QorVector(), 1.0, 0),
                   QorVector(1.0 / 3, 0, 1.0 / 6));
        ExpectToolNear(t.TransformPoint(&view, QorVector(1, 1, 0, 1), QorVector(), 1.0, 0), QorVector(1, 2, 0));
        ExpectToolNear(t.TransformPoint(&view, QorVector(1, -1, 0, 1), QorVector(), 1.0, 0), QorVector(1, -2, 0));
        // Shrinking: axial 1 / (1 - m), bulge -4·m·(b + 1).
        t.DragStep(&view, -1.0, false);
        // With m = -1 and multiplier 1 the formulas give 1 / 2 for the axis and 4 · 2 = 8 for the
        // bulge.
        EXPECT_NEAR(t.axialScale, 0.5, kEps);
        EXPECT_NEAR(t.bulge, 8.0, kEps);
    }
    {
        SCOPED_TRACE("Squeeze, curvature 0: axial × (m + 1) about the lower bound");
        QorEditorToolSqueeze t;
        Begin(t);
        // The lower bound is -1 and stays fixed: y = 0.5 goes to 1.5 · 1.5 - 1 = 1.25. With
        // bounding off, y = -2 outside the bounds is scaled as well, to -2.5. At curvature 0 the
        // distance from the axis plays no part, hence the far x and z.
        for (const QorVector& p : {QorVector(0.3, 0.5, 0.2, 1), QorVector(4.0, -2.0, 7.0, 1)})
            ExpectToolNear(ApplyTool(t, view, p, 0.5), QorVector(p.x, (p.y + 1.0) * 1.5 - 1.0, p.z));
    }
    {
        SCOPED_TRACE("Taper, curvature 0: sides × (1 + c·m)");
        QorEditorToolTaper t;
        Begin(t);
        // c is the coordinate along the axis. At y = 0.5 the factor is 1.5, so x and z go from 1
        // and 2 to 1.5 and 3; at y = -0.5 it is 0.5.
        ExpectToolNear(ApplyTool(t, view, QorVector(1, 0.5, 2, 1), 1.0), QorVector(1.5, 0.5, 3.0));
        ExpectToolNear(ApplyTool(t, view, QorVector(1, -0.5, 2, 1), 1.0), QorVector(0.5, -0.5, 1.0));
        // Symmetric uses the size of c without its sign, so y = -0.5 now widens by 1.5 as y = 0.5
        // does.
        t.symmetric = true;
        ExpectToolNear(ApplyTool(t, view, QorVector(1, -0.5, 2, 1), 1.0), QorVector(1.5, -0.5, 3.0));
    }
    {
        SCOPED_TRACE("Twist: 0 at the lower bound, -20·m at the upper, further beyond");
        QorEditorToolTwist t;
        Begin(t);
        // The point starts at angle 0 on the +X side, so the angle read back is the turn itself.
        // The tool is captured by reference, which lets the later change of bounding take effect
        // in the same lambda.
        const auto angle = [&](double y, double m) {
            const QorVector r = ApplyTool(t, view, QorVector(1, y, 0, 1), m);
            return std::atan2(r.z, r.x) * 180.0 / std::numbers::pi;
        };
        EXPECT_NEAR(angle(-1.0, 1.5), 0.0, 1e-9);
        EXPECT_NEAR(angle(1.0, 1.5), -30.0, 1e-9);
        // With bounding off the turn runs on in proportion: y = 2 is (2 + 1) / 2 = 1.5 of the way,
        // giving -30 degrees, and y = -2 is -0.5 of the way, giving +10.
        EXPECT_NEAR(angle(2.0, 1.0), -30.0, 1e-9);
        EXPECT_NEAR(angle(-2.0, 1.0), 10.0, 1e-9);
        t.bounding = true;
        // Bounding holds the fraction between 0 and 1, so the same two points get the turns of the
        // bounds, -20 and 0.
        EXPECT_NEAR(angle(2.0, 1.0), -20.0, 1e-9);
        EXPECT_NEAR(angle(-2.0, 1.0), 0.0, 1e-9);
    }
    {
        SCOPED_TRACE("Bend, bounding on: straight beyond a bound");
        QorEditorToolBend t;
        t.bounding = true;
        Begin(t);
        const double m = 2.0;
        const QorVector atBound = ApplyTool(t, view, QorVector(0, 1.0, 0, 1), m);
        // A point just below the bound gives a one-sided estimate of the axis direction there. The
        // step of 1e-6 is small enough for a good slope, but the estimate is not exact, so the
        // comparison below allows 1e-6.
        const QorVector before = ApplyTool(t, view, QorVector(0, 1.0 - 1e-6, 0, 1), m);
        const QorVector beyond = ApplyTool(t, view, QorVector(0, 1.5, 0, 1), m);
        QorVector tangent(atBound.x - before.x, atBound.y - before.y, atBound.z - before.z, 0);
        const double length = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z);
        // The point 0.5 past the bound must lie 0.5 along the unit tangent from the bent bound:
        // the stretch beyond keeps its length and runs straight on. With direction 0 the bend
        // stays in the XY plane, hence z = 0.
        ExpectToolNear(beyond, QorVector(atBound.x + 0.5 * tangent.x / length, atBound.y + 0.5 * tangent.y / length, 0.0),
                   1e-6);
        // Inside the bounds the axis bends: the bound's point left the axis.
        EXPECT_GT(std::abs(atBound.x), 0.1);
    }
    {
        SCOPED_TRACE("Pole");
        QorEditorToolPole t;
        t.falloff = QorEditorTool::kFalloffLinear;
        Begin(t);
        // The point is 0.5 from the centre and the range is 1, so linear falloff gives 0.5. Amount
        // 2 then pulls by 2 · 0.5 = 1, all the way to the centre. Amount 0.5 pulls by 0.25 and
        // leaves three quarters: 0.225 and 0.3.
        ExpectToolNear(ApplyTool(t, view, QorVector(0.3, 0.4, 0, 1), 2.0), QorVector(0, 0, 0));
        ExpectToolNear(ApplyTool(t, view, QorVector(0.3, 0.4, 0, 1), 0.5), QorVector(0.225, 0.3, 0));
        // With every axis switched off there is no component left to pull, whatever the amount.
        t.xAxis = t.yAxis = t.zAxis = false;
        ExpectToolNear(ApplyTool(t, view, QorVector(0.3, 0.4, 0, 1), 2.0), QorVector(0.3, 0.4, 0));
    }
    {
        SCOPED_TRACE("Pole and Vortex, falloff 0 or at the range: unchanged");
        QorEditorToolPole pole;
        pole.falloff = QorEditorTool::kFalloffNone;
        QorEditorToolVortex vortex;
        vortex.falloff = QorEditorTool::kFalloffNone;
        // The casts give both list elements one pointer type; without them the loop's list type
        // could not be deduced. The point is about 0.54 from the centre, inside the range, so it
        // is the falloff setting that holds it still.
        for (QorEditorTool* t : {static_cast<QorEditorTool*>(&pole), static_cast<QorEditorTool*>(&vortex)}) {
            Begin(*t);
            const QorVector p(0.3, 0.2, 0.4, 1);
            EXPECT_EQ(ApplyTool(*t, view, p, 3.0).x, p.x);
            EXPECT_EQ(ApplyTool(*t, view, p, 3.0).z, p.z);
        }
        pole.falloff = vortex.falloff = QorEditorTool::kFalloffRoot;
        // Its distance of 1.0 equals the default range, where the root falloff has dropped to 0.
        // The comparison is exact: no rounding may creep in at the edge.
        const QorVector at(1.0, 0.0, 0.0, 1.0);
        EXPECT_EQ(ApplyTool(pole, view, at, 3.0).x, 1.0);
        EXPECT_EQ(ApplyTool(vortex, view, at, 3.0).x, 1.0);
    }
    {
        SCOPED_TRACE("Vortex turns the nearer points more");
        QorEditorToolVortex t;
        t.falloff = QorEditorTool::kFalloffLinear;
        Begin(t);
        const QorVector r = ApplyTool(t, view, QorVector(0.5, 0, 0, 1), 90.0);
        // f = 0.5, 45 degrees in the negative sense about Y.
        ExpectToolNear(r, QorVector(0.5 * std::cos(-std::numbers::pi / 4), 0, 0.5 * std::sin(-std::numbers::pi / 4)));
    }
}

TEST(QorEditorAxisTools, BendGivesEachPointWhatAFreshToolGives) {
    // The bend keeps the last angle's cosine and sine: whatever came before, every point must get
    // the bits a tool that saw nothing else gives it, -0 and changed amounts included.
    QorFakeEditorView view;
    // The first two points share y = 0.5 and so may reuse a kept angle, 0.0 and -0.0 compare equal
    // yet differ in sign, two lie beyond the bounds, and the last repeats the first after the
    // others have replaced what was kept.
    const QorVector points[] = {QorVector(0.2, 0.5, 0.1, 1), QorVector(-0.3, 0.5, 0.4, 1), QorVector(0.1, 0.0, 0, 1),
                                QorVector(0.1, -0.0, 0, 1),  QorVector(0.7, 2.0, -0.2, 1), QorVector(0.4, -3.0, 0, 1),
                                QorVector(0.2, 0.5, 0.1, 1)};
    QorEditorToolBend kept;
    kept.bounding = true;
    Begin(kept);
    // Going 0.3, -0.3 and back to 0.3 would expose a kept value that is matched by height alone or
    // by the size of the amount.
    for (const double m : {0.3, -0.3, 0.3, 1.1})
        for (const QorVector& p : points) {
            QorEditorToolBend fresh;
            fresh.bounding = true;
            Begin(fresh);
            const QorVector a = ApplyTool(kept, view, p, m);
            const QorVector b = ApplyTool(fresh, view, p, m);
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of x needs its own check.
            EXPECT_EQ(std::signbit(a.x), std::signbit(b.x));
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
        }
}

TEST(QorEditorAxisTools, BendMovesAVertexAsItsPointTransformsDo) {
    // The bend's own vertex step must give every vertex the bits the base's step gives it through
    // the tool's point transform, on every axis and either side of the bounds.
    QorFakeEditorView view(QorViewState::kTypeSide);
    for (const int32_t axis : {0, 1, 2, 6})
        for (const bool bounding : {false, true})
            for (const double amount : {0.7, -0.35, 0.0}) {
                SCOPED_TRACE(testing::Message() << "axis " << axis << " bounding " << bounding << " amount " << amount);
                std::unique_ptr<QorSurfacePolygonal> surface = mesh_test::MakeCube();
                // A zero normal has no direction to normalise, so both routes must treat that
                // special case alike. It is set ahead of the clones so that all three surfaces
                // start equal.
                surface->GetVertices()[5].normal = QorVector(0.0, 0.0, 0.0, 0.0);
                std::unique_ptr<QorSurfacePolygonal> own(surface->Clone());
                std::unique_ptr<QorSurfacePolygonal> base(surface->Clone());
                QorEditorToolBend bend;
                bend.axisCode = axis;
                bend.bounding = bounding;
                bend.upperBound = 0.5;
                bend.direction = 25.0;
                bend.weight = 0.8;
                bend.BeginPolygonal(MatrixTranslation(QorVector(0.25, 0.5, -0.25, 1)), *surface);
                bend.DragStep(&view, amount, false);
                for (int32_t v = 0; v < surface->GetVertexCount(); ++v) {
                    bend.ApplyToVertex(&view, own.get(), v, amount, 0);
                    // The qualified name bypasses virtual dispatch and runs the base's step on the
                    // same Bend object, with the same drag values, so the two results differ only
                    // if the steps do.
                    bend.QorEditorTool::ApplyToVertex(&view, base.get(), v, amount, 0);
                }
                for (int32_t v = 0; v < surface->GetVertexCount(); ++v) {
                    const QorPolyVertex& a = own->GetVertices()[static_cast<size_t>(v)];
                    const QorPolyVertex& b = base->GetVertices()[static_cast<size_t>(v)];
                    // Compares bytes, not numbers, so w and the sign of a zero count as well.
                    EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0) << "vertex " << v;
                    EXPECT_EQ(std::memcmp(&a.normal, &b.normal, sizeof a.normal), 0) << "vertex " << v;
                }
                // Outside the copy's range, or before a begin, nothing is written.
                bend.ApplyToVertex(&view, own.get(), surface->GetVertexCount(), amount, 0);
                bend.ApplyToVertex(&view, nullptr, 0, amount, 0);
                QorEditorToolBend fresh;
                fresh.ApplyToVertex(&view, own.get(), 0, amount, 0);
            }
}

TEST(QorEditorAxisTools, NoTravelZeroWeightAndHalfWeight) {
    QorFakeEditorView view;
    for (const auto& [name, make] : AxisTools()) {
        SCOPED_TRACE(name);
        std::unique_ptr<QorEditorTool> t = make(1);
        // The offset frame gives the exact checks below their force: a point sent into the frame
        // and back could return with rounding in its last bits, so a drag of 5e-8 has to hand back
        // the input itself.
        Begin(*t, MatrixTranslation(QorVector(0.1, -0.2, 0.3, 1)));
        for (const QorVector& p : kSamples) {
            const QorVector none = ApplyTool(*t, view, p, 5e-8);
            EXPECT_EQ(none.x, p.x);
            EXPECT_EQ(none.y, p.y);
            EXPECT_EQ(none.z, p.z);
            t->weight = 0.0;
            ExpectToolNear(ApplyTool(*t, view, p, 0.7), p);
            t->weight = 1.0;
            const QorVector full = ApplyTool(*t, view, p, 0.7);
            t->weight = 0.5;
            // Weight blends in a straight line between the start and the fully moved point, so
            // half weight must land on the midpoint, even for tools that turn or bend.
            ExpectToolNear(ApplyTool(*t, view, p, 0.7),
                       QorVector((p.x + full.x) / 2, (p.y + full.y) / 2, (p.z + full.z) / 2, 1));
            // The tool is reused for the next sample, which should begin at full weight again.
            t->weight = 1.0;
        }
    }
}

TEST(QorEditorAxisTools, TheViewCodeInAFrontViewIsTheZCode) {
    QorFakeEditorView front(QorViewState::kTypeFront);
    for (const auto& [name, make] : AxisTools()) {
        SCOPED_TRACE(name);
        std::unique_ptr<QorEditorTool> view = make(6);
        std::unique_ptr<QorEditorTool> z = make(2);
        Begin(*view);
        Begin(*z);
        for (const QorVector& p : kSamples)
            for (const double m : {0.4, -0.9})
                ExpectToolNear(ApplyTool(*view, front, p, m), ApplyTool(*z, front, p, m));
    }
}

TEST(QorEditorAxisTools, DegenerateSettingsGiveNoNaN) {
    QorFakeEditorView view;
    QorEditorToolBend bend;
    bend.rate = 0.0;
    Begin(bend);
    ExpectToolNear(ApplyTool(bend, view, kSamples[0], 1.0), kSamples[0]);
    // Tiny but not zero: a test for rate == 0 would miss it, and a division by the resulting bend
    // could blow up.
    bend.rate = 1e-20;
    ExpectToolNear(ApplyTool(bend, view, kSamples[0], 1.0), kSamples[0]);

    QorEditorToolTwist twist;
    // Equal bounds leave no length to divide by when finding how far along the axis a point is.
    // Twist must then take no turn instead of producing NaN.
    twist.upperBound = twist.lowerBound = 0.0;
    Begin(twist);
    ExpectToolNear(ApplyTool(twist, view, kSamples[1], 1.0), kSamples[1]);
    QorEditorToolStretch stretch;
    stretch.upperBound = stretch.lowerBound = 0.0;
    Begin(stretch);
    const QorVector s = ApplyTool(stretch, view, kSamples[1], 1.0);
    EXPECT_TRUE(Finite(s));
    // The fraction is 0: the sides keep their size, the axis stretches.
    ExpectToolNear(s, QorVector(kSamples[1].x, kSamples[1].y * 2, kSamples[1].z));

    // A flat frame cannot be inverted: the drag leaves every point.
    QorMatrix flat = MatrixScaling(1.0, 1.0, 0.0);
    for (const auto& [name, make] : AxisTools()) {
        SCOPED_TRACE(name);
        std::unique_ptr<QorEditorTool> t = make(1);
        Begin(*t, flat);
        EXPECT_TRUE(t->IsFrameSingular());
        for (const QorVector& p : kSamples) {
            const QorVector r = ApplyTool(*t, view, p, 0.8);
            EXPECT_EQ(r.x, p.x);
            EXPECT_EQ(r.y, p.y);
            EXPECT_EQ(r.z, p.z);
        }
    }
    // Squeeze far from the axis with a large exponent overflows: the point stays.
    QorEditorToolSqueeze squeeze;
    squeeze.curvature = 0.9;
    squeeze.radiusScale = 1e308;
    Begin(squeeze);
    // 1e10 times the radius scale of 1e308 is beyond the largest double, about 1.8e308. The y
    // check shows that the point is given back whole, not partly moved.
    const QorVector far(1e10, 0.5, 0, 1);
    const QorVector r = ApplyTool(squeeze, view, far, 1.0);
    EXPECT_TRUE(Finite(r));
    EXPECT_EQ(r.y, 0.5);
}

TEST(QorEditorAxisTools, DraggingBackGivesTheStartShapeOnASurface) {
    QorFakeEditorView view;
    for (const auto& [name, make] : AxisTools()) {
        SCOPED_TRACE(name);
        std::unique_ptr<QorEditorTool> t = make(1);
        std::unique_ptr<QorSurfacePolygonal> surface = mesh_test::MakeCube();
        const std::unique_ptr<QorSurfacePolygonal> start(surface->Clone());
        t->BeginPolygonal(MatrixTranslation(QorVector(0.5, 0.5, 0.5, 1)), *surface);
        // The second pass runs on a surface already deformed by 0.9. It returns to the exact start
        // only because vertices are computed from what was kept at the begin; working from current
        // positions, amount 0 would leave the deformed shape.
        for (const double amount : {0.9, 0.0}) {
            t->DragStep(&view, amount, false);
            for (int32_t v = 0; v < surface->GetVertexCount(); ++v)
                t->ApplyToVertex(&view, surface.get(), v, amount, 0);
            t->EndStep(&view);
        }
        for (int32_t v = 0; v < surface->GetVertexCount(); ++v) {
            const QorPolyVertex& a = surface->GetVertices()[static_cast<size_t>(v)];
            const QorPolyVertex& b = start->GetVertices()[static_cast<size_t>(v)];
            EXPECT_EQ(a.position.x, b.position.x);
            EXPECT_EQ(a.position.y, b.position.y);
            EXPECT_EQ(a.position.z, b.position.z);
            // Normals are recomputed and normalised, so unlike positions they may come back with
            // small rounding.
            ExpectToolNear(a.normal, b.normal, 1e-6);
        }
    }
}

TEST(QorEditorTool, VerticesTakeThePointAndTheOffsetPointsDirection) {
    QorFakeEditorView view;
    QorEditorToolTaper taper;
    std::unique_ptr<QorSurfacePolygonal> surface = mesh_test::MakeQuad();
    // Before a begin nothing happens.
    taper.ApplyToVertex(&view, surface.get(), 2, 1.0, 0);
    EXPECT_EQ(surface->GetVertices()[2].position.x, 1.0);
    const QorVector normal = surface->GetVertices()[2].normal;
    taper.BeginPolygonal(MatrixIdentity(), *surface);
    taper.ApplyToVertex(&view, surface.get(), 2, 1.0, 0);
    // An index past the last vertex and a null surface are both skipped, and neither call disturbs
    // the result already written to vertex 2.
    taper.ApplyToVertex(&view, surface.get(), 99, 1.0, 0);
    taper.ApplyToVertex(&view, nullptr, 2, 1.0, 0);
    // (1, 1, 0) with y = 1: x × 2; the normal along z is scaled by 2 and normalised again.
    ExpectToolNear(surface->GetVertices()[2].position, QorVector(2, 1, 0));
    ExpectToolNear(surface->GetVertices()[2].normal, normal, 1e-6);
    // Confirms that the quad's normal lies along Z; only then does scaling the sides leave its
    // direction unchanged, as the check above expects.
    EXPECT_NEAR(std::abs(normal.z), 1.0, 1e-12);
}

TEST(QorEditorTool, ControlPointsTakeTheTransformOfTheCopy) {
    QorFakeEditorView view;
    QorEditorToolTaper taper;
    QorSurfaceNURBS surface(nullptr);
    surface.AllocateControlPoints(2);
    surface.GetControlPoint(0)->SetPosition(QorVector(1, 1, 1, 1));
    surface.GetControlPoint(1)->SetPosition(QorVector(1, -1, 1, 1));
    taper.ApplyToControlPoint(&view, &surface, 0, 1.0, 0);
    EXPECT_EQ(surface.GetControlPoint(0)->x, 1.0);
    taper.BeginNURBS(MatrixIdentity(), surface);
    // Index 2 is one past the last control point and must be ignored. The factor is 1 + y · 1, so
    // x goes to 2 at y = 1 and to 0 at y = -1.
    for (int i = 0; i < 3; ++i)
        taper.ApplyToControlPoint(&view, &surface, i, 1.0, 0);
    EXPECT_NEAR(surface.GetControlPoint(0)->x, 2.0, kEps);
    EXPECT_NEAR(surface.GetControlPoint(1)->x, 0.0, kEps);
    // The sides collapse onto the axis here, yet the control point's weight must stay as it was.
    EXPECT_EQ(surface.GetControlPoint(1)->w, 1.0);
}

TEST(QorEditorTool, GizmosDrawOnlyInTheOverlayPass) {
    QorFakeEditorView view;
    for (const auto& [name, make] : AxisTools()) {
        std::unique_ptr<QorEditorTool> t = make(1);
        // No overlay pass is started on the view, so nothing may be recorded in it; a null view
        // has to be accepted too.
        t->DrawGizmo(&view, MatrixIdentity());
        t->DrawGizmo(nullptr, MatrixIdentity());
    }
    EXPECT_TRUE(view.drawn.empty());
}

using pick_test::PickFixture;

// Uses the fixture's global, whose slots are empty before Install. The using declaration above is
// needed because TEST_F builds a class name from the fixture's name and cannot take a qualified
// one.
TEST_F(PickFixture, TheStartUpGivesTheEngineTheTwelveToolsInOrder) {
    EXPECT_EQ(global.GetEditorTool(0), nullptr);
    QorEditorTools::Install(global);
    // The loop indexes this array up to kCount, so a tool added to the set needs its name here at
    // the same position.
    const char* names[] = {"Multipurpose", "Magnet", "Bend",  "Skew",   "Squeeze", "Stretch",
                           "Taper",        "Twist",  "Noise", "Smooth", "Pole",    "Vortex"};
    for (int i = 0; i < QorEditorTools::kCount; ++i) {
        ASSERT_NE(global.GetEditorTool(i), nullptr) << i;
        EXPECT_EQ(global.GetEditorTool(i)->GetName(), names[i]);
    }
    // Indices on either side of 0 to 11 give null instead of reading outside the table.
    EXPECT_EQ(global.GetEditorTool(-1), nullptr);
    EXPECT_EQ(global.GetEditorTool(12), nullptr);
}
