// Shaded pixels per second on one core: the lit scene of the image test (a glass sphere and a plain
// one on a plane, a spot, a point and a sky light) at 320 × 240. Variants take the parts apart:
// tracing with no light at all, direct lights with hard shadows, the glass material on the shading
// machine, soft shadows, and the second pass of recursive anti-aliasing.

#include "commands/QorCommandHandlers.h"
#include "constructors/QorModifierCtrPlane.h"
#include "constructors/QorModifierCtrSphereUniform.h"
#include "core/QorResourceManager.h"
#include "engine/QorEngine.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorRenderContext.h"
#include "render/QorRenderSettings.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorShadeInputs.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderType.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures shading speed by rendering one fixed scene with chosen parts switched on. The benchmark
// argument is a sum of these bits, so 7 is lights, glass and soft shadows. LitScene reads the bits
// to build the nodes, start a frame and then adjust the lights and the glass material inside that
// frame; the benchmark itself reads kAntialiasing. RenderFrame then traces the prepared frame
// again and again into buffers that the benchmark owns, so building the scene is not timed.
enum Part : int64_t {
    kLights = 1,
    kGlass = 2,
    kSoftShadows = 4,
    kAntialiasing = 8,
    // Leaves the sky light out: its strata cost a shadow ray each.
    kNoSky = 16,
};

// "Surface Ambient" of the glass: the ray refracted by fEta, traced.
std::vector<uint8_t> RefractingCode() {
    // Builds the bytecode by hand as native-endian bytes: 20 for the load (three words and a
    // double) and 48 for the twelve words after it, 68 in all.
    std::vector<uint8_t> code;
    auto word = [&](int32_t w) {
        uint8_t b[4];
        std::memcpy(b, &w, 4);
        code.insert(code.end(), b, b + 4);
    };
    const double one = 1.0;
    word(QOR_OP_LOAD);
    word(QorShaderTypeWord(QOR_SHADER_TYPE_FLOAT));
    word(64);
    uint8_t b[8];
    std::memcpy(b, &one, 8);
    code.insert(code.end(), b, b + 8);
    // Register numbers are separate for each type, so 64 serves three times without a clash: the
    // float holds the loaded 1.0, the vector takes the refracted direction, and the colour takes
    // what cTraceRay returns and is then the section's result.
    for (int32_t w : {QorShaderOpcode("vRefract"), 64, int32_t{QorShadeInputs::kNormal}, int32_t{QorShadeInputs::kDir},
                      int32_t{QorShadeInputs::kEta}, QorShaderOpcode("cTraceRay"), 64, 64, 64, int32_t{QOR_OP_RETC}, 64,
                      int32_t{QOR_OP_END}})
        word(w);
    return code;
}

