/*
 * These tests build parametric NURBS modifiers (plane, cube, cylinder, cone, sphere, torus) on
 * scene nodes, evaluate the node's stack and inspect the surfaces that come out. Shapes are
 * checked against closed formulas: the helpers redo the interpolation from the formula's samples,
 * compare control points, and check on the tessellation which way the surface faces. A setting
 * written to a modifier shows up only after its stack is evaluated again, so the tests set fields,
 * evaluate, and then fetch the output surface afresh. The later tests leave geometry aside and
 * cover script words, the saved byte layout, cloning and loading of damaged data.
 */
#include "constructors/QorConstructorNURBS.h"
#include "constructors/QorModifierCtrNURBSCone.h"
#include "constructors/QorModifierCtrNURBSCube.h"
#include "constructors/QorModifierCtrNURBSCylinder.h"
#include "constructors/QorModifierCtrNURBSPlane.h"
#include "constructors/QorModifierCtrNURBSSphere.h"
#include "constructors/QorModifierCtrNURBSTorus.h"

#include "constructors/ConstructorTestSupport.h"
#include "core/ChunkTestSupport.h"

#include "core/QorControllerKey.h"
#include "core/QorMatrix.h"
#include "scene/QorCurveAlgorithms.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;
using constructor_test::ConstructorFixture;
using constructor_test::Script;

using NURBSPrimitives = ConstructorFixture;

// Yields null for a null object and, through dynamic_cast, for a surface of another class, so
// callers can assert on the result before they use it.
QorSurfaceNURBS* Nurbs(QorObject* object, int index) {
    return object != nullptr ? dynamic_cast<QorSurfaceNURBS*>(object->GetSurface(index)) : nullptr;
}

// EXPECT_NEAR accepts a difference equal to the tolerance, so passing 0 demands exact coordinates.
void ExpectNurbsPoint(const QorVector& v, double x, double y, double z, double tolerance, const std::string& label) {
    EXPECT_NEAR(v.x, x, tolerance) << label;
    EXPECT_NEAR(v.y, y, tolerance) << label;
    EXPECT_NEAR(v.z, z, tolerance) << label;
}

// Goes through the patch's index table instead of assuming a storage order. The patch must have
// control points, so this must not be called on the empty patches that some tests produce.
QorVector ControlPoint(const QorSurfaceNURBS& s, int32_t i, int32_t j) {
    const QorNURBSPatch* patch = s.GetPatch(0);
    return s.GetControlPoint(patch->GetControlIndex(i, j))->GetPosition();
}

// One direction as the interpolation saw it: its parameters (scaled to the knots) and knots.
struct InterpolationDirection {
    // n is the number of samples, p the degree, and m the number of basis functions, which exceeds
    // n in a closed direction. x holds m parameters and knots holds m + p + 1 values.
    int32_t n, p, type, m;
    std::vector<double> x, knots;
};

// The interpolation's parameters and knots of a direction of n samples (point(i, line)).
InterpolationDirection Direction(int32_t n, int32_t p, int32_t type, int32_t lines,
                                 const std::function<QorVector(int32_t, int32_t)>& point) {
    // A closed direction gets p extra basis functions because its first p control points are used
    // again at the end. With n = 12 and p = 3, m is 15 and there are 19 knots. A clamped direction
    // keeps m = n.
    InterpolationDirection d{n, p, type, type == QorNURBSPatch::kClosedKnots ? n + p : n, {}, {}};
    d.x.resize(static_cast<size_t>(d.m));
    d.knots.resize(static_cast<size_t>(d.m + p + 1));
    if (type == QorNURBSPatch::kClosedKnots) {
        // On the integer knots set below, basis function k is non-zero between k and k + p + 1,
        // and its parameter is the middle of that span. For p = 3 the parameters are 2, 3, 4 and
        // so on.
        for (int32_t k = 0; k < d.m; ++k)
            d.x[static_cast<size_t>(k)] = k + (p + 1) / 2.0;
        for (size_t k = 0; k < d.knots.size(); ++k)
            d.knots[k] = static_cast<double>(k);
        return d;
    }
    // Clamped parameters come from chord lengths: along each line the running length is divided by
    // the line's total, and these fractions are averaged over the lines. A line with chords 1 and
    // 3 contributes 0, 0.25 and 1.
    std::vector<double> u(static_cast<size_t>(n), 0.0);
    int used = 0;
    for (int32_t line = 0; line < lines; ++line) {
        std::vector<double> length(static_cast<size_t>(n), 0.0);
        for (int32_t i = 1; i < n; ++i)
            length[static_cast<size_t>(i)] =
                length[static_cast<size_t>(i - 1)] + QorVector::Subtract(point(i, line), point(i - 1, line)).Length();
        // A line whose samples all coincide, such as the apex row of a cone, has no length to
        // divide by, so it is left out of both the sum and the count. At least one line must have
        // length, or the average below would divide by zero.
        if (!(length.back() > 0.0))
            continue;
        ++used;
        for (int32_t i = 1; i < n; ++i)
            u[static_cast<size_t>(i)] += length[static_cast<size_t>(i)] / length.back();
    }
    for (int32_t i = 1; i < n; ++i)
        u[static_cast<size_t>(i)] /= used;
    // With the ends at exactly 0 and 1, the scaled parameters run from exactly 0 to n - 1.
    u[0] = 0.0;
    u.back() = 1.0;
    // The knots are made from the unscaled parameters; the loop after this stretches the
    // parameters by n - 1 to match them. With n = 2 the parameters become 0 and 1.
    QorCurveAlgorithms().AveragedKnots(u.data(), n, p, d.knots.data());
    for (int32_t k = 0; k < n; ++k)
        d.x[static_cast<size_t>(k)] = (n - 1) * u[static_cast<size_t>(k)];
    return d;
}

