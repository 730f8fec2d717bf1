/*
 * Blends the curves or meshes of several source nodes by key values and checks both the blended
 * points and the failure texts sent over the message bus. The fixture records those messages;
 * Failures hands them out and empties the record, so a test sees just what was sent since it last
 * asked. Sources whose counts don't match give an empty result and a text that names the morph's
 * node. Editing a source also rebuilds the morph that follows it, without a separate call to
 * Evaluate.
 */
#include "constructors/QorModifierCtrMorphCurves.h"
#include "constructors/QorModifierCtrMorphObjects.h"
#include "constructors/QorModifierCtrCylinder.h"
#include "constructors/QorModifierCtrPlane.h"

#include "constructors/MeshTestSupport.h"
#include "constructors/SourceTestSupport.h"
#include "core/GlobalBusGuard.h"
#include "core/QorMessageIds.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using source_test::P;
using source_test::Polyline;

class Morph : public source_test::SourceFixture {
protected:
    Morph() {
        guard.recorder.onMessage = [this](int32_t id, int32_t, intptr_t data) {
            // The payload is an integer that holds a pointer: to a string for an info message, to
            // an int32 for a status. Its value is copied at once, so the record doesn't depend on
            // how long the sender keeps it.
            if (id == QOR_MESSAGE_STATUS_INFO)
                texts.push_back(reinterpret_cast<const QorString*>(data)->ToStdString());
            if (id == QOR_MESSAGE_STATUS_STATUS)
                kinds.push_back(*reinterpret_cast<const int32_t*>(data));
        };
    }
    // A Curves node holding a morph of the curves of the given sources at their keys.
    QorModifierCtrMorphCurves* MakeCurves(const std::vector<std::pair<QorWorldNode*, double>>& sources,
                                          const char* name = "Morph") {
        auto* n = new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindCurves, QorWorldNode::kRoleLeaf, 18,
                                   QorNodeProperties::CreateForTag(QorNodeProperties::kTagCurves));
        n->SetName(name);
        world.GetRoot()->AddChild(n);
        nodes.push_back(n);
        // Curves, Point and Evaluate work on morphNode and so address the morph built last; a test
        // with two morphs has to keep the earlier node itself.
        morphNode = n;
        auto* morph = Build<QorModifierCtrMorphCurves>(n);
        for (const auto& [source, key] : sources)
            morph->AddSource(source->GetId())->SetCarriedValue(key);
        // Drops whatever building and linking may have sent, so that the record then holds the
        // messages of this one evaluation.
        Failures();
        n->GetStack().Evaluate();
        return morph;
    }
    // Null when the constructor's result isn't a QorCurves; Point relies on there being one.
    QorCurves* Curves() { return dynamic_cast<QorCurves*>(morphNode->GetStack().GetConstructorResource()); }
    QorVector Point(int curve, int index) { return Curves()->GetCurve(curve)->GetControlPoint(index).GetPosition(); }
    void Evaluate() { morphNode->GetStack().Evaluate(); }
    // The failure texts since the last call.
    std::vector<std::string> Failures() {
        std::vector<std::string> found;
        // The swap hands the texts over and leaves the record empty. Each recorded status has to
        // be 3, so any other value fails the test that asks.
        found.swap(texts);
        for (int32_t kind : kinds)
            EXPECT_EQ(kind, 3);
        kinds.clear();
        return found;
    }

    vantor_test::GlobalBusGuard guard;
    std::vector<std::string> texts;
    std::vector<int32_t> kinds;
    QorWorldNode* morphNode = nullptr;
};

TEST_F(Morph, HalfwayBetweenTwoShapesIsTheAverageOfTheirPoints) {
    QorWorldNode* a = AddCurvesNode("A", {{P(0, 0), P(2, 0)}, {P(0, 1), P(0, 3)}});
    QorWorldNode* b = AddCurvesNode("B", {{P(4, 2), P(6, 4)}, {P(2, 1), P(2, 7)}});
    auto* morph = MakeCurves({{a, 0}, {b, 10}});
    // Value 5 between keys 0 and 10 weighs both shapes by one half: x = (0 + 4) / 2 = 2 and y = (0
    // + 2) / 2 = 1. With two sources smoothing makes no difference.
    morph->morphValue = 5;
    for (uint8_t smooth : {0, 1}) {
        morph->smooth = smooth;
        Evaluate();
        ASSERT_EQ(Curves()->GetCurveCount(), 2);
        EXPECT_EQ(Point(0, 0).x, 2);
        EXPECT_EQ(Point(0, 0).y, 1);
        EXPECT_EQ(Point(0, 1).x, 4);
        EXPECT_EQ(Point(1, 1).y, 5);
        EXPECT_DOUBLE_EQ(Curves()->GetCurve(0)->GetControlPoint(0).weight, 1.0);
    }
    // Outside the keys: the first or last shape.
    for (double value : {-3.0, 0.0, 10.0, 40.0}) {
        morph->morphValue = value;
        Evaluate();
        // Values outside the keys don't extrapolate: -3 gives A's x = 2 and 40 gives B's x = 6.
        EXPECT_EQ(Point(0, 1).x, value <= 0 ? 2 : 6) << value;
    }
    EXPECT_TRUE(Failures().empty());
}

