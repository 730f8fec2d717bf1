// The weld against a plain copy of the k-d tree weld it was first written as: the rings (their order,
// the linked flags) and the merge numbering are stored in scene files, so every faster path must
// give exactly what this oracle gives.

#include "MeshTestSupport.h"

#include "geometry/OracleQuickselect.h"
#include "platform/QorParallelFor.h"
#include "scene/QorSurfacePolygonal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

// The k-d tree as first written: split at the lower median by a median-of-three quickselect,
// searched depth first, the near side, then the far side, then the node.
class OracleKdTree {
public:
    explicit OracleKdTree(const std::vector<QorPolyVertex>& vertices) : vertices_(vertices) {
        const auto count = static_cast<int32_t>(vertices.size());
        nodes_.resize(static_cast<size_t>(count));
        std::vector<int32_t> entries(static_cast<size_t>(count));
        std::iota(entries.begin(), entries.end(), 0);
        root_ = Build(entries.data(), count, 0);
    }

    // The vertices strictly closer than the radius, in the search's order.
    void Find(const QorVector& centre, double radiusSquared, std::vector<int32_t>& found) const {
        found.clear();
        if (root_ >= 0)
            Visit(root_, centre, radiusSquared, found);
    }

private:
    struct Node {
        int32_t axis = 0;
        int32_t below = -1;
        int32_t above = -1;
    };

    double Coordinate(int32_t v, int32_t axis) const {
        const QorVector& p = vertices_[static_cast<size_t>(v)].position;
        return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    }

    void Select(int32_t* a, int32_t l, int32_t r, int32_t k, int32_t axis) const {
        OracleQuickselect(
            l, r, k, [&](int32_t position) { return Coordinate(a[position], axis); },
            [a](int32_t x, int32_t y) { std::swap(a[x], a[y]); });
    }

    int32_t Build(int32_t* entries, int32_t n, int32_t axis) {
        if (n < 1)
            return -1;
        const int32_t k = (n - 1) / 2;
        if (n > 1)
            Select(entries, 0, n - 1, k, axis);
        const int32_t index = entries[k];
        const int32_t next = (axis + 1) % 3;
        Node& node = nodes_[static_cast<size_t>(index)];
        node.axis = axis;
        node.below = Build(entries, k, next);
        node.above = Build(entries + k + 1, n - k - 1, next);
        return index;
    }

    void Visit(int32_t index, const QorVector& centre, double radiusSquared, std::vector<int32_t>& found) const {
        const Node& node = nodes_[static_cast<size_t>(index)];
        const QorVector& p = vertices_[static_cast<size_t>(index)].position;
        const double c = node.axis == 0 ? centre.x : node.axis == 1 ? centre.y : centre.z;
        const double d = c - (node.axis == 0 ? p.x : node.axis == 1 ? p.y : p.z);
        const int32_t nearSide = d > 0 ? node.above : node.below;
        const int32_t farSide = d > 0 ? node.below : node.above;
        if (nearSide >= 0)
            Visit(nearSide, centre, radiusSquared, found);
        if (d * d >= radiusSquared)
            return;
        if (farSide >= 0)
            Visit(farSide, centre, radiusSquared, found);
        const double dx = centre.x - p.x;
        const double dy = centre.y - p.y;
        const double dz = centre.z - p.z;
        if (dx * dx + dy * dy + dz * dz < radiusSquared)
            found.push_back(index);
    }

    const std::vector<QorPolyVertex>& vertices_;
    std::vector<Node> nodes_;
    int32_t root_ = -1;
};

// The link weld: a search per vertex, each vertex found that is not yet in the searcher's ring
// linked to it in the search's order. The rings are tracked beside the mesh so that a pole of
// thousands of vertices is not walked for every pair.
void OracleLink(QorSurfacePolygonal& mesh, double distance) {
    std::vector<QorPolyVertex>& vertices = mesh.GetVertices();
    const auto count = static_cast<int32_t>(vertices.size());
    std::vector<int32_t> ring(static_cast<size_t>(count));
    std::iota(ring.begin(), ring.end(), 0);
    auto find = [&ring](int32_t v) {
        while (ring[static_cast<size_t>(v)] != v)
            v = ring[static_cast<size_t>(v)] = ring[static_cast<size_t>(ring[static_cast<size_t>(v)])];
        return v;
    };
    for (int32_t v = 0; v < count; ++v)
        if (vertices[static_cast<size_t>(v)].next >= 0)
            ring[static_cast<size_t>(find(v))] = find(vertices[static_cast<size_t>(v)].next);
    const OracleKdTree tree(vertices);
    std::vector<int32_t> found;
    for (int32_t i = 0; i < count; ++i) {
        tree.Find(vertices[static_cast<size_t>(i)].position, distance * distance, found);
        for (const int32_t j : found) {
            if (j == i || find(j) == find(i))
                continue;
            mesh.LinkVertices(i, j);
            ring[static_cast<size_t>(find(j))] = find(i);
        }
    }
}