// The surface of the control points evaluated with the interpolation's own knots.
QorVector Evaluate(const QorSurfaceNURBS& s, const InterpolationDirection& u, const InterpolationDirection& v, double x,
                   double y) {
    // Forms the tensor product sum of basis values and control points. There is no division by a
    // weighted sum, so the result is right only while all weights are 1, which the sampled-shape
    // test checks before it gets here.
    std::vector<double> bu(static_cast<size_t>(u.m)), bv(static_cast<size_t>(v.m));
    QorCurveAlgorithms().BasisFunctions(u.knots.data(), u.m, u.p + 1, x, bu.data());
    QorCurveAlgorithms().BasisFunctions(v.knots.data(), v.m, v.p + 1, y, bv.data());
    QorVector sum(0, 0, 0, 1);
    // The remainder wraps the extra basis functions of a closed direction back to the first
    // control points: with n = 12 and m = 15, indices 12, 13 and 14 use points 0, 1 and 2. In a
    // clamped direction it changes nothing.
    for (int32_t a = 0; a < u.m; ++a)
        for (int32_t b = 0; b < v.m; ++b)
            sum.AddTo(QorVector::Scale(ControlPoint(s, a % u.n, b % v.n),
                                       bu[static_cast<size_t>(a)] * bv[static_cast<size_t>(b)]));
    return sum;
}

// The control points are those that InterpolateGrid makes of the Part's samples; where both
// directions are clamped the surface then meets every sample at its interpolation parameters.
// (A closed direction's solve is not periodic: once wrapped, the patch passes near its samples.)
void ExpectThroughSamples(const QorSurfaceNURBS& s, const std::function<QorVector(int32_t, int32_t)>& sample,
                          const std::string& label) {
    // Degrees, counts and knot types are read from the patch itself, so this helper does not
    // notice a wrong count or type; the caller compares those separately. An ASSERT failing in
    // here ends only this helper, not the test that called it.
    const QorNURBSPatch* patch = s.GetPatch(0);
    const int32_t nu = patch->GetNU(), nv = patch->GetNV();
    // Samples are laid out with j running fastest, so sample (i, j) sits at i * nv + j, the index
    // used again in the comparison below.
    std::vector<QorVector> grid;
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j)
            grid.push_back(QorVector(sample(i, j).x, sample(i, j).y, sample(i, j).z, 1.0));
    // InterpolateGrid works in place: grid goes in holding samples and comes back holding control
    // points.
    ASSERT_TRUE(QorSurfaceNURBS::InterpolateGrid(grid.data(), nu, nv, patch->GetDegreeU(), patch->GetDegreeV(),
                                                 patch->GetKnotTypeU(), patch->GetKnotTypeV()))
        << label;
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j)
            EXPECT_LT(QorVector::Subtract(ControlPoint(s, i, j), grid[static_cast<size_t>(i * nv + j)]).Length(), 1e-12)
                << label;
    if (patch->GetKnotTypeU() == QorNURBSPatch::kClosedKnots || patch->GetKnotTypeV() == QorNURBSPatch::kClosedKnots)
        return;
    const InterpolationDirection u = Direction(nu, patch->GetDegreeU(), patch->GetKnotTypeU(), nv, sample);
    // The arguments are swapped so that Direction still steps along its first index: here that is
    // j, while i numbers the lines to average over.
    const InterpolationDirection v = Direction(nv, patch->GetDegreeV(), patch->GetKnotTypeV(), nu,
                                               [&](int32_t j, int32_t i) { return sample(i, j); });
    // Only the largest distance is kept, so a bad surface gives one failure per label instead of
    // one for each sample.
    double worst = 0.0;
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j)
            worst = std::max(
                worst, QorVector::Subtract(Evaluate(s, u, v, u.x[static_cast<size_t>(i)], v.x[static_cast<size_t>(j)]),
                                           sample(i, j))
                           .Length());
    EXPECT_LT(worst, 1e-9) << label;
}

