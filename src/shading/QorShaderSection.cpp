/*
 * Translates between shader section numbers and their directive texts, lists the predeclared
 * inputs, and hands out registers. Both directive functions read one name table, so they agree on
 * every section. The register table keeps a taken flag per register and type bank, and
 * QorShaderAssignInputRegisters draws from it to place a shader's own inputs clear of registers
 * already in use.
 */
#include "shading/QorShaderSection.h"

#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"

#include <cstring>

namespace {

// Indexed by section number, so the order must follow QorShaderSection.
constexpr const char* kDirectives[QOR_SHADER_SECTION_COUNT] = {
    "#displacement", "#surfaceAmbient", "#surfaceLight", "#mediaAmbient", "#mediaLight",
    "#GIPhoton",     "#GIRadiance",     "#GIMedia",      "#GIEmitter",
};

// Guards every type index into taken_, whose first dimension ends at QOR_SHADER_TYPE_LAST.
bool HasBank(int32_t type) {
    return type >= QOR_SHADER_TYPE_BOOL && type <= QOR_SHADER_TYPE_LAST;
}

} // namespace

// Register numbers restart at 0 for each type: floats take 0 to 17, vectors 0 to 8, colors 0 to 7.
// All must stay below QOR_SHADER_FIRST_FREE_REGISTER, or Allocate could hand one out again.
const std::array<QorShaderPredeclared, QOR_SHADER_PREDECLARED_COUNT> kQorShaderPredeclared = {{
    {"bOutPhotonCaustics", QOR_SHADER_TYPE_BOOL, 0},
    {"bOutPhotonStore", QOR_SHADER_TYPE_BOOL, 1},
    {"nLevel", QOR_SHADER_TYPE_INT, 0},
    {"fTime", QOR_SHADER_TYPE_FLOAT, 0},
    {"fDeltaTime", QOR_SHADER_TYPE_FLOAT, 1},
    {"fEta", QOR_SHADER_TYPE_FLOAT, 2},
    {"fWeight", QOR_SHADER_TYPE_FLOAT, 3},
    {"fSurfaceU0", QOR_SHADER_TYPE_FLOAT, 4},
    {"fSurfaceV0", QOR_SHADER_TYPE_FLOAT, 5},
    {"fSurfaceW0", QOR_SHADER_TYPE_FLOAT, 6},
    {"fSurfaceU1", QOR_SHADER_TYPE_FLOAT, 7},
    {"fSurfaceV1", QOR_SHADER_TYPE_FLOAT, 8},
    {"fSurfaceW1", QOR_SHADER_TYPE_FLOAT, 9},
    {"fSurfaceU2", QOR_SHADER_TYPE_FLOAT, 10},
    {"fSurfaceV2", QOR_SHADER_TYPE_FLOAT, 11},
    {"fSurfaceW2", QOR_SHADER_TYPE_FLOAT, 12},
    {"fSurfaceU3", QOR_SHADER_TYPE_FLOAT, 13},
    {"fSurfaceV3", QOR_SHADER_TYPE_FLOAT, 14},
    {"fSurfaceW3", QOR_SHADER_TYPE_FLOAT, 15},
    {"fSubsurfaceG", QOR_SHADER_TYPE_FLOAT, 16},
    {"fOutPhotonDistance", QOR_SHADER_TYPE_FLOAT, 17},
    {"vOrigin", QOR_SHADER_TYPE_VECTOR, 0},
    {"vDir", QOR_SHADER_TYPE_VECTOR, 1},
    {"vSurface", QOR_SHADER_TYPE_VECTOR, 2},
    {"vNormal", QOR_SHADER_TYPE_VECTOR, 3},
    {"vOrigin", QOR_SHADER_TYPE_VECTOR, 4},
    {"vLight", QOR_SHADER_TYPE_VECTOR, 5},
    {"vLightDir", QOR_SHADER_TYPE_VECTOR, 6},
    {"vPoint", QOR_SHADER_TYPE_VECTOR, 7},
    {"vOutPhotonDir", QOR_SHADER_TYPE_VECTOR, 8},
    {"cSurface", QOR_SHADER_TYPE_COLOR, 0},
    {"cLight", QOR_SHADER_TYPE_COLOR, 1},
    {"cLightAmbient", QOR_SHADER_TYPE_COLOR, 2},
    {"cSubsurfaceRadiance", QOR_SHADER_TYPE_COLOR, 3},
    {"cSubsurfaceScattering", QOR_SHADER_TYPE_COLOR, 4},
    {"cSubsurfaceAbsorption", QOR_SHADER_TYPE_COLOR, 5},
    {"cOutPhotonStore", QOR_SHADER_TYPE_COLOR, 6},
    {"cOutPhotonContinue", QOR_SHADER_TYPE_COLOR, 7},
}};