class LitScene {
public:
    // The order matters: the scene is built and its stacks evaluated, then the frame is started
    // and prepared, and only then are light values and the glass material set. The body does not
    // stop when the frame fails to start; it records that in ok_, which the caller must check
    // before rendering.
    explicit LitScene(int64_t parts) : global_(engine_.GetGlobal()), handlers_(global_), host_(global_) {
        global_.CreateDefaultScene();
        QorRenderSettings& settings = *global_.GetRenderSettings();
        settings.SetWidth(320);
        settings.SetHeight(240);
        settings.SetSoftShadows((parts & kSoftShadows) != 0);
        // Each sphere's height equals its radius, 0.6 here and 0.45 for Clay, so both rest on the
        // floor at y = 0.
        QorWorldNode* glass = Sphere("Glass", -0.5, 0.6, 0.0, 0.6);
        dynamic_cast<QorNodePropertiesObject*>(glass->GetProperties())->castsShadows = 0;
        Sphere("Clay", 0.9, 0.45, 0.4, 0.45)->SetColor(QorColor(0.9f, 0.5f, 0.3f, 1.0f));
        QorWorldNode* floor = Create("polyplane", "Floor", 0.0, 0.0, 0.0);
        auto* plane = dynamic_cast<QorModifierCtrPlane*>(floor->GetStack().GetEntry(0)->modifier);
        // The new size reaches the floor's geometry through the Evaluate below, not by setting the
        // fields.
        plane->width = 8.0;
        plane->depth = 8.0;
        floor->GetStack().Evaluate();
        QorWorldNode* spot = nullptr;
        QorWorldNode* bulb = nullptr;
        QorWorldNode* sky = nullptr;
        // Created for every variant, so even parts = 0 has some light to shade with.
        QorWorldNode* fill = Create("lightambient", "Fill", 0.0, 0.0, 0.0);
        if ((parts & kLights) != 0) {
            spot = Create("lightspot", "Spot", -2.0, 4.0, -2.0);
            Place(spot->GetChild(0), 0.0, 0.0, 0.0);
            bulb = Create("lightpoint", "Bulb", 2.5, 2.5, -1.5);
            // The sky is considered only inside the kLights branch, so kNoSky without kLights
            // changes nothing.
            if ((parts & kNoSky) == 0)
                sky = Create("lightsky", "Sky", 0.0, 5.0, 0.0);
        }

        context_ = std::make_unique<QorRenderContext>(nullptr, &host_);
        ok_ = context_->StartFrame(&settings, global_.GetEnvironment(), global_.GetWorld(), 0.0);
        context_->PrepareFrame();

        // The lights and materials as the frame's evaluation left them.
        Light(fill)->SetIntensity(0.2);
        // The spot and the bulb are created together, so this one test covers both; the sky needs
        // its own.
        if (spot != nullptr) {
            // Without decay the spot's 0.9 does not fall off with distance. The bulb keeps the
            // decay it was created with.
            Light(spot)->SetDecay(QorLight::kDecayNone);
            Light(spot)->SetIntensity(0.9);
            Light(spot)->SetSize(0.4);
            Light(spot)->SetConeAngle(40.0);
            Light(spot)->SetPenumbraAngle(60.0);
            Light(bulb)->SetIntensity(6.0);
            Light(bulb)->SetSize(0.3);
            if (sky != nullptr) {
                Light(sky)->SetIntensity(0.25);
                Light(sky)->SetSkySamples(16);
            }
        }
        if ((parts & kGlass) != 0) {
            auto* shader = new QorShader();
            // The links go by id, not by pointer: the surface names the material and the material
            // names the shader. Each resource is added to the manager before its id is passed on.
            global_.GetResourceManager().Add(shader);
            const std::vector<uint8_t> code = RefractingCode();
            // If the frame did not start, the && skips SetCode and ok_ stays false; otherwise ok_
            // becomes the result of installing the code.
            ok_ = ok_ && shader->SetCode(QOR_SHADER_SECTION_SURFACE_AMBIENT, code.data(),
                                         static_cast<int32_t>(code.size()), true);
            shader->GetData()->SetInputsChanged(false);
            auto* material = new QorMaterial();
            global_.GetResourceManager().Add(material);
            material->GetData()->SetShaderId(1, shader->GetId());
            material->GetData()->ior = 1.5;
            // The object is looked up through the context, so this needs the frame prepared above.
            QorObject* object = context_->FindNodeObject(*glass);
            object->GetSurface(0)->GetSurfaceInfo()->SetMaterialId(material->GetId());
        }
    }
    // Ends the frame while the world and the host still exist. context_ is declared after host_,
    // so it is also destroyed before the host it points to.
    ~LitScene() {
        context_->EndFrame();
        global_.GetHistory().Clear();
    }
    bool Ok() const { return ok_; }
    QorRenderContext& Context() { return *context_; }

private:
    // The node is fetched by name after the script command, so every name in the scene must be
    // distinct, or the wrong node could be placed. The quotes keep the name a single argument.
    QorWorldNode* Create(const std::string& word, const std::string& name, double x, double y, double z) {
        global_.GetScriptManager().Execute(QorString(("create " + word + " \"" + name + "\"").c_str()));
        QorWorldNode* node = global_.GetWorld()->FindNodeByName(QorString(name.c_str()), false);
        Place(node, x, y, z);
        return node;
    }
    // Expects stack entry 0 to be the sphere's constructor; the radius is written there, and
    // evaluating the stack again applies it.
    QorWorldNode* Sphere(const std::string& name, double x, double y, double z, double radius) {
        QorWorldNode* node = Create("sphere", name, x, y, z);
        dynamic_cast<QorModifierCtrSphereUniform*>(node->GetStack().GetEntry(0)->modifier)->radius = radius;
        node->GetStack().Evaluate();
        return node;
    }
    // The pivot is put at the same point as the translation, then the node's transform is updated
    // from both.
    static void Place(QorWorldNode* node, double x, double y, double z) {
        node->GetTransform().SetTranslate(x, y, z, 0.0);
        node->GetTransform().SetPivot(x, y, z, 0.0);
        node->UpdateTransform();
    }
    // Gives null when the node's light resource is not a QorLight. The callers use the result
    // directly, so pass only light nodes.
    static QorLight* Light(QorWorldNode* node) { return dynamic_cast<QorLight*>(node->GetLightResource()); }

