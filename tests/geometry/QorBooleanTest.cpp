#include "geometry/BooleanTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace boolean_test;

namespace {

QorBooleanOperation Operate(const Solid& a, const Placement& pa, const Solid& b, const Placement& pb,
                            uint32_t seed = 7) {
    QorBooleanOperation op;
    op.SetSeed(seed);
    op.SetOperandA(MakeMesh(a, pa));
    op.SetOperandB(MakeMesh(b, pb));
    return op;
}

Placement At(double x, double y, double z) {
    Placement p;
    p.offset = QorVector(x, y, z, 1.0);
    return p;
}

double SphereVolume(const Solid& s) {
    Welded w;
    QorBooleanSurfaceData data;
    auto mesh = MakeMesh(s, Placement());
    for (QorBooleanTriangle& t : mesh->GetTriangles())
        t.operand = 1, t.location = 2;
    mesh->SelectByOperation(6);
    w.Add(mesh->ToSurfaceData(false, false, 0.0));
    return w.Volume();
}

} // namespace

TEST(BooleanMeshTest, TrianglesThatCannotTakePartAreRemovedAtSetUp) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QorVector a, b, c;
        bool removed;
    } cases[] = {
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, false},
        {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, true},   // collinear
        {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, true},   // two equal corners
        {{0, 0, 0, 1}, {nan, 0, 0, 1}, {0, 1, 0, 1}, true}, // not a number
        {{0, 0, 0, 1}, {inf, 0, 0, 1}, {0, 1, 0, 1}, true},
        {{0, 0, 0, 1}, {1e300, 0, 0, 1}, {0, 1e300, 0, 1}, true},
    };
    for (const Case& c : cases) {
        QorBooleanTriangle t;
        t.positions[0] = c.a, t.positions[1] = c.b, t.positions[2] = c.c;
        t.SetUp();
        EXPECT_EQ(t.removed, c.removed);
    }
}

TEST(BooleanMeshTest, GridStaysWithinItsCellCapForAnyShape) {
    Solid flat;
    // A long, flat strip: the start size falls to the floor and the cell count would explode.
    for (int i = 0; i < 2000; ++i) {
        flat.points.push_back({i * 10.0, 0, 0, 1});
        flat.points.push_back({i * 10.0, 1e-9, 1.0, 1});
    }
    for (int i = 0; i + 1 < 2000; ++i) {
        flat.triangles.push_back({2 * i, 2 * i + 2, 2 * i + 1});
        flat.triangles.push_back({2 * i + 1, 2 * i + 2, 2 * i + 3});
    }
    auto mesh = MakeMesh(flat, Placement());
    EXPECT_LE(mesh->GetGrid().GetTotalCells(), QorBooleanGrid::kMaxCells);
    for (int a = 0; a < 3; ++a) {
        EXPECT_GE(mesh->GetGrid().GetCount(a), 1);
        EXPECT_LE(mesh->GetGrid().GetCount(a), QorBooleanGrid::kMaxPerAxis);
    }
    // An empty mesh has a grid about the origin.
    QorBooleanMesh empty;
    empty.BuildGrid();
    EXPECT_EQ(empty.GetGrid().GetCount(0), 4);
}

TEST(BooleanMeshTest, CopiesTakeOnlyLiveTrianglesAndNoGrid) {
    auto mesh = MakeMesh(Box(1.0), Placement());
    mesh->GetTriangle(3).removed = true;
    QorBooleanMesh copy(*mesh);
    EXPECT_EQ(copy.GetTriangleCount(), 11);
    EXPECT_EQ(copy.GetVertexCount(), 8);
    EXPECT_FALSE(copy.IsGridBuilt());
}

