#pragma once

// A started engine with its word handlers, and the nodes the delete and stack tests build on: Curves
// nodes with a polyline each, Object nodes with a cube, and nodes whose constructor takes them as
// sources. Words run through the command manager, as a menu or a script runs them.

#include "command/QorScriptManager.h"
#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrCube.h"
#include "constructors/QorModifierCtrCurves.h"
#include "core/QorBoundingBox.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "scene/QorControlPoint.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierDescriptor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace delete_test {

inline QorVector P(double x, double y, double z = 0.0) {
    return QorVector(x, y, z, 1.0);
}

class EngineWords : public ::testing::Test {
protected:
    EngineWords() : global(engine.GetGlobal()), handlers(global) { global.CreateDefaultScene(); }
    // The records hold nodes whose stacks refer to resources: they go while the resources exist.
    ~EngineWords() override { global.GetHistory().Clear(); }

    // Fails the test when the word is refused.
    void Run(const std::string& line) {
        QorString answer;
        ASSERT_TRUE(global.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), answer))
            << line << ": " << answer.ToStdString();
    }

    QorWorld& World() { return *global.GetWorld(); }
    QorWorldNode* Find(const char* name) { return World().FindNodeByName(name, false); }

    QorWorldNode* AddNode(const char* name, int32_t kind, uint16_t propertiesTag, QorWorldNode* parent = nullptr) {
        if (parent == nullptr)
            parent = World().GetRoot();
        const int32_t typeCode = kind == QorWorldNode::kKindCurves ? 18 : kind == QorWorldNode::kKindGroup ? 4 : 3;
        const int32_t role = kind == QorWorldNode::kKindGroup ? QorWorldNode::kRoleGroup : QorWorldNode::kRoleLeaf;
        auto* node =
            new QorWorldNode(&World(), parent, kind, role, typeCode, QorNodeProperties::CreateForTag(propertiesTag));
        node->SetName(name);
        parent->AddChild(node);
        return node;
    }

    template <typename T> T* Append(QorWorldNode& node) {
        const QorModifierDescriptor* descriptor = QorModifierStack::GetRegistry().FindByClassId(T::kClassId);
        auto* modifier = static_cast<T*>(descriptor->Create(&node.GetStack(), 0));
        node.GetStack().Append(modifier, descriptor, -1);
        return modifier;
    }

    // A Curves node holding one degree-1 curve through the points.
    QorWorldNode* AddCurves(const char* name, const std::vector<QorVector>& points, QorWorldNode* parent = nullptr) {
        QorWorldNode* node = AddNode(name, QorWorldNode::kKindCurves, QorNodeProperties::kTagCurves, parent);
        auto* ctor = Append<QorModifierCtrCurves>(*node);
        QorCurves* curves = QorModifierCtrCurves::CreateCurves(node);
        global.GetResourceManager().Add(curves);
        ctor->SetResource(curves);
        auto* curve = new QorCurve();
        curve->SetDegree(1);
        curve->SetKnotType(QorCurve::kClampedKnots);
        for (const QorVector& p : points) {
            QorControlPoint point;
            point.SetPosition(p);
            curve->AddControlPoint(point);
        }
        curve->RebuildKnots();
        curves->AddCurve(curve);
        node->GetStack().Evaluate();
        return node;
    }

    // An Object node with a cube constructor, translated along x.
    QorWorldNode* AddCube(const char* name, double x, QorWorldNode* parent = nullptr) {
        QorWorldNode* node = AddNode(name, QorWorldNode::kKindObject, QorNodeProperties::kTagObject, parent);
        Append<QorModifierCtrCube>(*node);
        node->GetStack().Evaluate();
        node->GetTransform().SetTranslate(x, 0.0, 0.0, 0.0);
        node->UpdateTransform();
        return node;
    }

    // What the node's displayed result holds, as its box: "none" without a result, "empty" for a
    // result without geometry.
    std::string Result(const QorWorldNode* node) {
        const QorResource* result = global.GetResourceManager().Find(node->GetStack().GetDisplayedResultId(), false);
        if (result == nullptr)
            return "none";
        const QorBoundingBox box = result->GetBoundingBox(MatrixIdentity());
        if (!box.IsValid())
            return "empty";
        char text[256];
        std::snprintf(text, sizeof text, "(%.6g %.6g %.6g)-(%.6g %.6g %.6g)", box.GetMinimum().x, box.GetMinimum().y,
                      box.GetMinimum().z, box.GetMaximum().x, box.GetMaximum().y, box.GetMaximum().z);
        return text;
    }

    QorEngine engine;
    QorGlobal& global;
    QorCommandHandlers handlers;
};

} // namespace delete_test
