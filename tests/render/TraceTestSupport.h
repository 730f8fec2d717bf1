#pragma once

// A started engine whose scene is rendered headlessly: nodes made with "create", placed in world
// space, a frame started and prepared, and rays given in world space traced in the camera's.

#include "commands/CommandsTestSupport.h"
#include "constructors/QorModifierCtrQuadric.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "constructors/QorModifierCtrTorusAlgebraic.h"
#include "engine/QorEngineRenderHost.h"
#include "render/QorRay.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <string>

namespace trace_test {

class TraceScene : public commands_test::CommandsFixture {
protected:
    TraceScene() : host(global), context(nullptr, &host) {}
    ~TraceScene() override { context.EndFrame(); }

    QorWorldNode* Create(const std::string& word, const std::string& name, double x = 0, double y = 0, double z = 0) {
        EXPECT_TRUE(Run("create " + word + " \"" + name + "\"").done) << word;
        QorWorldNode* node = global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        if (node != nullptr)
            Place(node, x, y, z);
        return node;
    }
    static void Place(QorWorldNode* node, double x, double y, double z, double sx = 1, double sy = 1, double sz = 1) {
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->GetTransform().SetScale(sx, sy, sz, 0.0);
        node->UpdateTransform();
    }
    template <typename T> static T* Constructor(QorWorldNode* node) {
        return dynamic_cast<T*>(node->GetStack().GetEntry(0)->modifier);
    }
    QorWorldNode* Sphere(const std::string& name, double x, double y, double z, double radius) {
        QorWorldNode* node = Create("sphere", name, x, y, z);
        Constructor<QorModifierCtrSphereUniform>(node)->radius = radius;
        node->GetStack().Evaluate();
        return node;
    }
    // A light node made by its create word ("lightpoint", "lightspot" ...) at the world point.
    QorWorldNode* Light(const std::string& word, const std::string& name, double x = 0, double y = 0, double z = 0) {
        return Create(word, name, x, y, z);
    }
    // The node's light as the last evaluation made it: set its values after Frame(), which
    // evaluates the scene anew.
    static QorLight* LightOf(const QorWorldNode* node) {
        return node != nullptr ? dynamic_cast<QorLight*>(node->GetLightResource()) : nullptr;
    }
    static QorNodePropertiesObject& Properties(QorWorldNode* node) {
        return *dynamic_cast<QorNodePropertiesObject*>(node->GetProperties());
    }
    // Makes a CSG node of the operation under the root and moves the nodes into it, in order.
    QorWorldNode* MakeCSG(int32_t operation, std::initializer_list<QorWorldNode*> children) {
        QorWorld* world = global.GetWorld();
        auto* group =
            new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindGroup, QorWorldNode::kRoleCSG, 5, nullptr);
        group->SetName("CSG");
        group->SetCSGOperation(operation);
        world->GetRoot()->AddChild(group);
        for (QorWorldNode* child : children) {
            child->AddRef();
            world->GetRoot()->RemoveChildById(child->GetId(), true);
            child->SetParent(group);
            group->AddChild(child);
            child->Release();
        }
        return group;
    }

    QorRenderSettings& Settings() { return *global.GetRenderSettings(); }
    QorStructEnviorment& Environment() { return *global.GetEnvironment(); }

    // Starts and prepares a frame at time 0.
    void Frame() {
        ASSERT_TRUE(context.StartFrame(global.GetRenderSettings(), global.GetEnvironment(), global.GetWorld(), 0.0));
        context.PrepareFrame();
    }
    // A camera ray (in render space) from the world point along the world direction.
    QorRay WorldRay(const QorVector& from, const QorVector& along, int32_t kind = kRayCamera) {
        QorRay ray;
        ray.InitPrimary(context);
        ray.kind = kind;
        ray.origin = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(from.x, from.y, from.z, 1.0));
        QorVector d = QorMatrix::Transform(context.GetCameraMatrix(), QorVector(along.x, along.y, along.z, 0.0));
        d = d.Normalized();
        d.w = 0.0;
        ray.direction = d;
        ray.maxDistance = context.GetFarDistance();
        ray.hit.Reset(context.GetFarDistance());
        return ray;
    }
    const QorWorldNode* Root() const { return global.GetWorld()->GetRoot(); }

    QorEngineRenderHost host;
    QorRenderContext context;
};

} // namespace trace_test
