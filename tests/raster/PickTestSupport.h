/*
 * Drives picking and view input without a window: the host records what the input code asks of it
 * in public fields, which a test reads back or presets. The fixture wires the input object to that
 * host and to the engine's own world, selection and history, so commands, picks and events act on
 * the same data. Screen and Pick both take their mapping from the host, so a point projected by
 * one can be picked by the other.
 */
#pragma once

// A started engine with its word handlers, a view record and a host that stands in for the
// view's widget, so picking and input run on synthetic events.

#include "commands/CommandsTestSupport.h"
#include "core/QorResourceManager.h"
#include "raster/QorNodePicking.h"
#include "raster/QorViewInput.h"
#include "raster/QorViewMath.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <string>

namespace pick_test {

class FakeHost : public QorViewInputHost {
public:
    // Keeps references, so a test's later change to the view state or eye shows in the next
    // GetViewMath; both must outlive the host.
    FakeHost(QorViewState& state, const QorViewEye& eye) : state_(state), eye_(eye) {}
    int32_t GetInteractionState() const override { return interaction; }
    void SetInteractionState(int32_t s) override { interaction = s; }
    int32_t GetViewCursor() const override { return cursor; }
    void SetViewCursor(int32_t index) override { cursor = index; }
    void SetCapture(bool on) override { captured = on; }
    void Invalidate() override { ++invalidated; }
    void SetSelectionRectangle(int32_t, int32_t, int32_t, int32_t) override {}
    void SetRegionRectangle(int32_t, int32_t, int32_t, int32_t) override {}
    void HoverNode(const QorWorldNode* node, int32_t, int32_t) override { hovered = node; }
    // Logs one code for each request, in call order: 2 for a region, 1 for the selection alone, 0
    // for the full view. Region wins when both flags are set.
    void RenderView(bool selectedOnly, bool region) override { renders.push_back(region ? 2 : selectedOnly ? 1 : 0); }
    void ShowContextMenu(int32_t, int32_t, int32_t) override { ++menus; }
    void ShowSecondaryMenu(int32_t, int32_t, int32_t) override { ++secondaryMenus; }
    QorViewMath GetViewMath() const override { return QorViewMath(state_, width, height, eye_); }

    int32_t interaction = 0;
    int32_t cursor = 0;
    bool captured = false;
    int invalidated = 0;
    const QorWorldNode* hovered = nullptr;
    std::vector<int> renders;
    int menus = 0;
    int secondaryMenus = 0;
    int width = 400;
    int height = 300;

private:
    QorViewState& state_;
    const QorViewEye& eye_;
};

class PickFixture : public commands_test::CommandsFixture {
protected:
    // The default scene's camera is hidden, so only the nodes a test makes can answer.
    PickFixture() : host(state, eye), input(host, Engine()) {
        QorWorldNode* root = global.GetWorld()->GetRoot();
        for (int i = 0; i < root->GetChildCount(); ++i)
            root->GetChild(i)->GetTransform().SetVisible(false);
    }

    // Runs while the constructor is still initialising members, and hands out the address of
    // state, so state has to be declared ahead of input.
    QorViewInputEngine Engine() {
        QorViewInputEngine e;
        e.state = &state;
        e.world = global.GetWorld();
        e.resources = &global.GetResourceManager();
        e.selection = &global.GetSelection();
        e.history = &global.GetHistory();
        e.editing = global.GetEditingState();
        e.grid = global.GetViewGrid();
        e.preferences = global.GetPreferences();
        e.animation = global.GetAnimation();
        e.bus = &global.GetBus();
        return e;
    }

    // A node made by a "create" line, moved to a position.
    QorWorldNode* Create(const std::string& line, const std::string& name, double x, double y, double z) {
        // A failed command is recorded but does not stop the test; the lookup may then find
        // nothing, and the caller gets null.
        EXPECT_TRUE(Run(line + " \"" + name + "\"").done) << line;
        QorWorldNode* node = global.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        if (node != nullptr) {
            node->GetTransform().SetTranslate(x, y, z, 0.0);
            node->UpdateTransform();
        }
        return node;
    }

    // The scene keeps the address of math, so the caller must hold it in a variable that outlives
    // the scene, as Pick does.
    QorPickScene PickScene(const QorViewMath& math) {
        QorPickScene scene;
        scene.state = &state;
        scene.math = &math;
        scene.world = global.GetWorld();
        scene.resources = &global.GetResourceManager();
        scene.selectable = &global.GetEditingState()->selectableFilter;
        return scene;
    }

    QorWorldNode* Pick(int x, int y, bool frontmost = false) {
        const QorViewMath math = host.GetViewMath();
        const QorPickScene scene = PickScene(math);
        QorNodePicking picking(scene);
        return picking.PickNode(x, y, frontmost);
    }

    std::array<int, 2> Screen(const QorVector& p) const { return host.GetViewMath().WorldToScreen(p); }

    // Declaration order matters: members are initialised top to bottom, host binds state and eye,
    // and input takes host.
    QorViewState state;
    QorViewEye eye;
    FakeHost host;
    QorViewInput input;
};

} // namespace pick_test