// On the tessellated samples, dP/du x dP/dv against the way out of the solid at each point: every
// interior sample must point inward.
void ExpectFacingInward(const QorSurfaceNURBS& s, const std::function<QorVector(const QorVector&)>& outward,
                        const std::string& label) {
    // The outward callback need not return a unit vector, since only the sign of its dot product
    // with the normal is used.
    const QorNURBSPatch* patch = s.GetPatch(0);
    ASSERT_GT(patch->GetRows(), 2) << label;
    int inward = 0, total = 0;
    // Tangents are differences between the neighbours on both sides, so the border rows and
    // columns are left out. A patch of 5 by 5 samples has 9 interior points to check.
    for (int32_t r = 1; r + 1 < patch->GetRows(); ++r) {
        for (int32_t c = 1; c + 1 < patch->GetColumns(); ++c) {
            const QorVector& p = *patch->GetSamplePoint(r, c);
            const QorVector du =
                QorVector::Subtract(*patch->GetSamplePoint(r + 1, c), *patch->GetSamplePoint(r - 1, c));
            const QorVector dv =
                QorVector::Subtract(*patch->GetSamplePoint(r, c + 1), *patch->GetSamplePoint(r, c - 1));
            const QorVector n = QorVector::Cross(du, dv);
            // Where the surface collapses, the tangents are null or parallel and their cross
            // product has no usable direction, so such a sample is not counted.
            if (n.Length() < 1e-12)
                continue;
            ++total;
            inward += QorVector::Dot(n, outward(p)) < 0 ? 1 : 0;
            // The views' normals point the other way: outward.
            EXPECT_GT(QorVector::Dot(*patch->GetSampleNormal(r, c), outward(p)), 0.0) << label;
        }
    }
    // Without this check, a patch on which all samples were skipped would pass, because inward and
    // total would both be 0.
    EXPECT_GT(total, 0) << label;
    EXPECT_EQ(inward, total) << label;
}