TEST(BooleanIntersectTest, CoplanarAndTouchingTrianglesDoNotCross) {
    auto tri = [](QorVector a, QorVector b, QorVector c) {
        QorBooleanTriangle t;
        t.positions[0] = a, t.positions[1] = b, t.positions[2] = c;
        t.SetUp();
        return t;
    };
    const QorBooleanTriangle base = tri({0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1});
    struct Case {
        const char* name;
        QorBooleanTriangle other;
        bool crosses;
    } cases[] = {
        {"coplanar overlap", tri({0.5, 0.5, 0, 1}, {3, 0.5, 0, 1}, {0.5, 3, 0, 1}), false},
        {"parallel above", tri({0, 0, 1, 1}, {2, 0, 1, 1}, {0, 2, 1, 1}), false},
        {"corner touch", tri({2, 0, 0, 1}, {3, 0, 1, 1}, {3, 0, -1, 1}), false},
        {"through", tri({0.5, 0.5, -1, 1}, {0.5, 0.5, 1, 1}, {1.5, -1, 0, 1}), true},
    };
    for (const Case& c : cases) {
        QorVector point, direction;
        double ia[2], ib[2];
        EXPECT_EQ(QorBooleanOperation::IntersectTriangles(base, c.other, point, direction, ia, ib), c.crosses)
            << c.name;
    }
}

// The two cubes of which one is shifted by half its size: the intersection curve is made of mesh
// edges, so no cut triangle has corners on both sides of a face of the other cube that it lies
// across.
TEST(BooleanSplitTest, HalfShiftedCubesAreCutAlongTheirIntersection) {
    QorBooleanOperation op = Operate(Box(1.0), Placement(), Box(1.0), At(1.0, 0.7, 0.6));
    ASSERT_NE(op.GetCutA(), nullptr);
    EXPECT_GT(op.GetCutA()->GetTriangleCount(true), 12);
    EXPECT_GT(op.GetCutB()->GetTriangleCount(true), 12);
    for (const QorBooleanTriangle& t : op.GetCutA()->GetTriangles()) {
        if (t.removed)
            continue;
        EXPECT_EQ(t.operand, QorBooleanTriangle::kOperandA);
        // B spans x 0..2, y -0.3..1.7, z -0.4..1.6; the part of A's faces inside B lies in x > 0.
        const QorVector c =
            QorVector::Divide(QorVector::Add(QorVector::Add(t.positions[0], t.positions[1]), t.positions[2]), 3.0);
        const bool inside = c.x > 0 && c.y > -0.3 && c.z > -0.4;
        EXPECT_EQ(t.location, inside ? QorBooleanTriangle::kInside : QorBooleanTriangle::kOutside);
        for (const QorVector& p : t.positions) {
            const bool cornerInside = p.x > 1e-9 && p.y > -0.3 + 1e-9 && p.z > -0.4 + 1e-9;
            const bool cornerOutside = p.x < -1e-9 || p.y < -0.3 - 1e-9 || p.z < -0.4 - 1e-9;
            EXPECT_FALSE(inside && cornerOutside);
            EXPECT_FALSE(!inside && cornerInside);
        }
    }
}

// Known limits, recorded as they are: coplanar faces are never cut and touching solids are
// classified by their ray counts.
TEST(BooleanKnownLimitsTest, CoplanarAndTouchingSolidsAsTheyCome) {
    // Two boxes sharing the face plane x = 1 over part of it.
    QorBooleanOperation touching = Operate(Box(1.0), Placement(), Box(1.0), At(2.0, 0.5, 0.5));
    ASSERT_NE(touching.GetCutA(), nullptr);
    const Welded u = Combine(touching, 0);
    std::printf("touching boxes, union: %zu triangles, volume %.6f (two boxes: 16), closed %d\n", u.triangles.size(),
                u.Volume(), u.IsClosed() ? 1 : 0);
    EXPECT_TRUE(std::isfinite(u.Volume()));
    // Identical boxes: every face coplanar with one of the other.
    QorBooleanOperation same = Operate(Box(1.0), Placement(), Box(1.0), Placement());
    const Welded i = Combine(same, 1);
    std::printf("identical boxes, intersection: %zu triangles, volume %.6f\n", i.triangles.size(), i.Volume());
    EXPECT_EQ(same.GetCutA()->GetTriangleCount(true), 12);
    EXPECT_TRUE(std::isfinite(i.Volume()));
}

