/*
 * Pins down how the string type stores, compares, formats, saves and loads text, and what the free
 * helpers make of paths, names and numbers. Most checks turn the result into a standard string,
 * which carries embedded zero bytes along. Float formatting runs through a table shared by several
 * suites, while saving and loading are checked against exact bytes, with and without an offset.
 * The recurring rules are that the buffer ends in a zero, that lengths count bytes, and that a
 * failed load leaves the old text alone.
 */
#include "core/QorString.h"
#include "core/QorColor.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using vantor_test::Hex;

namespace {

std::string StdText(const QorString& s) {
    return s.ToStdString();
}

// Sizes the vector from GetSaveSize and then saves at offset 0. Save returns the offset just past
// what it wrote, which equals the size only because the start is 0.
std::vector<uint8_t> SaveStringBytes(const QorString& s) {
    std::vector<uint8_t> bytes(static_cast<size_t>(s.GetSaveSize(0)));
    EXPECT_EQ(s.Save(bytes.data(), 0), s.GetSaveSize(0));
    return bytes;
}

TEST(QorString, DefaultIsEmptyWithTerminator) {
    QorString s;
    EXPECT_EQ(s.GetLength(), 0);
    // An empty string still hands out a readable buffer, so callers can pass it on as C text
    // without a null check.
    ASSERT_NE(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetBuffer()[0], '\0');
    EXPECT_TRUE(s.IsEmpty());
}

TEST(QorString, CopiesAreDeep) {
    QorString a("abc");
    QorString b(a);
    QorString c;
    c = a;
    // The source changes only after both copies exist. Its append gives "abcd", while the
    // copy-constructed and the assigned string must both stay "abc".
    a.MakeLower();
    a.AppendChar('d');
    EXPECT_NE(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(StdText(b), "abc");
    EXPECT_EQ(StdText(c), "abc");
    EXPECT_EQ(StdText(a), "abcd");
}

TEST(QorString, SelfAssignAndSelfAppend) {
    QorString s("ab");
    // The reference hides the self-assignment from compilers that warn about a plain s = s.
    QorString& same = s;
    s = same;
    EXPECT_EQ(StdText(s), "ab");
    // Source and target are the same buffer here, so growing it must not lose the bytes still to
    // be copied. The length goes from 2 to 4, which puts the terminator at index 4.
    s.Append(s);
    EXPECT_EQ(StdText(s), "abab");
    EXPECT_EQ(s.GetBuffer()[4], '\0');
}

TEST(QorString, AppendConcatAndChars) {
    QorString a("Hello");
    // The sum is a new string, so a must still read "Hello" afterwards. The last operand is a
    // plain literal, which covers the mixed form of the operator.
    QorString b = a + QorString(", ") + "world";
    EXPECT_EQ(StdText(b), "Hello, world");
    EXPECT_EQ(StdText(a), "Hello");
    a.Append(" there").AppendChar('!');
    EXPECT_EQ(StdText(a), "Hello there!");
    a.RemoveLastChar();
    EXPECT_EQ(StdText(a), "Hello there");
    QorString empty;
    // With nothing to remove, the length must stay 0 rather than drop to -1, and the terminator
    // must survive.
    empty.RemoveLastChar();
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetBuffer()[0], '\0');
}

TEST(QorString, GetAtOutsideGivesZero) {
    QorString s("abc");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s.GetAt(2), 'c');
    // Index 3 is the length itself, the first one outside. Negative and far indexes give the same
    // 0, so a caller can't tell them from a stored zero byte by the result alone.
    EXPECT_EQ(s.GetAt(3), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s.GetAt(1000), 0);
}

TEST(QorString, EqualityIsByteWiseAndCaseSensitive) {
    EXPECT_TRUE(QorString("Box") == QorString("Box"));
    EXPECT_TRUE(QorString("Box") != QorString("box"));
    EXPECT_TRUE(QorString("Box") != QorString("Box "));
    EXPECT_TRUE(QorString("") == QorString());
    EXPECT_TRUE(QorString("Box") == "Box");
    // The literal stands on the left here, which needs an operator of its own or a conversion of
    // that side.
    EXPECT_TRUE("Box" != QorString("box"));
    // Bytes after an embedded zero still count.
    EXPECT_TRUE(QorString(std::string("a\0b", 3)) != QorString(std::string("a\0c", 3)));
    // The first string has three bytes and the second one. A comparison that stopped at the zero
    // byte would call them equal.
    EXPECT_TRUE(QorString(std::string("a\0b", 3)) != QorString("a"));
}