TEST_F(NURBSPrimitives, TheDefaultPlaneIsOneBilinearPatch) {
    auto* plane = Build<QorModifierCtrNURBSPlane>();
    QorSurfaceNURBS* s = Nurbs(Output(), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSurfaceInfoId(), plane->recordId);
    ASSERT_EQ(s->GetPatchCount(), 1);
    ASSERT_EQ(s->GetControlPointCount(), 4);
    // The first index moves along x and the second along z. The tangents are therefore +X and +Z,
    // and their cross product is -Y, which is why outward is given as +Y below.
    const double expected[4][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        const QorControlPoint* p = s->GetControlPoint(k);
        ExpectNurbsPoint(p->GetPosition(), expected[k][0], expected[k][1], expected[k][2], 0.0, "plane point");
        EXPECT_EQ(p->weight, 1.0);
    }
    const QorNURBSPatch* patch = s->GetPatch(0);
    EXPECT_EQ(patch->GetDegreeU(), 1);
    EXPECT_EQ(patch->GetDegreeV(), 1);
    EXPECT_EQ(patch->GetKnotsU(), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(patch->GetKnotsV(), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(patch->GetFlip(), 0);
    EXPECT_EQ(patch->GetRows(), 5);
    EXPECT_EQ(patch->GetColumns(), 5);
    ExpectFacingInward(
        *s, [](const QorVector&) { return QorVector(0, 1, 0); }, "plane faces -Y");

    // Four points across a width of 3 are 3 / 3 = 1 apart, starting at -1.5.
    plane->widthControlPoints = 4;
    plane->width = 3.0;
    node->GetStack().Evaluate();
    s = Nurbs(Output(), 0);
    const double columns[] = {-1.5, -0.5, 0.5, 1.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ControlPoint(*s, i, 0).x, columns[i], 1e-12);
    // The volume encloses the control points.
    const QorBoundingVolume* volume = s->GetBoundingVolume();
    EXPECT_EQ(volume->GetType(), 0);
    EXPECT_NEAR(volume->GetMaximum().x, 1.5, 1e-12);
}

TEST_F(NURBSPrimitives, CubeFacesPointsDegreesAndSwitches) {
    auto* cube = Build<QorModifierCtrNURBSCube>();
    QorObject* object = Output();
    ASSERT_EQ(object->GetSurfaceCount(), 6);
    // Both faces step along +X in the first index. Top then steps along +Z, and X cross Z is -Y;
    // bottom steps along -Z, which gives +Y. So both cross products point into the cube.
    const double top[4][3] = {{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}, {1, 1, 1}};
    const double bottom[4][3] = {{-1, -1, 1}, {-1, -1, -1}, {1, -1, 1}, {1, -1, -1}};
    for (int k = 0; k < 4; ++k) {
        ExpectNurbsPoint(Nurbs(object, 0)->GetControlPoint(k)->GetPosition(), top[k][0], top[k][1], top[k][2], 0, "top");
        ExpectNurbsPoint(Nurbs(object, 1)->GetControlPoint(k)->GetPosition(), bottom[k][0], bottom[k][1], bottom[k][2], 0,
                    "bottom");
    }
    // This is the face order shared by the surfaces of a complete cube, faceOn and faceRecordIds.
    const char* names[] = {"Top", "Bottom", "Left", "Right", "Front", "Back"};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(node->GetSurfaceInfos().FindById(Nurbs(object, f)->GetSurfaceInfoId())->GetName(),
                  QorString(names[f]));
        // The cube is centred on the origin, so the position itself has a positive component along
        // the outward normal on all six faces and can serve as the outward direction.
        ExpectFacingInward(
            *Nurbs(object, f), [](const QorVector& p) { return p; }, names[f]);
    }

    // Degrees by direction; the side faces' rows follow the height.
    cube->widthDegree = 2;
    cube->widthControlPoints = 3;
    cube->heightControlPoints = 3;
    cube->height = 4.0;
    cube->depthDegree = 1;
    node->GetStack().Evaluate();
    object = Output();
    // The first direction follows the width on the top, bottom, front and back, which take degree
    // 2. On the left and right it follows the depth, which has degree 1.
    const int degreesU[6] = {2, 2, 1, 1, 2, 2};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(Nurbs(object, f)->GetPatch(0)->GetDegreeU(), degreesU[f]) << names[f];
    for (int f = 2; f < 6; ++f) {
        const QorSurfaceNURBS& s = *Nurbs(object, f);
        std::vector<double> rows;
        for (int j = 0; j < 3; ++j)
            rows.push_back(ControlPoint(s, 0, j).y);
        // Sorting makes the check independent of whether a face's second index climbs or descends.
        // A height of 4 over three points gives -2, 0 and 2.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<double>{-2, 0, 2})) << names[f];
    }
    // A count not above its degree leaves that direction's faces with an empty patch.
    cube->widthControlPoints = 2;
    // Two points with degree 2 cannot form a patch, so the top is empty, yet the cube still
    // returns six surfaces. The left face does not use the width and keeps its 2 by 3 = 6 points.
    node->GetStack().Evaluate();
    object = Output();
    ASSERT_EQ(object->GetSurfaceCount(), 6);
    EXPECT_EQ(Nurbs(object, 0)->GetControlPointCount(), 0);
    EXPECT_EQ(Nurbs(object, 0)->GetPatchCount(), 1);
    EXPECT_EQ(Nurbs(object, 0)->GetPatch(0)->GetRows(), 0);
    EXPECT_EQ(Nurbs(object, 2)->GetControlPointCount(), 6);

    cube->widthDegree = 1;
    // A face that is switched off produces no surface at all, so later faces move down: surface 0
    // is now the bottom, record 1. The top's record stays in the node's list even though no
    // surface uses it.
    cube->faceOn[0] = 0;
    node->GetStack().Evaluate();
    ASSERT_EQ(Output()->GetSurfaceCount(), 5);
    EXPECT_EQ(Output()->GetSurface(0)->GetSurfaceInfoId(), cube->faceRecordIds[1]);
    EXPECT_NE(node->GetSurfaceInfos().FindById(cube->faceRecordIds[0]), nullptr);
    // With all faces off there is still an output object, and its generic surface reports a
    // bounding radius of 0.
    for (uint8_t& on : cube->faceOn)
        on = 0;
    node->GetStack().Evaluate();
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
    EXPECT_DOUBLE_EQ(Output()->GetGenericSurface()->GetBoundingVolume()->GetRadius(), 0.0);
}

TEST_F(NURBSPrimitives, SampledMembersPassThroughTheirSamplesAndFaceInward) {
    // Each case: its class, its settings, the sample formula of its Part, and where outside is.
    auto* cylinder = Build<QorModifierCtrNURBSCylinder>(AddNode("Cylinder"));
    // Each modifier sits on its own node, so evaluating one shape does not involve the others.
    auto* cone = Build<QorModifierCtrNURBSCone>(AddNode("Cone"));
    auto* sphere = Build<QorModifierCtrNURBSSphere>(AddNode("Sphere"));
    auto* torus = Build<QorModifierCtrNURBSTorus>(AddNode("Torus"));
    const auto radial = [](const QorVector& p) { return QorVector(p.x, 0, p.z); };
    const auto fromCentre = [](const QorVector& p) { return QorVector(p.x, p.y, p.z); };
    // The centre line of the tube is a circle of radius 1 in the XZ plane. Its point nearest to p
    // is (x / d, 0, z / d), and subtracting it leaves the direction out of the tube: (1.2, 0, 0)
    // gives (0.2, 0, 0).
    const auto fromTube = [](const QorVector& p) {
        const double d = std::hypot(p.x, p.z);
        return QorVector(p.x - p.x / d, p.y, p.z - p.z / d);
    };
    // Cases that share a modifier run in table order and build on one another's settings, so
    // reordering them changes what is built. A direction that makes a full turn expects knot type
    // 2; partial sweeps and heights expect 1.
    const struct {
        QorModifier* modifier;
        std::function<void()> set;
        std::function<QorVector(int32_t, int32_t)> sample;
        std::function<QorVector(const QorVector&)> outward;
        int32_t nu, nv, knotTypeU, knotTypeV;
    } cases[] = {
        {cylinder, [] {},
         [](int32_t i, int32_t j) { return QorVector(std::cos(i * constructor_test::kPi / 6), j - 0.5, std::sin(i * constructor_test::kPi / 6)); }, radial,
         12, 2, 2, 1},
        {cylinder,
         [&] {
             // A sweep includes both end angles, so 90 degrees over 4 points steps by 90 / 3 = 30,
             // the same step as the full circle's 360 / 12. Five rows over a height of 3 are 0.75
             // apart and run from -0.5 to 2.5: the base stays at -0.5 when the height changes.
             cylinder->enableSweep = 1;
             cylinder->endSweepAngle = 90.0;
             cylinder->radiusControlPoints = 4;
             cylinder->heightControlPoints = 5;
             cylinder->height = 3.0;
         },
         [](int32_t i, int32_t j) { return QorVector(std::cos(i * constructor_test::kPi / 6), j * 0.75 - 0.5, std::sin(i * constructor_test::kPi / 6)); },
         radial, 4, 5, 1, 1},
        {cone, [] {},
         [](int32_t i, int32_t j) {
             // With the default top radius the row j = 1 has radius 0, so twelve control points
             // meet at the apex (0, 0.5, 0).
             return QorVector((1 - j) * std::cos(i * constructor_test::kPi / 6), j - 0.5, (1 - j) * std::sin(i * constructor_test::kPi / 6));
         },
         radial, 12, 2, 2, 1},
        {cone, [&] { cone->topRadius = 0.5; },
         [](int32_t i, int32_t j) {
             // The radius falls from 1 at the base to 0.5 at the top, so neither row collapses.
             const double r = 1 - 0.5 * j;
             return QorVector(r * std::cos(i * constructor_test::kPi / 6), j - 0.5, r * std::sin(i * constructor_test::kPi / 6));
         },
         radial, 12, 2, 2, 1},
        {sphere, [] {},
         [](int32_t i, int32_t j) {
             // Six rows go from pole to pole in steps of 180 / 5 = 36 degrees, starting at the
             // bottom, where f = 0 gives y = -1. The first and last rows each shrink to a point.
             // The eight columns are 45 degrees apart.
             const double t = i * constructor_test::kPi / 4, f = j * constructor_test::kPi / 5;
             return QorVector(std::sin(f) * std::cos(t), -std::cos(f), std::sin(f) * std::sin(t));
         },
         fromCentre, 8, 6, 2, 1},
        {sphere,
         [&] {
             // Five columns over 180 degrees, both ends included, keep the 45 degree step, so only
             // the radius changes the formula.
             sphere->enableSweep = 1;
             sphere->endSweepAngle = 180.0;
             sphere->horizontalControlPoints = 5;
             sphere->radius = 2.0;
         },
         [](int32_t i, int32_t j) {
             const double t = i * constructor_test::kPi / 4, f = j * constructor_test::kPi / 5;
             return QorVector(2 * std::sin(f) * std::cos(t), -2 * std::cos(f), 2 * std::sin(f) * std::sin(t));
         },
         fromCentre, 5, 6, 1, 1},
        {torus, [] {},
         [](int32_t i, int32_t j) {
             // Here i goes round the ring and j round the tube, whose radius is 0.2. Both are full
             // turns of eight steps. The minus signs on y and z fix the direction of travel and
             // with it the facing.
             const double t = i * constructor_test::kPi / 4, f = j * constructor_test::kPi / 4;
             return QorVector((1 + 0.2 * std::cos(f)) * std::cos(t), -0.2 * std::sin(f),
                              -(1 + 0.2 * std::cos(f)) * std::sin(t));
         },
         fromTube, 8, 8, 2, 2},
        {torus,
         [&] {
             // Both sweeps include their ends, so eight points make seven steps: 180 / 7 degrees
             // round the tube and 90 / 7 round the ring, written below as pi / 7 and pi / 14.
             torus->minorSweep = 1;
             torus->minorEndAngle = 180.0;
             torus->majorSweep = 1;
             torus->majorEndAngle = 90.0;
         },
         [](int32_t i, int32_t j) {
             const double t = i * constructor_test::kPi / 14, f = j * constructor_test::kPi / 7;
             return QorVector((1 + 0.2 * std::cos(f)) * std::cos(t), -0.2 * std::sin(f),
                              -(1 + 0.2 * std::cos(f)) * std::sin(t));
         },
         fromTube, 8, 8, 1, 1},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string label = c.modifier->GetName().ToStdString() + " case " + std::to_string(index++);
        // The settings must be applied before the evaluation; the formulas in the table describe
        // the result of both.
        c.set();
        QorWorldNode* n = c.modifier->GetNode();
        n->GetStack().Evaluate();
        QorSurfaceNURBS* s = Nurbs(Output(n), 0);
        ASSERT_NE(s, nullptr) << label;
        ASSERT_EQ(s->GetPatchCount(), 1) << label;
        const QorNURBSPatch* patch = s->GetPatch(0);
        EXPECT_EQ(patch->GetNU(), c.nu) << label;
        EXPECT_EQ(patch->GetNV(), c.nv) << label;
        EXPECT_EQ(patch->GetKnotTypeU(), c.knotTypeU) << label;
        EXPECT_EQ(patch->GetKnotTypeV(), c.knotTypeV) << label;
        EXPECT_EQ(s->GetControlPointCount(), c.nu * c.nv) << label;
        for (const QorControlPoint& p : s->GetControlPoints())
            EXPECT_EQ(p.weight, 1.0) << label;
        // Control points are stored once each, with j running fastest, in closed directions too:
        // the count is nu * nv, with no repeated seam points.
        for (int32_t i = 0; i < c.nu; ++i)
            for (int32_t j = 0; j < c.nv; ++j)
                EXPECT_EQ(patch->GetControlIndex(i, j), i * c.nv + j) << label;
        ExpectThroughSamples(*s, c.sample, label);
        ExpectFacingInward(*s, c.outward, label);
        // The volume encloses the control points.
        const QorBoundingBox box = s->GetBoundingBox(MatrixIdentity());
        EXPECT_NEAR(s->GetBoundingVolume()->GetMaximum().x, box.GetMaximum().x, 1e-12) << label;
    }
}

// Between the samples the patch, evaluated with its own knots, stays near the exact shape.
TEST_F(NURBSPrimitives, TheSphereStaysNearItsRadiusBetweenSamples) {
    // Doubling both counts must bring the error under a tighter bound, from 0.03 down to 0.01 on a
    // radius of 1.
    const struct {
        int32_t vertical, horizontal;
        double bound;
    } cases[] = {{6, 8, 0.03}, {12, 16, 0.01}};
    for (const auto& c : cases) {
        QorWorldNode* n = AddNode("Sphere");
        auto* sphere = Build<QorModifierCtrNURBSSphere>(n);
        sphere->verticalControlPoints = c.vertical;
        sphere->horizontalControlPoints = c.horizontal;
        n->GetStack().Evaluate();
        const QorNURBSPatch* patch = Nurbs(Output(n), 0)->GetPatch(0);
        double worst = 0.0;
        for (const QorVector& p : patch->GetSamplePoints())
            worst = std::max(worst, std::fabs(p.Length() - 1.0));
        EXPECT_LT(worst, c.bound) << c.vertical << " x " << c.horizontal;
        // An empty patch would leave worst at 0 and meet the bound above, so the samples must be
        // shown to exist.
        EXPECT_GT(patch->GetSamplePoints().size(), 0u);
    }
}

TEST_F(NURBSPrimitives, ACountNotAboveItsDegreeGivesOneEmptyPatch) {
    auto* cylinder = Build<QorModifierCtrNURBSCylinder>();
    // The steps accumulate. Height degree 2 rejects two rows; three rows give 12 * 3 = 36 points.
    // Round the axis 3 points fail and 4 succeed, giving 4 * 3 = 12, since the degree there is 3.
    // In the last step -5 counts as 2, giving 4 * 2 = 8.
    const struct {
        std::function<void()> set;
        int32_t points;
    } steps[] = {
        {[&] { cylinder->heightDegree = 2; }, 0},
        {[&] { cylinder->heightControlPoints = 3; }, 36},
        {[&] { cylinder->radiusControlPoints = 3; }, 0},
        {[&] { cylinder->radiusControlPoints = 4; }, 12},
        // Counts below 2 build as 2, with a degree of 1.
        {[&] {
             cylinder->heightDegree = 1;
             cylinder->heightControlPoints = -5;
         },
         8},
    };
    for (const auto& step : steps) {
        step.set();
        node->GetStack().Evaluate();
        QorSurfaceNURBS* s = Nurbs(Output(), 0);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->GetPatchCount(), 1);
        EXPECT_EQ(s->GetControlPointCount(), step.points);
        if (step.points == 0) {
            EXPECT_EQ(s->GetPatch(0)->GetNU(), 0);
            EXPECT_EQ(s->GetPatch(0)->GetKnotCountU(), 0);
            EXPECT_TRUE(s->GetPatch(0)->GetSamplePoints().empty());
        }
    }
    // The lower limit applies only while building; the field keeps the value that was set.
    EXPECT_EQ(cylinder->heightControlPoints, -5);

    QorWorldNode* other = AddNode("Sphere");
    auto* sphere = Build<QorModifierCtrNURBSSphere>(other);
    // Three rows are too few for the default vertical degree. Once that degree is 2, they build
    // with the eight default columns, giving 24 points.
    sphere->verticalControlPoints = 3;
    other->GetStack().Evaluate();
    EXPECT_EQ(Nurbs(Output(other), 0)->GetControlPointCount(), 0);
    sphere->verticalDegree = 2;
    other->GetStack().Evaluate();
    EXPECT_EQ(Nurbs(Output(other), 0)->GetControlPointCount(), 24);
    // Beyond the largest count the surface is not built rather than solved for minutes.
    sphere->horizontalControlPoints = 100000;
    other->GetStack().Evaluate();
    EXPECT_EQ(Nurbs(Output(other), 0)->GetControlPointCount(), 0);
}