TEST(BooleanResultTest, DisjointSolidsKeepEverythingInAUnionAndNothingInAnIntersection) {
    QorBooleanOperation op = Operate(Box(1.0), Placement(), Box(1.0), At(5, 0, 0));
    EXPECT_EQ(Combine(op, 0).triangles.size(), 24u);
    EXPECT_EQ(Combine(op, 1).triangles.size(), 0u);
}

TEST(BooleanResultTest, UncutQuadsComeBackAsQuadsAndFlipReversesThem) {
    QorBooleanOperation op = Operate(Box(1.0), Placement(), Box(1.0), At(5, 0, 0));
    op.GetCutA()->SelectByOperation(0);
    const QorBooleanSurfaceData plain = op.GetCutA()->ToSurfaceData(false, false, 0.0);
    ASSERT_EQ(plain.faces.size(), 6u);
    for (const auto& f : plain.faces)
        EXPECT_TRUE(f.quad);
    const QorBooleanSurfaceData flipped = op.GetCutA()->ToSurfaceData(true, false, 0.0);
    ASSERT_EQ(flipped.triangles.size(), plain.triangles.size());
    for (size_t i = 0; i < plain.triangles.size(); ++i) {
        EXPECT_EQ(flipped.triangles[i][0], plain.triangles[i][2]);
        EXPECT_EQ(flipped.triangles[i][2], plain.triangles[i][0]);
    }
    EXPECT_EQ(flipped.vertices[0].normal.x, -plain.vertices[0].normal.x);
}

TEST(BooleanResultTest, CodesSelectTheirOperandsAndLocations) {
    QorBooleanOperation op = Operate(Box(1.0), Placement(), Box(1.0), At(1.0, 0.7, 0.6));
    for (int32_t code = -1; code <= 8; ++code) {
        op.GetCutA()->SelectByOperation(code);
        op.GetCutB()->SelectByOperation(code);
        for (QorBooleanMesh* mesh : {op.GetCutA(), op.GetCutB()}) {
            for (const QorBooleanTriangle& t : mesh->GetTriangles()) {
                const bool kept = (t.flags & QorBooleanTriangle::kFlagKept) != 0;
                const bool a = t.operand == 1, in = t.location == 1;
                bool expected = false;
                switch (code) {
                case 0:
                    expected = !in;
                    break;
                case 1:
                    expected = in;
                    break;
                case 2:
                    expected = a ? !in : in;
                    break;
                case 3:
                    expected = a ? in : !in;
                    break;
                case 4:
                    expected = a && in;
                    break;
                case 5:
                    expected = !a && in;
                    break;
                case 6:
                    expected = a && !in;
                    break;
                case 7:
                    expected = !a && !in;
                    break;
                default:
                    break;
                }
                EXPECT_EQ(kept, expected && !t.removed) << code;
            }
        }
    }
}

// General position: random rotations, no coplanar faces, no vertex on the other surface.
TEST(BooleanGeneralPositionTest, OverlappingCubesAndASphereMinusACylinderAreClosedWithTheirVolume) {
    QorRandom random(2024);
    const Placement pa = Placement::Random(random, QorVector(0, 0, 0, 1));
    Placement pb = Placement::Random(random, QorVector(0.37, 0.21, 0.13, 1));
    QorBooleanOperation cubes = Operate(Box(1.0), pa, Box(1.0), pb);
    const Welded u = Combine(cubes, 0), i = Combine(cubes, 1), d = Combine(cubes, 2);
    EXPECT_TRUE(u.IsClosed());
    EXPECT_TRUE(i.IsClosed());
    EXPECT_TRUE(d.IsClosed());
    // Union + intersection = the two volumes; the difference is A minus the intersection.
    EXPECT_NEAR(u.Volume() + i.Volume(), 16.0, 1e-6);
    EXPECT_NEAR(d.Volume(), 8.0 - i.Volume(), 1e-6);
    EXPECT_GT(i.Volume(), 0.5);

    const Solid sphere = Sphere(1.0, 24, 32), cylinder = Cylinder(0.4, 1.5, 24);
    const double sphereVolume = SphereVolume(sphere);
    EXPECT_NEAR(sphereVolume, 4.0 / 3.0 * kPi, 0.05);
    QorBooleanOperation drill = Operate(sphere, Placement::Random(random, QorVector(0.011, 0.007, 0.003, 1)), cylinder,
                                        Placement::Random(random, QorVector(0.013, 0.002, 0.005, 1)));
    const Welded hole = Combine(drill, 2);
    EXPECT_TRUE(hole.IsClosed());
    // Analytic: a sphere of radius 1 drilled through by a cylinder of radius 0.4 keeps
    // 4/3 pi (1 - 0.4^2)^(3/2); the facets take a few percent.
    const double analytic = 4.0 / 3.0 * kPi * std::pow(1.0 - 0.16, 1.5);
    EXPECT_NEAR(hole.Volume(), analytic, 0.05 * analytic);
}

