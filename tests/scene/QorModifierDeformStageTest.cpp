/*
 * Compares the surfaces made by point deformer stages with a reference, PlainStage, that builds
 * the same result from plain mesh calls, byte for byte over their saved form. One test evaluates
 * small random stacks and walks their cached stages, feeding each reference result into the next.
 * The other bypasses the stack and calls a deformer directly on a large grid with two thread
 * counts. Random values come from fixed seeds, so a failing case can be run again.
 */
#include "MeshTestSupport.h"

#include "constructors/QorModifierCtrCollapsed.h"
#include "platform/QorParallelFor.h"
#include "core/QorResourceManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// A point deformer of random coefficients: a wave along one axis and a shear.
class WaveDeformer : public QorModifier {
public:
    // The three draws advance the caller's generator, so deformers built one after another from it
    // get different coefficients. Amplitude and shear lie in [-0.5, 0.5) and frequency in [-2, 2).
    WaveDeformer(QorModifierStack* owner, std::mt19937& random) : QorModifier(owner, nullptr, 0) {
        std::uniform_real_distribution<double> coefficient(-0.5, 0.5);
        amplitude_ = coefficient(random);
        frequency_ = 4 * coefficient(random);
        shear_ = coefficient(random);
    }
    // Both results use the coordinates of the incoming point, so the shear does not feed into the
    // wave; y and w pass through. With shear 0.5, amplitude 0.25 and frequency 0 the point (1, 2,
    // 4) becomes (3, 2, 4). The result depends on nothing but the point and the coefficients, so
    // the order in which points are moved cannot change it.
    QorVector DeformPoint(const QorVector& p) const override {
        return QorVector(p.x + shear_ * p.z, p.y, p.z + amplitude_ * std::sin(frequency_ * p.x), p.w);
    }
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override {
        return DeformPolygonalSurface(surface);
    }

private:
    double amplitude_ = 0.0;
    double frequency_ = 0.0;
    double shear_ = 0.0;
};

// A deformer stage as it was first written: a whole copy, the points moved, the triangle normals,
// the vertex normals, the triangle normals again and the volume from the box.
std::unique_ptr<QorSurfacePolygonal> PlainStage(const QorModifier& deformer, const QorSurfacePolygonal& input) {
    std::unique_ptr<QorSurfacePolygonal> copy(input.Clone());
    for (QorPolyVertex& vertex : copy->GetVertices())
        vertex.position = deformer.DeformPoint(vertex.position);
    copy->ComputeTriangleNormals();
    copy->ComputeVertexNormals();
    // Averaging over linked vertices moves positions, so the triangle normals are taken once more
    // from the points as they finally stand.
    copy->ComputeTriangleNormals();
    // The volume keeps the input's type but is fitted to the copy's box, which has to be read
    // after the points have moved.
    copy->GetBoundingVolume()->SetFromBox(input.GetBoundingVolume()->GetType(), copy->GetBoundingBox(MatrixIdentity()));
    return copy;
}

// A grid of quads with random heights; with seams, every row's last vertex doubled and linked
// into a ring with the first of the next, so ring averaging moves positions.
std::unique_ptr<QorSurfacePolygonal> RandomGrid(std::mt19937& random, QorSurfaceInfoList* list, bool seams) {
    std::uniform_int_distribution<int> size(3, 12);
    std::uniform_real_distribution<double> height(-1.0, 1.0);
    // Three to twelve quads along each side give between 16 and 169 vertices.
    const int columns = size(random);
    const int rows = size(random);
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x)
            points.push_back(QorVector(x, y, height(random), 1));
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            // Vertices are numbered row by row, with columns + 1 in each row. With three columns,
            // x = 1 and y = 1 give a = 5 and the quad 5, 6, 10, 9, which runs round the cell.
            const int32_t a = y * (columns + 1) + x;
            quads.push_back({a, a + 1, a + columns + 2, a + columns + 1});
        }
    }
    auto made = mesh_test::MakeMesh(points, {}, quads);
    auto mesh = std::make_unique<QorSurfacePolygonal>(list);
    mesh->CopyFrom(*made);
    if (seams) {
        // Both ends of the six links are drawn from the whole grid, so a pair may lie far apart,
        // repeat an earlier one or name the same vertex twice.
        std::uniform_int_distribution<int32_t> vertex(0, mesh->GetVertexCount() - 1);
        for (int k = 0; k < 6; ++k)
            mesh->LinkVertices(vertex(random), vertex(random));
    }
    return mesh;
}

} // namespace

