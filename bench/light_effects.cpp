// The post-processing passes on a 640 × 480 frame (a grid of 641 × 481 points), in ms per frame on
// one core: the glow pass at the default settings with a tenth of the points glowing, the effects
// of three lights painted (glow with star and noise, halo, a 16-circle flare), and the whole
// light-effects pass of a scene with three lights in view, their visibility rays included.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorLightFXRender.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderGlow.h"
#include "render/QorRenderLightEffects.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorLightFX.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the post-processing at three depths: the glow filter called point by point on synthetic
// buffers, the effect painter at three fixed places, and the full pass on a prepared frame of a
// real scene. LampEffects supplies the same settings to the painter and to the scene's lamps, so
// those two results can be compared. LampScene builds the world through script commands, opens a
// frame and keeps it open until its destructor, which leaves just the pass inside the timed loop.
// Buffers hold four floats per point, row after row.
constexpr int32_t kGridWidth = 641;
constexpr int32_t kGridHeight = 481;

// A change here shifts both BM_PaintThreeLights and BM_LightEffectsPass.
QorLightFX::Fields LampEffects() {
    QorLightFX::Fields f;
    f.glowType = QorLightFX::kEffectExponential;
    f.glowSize = 0.1;
    f.starPoints = 6;
    f.starLevel = 1.0;
    f.noise = 0.3;
    f.radialNoise = 0.3;
    f.haloType = QorLightFX::kEffectRimHalo;
    f.haloSize = 0.2;
    f.flareEnabled = 1;
    f.circles = 16;
    return f;
}

void BM_GlowPass(benchmark::State& state) {
    // 641 * 481 = 308,321 points, so each buffer below holds 1,233,284 floats. The cast makes the
    // product a size_t before it is multiplied.
    const size_t points = static_cast<size_t>(kGridWidth) * kGridHeight;
    std::vector<float> work(points * 4, 0.3f);
    std::vector<float> glow(points * 4, 0.0f);
    std::vector<float> out(points * 4, 0.0f);
    // Every tenth point glows.
    for (size_t i = 0; i < points; i += 10) {
        // Point i starts at float i * 4, so the second glowing point, i = 10, fills floats 40 to
        // 43. The points between keep four zeros.
        glow[i * 4] = glow[i * 4 + 1] = glow[i * 4 + 2] = 0.5f;
        glow[i * 4 + 3] = 1.0f;
    }
    // The render settings are converted once, ahead of the loop, so the time is that of the
    // GlowPixel calls alone.
    QorRenderSettings settings;
    const QorRenderGlow::Settings s = QorRenderGlow::Settings::From(settings);
    for (auto _ : state) {
        for (int32_t row = 0; row < kGridHeight; ++row)
            for (int32_t column = 0; column < kGridWidth; ++column)
                QorRenderGlow::GlowPixel(work.data(), glow.data(), out.data(), kGridWidth, kGridHeight, column, row, s);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_GlowPass)->Unit(benchmark::kMillisecond);

void BM_PaintThreeLights(benchmark::State& state) {
    // The image is zeroed once and painted over by later iterations, which keeps the cost of
    // clearing it out of the time.
    std::vector<float> image(static_cast<size_t>(kGridWidth) * kGridHeight * 4, 0.0f);
    QorLightFX effects;
    effects.SetFields(LampEffects());
    const double places[3][2] = {{0.3, 0.4}, {0.6, 0.5}, {0.8, 0.2}};
    for (auto _ : state) {
        for (const auto& at : places)
            QorLightFXRender::RenderEffects(effects, at[0], at[1], 1.0, 1.0, kGridWidth, kGridHeight, image.data());
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_PaintThreeLights)->Unit(benchmark::kMillisecond);

// Three lamps in view around a sphere that hides part of one of them.
class LampScene {
public:
    // The initialisers run in the order the members are declared: the engine first, then the
    // reference into it, then the handlers and host that take that reference. The body relies on
    // all of them when it runs script commands and starts the frame.
    LampScene() : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        QorRenderSettings& settings = *global_.GetRenderSettings();
        settings.SetWidth(640);
        settings.SetHeight(480);
        QorWorldNode* ball = Create("sphere", "Ball", 0.0, 0.5, 0.0);
        // The sphere's constructor is entry 0 of its stack. Writing the radius alone leaves the
        // mesh as it was built, so the stack is evaluated again afterwards.
        dynamic_cast<QorModifierCtrSphereUniform*>(ball->GetStack().GetEntry(0)->modifier)->radius = 0.5;
        ball->GetStack().Evaluate();
        lamps_[0] = Create("lightpoint", "Lamp 1", -0.8, 0.6, 0.2);
        lamps_[1] = Create("lightpoint", "Lamp 2", 0.3, 0.5, 0.3);
        lamps_[2] = Create("lightpoint", "Lamp 3", 0.9, 1.2, -0.4);
        context_ = std::make_unique<QorRenderContext>(nullptr, &host_);
        // The objects are in place before the frame starts, and StartFrame comes before
        // PrepareFrame. Its result is kept in ok_ for the benchmark to test.
        ok_ = context_->StartFrame(&settings, global_.GetEnvironment(), global_.GetWorld(), 0.0);
        context_->PrepareFrame();
        for (QorWorldNode* lamp : lamps_) {
            // A cast of null or of another resource type gives null; ok_ then turns false and that
            // lamp's effects are left alone.
            auto* light = dynamic_cast<QorLight*>(lamp->GetLightResource());
            ok_ = ok_ && light != nullptr;
            if (light != nullptr)
                light->GetEffects().SetFields(LampEffects());
        }
    }
    // The frame ends and the history is emptied while the engine and host still exist, since
    // members are destroyed after this body has run.
    ~LampScene() {
        context_->EndFrame();
        global_.GetHistory().Clear();
    }
    bool Ok() const { return ok_; }
    QorRenderContext& Context() { return *context_; }

private:
    // Issues a command such as create lightpoint "Lamp 1" and fetches the node by name, so each
    // name must be unique in the scene. The quotes keep a name with a space together as one
    // argument.
    QorWorldNode* Create(const std::string& word, const std::string& name, double x, double y, double z) {
        global_.GetScriptManager().Execute(QorString(("create " + word + " \"" + name + "\"").c_str()));
        QorWorldNode* node = global_.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        // The pivot is moved to the same point as the translation, and UpdateTransform then
        // applies both changes.
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->UpdateTransform();
        return node;
    }

    // Declaration order matters: destruction runs backwards, so context_ goes before the host it
    // points to, and engine_ goes last.
    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
    std::unique_ptr<QorRenderContext> context_;
    QorWorldNode* lamps_[3] = {};
    bool ok_ = false;
};

void BM_LightEffectsPass(benchmark::State& state) {
    LampScene scene;
    // An error set before the loop keeps its body from running, so the pass never works on a frame
    // that failed to start.
    if (!scene.Ok())
        state.SkipWithError("the frame did not start");
    std::vector<float> image(static_cast<size_t>(kGridWidth) * kGridHeight * 4, 0.0f);
    for (auto _ : state) {
        QorRenderLightEffects::RenderAll(scene.Context(), image.data(), kGridWidth, kGridHeight, {});
        benchmark::DoNotOptimize(image.data());
    }
    // Taken from the frame and not from the lamp array, so the report shows how many lights the
    // context holds.
    state.counters["lights"] = scene.Context().GetLightCount();
}
BENCHMARK(BM_LightEffectsPass)->Unit(benchmark::kMillisecond);

} // namespace
