#pragma once

// Shaders from source lines, compiled through the real compiler, and their messages as text.

#include "ShaderTestSupport.h"

#include "shading/QorShaderCompiler.h"
#include "shading/QorShaderData.h"

#include <string>
#include <vector>

namespace shader_test {

inline void SetSource(QorShader& shader, const std::vector<std::string>& lines) {
    shader.GetData()->ClearSource();
    for (const std::string& line : lines)
        shader.GetData()->AddSourceLine(QorString(line));
}

// "line: text" for every error message, in order.
inline std::vector<std::string> Errors(const std::vector<QorShaderMessage>& messages) {
    std::vector<std::string> out;
    for (const QorShaderMessage& m : messages)
        if (m.kind == QOR_SHADER_MESSAGE_ERROR)
            out.push_back(std::to_string(m.line) + ": " + m.text.ToStdString());
    return out;
}

inline std::vector<std::string> Texts(const std::vector<QorShaderMessage>& messages) {
    std::vector<std::string> out;
    for (const QorShaderMessage& m : messages)
        out.push_back(m.text.ToStdString());
    return out;
}

// Compiles a section of a shader holding the lines; the errors of the compile.
inline std::vector<std::string> CompileErrors(QorShaderCompiler& compiler, const std::vector<std::string>& lines,
                                              int32_t section = QOR_SHADER_SECTION_ALL) {
    QorShader shader;
    SetSource(shader, lines);
    std::vector<QorShaderMessage> messages;
    std::vector<uint8_t> code;
    compiler.Compile(shader, section, &code, &messages);
    return Errors(messages);
}

} // namespace shader_test