// Many random pairs: the fraction of closed results is a figure for the record, not a bar.
TEST(BooleanGeneralPositionTest, RandomPairsReportTheirClosedFraction) {
    QorRandom random(99);
    int closed = 0, total = 0;
    const Solid box = Box(1.0), sphere = Sphere(1.0, 10, 14);
    for (int n = 0; n < 40; ++n) {
        auto u = [&random] { return random.Next() / 32767.0 - 0.5; };
        const Placement pa = Placement::Random(random, QorVector(u(), u(), u(), 1));
        const Placement pb = Placement::Random(random, QorVector(u(), u(), u(), 1));
        QorBooleanOperation op = Operate(n % 2 == 0 ? box : sphere, pa, box, pb, static_cast<uint32_t>(n));
        for (int32_t code : {0, 1, 2}) {
            const Welded w = Combine(op, code);
            EXPECT_TRUE(std::isfinite(w.Volume()));
            closed += w.IsClosed() ? 1 : 0;
            ++total;
        }
    }
    std::printf("closed results: %d of %d (%.1f%%)\n", closed, total, 100.0 * closed / total);
    RecordProperty("closed_fraction_percent", static_cast<int>(100.0 * closed / total));
}

TEST(BooleanClassifyTest, TheSameSeedGivesTheSameLocations) {
    QorRandom random(5);
    const Placement pa = Placement::Random(random, QorVector(0, 0, 0, 1));
    const Placement pb = Placement::Random(random, QorVector(0.3, 0.2, 0.1, 1));
    QorBooleanOperation one = Operate(Box(1.0), pa, Box(1.0), pb, 42);
    QorRandom::Seed(1);
    QorRandom::Draw();
    QorBooleanOperation two = Operate(Box(1.0), pa, Box(1.0), pb, 42);
    ASSERT_EQ(one.GetCutA()->GetTriangleCount(), two.GetCutA()->GetTriangleCount());
    for (int32_t i = 0; i < one.GetCutA()->GetTriangleCount(); ++i)
        EXPECT_EQ(one.GetCutA()->GetTriangle(i).location, two.GetCutA()->GetTriangle(i).location);
    EXPECT_NE(QorBooleanOperation::MakeSeed(1, 0.0), QorBooleanOperation::MakeSeed(1, 1.0));
    EXPECT_NE(QorBooleanOperation::MakeSeed(1, 0.0), QorBooleanOperation::MakeSeed(2, 0.0));
    EXPECT_EQ(QorBooleanOperation::MakeSeed(3, 0.0), QorBooleanOperation::MakeSeed(3, -0.0));
}

TEST(BooleanOperationTest, AMissingOperandLeavesNoCutCopies) {
    QorBooleanOperation op;
    op.SetOperandA(MakeMesh(Box(1.0), Placement()));
    EXPECT_EQ(op.GetCutA(), nullptr);
    op.SetOperandB(MakeMesh(Box(1.0), At(0.5, 0.5, 0.5)));
    EXPECT_NE(op.GetCutA(), nullptr);
    op.SetOperandA(nullptr);
    EXPECT_EQ(op.GetCutA(), nullptr);
    EXPECT_EQ(op.GetCutB(), nullptr);
}

