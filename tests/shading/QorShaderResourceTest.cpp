/*
 * Tests how shaders and their inputs are stored, loaded, cloned and compiled. Objects are saved to
 * bytes, the bytes are compared with a known layout or altered, and a fresh object loads them;
 * several tests then render a small scene to see which code really runs. Compilation is driven by
 * a scripted compiler installed through a static setter, so a test that sets it must also clear
 * it. The resource classes are registered once per process, before the tests that load or compile
 * shaders within a scene.
 */
#include "ShaderTestSupport.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <random>

using namespace shader_test;
using chunk_test::I32At;
using chunk_test::SaveBytes;
using chunk_test::View;

namespace {

struct Registered {
    Registered() {
        QorShader::RegisterResourceClasses();
        QorMaterial::RegisterResourceClasses();
    }
};

// The function-local static runs the registering constructor at the first call, however many tests
// call this.
void RegisterOnce() {
    static Registered once;
}

// A compiler that hands out prepared code per section and a prepared result.
class ScriptedCompiler : public QorShaderSectionCompiler {
public:
    // QOR_SHADER_SECTION_ALL is answered before the array is indexed, as it is not one of the nine
    // sections. It reports the overall result and leaves the code alone. For a real section an
    // empty entry returns 0, meaning nothing was compiled.
    uint8_t CompileSection(QorShader&, int32_t section, std::vector<uint8_t>& code) override {
        if (section == QOR_SHADER_SECTION_ALL)
            return result;
        code = sections[static_cast<size_t>(section)];
        return code.empty() ? 0 : 1;
    }

    uint8_t result = 1;
    std::array<std::vector<uint8_t>, 9> sections;
};

// Clears the static compiler pointer even when an ASSERT leaves the test early. Declare it after
// the compiler it points to, so that it is destroyed first and the pointer never outlives its
// object.
struct CompilerScope {
    explicit CompilerScope(QorShaderSectionCompiler* compiler) { QorShader::SetCompiler(compiler); }
    ~CompilerScope() { QorShader::SetCompiler(nullptr); }
};

} // namespace