// A radius of 0 and a sweep of no angle both make samples coincide, which leaves lines without
// chord length. The point counts must stay at their usual 8 * 6 = 48 and 12 * 2 = 24, and the
// results must be finite.
TEST_F(NURBSPrimitives, DegenerateSizesBuildFiniteCollapsedSurfaces) {
    auto* sphere = Build<QorModifierCtrNURBSSphere>();
    sphere->radius = 0.0;
    node->GetStack().Evaluate();
    QorSurfaceNURBS* s = Nurbs(Output(), 0);
    ASSERT_EQ(s->GetControlPointCount(), 48);
    for (const QorControlPoint& p : s->GetControlPoints())
        ExpectNurbsPoint(p.GetPosition(), 0, 0, 0, 1e-12, "zero sphere");
    for (const QorVector& p : s->GetPatch(0)->GetSamplePoints())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    QorWorldNode* other = AddNode("Cylinder");
    auto* cylinder = Build<QorModifierCtrNURBSCylinder>(other);
    cylinder->enableSweep = 1;
    // With equal start and end angles the angular step is 0, so the whole surface lies on one
    // vertical line at 30 degrees, or pi / 6.
    cylinder->startSweepAngle = cylinder->endSweepAngle = 30.0;
    other->GetStack().Evaluate();
    s = Nurbs(Output(other), 0);
    ASSERT_EQ(s->GetControlPointCount(), 24);
    for (const QorVector& p : s->GetPatch(0)->GetSamplePoints())
        EXPECT_NEAR(std::atan2(p.z, p.x), constructor_test::kPi / 6, 1e-9);
}

