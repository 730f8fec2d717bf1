/*
 * Checks what a material and its data block hold, save and load back. The tests change a
 * QorMaterialData directly or through QorMaterial::GetData, turn it into bytes with SaveBytes,
 * then load those bytes into a fresh object and compare, or read single words at computed offsets.
 * Slot inputs get extra care: they must follow the inputs that the slot's shader declares and
 * reach the value list kept beside them. Tests that load a material register the resource classes
 * first. The cancel flag and its poll hook outlive a test, so the test that uses them puts them
 * back.
 */
#include "ShaderTestSupport.h"

#include "core/ChunkTestSupport.h"
#include "core/QorCancel.h"

#include <gtest/gtest.h>

#include <random>

using namespace shader_test;
using chunk_test::I32At;
using chunk_test::SaveBytes;
using chunk_test::View;

namespace {

// A function-local static runs the lambda on the first call and skips it afterwards, so tests may
// call this in whatever order or number and the classes are registered once.
void RegisterMaterialClasses() {
    static const bool once = [] {
        QorShader::RegisterResourceClasses();
        QorMaterial::RegisterResourceClasses();
        return true;
    }();
    (void)once;
}

// The names of a slot's values, each with its type prefix.
std::vector<std::string> Names(const QorMaterialData& data, int32_t slot) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < data.GetInputCount(slot); ++i)
        names.push_back(data.GetInput(slot, i)->GetVariableName().ToStdString());
    return names;
}

// Makes an input on the heap; the tests pass it to AddInput and do not delete it afterwards. The
// default register of -1 means none has been given yet: UpdateInputs later replaces it with the
// register the shader declares, for example 64 for "A".
QorShaderInput* Value(int32_t type, const char* name, int32_t registerIndex = -1) {
    auto* value = new QorShaderInput(type, name);
    value->registerIndex = registerIndex;
    return value;
}

} // namespace

// Pins the values of an untouched material. The order of the track table matters as much as its
// names, because tracks are reached by index: index 0 is the refraction track that the round-trip
// test writes through.
TEST(QorMaterial, Defaults) {
    const QorMaterial material;
    const QorMaterialData& data = *material.GetData();
    EXPECT_EQ(material.GetKind(), QorResource::kMaterial);
    EXPECT_EQ(material.GetName(), QorString("Material"));
    EXPECT_EQ(data.ior, 1.0);
    EXPECT_EQ(data.computeAmbient, 1);
    EXPECT_EQ(data.glowIntensity, 0.0);
    EXPECT_EQ(data.mediaRange, 100.0);
    EXPECT_EQ(data.mediaMaxAntialiasing, 4);
    EXPECT_EQ(data.subsurfaceAnisotropy, 0.8);
    EXPECT_EQ(data.subsurfaceReflectance.r, 0.7f);
    EXPECT_EQ(data.displayColor.g, 0.5f);
    EXPECT_EQ(data.displayResolution, 2);
    // The image side is 16 doubled once per resolution step: 0 gives 16, 1 gives 32 and the
    // default 2 gives 64. The size answers 64 even though no image has been built yet.
    EXPECT_EQ(data.GetPreviewSize(), 64);
    EXPECT_TRUE(data.GetDisplayImage().empty());
    for (int32_t slot = 0; slot < 8; ++slot)
        EXPECT_EQ(data.GetShaderId(slot), -1);
    ASSERT_EQ(data.GetPovTextLineCount(), 3);
    EXPECT_EQ(data.GetPovTextLine(1), QorString("\tpigment { color rgb <0.7, 0.7, 0.7> }"));
    EXPECT_EQ(material.GetPreview()[0], 0x80);
    const char* tracks[] = {"IOR",
                            "Compute Ambient",
                            "Glow Color.Red",
                            "Glow Color.Green",
                            "Glow Color.Blue",
                            "Glow Intensity",
                            "Subsurface Enabled",
                            "Subsurface Translucency",
                            "Subsurface Anisotropy",
                            "Subsurface Max Error",
                            "Subsurface Reflectance Color.Red",
                            "Subsurface Reflectance Color.Green",
                            "Subsurface Reflectance Color.Blue"};
    const QorAnimatable& table = data.GetParameterTable();
    ASSERT_EQ(table.GetCount(), 13);
    for (int32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(table.GetAt(i)->GetName(), QorString(tracks[i]));
        // A track must be bound to a field, since WriteVariable reaches the material's value
        // through that binding.
        EXPECT_FALSE(table.GetAt(i)->GetVariable().IsNull()) << tracks[i];
    }
    EXPECT_EQ(table.GetAt(0)->GetMaximum(), 10.0);
    EXPECT_EQ(table.GetAt(5)->GetMaximum(), 10000.0);
    EXPECT_EQ(table.GetAt(8)->GetMinimum(), -1.0);
}