TEST(QorShaderInputChunk, GoldenBytes) {
    QorShaderInput input(QOR_SHADER_TYPE_COLOR, "AB");
    input.registerIndex = 64;
    input.boolValue = 1;
    input.intValue = 5;
    input.floatValue = 1.0;
    input.color = QorColor(0.5f, 1.0f, 0.0f, 1.0f);
    input.vector = QorVector(2.0, 0.0, 0.0, 1.0);
    const std::vector<uint8_t> bytes = SaveBytes(input);
    // Numbers are little-endian. The length 0x63 is 99 and includes the 8 header bytes. A nested
    // block of 12 bytes comes first, then type 4, name length 2 and "AB", register 0x40 = 64, the
    // bool as a single byte and the int. After them come one double, four floats for the colour,
    // four doubles for the vector, and the texture id, still at its default of -1.
    EXPECT_EQ(bytes, vantor_test::Hex("10 51 00 00 63 00 00 00"
                                      "00 90 00 00 0C 00 00 00 00 00 00 00"
                                      "04 00 00 00 02 00 00 00 41 42 40 00 00 00 01 05 00 00 00"
                                      "00 00 00 00 00 00 F0 3F"
                                      "00 00 00 3F 00 00 80 3F 00 00 00 00 00 00 80 3F"
                                      "00 00 00 00 00 00 00 40 00 00 00 00 00 00 00 00"
                                      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F"
                                      "FF FF FF FF"));
    QorShaderInput back;
    // With start 0, a complete read makes Load return the size of the whole buffer.
    ASSERT_EQ(back.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(back.GetValueText(), QorString("(0.50, 1.00, 0.00 : 1.00)"));
    EXPECT_EQ(back.registerIndex, 64);
}

TEST(QorShaderInputChunk, DefaultsTextsAndTracks) {
    QorShaderInput input;
    EXPECT_EQ(input.type, QOR_SHADER_TYPE_FLOAT);
    EXPECT_EQ(input.name, QorString("Undefined"));
    EXPECT_EQ(input.registerIndex, -1);
    EXPECT_EQ(input.textureId, -1);
    EXPECT_EQ(input.color.a, 1.0f);
    input.floatValue = 0.1;
    EXPECT_EQ(input.GetValueText(), QorString("0.100000"));
    input.type = QOR_SHADER_TYPE_TEXTURE;
    EXPECT_EQ(input.GetValueText(), QorString(" - Undefined -"));
    // A type number outside the known ones must still give a text and a prefix, here "UNDEFINED"
    // and "_".
    input.type = 9;
    EXPECT_EQ(input.GetValueText(), QorString("UNDEFINED"));
    EXPECT_EQ(input.GetTypePrefix(), QorString("_"));

    struct Case {
        int32_t type;
        std::vector<const char*> names;
    };
    // Track names are the type prefix plus the input name, with a suffix per component. A colour
    // gets four tracks including alpha, a vector three without w, and a texture none.
    const Case cases[] = {{B, {"bB"}},
                          {N, {"nB"}},
                          {F, {"fB"}},
                          {C, {"cB.Red", "cB.Green", "cB.Blue", "cB.Alpha"}},
                          {V, {"vB.X", "vB.Y", "vB.Z"}},
                          {T, {}}};
    for (const Case& c : cases) {
        QorShaderInput value(c.type, "B");
        value.CreateTracks();
        ASSERT_EQ(value.GetCount(), static_cast<int32_t>(c.names.size())) << c.type;
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(value.GetAt(static_cast<int>(i))->GetName(), QorString(c.names[i]));
    }
    QorShaderInput colour(C, "B");
    colour.CreateTracks();
    EXPECT_EQ(colour.GetAt(0)->GetMaximum(), 1.0);
    QorShaderInput number(N, "B");
    number.CreateTracks();
    EXPECT_EQ(number.GetAt(0)->GetMinimum(), -1000000.0);
}

TEST(QorShaderInputChunk, AStoredRegisterOutsideTheBanksLoadsAsNone) {
    // The values sit on both sides of the limits: 64 and 1023 are the first and last registers an
    // input may hold, 1024 is one too far, and 5 lies in the reserved low range. -1 means no
    // register and is kept.
    for (int32_t stored : {-1, 64, 1023, 5, 1024, 5000, INT32_MIN}) {
        QorShaderInput input(F, "X");
        input.registerIndex = stored;
        std::vector<uint8_t> bytes = SaveBytes(input);
        QorShaderInput back;
        ASSERT_GT(back.Load(View(bytes), 0), 0);
        const bool kept = stored == -1 || (stored >= 64 && stored <= 1023);
        EXPECT_EQ(back.registerIndex, kept ? stored : -1) << stored;
    }
}

TEST(QorShaderDataChunk, LayoutAndRoundTrip) {
    QorShaderData data;
    data.AddInput(new QorShaderInput(F, "A"));
    data.AddSourceLine("#surfaceAmbient");
    data.AddSourceLine("return cRED;");
    data.SetSourceChanged(false);
    const std::vector<uint8_t> bytes = SaveBytes(data);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x1420u);
    EXPECT_EQ(I32At(bytes, 4), static_cast<int32_t>(bytes.size()));
    const size_t p = 20; // the empty base block: header and an empty table
    // Offset 28, after 8 bytes of outer header and the 20 of the base block, holds the number of
    // inputs.
    EXPECT_EQ(I32At(bytes, 8 + p), 1);
    // The chunk ends in two flag bytes. The first, inputs changed, is still 1 because new data
    // starts that way; the second, source changed, was cleared above.
    EXPECT_EQ(bytes[bytes.size() - 2], 1);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    QorShaderData back;
    ASSERT_EQ(back.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(back.GetInputCount(), 1);
    EXPECT_EQ(back.GetSourceLineCount(), 2);
    EXPECT_EQ(back.GetSourceLine(1), QorString("return cRED;"));
    EXPECT_TRUE(back.IsInputsChanged());
    EXPECT_FALSE(back.IsSourceChanged());
}

TEST(QorShaderDataChunk, InputEditsAndTheirFlag) {
    QorShaderData data;
    EXPECT_TRUE(data.IsInputsChanged());
    data.SetInputsChanged(false);
    data.ClearInputs();
    EXPECT_FALSE(data.IsInputsChanged()); // nothing removed
    data.AddInput(new QorShaderInput(F, "A"));
    data.AddInput(new QorShaderInput(F, "B"));
    data.SetInputsChanged(false);
    // SetInput hands ownership of one object back in either case: the rejected new input when the
    // index is out of range, or the old input it replaced. Neither case sets the changed flag,
    // whereas RemoveInput does.
    std::unique_ptr<QorShaderInput> outside = data.SetInput(5, new QorShaderInput(F, "Z"));
    EXPECT_EQ(outside->name, QorString("Z"));
    std::unique_ptr<QorShaderInput> replaced = data.SetInput(0, new QorShaderInput(N, "C"));
    EXPECT_EQ(replaced->name, QorString("A"));
    EXPECT_FALSE(data.IsInputsChanged());
    data.RemoveInput(data.GetInput(1));
    EXPECT_TRUE(data.IsInputsChanged());
    EXPECT_EQ(data.GetInputCount(), 1);
    EXPECT_EQ(data.GetInput(0)->name, QorString("C"));
}

TEST(QorShaderChunk, LengthAndSlots) {
    QorShader shader;
    Assembler code;
    code.LoadF(64, 1.0).Ret(F, 64).Nop().End();
    // The last argument marks the slot as present. It is stored apart from the code, so a slot can
    // hold code and still count as absent, as slot 12 does.
    ASSERT_TRUE(shader.SetCode(1, code.Bytes().data(), code.Size(), true));
    ASSERT_TRUE(shader.SetCode(12, Assembler().End().Bytes().data(), 4, false));
    const std::vector<uint8_t> bytes = SaveBytes(shader);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x5100u);
    const int32_t r = shader.QorResource::GetSaveSize(0);
    // 8 header bytes, the resource block of r bytes, then 16 slots with 5 bytes each: a 4-byte
    // code length and, after the code, a 1-byte present mark. The 36 and 4 bytes of code in slots
    // 1 and 12 are added on top. Slot 0 is empty, so slot 1 starts 5 bytes after it and its code 4
    // bytes later.
    EXPECT_EQ(I32At(bytes, 4), 8 + r + 16 * 5 + 36 + 4);
    EXPECT_EQ(I32At(bytes, 8 + r), 0);       // slot 0: no code
    EXPECT_EQ(bytes[8 + r + 4], 0);          // and not present
    EXPECT_EQ(I32At(bytes, 8 + r + 5), 36);  // slot 1
    EXPECT_EQ(I32At(bytes, 8 + r + 9), 200); // its first word: LOAD
    EXPECT_EQ(bytes[8 + r + 9 + 36], 1);     // present
}