// Every cached stage of random stacks holds the surface the plain stage computes from the stage
// before it, byte for byte.
TEST(QorModifierDeformStage, EveryCachedStageMatchesThePlainStage) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // The unsigned product wraps modulo 2^32; as the factor is odd, different seeds still give
        // different generator states to start from.
        std::mt19937 random(seed * 2654435761u);
        // Declared before the world that points to it, so it is destroyed after the world.
        QorResourceManager resources(nullptr);
        QorWorld world(nullptr);
        world.SetResourceManager(&resources);
        auto* node =
            new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
        world.GetRoot()->AddChild(node);
        QorModifierStack& stack = node->GetStack();

        auto* object = new QorObject(&world, node->GetId());
        auto* record = new QorSurfaceInfo(&node->GetSurfaceInfos(), QorSurface::kPolygonal, "Grid");
        // Even seeds get linked vertices and odd seeds do not.
        auto grid = RandomGrid(random, &node->GetSurfaceInfos(), seed % 2 == 0);
        // The record must be in the node's list first, because Add returns the id that ties the
        // surface to it.
        grid->SetSurfaceInfoId(node->GetSurfaceInfos().Add(record));
        object->AddSurface(grid.release());
        resources.Add(object);
        auto* constructor = static_cast<QorModifierCtrCollapsed*>(QorModifierCtrCollapsed::Create(&stack, 0));
        constructor->SetResource(object);
        // The constructor becomes entry 0, which is why deformer i is looked up at entry i + 1
        // below.
        stack.Append(constructor, constructor->GetDescriptor(), -1);
        std::vector<WaveDeformer*> deformers;
        // Seeds 1 to 12 give one to four deformers, each count three times: seed 3 gives four and
        // seed 4 gives one.
        const int count = 1 + static_cast<int>(seed % 4);
        for (int i = 0; i < count; ++i) {
            deformers.push_back(new WaveDeformer(&stack, random));
            stack.Append(deformers.back(), nullptr, -1);
        }
        stack.Evaluate();

        // Reads the cached id that Evaluate left in the entry. A lambda that returns a value
        // cannot use ASSERT, so a failed lookup yields null and the callers assert on that.
        auto stageSurface = [&](int entry) {
            auto* result = dynamic_cast<QorObject*>(resources.Find(stack.GetEntry(entry)->cachedResultId, false));
            EXPECT_NE(result, nullptr);
            return result != nullptr ? dynamic_cast<QorSurfacePolygonal*>(result->GetSurface(0)) : nullptr;
        };
        const QorSurfacePolygonal* first = stageSurface(0);
        ASSERT_NE(first, nullptr);
        // The chain starts from a clone of the constructor's own cached surface, so the comparison
        // covers the deformer stages alone.
        std::unique_ptr<QorSurfacePolygonal> expected(first->Clone());
        for (int i = 0; i < count; ++i) {
            expected = PlainStage(*deformers[static_cast<size_t>(i)], *expected);
            const QorSurfacePolygonal* stage = stageSurface(i + 1);
            ASSERT_NE(stage, nullptr);
            // The Object a stage files its surface in is its owner.
            expected->SetOwnerObjectId(stage->GetOwnerObjectId());
            // Stops at the first difference, since the stages after it would start from unequal
            // input.
            ASSERT_EQ(mesh_test::SaveBytes(*stage), mesh_test::SaveBytes(*expected))
                << "seed " << seed << ", stage " << i + 1;
        }
        stack.Clear();
        world.GetRoot()->RemoveChildById(node->GetId(), true);
    }
}

// A stage above the size the pool splits gives the same bytes on one thread and on eight, with
// and without rings, and the same as the plain stage.
TEST(QorModifierDeformStage, ALargeMeshIsTheSameOnOneThreadAndOnEight) {
    constexpr int kSide = 340; // (340 + 1)^2 = 116,281 vertices
    std::mt19937 random(102);
    std::uniform_real_distribution<double> height(-1.0, 1.0);
    std::vector<QorVector> points;
    std::vector<mesh_test::Quad> quads;
    for (int y = 0; y <= kSide; ++y) {
        for (int x = 0; x <= kSide; ++x)
            points.push_back(QorVector(x, y, height(random), 1));
    }
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int32_t a = y * (kSide + 1) + x;
            quads.push_back({a, a + 1, a + kSide + 2, a + kSide + 1});
        }
    }
    const auto plain = mesh_test::MakeMesh(points, {}, quads);
    // Cloning before the links are made keeps the two inputs alike in everything but their rings.
    std::unique_ptr<QorSurfacePolygonal> seamed(plain->Clone());
    std::uniform_int_distribution<int32_t> vertex(0, seamed->GetVertexCount() - 1);
    for (int k = 0; k < 50; ++k)
        seamed->LinkVertices(vertex(random), vertex(random));
    // No stack is involved here, so the deformer has no owner and is called directly.
    WaveDeformer deformer(nullptr, random);
    for (const QorSurfacePolygonal* input : {plain.get(), seamed.get()}) {
        SCOPED_TRACE(input == plain.get() ? "without rings" : "with rings");
        QorParallel::SetThreadCount(1);
        const std::unique_ptr<QorSurface> one(deformer.ModifySurfacePolygonal(*input));
        QorParallel::SetThreadCount(8);
        const std::unique_ptr<QorSurface> eight(deformer.ModifySurfacePolygonal(*input));
        // The thread count outlives the calls above, so it is set back to 0 before the reference
        // is built and the next input is run.
        QorParallel::SetThreadCount(0);
        const auto expected = PlainStage(deformer, *input);
        // Each run is held against the reference instead of the other run, so an error common to
        // both thread counts would show as well.
        EXPECT_EQ(mesh_test::SaveBytes(*one), mesh_test::SaveBytes(*expected));
        EXPECT_EQ(mesh_test::SaveBytes(*eight), mesh_test::SaveBytes(*expected));
    }
}
