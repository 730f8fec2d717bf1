#pragma once

#include "core/QorString.h"
#include "shading/QorShaderType.h"

#include <array>
#include <cstdint>

class QorShaderData;

// The sections of a shader text. Each of 0..8 is compiled into its own code slot and run at one
// moment of rendering; 9 is the whole text, compiled only for its messages.
enum QorShaderSection : int32_t {
    QOR_SHADER_SECTION_DISPLACEMENT = 0,
    QOR_SHADER_SECTION_SURFACE_AMBIENT = 1,
    QOR_SHADER_SECTION_SURFACE_LIGHT = 2,
    QOR_SHADER_SECTION_MEDIA_AMBIENT = 3,
    QOR_SHADER_SECTION_MEDIA_LIGHT = 4,
    QOR_SHADER_SECTION_GI_PHOTON = 5,
    QOR_SHADER_SECTION_GI_RADIANCE = 6,
    QOR_SHADER_SECTION_GI_MEDIA = 7,
    QOR_SHADER_SECTION_GI_EMITTER = 8,
    QOR_SHADER_SECTION_ALL = 9,
};

constexpr int32_t QOR_SHADER_SECTION_COUNT = 9;
// The directive id of "#version", which belongs to no section; a section's directive id is the
// section number + 2.
constexpr int32_t QOR_SHADER_DIRECTIVE_VERSION = 1;

// "#displacement", "#surfaceAmbient", "#surfaceLight", "#mediaAmbient", "#mediaLight", "#GIPhoton",
// "#GIRadiance", "#GIMedia", "#GIEmitter" for sections 0..8; null for any other.
const char* QorShaderSectionDirective(int32_t section);
// 1 for "#version", section + 2 for a section's directive, 0 for any other text (case as written).
int32_t QorShaderDirectiveId(const QorString& text);

// The machine's registers: 1024 per type bank; 0..63 are reserved for the predeclared inputs,
// the compiler allocates from 64.
constexpr int32_t QOR_SHADER_REGISTER_COUNT = 1024;
constexpr int32_t QOR_SHADER_FIRST_FREE_REGISTER = 64;

// A predeclared input variable of every section, on its fixed register.
struct QorShaderPredeclared {
    const char* name;
    int32_t type;
    int32_t registerIndex;
};

// The 38 declarations in their order. Vector register 4 (the reference direction of the trace
// built-ins) is declared under the name of register 0 a second time, so a lookup by name never
// reaches it and source text cannot name it.
constexpr int32_t QOR_SHADER_PREDECLARED_COUNT = 38;
extern const std::array<QorShaderPredeclared, QOR_SHADER_PREDECLARED_COUNT> kQorShaderPredeclared;

// The compiler's register-allocation table: one flag per register of every type bank.
class QorShaderRegisterTable {
public:
    QorShaderRegisterTable() { Reset(); }

    // Reserved registers taken, the rest free.
    void Reset();
    // The lowest free register of the type's bank, now taken; -1 when the bank is full or the type
    // has no bank. A full bank is the compiler's error to report: -1 never reaches code or inputs.
    int32_t Allocate(int32_t type);
    // Registers outside the allocatable range, or of no bank, are ignored.
    void Free(int32_t type, int32_t registerIndex);
    bool IsTaken(int32_t type, int32_t registerIndex) const;

private:
    std::array<std::array<uint8_t, QOR_SHADER_REGISTER_COUNT>, QOR_SHADER_TYPE_LAST + 1> taken_{};
};

// Gives each declared input of the shader, in declaration order, the next free register of its
// type and stores it in the input's register field. False when a bank is full (the inputs from
// that one on keep their registers) or an input has no type bank.
bool QorShaderAssignInputRegisters(QorShaderData& data, QorShaderRegisterTable& registers);
