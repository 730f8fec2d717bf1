// Building the constructors' geometry through a node's stack: a 1000 x 1000 segment plane (about a
// million vertices), a cube of 300 segments on every side (six grids of 301 x 301 vertices) and the
// primitives at 1000 x 1000 segments. Each iteration evaluates the stack once, which files a new
// Object.

#include "constructors/QorModifierCtrCone.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrNURBSSphere.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSphere.h"
#include "constructors/QorModifierCtrTorus.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <functional>

namespace {

// T needs a static Create and the fields widthSegments and depthSegments; heightSegments is
// optional.
template <typename T> void BuildThroughTheStack(benchmark::State& state, int32_t segments) {
    // Declared before the world, so it is destroyed after it: the world holds a pointer to this
    // manager.
    QorResourceManager resources(nullptr);
    QorWorld world(nullptr);
    world.SetResourceManager(&resources);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();
    auto* constructor = static_cast<T*>(T::Create(&stack, 0));
    constructor->widthSegments = segments;
    constructor->depthSegments = segments;
    // For a type without this field the branch is discarded at compile time, which lets one
    // template serve flat and solid constructors.
    if constexpr (requires { constructor->heightSegments; })
        constructor->heightSegments = segments;
    stack.Append(constructor, constructor->GetDescriptor(), -1);
    for (auto _ : state) {
        stack.Evaluate();
        benchmark::DoNotOptimize(stack.GetFinalResultId());
    }
    // The stack belongs to the node, so it is cleared while the node still exists; the node then
    // leaves the root before the world and the manager go out of scope.
    stack.Clear();
    world.GetRoot()->RemoveChildById(node->GetId(), true);
}

// This thread's processor time: the ratios hold on a machine shared with other work.
double ThreadSeconds() {
    // Zeroed first, so a failed clock call yields 0 rather than garbage. Work done on other
    // threads does not count towards this clock.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Whole seconds and nanoseconds are joined: 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The plain implementation the plane is measured against: the same records of a grid of
// segments x segments cells written straight into a new mesh, the triangle normals from their
// corners, the edges listed from the grid's pattern and the box taken in one pass.
int64_t HandWrittenPlane(int32_t segments) {
    // The mesh is local, so each call pays for its allocation and release as well as for filling
    // it.
    QorSurfacePolygonal mesh(nullptr);
    // A row has one more vertex than cells, and vertex (r, k) sits at r * stride + k. With 2
    // segments the stride is 3 and the grid has 9 vertices.
    const int32_t stride = segments + 1;
    auto& vertices = mesh.GetVertices();
    // The cast comes before the multiplication so that the product is formed in size_t, not in 32
    // bits.
    vertices.reserve(static_cast<size_t>(stride) * stride);
    const QorVector up(0, 1, 0, 0);
    for (int32_t r = 0; r <= segments; ++r) {
        for (int32_t k = 0; k <= segments; ++k) {
            // Both fractions run from 0 to 1 inclusive, so the plane spans -0.5 to 0.5 about the
            // origin. segments must be above zero, as it is the divisor.
            const double fr = static_cast<double>(r) / segments;
            const double fk = static_cast<double>(k) / segments;
            // The second texture coordinate runs against the rows: row 0 gets 1 and the last row
            // gets 0.
            vertices.emplace_back().Set(QorVector(fk - 0.5, 0.0, fr - 0.5, 1.0), up, static_cast<float>(fk),
                                        static_cast<float>(1.0 - fr), 0.5f);
        }
    }
    auto& triangles = mesh.GetTriangles();
    auto& faces = mesh.GetFaces();
    triangles.reserve(2 * static_cast<size_t>(segments) * segments);
    faces.reserve(static_cast<size_t>(segments) * segments);
    // Cells are numbered with r running fastest, while vertices have k running fastest. With 2
    // segments, k = 1 and r = 0 give cell 2 with corner a = 1: triangles 4 and 5 are (1, 2, 5) and
    // (5, 4, 1), and the face is 1, 2, 5, 4.
    for (int32_t k = 0; k < segments; ++k) {
        for (int32_t r = 0; r < segments; ++r) {
            const int32_t n = k * segments + r;
            const int32_t a = r * stride + k;
            // Both triangles share the diagonal from a to a + stride + 1 and wind the same way, so
            // their normals agree.
            triangles.emplace_back().Set(a, a + 1, a + stride + 1);
            triangles.emplace_back().Set(a + stride + 1, a + stride, a);
            faces.emplace_back().SetQuad(a, a + 1, a + stride + 1, a + stride, 2 * n, 2 * n + 1);
        }
    }
    for (QorPolyTriangle& triangle : triangles) {
        const QorVector& p0 = vertices[static_cast<size_t>(triangle.vertices[0])].position;
        const QorVector& p1 = vertices[static_cast<size_t>(triangle.vertices[1])].position;
        const QorVector& p2 = vertices[static_cast<size_t>(triangle.vertices[2])].position;
        // The operand order matters: for the first triangle of a cell it is +Z crossed with +X,
        // which gives +Y, the same direction as the vertex normals. Swapping the operands would
        // turn the normals down.
        triangle.normal = QorVector::Cross(QorVector::Subtract(p2, p1), QorVector::Subtract(p1, p0)).Normalized();
        triangle.normal.w = 0.0;
    }
    auto& triangleEdges = mesh.GetTriangleEdges();
    auto& faceEdges = mesh.GetFaceEdges();
    // Upper bounds, so the lists do not reallocate while they fill. With 2 segments, 27 and 18 are
    // reserved for 16 and 12 edges.
    triangleEdges.reserve(3 * static_cast<size_t>(stride) * stride);
    faceEdges.reserve(2 * static_cast<size_t>(stride) * stride);
    // Each vertex lists only the edges towards higher k and higher r, so an edge shared by two
    // cells is entered once and no lookup for duplicates is needed.
    for (int32_t r = 0; r <= segments; ++r) {
        for (int32_t k = 0; k <= segments; ++k) {
            const int32_t a = r * stride + k;
            for (auto* edges : {&triangleEdges, &faceEdges}) {
                // The last column has no neighbour at k + 1, and the last row none at r + 1;
                // without these tests an edge would wrap to the next row or run past the grid.
                if (k < segments)
                    edges->emplace_back().Set(a, a + 1);
                if (r < segments)
                    edges->emplace_back().Set(a, a + stride);
            }
            // The diagonal splits a face in two, so it belongs to the triangle edges alone. It has
            // to be the same diagonal the triangles were built on.
            if (k < segments && r < segments)
                triangleEdges.emplace_back().Set(a, a + stride + 1);
        }
    }
    QorBoundingBox box;
    for (const QorPolyVertex& vertex : vertices)
        box.AddPoint(vertex.position);
    mesh.GetBoundingVolume()->SetFromBox(0, box);
    // The sum depends on both edge lists and gives the caller a value to keep alive; for 1000
    // segments it is 3,002,000 + 2,002,000 = 5,004,000.
    return static_cast<int64_t>(triangleEdges.size() + faceEdges.size());
}

// The counter ratio_to_plain is the stack's time against the hand-written grid in this run.
void Plane1000(benchmark::State& state) {
    // The span covers the whole call, so building and tearing down the world count along with the
    // iterations.
    const double start = ThreadSeconds();
    BuildThroughTheStack<QorModifierCtrPlane>(state, 1000);
    const double ours = ThreadSeconds() - start;
    const double plainStart = ThreadSeconds();
    // Runs as many times as the stack did, so the two totals compare directly. It comes after the
    // measured loop has ended and does not enter the benchmark's own time.
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n)
        benchmark::DoNotOptimize(HandWrittenPlane(1000));
    // Above 1 the stack is slower: 3 s against 2 s gives 1.5.
    state.counters["ratio_to_plain"] = ours / (ThreadSeconds() - plainStart);
}
BENCHMARK(Plane1000)->Unit(benchmark::kMillisecond);

void Cube300(benchmark::State& state) {
    BuildThroughTheStack<QorModifierCtrCube>(state, 300);
}
BENCHMARK(Cube300)->Unit(benchmark::kMillisecond);

// The primitives at a high segment count, seams welded (the default) or not; the counter is the
// triangles built per second.
template <typename T> void BuildPrimitive(benchmark::State& state, const std::function<void(T&)>& set) {
    QorResourceManager resources(nullptr);
    QorWorld world(nullptr);
    world.SetResourceManager(&resources);
    auto* node =
        new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
    world.GetRoot()->AddChild(node);
    QorModifierStack& stack = node->GetStack();
    auto* constructor = static_cast<T*>(T::Create(&stack, 0));
    set(*constructor);
    // Set after the callback, so the benchmark's argument decides the welding whatever the
    // callback chose. Types without the field ignore the argument.
    if constexpr (requires { constructor->weldSeams; })
        constructor->weldSeams = static_cast<uint8_t>(state.range(0));
    // The fields are filled in before the constructor joins the stack, so the first evaluation
    // already sees the full segment counts.
    stack.Append(constructor, constructor->GetDescriptor(), -1);
    int64_t triangles = 0;
    for (auto _ : state) {
        stack.Evaluate();
        // A resource that is missing or of another type gives null here and adds no triangles, so
        // a failed build shows up as a low rate.
        auto* object = dynamic_cast<QorObject*>(stack.GetConstructorResource());
        triangles += object != nullptr ? object->GetTriangleCount() : 0;
    }
    // The total over all iterations is divided by the elapsed time: 10 builds of 2,000,000
    // triangles in 4 s read as 5,000,000 per second.
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kIsRate);
    stack.Clear();
    world.GetRoot()->RemoveChildById(node->GetId(), true);
}

