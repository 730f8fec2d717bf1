/*
 * Covers the small building blocks of the shader language: type prefixes, built-in constants, the
 * text form of values, section directives and the numbering of registers. A type number links
 * them, since it follows from the first letter of a name, decides how a value is printed and
 * selects the bank a register comes from. The later tests run one register table through
 * assignment, reset, exhaustion and freeing, where the order of calls decides which register comes
 * next.
 */
#include "shading/QorShaderConstants.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderType.h"
#include "shading/QorShaderValue.h"
#include "shading/QorShaderVariable.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(QorShaderTypes, TypeFromPrefixReadsTheLowerCaseFirstLetter) {
    struct Case {
        const char* name;
        int32_t type;
    };
    // The first letter alone decides, and it must be lower case: "cc" is a colour, while "Float"
    // and "if" have no type and give 0. Empty and null names give 0 too.
    const Case cases[] = {{"fA", 3}, {"nI", 2},    {"Float", 0}, {"", 0},  {"tTex", 6},
                          {"cc", 4}, {"bFlag", 1}, {"vDir", 5},  {"x", 0}, {"if", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QorShaderTypeFromPrefix(c.name), c.type) << c.name;
    EXPECT_EQ(QorShaderTypeFromPrefix(nullptr), 0);
    EXPECT_EQ(QorShaderTypePrefix(4), 'c');
    EXPECT_EQ(QorShaderTypePrefix(0), '_');
    // Type 7 is one past the last type, the texture with 6, and falls back to the same '_' as type
    // 0.
    EXPECT_EQ(QorShaderTypePrefix(7), '_');
}

TEST(QorShaderTypes, TheFifteenConstantsInOrder) {
    const QorShaderConstants constants;
    const char* names[] = {"fZERO",  "fONE",  "fMINUSONE", "fPI", "fEPS", "cBLACK", "cWHITE", "cRED",
                           "cGREEN", "cBLUE", "vZERO",     "vX",  "vY",   "vZ",     "tNULL"};
    ASSERT_EQ(constants.GetCount(), 15);
    for (int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(constants.Get(i)->name, QorString(names[i]));
        // Names and types are stored separately, so a constant whose prefix does not match its
        // type would be caught here.
        EXPECT_EQ(constants.Get(i)->type, QorShaderTypeFromPrefix(names[i])) << names[i];
        EXPECT_EQ(constants.Get(i)->id, 0);
        EXPECT_EQ(constants.Get(i)->literal, 0);
        EXPECT_EQ(constants.Find(names[i]), constants.Get(i));
    }
    EXPECT_EQ(constants.Find("fpi"), nullptr);
    EXPECT_EQ(constants.Get(15), nullptr);
    // The constants share id 0, so a search by id returns the first of them, fZERO.
    EXPECT_EQ(constants.FindById(0), constants.Get(0));
    EXPECT_EQ(constants.Find("fPI")->floatValue, 3.141592653589793);
    EXPECT_EQ(constants.Find("fEPS")->floatValue, 1e-07);
    EXPECT_EQ(constants.Find("fMINUSONE")->floatValue, -1.0);
    EXPECT_EQ(constants.Find("cRED")->color.r, 1.0f);
    EXPECT_EQ(constants.Find("cRED")->color.a, 1.0f);
    EXPECT_EQ(constants.Find("vZ")->vector.z, 1.0);
    EXPECT_EQ(constants.Find("vZ")->vector.w, 0.0);
    // Texture id 0 here differs from the -1 that a new shader input starts with.
    EXPECT_EQ(constants.Find("tNULL")->textureId, 0);
}

TEST(QorShaderTypes, ValueTextOfEachType) {
    // The C++ type of the arguments picks the constructor and with it the value type, so the
    // literals matter: true makes a bool, int32_t an int and 0.1 a float value.
    EXPECT_EQ(QorShaderValue(0, "", true).GetText(), QorString("TRUE"));
    EXPECT_EQ(QorShaderValue(0, "", false).GetText(), QorString("FALSE"));
    EXPECT_EQ(QorShaderValue(0, "", int32_t{-42}).GetText(), QorString("-42"));
    EXPECT_EQ(QorShaderValue(0, "", 0.1).GetText(), QorString("0.100000"));
    // Rounded to 3 decimals first (0.1245 -> 0.125), then written with 2.
    EXPECT_EQ(QorShaderValue(0, "", 0.1245f, 0.5f, 1.0f, 1.0f).GetText(),
              QorString("(") + QorString(0.125f, 2) + ", 0.50, 1.00 : 1.00)");
    // Four doubles make a vector where four floats make a colour. The fourth component, w, is left
    // out of the text.
    EXPECT_EQ(QorShaderValue(0, "", 1.0, 2.5, -0.25, 0.0).GetText(), QorString("(1.000, 2.500, -0.250)"));
    // A texture value has no text form of its own here, unlike a texture held by a QorShaderInput.
    EXPECT_EQ(QorShaderValue(0, "", QOR_SHADER_TYPE_TEXTURE, 3).GetText(), QorString("UNDEFINED"));
    const QorShaderValue undefined;
    EXPECT_EQ(undefined.GetText(), QorString("UNDEFINED"));
    EXPECT_EQ(undefined.name, QorString("Undefined"));
    EXPECT_EQ(undefined.type, 0);
    EXPECT_EQ(undefined.color.a, 1.0f);
    const QorShaderVariable variable(QOR_SHADER_TYPE_FLOAT, "fX", 2);
    EXPECT_EQ(variable.registerIndex, -1);
    EXPECT_EQ(variable.input, 0);
}

