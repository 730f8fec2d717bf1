// The shader machine: a long straight-line section of operators (throughput per operator
// instruction, the statement NOPs not counted), the empty section (the per-run overhead: slot
// choice, shader lookup, loading the input block and the material's values, writing the outputs
// back) and a 20-statement surface section (runs per second).

#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderVM.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChecker.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

class Code {
public:
    void Op(int32_t opcode, std::initializer_list<int32_t> registers) {
        Word(opcode);
        for (int32_t r : registers)
            Word(r);
    }
    void LoadF(int32_t r, double value) {
        Op(QOR_OP_LOAD, {QorShaderTypeWord(QOR_SHADER_TYPE_FLOAT), r});
        Put(&value, 8);
    }
    void LoadC(int32_t r, float red, float green, float blue) {
        Op(QOR_OP_LOAD, {QorShaderTypeWord(QOR_SHADER_TYPE_COLOR), r});
        const float c[4] = {red, green, blue, 1.0f};
        Put(c, 16);
    }
    void LoadV(int32_t r, double x, double y, double z) {
        Op(QOR_OP_LOAD, {QorShaderTypeWord(QOR_SHADER_TYPE_VECTOR), r});
        const double v[4] = {x, y, z, 0.0};
        Put(v, 32);
    }
    void Word(int32_t w) { Put(&w, 4); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void Put(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    std::vector<uint8_t> bytes_;
};

// Statement i of the generated section: one operator over registers loaded at the start, so the
// values stay finite however long the section is.
void Statement(Code& code, int i) {
    const int32_t d = 80 + i % 16;
    switch (i % 8) {
    case 0:
        code.Op(QOR_OP_ADDF, {d, 64, 65});
        break;
    case 1:
        code.Op(QOR_OP_MULF, {d, 65, 66});
        break;
    case 2:
        code.Op(QOR_OP_ADDC, {d, 64, 65});
        break;
    case 3:
        code.Op(QOR_OP_MULCF, {d, 65, 66});
        break;
    case 4:
        code.Op(QOR_OP_ADDV, {d, 64, 65});
        break;
    case 5:
        code.Op(QOR_OP_MULVF, {d, 65, 66});
        break;
    case 6:
        code.Op(QOR_OP_SUBF, {d, 66, 64});
        break;
    default:
        code.Op(QorShaderOpcode("fVectorDot"), {d, 64, 65});
        break;
    }
    code.Op(QOR_OP_NOP, {});
}

struct Scene {
    QorResourceManager resources{nullptr};
    QorShader* shader = new QorShader();
    QorMaterial* material = new QorMaterial();
    QorTexture* texture = new QorTexture();
    std::unique_ptr<QorShaderVM> vm = std::make_unique<QorShaderVM>();
    QorShadeInputs inputs;
    QorColor glow;

    Scene() {
        resources.Add(shader);
        resources.Add(material);
        texture->SetDefinition(new QorTextureChecker(texture));
        resources.Add(texture);
        material->GetData()->SetShaderId(1, shader->GetId());
        shader->GetData()->SetInputsChanged(false);
        // Two material values, as a surface shader with inputs has.
        auto* tint = new QorShaderInput(QOR_SHADER_TYPE_COLOR, "Tint");
        tint->registerIndex = 70;
        material->GetData()->AddInput(1, tint);
        auto* map = new QorShaderInput(QOR_SHADER_TYPE_TEXTURE, "Map");
        map->registerIndex = 64;
        map->textureId = texture->GetId();
        material->GetData()->AddInput(1, map);
    }

    void Install(const Code& code) {
        if (!shader->SetCode(1, code.Bytes().data(), static_cast<int32_t>(code.Bytes().size()), true))
            std::abort();
    }
    QorColor Run() { return vm->Execute(material, 1, inputs, nullptr, glow); }
};

// The prologue of every generated section: the source registers of the statements.
void Prologue(Code& code) {
    code.LoadF(64, 0.5);
    code.LoadF(65, 0.25);
    code.LoadF(66, 0.999);
    code.LoadC(64, 0.5f, 0.25f, 0.125f);
    code.LoadC(65, 0.1f, 0.2f, 0.3f);
    code.LoadV(64, 1.0, 2.0, 3.0);
    code.LoadV(65, 0.5, 0.25, 0.125);
}

void BM_StraightLineSection(benchmark::State& state) {
    const int statements = static_cast<int>(state.range(0));
    Scene scene;
    Code code;
    Prologue(code);
    for (int i = 0; i < statements; ++i) {
        Statement(code, i);
        if (i == statements / 2) {
            code.Op(QorShaderOpcode("cTextureSample"), {90, 64, 64, 65});
            code.Op(QOR_OP_NOP, {});
        }
    }
    code.Op(QOR_OP_RETC, {80 + 2});
    scene.Install(code);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Run());
    // Operator instructions: the statements and the one sample (loads and NOPs not counted).
    state.SetItemsProcessed(state.iterations() * (statements + 1));
}
BENCHMARK(BM_StraightLineSection)->Arg(10000);

void BM_EmptySection(benchmark::State& state) {
    Scene scene;
    Code code;
    code.Word(QOR_OP_END);
    scene.Install(code);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Run());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptySection);

// Twenty statements of a surface shader: a mix of operators and built-ins on the inputs, ending
// in a colour return; no texture sample (that is the texture's own cost).
void BM_SurfaceSection(benchmark::State& state) {
    Scene scene;
    Code code;
    code.LoadF(64, 0.5);
    code.Op(QOR_OP_NOP, {});
    for (int i = 0; i < 17; ++i)
        Statement(code, i);
    code.Op(QorShaderOpcode("cInterpolate"), {71, 70, 0, 64});
    code.Op(QOR_OP_NOP, {});
    code.Op(QOR_OP_RETC, {71});
    code.Op(QOR_OP_NOP, {});
    code.Word(QOR_OP_END);
    scene.Install(code);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Run());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceSection);

} // namespace