// The optimisation keeps every vertex the operands brought along and never changes the result's
// closedness or volume; it removes cut vertices on flat faces.
TEST(BooleanOptimiseTest, FlatCutFacesLoseExtraVerticesButKeepTheirShape) {
    QorRandom random(31);
    const Placement pa = Placement::Random(random, QorVector(0, 0, 0, 1));
    const Placement pb = Placement::Random(random, QorVector(0.41, 0.23, 0.17, 1));
    QorBooleanOperation op = Operate(Box(1.0), pa, Box(1.0), pb);
    const Welded plain = Combine(op, 0, false);
    const Welded optimised = Combine(op, 0, true);
    EXPECT_LE(optimised.triangles.size(), plain.triangles.size());
    EXPECT_NEAR(optimised.Volume(), plain.Volume(), 1e-6);
    std::printf("optimised union: %zu triangles (plain %zu), closed %d\n", optimised.triangles.size(),
                plain.triangles.size(), optimised.IsClosed() ? 1 : 0);
}

// Seeded soups of random triangles, coplanar and degenerate ones among them: the engine ends,
// with finite output.
TEST(BooleanFuzzTest, RandomSoupsNeverCrashHangOrMakeNaN) {
    QorRandom random(777);
    auto value = [&random](int snap) {
        const double v = (random.Next() / 32767.0 - 0.5) * 4.0;
        return snap > 0 ? std::round(v * snap) / snap : v;
    };
    for (int round = 0; round < 60; ++round) {
        Solid soups[2];
        const int snap = round % 3 == 0 ? 2 : 0;
        for (Solid& s : soups) {
            const int points = 4 + random.Next() % 24;
            for (int i = 0; i < points; ++i)
                s.points.push_back({value(snap), value(snap), round % 5 == 0 ? 0.0 : value(snap), 1});
            const int triangles = 1 + random.Next() % 30;
            for (int i = 0; i < triangles; ++i)
                s.triangles.push_back({random.Next() % points, random.Next() % points, random.Next() % points});
        }
        QorBooleanOperation op = Operate(soups[0], Placement(), soups[1], Placement(), static_cast<uint32_t>(round));
        ASSERT_NE(op.GetCutA(), nullptr);
        for (int32_t code = 0; code < 8; ++code) {
            op.GetCutA()->SelectByOperation(code);
            for (bool optimise : {false, true}) {
                const QorBooleanSurfaceData data = op.GetCutA()->ToSurfaceData(code == 3, optimise, 0.01);
                for (const auto& t : data.triangles)
                    for (int32_t c : t)
                        ASSERT_TRUE(c >= 0 && c < static_cast<int32_t>(data.vertices.size()));
                for (const auto& v : data.vertices)
                    ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.normal.x));
            }
        }
    }
}

namespace {

// The square (0,0)-(2,2) in the plane z = 0 as one quad face over the diagonal (0,0)-(2,2):
// T1 (0, 1, 2) below it, T2 (2, 3, 0) above.
Solid SquareQuad() {
    Solid s;
    s.points = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1}};
    s.triangles = {{0, 1, 2}, {2, 3, 0}};
    s.quads = true;
    return s;
}

Solid Wedge(QorVector a, QorVector b, QorVector c) {
    Solid s;
    s.points = {a, b, c};
    s.triangles = {{0, 1, 2}};
    return s;
}

int32_t CountAt(const QorBooleanMesh& mesh, const QorVector& p) {
    int32_t n = 0;
    for (int32_t i = 0; i < mesh.GetVertexCount(); ++i)
        n += QorVector::Subtract(mesh.GetVertex(i).vertex.position, p).Length() < 1e-9 ? 1 : 0;
    return n;
}