TEST_F(Morph, OneSourceIsCopiedInWorldCoordinatesWhenAsked) {
    QorWorldNode* a = AddCurvesNode("A", {{P(1, 0), P(2, 0)}});
    a->GetTransform().SetTranslate(0, 5, 0, 0.0);
    a->UpdateTransform();
    auto* morph = MakeCurves({{a, 3}});
    // With a single source the value has no effect, however far it lies from the key 3.
    morph->morphValue = 700;
    Evaluate();
    EXPECT_EQ(Point(0, 0).y, 0);
    morph->useWorldCoordinates = 1;
    Evaluate();
    EXPECT_EQ(Point(0, 0).y, 5);
    EXPECT_EQ(Point(0, 0).x, 1);
}

TEST_F(Morph, EqualKeysAverageUnlessSmoothedWhereTheSingularFitGivesTheOrigin) {
    QorWorldNode* a = AddCurvesNode("A", {{P(0, 0), P(2, 0)}});
    QorWorldNode* b = AddCurvesNode("B", {{P(4, 2), P(6, 2)}});
    QorWorldNode* c = AddCurvesNode("C", {{P(8, 4), P(8, 4)}});
    auto* morph = MakeCurves({{a, 1}, {b, 1}});
    morph->morphValue = 1;
    Evaluate();
    // The average is (0 + 4) / 2 = 2; the gap of zero between the keys does not end in a division
    // by zero.
    EXPECT_EQ(Point(0, 0).x, 2) << "both weigh 1";
    morph->AddSource(c->GetId())->SetCarriedValue(1);
    morph->smooth = 1;
    Evaluate();
    // The parabola through three equal keys is singular: its coefficients, and the points, are 0.
    EXPECT_EQ(Point(0, 0).x, 0);
    EXPECT_EQ(Point(0, 1).y, 0);
    EXPECT_EQ(Curves()->GetCurve(0)->GetControlPoint(0).weight, 0);
    EXPECT_TRUE(Failures().empty());

    // Four keys 0, 1, 2, 3 with smooth: the cubic passes every source at its key.
    QorWorldNode* d = AddCurvesNode("D", {{P(1, 1), P(1, 1)}});
    // New keys for the three existing sources and a fourth source give A, B, C and D the keys 0,
    // 1, 2 and 3. Their first points have x = 0, 4, 8 and 1.
    morph->GetSource(1)->SetCarriedValue(1);
    morph->GetSource(0)->SetCarriedValue(0);
    morph->GetSource(2)->SetCarriedValue(2);
    morph->AddSource(d->GetId())->SetCarriedValue(3);
    for (int k = 0; k < 4; ++k) {
        morph->morphValue = k;
        Evaluate();
        const double expected[] = {0, 4, 8, 1};
        EXPECT_NEAR(Point(0, 0).x, expected[k], 1e-9) << k;
    }
}