// The averaging of the rings as first written: from each vertex not yet averaged, in index order,
// the mean over as many members along its ring as the count allows (a sixteenth of the vertices
// for a pole's long ring), read from the records as earlier windows left them.
void OracleAverage(QorSurfacePolygonal& mesh) {
    std::vector<QorPolyVertex>& vertices = mesh.GetVertices();
    const auto count = static_cast<int32_t>(vertices.size());
    const int32_t limit = std::max(128, count / 16 + 1);
    std::vector<uint8_t> done(vertices.size(), 0);
    for (int32_t i = 0; i < count; ++i) {
        if (done[static_cast<size_t>(i)] != 0)
            continue;
        int32_t n = 1;
        for (int32_t m = vertices[static_cast<size_t>(i)].next; m >= 0 && m != i && n < limit;
             m = vertices[static_cast<size_t>(m)].next)
            ++n;
        QorVector position(0.0, 0.0, 0.0, 0.0);
        QorVector normal(0.0, 0.0, 0.0, 0.0);
        int32_t member = i;
        for (int32_t k = 0; k < n; ++k) {
            position.AddTo(vertices[static_cast<size_t>(member)].position);
            normal.AddTo(vertices[static_cast<size_t>(member)].normal);
            member = vertices[static_cast<size_t>(member)].next;
        }
        position = QorVector::Divide(position, n);
        position.w = 1.0;
        normal = normal.Normalized();
        normal.w = 0.0;
        member = i;
        for (int32_t k = 0; k < n; ++k) {
            QorPolyVertex& vertex = vertices[static_cast<size_t>(member)];
            if (n > 1)
                vertex.position = position;
            vertex.normal = normal;
            done[static_cast<size_t>(member)] = 1;
            member = vertex.next;
        }
    }
}

// The merge weld's numbering: each vertex not yet merged takes the next number and gives it to
// every vertex its search finds.
std::vector<int32_t> OracleMergeNumbers(const std::vector<QorPolyVertex>& vertices, double distance) {
    const auto count = static_cast<int32_t>(vertices.size());
    std::vector<uint8_t> merged(static_cast<size_t>(count), 0);
    std::vector<int32_t> number(static_cast<size_t>(count), 0);
    const OracleKdTree tree(vertices);
    std::vector<int32_t> found;
    int32_t c = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (merged[static_cast<size_t>(k)] != 0)
            continue;
        number[static_cast<size_t>(k)] = c;
        tree.Find(vertices[static_cast<size_t>(k)].position, distance * distance, found);
        for (const int32_t j : found) {
            if (j == k)
                continue;
            merged[static_cast<size_t>(j)] = 1;
            number[static_cast<size_t>(j)] = c;
        }
        ++c;
    }
    return number;
}

enum class Cloud {
    // A polygonal sphere's body: rows of `size` + 1 vertices from pole to pole, the last column
    // closing the seam, as the sphere constructor lays them out.
    Sphere,
    // Points on a coarse lattice: many coincident, many ties on every axis.
    Lattice,
    // Clusters whose members lie about the distance from one another, on either side of it.
    NearTheRadius,
    // A lattice whose spacing is the distance exactly: neighbours at the radius are not welded.
    AtTheRadius,
    // A pole of coincident points among a lattice.
    PoleAndLattice,
};

struct OracleCase {
    const char* name;
    Cloud cloud;
    int size;
    // The sphere's rows; unused otherwise.
    int rows;
    double distance;
    // Random rings tied before the weld.
    int rings;
};