TEST(QorShaderChunk, ALoadedShaderRunsAtOnce) {
    RegisterOnce();
    ShadedScene scene;
    scene.shader->GetData()->AddInput(new QorShaderInput(F, "Gain"));
    // Both flags are part of the saved data. They are cleared here so that the loaded shader can
    // be seen to come back as unchanged.
    scene.shader->GetData()->SetInputsChanged(false);
    scene.shader->GetData()->SetSourceChanged(false);
    scene.Install(1, Assembler().LoadF(64, 1.0).Ret(F, 64).Nop().End());
    const std::vector<uint8_t> bytes = SaveBytes(*scene.shader);

    QorShader* loaded = new QorShader();
    ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_FALSE(loaded->GetData()->IsInputsChanged());
    EXPECT_FALSE(loaded->GetData()->IsSourceChanged());
    EXPECT_EQ(loaded->GetData()->GetInputCount(), 1);
    EXPECT_TRUE(loaded->IsPresent(1));
    EXPECT_EQ(loaded->GetCodeLength(1), 36);
    // The loaded shader takes over the id of the old one, so a material that refers to that id now
    // renders with it. No compile happens in between.
    scene.resources.Replace(loaded, scene.shader->GetId());
    ExpectColor(scene.Run(), 1, 1, 1, 1);
}