TEST_F(Morph, MismatchedSourcesFailWithOneMessagePerCurve) {
    QorWorldNode* a = AddCurvesNode("A", {{P(0, 0), P(2, 0)}, {P(0, 1), P(0, 3)}});
    // The name is passed in because the messages quote it. They are compared character for
    // character, so rewording one in the modifier means changing it here too.
    auto* morph = MakeCurves({}, "Blend");
    EXPECT_EQ(Failures(), std::vector<std::string>{"Morph \"Blend\" Failed: Not enought source curves"});
    EXPECT_EQ(Curves()->GetCurveCount(), 0) << "an empty result";

    morph->AddSource(a->GetId());
    // Two curves as in A, but of 3 points instead of 2: the curve counts agree and the point
    // counts fail, once per curve.
    QorWorldNode* b = AddCurvesNode("B", {{P(0, 0), P(2, 0), P(3, 0)}, {P(0, 1), P(0, 3), P(0, 4)}});
    morph->AddSource(b->GetId())->SetCarriedValue(1);
    Evaluate();
    EXPECT_EQ(Failures(), (std::vector<std::string>{"Morph \"Blend\" Failed: Control Points Mismatch",
                                                    "Morph \"Blend\" Failed: Control Points Mismatch"}));
    EXPECT_EQ(Curves()->GetCurveCount(), 0) << "never blended past the shorter curve";

    // Each edit of a source rebuilds the morph once.
    SetLines(b, {{P(0, 0), P(2, 0)}});
    EXPECT_EQ(Failures(), std::vector<std::string>{"Morph \"Blend\" Failed: Curve Count Mismatch"});
    // A now has no curves while B has one. The empty source is reported rather than the differing
    // counts, so that check takes precedence.
    SetLines(a, {});
    EXPECT_EQ(Failures(), std::vector<std::string>{"Morph \"Blend\" Failed: Empty Curves"});

    world.GetRoot()->RemoveChildById(b->GetId(), true);
    // Takes the pointer out of the fixture's list, which would otherwise still name a node that
    // has left the world.
    std::erase(nodes, b);
    Evaluate();
    // A is still empty here, yet the missing source is what gets reported.
    EXPECT_EQ(Failures(), std::vector<std::string>{"Morph \"Blend\" Failed: Deleted source curves"});
    EXPECT_EQ(Curves()->GetCurveCount(), 0);
}

TEST_F(Morph, ASourceCycleIsRefusedAndLeavesTheSourceUnlinked) {
    QorWorldNode* shape = AddCurvesNode("Shape", {{P(0, 0), P(1, 0)}});
    auto* first = MakeCurves({{shape, 0}}, "A");
    // Kept because the next MakeCurves call points morphNode at B's node.
    QorWorldNode* a = morphNode;
    auto* second = MakeCurves({{a, 0}}, "B");
    QorWorldNode* b = morphNode;
    EXPECT_EQ(second->GetSourceNodeId(*second->GetSource(0)), a->GetId());
    // A taking B would close A <- B <- A.
    first->GetSource(0)->SetSourceNode(*a, b->GetId());
    // A refused link does not fall back to the former source: the shape is unlinked as well and
    // the id reads -1.
    EXPECT_EQ(first->GetSourceNodeId(*first->GetSource(0)), -1);
    Failures();
    // One evaluation of A also rebuilds B. A reports its unlinked source as deleted; B still has
    // its source but finds no curves in it.
    a->GetStack().Evaluate();
    // B follows A, whose result is now empty.
    EXPECT_EQ(Failures(), (std::vector<std::string>{"Morph \"A\" Failed: Deleted source curves",
                                                    "Morph \"B\" Failed: Empty Curves"}));
}

// Reuses the message record of Morph, but builds the morph on the fixture's own node, whose output
// holds surfaces instead of curves.
class MorphObjects : public Morph {
protected:
    QorWorldNode* Plane(const char* name, double width) {
        QorWorldNode* n = AddNode(name);
        auto* plane = Build<QorModifierCtrPlane>(n);
        plane->width = width;
        n->GetStack().Evaluate();
        return n;
    }
    QorModifierCtrMorphObjects* Make(const std::vector<std::pair<QorWorldNode*, double>>& sources) {
        auto* morph = Build<QorModifierCtrMorphObjects>();
        for (const auto& [source, key] : sources)
            morph->AddSource(source->GetId(), false)->SetCarriedValue(key);
        morphNode = node;
        Failures();
        node->GetStack().Evaluate();
        return morph;
    }
};

