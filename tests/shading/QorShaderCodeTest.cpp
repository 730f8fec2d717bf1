/*
 * Checks the functions that read shader code as bytes without running it: the type words, the
 * checker, the listing and the instruction sizes. Programs come from the Assembler as a row of
 * 4-byte words, low byte first, each instruction starting with its opcode. The checker decides
 * whether code may be decoded, so the fuzz test walks a program by instruction size only after it
 * has passed.
 */
#include "ShaderTestSupport.h"

#include "shading/QorShaderCode.h"

#include <gtest/gtest.h>

#include <random>

using namespace shader_test;

TEST(QorShaderCode, TheFloatReturnOfTheCodeGeneratorIs36Bytes) {
    Assembler code;
    code.LoadF(64, 1.0).Ret(F, 64).Nop().End();
    ASSERT_EQ(code.Size(), 36);
    // The load takes 20 bytes: opcode 200, type word 102, register 64 and the 8-byte double 1.0.
    // The return takes 8, the no-op and the end 4 each, which makes 36.
    const uint8_t expected[36] = {200,  0,    0, 0, 102, 0, 0,  0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0xF0, 0x3F, 5, 0, 0,   0, 64, 0, 0,  0, 0, 0, 0, 0, 8, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(expected, expected + 36), code.Bytes());
    EXPECT_TRUE(QorShaderCheckCode(code.Bytes().data(), code.Size()).ok);
}

// A type can appear as 1 to 6 or as 100 to 105, and both forms map to the same number. The first
// word past the range, 106, comes back unchanged.
TEST(QorShaderCode, TypeWords) {
    EXPECT_EQ(QorShaderTypeWord(F), 102);
    for (int32_t type = 1; type <= 6; ++type) {
        EXPECT_EQ(QorShaderTypeFromWord(99 + type), type);
        EXPECT_EQ(QorShaderTypeFromWord(type), type);
    }
    EXPECT_EQ(QorShaderTypeFromWord(106), 106);
}

