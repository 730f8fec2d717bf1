/*
 * Runs the shader built-ins in small programs and checks what they leave in the registers, the
 * returned colour and the glow. A test assembles code, installs it in slot 1 of a ShadedScene,
 * runs it and reads scene.vm. Registers are numbered separately per type, so one program can use
 * float 64, vector 64 and colour 64 at once, and an operand's place in the instruction decides
 * which bank it means. For textures and rays, recording subclasses note the arguments that arrive,
 * which makes clamping visible.
 */
#include "ShaderTestSupport.h"

#include "shading/QorShaderRay.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace shader_test;

namespace {

// One built-in on float registers: F64 = op(F65, F66, F67).
double Float(QorShaderVM& vm, const char* name, std::initializer_list<double> args) {
    ShadedScene scene;
    // Arguments go to float 65 and up, leaving 64 for the result. fPow with 2 and 3 loads F65 = 2
    // and F66 = 3, then emits the function's id followed by 64, 65, 66.
    int32_t r = 65;
    std::vector<int32_t> registers{64};
    Assembler code;
    for (double a : args) {
        code.LoadF(r, a);
        registers.push_back(r++);
    }
    // Finds the function's opcode by its full name, prefix letter included. The name has to be in
    // the table, because the row is used straight after the loop.
    const QorShaderFunctionRow* row = nullptr;
    for (const QorShaderFunctionRow& candidate : kQorShaderFunctionRows)
        if (std::string_view(candidate.name) == name)
            row = &candidate;
    code.Word(row->id);
    for (int32_t reg : registers)
        code.Word(reg);
    code.End();
    scene.Install(1, code);
    // The program has no return instruction; the result is read from its register after the run.
    scene.Run();
    (void)vm;
    return scene.vm->Float(64);
}

// What the texture entry points were last asked.
struct Recorded {
    // Starts at -1, which none of the wanted types use, so a type still at -1 shows that the
    // filtered entry points were not called.
    int32_t type = -1;
    double size = -1.0;
    int32_t samples = -1;
    int calls = 0;
};

// Puts the coordinates into the colour it answers, so a test can see where it was sampled. The
// filtered forms note their arguments and then call the plain form, so calls goes up by one
// whichever way the sample comes in.
class RecordingDefinition : public QorTextureDefinition {
public:
    explicit RecordingDefinition(Recorded* out) : QorTextureDefinition(nullptr, 0x7F00), out_(out) {}
    QorColor Evaluate(double u, double v) const override {
        ++out_->calls;
        return QorColor(static_cast<float>(u), static_cast<float>(v), 0.0f, 1.0f);
    }
    QorColor Evaluate3D(double u, double v, double w) const override {
        ++out_->calls;
        return QorColor(static_cast<float>(u), static_cast<float>(v), static_cast<float>(w), 1.0f);
    }
    QorColor EvaluateFiltered(double u, double v, int32_t type, double size, int32_t samples, bool,
                              bool) const override {
        out_->type = type;
        out_->size = size;
        out_->samples = samples;
        return Evaluate(u, v);
    }
    QorColor EvaluateFiltered3D(double u, double v, double w, int32_t type, double size, int32_t samples, bool, bool,
                                bool) const override {
        out_->type = type;
        out_->size = size;
        out_->samples = samples;
        return Evaluate3D(u, v, w);
    }

private:
    // Points at the test's own record, which must outlive the evaluations. The const methods can
    // write to it because only the pointer is const in them, not its target.
    Recorded* out_;
};

// A ray that records the bundle it is asked to trace and answers a fixed colour.
class RecordingRay : public QorShaderRay {
public:
    int32_t GetKind() const override { return kind; }
    const QorRenderRay& GetRenderRay() const override { return ray; }
    const QorRenderHit& GetRenderHit() const override { return hit; }
    QorRandom* GetRandom() override { return nullptr; }
    // Glow and returned colour differ on purpose, so a test can tell that the two reach the right
    // places. The cone is copied, so it can be read after the trace.
    QorColor TraceCone(const QorShaderCone& asked, QorColor& glow) override {
        cone = asked;
        ++traces;
        glow = QorColor(0.0f, 0.5f, 0.0f, 1.0f);
        return QorColor(0.25f, 0.25f, 0.25f, 1.0f);
    }

