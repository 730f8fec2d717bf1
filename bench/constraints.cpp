// Constraint evaluation in a scene of 10,000 followers: each node carries a Node Offset to one
// moving leader and a Lock XForm, so moving the leader re-evaluates every follower's list through
// the dependency links; and one node's transform update with all six kinds on its list.

#include "core/QorMatrix.h"
#include "scene/QorConstrainCurve.h"
#include "scene/QorConstrainLockPosition.h"
#include "scene/QorConstrainLockXForm.h"
#include "scene/QorConstrainNodeAverage.h"
#include "scene/QorConstrainNodeDistance.h"
#include "scene/QorConstrainNodeOffset.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFollowers = 10000;

// Returns a pointer the callers keep using after the node is attached under the root; each node
// gets properties of its own. Only x differs between nodes, with y and z at zero.
QorWorldNode* AddNode(QorWorld& world, double x) {
    auto* node = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                  new QorNodeProperties());
    node->GetTransform().SetTranslate(x, 0.0, 0.0, 0.0);
    world.GetRoot()->AddChild(node);
    return node;
}

// Create is cast down to Kind without a check, so Kind has to be the class whose own Create is
// called. The constraint is built against the node's list and then appended to it, so the order of
// calls to this helper is the order of the list.
template <class Kind> Kind* Constrain(QorWorldNode* node) {
    auto* constraint = static_cast<Kind*>(Kind::Create(&node->GetConstraints()));
    node->GetConstraints().Append(constraint);
    return constraint;
}

void LeaderMoves(benchmark::State& state) {
    auto world = std::make_unique<QorWorld>(nullptr);
    QorWorldNode* leader = AddNode(*world, 0.0);
    for (int i = 0; i < kFollowers; ++i) {
        QorWorldNode* follower = AddNode(*world, i);
        // The lock goes on the list before the offset, with its X translation filter set to false;
        // X is also the one axis the leader moves along below.
        Constrain<QorConstrainLockXForm>(follower)->SetAxisFilter(QorConstrain::kTranslateX, false);
        auto* offset = Constrain<QorConstrainNodeOffset>(follower);
        // The X offset differs per follower: follower 0 gets 0, follower 3 gets 1.5 and follower
        // 9999 gets 4999.5.
        offset->SetOffset(i * 0.5, 1.0, 0.0);
        // Even followers take the local offset and odd ones do not, so half of the scene runs each
        // variant.
        offset->SetLocalOffset(i % 2 == 0);
        offset->SetTarget(leader->GetId());
    }
    double x = 0.0;
    for (auto _ : state) {
        // x grows on every pass, so the leader never gets the transform it already has.
        x += 1.0;
        leader->GetTransform().SetTranslate(x, 0.0, 0.0, 0.0);
        leader->UpdateTransform();
    }
    state.counters["followers"] = kFollowers;
    // The invariant rate multiplies by the iterations and divides by the time, and the inversion
    // turns that into seconds per follower: 20 ms an iteration over 10,000 followers reads as 2
    // us.
    state.counters["per follower"] =
        benchmark::Counter(kFollowers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LeaderMoves)->Unit(benchmark::kMillisecond);

// Two still nodes at x = 1 and x = 5 serve as targets. Nothing moves between iterations, so each
// update works on the same input.
void SixKindsOnOneNode(benchmark::State& state) {
    auto world = std::make_unique<QorWorld>(nullptr);
    QorWorldNode* a = AddNode(*world, 1.0);
    QorWorldNode* b = AddNode(*world, 5.0);
    QorWorldNode* node = AddNode(*world, 0.0);
    Constrain<QorConstrainLockXForm>(node);
    Constrain<QorConstrainLockPosition>(node);
    Constrain<QorConstrainCurve>(node)->SetCurve(a->GetId());
    Constrain<QorConstrainNodeOffset>(node)->SetTarget(a->GetId());
    Constrain<QorConstrainNodeDistance>(node)->SetTarget(b->GetId());
    auto* midpoint = Constrain<QorConstrainNodeAverage>(node);
    midpoint->AddSource(a->GetId());
    midpoint->AddSource(b->GetId());
    for (auto _ : state) {
        node->UpdateTransform();
        // Reading the result after the update keeps the compiler from treating it as unused.
        benchmark::DoNotOptimize(node->GetWorldMatrix().m[0][3]);
    }
}
BENCHMARK(SixKindsOnOneNode);

} // namespace