TEST(QorString, MakeLowerOnlyTouchesAsciiLetters) {
    // '@' and '[' sit directly before 'A' and after 'Z', so a range check that is off by one would
    // change them. The bytes from 0x80 up must pass through untouched, which keeps UTF-8 text
    // intact.
    QorString s("AZaz09_[@\xC3\x84\xFF");
    s.MakeLower();
    EXPECT_EQ(StdText(s), "azaz09_[@\xC3\x84\xFF");
}

TEST(QorString, GetBufferSetLength) {
    QorString s("old text");
    char* buffer = s.GetBufferSetLength(3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(buffer[0], '\0');
    // Four bytes go into a string of length 3: the text and its terminator. The returned buffer
    // must therefore have room for one byte more than the length asked for.
    std::memcpy(buffer, "xyz", 4);
    EXPECT_EQ(StdText(s), "xyz");
    // A negative length counts as 0, leaving an empty, terminated string.
    s.GetBufferSetLength(-5);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetBuffer()[0], '\0');
}

TEST(QorString, Integers) {
    struct Case {
        int64_t value;
        const char* text;
    };
    // The smallest values matter most: their magnitude is one more than the largest positive value
    // of the same width, so simply negating them before writing digits would overflow.
    const Case cases[] = {{0, "0"},
                          {-120, "-120"},
                          {7, "7"},
                          {1000000, "1000000"},
                          {std::numeric_limits<int32_t>::max(), "2147483647"},
                          {std::numeric_limits<int32_t>::min(), "-2147483648"},
                          {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
                          {std::numeric_limits<int64_t>::min(), "-9223372036854775808"}};
    for (const Case& c : cases) {
        EXPECT_EQ(StdText(QorString(c.value)), c.text) << c.value;
        // The 32-bit constructor is tried only for values that fit, since the cast would change
        // the others. Both widths must give the same text.
        if (c.value >= std::numeric_limits<int32_t>::min() && c.value <= std::numeric_limits<int32_t>::max()) {
            EXPECT_EQ(StdText(QorString(static_cast<int32_t>(c.value))), c.text) << c.value;
        }
    }
}

// One row of the formatting tables: the input, the number of decimals asked for and the exact text
// expected.
struct FloatCase {
    float value;
    int decimals;
    const char* text;
};

// GoogleTest finds this by its name and argument types and uses it to describe a failing row. It
// has to stay in the namespace of FloatCase to be found.
void PrintTo(const FloatCase& c, std::ostream* os) {
    *os << c.value << " with " << c.decimals << " -> " << c.text;
}

// Holds no state. It exists so that the suites below can feed their rows to one test body.
class SetFloatTable : public testing::TestWithParam<FloatCase> {};

TEST_P(SetFloatTable, Formats) {
    const FloatCase& c = GetParam();
    // Starting from other text shows that SetFloat replaces the content instead of appending to
    // it. The constructor taking the same two arguments must agree with it.
    QorString s("previous");
    s.SetFloat(c.value, c.decimals);
    EXPECT_EQ(StdText(s), c.text);
    EXPECT_EQ(StdText(QorString(c.value, c.decimals)), c.text);
}

// The documented cases: digits are truncated, never rounded.
INSTANTIATE_TEST_SUITE_P(WorkedCases, SetFloatTable,
                         testing::Values(FloatCase{0.129f, 2, "0.12"}, FloatCase{1.5f, 2, "1.50"},
                                         FloatCase{0.25f, 3, "0.250"}, FloatCase{-3.0f, 1, "-3.0"},
                                         FloatCase{12.0f, 0, "12"}, FloatCase{0.4f, 0, "0"}, FloatCase{0.0f, 2, "0.00"},
                                         FloatCase{-0.05f, 1, "-0.0"}, FloatCase{2e9f, 0, "1000000000"},
                                         FloatCase{-1e12f, 0, "-1000000000"}, FloatCase{0.5f, 0, "0"},
                                         FloatCase{0.0f, 0, "0"}));

// Truncation goes toward zero, not down: -12.75 with no decimals gives "-12", and -0.129 with two
// gives "-0.12".
INSTANTIATE_TEST_SUITE_P(Negative, SetFloatTable,
                         testing::Values(FloatCase{-1.5f, 2, "-1.50"}, FloatCase{-0.129f, 2, "-0.12"},
                                         FloatCase{-12.75f, 0, "-12"}, FloatCase{-100.0f, 3, "-100.000"},
                                         // A negative value that truncates to zero keeps its sign.
                                         FloatCase{-0.4f, 0, "-0"}, FloatCase{-1e-30f, 2, "-0.00"},
                                         // Negative zero is not below zero.
                                         FloatCase{-0.0f, 1, "0.0"}));

// Truncation right below a boundary, and values whose float is a hair off the decimal.
INSTANTIATE_TEST_SUITE_P(BelowBoundary, SetFloatTable,
                         testing::Values(FloatCase{0.99999f, 2, "0.99"}, FloatCase{1.9999999f, 0, "1"},
                                         FloatCase{9.999f, 2, "9.99"}, FloatCase{99.99f, 1, "99.9"},
                                         FloatCase{999999.9f, 0, "999999"}, FloatCase{0.3f, 1, "0.3"},
                                         FloatCase{0.7f, 1, "0.7"}, FloatCase{10.0f, 1, "10.0"},
                                         FloatCase{1.0f, 0, "1"},
                                         // 0.1f is 0.100000001..., but its first scaling by 10 rounds to exactly 1.
                                         FloatCase{0.1f, 9, "0.100000000"}));

// Results are limited to a magnitude of 1000000000, so 3.4e38 prints the same digits as 1e9. At
// the other end, 1e-45 rounds to the smallest float above zero and still prints as plain zeros.
INSTANTIATE_TEST_SUITE_P(
    Magnitudes, SetFloatTable,
    testing::Values(FloatCase{1e9f, 0, "1000000000"}, FloatCase{1e9f, 1, "1000000000.0"},
                    // Scaling 1e9 by 100 in single precision lands on 99999997952: the float's own rounding.
                    FloatCase{1e9f, 2, "1000000000.02"}, FloatCase{-2e9f, 1, "-1000000000.0"},
                    FloatCase{3.4e38f, 0, "1000000000"}, FloatCase{16777216.0f, 0, "16777216"},
                    FloatCase{1e-10f, 9, "0.000000000"}, FloatCase{1e-30f, 3, "0.000"}, FloatCase{1e-45f, 1, "0.0"},
                    FloatCase{0.000123f, 6, "0.000123"}));

// NaN reads as 0 and the infinities clamp like any huge value; decimals are kept to 0..9.
INSTANTIATE_TEST_SUITE_P(NotFiniteAndDecimalsOutOfRange, SetFloatTable,
                         testing::Values(FloatCase{std::numeric_limits<float>::quiet_NaN(), 2, "0.00"},
                                         FloatCase{-std::numeric_limits<float>::quiet_NaN(), 0, "0"},
                                         FloatCase{std::numeric_limits<float>::infinity(), 0, "1000000000"},
                                         FloatCase{-std::numeric_limits<float>::infinity(), 1, "-1000000000.0"},
                                         FloatCase{1.5f, -3, "1"}, FloatCase{0.5f, 12, "0.500000000"},
                                         FloatCase{2.0f, 10, "2.000000000"}));

TEST(QorString, SetColorFormatsEachComponent) {
    QorString s;
    s.SetColor(1.0f, 0.5f, 0.0f, 1.0f, 2);
    EXPECT_EQ(StdText(s), "(1.00,0.50,0.00,1.00)");
    // Each component follows the SetFloat rules by itself: -0.25 keeps its sign as "-0", 0.129
    // truncates to "0", and 2e9 is held to 1000000000.
    s.SetColor(-0.25f, 0.129f, 2e9f, 0.0f, 0);
    EXPECT_EQ(StdText(s), "(-0,0,1000000000,0)");
    EXPECT_EQ(StdText(QorString(QorColor(1.0f, 0.5f, 0.0f, 1.0f), 2)), "(1.00,0.50,0.00,1.00)");
}

TEST(QorString, SaveFormGoldenBytes) {
    // The saved form is the length as four bytes, lowest first, then the text without its
    // terminator. An empty string is thus four zero bytes.
    EXPECT_EQ(SaveStringBytes(QorString()), Hex("00 00 00 00"));
    EXPECT_EQ(SaveStringBytes(QorString("abc")), Hex("03 00 00 00 61 62 63"));
    EXPECT_EQ(QorString("abc").GetSaveSize(0), 7);

    std::vector<uint8_t> bytes(20, 0xEE);
    // Starting at 5, four length bytes and three of text fill 5 to 11, and the result is 12. The
    // untouched bytes at 4 and 12 show that nothing is written on either side.
    EXPECT_EQ(QorString("abc").Save(bytes.data(), 5), 12);
    EXPECT_EQ(bytes[4], 0xEE);
    EXPECT_EQ(bytes[12], 0xEE);
}

TEST(QorString, LoadRoundTrip) {
    // The explicit length is needed because the text holds a zero byte, at which a plain literal
    // would end.
    const std::string raw("bin\0\xFF text", 10);
    const QorString original(raw);
    std::vector<uint8_t> bytes(3, 0);
    std::vector<uint8_t> form = SaveStringBytes(original);
    bytes.insert(bytes.end(), form.begin(), form.end());

    QorString loaded("stale");
    // The form starts behind three padding bytes. Load returns the offset after it, 3 + 4 + 10 =
    // 17, so several loads can be chained.
    EXPECT_EQ(loaded.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 3), 3 + 4 + 10);
    EXPECT_TRUE(loaded == original);
    EXPECT_EQ(loaded.GetBuffer()[loaded.GetLength()], '\0');

    const std::vector<uint8_t> empty = Hex("00 00 00 00");
    QorString cleared("stale");
    EXPECT_EQ(cleared.Load(QorLoadBuffer(empty.data(), 4), 0), 4);
    EXPECT_EQ(cleared.GetLength(), 0);
}