const OracleCase kOracleCases[] = {
    {"sphere of 64 segments", Cloud::Sphere, 64, 3, 1e-14, 0},
    {"sphere of 1024 segments", Cloud::Sphere, 1024, 3, 1e-14, 0},
    {"sphere of 4096 segments", Cloud::Sphere, 4096, 3, 1e-14, 0},
    {"sphere of 700 segments and 9 rows", Cloud::Sphere, 700, 9, 1e-14, 0},
    // Rings through vertices that have no neighbour and so no cell in the grid.
    {"sphere with rings tied before", Cloud::Sphere, 1024, 3, 1e-14, 50},
    {"lattice of coincident points", Cloud::Lattice, 3000, 0, 0.01, 0},
    {"lattice with rings tied before", Cloud::Lattice, 3000, 0, 0.01, 50},
    // Past the count's bound: the ring is averaged in windows.
    {"lattice with a long ring tied before", Cloud::Lattice, 3000, 0, 0.01, 2500},
    {"clusters near the radius", Cloud::NearTheRadius, 3000, 0, 0.01, 0},
    {"points at the radius", Cloud::AtTheRadius, 3000, 0, 0.5, 0},
    {"a pole among a lattice", Cloud::PoleAndLattice, 6000, 0, 0.01, 0},
};

std::vector<QorVector> OraclePoints(const OracleCase& c, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> cell(0, 6);
    std::vector<QorVector> points;
    switch (c.cloud) {
    case Cloud::Sphere: {
        const double start = 2 * M_PI * unit(random);
        for (int i = 0; i <= c.rows; ++i) {
            const double t = i * M_PI / c.rows;
            for (int j = 0; j <= c.size; ++j) {
                const double p = start + j * (2 * M_PI / c.size);
                points.push_back(QorVector(std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p), 1.0));
            }
        }
        break;
    }
    case Cloud::Lattice:
        for (int k = 0; k < c.size; ++k)
            points.push_back(QorVector(cell(random), cell(random), cell(random), 1.0));
        break;
    case Cloud::NearTheRadius:
        for (int k = 0; k < c.size; ++k) {
            const double spread = c.distance * 0.75;
            points.push_back(QorVector(cell(random) + spread * unit(random), cell(random) + spread * unit(random),
                                       cell(random) + spread * unit(random), 1.0));
        }
        break;
    case Cloud::AtTheRadius:
        for (int k = 0; k < c.size; ++k)
            points.push_back(
                QorVector(c.distance * cell(random), c.distance * cell(random), c.distance * cell(random), 1.0));
        break;
    case Cloud::PoleAndLattice:
        for (int k = 0; k < c.size; ++k) {
            if (k % 3 == 0)
                points.push_back(QorVector(2.5, 0.0, 2.5, 1.0));
            else
                points.push_back(QorVector(cell(random), cell(random) + 0.003 * unit(random), cell(random), 1.0));
        }
        break;
    }
    return points;
}

std::unique_ptr<QorSurfacePolygonal> OracleMesh(const OracleCase& c, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<QorVector> points = OraclePoints(c, random);
    while (points.size() % 3 != 0)
        points.push_back(QorVector(-9, -9, -9, 1));
    std::vector<std::array<int32_t, 3>> triangles;
    for (int32_t t = 0; 3 * t < static_cast<int32_t>(points.size()); ++t)
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    auto mesh = mesh_test::MakeMesh(points, triangles, {});
    std::uniform_int_distribution<int32_t> vertex(0, static_cast<int32_t>(points.size()) - 1);
    for (int r = 0; r < c.rings; ++r)
        mesh->LinkVertices(vertex(random), vertex(random));
    return mesh;
}

} // namespace

// Linked: the same bytes as the oracle's rings, and again once the rings are averaged.
TEST(QorSurfaceWeldOracle, LinkedRingsAreTheOraclesByteForByte) {
    for (const OracleCase& c : kOracleCases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const auto reference = OracleMesh(c, seed);
            const auto fast = OracleMesh(c, seed);
            OracleLink(*reference, c.distance);
            fast->WeldVertices(c.distance, false);
            ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference)) << "seed " << seed;
            OracleAverage(*reference);
            fast->AverageLinkedVertices();
            ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference)) << "seed " << seed << ", averaged";
        }
    }
}