    int32_t kind = 1;
    QorRenderRay ray;
    QorRenderHit hit;
    QorShaderCone cone;
    int traces = 0;
};

} // namespace

TEST(QorShaderBuiltIns, FloatFunctions) {
    QorShaderVM unused;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::initializer_list<double> args;
        double expected;
    };
    // Angles are in degrees: the sine of 30 is 0.5. fLog takes the base second, so 8 and 2 give 3.
    // A NaN loses to the other argument in fMin and becomes 0 in fPos. With the limits of fClamp
    // swapped, as in 0.5 between 1 and 0, the upper limit decides and the answer is 0.
    const Case cases[] = {
        {"fSin", {30.0}, 0.5},        {"fCos", {60.0}, 0.5},
        {"fASin", {0.5}, 30.0},       {"fACos", {0.5}, 60.0},
        {"fLog", {8.0, 2.0}, 3.0},    {"fRem", {7.0, 4.0}, 3.0},
        {"fPow", {2.0, 3.0}, 8.0},    {"fMin", {nan, 2.0}, 2.0},
        {"fMax", {1.0, 2.0}, 2.0},    {"fAvg", {3.0, 7.0}, 5.0},
        {"fPos", {-3.0}, 0.0},        {"fPos", {nan}, 0.0},
        {"fClamp", {5, 0, 1}, 1.0},   {"fClamp", {-2, 0, 1}, 0.0},
        {"fClamp", {0.5, 1, 0}, 0.0}, {"fDeg", {3.141592653589793}, 180.0},
        {"fFloor", {4.6}, 4.0},       {"fCeil", {4.6}, 5.0},
        {"fNeg", {1.0}, -1.0},        {"fAbs", {-3.0}, 3.0},
        {"fSqrt", {4.0}, 2.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Float(unused, c.name, c.args), c.expected, 1e-12) << c.name;
    // The value is random, so only its range can be checked, both ends allowed.
    const double r = Float(unused, "fRand", {2.0, 4.0});
    EXPECT_GE(r, 2.0);
    EXPECT_LE(r, 4.0);
}

TEST(QorShaderBuiltIns, ColourFunctionsInSinglePrecision) {
    ShadedScene scene;
    // Averages red, green and blue without alpha: (0 + 0 + 1) / 3. Counting the alpha of 1 would
    // give 0.5.
    scene.Install(1, Assembler().LoadC(64, 0, 0, 1, 1).Op(QorShaderOpcode("fColorAvg"), {64, 64}).Ret(F, 64).End());
    scene.Run();
    // Compared exactly: the average must be worked out as a float and only then widened, since a
    // double third is a different number.
    EXPECT_EQ(scene.vm->Float(64), static_cast<double>(0.33333334f));

    ShadedScene invert;
    invert.Install(1, Assembler()
                          .LoadC(64, 0.1f, 0.4f, 0.7f, 1.0f)
                          .Op(QorShaderOpcode("cInvert"), {65, 64})
                          .Op(QorShaderOpcode("fColorMin"), {64, 65})
                          .LoadF(65, 1.5)
                          .Op(QorShaderOpcode("cSetAlpha"), {66, 65, 65})
                          .Op(QorShaderOpcode("cNorm"), {66, 66})
                          .Ret(C, 66)
                          .End());
    // Inverting 0.1, 0.4, 0.7 gives 0.9, 0.6, 0.3, whose smallest channel lands in F64. The alpha
    // is then set to 1.5, and cNorm leaves the colour as it is, alpha above 1 included.
    const QorColor result = invert.Run();
    ExpectColor(result, 0.9f, 0.6f, 0.3f, 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(invert.vm->Float(64)), 0.3f);
}

