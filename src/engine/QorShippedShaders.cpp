/*
 * Holds the sources of four built-in shaders as string literals and turns them into compiled
 * shader files on disk. Install walks the table, writes a source file where none exists, and then
 * reads that file rather than the literal, so a source edited on disk is what gets compiled. Build
 * passes the text line by line to ParseDeclaration, which picks the inputs out of the comment
 * lines, and keeps every line as source too. File times decide whether a shader is compiled again;
 * a failure with one entry is logged and counted, and the loop goes on.
 */
#include "engine/QorShippedShaders.h"

#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "platform/QorFile.h"
#include "platform/QorPaths.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShadingFiles.h"

#include <array>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// clang-format off
const char* const kSurfaceSimpleInputs =
    "// input color AmbientColor 0.2 0.2 0.2 1\n"
    "// input color DiffuseColor 0.8 0.8 0.8 1\n"
    "// input color SpecularColor 0 0 0 1\n"
    "// input float SpecularLevel 1\n"
    "// input float SpecularPower 10\n"
    "// input float SelfIllumination 0\n"
    "// input float KRefract 0\n"
    "// input float KReflect 0\n";

// The code reads an input under its declared name with a type letter in front: the float KReflect
// is fKReflect, the color DiffuseColor is cDiffuseColor. Renaming a declaration therefore means
// renaming its uses here. Each trace runs for a positive coefficient and passes on fWeight scaled
// by it.
const char* const kSurfaceSimpleCode =
    "#surfaceAmbient\n"
    "cResult = cAmbientColor * cLightAmbient + cDiffuseColor * fSelfIllumination;\n"
    "if (fKReflect > 0.0) {\n"
    "    cResult = cResult + cTraceRay(vReflect(vNormal, vDir), fWeight * fKReflect) * fKReflect;\n"
    "}\n"
    "if (fKRefract > 0.0) {\n"
    "    cResult = cResult * (1.0 - fKRefract) + cTraceRay(vRefract(vNormal, vDir, fEta), fWeight * fKRefract) * fKRefract;\n"
    "}\n"
    "return cResult;\n"
    "#surfaceLight\n"
    "cResult = cBLACK;\n"
    "fDiffuse = fVectorDot(vNormal, vLightDir);\n"
    "if (fDiffuse > 0.0) {\n"
    "    cResult = cDiffuseColor * cLight * fDiffuse;\n"
    "    fSpecular = fVectorDot(vNormal, vNorm(vLightDir - vDir));\n"
    "    if (fSpecular > 0.0) {\n"
    "        cResult = cResult + cSpecularColor * cLight * (fSpecularLevel * fPow(fSpecular, fSpecularPower));\n"
    "    }\n"
    "}\n"
    "return cResult;\n";

// Must stay above kEntries: objects in one file are initialised in order, and the table keeps this
// string's c_str(). The pointer stays good because the string is const and lives as long as the
// table.
const std::string kSurfaceSimple = std::string(kSurfaceSimpleInputs) + kSurfaceSimpleCode;

const char* const kDirectXSimple =
    "// input color DiffuseColor 0.8 0.8 0.8 1\n"
    "// input color SpecularColor 0 0 0 1\n"
    "// input color EmissiveColor 0 0 0 1\n"
    "// input float SpecularPower 10\n"
    "#surfaceAmbient\n"
    "return cDiffuseColor * cLightAmbient + cEmissiveColor;\n"
    "#surfaceLight\n"
    "cResult = cBLACK;\n"
    "fDiffuse = fVectorDot(vNormal, vLightDir);\n"
    "if (fDiffuse > 0.0) {\n"
    "    cResult = cDiffuseColor * cLight * fDiffuse;\n"
    "    fSpecular = fVectorDot(vNormal, vNorm(vLightDir - vDir));\n"
    "    if (fSpecular > 0.0) {\n"
    "        cResult = cResult + cSpecularColor * cLight * fPow(fSpecular, fSpecularPower);\n"
    "    }\n"
    "}\n"
    "return cResult;\n";

// The background the material preview shows behind its sample: a tiled texture.
const char* const kPreviewBackground =
    "// input texture Background\n"
    "#surfaceAmbient\n"
    "vUVW = vGetUVW(0);\n"
    "fU   = fRem(fVectorX(vUVW) * 10.0, 1.0);\n"
    "fV   = fRem(fVectorY(vUVW) * 10.0, 1.0);\n"
    "return cTextureSample(tBackground, fU, fV);\n";
// clang-format on

const std::array<QorShippedShaders::Entry, 4> kEntries = {{
    {"SurfaceGI 3DSSimple", "SurfaceGI_3DSSimple", kSurfaceSimple.c_str()},
    {"SurfaceGI OBJSimple", "SurfaceGI_OBJSimple", kSurfaceSimple.c_str()},
    {"SurfaceGI DirectXSimple", "SurfaceGI_DirectXSimple", kDirectXSimple},
    {"Preview Background", "PreviewBackground", kPreviewBackground},
}};

// The order matters: a word's place plus one is the type code given to QorShaderInput, so bool is
// 1 and texture is 6, and 0 is left to mean an unknown word.
constexpr std::array<const char*, 6> kTypeWords = {"bool", "int", "float", "color", "vector", "texture"};

