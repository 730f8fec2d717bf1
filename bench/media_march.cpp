// Participating media: the media test scene (a spot light over a floor inside the environment's
// medium, whose "Media Light" section scatters the light) rendered whole at 320 × 240 on one
// worker per processor, with media on (arg 1) and off (arg 0). The goal is media within 3x the
// time without.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrPlane.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderHeadless.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorStructEnviorment.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds a small scene through the engine's own script commands and hands it to the headless
// renderer for timing. The constructor does the whole setup in order: render settings, floor and
// spot, then a shader and the material that the environment uses for its medium. The benchmark
// creates one such scene per run, outside the timed loop, and renders it again on each iteration.
// The scene handed to the renderer only points into this object, so the object must outlive every
// render.
class MediaScene {
public:
    explicit MediaScene(bool media) : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        QorRenderSettings& settings = *global_.GetRenderSettings();
        settings.SetWidth(320);
        settings.SetHeight(240);
        settings.SetNoSave(true);
        settings.SetSingleFrame(true);
        // The only setting that depends on the argument. Shader and material are set up in both
        // cases, so the two timings differ by the media work alone.
        settings.SetMedia(media);
        QorStructEnviorment& environment = *global_.GetEnvironment();
        environment.SetBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);

        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = dynamic_cast<QorModifierCtrPlane*>(floor->GetStack().GetEntry(0)->modifier);
        plane->width = 8.0;
        plane->depth = 8.0;
        // Width and depth were written straight into the constructor's fields, so the stack has to
        // be evaluated again before the surface can follow them.
        floor->GetStack().Evaluate();
        floor->SetColor(QorColor(0.8f, 0.8f, 0.8f, 1.0f));
        QorWorldNode* spot = Create("lightspot", "Spot", 0.0, 3.0, 0.0);
        Place(spot->GetChild(0), 0.0, 0.0, 0.0);
        QorLight* light = dynamic_cast<QorModifierCtrLight*>(spot->GetStack().GetEntry(0)->modifier)->GetLight();
        light->SetIntensity(1.0);
        light->SetDecay(QorLight::kDecayNone);
        light->SetConeAngle(30.0);
        light->SetPenumbraAngle(40.0);
        spot->GetStack().Evaluate();

        QorResourceManager& resources = global_.GetResourceManager();
        auto* shader = new QorShader();
        resources.Add(shader);
        for (const char* line : {"#mediaAmbient", "return cColor(0.02, 0.02, 0.03, 0.3);", "#mediaLight",
                                 "return cSetAlpha(cLight * 2.0, 1.0);"})
            shader->GetData()->AddSourceLine(line);
        // Compiled once both sections are in. The result is kept rather than acted on here, since
        // a constructor cannot skip the benchmark; BM_MediaScene asks for it before timing.
        compiled_ = shader->Compile() == 1;
        auto* material = new QorMaterial();
        resources.Add(material);
        QorMaterialData& data = *material->GetData();
        data.SetShaderId(2, shader->GetId());
        data.mediaDistance = 0.5;
        data.mediaRange = 12.0;
        data.mediaMaxAntialiasing = 2;
        data.mediaAntialiasingThreshold = 0.1;
        data.mediaJitter = 0.5;
        environment.SetMediaMaterialId(material->GetId());
    }
    // The destructor body runs before the members are destroyed, so the history is emptied while
    // the engine and the command handlers still exist.
    ~MediaScene() { global_.GetHistory().Clear(); }

    bool Compiled() const { return compiled_; }
    QorRenderThread::Scene Scene() {
        return {global_.GetRenderSettings(), global_.GetEnvironment(), global_.GetWorld(), &host_};
    }

private:
    // Runs the create command as a script would, then finds the new node by its name, so names
    // must be unique within the scene. The node is used without a null check: the command has to
    // succeed.
    QorWorldNode* Create(const std::string& word, const std::string& name, double x, double y, double z) {
        global_.GetScriptManager().Execute(QorString(("create " + word + " \"" + name + "\"").c_str()));
        QorWorldNode* node = global_.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        Place(node, x, y, z);
        return node;
    }
    static void Place(QorWorldNode* node, double x, double y, double z) {
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->UpdateTransform();
    }

    // Declared first because the members below are initialised from it in this order: global_
    // refers into the engine, and handlers_ and host_ take global_.
    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
    bool compiled_ = false;
};

void BM_MediaScene(benchmark::State& state) {
    MediaScene scene(state.range(0) != 0);
    if (!scene.Compiled()) {
        state.SkipWithError("the media shader does not compile");
        return;
    }
    for (auto _ : state) {
        if (!QorRenderHeadless::Render(scene.Scene(), 0, nullptr))
            state.SkipWithError("the render failed");
    }
    state.counters["media"] = static_cast<double>(state.range(0));
}
// Wall time is measured because the render is spread over several workers, whose work the calling
// thread's CPU time would not show.
BENCHMARK(BM_MediaScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