// Merged: each vertex takes the oracle's number, the first vertex of each number stays.
TEST(QorSurfaceWeldOracle, MergedVerticesAreTheOraclesNumbering) {
    for (const OracleCase& c : kOracleCases) {
        if (c.rings != 0)
            continue;
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 2; ++seed) {
            const auto original = OracleMesh(c, seed);
            const auto fast = OracleMesh(c, seed);
            const std::vector<int32_t> number = OracleMergeNumbers(original->GetVertices(), c.distance);
            fast->WeldVertices(c.distance, true);
            std::vector<QorVector> kept;
            for (size_t v = 0; v < number.size(); ++v)
                if (number[v] == static_cast<int32_t>(kept.size()))
                    kept.push_back(original->GetVertices()[v].position);
            ASSERT_EQ(fast->GetVertexCount(), static_cast<int32_t>(kept.size())) << "seed " << seed;
            for (size_t v = 0; v < kept.size(); ++v) {
                const QorVector& p = fast->GetVertices()[v].position;
                ASSERT_TRUE(p.x == kept[v].x && p.y == kept[v].y && p.z == kept[v].z) << "seed " << seed << ", " << v;
            }
            for (size_t t = 0; t < original->GetTriangles().size(); ++t)
                for (int corner = 0; corner < 3; ++corner)
                    ASSERT_EQ(fast->GetTriangles()[t].vertices[corner],
                              number[static_cast<size_t>(original->GetTriangles()[t].vertices[corner])])
                        << "seed " << seed << ", triangle " << t;
        }
    }
}

namespace {

// A ring past the count's bound whose members all hold one position and one normal, which their
// mean gives back: every window then gives that mean, and the averaging may take it once for the
// whole ring. The zeros of the position and the normal are of either sign by turns.
enum class Cluster {
    OneValue,
    // One value whose mean rounds: a later window reads means left by earlier ones, not the value.
    OneValueRounded,
    // One member's x a step of the last bit away, well inside the distance.
    OnePositionApart,
    // One member's normal another.
    OneNormalApart,
    // One more point at the very distance along x: not welded, the ring stays of one value.
    OneAtTheDistance,
};

struct OneValueCase {
    const char* name;
    // Segments of a sphere of three rows whose normals lie along the radius, as the sphere
    // constructor gives them: one pole of one value, the other spread by the rounding of sin(pi).
    int segments;
    // Members of a cluster away from the sphere, at (0, 5, 0) or (0, 5.1, 0).
    int members;
    Cluster cluster;
};

const OneValueCase kOneValueCases[] = {
    {"sphere body alone", 1024, 0, Cluster::OneValue},
    {"sphere body and a cluster of one value", 1024, 700, Cluster::OneValue},
    {"sphere body and a cluster of one value whose mean rounds", 1024, 700, Cluster::OneValueRounded},
    {"cluster of one value whose mean rounds alone", 0, 700, Cluster::OneValueRounded},
    {"cluster of one value alone", 0, 700, Cluster::OneValue},
    {"cluster with a member a bit apart", 0, 700, Cluster::OnePositionApart},
    {"cluster with a member's normal apart", 0, 700, Cluster::OneNormalApart},
    {"cluster and a point at the distance", 0, 700, Cluster::OneAtTheDistance},
    {"sphere body and a cluster with a member a bit apart", 1024, 700, Cluster::OnePositionApart},
};

std::unique_ptr<QorSurfacePolygonal> OneValueMesh(const OneValueCase& c, double distance) {
    std::vector<QorVector> points;
    std::vector<QorVector> normals;
    for (int i = 0; c.segments > 0 && i <= 3; ++i) {
        const double t = i * M_PI / 3;
        for (int j = 0; j <= c.segments; ++j) {
            const double p = j * (2 * M_PI / c.segments);
            points.push_back(QorVector(std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t), 1.0));
            QorVector normal = points.back().Normalized();
            normal.w = 0.0;
            normals.push_back(normal);
        }
    }
    for (int k = 0; k < c.members; ++k) {
        const double zero = k % 2 == 0 ? 0.0 : -0.0;
        if (c.cluster == Cluster::OneValueRounded) {
            points.push_back(QorVector(zero, 5.1, -zero, 1.0));
            normals.push_back(QorVector(0.6, zero, 0.8, 0.0));
        } else {
            points.push_back(QorVector(zero, 5.0, -zero, 1.0));
            normals.push_back(QorVector(-zero, zero, 1.0, 0.0));
        }
    }
    if (c.members > 0) {
        const size_t apart = points.size() - static_cast<size_t>(c.members) / 3;
        if (c.cluster == Cluster::OnePositionApart)
            points[apart].x = std::nextafter(0.0, 1.0);
        if (c.cluster == Cluster::OneNormalApart)
            normals[apart] = QorVector(0.0, 1.0, 0.0, 0.0);
        if (c.cluster == Cluster::OneAtTheDistance) {
            points.push_back(QorVector(distance, 5.0, 0.0, 1.0));
            normals.push_back(QorVector(0.0, 0.0, 1.0, 0.0));
        }
    }
    while (points.size() % 3 != 0) {
        points.push_back(QorVector(-9, -9, -9, 1));
        normals.push_back(QorVector(0.0, 0.0, 1.0, 0.0));
    }
    std::vector<std::array<int32_t, 3>> triangles;
    for (int32_t t = 0; 3 * t < static_cast<int32_t>(points.size()); ++t)
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    auto mesh = mesh_test::MakeMesh(points, triangles, {});
    for (size_t v = 0; v < normals.size(); ++v)
        mesh->GetVertices()[v].normal = normals[v];
    return mesh;
}

} // namespace

