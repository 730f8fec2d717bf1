/*
 * Tests derive from the fixture, use Build to put a constructor on a node's stack and evaluate it,
 * then read the result through Output or count the events it logged. The event log is set on
 * QorModifier statically, so it is shared state that the fixture installs on construction and
 * clears on destruction. The free helpers work on a modifier by itself: one feeds it a script
 * line, another cuts its saved bytes down to their tail.
 */
#pragma once

// A world with a resource manager, one Object node and an event log, for building constructors
// through the node's stack with the engine's own class table.

#include "command/QorScriptContext.h"
#include "core/QorEventManager.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include "command/ScriptTestSupport.h"
#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace constructor_test {

class ConstructorFixture : public ::testing::Test {
protected:
    ConstructorFixture() : resources(nullptr), world(nullptr) {
        world.SetResourceManager(&resources);
        node = AddNode("Node");
        QorModifier::SetEventLog(&events);
    }
    ~ConstructorFixture() override {
        // Cleared before the members go, because the static pointer would otherwise outlive the
        // log.
        QorModifier::SetEventLog(nullptr);
        // Reads each id through its raw pointer, so nodes made by AddNode must still be alive
        // here.
        for (QorWorldNode* n : nodes)
            world.GetRoot()->RemoveChildById(n->GetId(), true);
    }

    QorWorldNode* AddNode(const char* name) {
        auto* n =
            new QorWorldNode(&world, world.GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3, nullptr);
        n->SetName(name);
        world.GetRoot()->AddChild(n);
        nodes.push_back(n);
        return n;
    }
    static const QorModifierDescriptor* Descriptor(int32_t classId) {
        return QorModifierStack::GetRegistry().FindByClassId(classId);
    }
    // Created through the class's descriptor, appended as entry 0 and evaluated.
    template <typename T> T* Build(QorWorldNode* target = nullptr) {
        QorWorldNode* n = target != nullptr ? target : node;
        const QorModifierDescriptor* descriptor = Descriptor(T::kClassId);
        // The class id of T must be registered: the descriptor is used unchecked.
        auto* modifier = dynamic_cast<T*>(descriptor->Create(&n->GetStack(), 0));
        n->GetStack().Append(modifier, descriptor, -1);
        n->GetStack().Evaluate();
        return modifier;
    }
    QorObject* Output(QorWorldNode* target = nullptr) {
        QorWorldNode* n = target != nullptr ? target : node;
        // Null when the resource is not a QorObject.
        return dynamic_cast<QorObject*>(n->GetStack().GetConstructorResource());
    }
    int CountModifyEvents(const char* source) const {
        int count = 0;
        for (int i = 0; i < events.GetCount(); ++i) {
            const QorEvent e = events.GetEvent(i);
            if (e.GetType() == 3 && e.GetCode() == 0 && e.GetSource() == QorString(source) &&
                e.GetDescription() == QorString("Modify") && e.GetData() == QorString(""))
                ++count;
        }
        return count;
    }

    // Declared before the world that points to it, so it is destroyed after it.
    QorResourceManager resources;
    QorWorld world;
    QorEventManager events;
    QorWorldNode* node = nullptr;
    std::vector<QorWorldNode*> nodes;
};

inline int Script(QorModifier& modifier, const std::string& text, bool test = false, std::string* error = nullptr) {
    script_test::TokenizedLine line(text);
    QorScriptContext context(&line.line, test, "None");
    const int result = modifier.SetParameterFromScript(context);
    // Written on success too, replacing what the caller's string held.
    if (error != nullptr)
        *error = context.GetText().ToStdString();
    return result;
}

inline std::vector<uint8_t> FieldBytes(const QorModifier& m) {
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(m);
    // Skips 8 bytes plus the length read at offset 12: a length of 20 starts the result at byte
    // 28.
    return std::vector<uint8_t>(bytes.begin() + 8 + chunk_test::U32At(bytes, 12), bytes.end());
}

inline void ExpectPoint(const QorVector& actual, double x, double y, double z, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

constexpr double kPi = 3.141592653589793;

} // namespace constructor_test
