/*
 * Runs small hand-assembled programs on the shader machine and checks the returned colour, the
 * glow and the values written back to the caller. Code is installed in a section of the scene's
 * shader and executed through the material, which picks the shader for that section. Registers lie
 * in separate banks by type: the tests use low numbers for values shared with QorShadeInputs, and
 * numbers from 64 up, which keep what a test puts there before a run, for their own work.
 */
#include "ShaderTestSupport.h"

#include "shading/QorShaderRay.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace shader_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(QorShaderVM, TheHandAssembledFloatReturnGivesWhite) {
    ShadedScene scene;
    // F64 is loaded with 1.0 and returned; a float fills red, green and blue, and alpha becomes 1.
    // The glow starts at 9 and must come back as 0.
    scene.Install(1, Assembler().LoadF(64, 1.0).Ret(F, 64).Nop().End());
    ExpectColor(scene.Run(), 1, 1, 1, 1);
    ExpectColor(scene.glow, 0, 0, 0, 0);
}

TEST(QorShaderVM, RunsThatDoNotStartWriteNothing) {
    ShadedScene scene;
    // If this code ran it would put 7.0 in F3, the register of the weight. An unchanged weight of
    // 0.5 and a glow still at 9 therefore prove that nothing was executed.
    scene.Install(1, Assembler().LoadF(3, 7.0).Ret(F, 3).End());
    scene.inputs.floats[QorShadeInputs::kWeight] = 0.5;
    auto unchanged = [&] {
        EXPECT_EQ(scene.inputs.floats[QorShadeInputs::kWeight], 0.5);
        ExpectColor(scene.glow, 9, 9, 9, 9);
    };
    ExpectColor(scene.vm->Execute(nullptr, 1, scene.inputs, nullptr, scene.glow), 0, 0, 0, 0);
    unchanged();
    for (int32_t section : {-1, 9, 10}) {
        ExpectColor(scene.Run(section), 0, 0, 0, 0);
        unchanged();
    }
    ExpectColor(scene.Run(2), 0, 0, 0, 0); // section 2 has no code
    unchanged();
    // A shader whose inputs changed is not run; it shows up as opaque red instead of transparent
    // black.
    scene.shader->GetData()->SetInputsChanged(true);
    ExpectColor(scene.Run(1), 1, 0, 0, 1);
    unchanged();
    scene.shader->GetData()->SetInputsChanged(false);
    scene.material->GetData()->SetShaderId(1, -1);
    ExpectColor(scene.Run(1), 0, 0, 0, 0);
    unchanged();
}

TEST(QorShaderVM, TheEmptySectionWritesTheOutputsBackAsTheyCameIn) {
    ShadedScene scene;
    // With only an end word the run does start, so unlike a refused one it clears the glow and
    // writes the outputs back.
    scene.Install(1, Assembler().End());
    scene.inputs.outPhotonCaustics = 7;
    scene.inputs.floats[QorShadeInputs::kWeight] = 0.25;
    scene.inputs.floats[QorShadeInputs::kOutPhotonDistance] = 3.0;
    scene.inputs.vectors[QorShadeInputs::kOutPhotonDir] = QorVector(1, 2, 3, 0);
    scene.inputs.colors[QorShadeInputs::kOutPhotonStore] = QorColor(0.1f, 0.2f, 0.3f, 0.4f);
    ExpectColor(scene.Run(), 0, 0, 0, 0);
    ExpectColor(scene.glow, 0, 0, 0, 0);
    EXPECT_EQ(scene.inputs.outPhotonCaustics, 1);
    EXPECT_EQ(scene.inputs.outPhotonStore, 0);
    EXPECT_EQ(scene.inputs.floats[QorShadeInputs::kWeight], 0.25);
    EXPECT_EQ(scene.inputs.floats[QorShadeInputs::kOutPhotonDistance], 3.0);
    EXPECT_EQ(scene.inputs.vectors[QorShadeInputs::kOutPhotonDir].y, 2.0);
    ExpectColor(scene.inputs.colors[QorShadeInputs::kOutPhotonStore], 0.1f, 0.2f, 0.3f, 0.4f);
}