TEST_F(NURBSPrimitives, EveryWordAnswersZero) {
    const int32_t ids[] = {0x140, 0x141, 0x142, 0x143, 0x144, 0x145};
    const char* words[] = {"width 2", "radius 3", "height 1", "sweep true", "weld false", "widthdegree 2"};
    for (int32_t id : ids) {
        QorModifier* m = Descriptor(id)->Create(nullptr, 1);
        // The field bytes are captured before any word runs, so the comparison after the loop
        // catches a word that answers 0 but still changes a field.
        const std::vector<uint8_t> before = constructor_test::FieldBytes(*m);
        for (const char* w : words)
            EXPECT_EQ(Script(*m, w), 0) << id << " " << w;
        EXPECT_EQ(constructor_test::FieldBytes(*m), before);
        m->AddRef();
        m->Release();
    }
}

TEST_F(NURBSPrimitives, ChunkSizesOffsetsAndRoundTrips) {
    // The fields column is the size in bytes of a class's saved field block. Entries of records
    // that are not listed are null, and that ends the name loop early for classes with one record.
    const struct {
        int32_t id;
        const char* className;
        int32_t fields;
        const char* track;
        const char* records[6];
    } classes[] = {
        {0x140, "QorModifierCtrNURBSPlane", 36, "Width", {"NURBS Plane"}},
        {0x141, "QorModifierCtrNURBSCube", 78, "Height", {"Top", "Bottom", "Left", "Right", "Front", "Back"}},
        {0x142, "QorModifierCtrNURBSCone", 61, "Top Radius", {"NURBS Cone"}},
        {0x143, "QorModifierCtrNURBSCylinder", 53, "Radius", {"NURBS Cylinder"}},
        {0x144, "QorModifierCtrNURBSSphere", 45, "Radius", {"NURBS Sphere"}},
        {0x145, "QorModifierCtrNURBSTorus", 70, "Minor Radius", {"NURBS Torus"}},
    };
    for (const auto& c : classes) {
        const QorModifierDescriptor* d = Descriptor(c.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetChunkTag(), 0x6000 + c.id);
        QorWorldNode* n = AddNode("Saved");
        // The records are looked up before the modifier is appended or evaluated, so creating it
        // must already have added them to the node.
        QorModifier* m = d->Create(&n->GetStack(), 0);
        for (int r = 0; r < 6 && c.records[r] != nullptr; ++r) {
            EXPECT_EQ(n->GetSurfaceInfos().GetAt(r)->GetName(), QorString(c.records[r]));
            EXPECT_EQ(n->GetSurfaceInfos().GetAt(r)->GetKind(), 2);
        }
        n->GetStack().Append(m, d, -1);
        n->GetStack().Evaluate();
        EXPECT_EQ(CountModifyEvents(c.className), 1) << c.id;
        // The key's value, 0.75, has to differ from the field's default, because the SetTime check
        // below relies on the field changing.
        m->GetAnimatable().Find(c.track)->InsertKey(QorControllerKey(0.0f, 0.75));
        const std::vector<uint8_t> bytes = SaveBytes(*m);
        EXPECT_EQ(constructor_test::FieldBytes(*m).size(), static_cast<size_t>(c.fields)) << c.id;
        QorModifier* loaded = d->Create(&n->GetStack(), 1);
        // Load returns the position where reading ended, so equality with the size means the whole
        // chunk was consumed.
        ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size())) << c.id;
        EXPECT_EQ(SaveBytes(*loaded), bytes) << c.id;
        // Setting the time lets the loaded track write its field. The original has not been given
        // a time since its key was inserted, so the two must now differ.
        loaded->SetTime(1.0);
        EXPECT_NE(constructor_test::FieldBytes(*loaded), constructor_test::FieldBytes(*m)) << c.id << ": the loaded track drives nothing";
        // The record ids follow the copy.
        QorModifier* copy = m->Clone(&n->GetStack(), 1);
        EXPECT_EQ(constructor_test::FieldBytes(*copy), constructor_test::FieldBytes(*m)) << c.id;
        for (QorModifier* done : {loaded, copy}) {
            done->AddRef();
            done->Release();
        }
    }
    // The torus's fields at their offsets.
    QorModifierCtrNURBSTorus torus(nullptr, nullptr, 1);
    torus.minorSweep = 1;
    torus.minorEndAngle = 180.0;
    torus.recordId = 9;
    // The fields are packed without alignment: the double at 58 ends at 66, where the four-byte
    // record id follows and closes the 70 bytes listed above. Inserting or reordering a field
    // shifts these offsets and breaks chunks already saved.
    const std::vector<uint8_t> fields = constructor_test::FieldBytes(torus);
    EXPECT_DOUBLE_EQ(chunk_test::F64At(fields, 8), 0.2);
    EXPECT_EQ(chunk_test::I32At(fields, 24), 3);
    EXPECT_EQ(fields[49], 1);
    EXPECT_DOUBLE_EQ(chunk_test::F64At(fields, 58), 180.0);
    EXPECT_EQ(chunk_test::I32At(fields, 66), 9);
    QorModifierCtrNURBSCone cone(nullptr, nullptr, 1);
    const std::vector<uint8_t> coneFields = constructor_test::FieldBytes(cone);
    EXPECT_DOUBLE_EQ(chunk_test::F64At(coneFields, 8), 1.0);
    EXPECT_EQ(chunk_test::I32At(coneFields, 24), 12);
    EXPECT_DOUBLE_EQ(chunk_test::F64At(coneFields, 49), 360.0);
}