// A stored length that runs past the buffer fails and keeps the old text.
TEST(QorString, LoadOfDamagedLengthFails) {
    struct Case {
        const char* hex;
        int offset;
    };
    // The first row states 4 bytes where 3 follow. The next two have the top bit of the length
    // set, so they are negative when read as signed. The others leave fewer than four bytes for
    // the length itself, or start outside the buffer.
    const Case cases[] = {
        {"04 00 00 00 61 62 63", 0}, {"FF FF FF FF 61", 0}, {"00 00 00 80 61", 0}, {"03 00 00", 0}, {"", 0},
        {"00 00 00 00", 1},          {"00 00 00 00", -1},   {"00 00 00 00", 5}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Hex(c.hex);
        QorString s("kept");
        EXPECT_EQ(s.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), c.offset), QOR_LOAD_FAILED)
            << c.hex << " at " << c.offset;
        EXPECT_EQ(StdText(s), "kept");
    }
}

TEST(QorString, StdStringConversionKeepsEveryByte) {
    const std::string raw("a\0b", 3);
    QorString s(raw);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.ToStdString(), raw);
}

TEST(QorStringHelpers, QuoteString) {
    EXPECT_EQ(StdText(QuoteString("Box 1")), "\"Box 1\"");
    EXPECT_EQ(StdText(QuoteString("")), "\"\"");
}

