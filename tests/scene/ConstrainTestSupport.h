#pragma once

// A scene for the constraint tests: a world with its own recorded bus and a resource manager,
// nodes placed by their translation, a constructor that gives a node a Curves or Object result,
// and a view stand-in that answers picks.

#include "core/BusRecorder.h"
#include "core/QorResourceManager.h"
#include "scene/CurveTestSupport.h"
#include "scene/QorConstrain.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorCurves.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierContext.h"
#include "scene/QorNodePicker.h"
#include "scene/QorObject.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace constrain_test {

// The result its node's stack displays: a polyline of Curves, Curves without a curve, or an Object.
class ResultMaker : public QorModifier {
public:
    enum Result { kPolyline, kNoCurves, kObject };

    ResultMaker(QorModifierStack* owner, Result result, std::vector<QorVector> points)
        : QorModifier(owner, nullptr, 0), result_(result), points_(std::move(points)) {}
    void Modify(QorModifierContext& context) override {
        QorWorldNode* node = context.GetNode();
        if (result_ == kObject) {
            context.SetResult(new QorObject(node->GetWorld(), node->GetId()));
            return;
        }
        auto* curves = new QorCurves(node->GetWorld(), node->GetId());
        if (result_ == kPolyline) {
            auto curve = curve_test::MakeCurve(points_, 1);
            curve->BuildLengthTable(2);
            curves->AddCurve(curve.release());
        }
        context.SetResult(curves);
    }

private:
    Result result_;
    std::vector<QorVector> points_;
};

// Answers every pick with the node it was given.
class ScriptedPicker : public QorNodePicker {
public:
    QorWorldNode* PickNode(int32_t x, int32_t y) override {
        asked.push_back({x, y});
        return node;
    }
    QorWorldNode* node = nullptr;
    std::vector<std::pair<int32_t, int32_t>> asked;
};

class ConstrainScene : public ::testing::Test {
protected:
    ConstrainScene() : resources(nullptr), world(bus.Bus()) { world.SetResourceManager(&resources); }
    ~ConstrainScene() override {
        QorWorldNode* root = world.GetRoot();
        while (root->GetChildCount() > 0)
            root->RemoveChildById(root->GetChild(root->GetChildCount() - 1)->GetId(), true);
    }

    // A node under the parent (the root by default) translated to (x, y, z).
    QorWorldNode* Add(const std::string& name, double x = 0.0, double y = 0.0, double z = 0.0,
                      int32_t kind = QorWorldNode::kKindObject, QorWorldNode* parent = nullptr) {
        if (parent == nullptr)
            parent = world.GetRoot();
        auto* node = new QorWorldNode(&world, parent, kind, QorWorldNode::kRoleLeaf, 3, nullptr);
        node->SetName(name.c_str());
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        parent->AddChild(node);
        return node;
    }
    // A Curves node whose stack displays the result.
    QorWorldNode* AddCurvesNode(const std::string& name, ResultMaker::Result result,
                                std::vector<QorVector> points = {}) {
        QorWorldNode* node = Add(name, 0, 0, 0, QorWorldNode::kKindCurves);
        node->GetStack().Append(new ResultMaker(&node->GetStack(), result, std::move(points)), nullptr, -1);
        node->GetStack().Evaluate();
        return node;
    }
    // A new constraint of the kind appended to the node's list.
    template <class Kind> Kind* Constrain(QorWorldNode* node) {
        auto* constraint = static_cast<Kind*>(Kind::Create(&node->GetConstraints()));
        node->GetConstraints().Append(constraint);
        return constraint;
    }
    static void Place(QorWorldNode* node, double x, double y, double z) {
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->UpdateTransform();
    }
    // The world position and the world matrix's translation agree after an update.
    static void ExpectAt(const QorWorldNode* node, double x, double y, double z, double tolerance = 1e-9) {
        const QorVector& p = node->GetWorldPosition();
        EXPECT_NEAR(p.x, x, tolerance);
        EXPECT_NEAR(p.y, y, tolerance);
        EXPECT_NEAR(p.z, z, tolerance);
        EXPECT_NEAR(node->GetWorldMatrix().m[0][3], x, tolerance);
        EXPECT_NEAR(node->GetWorldMatrix().m[1][3], y, tolerance);
        EXPECT_NEAR(node->GetWorldMatrix().m[2][3], z, tolerance);
    }
    // The status texts posted since the start, in order.
    std::vector<std::string> StatusTexts() const { return statusTexts; }

    vantor_test::BusRecorder bus;
    QorResourceManager resources;
    QorWorld world;
    std::vector<std::string> statusTexts;

private:
    bool hooked_ = [this] {
        bus.onMessage = [this](int32_t id, int32_t, intptr_t data) {
            if (id == QOR_MESSAGE_STATUS_INFO && data != 0)
                statusTexts.push_back(reinterpret_cast<const QorString*>(data)->ToStdString());
        };
        return true;
    }();
};

} // namespace constrain_test