TEST(QorShaderChunk, LoadedCodeTheCheckerRefusesRendersRed) {
    RegisterOnce();
    ShadedScene scene;
    scene.Install(1, Assembler().LoadF(64, 1.0).Ret(F, 64).Nop().End());
    std::vector<uint8_t> bytes = SaveBytes(*scene.shader);
    // The register of the LOAD: 64 becomes 5000.
    const int32_t r = scene.shader->QorResource::GetSaveSize(0);
    // 8 + r + 9 is the start of the code in slot 1, and 8 more bytes skip the first two words of
    // the LOAD to reach its register.
    chunk_test::PutU32(bytes, static_cast<size_t>(8 + r + 9 + 8), 5000);
    QorShader* loaded = new QorShader();
    // Refused code does not fail the load: the whole chunk is still read, but the slot ends up
    // with no code and not present, and the surface renders red.
    ASSERT_EQ(loaded->Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(loaded->GetCode(1), nullptr);
    EXPECT_FALSE(loaded->IsPresent(1));
    scene.resources.Replace(loaded, scene.shader->GetId());
    ExpectColor(scene.Run(), 1, 0, 0, 1);
}

TEST(QorShaderChunk, CopiesHaveNoCode) {
    QorShader shader;
    shader.GetData()->AddSourceLine("#surfaceLight");
    shader.GetData()->AddInput(new QorShaderInput(C, "Tint"));
    // Cleared before cloning, so the true flag on the clone below must come from the cloning
    // itself. The clone keeps source and inputs but has no code, and so has to be compiled.
    shader.GetData()->SetInputsChanged(false);
    shader.SetCode(2, Assembler().End().Bytes().data(), 4, true);
    std::unique_ptr<QorResource> copy(shader.Clone(-1));
    auto* clone = dynamic_cast<QorShader*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetCode(2), nullptr);
    EXPECT_TRUE(clone->GetData()->IsInputsChanged());
    EXPECT_EQ(clone->GetData()->GetSourceLine(0), QorString("#surfaceLight"));
    EXPECT_EQ(clone->GetData()->GetInput(0)->name, QorString("Tint"));
}

