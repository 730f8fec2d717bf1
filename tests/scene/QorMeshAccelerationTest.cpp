// The search structures of a large render mesh against trying every triangle, and the k-d tree's
// split choice against a literal per-node merge sort of the split events.

#include "scene/QorMeshKdTree.h"
#include "scene/QorSurfaceMesh.h"

#include "core/QorMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRays = 4000;
#else
constexpr int kRays = 100000;
#endif

// 50,000 triangles: a noisy closed sphere of 40,000 (shared edges and vertices) and 10,000 loose
// ones of mixed sizes in and around it, some degenerate.
std::unique_ptr<QorSurfaceMesh> LargeMesh(int32_t structure, const QorMeshLimits& limits) {
    std::mt19937 random(3020u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int rings = 100, segments = 200;
    std::vector<double> points;
    for (int r = 0; r <= rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * M_PI * s / segments;
            const double radius = 2.0 + 0.02 * unit(random);
            points.insert(points.end(), {radius * std::sin(theta) * std::cos(phi),
                                         radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta)});
        }
    }
    auto mesh = std::make_unique<QorSurfaceMesh>(nullptr);
    mesh->AllocateTriangles(50000);
    std::vector<QorMeshTriangle>& triangles = mesh->GetTriangles();
    size_t next = 0;
    auto set = [&](int a, int b, int c) {
        const int ids[3] = {a, b, c};
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                triangles[next].positions[corner][axis] = points[static_cast<size_t>(3 * ids[corner] + axis)];
        ++next;
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const int a = r * segments + s, b = r * segments + (s + 1) % segments;
            set(a, b, b + segments);
            set(a, b + segments, a + segments);
        }
    }
    while (next < triangles.size()) {
        const double size = next % 10 == 0 ? 1.5 : 0.15;
        const double centre[3] = {3 * unit(random), 3 * unit(random), 3 * unit(random)};
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                triangles[next].positions[corner][axis] = next % 97 == 0 && corner == 2
                                                              ? triangles[next].positions[1][axis]
                                                              : centre[axis] + size * unit(random);
        ++next;
    }
    mesh->SetLimits(limits);
    mesh->SetSearchStructure(structure);
    mesh->Prepare(MatrixIdentity(), false);
    return mesh;
}

struct Answer {
    bool hit = false;
    double distance = 0.0;
    int32_t triangle = -1;
    bool any = false;
};