TEST(QorShaderBuiltIns, Fresnel) {
    ShadedScene scene;
    // Head-on with eta 1.5: R0 = 0.04; with eta 1: 0 and 1.
    scene.Install(1, Assembler()
                         .LoadV(64, 0, 0, 1, 0)
                         .LoadV(65, 0, 0, -1, 0)
                         .LoadF(64, 1.5)
                         .Op(QorShaderOpcode("fFresnel"), {65, 64, 65, 64, 66, 67})
                         .LoadF(64, 1.0)
                         .Op(QorShaderOpcode("fFresnel"), {68, 64, 65, 64, 69, 70})
                         .End());
    scene.Run();
    // Head-on reflectance is ((eta - 1) / (eta + 1)) squared: 0.5 / 2.5 = 0.2, squared 0.04. The
    // transmitted share is the rest, 0.96. With eta 1 nothing is reflected.
    EXPECT_NEAR(scene.vm->Float(65), 0.04, 1e-15);
    EXPECT_NEAR(scene.vm->Float(67), 0.96, 1e-15);
    EXPECT_EQ(scene.vm->Float(68), 0.0);
    EXPECT_EQ(scene.vm->Float(70), 1.0);

    // Beyond the critical angle (from glass, eta 1.5, grazing) the refracted direction is zero.
    ShadedScene rt;
    rt.Install(1, Assembler()
                      .LoadV(64, 0, 0, 1, 0)
                      .LoadV(65, 0.995, 0, -0.0998749, 0)
                      .LoadF(64, 1.5)
                      .Op(QorShaderOpcode("fFresnelRT"), {65, 64, 65, 64, 66, 67, 66, 67})
                      .Op(QorShaderOpcode("vRefract"), {68, 64, 65, 64})
                      .End());
    // The sine of the incoming angle is 0.995, and 1.5 * 0.995 = 1.4925 exceeds 1, so no refracted
    // direction exists. V66 receives the reflected direction, with z turned from negative to
    // positive, and V67 the refracted one. vRefract must agree with a zero vector.
    rt.Run();
    EXPECT_EQ(rt.vm->Vector(67).x, 0.0);
    EXPECT_EQ(rt.vm->Vector(67).z, 0.0);
    EXPECT_NEAR(rt.vm->Vector(66).z, 0.0998749, 1e-12);
    EXPECT_EQ(rt.vm->Vector(68).Length(), 0.0);
}

TEST(QorShaderBuiltIns, VectorFunctions) {
    ShadedScene scene;
    scene.Install(1, Assembler()
                         .LoadV(64, 0, 0, 0, 1)
                         .Op(QorShaderOpcode("vNorm"), {65, 64})
                         .LoadV(66, 3, 0, 4, 1)
                         .Op(QorShaderOpcode("vNorm"), {67, 66})
                         .LoadV(68, 0, 0, 1, 0)
                         .Op(QorShaderOpcode("vFaceForward"), {69, 66, 68, 68})
                         .Op(QorShaderOpcode("vCross"), {70, 66, 68})
                         .End());
    // V66 has length 5, so x becomes 3 / 5 = 0.6 while w stays 1; a vector of zero length loses
    // its w instead. vFaceForward flips V66 because V68 is compared with itself and points the
    // same way, again without touching w. The y of the cross product is 4 * 0 - 3 * 1 = -3.
    scene.Run();
    EXPECT_EQ(scene.vm->Vector(65).w, 0.0);
    EXPECT_DOUBLE_EQ(scene.vm->Vector(67).x, 0.6);
    EXPECT_EQ(scene.vm->Vector(67).w, 1.0);
    EXPECT_EQ(scene.vm->Vector(69).x, -3.0);
    EXPECT_EQ(scene.vm->Vector(69).w, 1.0);
    EXPECT_EQ(scene.vm->Vector(70).y, -3.0);
}

