// A scene with lofts, bevels, birails and morphs over Curves and Object nodes is read and saved
// again to the same bytes, and what was read still follows its sources in list order.

#include "constructors/ConstructorTestSupport.h"
#include "constructors/QorModifierCtrBevelPoly.h"
#include "constructors/QorModifierCtrBirailNURBS.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLoftPoly.h"
#include "constructors/QorModifierCtrMorphCurves.h"
#include "constructors/QorModifierCtrMorphObjects.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/SourceTestSupport.h"
#include "core/ChunkTestSupport.h"
#include "core/EngineTestSupport.h"
#include "scene/QorCurves.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using chunk_test::View;
using source_test::P;

// Builds a scene in which constructor modifiers take other nodes as sources, then checks that
// saving, resetting and loading reproduce it byte for byte and in source order. Three Curves nodes
// at heights 0, 1 and 2 come first and are evaluated, since most later nodes refer to them by node
// id. The test then works on the global of a single engine: it saves, resets and loads repeatedly,
// and finally looks the nodes up by name in the last loaded world.
QorWorldNode* AddListNode(QorWorld& world, int32_t kind, uint16_t propertiesTag, const char* name) {
    auto* node = new QorWorldNode(&world, world.GetRoot(), kind, QorWorldNode::kRoleLeaf, 3,
                                  QorNodeProperties::CreateForTag(propertiesTag));
    node->SetName(name);
    world.GetRoot()->AddChild(node);
    return node;
}

// The stack takes the modifier together with its registry descriptor, so T must be a registered
// class. The static cast relies on the descriptor found under T::kClassId creating a T.
template <typename T> T* Append(QorWorldNode& node) {
    const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(T::kClassId);
    auto* modifier = static_cast<T*>(descriptor->Create(&node.GetStack(), 0));
    node.GetStack().Append(modifier, descriptor, -1);
    return modifier;
}

// Gives a node one three-point curve, (0, 0), (1, 1), (2, 0), at height z. The stack is evaluated
// last, so that the evaluation sees the resource with its curve in it.
QorWorldNode* AddCurves(QorGlobal& global, const char* name, double z) {
    QorWorldNode* node = AddListNode(*global.GetWorld(), QorWorldNode::kKindCurves, QorNodeProperties::kTagCurves, name);
    auto* ctor = Append<QorModifierCtrCurves>(*node);
    QorCurves* curves = QorModifierCtrCurves::CreateCurves(node);
    global.GetResourceManager().Add(curves);
    ctor->SetResource(curves);
    curves->AddCurve(source_test::Line({P(0, 0, z), P(1, 1, z), P(2, 0, z)}));
    node->GetStack().Evaluate();
    return node;
}

void BuildListScene(QorGlobal& global) {
    global.CreateDefaultScene();
    QorWorld& world = *global.GetWorld();
    QorWorldNode* sections[3] = {AddCurves(global, "S0", 0), AddCurves(global, "S1", 1), AddCurves(global, "S2", 2)};

    QorWorldNode* loftNode = AddListNode(world, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, "Loft");
    auto* loft = Append<QorModifierCtrLoftPoly>(*loftNode);
    for (QorWorldNode* s : sections)
        loft->AddSource(s->GetId());
    // Only the middle source carries the flag, so a load that shifted or swapped the per-source
    // data would fail the i == 1 check in the test.
    loft->GetSource(1)->SetCarriedFlag(true);
    loftNode->GetStack().Evaluate();

    QorWorldNode* bevelNode = AddListNode(world, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, "Bevel");
    Append<QorModifierCtrBevelPoly>(*bevelNode)->SetSourceNode(0, sections[0]->GetId());
    bevelNode->GetStack().Evaluate();

    QorWorldNode* birailNode = AddListNode(world, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, "Birail");
    auto* birail = Append<QorModifierCtrBirailNURBS>(*birailNode);
    // S0 and S2 sit in the two fixed slots, while S1 goes through the profile list and carries
    // 0.5, so both ways of holding a source are saved.
    birail->SetFixedNode(0, sections[0]->GetId());
    birail->SetFixedNode(1, sections[2]->GetId());
    birail->AddProfile(sections[1]->GetId())->SetCarriedValue(0.5);
    birailNode->GetStack().Evaluate();

    QorWorldNode* morphNode = AddListNode(world, QorWorldNode::kKindCurves, QorNodeProperties::kTagCurves, "Morph");
    auto* morph = Append<QorModifierCtrMorphCurves>(*morphNode);
    morph->AddSource(sections[0]->GetId());
    // S2 carries 10 and the morph value is 5, so the result lies 5 / 10 of the way from S0 to S2:
    // z = 0 and z = 2 give z = 1.
    morph->AddSource(sections[2]->GetId())->SetCarriedValue(10);
    morph->morphValue = 5;
    morphNode->GetStack().Evaluate();

    QorWorldNode* plane = AddListNode(world, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, "Plane");
    Append<QorModifierCtrPlane>(*plane);
    plane->GetStack().Evaluate();
    QorWorldNode* morphed = AddListNode(world, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, "Morphed");
    Append<QorModifierCtrMorphObjects>(*morphed)->AddSource(plane->GetId(), false);
    morphed->GetStack().Evaluate();
}