TEST_F(MorphObjects, HalfwayBetweenTwoPlanesIsTheAveragePlane) {
    QorWorldNode* narrow = Plane("Narrow", 2);
    QorWorldNode* wide = Plane("Wide", 6);
    auto* morph = Make({{narrow, 0}, {wide, 10}});
    // The morph remembers the ids of the records it adds to its node, one per surface, and the
    // built surface refers to its record by that id.
    ASSERT_EQ(morph->GetSurfaceInfoIds().size(), 1u);
    const QorSurfaceInfo* record = node->GetSurfaceInfos().FindById(morph->GetSurfaceInfoIds()[0]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetName().ToStdString(), "Plane") << "named after source 0's surface";
    morph->morphValue = 5;
    node->GetStack().Evaluate();
    QorSurfacePolygonal* s = mesh_test::Poly(Output(), 0);
    ASSERT_NE(s, nullptr);
    const QorSurfacePolygonal* n0 = mesh_test::Poly(Output(narrow), 0);
    const QorSurfacePolygonal* w0 = mesh_test::Poly(Output(wide), 0);
    ASSERT_EQ(s->GetVertexCount(), n0->GetVertexCount());
    EXPECT_EQ(s->GetSurfaceInfoId(), morph->GetSurfaceInfoIds()[0]);
    for (size_t v = 0; v < s->GetVertices().size(); ++v) {
        // Vertex v of the result is blended from vertex v of both sources, so the sources have to
        // agree in count and order. The blended normal is expected at unit length.
        EXPECT_NEAR(s->GetVertices()[v].position.x,
                    (n0->GetVertices()[v].position.x + w0->GetVertices()[v].position.x) / 2, 1e-12);
        EXPECT_NEAR(s->GetVertices()[v].normal.Length(), 1.0, 1e-12);
    }
    EXPECT_TRUE(Failures().empty());

    // The last source removed drops the records it made.
    const int32_t id = morph->GetSurfaceInfoIds()[0];
    ASSERT_TRUE(morph->RemoveSource(1));
    EXPECT_NE(node->GetSurfaceInfos().FindById(id), nullptr);
    ASSERT_TRUE(morph->RemoveSource(0));
    EXPECT_TRUE(morph->GetSurfaceInfoIds().empty());
    EXPECT_EQ(node->GetSurfaceInfos().FindById(id), nullptr);
}

TEST_F(MorphObjects, ASourceThatGainsASurfaceRemakesTheRecordsOnTheNextBuild) {
    QorWorldNode* source = AddNode("Cylinder");
    auto* cylinder = Build<QorModifierCtrCylinder>(source);
    cylinder->topCap = 0;
    cylinder->bottomCap = 0;
    source->GetStack().Evaluate();
    auto* morph = Make({{source, 0}});
    const auto names = [&] {
        std::vector<std::string> found;
        for (int32_t id : morph->GetSurfaceInfoIds())
            found.push_back(node->GetSurfaceInfos().FindById(id)->GetName().ToStdString());
        return found;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"Cylinder Body"});
    cylinder->topCap = 1;
    source->GetStack().Evaluate(); // the morph follows its source
    EXPECT_EQ(names(), (std::vector<std::string>{"Cylinder Body", "Cylinder Top Cap"}));
    ASSERT_EQ(Output()->GetSurfaceCount(), 2);
    EXPECT_EQ(Output()->GetSurface(1)->GetSurfaceInfoId(), morph->GetSurfaceInfoIds()[1]);
    // Two, not three: the record of the lone body surface was dropped when the two new ones were
    // made.
    EXPECT_EQ(node->GetSurfaceInfos().GetCount(), 2) << "the old records are gone";
}

TEST_F(MorphObjects, MismatchedObjectsFailAndLeaveTheObjectEmpty) {
    QorWorldNode* plane = Plane("Plane", 2);
    QorWorldNode* finer = Plane("Finer", 2);
    // Both planes are 2 wide and differ in their segments alone, which gives them different vertex
    // counts. The cast relies on entry 0 being the modifier that Plane built.
    static_cast<QorModifierCtrPlane*>(finer->GetStack().GetEntry(0)->modifier)->widthSegments = 3;
    finer->GetStack().Evaluate();
    node->SetName("Morpher");
    auto* morph = Make({});
    EXPECT_EQ(Failures(), std::vector<std::string>{"Morph \"Morpher\" Failed: Not enought source objects"});
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
    morph->AddSource(plane->GetId(), false);
    morph->AddSource(finer->GetId(), false)->SetCarriedValue(1);
    node->GetStack().Evaluate();
    EXPECT_EQ(Failures(), std::vector<std::string>{"Morph \"Morpher\" Failed: Vertices/Control Points Mismatch"});
    EXPECT_EQ(Output()->GetSurfaceCount(), 0);
    QorWorldNode* curves = AddCurvesNode("Curves", {{P(0, 0), P(1, 0)}});
    // The curves node exists but offers no mesh to blend, and is reported in the same words as a
    // deleted source.
    morph->GetSource(1)->SetSourceNode(*node, curves->GetId());
    node->GetStack().Evaluate();
    EXPECT_EQ(Failures(), std::vector<std::string>{"Morph \"Morpher\" Failed: Deleted source object"});
}

} // namespace