TEST(QorShaderVM, OutputsWrittenByTheCodeReachTheCaller) {
    ShadedScene scene;
    // The low registers are the caller's outputs: B1 is the store flag, F3 the weight, F17 the
    // photon distance, V8 the direction and C7 the continued colour. The word 5 loaded into B1
    // comes out as 1.
    scene.Install(1, Assembler()
                         .LoadB(1, 5)
                         .LoadF(3, 0.75)
                         .LoadF(17, 9.5)
                         .LoadV(8, 0, 0, 1, 0)
                         .LoadC(7, 0.5f, 0.5f, 0.5f, 1.0f)
                         .LoadC(64, 0.2f, 0.4f, 0.6f, 0.8f)
                         .Ret(C, 64)
                         .End());
    ExpectColor(scene.Run(), 0.2f, 0.4f, 0.6f, 0.8f);
    ExpectColor(scene.glow, 0, 0, 0, 1); // a loaded colour's glow
    EXPECT_EQ(scene.inputs.outPhotonStore, 1);
    EXPECT_EQ(scene.inputs.floats[QorShadeInputs::kWeight], 0.75);
    EXPECT_EQ(scene.inputs.floats[QorShadeInputs::kOutPhotonDistance], 9.5);
    EXPECT_EQ(scene.inputs.vectors[QorShadeInputs::kOutPhotonDir].z, 1.0);
    ExpectColor(scene.inputs.colors[QorShadeInputs::kOutPhotonContinue], 0.5f, 0.5f, 0.5f, 1.0f);
}

TEST(QorShaderVM, ReturnsOfEachBank) {
    struct Case {
        const char* name;
        Assembler code;
        float r, g, b, a;
    };
    // These banks are turned into a colour with alpha 1. The integer 3 is spread to 3, 3, 3
    // without clamping, and the vector's w of 9 is dropped.
    std::vector<Case> cases;
    cases.push_back({"bool", Assembler().LoadB(64, 1).Ret(B, 64).End(), 1, 1, 1, 1});
    cases.push_back({"int", Assembler().LoadN(64, 3).Ret(N, 64).End(), 3, 3, 3, 1});
    cases.push_back({"vector", Assembler().LoadV(64, 1, 2, 3, 9).Ret(V, 64).End(), 1, 2, 3, 1});
    cases.push_back({"input register", Assembler().Ret(F, 2).End(), 1.5f, 1.5f, 1.5f, 1});
    for (Case& c : cases) {
        ShadedScene scene;
        scene.inputs.floats[QorShadeInputs::kEta] = 1.5;
        scene.Install(1, c.code);
        const QorColor result = scene.Run();
        EXPECT_FLOAT_EQ(result.r, c.r) << c.name;
        EXPECT_FLOAT_EQ(result.b, c.b) << c.name;
        EXPECT_FLOAT_EQ(result.a, c.a) << c.name;
        ExpectColor(scene.glow, 0, 0, 0, 0);
    }
}

TEST(QorShaderVM, CompareJumpsOnlyOnTheByteOne) {
    // CMP B66 jumps to "return F64" (1); otherwise the JMP skips it to "return F65" (0).
    for (uint8_t byte : {uint8_t{1}, uint8_t{2}, uint8_t{0}}) {
        ShadedScene scene;
        scene.vm->Bool(66) = byte;
        scene.vm->Float(64) = 1.0;
        scene.vm->Float(65) = 0.0;
        // Offsets count from the end of the jumping instruction. CMP takes 12 bytes, JMP and each
        // RET 8, so CMP's 8 leads from byte 12 to 20, the first return, and JMP's 8 from byte 20
        // to 28, the second.
        scene.Install(1, Assembler().Cmp(66, 8).Jmp(8).Ret(F, 64).Ret(F, 65).End());
        EXPECT_FLOAT_EQ(scene.Run().r, byte == 1 ? 1.0f : 0.0f) << int(byte);
    }
}

