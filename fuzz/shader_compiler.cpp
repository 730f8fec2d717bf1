// Shader source text (one line per line of the input) compiled section by section; every code the
// compiler hands out must pass the code checker, and every compile ends with a bounded list of
// messages that closes with its result line.
#include "shading/QorShader.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderCompiler.h"
#include "shading/QorShaderData.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QorShaderCompiler compiler;
    QorShader shader;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            shader.GetData()->AddSourceLine(QorString(line));
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    shader.GetData()->AddSourceLine(QorString(line));
    for (int32_t section = 0; section <= QOR_SHADER_SECTION_ALL; ++section) {
        std::vector<uint8_t> code;
        std::vector<QorShaderMessage> messages;
        const bool ok = compiler.Compile(shader, section, &code, &messages);
        if (ok && !code.empty() && !QorShaderCheckCode(code.data(), static_cast<int32_t>(code.size())).ok)
            std::abort();
        if (messages.empty() || messages.size() > static_cast<size_t>(QorShaderCompiler::kMaxMessages))
            std::abort();
        if (messages.back().text != QorString(ok ? " Result: Succeeded" : " Result: FAILED"))
            std::abort();
    }
    return 0;
}
