#pragma once

#include <cstdint>
#include <string>

class QorEventManager;
class QorShader;

// The shaders the program itself needs (the importers' materials, the material preview's
// background), shipped as shading-language sources in the data folder's "Shaders" folder. A
// source declares its inputs in comment lines of the form "// input <type> <Name> [values]", so
// the file is also plain code for the shaders word loadcode.
namespace QorShippedShaders {

struct Entry {
    // The shader's resource name, and its file name in "Shaders" without extension.
    const char* name;
    const char* file;
    const char* source;
};

constexpr const char* kFolder = "Shaders";
constexpr const char* kSourceExtension = ".txt";
constexpr const char* kShaderExtension = ".yvs";

int32_t GetCount();
// Null outside 0 .. count - 1.
const Entry* Get(int32_t index);

// Fills the shader from a source text: its inputs from the declaration comments, its source lines,
// its name. False when a declaration names no type.
bool Build(QorShader& shader, const char* name, const std::string& text);

// At start-up: writes each source the data folder lacks, then compiles every shader whose .yvs
// file is missing or older than its source and writes the file. A source that does not compile
// (or a file that cannot be written) is reported once in the log and skipped. Needs the compiler
// installed. Returns the number of failures.
int32_t Install(const std::string& dataFolder, QorEventManager* log);

} // namespace QorShippedShaders
