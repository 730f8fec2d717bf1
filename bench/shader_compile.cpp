// The shading-language compiler: a 1,000-line shader through QorShader::Compile (the whole text
// and the nine sections), and the whole-text compile split by pass (tokenizer; tokenizer and
// parser; everything), so the time per pass is the difference between neighbours. The preview
// background shader stands for one small shader; the shipped shaders are measured as start-up
// compiles them.

#include "engine/QorShippedShaders.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCompiler.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const char* const kDirectives[] = {"#displacement", "#surfaceAmbient", "#surfaceLight", "#mediaAmbient", "#mediaLight",
                                   "#GIPhoton",     "#GIRadiance",     "#GIMedia",      "#GIEmitter"};

// Nine sections of 112 lines: 20 declarations, 90 updates mixing operators, calls and ifs, and a
// return.
void FillLargeShader(QorShader& shader) {
    QorShaderData* data = shader.GetData();
    data->AddInput(new QorShaderInput(QOR_SHADER_TYPE_FLOAT, "Scale"));
    data->AddInput(new QorShaderInput(QOR_SHADER_TYPE_COLOR, "Tint"));
    for (const char* directive : kDirectives) {
        data->AddSourceLine(directive);
        for (int i = 0; i < 20; ++i)
            data->AddSourceLine(QorString("fV" + std::to_string(i) + " = " + std::to_string(i) + ".5 * fScale;"));
        for (int i = 0; i < 90; ++i) {
            const std::string a = "fV" + std::to_string(i % 20);
            const std::string b = "fV" + std::to_string((i * 7 + 3) % 20);
            const std::string c = "fV" + std::to_string((i * 3 + 1) % 20);
            std::string line;
            if (i % 5 == 4)
                line = "if ((" + b + " < " + c + ") && (" + a + " > 0.0)) { " + a + " = " + b + " - " + c +
                       "; } else { " + a + " = fAbs(" + c + "); }";
            else
                line = a + " = " + b + " * 1.5 + fSin(" + c + ") - (" + a + " / 3.0) * fPI;";
            data->AddSourceLine(QorString(line));
        }
        data->AddSourceLine("return cTint * fV1 + cColor(fV2, fV3, fV4, 1.0);");
    }
}

void BM_CompileThousandLines(benchmark::State& state) {
    QorShaderCompiler compiler;
    QorShader::SetCompiler(&compiler);
    QorShader shader;
    FillLargeShader(shader);
    if (shader.GetData()->GetSourceLineCount() < 1000 || shader.Compile() != 1) {
        state.SkipWithError("the benchmark shader does not compile");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(shader.Compile());
    QorShader::SetCompiler(nullptr);
    state.counters["lines"] = shader.GetData()->GetSourceLineCount();
}
BENCHMARK(BM_CompileThousandLines)->Unit(benchmark::kMillisecond);

// Arg 0: tokenizer only; 1: tokenizer and parser; 2: the whole-text compile with code generation.
void BM_WholeTextPasses(benchmark::State& state) {
    QorShaderCompiler compiler;
    QorShader shader;
    FillLargeShader(shader);
    for (auto _ : state) {
        compiler.ClearMessages();
        compiler.ClearTokens();
        if (state.range(0) == 2) {
            benchmark::DoNotOptimize(compiler.Compile(shader, QOR_SHADER_SECTION_ALL, nullptr, nullptr));
            continue;
        }
        compiler.Tokenize(shader);
        if (state.range(0) == 1) {
            compiler.RegisterInputs(shader);
            benchmark::DoNotOptimize(compiler.Parse());
        }
    }
}
BENCHMARK(BM_WholeTextPasses)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CompilePreviewBackground(benchmark::State& state) {
    QorShaderCompiler compiler;
    QorShader::SetCompiler(&compiler);
    QorShader shader;
    shader.GetData()->AddInput(new QorShaderInput(QOR_SHADER_TYPE_TEXTURE, "Background"));
    for (const char* line : {"#surfaceAmbient", "vUVW = vGetUVW(0);", "fU   = fRem(fVectorX(vUVW) * 10.0, 1.0);",
                             "fV   = fRem(fVectorY(vUVW) * 10.0, 1.0);", "return cTextureSample(tBackground, fU, fV);"})
        shader.GetData()->AddSourceLine(line);
    for (auto _ : state)
        benchmark::DoNotOptimize(shader.Compile());
    QorShader::SetCompiler(nullptr);
}
BENCHMARK(BM_CompilePreviewBackground)->Unit(benchmark::kMicrosecond);

// What start-up spends on the shipped shaders when every file must be made: building each from
// its source text and compiling it (the file writes left out).
void BM_CompileShippedShaders(benchmark::State& state) {
    QorShaderCompiler compiler;
    QorShader::SetCompiler(&compiler);
    for (auto _ : state) {
        for (int32_t i = 0; i < QorShippedShaders::GetCount(); ++i) {
            const QorShippedShaders::Entry* entry = QorShippedShaders::Get(i);
            QorShader shader;
            QorShippedShaders::Build(shader, entry->name, entry->source);
            benchmark::DoNotOptimize(shader.Compile());
        }
    }
    QorShader::SetCompiler(nullptr);
}
BENCHMARK(BM_CompileShippedShaders)->Unit(benchmark::kMicrosecond);

} // namespace