// UpdateInputs matches a slot's inputs to the shader's by type and name together. A match keeps
// its value and takes the declared register, an input without a match is dropped, and a declared
// input the slot lacks is added with its declared default.
TEST(QorMaterial, UpdateInputsFollowsTheShader) {
    RegisterMaterialClasses();
    ShadedScene scene;
    QorShaderData& declared = *scene.shader->GetData();
    // B and A can both use 64 because registers are numbered separately for each type: one is
    // colour 64, the other float 64.
    declared.AddInput(Value(C, "B", 64));
    declared.AddInput(Value(F, "A", 64));
    declared.AddInput(Value(F, "C", 65));
    declared.GetInput(2)->floatValue = 4.0;
    QorMaterialData& data = *scene.material->GetData();
    data.ClearInputs(1);
    auto* a = Value(F, "A");
    a->floatValue = 7.0;
    data.AddInput(1, a);
    data.AddInput(1, Value(C, "B"));
    // Same name as the declared float "C" but another type, so it is no match: the result must
    // hold "fC" with the default 4.0 instead.
    data.AddInput(1, Value(N, "C"));
    scene.material->UpdateInputs(1);
    EXPECT_EQ(Names(data, 1), (std::vector<std::string>{"fA", "cB", "fC"}));
    EXPECT_EQ(data.GetInput(1, 0)->floatValue, 7.0); // kept as the user set it
    EXPECT_EQ(data.GetInput(1, 0)->registerIndex, 64);
    EXPECT_EQ(data.GetInput(1, 2)->floatValue, 4.0); // the declared default
    EXPECT_EQ(data.GetInput(1, 2)->registerIndex, 65);
    EXPECT_EQ(data.GetInput(1, 2)->GetCount(), 1); // fresh tracks
    // The value list is rebuilt along with the inputs, so three inputs give three values.
    EXPECT_EQ(data.GetValues(1).size(), 3u);

    data.ClearInputs(2);
    // Two stale inputs stand side by side ahead of the one that matches. Both must go, even if
    // removing the first moves the second into its place.
    data.AddInput(2, Value(F, "Old1"));
    data.AddInput(2, Value(F, "old2"));
    data.AddInput(2, Value(F, "A"));
    scene.material->UpdateInputs(2);
    EXPECT_EQ(Names(data, 2), (std::vector<std::string>{"fA", "cB", "fC"}));

    // No resource in the scene has this id. Without a shader to follow, the slot loses its inputs
    // rather than keeping old ones.
    data.SetShaderId(1, 999);
    scene.material->UpdateInputs(1);
    EXPECT_EQ(data.GetInputCount(1), 0);
    data.SetShaderId(1, scene.material->GetId()); // a material is no shader
    data.AddInput(1, Value(F, "A"));
    scene.material->UpdateInputs(1);
    EXPECT_EQ(data.GetInputCount(1), 0);
    // A slot whose id leads to no shader still runs, and gives zero in all four channels, alpha
    // included.
    ExpectColor(scene.Run(1), 0, 0, 0, 0);
}

// Walks the saved block by offset, so moving, resizing or adding a field breaks this test. The
// block opens with an id word and a size word that counts the whole block, and the body starts at
// byte 8.
TEST(QorMaterialChunk, LayoutOfTheDataBlock) {
    QorMaterialData data;
    data.SetShaderId(1, 42);
    data.AddInput(1, Value(F, "A", 64));
    data.ior = 1.5;
    data.displayResolution = 0;
    data.BuildPreviewImage(nullptr);
    ASSERT_EQ(data.GetDisplayImageSize(), 16);
    const std::vector<uint8_t> bytes = SaveBytes(data);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x1430u);
    EXPECT_EQ(I32At(bytes, 4), static_cast<int32_t>(bytes.size()));
    // The base class writes its part first and its length is asked for, not assumed. The eight
    // shader ids follow as 4-byte words, which puts slot 1 four bytes in.
    const size_t p = static_cast<size_t>(data.QorResourceParameters::GetSaveSize(0));
    EXPECT_EQ(I32At(bytes, 8 + p + 4), 42);
    // Steps over the eight ids, 32 bytes, to the slot lists. Each list is a count followed by that
    // many input chunks, and the size word at byte 4 of a chunk leads to the next one. After the
    // loop, b stands at the first fixed field.
    size_t b = 8 + p + 32;
    for (int32_t slot = 0; slot < 8; ++slot) {
        const int32_t count = I32At(bytes, b);
        b += 4;
        for (int32_t i = 0; i < count; ++i)
            b += static_cast<size_t>(I32At(bytes, b + 4));
    }
    EXPECT_EQ(chunk_test::F64At(bytes, b), 1.5);
    EXPECT_EQ(I32At(bytes, b + 142), 0);
    EXPECT_EQ(I32At(bytes, b + 146), 1);
    // 150 bytes of fixed fields, 16 * 16 pixels of 4 bytes, a line count, then three text lines,
    // each a 4-byte length and its characters: 9, 38 and 1.
    EXPECT_EQ(bytes.size(), b + 150 + 16 * 16 * 4 + 4 + (4 + 9) + (4 + 38) + (4 + 1));
    EXPECT_EQ(I32At(bytes, b + 150 + 1024), 3);
}