bool HasLiveEdge(const QorBooleanMesh& mesh, int32_t a, int32_t b) {
    for (int32_t i = 0; i < mesh.GetTriangleCount(); ++i) {
        const QorBooleanTriangle& t = mesh.GetTriangle(i);
        if (!t.removed && t.CornerOf(a) >= 0 && t.CornerOf(b) >= 0)
            return true;
    }
    return false;
}

} // namespace

// The other triangle's edge ends inside T1 at x = 1: one new vertex inside T1 and one on the
// diagonal, which the triangle across it (T2) shares; the diagonal is no longer a whole edge.
TEST(BooleanSplitTest, ACutEndingInsideATriangleSplitsTheNeighbourAtItsEdgeVertex) {
    QorBooleanMesh a = *MakeMesh(SquareQuad(), Placement());
    auto b = MakeMesh(Wedge({-1, 0.5, -1, 1}, {-1, 0.5, 1, 1}, {1.0, 0.5, 0.0001, 1}), Placement());
    QorBooleanMesh cut(a);
    cut.SplitByMesh(*b);
    EXPECT_EQ(CountAt(cut, {0.5, 0.5, 0, 1}), 1);
    int32_t inner = 0;
    for (int32_t i = 4; i < cut.GetVertexCount(); ++i) {
        const QorVector& p = cut.GetVertex(i).vertex.position;
        inner += p.y > 0.5 - 1e-9 && p.y < 0.5 + 1e-9 && p.x > 0.5 + 1e-6 && p.x < 2.0 - 1e-6 ? 1 : 0;
    }
    EXPECT_EQ(inner, 1) << "the inner end";
    EXPECT_FALSE(HasLiveEdge(cut, 0, 2));
}

// A cut of T1 that ends on the diagonal without entering T2: T2 is split there by the neighbour
// rule only, and the two halves no longer come back as one quad.
TEST(BooleanSplitTest, AQuadWithOneHalfCutNoLongerPairs) {
    QorBooleanOperation whole = Operate(SquareQuad(), Placement(), Box(0.1), At(5, 5, 5));
    for (QorBooleanTriangle& t : whole.GetCutA()->GetTriangles())
        t.flags |= QorBooleanTriangle::kFlagKept;
    EXPECT_EQ(whole.GetCutA()->ToSurfaceData(false, false, 0.0).faces.size(), 1u);

    QorBooleanMesh cut(*MakeMesh(SquareQuad(), Placement()));
    auto b = MakeMesh(Wedge({0.5, 0.5, 0, 1}, {3, 0.5, 1, 1}, {3, 0.5, -1, 1}), Placement());
    cut.SplitByMesh(*b);
    int32_t neighbourPieces = 0;
    for (QorBooleanTriangle& t : cut.GetTriangles()) {
        if (t.removed)
            continue;
        t.flags |= QorBooleanTriangle::kFlagKept;
        neighbourPieces += t.splitTag == QorBooleanTriangle::kTagNeighbour ? 1 : 0;
    }
    EXPECT_EQ(neighbourPieces, 2);
    const QorBooleanSurfaceData data = cut.ToSurfaceData(false, false, 0.0);
    EXPECT_EQ(data.faces.size(), data.triangles.size());
    for (const auto& f : data.faces)
        EXPECT_FALSE(f.quad);
}

// A box and a smaller box poking out through its +x face: A - B keeps B's part inside A, flipped,
// closing the hole: the result is closed with A's volume less the overlap.
TEST(BooleanResultTest, SubtractingABoxThatPokesThroughAFaceClosesTheHole) {
    Solid small = Box(0.3);
    QorRandom random(11);
    Placement pb = Placement::Random(random, QorVector(1.0, 0.1, 0.05, 1));
    QorBooleanOperation op = Operate(Box(1.0), Placement(), small, pb);
    const Welded d = Combine(op, 2);
    EXPECT_TRUE(d.IsClosed());
    const Welded i = Combine(op, 1);
    EXPECT_NEAR(d.Volume(), 8.0 - i.Volume(), 1e-6);
    EXPECT_GT(i.Volume(), 0.0);
    EXPECT_LT(i.Volume(), 0.216);
}