std::vector<Answer> Trace(QorSurfaceMesh& mesh, const std::vector<QorRenderRay>& rays) {
    std::vector<Answer> answers(rays.size());
    // The rays are shared out among a few threads: each has its own mailbox.
    const size_t threads = 4;
    std::vector<std::thread> workers;
    for (size_t w = 0; w < threads; ++w) {
        workers.emplace_back([&, w]() {
            for (size_t i = w; i < rays.size(); i += threads) {
                QorRenderHit hit;
                hit.distance = 20.0;
                Answer& answer = answers[i];
                answer.hit = mesh.IntersectRay(0, rays[i], hit, 0);
                answer.distance = hit.distance;
                answer.triangle = hit.triangle;
                QorRenderHit shadow;
                shadow.distance = 3.0;
                answer.any = mesh.IntersectShadowRay(0, rays[i], shadow);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return answers;
}

// The box of a run of consecutive triangles, widened well past the edge margin a hit may lie outside
// a triangle and past the rounding of the slab test below.
struct TriangleRun {
    size_t first = 0;
    size_t last = 0;
    double low[3] = {};
    double high[3] = {};
};

// Runs of up to 16 consecutive triangles while their box stays small: a strip of the sphere makes one
// run, a loose triangle far from the one before it a run of its own.
std::vector<TriangleRun> TriangleRuns(const std::vector<QorMeshTriangle>& triangles) {
    std::vector<TriangleRun> runs;
    for (size_t t = 0; t < triangles.size(); ++t) {
        double low[3], high[3];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min({triangles[t].positions[0][axis], triangles[t].positions[1][axis],
                                  triangles[t].positions[2][axis]}) - 1e-6;
            high[axis] = std::max({triangles[t].positions[0][axis], triangles[t].positions[1][axis],
                                   triangles[t].positions[2][axis]}) + 1e-6;
        }
        bool joins = !runs.empty() && runs.back().last - runs.back().first < 16;
        for (int axis = 0; axis < 3 && joins; ++axis)
            joins = std::max(high[axis], runs.back().high[axis]) - std::min(low[axis], runs.back().low[axis]) < 0.5;
        if (!joins) {
            runs.push_back(TriangleRun{t, t, {low[0], low[1], low[2]}, {high[0], high[1], high[2]}});
        }
        TriangleRun& run = runs.back();
        run.last = t + 1;
        for (int axis = 0; axis < 3; ++axis) {
            run.low[axis] = std::min(run.low[axis], low[axis]);
            run.high[axis] = std::max(run.high[axis], high[axis]);
        }
    }
    return runs;
}

// A ray with the reciprocals of its direction, for the slab test.
struct SlabRay {
    double origin[3];
    double inverse[3];
    bool parallel[3];
};

SlabRay MakeSlabRay(const QorRenderRay& ray) {
    SlabRay slab;
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    for (int axis = 0; axis < 3; ++axis) {
        slab.origin[axis] = origin[axis];
        slab.parallel[axis] = direction[axis] == 0.0;
        slab.inverse[axis] = slab.parallel[axis] ? 0.0 : 1.0 / direction[axis];
    }
    return slab;
}

// Whether the ray can meet the box at a distance up to reach (a slab test with slack).
bool RayMeetsBox(const SlabRay& ray, const TriangleRun& run, double reach) {
    double enter = -1e-9, leave = reach * (1.0 + 1e-9) + 1e-9;
    for (int axis = 0; axis < 3; ++axis) {
        if (ray.parallel[axis]) {
            if (ray.origin[axis] < run.low[axis] || ray.origin[axis] > run.high[axis])
                return false;
            continue;
        }
        double near = (run.low[axis] - ray.origin[axis]) * ray.inverse[axis];
        double far = (run.high[axis] - ray.origin[axis]) * ray.inverse[axis];
        if (near > far)
            std::swap(near, far);
        enter = std::max(enter, near);
        leave = std::min(leave, far);
    }
    return enter <= leave * (1.0 + 1e-9) + 1e-9;
}

// What trying every triangle in order answers, computed for blocks of rays at once so the
// triangles stream through the cache once per block rather than once per ray: per ray the same
// tests in the same order with the same hit record as the mesh's own search without a structure.
// A run of triangles whose box a ray cannot reach before its nearest hit so far holds no triangle
// that could take the hit, so the ray skips it; the others are tried in order as before.
std::vector<Answer> TraceEveryTriangle(const QorSurfaceMesh& mesh, const std::vector<QorRenderRay>& rays) {
    std::vector<Answer> answers(rays.size());
    const std::vector<QorMeshTriangle>& triangles = mesh.GetTriangles();
    const std::vector<TriangleRun> runs = TriangleRuns(triangles);
    const size_t block = 512, threads = 4;
    std::vector<std::thread> workers;
    for (size_t w = 0; w < threads; ++w) {
        workers.emplace_back([&, w]() {
            for (size_t first = w * block; first < rays.size(); first += threads * block) {
                const size_t last = std::min(rays.size(), first + block);
                std::vector<QorRenderHit> nearest(last - first);
                for (QorRenderHit& hit : nearest)
                    hit.distance = 20.0;
                std::vector<SlabRay> slabs;
                for (size_t i = first; i < last; ++i)
                    slabs.push_back(MakeSlabRay(rays[i]));
                for (const TriangleRun& run : runs) {
                    for (size_t i = first; i < last; ++i) {
                        if (!RayMeetsBox(slabs[i - first], run, nearest[i - first].distance))
                            continue;
                        for (size_t t = run.first; t < run.last; ++t)
                            answers[i].hit = triangles[t].Intersect(&mesh, rays[i], nearest[i - first], 0) || answers[i].hit;
                    }
                }
                for (size_t i = first; i < last; ++i) {
                    answers[i].distance = nearest[i - first].distance;
                    answers[i].triangle = nearest[i - first].triangle;
                    // Still triangles: something blocks the shadow ray (strictly nearer than 3)
                    // exactly when the nearest hit does.
                    answers[i].any = answers[i].hit && answers[i].distance < 3.0;
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return answers;
}

TEST(QorMeshAcceleration, GridAndTreeAgreeWithEveryTriangleOnRandomRaysAgainstFiftyThousandTriangles) {
    std::mt19937 random(3021u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<QorRenderRay> rays(kRays);
    for (QorRenderRay& ray : rays) {
        // Half from outside toward the middle, half from anywhere inside in any direction.
        const bool outside = unit(random) > 0.0;
        const double reach = outside ? 6.0 : 2.5;
        ray.origin = QorVector(reach * unit(random), reach * unit(random), reach * unit(random), 1.0);
        QorVector target(unit(random), unit(random), unit(random), 1.0);
        ray.direction = outside ? QorVector::Subtract(target, ray.origin) : QorVector(target.x, target.y, target.z, 0);
        ray.direction = ray.direction.Normalized();
        ray.direction.w = 0.0;
    }
    QorMeshLimits middle;
    middle.kdSurfaceAreaHeuristic = false;
    QorMeshLimits deep;
    deep.kdDepthLimit = 24;
    deep.kdLeafSize = 4;
    QorMeshLimits largestGrid;
    largestGrid.gridMaximum = 128;
    auto plain = LargeMesh(0, QorMeshLimits());
    const std::vector<Answer> expected = TraceEveryTriangle(*plain, rays);
    // The mesh's own search without a structure answers the same, on a share of the rays.
    const std::vector<QorRenderRay> some(rays.begin(), rays.begin() + kRays / 50);
    const std::vector<Answer> direct = Trace(*plain, some);
    for (size_t i = 0; i < some.size(); ++i) {
        ASSERT_EQ(direct[i].hit, expected[i].hit) << i;
        ASSERT_EQ(direct[i].any, expected[i].any) << i;
        ASSERT_EQ(direct[i].distance, expected[i].distance) << i;
        ASSERT_EQ(direct[i].triangle, expected[i].triangle) << i;
    }
    struct Case {
        const char* name;
        int32_t structure;
        QorMeshLimits limits;
    } cases[] = {
        {"grid", 1, QorMeshLimits()}, {"grid 128", 1, largestGrid},          {"k-d tree", 2, QorMeshLimits()},
        {"k-d tree deep", 2, deep},   {"k-d tree middle splits", 2, middle},
    };
    int hits = 0;
    for (const Answer& answer : expected)
        hits += answer.hit ? 1 : 0;
    EXPECT_GT(hits, kRays / 2);
    EXPECT_LT(hits, kRays);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = LargeMesh(c.structure, c.limits);
        ASSERT_TRUE(c.structure == 1 ? !mesh->GetGrid().IsEmpty() : !mesh->GetKdTree().IsEmpty());
        const std::vector<Answer> answers = Trace(*mesh, rays);
        int wrong = 0;
        for (size_t i = 0; i < rays.size(); ++i) {
            const Answer& a = answers[i];
            const Answer& e = expected[i];
            bool same = a.hit == e.hit && a.any == e.any;
            if (same && a.hit) {
                same = std::fabs(a.distance - e.distance) <= 1e-9 * e.distance;
                // Two triangles at one distance (a shared edge or vertex) may answer either.
                if (same && a.triangle != e.triangle) {
                    QorRenderHit other;
                    other.distance = 20.0;
                    same =
                        mesh->GetTriangles()[static_cast<size_t>(e.triangle)].Intersect(nullptr, rays[i], other, 0) &&
                        mesh->GetTriangles()[static_cast<size_t>(a.triangle)].Intersect(nullptr, rays[i], other, 0);
                }
            }
            if (!same && ++wrong <= 5)
                ADD_FAILURE() << "ray " << i << ": " << a.hit << " " << a.distance << " " << a.triangle << " " << a.any
                              << " against " << e.hit << " " << e.distance << " " << e.triangle << " " << e.any;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The split search as written: events in list order, a top-down merge sort per node whose merge
// takes the lower half's head only when strictly smaller, the cost walk, the three-way classing.
struct ReferenceTree {
    const std::vector<QorMeshTriangle>& triangles;
    int32_t leafSize, depthLimit;
    std::vector<std::tuple<int32_t, double, int32_t>> nodes; // axis, split, leaf count

    struct Event {
        double position;
        bool end;
    };
    static void MergeSort(std::vector<Event>& events, size_t a, size_t b) {
        if (a >= b)
            return;
        const size_t mid = (a + b) / 2;
        MergeSort(events, a, mid);
        MergeSort(events, mid + 1, b);
        std::vector<Event> merged;
        size_t i = a, j = mid + 1;
        while (i <= mid || j <= b) {
            if (j > b || (i <= mid && events[i].position < events[j].position))
                merged.push_back(events[i++]);
            else
                merged.push_back(events[j++]);
        }
        std::copy(merged.begin(), merged.end(), events.begin() + static_cast<std::ptrdiff_t>(a));
    }
    static double Area(double x, double y, double z) { return 2.0 * (x * y + y * z + z * x); }

    void Build(const std::vector<int32_t>& list, int32_t depth) {
        const size_t index = nodes.size();
        nodes.emplace_back(0, 0.0, static_cast<int32_t>(list.size()));
        const int32_t m = static_cast<int32_t>(list.size());
        if (m == 0 || m <= leafSize || depth > depthLimit)
            return;
        double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
        auto lo = [&](int32_t t, int a) {
            const double* p[3] = {triangles[t].positions[0], triangles[t].positions[1], triangles[t].positions[2]};
            return std::min({p[0][a], p[1][a], p[2][a]});
        };
        auto hi = [&](int32_t t, int a) {
            const double* p[3] = {triangles[t].positions[0], triangles[t].positions[1], triangles[t].positions[2]};
            return std::max({p[0][a], p[1][a], p[2][a]});
        };
        for (int32_t t : list)
            for (int a = 0; a < 3; ++a)
                low[a] = std::min(low[a], lo(t, a)), high[a] = std::max(high[a], hi(t, a));
        const double e[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
        int axis = 0;
        if (e[1] > e[0] && e[1] > e[2])
            axis = 1;
        else if (e[2] > e[0] && e[2] > e[1])
            axis = 2;
        std::vector<Event> events;
        for (int32_t t : list)
            events.push_back({lo(t, axis), false}), events.push_back({hi(t, axis), true});
        MergeSort(events, 0, events.size() - 1);
        double best = 1000000.0, split = 0.0;
        int32_t left = 0, right = m;
        for (const Event& event : events) {
            event.end ? --right : ++left;
            double cut[3] = {e[0], e[1], e[2]};
            cut[axis] = event.position - low[axis];
            const double below = Area(cut[0], cut[1], cut[2]);
            cut[axis] = high[axis] - event.position;
            const double above = Area(cut[0], cut[1], cut[2]);
            const double cost = 0.3 + (left * below + right * above) / Area(e[0], e[1], e[2]);
            if (cost < best)
                best = cost, split = event.position;
        }
        if (best > m)
            return;
        std::vector<int32_t> parts[3];
        for (int32_t t : list)
            parts[hi(t, axis) < split - 1e-14 ? 0 : (lo(t, axis) > split + 1e-14 ? 2 : 1)].push_back(t);
        nodes[index] = {axis + 1, split, 0};
        Build(parts[0], depth + 1);
        Build(parts[1], depth + 1);
        Build(parts[2], depth + 1);
    }
};

TEST(QorMeshAcceleration, OneSortGivesTheSameTreeAsAMergeSortPerNode) {
    // Corners on a coarse lattice, so many events share a position and their order decides costs;
    // one lattice straddles 0 with both zeros, which compare equal and must sort as one position.
    struct Lattice {
        uint32_t seed;
        int shift;
        bool signedZeros;
    };
    for (const Lattice lattice_case :
         {Lattice{3030u, 0, false}, Lattice{3031u, 0, false}, Lattice{3032u, 0, false}, Lattice{3033u, -20, true}}) {
        const uint32_t seed = lattice_case.seed;
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> lattice(0, 40);
        std::vector<QorMeshTriangle> triangles(3000);
        for (size_t i = 0; i < triangles.size(); ++i) {
            const int base[3] = {lattice(random), lattice(random), lattice(random)};
            for (int corner = 0; corner < 3; ++corner)
                for (int axis = 0; axis < 3; ++axis) {
                    double& value = triangles[i].positions[corner][axis];
                    value = 0.5 * (base[axis] + lattice_case.shift + lattice(random) % 3);
                    if (lattice_case.signedZeros && value == 0.0 && (i + static_cast<size_t>(corner)) % 2 == 1)
                        value = -0.0;
                }
            triangles[i].index = static_cast<int32_t>(i);
            triangles[i].Precompute();
        }
        for (auto [depth, leaf] : {std::pair{8, 8}, std::pair{20, 2}}) {
            QorMeshKdTree tree;
            tree.SetLimits(depth, leaf, true);
            tree.Build(triangles, false);
            ReferenceTree reference{triangles, leaf, depth, {}};
            // Triangles without area can never be hit and stay out of the tree.
            std::vector<int32_t> all;
            for (size_t i = 0; i < triangles.size(); ++i)
                if (triangles[i].IsSearched())
                    all.push_back(static_cast<int32_t>(i));
            reference.Build(all, 0);
            ASSERT_EQ(tree.GetNodes().size(), reference.nodes.size()) << seed;
            EXPECT_GT(tree.GetNodes().size(), 10u);
            for (size_t i = 0; i < reference.nodes.size(); ++i) {
                const QorMeshKdNode& node = tree.GetNodes()[i];
                EXPECT_EQ(node.axis, std::get<0>(reference.nodes[i])) << i;
                EXPECT_EQ(node.split, std::get<1>(reference.nodes[i])) << i;
                EXPECT_EQ(node.count, std::get<2>(reference.nodes[i])) << i;
            }
        }
    }
}

} // namespace