TEST(QorShaderBuiltIns, TextureSamplingClampsItsArguments) {
    ShadedScene scene;
    Recorded recorded;
    auto* texture = new QorTexture();
    texture->SetDefinition(new RecordingDefinition(&recorded));
    scene.resources.Add(texture);
    auto* map = new QorShaderInput(T, "Map");
    map->registerIndex = 64;
    // The input stores the texture's id, not a pointer, so the texture is added to the scene's
    // resources before the id is read.
    map->textureId = texture->GetId();
    scene.material->GetData()->AddInput(1, map);
    auto* foreign = new QorShaderInput(T, "Other");
    foreign->registerIndex = 65;
    foreign->textureId = scene.shader->GetId(); // a resource of another kind
    scene.material->GetData()->AddInput(1, foreign);

    struct Case {
        int32_t type;
        double size;
        int32_t samples;
        int32_t wantType;
        double wantSize;
        int32_t wantSamples;
        bool volume;
    };
    // Columns are the arguments given, then those expected. A type outside the known ones becomes
    // 0, and samples are held to 1 to 256. Size cannot fall below 0, and its upper limit depends
    // on the form: 0.9 becomes 0.5 for a flat sample but 0.1 for a volume one.
    const Case cases[] = {{7, 0.9, 1000, 0, 0.5, 256, false},
                          {2, -1.0, 0, 2, 0.0, 1, false},
                          {3, 0.3, 9, 3, 0.3, 9, false},
                          {4, 0.9, 1000, 4, 0.1, 256, true},
                          {-1, 0.05, 4, 0, 0.05, 4, true}};
    for (const Case& c : cases) {
        // Cleared for every case, since calls must be exactly 1 below and an old type would hide
        // an unfiltered sample.
        recorded = Recorded();
        Assembler code;
        code.LoadF(64, 0.25).LoadN(64, c.type).LoadF(65, c.size).LoadN(65, c.samples).LoadB(64, 1);
        if (c.volume)
            code.Op(QorShaderOpcode("cTextureSampleUVWFilter"), {66, 64, 64, 64, 64, 64, 65, 65, 64, 64, 64});
        else
            code.Op(QorShaderOpcode("cTextureSampleFilter"), {66, 64, 64, 64, 64, 65, 65, 64, 64});
        scene.Install(1, code.Ret(C, 66).End());
        scene.Run();
        if (c.wantType == 0 || c.wantSize == 0.0) {
            EXPECT_EQ(recorded.type, -1); // unfiltered: the plain evaluation
        } else {
            EXPECT_EQ(recorded.type, c.wantType);
            EXPECT_DOUBLE_EQ(recorded.size, c.wantSize);
            EXPECT_EQ(recorded.samples, c.wantSamples);
        }
        EXPECT_EQ(recorded.calls, 1);
        ExpectColor(scene.glow, 0, 0, 0, 1);
    }

    // Texture register 65 holds the id of a shader. Sampling it must give opaque black, not treat
    // that resource as a texture.
    scene.Install(1,
                  Assembler().LoadF(64, 0.5).Op(QorShaderOpcode("cTextureSample"), {66, 65, 64, 64}).Ret(C, 66).End());
    ExpectColor(scene.Run(), 0, 0, 0, 1);
    scene.Install(1,
                  Assembler().LoadF(64, 0.5).Op(QorShaderOpcode("cTextureSample"), {66, 64, 64, 64}).Ret(C, 66).End());
    ExpectColor(scene.Run(), 0.5f, 0.5f, 0, 1);
    // A deleted texture samples as none.
    scene.resources.Remove(texture->GetId());
    // The installed code and the input are unchanged, but the stored id now leads to nothing, so
    // the sample falls back to opaque black.
    ExpectColor(scene.Run(), 0, 0, 0, 1);
}