TEST(QorShaderCompile, PresentRuleAndMaterialUpdate) {
    RegisterOnce();
    ShadedScene scene;
    QorMaterial* other = new QorMaterial();
    scene.resources.Add(other);
    // This second material uses the shader in slot 3 only. It shows that a compile reaches
    // materials other than the one in the scene.
    other->GetData()->SetShaderId(3, scene.shader->GetId());
    auto* input = new QorShaderInput(F, "Gain");
    input->registerIndex = 64;
    input->floatValue = 0.5;
    scene.shader->GetData()->AddInput(input);

    ScriptedCompiler compiler;
    const std::vector<uint8_t> end = Assembler().End().Bytes();
    // Code holding nothing but END counts as present in section 0 but not in section 4. One NOP
    // before the END is enough to make section 5 present.
    compiler.sections[0] = end;
    compiler.sections[1] = Assembler().Ret(F, 64).End().Bytes();
    compiler.sections[4] = end;
    compiler.sections[5] = Assembler().Nop().End().Bytes();
    compiler.sections[6] = Assembler().Op(QOR_OP_ADDN, {64, 9999, 0}).End().Bytes(); // refused
    CompilerScope scope(&compiler);

    // With an overall result of 0, section code is still installed, but the changed flags stay set
    // and no inputs are passed to the materials.
    compiler.result = 0;
    EXPECT_EQ(scene.shader->Compile(), 0);
    EXPECT_TRUE(scene.shader->IsPresent(1)); // the sections that compiled stay
    EXPECT_TRUE(scene.shader->GetData()->IsInputsChanged());
    EXPECT_EQ(other->GetData()->GetInputCount(3), 0);

    compiler.result = 1;
    ASSERT_EQ(scene.shader->Compile(), 1);
    EXPECT_TRUE(scene.shader->IsPresent(0));
    EXPECT_EQ(scene.shader->GetCodeLength(4), 4);
    EXPECT_FALSE(scene.shader->IsPresent(4));
    EXPECT_TRUE(scene.shader->IsPresent(5));
    // Code refused by the checker leaves its slot empty without turning the overall result into a
    // failure.
    EXPECT_EQ(scene.shader->GetCode(6), nullptr);
    EXPECT_FALSE(scene.shader->GetData()->IsInputsChanged());
    EXPECT_FALSE(scene.shader->GetData()->IsSourceChanged());
    for (int32_t slot : {0, 1, 2})
        EXPECT_EQ(scene.material->GetData()->GetInputCount(slot), 1) << slot;
    ASSERT_EQ(other->GetData()->GetInputCount(3), 1);
    EXPECT_EQ(other->GetData()->GetInput(3, 0)->registerIndex, 64);
    // Section 1 returns float register 64, which holds the Gain of 0.5. A returned float fills
    // red, green and blue, with alpha 1.
    ExpectColor(scene.Run(), 0.5f, 0.5f, 0.5f, 1.0f);

    QorShader::SetCompiler(nullptr);
    EXPECT_EQ(scene.shader->Compile(), 0);
}

TEST(QorShaderChunk, SeededFuzzOfTheLoaders) {
    RegisterOnce();
    QorShader shader;
    shader.GetData()->AddInput(new QorShaderInput(C, "Tint"));
    shader.GetData()->AddSourceLine("#surfaceAmbient");
    shader.GetData()->AddSourceLine("return cTint;");
    shader.SetCode(1, Assembler().LoadB(64, 1).Cmp(64, 8).Jmp(8).Ret(C, 64).Ret(C, 65).End().Bytes().data(), 52, true);
    const std::vector<uint8_t> clean = SaveBytes(shader);
    // The fixed seed gives the same number sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(5100);
    for (int round = 0; round < 1500; ++round) {
        // Starts again from the undamaged bytes, so that damage does not pile up over the rounds.
        std::vector<uint8_t> bytes = clean;
        chunk_test::Damage(bytes, random);
        QorShader loaded;
        const int end = loaded.Load(View(bytes), 0);
        // A damaged chunk may load partly or not at all, but the reported end must not lie past
        // the buffer.
        EXPECT_LE(end, static_cast<int>(bytes.size()));
        for (int32_t slot = 0; slot < QorShader::kSlotCount; ++slot)
            if (loaded.GetCode(slot) != nullptr) {
                // Code that survives loading has to pass the same checker when it is called
                // directly. This holds for whatever bytes were changed.
                EXPECT_TRUE(QorShaderCheckCode(loaded.GetCode(slot), loaded.GetCodeLength(slot)).ok);
            }
        // Tint is saved without a register, so the check must accept -1 as well as the range from
        // 64 to 1023.
        for (int32_t i = 0; i < loaded.GetData()->GetInputCount(); ++i)
            EXPECT_TRUE(QorShaderIsValueRegister(loaded.GetData()->GetInput(i)->registerIndex));
    }
}
