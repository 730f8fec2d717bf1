/*
 * Builds two arrays at compile time, indexed by opcode - 1300, so that finding a built-in's row or
 * byte size takes a range check and one array read instead of a scan.
 */
#include "shading/QorShaderFunctionTable.h"

namespace {

constexpr int32_t kFirstOpcode = 1300;
// Must rise with the highest id of the table, as ids outside the range are left out of the index.
constexpr int32_t kLastOpcode = 1517;

constexpr int32_t Length(const char* text) {
    int32_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

struct OpcodeIndex {
    // Row index + 1 per opcode from 1300, 0 for an unassigned one.
    uint8_t row[kLastOpcode - kFirstOpcode + 1] = {};
    int32_t size[kLastOpcode - kFirstOpcode + 1] = {};

    constexpr OpcodeIndex() {
        for (int32_t i = 0; i < QOR_SHADER_FUNCTION_COUNT; ++i) {
            const int32_t id = kQorShaderFunctionRows[i].id;
            if (id >= kFirstOpcode && id <= kLastOpcode) {
                // Storing i + 1 keeps 0 free for gaps such as 1412: opcode 1301 in row 2 is stored
                // as 3. One byte is enough for up to 255 rows.
                row[id - kFirstOpcode] = static_cast<uint8_t>(i + 1);
                // For fClamp with "fff" this is 4 * (2 + 3) = 20 bytes.
                size[id - kFirstOpcode] = 4 * (2 + Length(kQorShaderFunctionRows[i].parameters));
            }
        }
    }
};

constexpr OpcodeIndex kIndex;

} // namespace

const QorShaderFunctionRow* QorShaderFindFunctionRow(int32_t opcode) {
    if (opcode < kFirstOpcode || opcode > kLastOpcode)
        return nullptr;
    const uint8_t index = kIndex.row[opcode - kFirstOpcode];
    return index != 0 ? &kQorShaderFunctionRows[index - 1] : nullptr;
}

int32_t QorShaderBuiltInSize(int32_t opcode) {
    return opcode >= kFirstOpcode && opcode <= kLastOpcode ? kIndex.size[opcode - kFirstOpcode] : 0;
}