TEST(QorShaderVM, OperatorRules) {
    struct Case {
        const char* name;
        Assembler code;
        float r, g, b, a;
    };
    // The target register comes first, then the sources, and equal numbers in different banks are
    // different registers: MULVF with 65, 64, 64 sets V65 from V64 and F64.
    std::vector<Case> cases;
    cases.push_back(
        {"ADDC keeps the first alpha",
         Assembler().LoadC(64, 1, 0, 0, 0.25f).LoadC(65, 0, 1, 0, 1).Op(QOR_OP_ADDC, {66, 64, 65}).Ret(C, 66).End(), 1,
         1, 0, 0.25f});
    cases.push_back({"MULVF keeps w",
                     Assembler().LoadV(64, 1, 2, 3, 1).LoadF(64, 2.0).Op(QOR_OP_MULVF, {65, 64, 64}).Ret(V, 65).End(),
                     2, 4, 6, 1});
    cases.push_back(
        {"DIVCF", Assembler().LoadC(64, 1, 2, 4, 0.5f).LoadF(64, 2.0).Op(QOR_OP_DIVCF, {65, 64, 64}).Ret(C, 65).End(),
         0.5f, 1, 2, 0.5f});
    // NaN equals nothing, itself included, so comparing F64 with F64 gives 0 here and 1 for the
    // opposite operator below.
    cases.push_back({"EQLF NaN", Assembler().Op(QOR_OP_EQLF, {64, 64, 64}).Ret(B, 64).End(), 0, 0, 0, 1});
    cases.push_back({"NEQLF NaN", Assembler().Op(QOR_OP_NEQLF, {64, 64, 64}).Ret(B, 64).End(), 1, 1, 1, 1});
    cases.push_back(
        {"GRTF NaN", Assembler().LoadF(65, 0.0).Op(QOR_OP_GRTF, {64, 64, 65}).Ret(B, 64).End(), 0, 0, 0, 1});
    cases.push_back({"DIVN by zero",
                     Assembler().LoadN(64, 7).LoadN(65, 0).Op(QOR_OP_DIVN, {66, 64, 65}).Ret(N, 66).End(), 0, 0, 0, 1});
    cases.push_back({"DIVN truncates",
                     Assembler().LoadN(64, -7).LoadN(65, 2).Op(QOR_OP_DIVN, {66, 64, 65}).Ret(N, 66).End(), -3, -3, -3,
                     1});
    cases.push_back({"REM N by zero",
                     Assembler().LoadN(64, 7).LoadN(65, 0).Op(QOR_OP_REMN, {66, 64, 65}).Ret(N, 66).End(), 0, 0, 0, 1});
    // INT_MAX plus 1 must give INT_MIN. The code compares inside the integer bank, since the
    // returned colour is made of floats, which cannot hold every int exactly.
    cases.push_back({"ADDN wraps",
                     Assembler()
                         .LoadN(64, INT_MAX)
                         .LoadN(65, 1)
                         .Op(QOR_OP_ADDN, {66, 64, 65})
                         .LoadN(67, INT_MIN)
                         .Op(QOR_OP_EQLN, {65, 66, 67})
                         .Ret(B, 65)
                         .End(),
                     1, 1, 1, 1});
    // B65 is a copy of B64, so both operands are 1 and the result is 0.
    cases.push_back({"NAND of 1 and 2",
                     Assembler().LoadB(64, 1).Move(B, 65, 64).Op(QOR_OP_NAND, {66, 64, 65}).Ret(B, 66).End(), 0, 0, 0,
                     1});
    cases.push_back({"texture load changes nothing",
                     Assembler().LoadF(64, 0.5).Op(QOR_OP_LOAD, {105, 64}).Ret(F, 64).End(), 0.5f, 0.5f, 0.5f, 1});
    cases.push_back({"colour move copies the glow", Assembler().LoadC(64, 1, 1, 1, 1).Move(C, 65, 64).Ret(C, 65).End(),
                     1, 1, 1, 1});
    for (Case& c : cases) {
        ShadedScene scene;
        // The NaN cases read F64 without loading it, so the value is planted here; the other cases
        // that use F64 load it themselves.
        scene.vm->Float(64) = std::nan("");
        scene.Install(1, c.code);
        const QorColor result = scene.Run();
        EXPECT_FLOAT_EQ(result.r, c.r) << c.name;
        EXPECT_FLOAT_EQ(result.g, c.g) << c.name;
        EXPECT_FLOAT_EQ(result.b, c.b) << c.name;
        EXPECT_FLOAT_EQ(result.a, c.a) << c.name;
    }
}

