// A click over many objects stacked under the mouse: the list that keeps only the best answers
// as the full list does, candidate by candidate and node by node, ties and NaNs included.

#include "raster/QorNodePicking.h"
#include "raster/QorPickList.h"
#include "raster/QorPickTests.h"
#include "raster/QorViewMath.h"
#include "scene/MeshTestSupport.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

bool SameCandidate(const QorPickCandidate* a, const QorPickCandidate* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a->object == b->object && a->element == b->element && a->subIndex == b->subIndex &&
           same(a->depth, b->depth) && same(a->distance, b->distance);
}

// Every object node shows the one shared object.
class SharedObjectPicking : public QorNodePicking {
public:
    SharedObjectPicking(const QorPickScene& scene, const QorResource* shown) : QorNodePicking(scene), shown_(shown) {}

protected:
    const QorResource* FindResource(const QorWorldNode& node) const override {
        return node.GetKind() == QorWorldNode::kKindObject ? shown_ : nullptr;
    }

private:
    const QorResource* shown_;
};

// A wavy grid of quads, two units across, seen in an orbit view of 320 x 240: the objects stand in
// a lattice squeezed so that they overlap on the screen, several exactly on top of each other.
struct StackedLattice {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    QorWorld world{nullptr};
    QorViewState state;
    QorViewEye eye;
    std::unique_ptr<QorViewMath> math;
    QorObject object{nullptr, 1};
    QorPickScene scene;

    StackedLattice() {
        const int n = 40;
        std::vector<QorVector> points;
        std::vector<mesh_test::Quad> quads;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double x = 2.0 * i / n - 1.0, y = 2.0 * j / n - 1.0;
                points.emplace_back(x, y, 0.1 * std::sin(3 * x) * std::cos(3 * y), 1.0);
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int32_t a = j * (n + 1) + i;
                quads.push_back({a, a + 1, a + n + 2, a + n + 1});
            }
        object.AddSurface(mesh_test::MakeMesh(points, {}, quads).release());
        for (int i = 0; i < 48; ++i) {
            auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                          3, new QorNodePropertiesObject());
            world.GetRoot()->AddChild(node);
            // Three of every four stand alone; every fourth repeats its neighbour exactly.
            const int k = i % 4 == 3 ? i - 1 : i;
            node->GetTransform().SetTranslate((k % 4 - 1.5) * 0.15, (k / 4 % 3 - 1.0) * 0.15, (k / 12 - 1.5) * 0.3, 0);
            node->UpdateTransform();
        }
        state.viewType = QorViewState::kTypeOrbit;
        state.centre = QorVector(6.0, 0.0, 0.0, 1.0);
        state.direction = QorVector(0.3, -0.3, 0.9, 0.0).Normalized();
        state.up = QorVector(0.0, 1.0, 0.0, 0.0);
        QorViewMath::UpdateViewMatrices(state, eye, kWidth, kHeight);
        math = std::make_unique<QorViewMath>(state, kWidth, kHeight, eye);
        scene.state = &state;
        scene.math = math.get();
        scene.world = &world;
    }
};

} // namespace

TEST(QorPickList, KeepingTheBestAnswersAsKeepingAllForEveryPrefix) {
    std::mt19937 random(20261213);
    // Few distinct values, so ties are common; now and then a NaN.
    std::uniform_int_distribution<int> value(0, 40);
    std::uniform_int_distribution<int> kind(0, 99);
    int objects[8] = {};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int round = 0; round < 20; ++round) {
        QorPickList all;
        QorPickList best(QorPickList::kKeepBest);
        for (int i = 0; i < 700; ++i) {
            const int pick = kind(random);
            const double depth = pick == 0 ? nan : value(random) * 0.25;
            const double distance = pick == 1 ? nan : value(random) * 0.5;
            if (pick < 90) {
                all.AddObject(&objects[i % 8], depth, distance);
                best.AddObject(&objects[i % 8], depth, distance);
            } else {
                // An adder may still change its candidate before the next one comes.
                QorPickCandidate& a = all.AddCandidate(i, pick, depth, distance);
                QorPickCandidate& b = best.AddCandidate(i, pick, depth, distance);
                if (pick % 2 == 0) {
                    a.object = b.object = &objects[pick % 8];
                    a.distance = b.distance = value(random) * 0.5;
                }
            }
            ASSERT_TRUE(SameCandidate(all.FindNearest(), best.FindNearest())) << round << " " << i;
            ASSERT_TRUE(SameCandidate(all.FindFrontmost(), best.FindFrontmost())) << round << " " << i;
        }
        EXPECT_EQ(all.GetCount(), 700);
        EXPECT_LT(best.GetCount(), 70);
    }
}