void Sphere1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrSphere>(state, [](QorModifierCtrSphere& s) {
        s.verticalSegments = 1000;
        s.horizontalSegments = 1000;
    });
}
// Registers two runs, argument 0 with the seams left open and 1 with them welded, so the cost of
// welding is the difference between them.
BENCHMARK(Sphere1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Torus1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrTorus>(state, [](QorModifierCtrTorus& t) {
        t.majorSegments = 1000;
        t.minorSegments = 1000;
    });
}
BENCHMARK(Torus1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Cylinder1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrCylinder>(state, [](QorModifierCtrCylinder& c) {
        c.radiusSegments = 1000;
        c.heightSegments = 1000;
        // The caps are subdivided as finely as the side, so they carry a real share of the work.
        c.capsSegments = 1000;
    });
}
BENCHMARK(Cylinder1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Cone1000(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrCone>(state, [](QorModifierCtrCone& c) {
        c.radiusSegments = 1000;
        c.heightSegments = 1000;
        c.capSegments = 1000;
    });
}
BENCHMARK(Cone1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The largest NURBS sphere the panel allows: the interpolation's dense solves dominate.
void NURBSSphere128(benchmark::State& state) {
    BuildPrimitive<QorModifierCtrNURBSSphere>(state, [](QorModifierCtrNURBSSphere& s) {
        s.verticalControlPoints = 128;
        s.horizontalControlPoints = 128;
    });
}
// One run only, with welding off wherever the type has that field.
BENCHMARK(NURBSSphere128)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
