#pragma once

// A boolean's operands, which no word sets: a view's pick sets them.

#include "constructors/QorModifierCtrBoolean.h"
#include "engine/QorGlobal.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace commands_test {

// The boolean "B" takes the plane "P" and the cube "C" as its operands, as two picks in a view
// would, and is built.
inline void PickBooleanOperands(QorGlobal& global) {
    QorWorld& world = *global.GetWorld();
    QorWorldNode* node = world.FindNodeByName(QorString("B"), false);
    auto* boolean = dynamic_cast<QorModifierCtrBoolean*>(node->GetStack().GetEntry(0)->modifier);
    boolean->SetSourceNode(QorModifierCtrBoolean::kOperandA, world.FindNodeByName(QorString("P"), false)->GetId());
    boolean->SetSourceNode(QorModifierCtrBoolean::kOperandB, world.FindNodeByName(QorString("C"), false)->GetId());
    node->GetStack().Evaluate();
}

} // namespace commands_test