TEST(QorShaderVM, ColourOperatorsCombineTheGlowLikeTheValue) {
    ShadedScene scene;
    scene.vm->Glow(64) = QorColor(0.5f, 0.25f, 0.0f, 1.0f);
    scene.vm->Glow(65) = QorColor(0.5f, 0.25f, 1.0f, 0.0f);
    scene.vm->Color(64) = QorColor(1, 1, 1, 1);
    scene.vm->Color(65) = QorColor(1, 1, 1, 1);
    scene.Install(1, Assembler().Op(QOR_OP_ADDC, {66, 64, 65}).Ret(C, 66).End());
    // Colours 64 and 65 are not loaded by the run: the registers keep what the test put there.
    scene.Run();
    // Glows are added as the colours are: 0.5 + 0.5, 0.25 + 0.25 and 0 + 1, while alpha is the
    // first operand's 1.
    ExpectColor(scene.glow, 1.0f, 0.5f, 1.0f, 1.0f);
}

TEST(QorShaderVM, IntegerEdgesAreDefined) {
    // The true quotient, 2147483648, does not fit in 32 bits and plain C++ division would be
    // undefined; the result wraps to INT_MIN.
    EXPECT_EQ(QorShaderMath::DivideInt(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(QorShaderMath::DivideInt(5, 0), 0);
    EXPECT_EQ(QorShaderMath::RemainderInt(INT_MIN, -1), 0);
    EXPECT_EQ(QorShaderMath::RemainderInt(-7, 2), -1);
    struct Case {
        double in;
        int32_t out;
    };
    // The results are the low 32 bits of the value cut to a 64-bit integer and held at its limits.
    // 3e9 gives 3000000000 - 4294967296 = -1294967296; 1e300 stops at the largest value, whose low
    // bits are all ones, so -1; -1e300 stops at the smallest, whose low bits are 0.
    const Case cases[] = {{3e9, -1294967296},
                          {-2.9, -2},
                          {2.9, 2},
                          {std::nan(""), 0},
                          {1e300, -1},
                          {-1e300, 0},
                          {std::numeric_limits<double>::infinity(), -1}};
    for (const Case& c : cases)
        EXPECT_EQ(QorShaderMath::FloatToInt(c.in), c.out) << c.in;

    ShadedScene scene;
    scene.Install(
        1, Assembler().LoadN(64, INT_MIN).Op(QOR_OP_ABSN, {65, 64}).Op(QOR_OP_EQLN, {64, 64, 65}).Ret(B, 64).End());
    ExpectColor(scene.Run(), 1, 1, 1, 1);
}

TEST(QorShaderVM, SectionsMapToTheirSlots) {
    ShadedScene scene;
    QorMaterialData& data = *scene.material->GetData();
    // Sections 5 to 8 belong to slot 3 when its id is set; here it is not, so they fall back to
    // slots 1 and 2.
    const int32_t expected[9] = {0, 1, 1, 2, 2, 1, 1, 2, 2};
    for (int32_t section = 0; section < 9; ++section)
        EXPECT_EQ(QorShaderVM::SlotForSection(*scene.material, section), expected[section]) << section;
    data.SetShaderId(3, 12345); // names nothing, still chosen
    for (int32_t section = 5; section < 9; ++section)
        EXPECT_EQ(QorShaderVM::SlotForSection(*scene.material, section), 3);
    EXPECT_EQ(QorShaderVM::SlotForSection(*scene.material, 9), -1);
    // The shader of slot 1 has this code, but slot 3 is chosen first and its id finds no shader,
    // so the run gives zero. Setting slot 3 to -1 brings slot 1 back.
    scene.Install(6, Assembler().LoadF(64, 1.0).Ret(F, 64).End());
    ExpectColor(scene.Run(6), 0, 0, 0, 0);
    data.SetShaderId(3, -1);
    ExpectColor(scene.Run(6), 1, 1, 1, 1);
}

TEST(QorShaderVM, MaterialValuesLoadIntoTheirRegisters) {
    ShadedScene scene;
    QorMaterialData& data = *scene.material->GetData();
    auto* colour = new QorShaderInput(C, "Tint");
    colour->registerIndex = 70;
    colour->color = QorColor(0.25f, 0.5f, 0.75f, 1.0f);
    data.AddInput(1, colour);
    // This input gets no register number, so its 5.0 must go nowhere; F64 still holding 2.0 after
    // the run shows that.
    auto* skipped = new QorShaderInput(F, "Unassigned");
    skipped->floatValue = 5.0;
    data.AddInput(1, skipped);
    scene.vm->Float(64) = 2.0;
    scene.Install(1, Assembler().Op(QorShaderOpcode("cInterpolate"), {71, 70, 70, 64}).Ret(C, 70).End());
    ExpectColor(scene.Run(), 0.25f, 0.5f, 0.75f, 1.0f);
    ExpectColor(scene.glow, 0, 0, 0, 1);
    EXPECT_EQ(scene.vm->Float(64), 2.0);
    // A value changed in place reaches the machine once the snapshot is refreshed.
    colour->color.r = 1.0f;
    data.RefreshValues();
    EXPECT_FLOAT_EQ(scene.Run().r, 1.0f);
}

namespace {

// A ray whose traced bundle shades the same material on the next machine, as the renderer does.
class NestingRay : public QorShaderRay {
public:
    explicit NestingRay(ShadedScene& scene) : scene_(scene) {}
    int32_t GetKind() const override { return 1; }
    const QorRenderRay& GetRenderRay() const override { return ray_; }
    const QorRenderHit& GetRenderHit() const override { return hit_; }
    QorRandom* GetRandom() override { return nullptr; }
    QorColor TraceCone(const QorShaderCone& cone, QorColor& glow) override {
        ++traces;
        QorShadeInputs inputs;
        QorColor innerGlow;
        // The inner run has its own machine and inputs, so it cannot touch the outer registers.
        // The last argument first resets glow to a default colour and then passes glow itself for
        // Execute to write.
        return inner.Execute(scene_.material, 2, inputs, nullptr, glow = innerGlow);
    }

    int traces = 0;
    QorShaderVM inner;

private:
    ShadedScene& scene_;
    QorRenderRay ray_;
    QorRenderHit hit_;
};

} // namespace

TEST(QorShaderVM, ANestedRunLeavesTheOuterRegistersIntact) {
    ShadedScene scene;
    // Section 2 (the nested one) writes F64 and C64 with its own values.
    scene.Install(2, Assembler().LoadF(64, 99.0).LoadC(64, 0, 0, 1, 1).Ret(C, 64).End());
    // The trace puts the inner run's blue, 0, 0, 1, 1, into C65, and MULCF scales it by F64, still
    // 0.5, to 0, 0, 0.5 with alpha left at 1. On a shared machine F64 would be 99 by then.
    scene.Install(1, Assembler()
                         .LoadF(64, 0.5)
                         .LoadV(64, 0, 0, 1, 0)
                         .Op(QorShaderOpcode("cTraceRay"), {65, 64, 64})
                         .Op(QOR_OP_MULCF, {66, 65, 64})
                         .Ret(C, 66)
                         .End());
    auto ray = std::make_unique<NestingRay>(scene);
    ExpectColor(scene.Run(1, ray.get()), 0, 0, 0.5f, 1);
    EXPECT_EQ(ray->traces, 1);
    EXPECT_EQ(scene.vm->Float(64), 0.5);
    EXPECT_EQ(ray->inner.Float(64), 99.0);
}
