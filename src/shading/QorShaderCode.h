#pragma once

#include "core/QorColor.h"
#include "core/QorString.h"
#include "core/QorVector.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Compiled code of one section: a stream of little-endian 32-bit words. An instruction is its
// opcode word and its operand words; LOAD carries an immediate value of its type (a bool or int in
// one word, a double in 8 bytes, a colour in 16, a vector in 32). Jump offsets are relative to the
// word after the offset. Every statement is followed by a NOP and the code ends with END; an empty
// section is END alone. The built-in instructions use the ids of the function table as opcodes.
enum QorShaderOpcode : int32_t {
    QOR_OP_NOP = 0,
    QOR_OP_CMP = 1,
    QOR_OP_JMP = 2,
    QOR_OP_RETB = 3,
    QOR_OP_RETN = 4,
    QOR_OP_RETF = 5,
    QOR_OP_RETC = 6,
    QOR_OP_RETV = 7,
    QOR_OP_END = 8,
    QOR_OP_LOAD = 200,
    QOR_OP_MOVE = 201,
    QOR_OP_ADDN = 202,
    QOR_OP_ADDF = 203,
    QOR_OP_ADDC = 204,
    QOR_OP_ADDV = 205,
    QOR_OP_SUBN = 206,
    QOR_OP_SUBF = 207,
    QOR_OP_SUBC = 208,
    QOR_OP_SUBV = 209,
    QOR_OP_MULN = 210,
    QOR_OP_MULF = 211,
    QOR_OP_MULC = 212,
    QOR_OP_MULCF = 213,
    QOR_OP_MULV = 214,
    QOR_OP_MULVF = 215,
    QOR_OP_DIVN = 216,
    QOR_OP_DIVF = 217,
    QOR_OP_DIVC = 218,
    QOR_OP_DIVCF = 219,
    QOR_OP_DIVV = 220,
    QOR_OP_DIVVF = 221,
    QOR_OP_NOT = 222,
    QOR_OP_AND = 223,
    QOR_OP_OR = 224,
    QOR_OP_NAND = 225,
    QOR_OP_NOR = 226,
    QOR_OP_XOR = 227,
    QOR_OP_EQLN = 228,
    QOR_OP_EQLF = 229,
    QOR_OP_NEQLN = 230,
    QOR_OP_NEQLF = 231,
    QOR_OP_GRTN = 232,
    QOR_OP_GRTF = 233,
    QOR_OP_LSN = 234,
    QOR_OP_LSF = 235,
    QOR_OP_GRTEN = 236,
    QOR_OP_GRTEF = 237,
    QOR_OP_LSEN = 238,
    QOR_OP_LSEF = 239,
    QOR_OP_REMN = 1200,
    QOR_OP_MINN = 1201,
    QOR_OP_MAXN = 1202,
    QOR_OP_ABSN = 1203,
    QOR_OP_FLOATN = 1204,
};

// The type word of LOAD and MOVE: 100 + type - 1 (bare type codes are accepted too).
constexpr int32_t QorShaderTypeWord(int32_t type) {
    return 100 + type - 1;
}
// 100..105 map to 1..6; any other word is returned unchanged.
constexpr int32_t QorShaderTypeFromWord(int32_t word) {
    return word >= 100 && word <= 105 ? word - 99 : word;
}

// The stream readers: little-endian values at any 4-byte position, no alignment assumed.
namespace QorShaderStream {
inline int32_t Word(const uint8_t* code, int32_t at) {
    uint32_t value;
    std::memcpy(&value, code + at, 4);
    return static_cast<int32_t>(value);
}
inline double Double(const uint8_t* code, int32_t at) {
    double value;
    std::memcpy(&value, code + at, 8);
    return value;
}
inline QorColor Color(const uint8_t* code, int32_t at) {
    float c[4];
    std::memcpy(c, code + at, 16);
    return QorColor(c[0], c[1], c[2], c[3]);
}
inline QorVector Vector(const uint8_t* code, int32_t at) {
    double v[4];
    std::memcpy(v, code + at, 32);
    return QorVector(v[0], v[1], v[2], v[3]);
}
} // namespace QorShaderStream

// What the code checker found.
struct QorShaderCodeCheck {
    bool ok = false;
    // Byte offset of the first offending instruction (or of the end), and why.
    int32_t offset = 0;
    const char* reason = "";
};

// Whether the code is safe to run: its length is a multiple of 4 and it decodes from 0 into
// whole instructions of known opcodes; every register lies within its bank; every jump lands
// forward, strictly after the jump, on an instruction boundary inside the code; and the last
// instruction is END or a return, so every run ends. An empty code (length 0) passes: it is run
// as no code at all.
QorShaderCodeCheck QorShaderCheckCode(const uint8_t* code, int32_t length);

// The listing of the code up to its first END: " --- Qor Code Generator Output --- ", then one
// line per instruction ("ADDN N64, N65, N66", "LOAD F64, 1.0000", "CMP B64, 8", "JMP 8"); an
// unknown opcode gives an empty line. Reads only inside the code.
std::vector<QorString> QorShaderListCode(const uint8_t* code, int32_t length);

// The words of one instruction at the offset, operands included, or 0 when it runs past the code
// or the opcode is unknown. LOAD counts its immediate value.
int32_t QorShaderInstructionSize(const uint8_t* code, int32_t length, int32_t offset);