// The segment rule as first written, all roots taken: the mouse's foot between the ends, then the
// height of the triangle by Heron. Front view: plane and world coincide, scale 1.
bool ReferenceSegment(const QorVector& a, const QorVector& b, const QorVector& m, double radius, double& distance) {
    const auto length = [](double du, double dv) { return std::sqrt(du * du + dv * dv); };
    const double e = length(b.x - a.x, b.y - a.y);
    const double f = length(m.x - a.x, m.y - a.y);
    const double g = length(m.x - b.x, m.y - b.y);
    if (e < 1e-7 || f > e || g > e)
        return false;
    const double s = (e + f + g) / 2.0;
    distance = 2.0 * std::sqrt(std::max(0.0, s * (s - e) * (s - f) * (s - g))) / e;
    return distance < radius;
}

TEST(QorPickTests, SegmentsAnswerAsWithEveryRootTakenAlsoAtTheEndsEdge) {
    QorViewState state; // front view, zoom 0.01
    QorViewEye eye;
    const QorViewMath math(state, 400, 300, eye);
    const QorPickTests tests(state, math);
    std::mt19937 random(7031);
    std::uniform_real_distribution<double> coordinate(-0.3, 0.3);
    std::uniform_real_distribution<double> nudge(-1e-13, 1e-13);
    std::uniform_real_distribution<double> turn(-0.05, 0.05);
    int hits = 0, edges = 0, edgeHits = 0;
    for (int i = 0; i < 200000; ++i) {
        const QorVector a(coordinate(random), coordinate(random), 0.0, 1.0);
        const QorVector b(coordinate(random), coordinate(random), 0.0, 1.0);
        QorVector m(coordinate(random), coordinate(random), 0.0, 1.0);
        if (i % 2 == 0) {
            // Near the far end on the circle around the other: F or G within a rounding of E, and
            // the line close enough to answer when the foot counts as between the ends.
            const QorVector& from = i % 4 == 0 ? a : b;
            const QorVector& to = i % 4 == 0 ? b : a;
            const double e = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
            const double angle = std::atan2(to.y - from.y, to.x - from.x) + turn(random);
            m = QorVector(from.x + e * std::cos(angle) + nudge(random), from.y + e * std::sin(angle), 0.0, 1.0);
            ++edges;
        }
        QorPickRequest request;
        request.InitPoint(m, 0, 0, 12.0, state.zoom.x);
        request.distance = -1.0;
        double expected = -1.0;
        const bool hit = ReferenceSegment(a, b, m, request.radius, expected);
        ASSERT_EQ(tests.PickTestSegment(request, a, b), hit) << i;
        // A miss may be refused before its distance is measured.
        if (hit) {
            ASSERT_EQ(request.distance, expected) << i;
        }
        hits += hit ? 1 : 0;
        edgeHits += hit && i % 2 == 0 ? 1 : 0;
    }
    EXPECT_GT(hits, 1000);
    // Both ways at the ends' edge: some answer and some do not.
    EXPECT_GT(edgeHits, 1000);
    EXPECT_LT(edgeHits, edges - 1000);
}

TEST(QorNodePicking, AClickOverAStackedLatticeAnswersAsTheWholeCandidateList) {
    StackedLattice s;
    int answered = 0;
    for (int y = 40; y < StackedLattice::kHeight - 40; y += 7)
        for (int x = 60; x < StackedLattice::kWidth - 60; x += 7) {
            SharedObjectPicking picking(s.scene, &s.object);
            QorPickList list;
            QorPickRequest request = picking.PointRequest(x, y);
            picking.PickAll(list, request);
            for (const bool frontmost : {false, true}) {
                void* expected = frontmost ? list.GetFrontmostObject() : list.GetNearestObject();
                EXPECT_EQ(picking.PickNode(x, y, frontmost), expected) << x << ", " << y << " " << frontmost;
            }
            // Enough candidates for the best-only list to have been thinned many times.
            answered += list.GetCount() > 500 ? 1 : 0;
        }
    EXPECT_GT(answered, 20);
}