TEST(SourceListScene, SavesAndLoadsToIdenticalBytesWithItsSourcesInOrder) {
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
    BuildListScene(global);
    // The baseline is the scene as read once: Curves written in memory by hand already save
    // differently after a read (their knot records), whatever takes them as sources.
    const std::vector<uint8_t> built = engine_test::SaveScene(global);
    global.Reset();
    ASSERT_EQ(global.Load(View(built), 0), static_cast<int>(built.size()));
    const std::vector<uint8_t> first = engine_test::SaveScene(global);
    ASSERT_EQ(first.size(), built.size());
    // Every round loads the same baseline instead of the last output, so a difference comes from
    // that round's reset, load or save.
    for (int round = 0; round < 3; ++round) {
        global.Reset();
        ASSERT_EQ(global.Load(View(first), 0), static_cast<int>(first.size()));
        EXPECT_EQ(engine_test::FirstDifference(engine_test::SaveScene(global), first), -1) << round;
    }
    QorWorld& world = *global.GetWorld();
    QorWorldNode* loftNode = world.FindNodeByName("Loft", false);
    ASSERT_NE(loftNode, nullptr);
    auto* loft = dynamic_cast<QorModifierCtrLoftPoly*>(loftNode->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(loft, nullptr);
    ASSERT_EQ(loft->GetSourceCount(), 3);
    const char* const order[] = {"S0", "S1", "S2"};
    for (int i = 0; i < 3; ++i) {
        // The source refers to a node by id, so the id is resolved in the newly loaded world;
        // comparing names by index checks both the reference and the list order.
        const QorWorldNode* source = world.FindNode(loft->GetSourceNodeId(*loft->GetSource(i)), false);
        ASSERT_NE(source, nullptr) << i;
        EXPECT_EQ(source->GetName().ToStdString(), order[i]);
        EXPECT_EQ(loft->GetSource(i)->GetCarriedFlag(), i == 1);
    }
    // Morph is left out here because its constructor resource is a QorCurves, not a QorObject; it
    // is checked on its own below.
    for (const char* name : {"Loft", "Bevel", "Birail", "Morphed"}) {
        auto* object = dynamic_cast<QorObject*>(world.FindNodeByName(name, false)->GetStack().GetConstructorResource());
        ASSERT_NE(object, nullptr) << name;
        ASSERT_GE(object->GetSurfaceCount(), 1) << name;
        EXPECT_GT(object->GetSurface(0)->GetVertexCount(), 0) << name;
    }
    auto* morphed = dynamic_cast<QorCurves*>(world.FindNodeByName("Morph", false)->GetStack().GetConstructorResource());
    ASSERT_NE(morphed, nullptr);
    ASSERT_EQ(morphed->GetCurveCount(), 1);
    EXPECT_NEAR(morphed->GetCurve(0)->GetControlPoint(1).z, 1.0, 1e-12) << "halfway between z = 0 and z = 2";
}

} // namespace