const char* QorShaderSectionDirective(int32_t section) {
    return section >= 0 && section < QOR_SHADER_SECTION_COUNT ? kDirectives[section] : nullptr;
}

int32_t QorShaderDirectiveId(const QorString& text) {
    if (std::strcmp(text.GetBuffer(), "#version") == 0)
        return QOR_SHADER_DIRECTIVE_VERSION;
    // "#GIMedia" is entry 7 and gives 9; the offset keeps section 0 apart from the results for
    // unknown text and "#version".
    for (int32_t section = 0; section < QOR_SHADER_SECTION_COUNT; ++section)
        if (std::strcmp(text.GetBuffer(), kDirectives[section]) == 0)
            return section + 2;
    return 0;
}

void QorShaderRegisterTable::Reset() {
    for (auto& bank : taken_)
        for (int32_t i = 0; i < QOR_SHADER_REGISTER_COUNT; ++i)
            bank[static_cast<size_t>(i)] = i < QOR_SHADER_FIRST_FREE_REGISTER ? 1 : 0;
}

int32_t QorShaderRegisterTable::Allocate(int32_t type) {
    if (!HasBank(type))
        return -1;
    auto& bank = taken_[static_cast<size_t>(type)];
    // Each scan starts over at 64, so a freed number is reused first: with 64 to 66 taken, freeing
    // 65 makes the next call return 65.
    for (int32_t i = QOR_SHADER_FIRST_FREE_REGISTER; i < QOR_SHADER_REGISTER_COUNT; ++i)
        if (bank[static_cast<size_t>(i)] == 0) {
            bank[static_cast<size_t>(i)] = 1;
            return i;
        }
    return -1;
}

// The lower bound keeps reserved registers taken: freeing register 10 changes nothing.
void QorShaderRegisterTable::Free(int32_t type, int32_t registerIndex) {
    if (HasBank(type) && registerIndex >= QOR_SHADER_FIRST_FREE_REGISTER && registerIndex < QOR_SHADER_REGISTER_COUNT)
        taken_[static_cast<size_t>(type)][static_cast<size_t>(registerIndex)] = 0;
}

// False also answers a type without a bank or an index out of range, so it does not prove that the
// register can be allocated.
bool QorShaderRegisterTable::IsTaken(int32_t type, int32_t registerIndex) const {
    if (!HasBank(type) || registerIndex < 0 || registerIndex >= QOR_SHADER_REGISTER_COUNT)
        return false;
    return taken_[static_cast<size_t>(type)][static_cast<size_t>(registerIndex)] != 0;
}

// On a freshly reset table, inputs of type float, float and color get 64, 65 and 64. Registers
// given out before a failure stay taken.
bool QorShaderAssignInputRegisters(QorShaderData& data, QorShaderRegisterTable& registers) {
    for (int32_t i = 0; i < data.GetInputCount(); ++i) {
        QorShaderInput* input = data.GetInput(i);
        const int32_t index = registers.Allocate(input->type);
        if (index < 0)
            return false;
        input->registerIndex = index;
    }
    return true;
}
