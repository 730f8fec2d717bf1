/*
 * Decodes, checks and lists the word stream of a compiled shader section without running it.
 * FindLayout turns an opcode into a Layout, which names the instruction and gives the shape of its
 * operands; QorShaderInstructionSize derives the byte length from that. The checker and the
 * listing both walk from offset 0 by those lengths, so a new opcode has to be known to FindLayout
 * before either can step over it. Nothing is kept between calls.
 */
#include "shading/QorShaderCode.h"

#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderType.h"

#include <cctype>

namespace {

// How the words after the opcode are read: registers only, type and register and immediate value,
// type and two registers, register and jump offset, or a jump offset alone.
enum class Form { Registers, Load, Move, Compare, Jump };

// The decoded description of one opcode. The bank letters are zero-filled so that they always form
// a terminated string, whose length is the register count.
struct Layout {
    Form form = Form::Registers;
    // The listing name with its bank letter.
    QorString mnemonic;
    // One bank letter per register operand, destination first.
    char banks[12] = {};
};

// One row for an opcode whose operands are all registers. LOAD, MOVE, CMP and JMP have other
// operand words, so FindLayout handles them before it searches these rows.
struct CoreRow {
    int32_t opcode;
    const char* mnemonic;
    const char* banks;
};

// clang-format off
constexpr CoreRow kCoreRows[] = {
    {QOR_OP_NOP, "NOP", ""}, {QOR_OP_RETB, "RET B", "B"}, {QOR_OP_RETN, "RET N", "N"},
    {QOR_OP_RETF, "RET F", "F"}, {QOR_OP_RETC, "RET C", "C"}, {QOR_OP_RETV, "RET V", "V"}, {QOR_OP_END, "END", ""},
    {QOR_OP_ADDN, "ADDN N", "NNN"}, {QOR_OP_ADDF, "ADDF F", "FFF"}, {QOR_OP_ADDC, "ADDC C", "CCC"},
    {QOR_OP_ADDV, "ADDV V", "VVV"}, {QOR_OP_SUBN, "SUBN N", "NNN"}, {QOR_OP_SUBF, "SUBF F", "FFF"},
    {QOR_OP_SUBC, "SUBC C", "CCC"}, {QOR_OP_SUBV, "SUBV V", "VVV"}, {QOR_OP_MULN, "MULN N", "NNN"},
    {QOR_OP_MULF, "MULF F", "FFF"}, {QOR_OP_MULC, "MULC C", "CCC"}, {QOR_OP_MULCF, "MULCF C", "CCF"},
    {QOR_OP_MULV, "MULV V", "VVV"}, {QOR_OP_MULVF, "MULVF V", "VVF"}, {QOR_OP_DIVN, "DIVN N", "NNN"},
    {QOR_OP_DIVF, "DIVF F", "FFF"}, {QOR_OP_DIVC, "DIVC C", "CCC"}, {QOR_OP_DIVCF, "DIVCF C", "CCF"},
    {QOR_OP_DIVV, "DIVV V", "VVV"}, {QOR_OP_DIVVF, "DIVVF V", "VVF"}, {QOR_OP_NOT, "NOT B", "BB"},
    {QOR_OP_AND, "AND B", "BBB"}, {QOR_OP_OR, "OR B", "BBB"}, {QOR_OP_NAND, "NAND B", "BBB"},
    {QOR_OP_NOR, "NOR B", "BBB"}, {QOR_OP_XOR, "XOR B", "BBB"}, {QOR_OP_EQLN, "EQLN B", "BNN"},
    {QOR_OP_EQLF, "EQLF B", "BFF"}, {QOR_OP_NEQLN, "NEQLN B", "BNN"}, {QOR_OP_NEQLF, "NEQLF B", "BFF"},
    {QOR_OP_GRTN, "GRTN B", "BNN"}, {QOR_OP_GRTF, "GRTF B", "BFF"}, {QOR_OP_LSN, "LSN B", "BNN"},
    {QOR_OP_LSF, "LSF B", "BFF"}, {QOR_OP_GRTEN, "GRTEN B", "BNN"}, {QOR_OP_GRTEF, "GRTEF B", "BFF"},
    {QOR_OP_LSEN, "LSEN B", "BNN"}, {QOR_OP_LSEF, "LSEF B", "BFF"}, {QOR_OP_REMN, "REM N", "NNN"},
    {QOR_OP_MINN, "MIN N", "NNN"}, {QOR_OP_MAXN, "MAX N", "NNN"}, {QOR_OP_ABSN, "ABS N", "NN"},
    {QOR_OP_FLOATN, "FLOAT N", "NF"},
};

// The listing names of the built-in instructions, in the order of the function table after "if".
constexpr const char* kBuiltInMnemonics[QOR_SHADER_FUNCTION_COUNT - 1] = {
    "FLOAT", "NEG", "POW", "LOG", "REM", "SQRT", "SIN", "COS", "ASIN", "ACOS", "RAND", "MIN", "MAX", "AVG",
    "ABS", "POS", "CEIL", "FLOOR", "CLAMP", "DEG", "RAD", "INT", "CAVG", "CMIN", "CMAX", "CRED", "CGREEN",
    "CBLUE", "CALPHA", "VX", "VY", "VZ", "VDOT", "VMAGN", "VFRESN", "VFRESNRT",
    "COLOR", "SRED", "SGREEN", "SBLUE", "SALPHA", "INVERT", "NORM", "INTPLT", "SMP", "SMPF", "SMPUVW",
    "SMPUVWF", "TRAY", "TRAYS",
    "SETX", "SETY", "SETZ", "INVRT", "CROSS", "NORM", "FACEFWD", "INTPLT", "REFLECT", "REFRACT", "GETUVW",
    "GETUVWP", "GETUVWV", "BUMPM", "SKEW", "SCTISO", "SCTHG", "SCTSCH",
};
// clang-format on

constexpr char BankLetter(int32_t type) {
    // The type code is the index into the letters, so type 3 gives F. The range test keeps a stray
    // type word from the code from reading outside the string.
    constexpr char kLetters[] = "?BNFCVT";
    return type >= 1 && type <= 6 ? kLetters[type] : '?';
}

// The size in bytes of a LOAD's immediate value for the type; 0 for a type without one.
int32_t ImmediateSize(int32_t type) {
    // These sizes must match what EmitLoad writes. A vector takes 32 bytes because all four of its
    // doubles are stored, and a colour 16 because its four parts are floats.
    switch (type) {
    case QOR_SHADER_TYPE_BOOL:
    case QOR_SHADER_TYPE_INT:
        return 4;
    case QOR_SHADER_TYPE_FLOAT:
        return 8;
    case QOR_SHADER_TYPE_COLOR:
        return 16;
    case QOR_SHADER_TYPE_VECTOR:
        return 32;
    default:
        return 0;
    }
}

// Looks in three places in turn: the four special opcodes, the core rows, then the built-in
// functions. The table paths leave the form alone, so the caller must pass a freshly made Layout.
// Opcode 213, for example, gives the name "MULCF C" and the banks "CCF", which is three registers.
bool FindLayout(int32_t opcode, Layout& layout) {
    if (opcode == QOR_OP_LOAD || opcode == QOR_OP_MOVE) {
        layout.form = opcode == QOR_OP_LOAD ? Form::Load : Form::Move;
        layout.mnemonic = opcode == QOR_OP_LOAD ? "LOAD" : "MOVE";
        return true;
    }
    if (opcode == QOR_OP_CMP || opcode == QOR_OP_JMP) {
        layout.form = opcode == QOR_OP_CMP ? Form::Compare : Form::Jump;
        layout.mnemonic = opcode == QOR_OP_CMP ? "CMP B" : "JMP";
        // Only the register gets a bank letter; the jump offset that follows it in a CMP is not a
        // register and is left to the form.
        layout.banks[0] = opcode == QOR_OP_CMP ? 'B' : '\0';
        return true;
    }
    for (const CoreRow& row : kCoreRows)
        if (row.opcode == opcode) {
            layout.mnemonic = row.mnemonic;
            // Copying one byte less than the array holds keeps its last zero, so the banks stay
            // terminated.
            std::strncpy(layout.banks, row.banks, sizeof layout.banks - 1);
            return true;
        }
    const QorShaderFunctionRow* function = QorShaderFindFunctionRow(opcode);
    if (function == nullptr)
        return false;
    const char bank = BankLetter(function->returnType);
    // The mnemonic list leaves out the first row of the function table, hence the minus one: row 1
    // takes entry 0.
    layout.mnemonic = kBuiltInMnemonics[function - kQorShaderFunctionRows - 1];
    layout.mnemonic.AppendChar(' ');
    layout.mnemonic.AppendChar(bank);
    layout.banks[0] = bank;
    size_t n = 1;
    // The parameter letters become bank letters once upper-cased. The bound leaves the final zero
    // in place, which RegisterCount needs.
    for (const char* p = function->parameters; *p != '\0' && n < sizeof layout.banks - 1; ++p)
        layout.banks[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return true;
}

// Counts the destination as well as the sources: 3 for "NNN", 0 for NOP.
int32_t RegisterCount(const Layout& layout) {
    return static_cast<int32_t>(std::strlen(layout.banks));
}

// The same limit serves every bank, so a register number can be checked without knowing its type.
bool IsRegister(int32_t index) {
    return index >= 0 && index < QOR_SHADER_REGISTER_COUNT;
}

QorString Number(double value) {
    return QorString(static_cast<float>(value), 4);
}

} // namespace

// The result is in bytes and includes the opcode word. A nonzero result means that the whole
// instruction lies inside the code, so callers read its operands without further bounds checks.
int32_t QorShaderInstructionSize(const uint8_t* code, int32_t length, int32_t offset) {
    if (code == nullptr || offset < 0 || offset > length - 4)
        return 0;
    Layout layout;
    if (!FindLayout(QorShaderStream::Word(code, offset), layout))
        return 0;
    int32_t size = 4;
    switch (layout.form) {
    case Form::Registers:
        // ADDN has three registers and so takes 4 + 12 = 16 bytes.
        size += 4 * RegisterCount(layout);
        break;
    case Form::Compare:
        size += 8;
        break;
    case Form::Jump:
        size += 4;
        break;
    case Form::Move:
        size += 12;
        break;
    case Form::Load:
        // The type word decides the size of the immediate value, so it must be inside the code
        // before it is read.
        if (offset + 8 > length)
            return 0;
        // The 8 covers the type and register words. A LOAD of a float takes 4 + 8 + 8 = 20 bytes,
        // one of a vector 44.
        size += 8 + ImmediateSize(QorShaderTypeFromWord(QorShaderStream::Word(code, offset + 4)));
        break;
    }
    return offset + size <= length ? size : 0;
}

// Works in two passes: the first decodes every instruction and collects the jump targets, the
// second compares the targets with the instruction starts found.
QorShaderCodeCheck QorShaderCheckCode(const uint8_t* code, int32_t length) {
    QorShaderCodeCheck check;
    // Tested ahead of the pointer, so a null pointer with length 0 passes.
    if (length == 0) {
        check.ok = true;
        return check;
    }
    if (code == nullptr || length < 0 || length % 4 != 0) {
        check.reason = "length";
        return check;
    }
    // Instruction starts, and the jump targets still to be met; targets only ever lie ahead.
    std::vector<uint8_t> start(static_cast<size_t>(length / 4) + 1, 0);
    std::vector<int32_t> targets;
    int32_t offset = 0;
    int32_t last = QOR_OP_NOP;
    while (offset < length) {
        // Set before any test of this instruction, so each failure inside the loop reports where
        // it begins.
        check.offset = offset;
        const int32_t size = QorShaderInstructionSize(code, length, offset);
        if (size == 0) {
            check.reason = "opcode";
            return check;
        }
        start[static_cast<size_t>(offset / 4)] = 1;
        const int32_t opcode = QorShaderStream::Word(code, offset);
        Layout layout;
        // The result needs no test: a nonzero size already proves that the opcode is known.
        FindLayout(opcode, layout);
        switch (layout.form) {
        case Form::Registers:
            for (int32_t i = 0; i < RegisterCount(layout); ++i)
                if (!IsRegister(QorShaderStream::Word(code, offset + 4 + 4 * i))) {
                    check.reason = "register";
                    return check;
                }
            break;
        case Form::Load:
        case Form::Move:
            // Word 1 is the type, so the registers are word 2 for LOAD and words 2 and 3 for MOVE.
            for (int32_t i = layout.form == Form::Load ? 1 : 2; i > 0; --i)
                if (!IsRegister(QorShaderStream::Word(code, offset + 4 + 4 * i))) {
                    check.reason = "register";
                    return check;
                }
            break;
        case Form::Compare:
        case Form::Jump: {
            const int32_t at = layout.form == Form::Compare ? offset + 8 : offset + 4;
            if (layout.form == Form::Compare && !IsRegister(QorShaderStream::Word(code, offset + 4))) {
                check.reason = "register";
                return check;
            }
            // Computed in 64 bits so that a huge offset cannot wrap around into the valid range. A
            // CMP at 0 has its offset word at 8; an offset of 8 there leads to 8 + 4 + 8 = 20.
            const int64_t target = static_cast<int64_t>(at) + 4 + QorShaderStream::Word(code, at);
            // An offset of 0 is allowed and leads to the next instruction. A target equal to the
            // length is refused, as no instruction starts there. The same limits keep the index
            // into the start marks in range.
            if (target < at + 4 || target >= length || target % 4 != 0) {
                check.reason = "jump";
                return check;
            }
            // The target lies ahead and is not decoded yet, so whether an instruction starts there
            // is settled after the walk.
            targets.push_back(static_cast<int32_t>(target));
            break;
        }
        }
        last = opcode;
        offset += size;
    }
    // On failure the reported offset is the target itself, not the jump that leads to it.
    for (int32_t target : targets)
        if (start[static_cast<size_t>(target / 4)] == 0) {
            check.offset = target;
            check.reason = "jump";
            return check;
        }
    // The five return opcodes are numbered without gaps, 3 to 7, so a range test covers them.
    if (last != QOR_OP_END && !(last >= QOR_OP_RETB && last <= QOR_OP_RETV)) {
        check.offset = length;
        check.reason = "end";
        return check;
    }
    check.ok = true;
    return check;
}

std::vector<QorString> QorShaderListCode(const uint8_t* code, int32_t length) {
    std::vector<QorString> lines;
    lines.emplace_back(" --- Qor Code Generator Output --- ");
    int32_t offset = 0;
    while (code != nullptr && offset <= length - 4) {
        const int32_t opcode = QorShaderStream::Word(code, offset);
        const int32_t size = QorShaderInstructionSize(code, length, offset);
        Layout layout;
        // Moves on by a single word, so that the listing can pick up again at the next word that
        // decodes. Each word skipped this way adds its own empty line.
        if (size == 0 || !FindLayout(opcode, layout)) {
            lines.emplace_back();
            offset += 4;
            continue;
        }
        auto word = [&](int32_t i) { return QorShaderStream::Word(code, offset + 4 * i); };
        QorString line = layout.mnemonic;
        switch (layout.form) {
        case Form::Registers:
            for (int32_t i = 0; i < RegisterCount(layout); ++i) {
                // The mnemonic already ends in the first register's bank letter, so only later
                // operands add one: "ADDN N" then 64 gives "ADDN N64".
                if (i > 0) {
                    line += ", ";
                    line.AppendChar(layout.banks[i]);
                }
                line += QorString(word(1 + i));
            }
            break;
        case Form::Compare:
            line += QorString(word(1)) + ", " + QorString(word(2));
            break;
        case Form::Jump:
            line += " " + QorString(word(1));
            break;
        case Form::Move:
        case Form::Load: {
            const int32_t type = QorShaderTypeFromWord(word(1));
            line.AppendChar(' ');
            line.AppendChar(BankLetter(type));
            line += QorString(word(2));
            if (layout.form == Form::Move) {
                line += ", ";
                line.AppendChar(BankLetter(type));
                line += QorString(word(3));
                break;
            }
            // The immediate value follows the opcode, type and register words, which is the same
            // place as word 3.
            const int32_t at = offset + 12;
            if (type == QOR_SHADER_TYPE_BOOL || type == QOR_SHADER_TYPE_INT)
                line += ", " + QorString(word(3));
            else if (type == QOR_SHADER_TYPE_FLOAT)
                line += ", " + Number(QorShaderStream::Double(code, at));
            else if (type == QOR_SHADER_TYPE_COLOR) {
                const QorColor c = QorShaderStream::Color(code, at);
                line += ", (" + Number(c.r) + ", " + Number(c.g) + ", " + Number(c.b) + ", " + Number(c.a) + ")";
            } else if (type == QOR_SHADER_TYPE_VECTOR) {
                const QorVector v = QorShaderStream::Vector(code, at);
                // The fourth component is stored in the code but not listed.
                line += ", (" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
            }
            break;
        }
        }
        lines.push_back(line);
        if (opcode == QOR_OP_END)
            break;
        offset += size;
    }
    return lines;
}