TEST(QorShaderSections, DirectivesAndTheirIds) {
    const char* directives[] = {"#displacement", "#surfaceAmbient", "#surfaceLight", "#mediaAmbient", "#mediaLight",
                                "#GIPhoton",     "#GIRadiance",     "#GIMedia",      "#GIEmitter"};
    for (int32_t section = 0; section < 9; ++section) {
        EXPECT_STREQ(QorShaderSectionDirective(section), directives[section]);
        // Ids are the section number plus 2, because 1 belongs to "#version" and 0 means unknown.
        // "#surfaceLight" is section 2 and so has id 4.
        EXPECT_EQ(QorShaderDirectiveId(directives[section]), section + 2);
    }
    EXPECT_EQ(QorShaderSectionDirective(QOR_SHADER_SECTION_ALL), nullptr);
    EXPECT_EQ(QorShaderDirectiveId("#version"), 1);
    EXPECT_EQ(QorShaderDirectiveId("#SurfaceLight"), 0);
    EXPECT_EQ(QorShaderDirectiveId(""), 0);
}

TEST(QorShaderSections, PredeclaredInputsSitOnTheirFixedRegisters) {
    struct Case {
        int32_t index;
        const char* name;
        int32_t type;
        int32_t registerIndex;
    };
    // Register numbers count per type, so nLevel, fTime, vOrigin and cSurface can each sit on
    // register 0. Cases go by index because a name may occur twice: vOrigin is found at index 21
    // on register 0 and at index 25 on register 4.
    const Case cases[] = {{0, "bOutPhotonCaustics", 1, 0},
                          {1, "bOutPhotonStore", 1, 1},
                          {2, "nLevel", 2, 0},
                          {3, "fTime", 3, 0},
                          {6, "fWeight", 3, 3},
                          {7, "fSurfaceU0", 3, 4},
                          {18, "fSurfaceW3", 3, 15},
                          {20, "fOutPhotonDistance", 3, 17},
                          {21, "vOrigin", 5, 0},
                          {25, "vOrigin", 5, 4},
                          {29, "vOutPhotonDir", 5, 8},
                          {30, "cSurface", 4, 0},
                          {37, "cOutPhotonContinue", 4, 7}};
    for (const Case& c : cases) {
        const QorShaderPredeclared& p = kQorShaderPredeclared[static_cast<size_t>(c.index)];
        EXPECT_STREQ(p.name, c.name);
        EXPECT_EQ(p.type, c.type) << c.name;
        EXPECT_EQ(p.registerIndex, c.registerIndex) << c.name;
    }
}

TEST(QorShaderSections, InputsTakeRegistersPerTypeFrom64) {
    QorShaderData data;
    data.AddInput(new QorShaderInput(QOR_SHADER_TYPE_FLOAT, "A"));
    data.AddInput(new QorShaderInput(QOR_SHADER_TYPE_COLOR, "B"));
    data.AddInput(new QorShaderInput(QOR_SHADER_TYPE_FLOAT, "C"));
    QorShaderRegisterTable registers;
    ASSERT_TRUE(QorShaderAssignInputRegisters(data, registers));
    // The floats A and C take 64 and 65. The colour B between them also gets 64, since it comes
    // from another bank.
    EXPECT_EQ(data.GetInput(0)->registerIndex, 64);
    EXPECT_EQ(data.GetInput(1)->registerIndex, 64);
    EXPECT_EQ(data.GetInput(2)->registerIndex, 65);
    EXPECT_EQ(data.GetInput(1)->GetVariableName(), QorString("cB"));

    QorShaderData many;
    for (int i = 0; i < 70; ++i)
        many.AddInput(new QorShaderInput(QOR_SHADER_TYPE_FLOAT, "X"));
    // Without the reset, A and C would still hold float registers 64 and 65. After it the 70
    // inputs run from 64 to 64 + 69 = 133, and their equal names do not make them share a
    // register.
    registers.Reset();
    ASSERT_TRUE(QorShaderAssignInputRegisters(many, registers));
    EXPECT_EQ(many.GetInput(69)->registerIndex, 133);
}

TEST(QorShaderSections, AFullBankIsAnErrorNeverRegisterMinusOne) {
    QorShaderRegisterTable registers;
    // Uses up the 960 registers of the int bank in rising order. The next request gives -1, and so
    // does one for void, which has no bank.
    for (int i = 64; i < 1024; ++i)
        ASSERT_EQ(registers.Allocate(QOR_SHADER_TYPE_INT), i);
    EXPECT_EQ(registers.Allocate(QOR_SHADER_TYPE_INT), -1);
    EXPECT_EQ(registers.Allocate(QOR_SHADER_TYPE_VOID), -1);

    QorShaderData data;
    data.AddInput(new QorShaderInput(QOR_SHADER_TYPE_INT, "Late"));
    // The failure is reported through the return value, so a caller must check it before using the
    // register numbers.
    EXPECT_FALSE(QorShaderAssignInputRegisters(data, registers));
    registers.Free(QOR_SHADER_TYPE_INT, 500);
    registers.Free(QOR_SHADER_TYPE_INT, 5); // reserved: stays taken
    EXPECT_TRUE(registers.IsTaken(QOR_SHADER_TYPE_INT, 5));
    // Register 500 is the single free one left in the bank, because freeing the reserved register
    // 5 had no effect. The retry must therefore land on it.
    EXPECT_TRUE(QorShaderAssignInputRegisters(data, registers));
    EXPECT_EQ(data.GetInput(0)->registerIndex, 500);
}