// Rings of one value and rings that only nearly are, past the count's bound: the same bytes as the
// oracle's windows.
TEST(QorSurfaceWeldOracle, RingsOfOneValueAverageAsTheWindowsDo) {
    constexpr double kDistance = 1e-14;
    for (const OneValueCase& c : kOneValueCases) {
        SCOPED_TRACE(c.name);
        const auto reference = OneValueMesh(c, kDistance);
        const auto fast = OneValueMesh(c, kDistance);
        OracleLink(*reference, kDistance);
        fast->WeldVertices(kDistance, false);
        ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference));
        // The long rings the case is about are there: their counts stop at the bound.
        const int32_t limit = std::max(128, fast->GetVertexCount() / 16 + 1);
        const int32_t poles[2] = {0, 3 * (c.segments + 1)};
        for (int pole = 0; c.segments > 0 && pole < 2; ++pole)
            ASSERT_EQ(fast->GetLinkedVertexCount(poles[pole]), limit);
        if (c.members > 0) {
            ASSERT_EQ(fast->GetLinkedVertexCount(c.segments > 0 ? 4 * (c.segments + 1) : 0), limit);
        }
        OracleAverage(*reference);
        fast->AverageLinkedVertices();
        ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference));
    }
}

// Rings far past the members a worker of the pool takes, whose members' records and windows are
// read and written block by block on the pool: the same bytes as the oracle's windows, on one
// thread and on eight. A sphere's poles (one of one value, one spread by rounding, both with
// indices close together) and a ring through vertices scattered over the mesh in random order.
TEST(QorSurfaceWeldOracle, LongRingsAverageAsTheOraclesWindowsOnThePool) {
    const OracleCase sphere{"sphere of 66000 segments", Cloud::Sphere, 66000, 3, 1e-14, 0};
    const OracleCase lattice{"lattice", Cloud::Lattice, 270000, 0, 0.01, 0};
    for (const int32_t threads : {1, 8}) {
        SCOPED_TRACE(threads);
        for (const bool scattered : {false, true}) {
            SCOPED_TRACE(scattered ? "scattered ring" : "sphere's poles");
            const auto reference = OracleMesh(scattered ? lattice : sphere, 17);
            if (scattered) {
                // One ring through 40000 vertices of 270000, in random order.
                std::vector<int32_t> order(static_cast<size_t>(reference->GetVertexCount()));
                std::iota(order.begin(), order.end(), 0);
                std::mt19937 random(23);
                std::shuffle(order.begin(), order.end(), random);
                order.resize(40000);
                std::vector<QorPolyVertex>& vertices = reference->GetVertices();
                for (size_t k = 0; k < order.size(); ++k)
                    vertices[static_cast<size_t>(order[k])].next = order[(k + 1) % order.size()];
            } else {
                reference->WeldVertices(sphere.distance, false);
            }
            auto fast = std::unique_ptr<QorSurfacePolygonal>(reference->Clone());
            OracleAverage(*reference);
            QorParallel::SetThreadCount(threads);
            fast->AverageLinkedVertices();
            QorParallel::SetThreadCount(0);
            ASSERT_EQ(mesh_test::SaveBytes(*fast), mesh_test::SaveBytes(*reference));
        }
    }
}