TEST_F(NURBSPrimitives, FuzzedChunksFailCleanlyOrLoad) {
    const int32_t ids[] = {0x140, 0x141, 0x142, 0x143, 0x144, 0x145};
    // One undamaged chunk is kept per class, in the order of ids, so that the same index picks
    // both the bytes and the class to load them into.
    std::vector<std::vector<uint8_t>> stored;
    for (int32_t id : ids) {
        QorModifier* m = Descriptor(id)->Create(nullptr, 1);
        stored.push_back(SaveBytes(*m));
        m->AddRef();
        m->Release();
    }
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(6112u);
    for (int round = 0; round < 900; ++round) {
        std::vector<uint8_t> bytes = stored[static_cast<size_t>(round) % stored.size()];
        chunk_test::Damage(bytes, random);
        const int32_t id = ids[static_cast<size_t>(round) % stored.size()];
        // Evaluation is limited to one round in fifty, 18 of the 900; the other rounds only load,
        // into a modifier without a stack.
        QorWorldNode* n = round % 50 == 0 ? AddNode("Fuzz") : nullptr;
        QorModifier* m = Descriptor(id)->Create(n != nullptr ? &n->GetStack() : nullptr, 1);
        const int end = m->Load(View(bytes), 0);
        // Whatever the damage, the returned position may not go past the end of the data, and -1
        // is the lowest value allowed.
        EXPECT_LE(end, static_cast<int>(bytes.size()));
        EXPECT_GE(end, -1);
        if (n != nullptr) {
            // Whatever was read builds without failing.
            n->GetStack().Append(m, Descriptor(id), -1);
            n->GetStack().Evaluate();
            EXPECT_NE(Output(n), nullptr);
        } else {
            // Only a modifier that was not appended gets this AddRef and Release pair; an appended
            // one is left to its stack.
            m->AddRef();
            m->Release();
        }
    }
}

} // namespace