// "// input <type> <Name> [values]" as an input, or null for any other line; bad is set for a
// declaration of no known type.
QorShaderInput* ParseDeclaration(const std::string& line, bool& bad) {
    std::istringstream words(line);
    std::string slashes;
    std::string keyword;
    std::string type;
    std::string name;
    // The words are split at white space, so "//input float X" starts with the single word
    // "//input" and stays an ordinary line.
    if (!(words >> slashes >> keyword) || slashes != "//" || keyword != "input")
        return nullptr;
    words >> type >> name;
    int32_t code = 0;
    for (size_t i = 0; i < kTypeWords.size(); ++i)
        if (type == kTypeWords[i])
            code = static_cast<int32_t>(i) + 1;
    // Missing words leave type or name empty and end up here, as does a prose comment such as "//
    // input is clamped", whose second word "is" gets read as a type.
    if (code == 0 || name.empty()) {
        bad = true;
        return nullptr;
    }
    // Allocated after the checks, so the early returns have nothing to free. The caller takes the
    // pointer over.
    auto* input = new QorShaderInput(code, QorString(name));
    std::vector<double> v;
    for (double x = 0.0; words >> x;)
        v.push_back(x);
    // All value fields are filled from the same numbers whatever the type, with fallbacks for
    // those absent. "float SpecularPower 10" gives bool 1, int 10, float 10 and color (10, 0, 0,
    // 1); a color with three numbers gets alpha 1, while a vector's fourth component falls back to
    // 0.
    auto at = [&v](size_t i, double fallback) { return i < v.size() ? v[i] : fallback; };
    input->boolValue = at(0, 0.0) != 0.0 ? 1 : 0;
    input->intValue = static_cast<int32_t>(at(0, 0.0));
    input->floatValue = at(0, 0.0);
    input->color = QorColor(static_cast<float>(at(0, 0.0)), static_cast<float>(at(1, 0.0)),
                            static_cast<float>(at(2, 0.0)), static_cast<float>(at(3, 1.0)));
    input->vector = QorVector(at(0, 0.0), at(1, 0.0), at(2, 0.0), at(3, 0.0));
    return input;
}

bool ReadText(const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path, bytes, QorShadingFiles::kMaxFileSize))
        return false;
    // Reached after a successful read, so on failure the caller's text is unchanged.
    text.assign(bytes.begin(), bytes.end());
    return true;
}

void Report(QorEventManager* log, const std::string& text) {
    if (log != nullptr)
        log->AddEvent(QorEvent(QOR_EVENT_ERROR, 0, QorString("QorShippedShaders"), QorString(text), QorString("")));
}

} // namespace

int32_t QorShippedShaders::GetCount() {
    return static_cast<int32_t>(kEntries.size());
}

const QorShippedShaders::Entry* QorShippedShaders::Get(int32_t index) {
    return index >= 0 && index < GetCount() ? &kEntries[static_cast<size_t>(index)] : nullptr;
}

// Clears nothing first; Install hands it a newly made shader for each entry. A bad declaration
// does not stop the loop: the remaining lines are still added and the result is false at the end.
bool QorShippedShaders::Build(QorShader& shader, const char* name, const std::string& text) {
    shader.SetName(QorString(name));
    QorShaderData* data = shader.GetData();
    bool bad = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // getline cuts at the line feed, so a file with Windows line ends leaves a carriage return
        // on each line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (QorShaderInput* input = ParseDeclaration(line, bad))
            data->AddInput(input);
        data->AddSourceLine(QorString(line));
    }
    return !bad;
}

int32_t QorShippedShaders::Install(const std::string& dataFolder, QorEventManager* log) {
    namespace fs = std::filesystem;
    const std::string folder = dataFolder + "/" + kFolder;
    int32_t failures = 0;
    if (!QorPaths::EnsureFolder(folder)) {
        Report(log, "The shader folder could not be made: " + folder);
        // Without the folder no entry can be installed, so all of them count as failures.
        return GetCount();
    }
    for (const Entry& entry : kEntries) {
        const std::string sourcePath = folder + "/" + entry.file + kSourceExtension;
        const std::string shaderPath = folder + "/" + entry.file + kShaderExtension;
        std::error_code error;
        // An existing source is left alone, so a changed literal does not reach a data folder that
        // already has the file.
        if (!fs::exists(sourcePath, error)) {
            const std::string source = entry.source;
            if (!QorWriteWholeFile(sourcePath, source.data(), static_cast<int64_t>(source.size()))) {
                Report(log, "The shader source could not be written: " + sourcePath);
                ++failures;
                continue;
            }
        }
        std::error_code e1;
        std::error_code e2;
        const auto sourceTime = fs::last_write_time(sourcePath, e1);
        const auto shaderTime = fs::last_write_time(shaderPath, e2);
        // A missing shader file sets e2 and so leads to a compile. Equal times count as up to
        // date.
        if (!e1 && !e2 && shaderTime >= sourceTime)
            continue;
        std::string text;
        auto* shader = new QorShader();
        // Paired with the Release below; no path between the two leaves the loop body.
        shader->AddRef();
        // The order is needed: each step uses the result of the one before, and the first to fail
        // skips the rest. The shader file is then not written, so the next Install tries this
        // entry again.
        bool ok = ReadText(sourcePath, text) && Build(*shader, entry.name, text) && shader->Compile() == 1;
        if (!ok) {
            Report(log, std::string("The shader \"") + entry.name + "\" did not compile from " + sourcePath);
        } else {
            const std::vector<uint8_t> image = QorShadingFiles::Image(*shader, QorShadingFiles::kShaderMagic);
            ok = QorWriteWholeFile(shaderPath, image.data(), static_cast<int64_t>(image.size()));
            if (!ok)
                Report(log, "The shader file could not be written: " + shaderPath);
        }
        shader->Release();
        if (!ok)
            ++failures;
    }
    return failures;
}