TEST(QorStringHelpers, ExtractFilePath) {
    // The result runs up to and including the last separator of either kind, so folder and file
    // name join again without adding one. With no separator it is empty.
    const std::pair<const char*, const char*> cases[] = {{"C:\\Scenes\\Cars\\car.scn", "C:\\Scenes\\Cars\\"},
                                                         {"/home/u/scenes/car.scn", "/home/u/scenes/"},
                                                         {"Scenes\\sub/car.scn", "Scenes\\sub/"},
                                                         {"car.scn", ""},
                                                         {"", ""},
                                                         {"folder/", "folder/"},
                                                         {"\\", "\\"}};
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(StdText(ExtractFilePath(path)), folder) << path;
}

TEST(QorStringHelpers, ExtractFileExtension) {
    // Only the part after the last dot counts, without the dot and with its case kept. A leading
    // dot counts too, so ".hidden" gives "hidden".
    const std::pair<const char*, const char*> cases[] = {{"car.scn", "scn"},
                                                         {"car.backup.scn", "scn"},
                                                         {"car.", ""},
                                                         {"car", ""},
                                                         {"", ""},
                                                         {".hidden", "hidden"},
                                                         {"C:\\My.Scenes\\car.Tga", "Tga"},
                                                         // A dot in a folder name is not an extension.
                                                         {"/data/v1.2/readme", ""},
                                                         {"C:\\v1.2\\readme", ""}};
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(StdText(ExtractFileExtension(path)), extension) << path;
}

TEST(QorStringHelpers, MakeIdentifier) {
    EXPECT_EQ(StdText(MakeIdentifier("My Box-1")), "my_box_1");
    EXPECT_EQ(StdText(MakeIdentifier("AZ az 09")), "az_az_09");
    // The work is done byte by byte: the two bytes of one UTF-8 letter and the dot each become an
    // underscore, giving three.
    EXPECT_EQ(StdText(MakeIdentifier("\xC3\x84.")), "___");
    EXPECT_EQ(StdText(MakeIdentifier("")), "");
}

TEST(QorStringHelpers, ZeroPadInt) {
    EXPECT_EQ(StdText(ZeroPadInt(7, 4)), "0007");
    // The width is a minimum, so longer numbers are not cut. The sign counts toward it: -5 at
    // width 4 gets two zeros.
    EXPECT_EQ(StdText(ZeroPadInt(12345, 3)), "12345");
    EXPECT_EQ(StdText(ZeroPadInt(0, 3)), "000");
    EXPECT_EQ(StdText(ZeroPadInt(5, 0)), "5");
    // Not used by callers; the sign stays in front of the zeros.
    EXPECT_EQ(StdText(ZeroPadInt(-5, 4)), "-005");
}

} // namespace