// An image is kept through a save only while its side fits displayResolution. Here a 64-pixel
// image meets resolution 4 and comes back empty, while the resolution itself survives.
TEST(QorMaterialChunk, AnImageOfAnotherSizeIsNotSaved) {
    RegisterMaterialClasses();
    QorMaterial material;
    material.GetData()->BuildPreviewImage(nullptr);
    ASSERT_EQ(material.GetData()->GetDisplayImageSize(), 64);
    material.GetData()->displayResolution = 4;
    const std::vector<uint8_t> bytes = SaveBytes(material);
    QorMaterial back;
    ASSERT_EQ(back.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(back.GetData()->displayResolution, 4);
    EXPECT_TRUE(back.GetData()->GetDisplayImage().empty());

    // Back at 2 the untouched 64-pixel image fits again, so the same material now saves it.
    material.GetData()->displayResolution = 2;
    const std::vector<uint8_t> withImage = SaveBytes(material);
    QorMaterial again;
    ASSERT_EQ(again.Load(View(withImage), 0), static_cast<int>(withImage.size()));
    EXPECT_EQ(again.GetData()->GetDisplayImage(), material.GetData()->GetDisplayImage());
    EXPECT_EQ(again.GetData()->displayImageChanged, 1);
}

TEST(QorMaterialChunk, ResourceChunkAndRoundTrip) {
    RegisterMaterialClasses();
    QorMaterial material;
    material.SetPreviewState(2);
    material.GetPreview()[5] = 7;
    QorMaterialData& data = *material.GetData();
    data.SetShaderId(3, 9);
    auto* tint = Value(C, "Tint", 70);
    tint->color = QorColor(0.1f, 0.2f, 0.3f, 1.0f);
    tint->CreateTracks();
    data.AddInput(3, tint);
    data.glowColor = QorColor(0.5f, 0.5f, 0.5f, 1.0f);
    data.subsurfaceEnabled = 1;
    // Drops the three default lines, so the count of 1 after loading proves that loading replaces
    // the text rather than adding to it.
    data.ClearPovText();
    data.AddPovTextLine("texture { T }");
    const std::vector<uint8_t> bytes = SaveBytes(material);
    EXPECT_EQ(chunk_test::U32At(bytes, 0), 0x5200u);
    // The total holds for exactly this content: one colour input in slot 3 and one short text
    // line. Changing either above changes the number.
    EXPECT_EQ(I32At(bytes, 4), material.QorResource::GetSaveSize(0) + 31696);
    EXPECT_EQ(I32At(bytes, bytes.size() - 4), 2);

    QorMaterial back;
    ASSERT_EQ(back.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    const QorMaterialData& loaded = *back.GetData();
    EXPECT_EQ(loaded.GetShaderId(3), 9);
    ASSERT_EQ(loaded.GetInputCount(3), 1);
    EXPECT_FLOAT_EQ(loaded.GetInput(3, 0)->color.b, 0.3f);
    EXPECT_EQ(loaded.GetValues(3).size(), 1u);
    EXPECT_EQ(loaded.glowColor.r, 0.5f);
    EXPECT_EQ(loaded.subsurfaceEnabled, 1);
    EXPECT_EQ(loaded.GetPovTextLineCount(), 1);
    EXPECT_EQ(back.GetPreview()[5], 7);
    EXPECT_EQ(back.GetPreviewState(), 2);
    // The tracks drive the loaded fields.
    back.GetData()->GetParameterTable().GetAt(0)->WriteVariable(2.5);
    EXPECT_EQ(loaded.ior, 2.5);
    // Track 0 of a colour input is its red channel. The write must land in the loaded input's own
    // field, not in the one it was saved from.
    loaded.GetInput(3, 0)->GetAt(0)->WriteVariable(0.75);
    EXPECT_FLOAT_EQ(loaded.GetInput(3, 0)->color.r, 0.75f);
}

TEST(QorMaterial, CopyKeepsValuesNotKeysNorImage) {
    QorMaterial material;
    QorMaterialData& data = *material.GetData();
    auto* gain = Value(F, "Gain", 64);
    gain->floatValue = 3.0;
    gain->CreateTracks();
    // Sets a key first, so that a count of zero in the copy shows the key was left behind.
    gain->GetAt(0)->SetKeyAtCurrentTime();
    data.AddInput(1, gain);
    data.ior = 2.0;
    data.BuildPreviewImage(nullptr);
    std::unique_ptr<QorResource> copy(material.Clone(-1));
    const QorMaterialData& copied = *dynamic_cast<QorMaterial*>(copy.get())->GetData();
    ASSERT_EQ(copied.GetInputCount(1), 1);
    EXPECT_EQ(copied.GetInput(1, 0)->floatValue, 3.0);
    EXPECT_EQ(copied.GetInput(1, 0)->GetAt(0)->GetKeyCount(), 0);
    EXPECT_EQ(copied.ior, 2.0);
    EXPECT_TRUE(copied.GetDisplayImage().empty());
    EXPECT_EQ(dynamic_cast<QorMaterial*>(copy.get())->GetPreview()[0], 0x80);
}

TEST(QorMaterial, DisplayImageSizesAndCancel) {
    QorMaterialData data;
    data.displayResolution = 7;
    // Cleared beforehand, so the 1 below must come from the build. Resolution 7 yields no image,
    // yet the change is still reported.
    data.displayImageChanged = 0;
    data.BuildPreviewImage(nullptr);
    EXPECT_TRUE(data.GetDisplayImage().empty());
    EXPECT_EQ(data.displayImageChanged, 1);

    data.displayResolution = 1;
    data.BuildPreviewImage(nullptr);
    ASSERT_EQ(data.GetDisplayImage().size(), 32u * 32u);
    for (uint32_t pixel : data.GetDisplayImage())
        EXPECT_EQ(pixel >> 24, 0xFFu);

    // A cancel during the first row leaves the later rows cleared.
    QorCancel::SetPollHook([] { QorCancel::Set(); });
    // The hook raises the cancel flag as soon as the build polls. The row in progress is still
    // finished, so index 0 is filled, while index 32, the first pixel of the second row, stays
    // zero.
    data.BuildPreviewImage(nullptr);
    // The hook goes before the flag is cleared, because a later poll through it would raise the
    // flag again and cut short other builds.
    QorCancel::SetPollHook(nullptr);
    QorCancel::Clear();
    ASSERT_EQ(data.GetDisplayImage().size(), 32u * 32u);
    EXPECT_NE(data.GetDisplayImage()[0], 0u);
    EXPECT_EQ(data.GetDisplayImage()[32], 0u);
}

// Loads damaged copies of a valid material. Whether or not a load succeeds, the object must stay
// consistent: image size and pixel count agree, registers lie in 64 to 1023, and it can be saved
// again.
TEST(QorMaterialChunk, SeededFuzzOfTheLoaders) {
    RegisterMaterialClasses();
    QorMaterial material;
    QorMaterialData& data = *material.GetData();
    data.SetShaderId(1, 3);
    data.AddInput(1, Value(C, "Tint", 64));
    data.AddInput(1, Value(T, "Map", 65));
    data.displayResolution = 0;
    data.BuildPreviewImage(nullptr);
    const std::vector<uint8_t> clean = SaveBytes(material);
    // The fixed seed makes a failing round repeatable. Every round damages a new copy of the clean
    // bytes, so damage does not pile up.
    std::mt19937 random(5200);
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> bytes = clean;
        chunk_test::Damage(bytes, random);
        QorMaterial loaded;
        EXPECT_LE(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
        const QorMaterialData& back = *loaded.GetData();
        const size_t n = static_cast<size_t>(back.GetDisplayImageSize());
        EXPECT_EQ(back.GetDisplayImage().size(), n * n);
        for (int32_t slot = 0; slot < 8; ++slot)
            for (const QorMaterialValue& value : back.GetValues(slot))
                EXPECT_TRUE(value.registerIndex >= 64 && value.registerIndex < 1024);
        // The buffer is exactly as long as GetSaveSize says, so Save must write that many bytes
        // and no more, even for a material read from damaged data.
        std::vector<uint8_t> again(static_cast<size_t>(loaded.GetSaveSize(0)));
        EXPECT_EQ(loaded.Save(again.data(), 0), static_cast<int>(again.size()));
    }
}