// Pins what the ray-dependent built-ins give when the scene runs without a ray: zero for the
// surface coordinates, 0.5 in x for the volume ones, the normal V68 unchanged from vBumpMap, and
// opaque black for a trace.
TEST(QorShaderBuiltIns, NoRayAnswers) {
    ShadedScene scene;
    scene.Install(1, Assembler()
                         .LoadN(64, 9)
                         .LoadV(64, 1, 2, 3, 0)
                         .Op(QorShaderOpcode("vGetUVW"), {65, 64})
                         .Op(QorShaderOpcode("vGetUVWPoint"), {66, 64, 64})
                         .Op(QorShaderOpcode("vGetUVWVolume"), {67, 64, 64})
                         .LoadV(68, 0, 1, 0, 0)
                         .Op(QorShaderOpcode("vBumpMap"), {69, 68, 64, 64, 64, 64})
                         .Op(QorShaderOpcode("cTraceRay"), {64, 64, 64})
                         .Ret(C, 64)
                         .End());
    ExpectColor(scene.Run(), 0, 0, 0, 1);
    ExpectColor(scene.glow, 0, 0, 0, 1);
    EXPECT_EQ(scene.vm->Vector(65).Length(), 0.0);
    EXPECT_EQ(scene.vm->Vector(66).Length(), 0.0);
    EXPECT_EQ(scene.vm->Vector(67).x, 0.5);
    EXPECT_EQ(scene.vm->Vector(67).w, 0.0);
    EXPECT_EQ(scene.vm->Vector(69).y, 1.0);
}

TEST(QorShaderBuiltIns, TracingHandsTheBundleToTheRay) {
    ShadedScene scene;
    // Set before the run because the trace reads them: the weight is multiplied into the bundle's
    // own, and the surface point and reference vector become its start and normal.
    scene.inputs.floats[QorShadeInputs::kWeight] = 0.5;
    scene.inputs.vectors[QorShadeInputs::kSurface] = QorVector(1, 2, 3, 1);
    scene.inputs.vectors[QorShadeInputs::kReference] = QorVector(0, 1, 0, 0);
    scene.Install(1, Assembler()
                         .LoadV(64, 0, 0, 2, 0)
                         .LoadF(64, 0.8)
                         .LoadF(65, 10.0)
                         .LoadN(64, 5000)
                         .LoadB(64, 2)
                         .Op(QorShaderOpcode("cTraceRays"), {64, 64, 64, 65, 64, 64})
                         .Ret(C, 64)
                         .End());
    RecordingRay ray;
    ray.kind = 5;
    ExpectColor(scene.Run(1, &ray), 0.25f, 0.25f, 0.25f, 1);
    ExpectColor(scene.glow, 0, 0.5f, 0, 1);
    // Asked for 5000 samples, the ray gets the limit of 1024. The weight is 0.5 from the inputs
    // times 0.8 from F64, giving 0.4. The value 2 loaded into B64 counts as true.
    EXPECT_EQ(ray.cone.samples, 1024);
    EXPECT_DOUBLE_EQ(ray.cone.weight, 0.4);
    EXPECT_EQ(ray.cone.halfAngle, 10.0);
    EXPECT_TRUE(ray.cone.uniform);
    EXPECT_TRUE(ray.cone.gather);
    EXPECT_EQ(ray.cone.point.y, 2.0);
    EXPECT_EQ(ray.cone.normal.y, 1.0);

    // A direction of length 0.5 traces nothing.
    RecordingRay short_;
    scene.Install(1,
                  Assembler().LoadV(64, 0, 0.5, 0, 0).Op(QorShaderOpcode("cTraceRay"), {64, 64, 64}).Ret(C, 64).End());
    // The built-in answers opaque black by itself, and the trace count of 0 shows that the ray was
    // not called.
    ExpectColor(scene.Run(1, &short_), 0, 0, 0, 1);
    EXPECT_EQ(short_.traces, 0);
}