    QorEngine engine_;
    QorGlobal& global_;
    QorCommandHandlers handlers_;
    QorEngineRenderHost host_;
    std::unique_ptr<QorRenderContext> context_;
    bool ok_ = false;
};

// One frame: pass 1 over the pixel corners and, with anti-aliasing, pass 2 over the pixels.
void RenderFrame(QorRenderContext& context, bool antialiasing, std::vector<float>& corners,
                 std::vector<float>& pixels) {
    // With anti-aliasing, pass 1 takes one more row and column than there are pixels, because
    // neighbouring pixels share corners: 321 × 241 = 77,361 samples, at -0.5 to 319.5 across.
    // Without it there are 320 × 240 = 76,800 samples.
    const int32_t width = context.GetLimits().width;
    const int32_t height = context.GetLimits().height;
    const int32_t gridWidth = width + 1;
    size_t at = 0;
    const int32_t rows = antialiasing ? height + 1 : height;
    const int32_t columns = antialiasing ? gridWidth : width;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            QorColor glow;
            const double shift = antialiasing ? -0.5 : 0.5;
            const QorColor c = context.RenderPixel(column + shift, row + shift, glow);
            // Samples are stored row by row, four floats each. On the corner grid, row 1 column 2
            // starts at (321 + 2) × 4 = 1292; pass 2 is given the same grid width and must agree
            // with this layout.
            corners[at++] = c.r;
            corners[at++] = c.g;
            corners[at++] = c.b;
            corners[at++] = c.a;
        }
    }
    // In this case the image is left in corners, and pixels keeps whatever it held.
    if (!antialiasing)
        return;
    at = 0;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            QorColor glow(0.0f, 0.0f, 0.0f, 1.0f);
            const QorColor c =
                context.RenderPixelAdaptive(column, row, gridWidth, height + 1, corners.data(), nullptr, glow);
            pixels[at++] = c.r;
            pixels[at++] = c.g;
            pixels[at++] = c.b;
            pixels[at++] = c.a;
        }
    }
}

void BM_ShadedPixels(benchmark::State& state) {
    const int64_t parts = state.range(0);
    LitScene scene(parts);
    if (!scene.Ok()) {
        state.SkipWithError("the scene did not start");
        return;
    }
    QorRenderContext& context = scene.Context();
    QorRenderSettings& settings = *context.GetSettings();
    settings.SetAARecursive(true);
    // Sized for the 320 × 240 set in LitScene, with one extra row and column for the corners.
    // RenderFrame writes without bounds checks, so a new image size there must be matched here and
    // in the counts below.
    std::vector<float> corners(321u * 241u * 4u);
    std::vector<float> pixels(320u * 240u * 4u);
    for (auto _ : state) {
        RenderFrame(context, (parts & kAntialiasing) != 0, corners, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts image pixels, not rays or samples, so the work of both anti-aliasing passes shows up
    // as fewer pixels per second.
    state.SetItemsProcessed(state.iterations() * 320 * 240);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 320 * 240, benchmark::Counter::kIsRate);
}

// 0: tracing with an ambient light only; 1: the three lights, hard shadows; 3: the glass too (the
// goal's case); 19: the same without the sky; 7: soft shadows; 15: soft shadows and anti-aliasing.
BENCHMARK(BM_ShadedPixels)
    ->ArgName("parts")
    ->Arg(0)
    ->Arg(kLights)
    ->Arg(kLights | kGlass)
    ->Arg(kLights | kGlass | kNoSky)
    ->Arg(kLights | kGlass | kSoftShadows)
    ->Arg(kLights | kGlass | kSoftShadows | kAntialiasing)
    ->Unit(benchmark::kMillisecond);

} // namespace