TEST(QorShaderCode, TheCheckerRefusesWhatCouldRunAway) {
    struct Case {
        const char* name;
        Assembler code;
        bool ok;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty section", Assembler().End(), true, ""});
    cases.push_back({"ends with a return", Assembler().LoadN(64, 1).Ret(N, 64), true, ""});
    // Jump distances count from the end of the jump instruction. Here 8 skips the two 4-byte
    // no-ops and lands on the end.
    cases.push_back({"forward jump over one", Assembler().LoadB(64, 1).Cmp(64, 8).Jmp(8).Nop().Nop().End(), true, ""});
    cases.push_back({"no end", Assembler().Nop(), false, "end"});
    cases.push_back({"unknown opcode", Assembler().Word(9).End(), false, "opcode"});
    cases.push_back({"unassigned built-in", Assembler().Op(1413, {64, 64}).End(), false, "opcode"});
    cases.push_back({"register beyond bank", Assembler().Op(QOR_OP_ADDN, {64, 1024, 0}).End(), false, "register"});
    cases.push_back({"negative register", Assembler().Ret(F, -1).End(), false, "register"});
    cases.push_back({"load register", Assembler().LoadF(4096, 1.0).End(), false, "register"});
    cases.push_back({"move source", Assembler().Move(C, 64, 5000).End(), false, "register"});
    // The no-op takes bytes 0 to 3 and the jump 4 to 11, so -12 leads from 12 back to 0. Code that
    // can only jump forward cannot loop.
    cases.push_back({"backward jump", Assembler().Nop().Jmp(-12).End(), false, "jump"});
    cases.push_back({"jump onto itself", Assembler().Jmp(-8).End(), false, "jump"});
    cases.push_back({"jump past the end", Assembler().Jmp(4).End(), false, "jump"});
    // Lands 4 bytes into the load, on its type word. That is inside the code but not the start of
    // an instruction.
    cases.push_back({"jump into an operand", Assembler().Jmp(4).LoadN(64, 0).End(), false, "jump"});
    // Operands cut off by the end of the code are reported under "opcode", not "register", because
    // the instruction cannot be read whole.
    cases.push_back({"truncated operands", Assembler().Word(QOR_OP_ADDF).Word(64), false, "opcode"});
    cases.push_back({"truncated immediate", Assembler().Op(QOR_OP_LOAD, {102, 64, 0}), false, "opcode"});
    cases.push_back({"texture load has no value", Assembler().Op(QOR_OP_LOAD, {105, 64}).End(), true, ""});
    cases.push_back({"built-in operand count", Assembler().Op(QorShaderOpcode("fPow"), {64, 64, 65}).End(), true, ""});
    for (const Case& c : cases) {
        const QorShaderCodeCheck check = QorShaderCheckCode(c.code.Bytes().data(), c.code.Size());
        EXPECT_EQ(check.ok, c.ok) << c.name;
        EXPECT_STREQ(check.reason, c.reason) << c.name;
    }
    // Six bytes are not a whole number of words, so the code is refused. A null pointer with
    // length 0 counts as an empty program and passes.
    const uint8_t odd[6] = {8, 0, 0, 0, 0, 0};
    EXPECT_FALSE(QorShaderCheckCode(odd, 6).ok);
    EXPECT_TRUE(QorShaderCheckCode(nullptr, 0).ok);
}

TEST(QorShaderCode, ListingNamesEachInstruction) {
    Assembler code;
    code.LoadF(64, 1.5)
        .LoadC(65, 1.0f, 0.5f, 0.25f, 1.0f)
        .LoadV(66, 1.0, 2.0, 3.0, 0.0)
        .Op(QOR_OP_ADDN, {64, 65, 66})
        .Op(QOR_OP_MULCF, {64, 65, 66})
        .Cmp(70, 8)
        .Jmp(0)
        .Move(T, 64, 65)
        .Op(QorShaderOpcode("fClamp"), {64, 65, 66, 67})
        .Ret(F, 64)
        .End()
        .Word(12345);
    // The letter before a register comes from the instruction, so MULCF shows two colours and a
    // float. Built-ins lose their prefix letter, and the w of a vector is not printed. The listing
    // stops at END: the word 12345 after it adds no line.
    const std::vector<QorString> lines = QorShaderListCode(code.Bytes().data(), code.Size());
    const char* expected[] = {" --- Qor Code Generator Output --- ",
                              "LOAD F64, 1.5000",
                              "LOAD C65, (1.0000, 0.5000, 0.2500, 1.0000)",
                              "LOAD V66, (1.0000, 2.0000, 3.0000)",
                              "ADDN N64, N65, N66",
                              "MULCF C64, C65, F66",
                              "CMP B70, 8",
                              "JMP 0",
                              "MOVE T64, T65",
                              "CLAMP F64, F65, F66, F67",
                              "RET F64",
                              "END"};
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], QorString(expected[i])) << i;

    Assembler unknown;
    unknown.Word(77).End();
    const std::vector<QorString> withUnknown = QorShaderListCode(unknown.Bytes().data(), unknown.Size());
    // An unknown word gives an empty line and reading goes on with the next word, so END is still
    // listed.
    ASSERT_EQ(withUnknown.size(), 3u);
    EXPECT_EQ(withUnknown[1], QorString(""));
    EXPECT_EQ(withUnknown[2], QorString("END"));
}

// Random words and damaged valid code: the checker never reads outside the code and whatever
// it passes decodes into whole instructions ending in END or a return.
TEST(QorShaderCode, SeededFuzzOfTheChecker) {
    std::mt19937 random(31);
    Assembler base;
    base.LoadF(64, 2.0).LoadB(64, 1).Cmp(64, 8).Jmp(4).Nop().Op(QorShaderOpcode("fSin"), {65, 64}).Ret(F, 65).End();
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> bytes = base.Bytes();
        if (round % 2 == 0) {
            // Overwrites one to four bytes. Values below 12 keep many words near the small
            // opcodes, so more of the damaged programs get past the first checks.
            for (int e = 0; e < 1 + static_cast<int>(random() % 4); ++e)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random() % 12);
        } else {
            bytes.resize(4 * (1 + random() % 16));
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(random() % 3 == 0 ? random() : random() % 9);
        }
        // One round in five is cut to a random length, which may be 0 or end in the middle of a
        // word.
        if (random() % 5 == 0)
            bytes.resize(random() % (bytes.size() + 1));
        const int32_t length = static_cast<int32_t>(bytes.size());
        // Empty code passes the checker but has no last instruction to look at, so it is skipped
        // along with the refused programs.
        if (!QorShaderCheckCode(bytes.data(), length).ok || length == 0)
            continue;
        int32_t offset = 0;
        int32_t last = 0;
        while (offset < length) {
            const int32_t size = QorShaderInstructionSize(bytes.data(), length, offset);
            // A size of 0 would keep this loop in place forever, so the test stops here instead.
            ASSERT_GT(size, 0);
            last = QorShaderStream::Word(bytes.data(), offset);
            offset += size;
        }
        EXPECT_EQ(offset, length);
        EXPECT_TRUE(last == QOR_OP_END || (last >= QOR_OP_RETB && last <= QOR_OP_RETV));
    }
}