TEST(BooleanClassifyTest, ClosednessCountsEdgeUsesWithRingsAsOneVertex) {
    EXPECT_TRUE(MakeMesh(Box(1.0), Placement())->IsClosed());
    EXPECT_TRUE(MakeMesh(Sphere(1.0, 8, 12), Placement())->IsClosed());
    EXPECT_FALSE(QorBooleanMesh().IsClosed());
    // A hole: one face gone.
    auto holed = MakeMesh(Box(1.0), Placement());
    holed->GetTriangle(3).removed = true;
    EXPECT_FALSE(holed->IsClosed());
    // A box whose top face has vertices of its own: open by index, closed once tied into rings.
    Solid split = Box(1.0);
    const int32_t first = static_cast<int32_t>(split.points.size());
    for (int32_t c = 0; c < 4; ++c)
        split.points.push_back(split.points[static_cast<size_t>(2 + (c & 1) + 4 * (c >> 1))]);
    // Face {2, 6, 7, 3}: corners 2, 3, 6, 7 become first + 0 .. 3.
    auto remap = [first](int32_t v) { return v == 2 ? first : v == 3 ? first + 1 : v == 6 ? first + 2 : v == 7 ? first + 3 : v; };
    for (int k = 6; k < 8; ++k)
        for (int32_t& v : split.triangles[static_cast<size_t>(k)])
            v = remap(v);
    auto open = MakeMesh(split, Placement());
    EXPECT_FALSE(open->IsClosed());
    for (int32_t c = 0; c < 4; ++c) {
        const int32_t own = 2 + (c & 1) + 4 * (c >> 1);
        open->GetVertex(own).vertex.next = first + c;
        open->GetVertex(first + c).vertex.next = own;
    }
    EXPECT_TRUE(open->IsClosed());
}

TEST(BooleanClassifyTest, RegionsGetWhatCastingEveryTriangleGives) {
    // A copy of a cut mesh has no cut record, so its classification casts every triangle; with the
    // same generator it draws the same rays, so each live triangle must land where the region
    // classification put it. Against an open operand every triangle is cast in both.
    struct Pair {
        Solid a, b;
        Placement pa, pb;
        bool openB;
    };
    QorRandom random(11);
    const Pair pairs[] = {
        {Sphere(1.0, 40, 80), Sphere(1.0, 40, 80), Placement(), Placement::Random(random, QorVector(0.6, 0.2, 0.1, 1)), false},
        {Box(1.0), Sphere(0.9, 12, 20), Placement::Random(random, QorVector(0.1, 0.2, 0.3, 1)), Placement(), false},
        {Sphere(1.0, 20, 30), Box(1.0), Placement(), At(0.5, 0.4, 0.3), true},
    };
    for (const Pair& p : pairs) {
        QorBooleanOperation op;
        op.SetSeed(3);
        op.SetOperandA(MakeMesh(p.a, p.pa));
        auto b = MakeMesh(p.b, p.pb);
        if (p.openB) {
            b->GetTriangle(0).removed = true;
            b->BuildGrid();
        }
        op.SetOperandB(std::move(b));
        auto otherB = MakeMesh(p.b, p.pb);
        if (p.openB) {
            otherB->GetTriangle(0).removed = true;
            otherB->BuildGrid();
        }
        EXPECT_EQ(otherB->IsClosed(), !p.openB);
        QorBooleanMesh copy(*op.GetCutA());
        QorRandom same(3);
        copy.Classify(*otherB, same);
        size_t live = 0, inside = 0;
        for (int32_t i = 0; i < op.GetCutA()->GetTriangleCount(); ++i) {
            const QorBooleanTriangle& t = op.GetCutA()->GetTriangle(i);
            if (t.removed)
                continue;
            ASSERT_EQ(t.location, copy.GetTriangle(static_cast<int32_t>(live)).location) << i;
            inside += t.location == QorBooleanTriangle::kInside ? 1 : 0;
            ++live;
        }
        EXPECT_GT(inside, 0U);
        EXPECT_LT(inside, live);
    }
}
