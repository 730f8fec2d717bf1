#pragma once

// The scene the tools are tried on, built directly on a started engine:
//
//   World
//   ├── Box      cube at x 0
//   ├── Far      cube at x 5
//   ├── G        group moved to (0, 0, 10) ── Inner (cube)
//   ├── Line     curves: a straight line from 0 to 10 along x
//   └── Arc      curves: a quarter circle of radius 10 in the XY plane, from (10, 0) to (0, 10)

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMath.h"
#include "core/QorMessageIds.h"
#include "engine/DeleteTestSupport.h"
#include "platform/QorPrompts.h"
#include "scene/QorSelectionManager.h"
#include "scenetools/QorSceneTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace scenetools_test {

using delete_test::P;

class SceneToolsFixture : public delete_test::EngineWords {
protected:
    SceneToolsFixture() : scope_(&prompts) {
        box = AddCube("Box", 0.0);
        far = AddCube("Far", 5.0);
        far->GetTransform().SetPivot(5.0, 0.0, 0.0, 1.0);
        far->UpdateTransform();
        group = AddNode("G", QorWorldNode::kKindGroup, 0x8300);
        group->GetTransform().SetTranslate(0.0, 0.0, 10.0, 0.0);
        group->UpdateTransform();
        inner = AddCube("Inner", 0.0, group);
        line = AddCurves("Line", {P(0, 0), P(10, 0)});
        std::vector<QorVector> arc;
        for (int i = 0; i <= 64; ++i) {
            const double a = QorMath::DegToRad(90.0 * i / 64.0);
            arc.push_back(P(10.0 * std::cos(a), 10.0 * std::sin(a)));
        }
        this->arc = AddCurves("Arc", arc);
        global.GetHistory().Clear();
    }

    QorSceneToolContext Context() {
        return {global.GetWorld(), &global.GetSelection(), &global.GetHistory(), &global.GetBus()};
    }
    // Index 0 of the selection is the node added last: added in reverse, the first node given is
    // the first the tools see.
    void Select(std::initializer_list<QorWorldNode*> nodes) {
        global.GetSelection().Clear();
        for (auto it = std::rbegin(nodes); it != std::rend(nodes); ++it)
            global.GetSelection().Add((*it)->GetId());
    }
    QorHistoryManager& History() { return global.GetHistory(); }
    std::vector<std::string> UndoDescriptions() {
        std::vector<std::string> texts;
        for (int i = 0; i < History().GetUndoCount(); ++i)
            texts.push_back(History().GetUndoAt(i)->GetDescription().ToStdString());
        return texts;
    }
    std::vector<std::string> ChildNames(const QorWorldNode* node) const {
        std::vector<std::string> names;
        for (int i = 0; i < node->GetChildCount(); ++i)
            names.push_back(node->GetChild(i)->GetName().ToStdString());
        return names;
    }
    static QorVector Center(const QorWorldNode* node) {
        const QorBoundingBox b = node->GetTreeBoundingBox(MatrixIdentity());
        return {(b.GetMinimum().x + b.GetMaximum().x) * 0.5, (b.GetMinimum().y + b.GetMaximum().y) * 0.5,
                (b.GetMinimum().z + b.GetMaximum().z) * 0.5, 1.0};
    }
    static QorVector Translation(const QorWorldNode* node) { return node->GetTransform().GetTranslate(); }
    static QorVector Angles(const QorWorldNode* node) { return node->GetTransform().GetRotate(); }
    // Whether the node's angles make the same turn as the matrix (angles are not unique).
    static bool SameTurn(const QorWorldNode* node, const QorMatrix& expected, double eps = 1e-9) {
        const QorMatrix got = MatrixRotationEuler(Angles(node));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (std::fabs(got.m[r][c] - expected.m[r][c]) > eps)
                    return false;
            }
        }
        return true;
    }

    QorScriptedPrompts prompts;
    QorWorldNode* box = nullptr;
    QorWorldNode* far = nullptr;
    QorWorldNode* group = nullptr;
    QorWorldNode* inner = nullptr;
    QorWorldNode* line = nullptr;
    QorWorldNode* arc = nullptr;

private:
    QorPromptsScope scope_;
};

#define EXPECT_VEC_NEAR(v, ex, ey, ez, eps)                                                                            \
    do {                                                                                                               \
        const QorVector got_ = (v);                                                                                    \
        EXPECT_NEAR(got_.x, (ex), (eps));                                                                              \
        EXPECT_NEAR(got_.y, (ey), (eps));                                                                              \
        EXPECT_NEAR(got_.z, (ez), (eps));                                                                              \
    } while (0)

} // namespace scenetools_test
