/*
 * Tests the config records one by one, then the file that holds them, then the reading of damaged
 * images. A record is saved as a chunk of tag, length and body; the file is the magic YVC1, a
 * payload length and six chunks in fixed order. Hex strings pin the bytes of single chunks, while
 * Records builds whole images, LayoutOf finds the chunks in them and PutInt32 overwrites chosen
 * fields. The damage tests start from values that differ from the defaults, which shows for each
 * record whether its chunk was read or its default kept.
 */
#include "core/QorConfigColorScheme.h"
#include "core/ChunkTestSupport.h"
#include "engine/QorConfigFile.h"
#include "core/QorConfigRecords.h"

#include "command/QorCommandTable.h"
#include "core/QorChunkTags.h"
#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "support/TestFiles.h"

#include "ColorElementRows.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using vantor_test::Hex;
using vantor_test::MakeTempDir;
using vantor_test::ReadBytes;
using vantor_test::WriteBytes;

// Sizes the buffer by GetSaveSize and then requires Save to end exactly there, so every test that
// uses this also checks that the two agree. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value.
template <typename Record> std::vector<uint8_t> SaveBytes(const Record& record) {
    std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSaveSize(0)));
    EXPECT_EQ(record.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

// Copies bytes instead of casting the pointer, as chunk fields often sit at unaligned offsets. The
// value goes in with the host's byte order, which matches the stored form on a little-endian
// machine. The caller must make sure that at + 4 does not pass the end.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

int32_t GetInt32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The six records as the global engine object holds them, with the program's defaults.
struct Records {
    QorStructPreferences preferences;
    QorColorScheme colorScheme;
    QorStructGrid viewGrid;
    QorStructGrid animationGrid;
    QorImagePathList imagePaths;
    QorCommandTable commandTable;

    // The result refers to this object's own members, so loading through it changes them, and it
    // must not outlive this object. The two grids have the same type: swapping them in this list
    // would still compile.
    QorConfigRecords Refs() {
        return QorConfigRecords{preferences, colorScheme, viewGrid, animationGrid, imagePaths, commandTable};
    }
    std::vector<uint8_t> Image() { return QorConfigFile::BuildImage(Refs()); }
};

// Offsets of the six chunks inside a file image.
struct Layout {
    size_t preferences, scheme, viewGrid, animationGrid, imagePaths, commandTable, end;
};

// Walks the chunks by their length fields. A length counts the whole chunk, its 8 bytes of tag and
// length included, so a start plus its length is the next start: the preferences begin at 8, right
// after the file header, and are 57 bytes long, which puts the colour scheme at 65. Nothing is
// checked here, so the image must be sound.
Layout LayoutOf(const std::vector<uint8_t>& image) {
    Layout l{};
    l.preferences = 8;
    l.scheme = l.preferences + static_cast<size_t>(GetInt32(image, l.preferences + 4));
    l.viewGrid = l.scheme + static_cast<size_t>(GetInt32(image, l.scheme + 4));
    l.animationGrid = l.viewGrid + static_cast<size_t>(GetInt32(image, l.viewGrid + 4));
    l.imagePaths = l.animationGrid + static_cast<size_t>(GetInt32(image, l.animationGrid + 4));
    l.commandTable = l.imagePaths + static_cast<size_t>(GetInt32(image, l.imagePaths + 4));
    l.end = l.commandTable + static_cast<size_t>(GetInt32(image, l.commandTable + 4));
    return l;
}

// Prompts that answer scripted, installed for each test.
class QorConfigFileTest : public testing::Test {
protected:
    // Declared before the scope, which holds its address: members are destroyed in reverse order,
    // so the scope ends while the prompts still exist.
    QorScriptedPrompts prompts;
    QorPromptsScope scope{&prompts};
};

// --- Records ---------------------------------------------------------------------------------

TEST(QorStructPreferences, DefaultsAndGoldenBytes) {
    const QorStructPreferences p;
    EXPECT_EQ(p.undoDepth, 8);
    EXPECT_EQ(p.gliderAcceleration, 5);
    EXPECT_EQ(p.jpegQuality, 80);
    EXPECT_EQ(p.viewTooltips, 1);
    EXPECT_EQ(p.selectWithLeftButton, 0);
    EXPECT_EQ(p.normalVectorsLength, 0.1);
    EXPECT_EQ(p.selectScale, 12.0);
    EXPECT_EQ(p.antialiasing, 1);
    EXPECT_EQ(p.showLightCameraObjects, 1);
    EXPECT_EQ(p.helperTransparency, 1);
    EXPECT_EQ(p.adjustment, 0.001);
    EXPECT_EQ(p.maxSceneSize, 10000.0);
    // Tag 0x8000, then length 0x39 = 57: 8 bytes of header, three 32-bit integers, two single-byte
    // flags, two doubles, three more flags and two more doubles. There is no padding between the
    // fields.
    EXPECT_EQ(SaveBytes(p), Hex("00 80 00 00 39 00 00 00 08 00 00 00 05 00 00 00 50 00 00 00 01 00"
                                "9a 99 99 99 99 99 b9 3f 00 00 00 00 00 00 28 40 01 01 01"
                                "fc a9 f1 d2 4d 62 50 3f 00 00 00 00 00 88 c3 40"));
}

TEST(QorStructPreferences, RoundTripKeepsEveryField) {
    QorStructPreferences p;
    p.undoDepth = 32;
    p.gliderAcceleration = 1;
    p.jpegQuality = 0;
    p.viewTooltips = 0;
    p.selectWithLeftButton = 1;
    p.normalVectorsLength = 2.5;
    p.selectScale = 31.0;
    p.antialiasing = 0;
    p.showLightCameraObjects = 0;
    p.helperTransparency = 0;
    p.adjustment = 0.5;
    p.maxSceneSize = 1000000.0;
    const std::vector<uint8_t> bytes = SaveBytes(p);
    QorStructPreferences q;
    ASSERT_EQ(q.Load(chunk_test::View(bytes), 0), 57);
    // Comparing the saved bytes covers every stored field at once, without a list of fields here
    // that would have to grow with the record.
    EXPECT_EQ(SaveBytes(q), bytes);
}

// Values that would break the program are raised or lowered into the dialog's range; the others
// stay as stored.
TEST(QorStructPreferences, LoadClampsOnlyWhatWouldBreak) {
    struct Case {
        int32_t storedDepth, storedQuality, depth, quality;
    };
    // A depth of zero or less becomes 4, but 1 and 2 stay although they are smaller than 4, and
    // 100 is not lowered. Quality is held to 0..100 at both ends.
    const Case cases[] = {
        {0, 80, 4, 80}, {-7, 80, 4, 80},  {1, 80, 1, 80}, {2, 80, 2, 80},   {100, 80, 100, 80},
        {8, -1, 8, 0},  {8, 101, 8, 100}, {8, 0, 8, 0},   {8, 100, 8, 100},
    };
    for (const Case& c : cases) {
        QorStructPreferences stored;
        stored.undoDepth = c.storedDepth;
        stored.jpegQuality = c.storedQuality;
        QorStructPreferences read;
        // Saving does not clamp, so the bytes really hold the bad values and the limits can only
        // come from Load.
        const std::vector<uint8_t> bytes = SaveBytes(stored);
        ASSERT_EQ(read.Load(chunk_test::View(bytes), 0), 57);
        EXPECT_EQ(read.undoDepth, c.depth);
        EXPECT_EQ(read.jpegQuality, c.quality);
    }
}

TEST(QorStructPreferences, ShortChunkFailsAndKeepsTheValues) {
    QorStructPreferences stored;
    stored.undoDepth = 20;
    std::vector<uint8_t> bytes = SaveBytes(stored);
    // 49 is 57 less the last double, so only the final field no longer fits. The undo depth lies
    // well inside the shortened chunk, yet it must stay at 8: a chunk that fails changes nothing.
    PutInt32(bytes, 4, 49);
    QorStructPreferences read;
    EXPECT_EQ(read.Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(read.undoDepth, 8);
}

TEST(QorStructGrid, DefaultsAndGoldenBytes) {
    const QorStructGrid g;
    EXPECT_EQ(g.primaryDensity, 1.0);
    EXPECT_EQ(g.secondaryDensity, 1.0);
    EXPECT_EQ(g.primarySubdivisions, 10);
    EXPECT_EQ(g.secondarySubdivisions, 10);
    EXPECT_EQ(g.uniform, 1);
    EXPECT_EQ(g.perspectiveSize, 2.0);
    EXPECT_EQ(g.axisLineThickness, 3.0);
    EXPECT_EQ(g.lineThickness, 1.0);
    EXPECT_EQ(g.subdivisionLineThickness, 1.0);
    // Length 0x41 = 65: header 8, two densities 16, two subdivision counts 8, one flag byte, then
    // four doubles 32.
    EXPECT_EQ(SaveBytes(g), Hex("20 80 00 00 41 00 00 00 00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 f0 3f"
                                "0a 00 00 00 0a 00 00 00 01 00 00 00 00 00 00 00 40"
                                "00 00 00 00 00 00 08 40 00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 f0 3f"));
}

TEST(QorStructGrid, LoadRaisesSubdivisionsBelowOne) {
    QorStructGrid stored;
    stored.primarySubdivisions = 0;
    stored.secondarySubdivisions = -3;
    stored.uniform = 0;
    stored.perspectiveSize = 0.5;
    const std::vector<uint8_t> bytes = SaveBytes(stored);
    QorStructGrid read;
    ASSERT_EQ(read.Load(chunk_test::View(bytes), 0), 65);
    // Zero and negative counts both become 1, while the flag and the size below come back as
    // stored.
    EXPECT_EQ(read.primarySubdivisions, 1);
    EXPECT_EQ(read.secondarySubdivisions, 1);
    EXPECT_EQ(read.uniform, 0);
    EXPECT_EQ(read.perspectiveSize, 0.5);
}

TEST(QorImagePathList, EmptyChunkGoldenBytes) {
    const QorImagePathList paths;
    // The shortest path chunk: tag, length 12 and a count of zero.
    EXPECT_EQ(SaveBytes(paths), Hex("30 80 00 00 0C 00 00 00 00 00 00 00"));
}

TEST(QorImagePathList, EditAndRoundTrip) {
    QorImagePathList paths;
    paths.Add("/maps/a");
    paths.Add("/maps/b");
    paths.Add("/maps/c");
    EXPECT_TRUE(paths.SetAt(1, "/maps/B"));
    EXPECT_FALSE(paths.SetAt(3, "x"));
    // Removing the first entry moves the others down, so "/maps/B" is now at 0 and "/maps/c" at 1.
    // Index 2 is then past the end and reads as an empty string.
    EXPECT_TRUE(paths.RemoveAt(0));
    EXPECT_FALSE(paths.RemoveAt(5));
    ASSERT_EQ(paths.GetCount(), 2);
    EXPECT_EQ(paths.GetAt(0).ToStdString(), "/maps/B");
    EXPECT_EQ(paths.GetAt(2).ToStdString(), "");
    // 12 bytes of tag, length and count, then for each path a 4-byte length and its 7 characters.
    EXPECT_EQ(paths.GetSaveSize(0), 12 + 11 + 11);

    const std::vector<uint8_t> bytes = SaveBytes(paths);
    QorImagePathList read;
    ASSERT_EQ(read.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(1).ToStdString(), "/maps/c");

    // A count beyond the chunk appends nothing.
    std::vector<uint8_t> damaged = bytes;
    // Offset 8 holds the count. Two paths are still intact in the bytes, but the third cannot be
    // read, and not even the first two may end up in the list.
    PutInt32(damaged, 8, 3);
    QorImagePathList none;
    EXPECT_EQ(none.Load(chunk_test::View(damaged), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(QorColorScheme, EveryElementAsListed) {
    const QorColorScheme scheme;
    // Ties the expected rows to the table's size, so adding an element without its row stops the
    // build.
    static_assert(sizeof(kColorElementRows) / sizeof(kColorElementRows[0]) == QorColorScheme::kElementCount);
    for (const ColorElementRow& row : kColorElementRows) {
        SCOPED_TRACE(row.number);
        const QorColorScheme::Element e = scheme.GetElement(row.number);
        EXPECT_EQ(QorColorScheme::GetElementName(row.number).ToStdString(), row.name);
        EXPECT_EQ(e.elementName.ToStdString(), row.name);
        EXPECT_EQ(e.category, row.category);
        EXPECT_EQ(e.categoryName.ToStdString(), QorColorScheme::GetCategoryName(row.category).ToStdString());
        EXPECT_EQ(e.number, row.number);
        const char* texts[2] = {row.standard, row.darkBlue};
        for (int s = 0; s < 2; ++s) {
            // The decimals read as 32-bit floats are the nearest floats.
            char* end = nullptr;
            const float r = std::strtof(texts[s], &end);
            // strtof leaves end on the separator after the number, and the + 1 steps over it. Each
            // call depends on the end left by the one before, so the three must stay in this
            // order.
            const float g = std::strtof(end + 1, &end);
            const float b = std::strtof(end + 1, &end);
            EXPECT_EQ(e.defaults[s].r, r);
            EXPECT_EQ(e.defaults[s].g, g);
            EXPECT_EQ(e.defaults[s].b, b);
            EXPECT_EQ(e.defaults[s].a, 1.0f);
        }
        // A new scheme object starts with the first set of defaults as its current colours, which
        // agrees with the scheme number 0 checked at the end.
        EXPECT_EQ(e.current.r, e.defaults[0].r);
        EXPECT_EQ(e.current.g, e.defaults[0].g);
        EXPECT_EQ(e.current.b, e.defaults[0].b);
    }
    EXPECT_EQ(scheme.GetScheme(), 0);
}

TEST(QorColorScheme, Names) {
    EXPECT_EQ(QorColorScheme::GetSchemeName(0).ToStdString(), "Standard");
    EXPECT_EQ(QorColorScheme::GetSchemeName(1).ToStdString(), "Dark Blue");
    EXPECT_EQ(QorColorScheme::GetSchemeName(2).ToStdString(), "Undefined Color Scheme");
    EXPECT_EQ(QorColorScheme::GetSchemeName(-1).ToStdString(), "Undefined Color Scheme");
    const char* categories[] = {"Main UI",          "Status Box",        "Editors (Polygonal)",
                                "Editors (NURBS)",  "Editors (Curves)",  "Grids",
                                "Animation Editor", "Animation ToolBar", "UV Edit"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(QorColorScheme::GetCategoryName(i).ToStdString(), categories[i]);
    EXPECT_EQ(QorColorScheme::GetCategoryName(9).ToStdString(), "Undefined Color Category");
    EXPECT_EQ(QorColorScheme::GetCategoryName(-1).ToStdString(), "Undefined Color Category");
    // 7 lies inside the range 0 to 85 and still gets the fallback name, just like the numbers
    // outside it. The fallback name alone therefore does not tell that a number is out of range.
    EXPECT_EQ(QorColorScheme::GetElementName(7).ToStdString(), "Undefined Color Element");
    EXPECT_EQ(QorColorScheme::GetElementName(86).ToStdString(), "Undefined Color Element");
    EXPECT_EQ(QorColorScheme::GetElementName(-1).ToStdString(), "Undefined Color Element");
    EXPECT_EQ(QorColorScheme::GetElementName(83).ToStdString(), "Selected Egdes");
}

TEST(QorColorScheme, ApplySchemeAndSetColor) {
    QorColorScheme scheme;
    EXPECT_TRUE(scheme.ApplyScheme(1));
    EXPECT_EQ(scheme.GetScheme(), 1);
    EXPECT_EQ(scheme.GetColor(0).r, 0.1f);
    EXPECT_TRUE(scheme.SetColor(0, 0.5f, 0.25f, 0.125f, 1.0f));
    // SetColor changes the current colour only and leaves the scheme number at 1. The refused
    // ApplyScheme(2) below must keep both the number and this edited colour.
    EXPECT_EQ(scheme.GetColor(0).g, 0.25f);
    EXPECT_FALSE(scheme.SetColor(86, 1, 1, 1, 1));
    EXPECT_FALSE(scheme.ApplyScheme(2));
    EXPECT_EQ(scheme.GetScheme(), 1);
    EXPECT_EQ(scheme.GetColor(0).g, 0.25f);
    // A number outside the table reads as a colour with alpha 0, whereas the defaults of the table
    // have alpha 1.
    EXPECT_EQ(scheme.GetColor(-1).a, 0.0f);
    EXPECT_EQ(scheme.GetElement(90).elementName.ToStdString(), "Undefined Color Element");
}

TEST(QorColorScheme, ElementChunkGoldenBytes) {
    const QorColorScheme scheme;
    const QorColorScheme::Element e = scheme.GetElement(0);
    // 64 is the fixed part: header 8, three colours of 16 bytes, then the category and the element
    // number, 4 bytes each. The names follow, each with a 4-byte length: "Main UI" takes 4 + 7 =
    // 11 and "Background" 4 + 10 = 14. Together that is 89, the 0x59 in the length field.
    EXPECT_EQ(e.GetSaveSize(0), 64 + 11 + 14);
    EXPECT_EQ(SaveBytes(e), Hex("11 80 00 00 59 00 00 00"
                                "66 66 26 3f 66 66 26 3f 66 66 26 3f 00 00 80 3f"
                                "66 66 26 3f 66 66 26 3f 66 66 26 3f 00 00 80 3f"
                                "cd cc cc 3d cd cc cc 3d cd cc cc 3d 00 00 80 3f"
                                "00 00 00 00 00 00 00 00"
                                "07 00 00 00 4d 61 69 6e 20 55 49"
                                "0a 00 00 00 42 61 63 6b 67 72 6f 75 6e 64"));
}

TEST(QorColorScheme, SchemeChunkLayout) {
    QorColorScheme scheme;
    scheme.ApplyScheme(1);
    const std::vector<uint8_t> bytes = SaveBytes(scheme);
    int32_t elements = 0;
    for (int i = 0; i < QorColorScheme::kElementCount; ++i)
        elements += scheme.GetElement(i).GetSaveSize(0);
    // Header 8, element count 4 and the trailing scheme number 4 make the 16. The elements have to
    // be added up one by one because their names differ in length.
    EXPECT_EQ(scheme.GetSaveSize(0), 16 + elements);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), Hex("10 80 00 00"));
    EXPECT_EQ(GetInt32(bytes, 4), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(GetInt32(bytes, 8), 86);
    EXPECT_EQ(GetInt32(bytes, 12), 0x8011);
    EXPECT_EQ(GetInt32(bytes, bytes.size() - 4), 1); // the scheme number comes last
}

// Loading takes the colours as stored and does not apply the scheme again.
TEST(QorColorScheme, LoadKeepsTheStoredCurrentColours) {
    QorColorScheme stored;
    stored.ApplyScheme(1);
    stored.SetColor(5, 0.25f, 0.5f, 0.75f, 1.0f);
    const std::vector<uint8_t> bytes = SaveBytes(stored);
    QorColorScheme read;
    // Colour 5 no longer matches either set of defaults for its own element by design of the edit
    // above, so applying scheme 1 again during the load would overwrite it.
    ASSERT_EQ(read.Load(chunk_test::View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(read.GetScheme(), 1);
    EXPECT_EQ(read.GetColor(5).g, 0.5f);
    EXPECT_EQ(read.GetColor(0).r, 0.1f);
    EXPECT_EQ(SaveBytes(read), bytes);
}

TEST(QorColorScheme, UnreadableChunksChangeNothing) {
    QorColorScheme stored;
    stored.ApplyScheme(1);
    const std::vector<uint8_t> good = SaveBytes(stored);
    const QorColorScheme fresh;
    const std::vector<uint8_t> freshBytes = SaveBytes(fresh);

    std::vector<uint8_t> tooMany = good;
    PutInt32(tooMany, 8, 87); // more elements than the table has
    std::vector<uint8_t> numberOutside = good;
    // The first element starts at 12, after tag, length and count, and its number sits 60 bytes
    // in, behind the header, the three colours and the category. Valid numbers end at 85.
    PutInt32(numberOutside, 12 + 60, 86); // the first element's own number
    std::vector<uint8_t> negativeNumber = good;
    PutInt32(negativeNumber, 12 + 60, -1);
    std::vector<uint8_t> elementPastChunk = good;
    // Makes the first element claim 0x7000 = 28672 bytes, more than the scheme chunk has left.
    PutInt32(elementPastChunk, 12 + 4, 0x7000);
    for (const auto* bytes : {&tooMany, &numberOutside, &negativeNumber, &elementPastChunk}) {
        QorColorScheme read;
        EXPECT_EQ(read.Load(chunk_test::View(*bytes), 0), QOR_LOAD_FAILED);
        // The whole record is compared, so a load that took over some elements before it failed
        // would be caught.
        EXPECT_EQ(SaveBytes(read), freshBytes);
    }

    // Fewer elements than 86: the rest keep their values.
    std::vector<uint8_t> two(good.begin(), good.begin() + 12);
    // The elements vary in length, so the second is found only by way of the first one's length.
    const size_t first = static_cast<size_t>(GetInt32(good, 12 + 4));
    const size_t second = static_cast<size_t>(GetInt32(good, 12 + first + 4));
    two.insert(two.end(), good.begin() + 12, good.begin() + static_cast<long>(12 + first + second));
    // The scheme number must stay the last 4 bytes, so it is copied from the end of the full chunk
    // behind the two elements.
    two.insert(two.end(), good.end() - 4, good.end());
    // Length and count still describe all 86 elements and must be rewritten, or the load would
    // fail for the wrong reason.
    PutInt32(two, 4, static_cast<int32_t>(two.size()));
    PutInt32(two, 8, 2);
    QorColorScheme partial;
    ASSERT_EQ(partial.Load(chunk_test::View(two), 0), static_cast<int>(two.size()));
    EXPECT_EQ(partial.GetColor(1).r, stored.GetColor(1).r);
    EXPECT_EQ(partial.GetColor(0).r, 0.1f);
    // Element 2 keeps its standard colour although the scheme number read is 1: the number is
    // stored without applying that scheme.
    EXPECT_EQ(partial.GetColor(2).r, fresh.GetColor(2).r);
    EXPECT_EQ(partial.GetScheme(), 1);
}

// --- The file --------------------------------------------------------------------------------

TEST_F(QorConfigFileTest, MissingFileIsWrittenFromTheDefaultsAndReadBack) {
    // The folder "sub" does not exist yet, so writing the defaults has to create it as well.
    const std::string path = MakeTempDir("config") + "/sub/Vantor.config";
    Records records;
    auto refs = records.Refs();
    std::vector<int32_t> depths;
    EXPECT_EQ(QorConfigFile::LoadConfig(refs, path, [&](int32_t depth) { depths.push_back(depth); }),
              QorConfigLoadResult::kRead);
    EXPECT_TRUE(prompts.Messages().empty());
    // The callback runs exactly once, with the final undo depth, even though this load first had
    // to write the file.
    EXPECT_EQ(depths, std::vector<int32_t>{8});

    const std::vector<uint8_t> file = ReadBytes(path);
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "YVC1");
    const int32_t payload = GetInt32(file, 4);
    EXPECT_EQ(payload, static_cast<int32_t>(file.size()) - 8);
    // The payload leaves out the 8 bytes of magic and length. 57 is the preferences chunk, 130 the
    // two grids of 65 and 12 the empty path list; the scheme and the command table report their
    // own sizes.
    EXPECT_EQ(payload, 57 + records.colorScheme.GetSaveSize(0) + 130 + 12 + records.commandTable.GetSaveSize(0));
    EXPECT_EQ(QorConfigFile::GetPayloadSize(refs), payload);

    // The chunks in their order, with the empty image-path chunk as its 12 bytes.
    const Layout l = LayoutOf(file);
    // Both grids carry the tag 0x8020, so only their place in the file tells the view grid from
    // the animation grid. Reordering the chunks would swap them without an error.
    const uint16_t tags[] = {0x8000, 0x8010, 0x8020, 0x8020, 0x8030, 0xA010};
    const size_t at[] = {l.preferences, l.scheme, l.viewGrid, l.animationGrid, l.imagePaths, l.commandTable};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetInt32(file, at[i]), tags[i]) << i;
    EXPECT_EQ(l.end, file.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + static_cast<long>(l.imagePaths),
                                   file.begin() + static_cast<long>(l.commandTable)),
              Hex("30 80 00 00 0C 00 00 00 00 00 00 00"));
    EXPECT_EQ(records.commandTable.GetCount(), 248);
}

TEST_F(QorConfigFileTest, EditedRecordsReadBackEqual) {
    const std::string path = MakeTempDir("config") + "/Vantor.config";
    Records saved;
    saved.preferences.undoDepth = 16;
    saved.preferences.maxSceneSize = 2500.0;
    saved.viewGrid.primaryDensity = 0.5;
    saved.animationGrid.uniform = 0;
    saved.animationGrid.secondarySubdivisions = 4;
    saved.imagePaths.Add("/textures/extra");
    saved.imagePaths.Add("/textures/más");
    saved.colorScheme.ApplyScheme(1);
    saved.colorScheme.SetColor(12, 0.3f, 0.2f, 0.1f, 1.0f);
    // Key 69 is the one that the reloaded table shows as Ctrl+F5 further down.
    saved.commandTable.FindById(0x1000)->SetKey(69);
    saved.commandTable.Add(new QorCommand(0, 8, "My Command", "show all", 0, false, false, false, 0x7000));
    ASSERT_TRUE(QorConfigFile::SaveConfig(saved.Refs(), path));

    Records read;
    auto refs = read.Refs();
    int32_t depth = 0;
    EXPECT_EQ(QorConfigFile::LoadConfig(refs, path, [&](int32_t d) { depth = d; }), QorConfigLoadResult::kRead);
    EXPECT_EQ(depth, 16);
    // Comparing whole images covers every stored field of the six records; the checks after it
    // only name a few of them, for an easier diagnosis.
    EXPECT_EQ(read.Image(), saved.Image());
    EXPECT_EQ(read.colorScheme.GetScheme(), 1);
    EXPECT_EQ(read.colorScheme.GetColor(12).g, 0.2f);
    EXPECT_EQ(read.imagePaths.GetAt(1).ToStdString(), "/textures/más");
    EXPECT_EQ(read.commandTable.GetShortcutMenuText(0x1000).ToStdString(), "\tCtrl+F5");
    EXPECT_NE(read.commandTable.FindById(0x7000), nullptr);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(QorConfigFileTest, WrongMagicLeavesFileAndDefaults) {
    const std::string path = MakeTempDir("config") + "/Vantor.config";
    Records other;
    other.preferences.undoDepth = 30;
    std::vector<uint8_t> bytes = other.Image();
    // Turns the magic into YVC2 and leaves the rest a valid image with undo depth 30. Finding 8
    // afterwards proves that the reader stopped at the magic.
    bytes[3] = '2';
    ASSERT_TRUE(WriteBytes(path, bytes));

    Records records;
    auto refs = records.Refs();
    int32_t depth = 0;
    EXPECT_EQ(QorConfigFile::LoadConfig(refs, path, [&](int32_t d) { depth = d; }), QorConfigLoadResult::kWrongType);
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"Incorrect config file type."});
    EXPECT_EQ(prompts.Messages()[0].icon, QorPromptIcon::kError);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(records.preferences.undoDepth, 8);
    // The callback still runs when the file is refused, and gets the default depth.
    EXPECT_EQ(depth, 8);

    // Files too short to hold a magic are of the wrong type too, and stay as they are.
    for (const std::vector<uint8_t>& shortFile : {std::vector<uint8_t>{}, Hex("59 56")}) {
        // An empty file, and one that holds just the first two letters of the magic.
        ASSERT_TRUE(WriteBytes(path, shortFile));
        EXPECT_EQ(QorConfigFile::LoadConfig(refs, path), QorConfigLoadResult::kWrongType);
        EXPECT_EQ(ReadBytes(path), shortFile);
    }
    // One message for each of the three loads.
    EXPECT_EQ(prompts.Messages().size(), 3u);
}

TEST_F(QorConfigFileTest, FileThatCanBeNeitherOpenedNorCreated) {
    // The file's folder is a plain file: nothing can be made below it.
    const std::string dir = MakeTempDir("config");
    ASSERT_TRUE(WriteBytes(dir + "/plain", Hex("00")));
    const std::string path = dir + "/plain/Vantor.config";
    Records records;
    auto refs = records.Refs();
    int32_t depth = 0;
    EXPECT_EQ(QorConfigFile::LoadConfig(refs, path, [&](int32_t d) { depth = d; }), QorConfigLoadResult::kCannotOpen);
    // The first message is the one a failed SaveConfig gives, as the load tries to write the
    // missing file; the second reports that the load itself has given up.
    EXPECT_EQ(prompts.MessageTexts(), (std::vector<std::string>{"The config file couldn't not be open.",
                                                                "The config file couldn't not be open or created."}));
    for (const QorMessageBoxRequest& m : prompts.Messages())
        EXPECT_EQ(m.icon, QorPromptIcon::kError);
    // A failed load still leaves a usable program: the callback gets the default depth and the
    // command table has its full set.
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(records.commandTable.GetCount(), 248);
}

// A file that is there but cannot be opened is the user's: it is reported, never replaced by the
// defaults. A socket stands for it, as no open() succeeds on one, not even as root.
TEST_F(QorConfigFileTest, ExistingUnopenableFileIsNotReplaced) {
    const std::string path = MakeTempDir("cfg") + "/Vantor.config";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array, so the path has to fit with its terminating null. The
    // strict comparison leaves room for that byte.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Binding is what creates the socket entry at this path.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    Records records;
    auto refs = records.Refs();
    EXPECT_EQ(QorConfigFile::LoadConfig(refs, path), QorConfigLoadResult::kCannotOpen);
    // Only the load's own message appears, without the one from a failed save: no attempt was made
    // to write the defaults.
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"The config file couldn't not be open or created."});
    EXPECT_TRUE(std::filesystem::is_socket(path));
    close(fd);
}

TEST_F(QorConfigFileTest, FailedWriteLeavesTheOldFileWhole) {
    const std::string dir = MakeTempDir("config");
    const std::string path = dir + "/Vantor.config";
    Records old;
    ASSERT_TRUE(QorConfigFile::SaveConfig(old.Refs(), path));
    const std::vector<uint8_t> before = ReadBytes(path);

    Records edited;
    edited.preferences.undoDepth = 12;
    // Makes the save break off part way. The hook is cleared straight after it, since a failure
    // left armed could reach other writes.
    QorFileTestHooks::FailWritesAfter(100);
    EXPECT_FALSE(QorConfigFile::SaveConfig(edited.Refs(), path));
    QorFileTestHooks::ClearWriteFailure();
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"The config file couldn't not be open."});
    // The old bytes must be complete, so a save may not write into the existing file directly; it
    // can take its place only once the new content is whole.
    EXPECT_EQ(ReadBytes(path), before);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1); // no temporary file left behind
}

TEST_F(QorConfigFileTest, DarkBlueWithOneChangedColourSurvivesARestart) {
    const std::string path = MakeTempDir("config") + "/Vantor.config";
    {
        // The block ends the first set of records before the second is made, so the second can
        // know only what the file holds. The first load finds no file and writes the defaults,
        // which the save then replaces.
        Records first;
        auto refs = first.Refs();
        QorConfigFile::LoadConfig(refs, path);
        first.colorScheme.ApplyScheme(1);
        first.colorScheme.SetColor(55, 0.5f, 0.6f, 0.7f, 1.0f);
        ASSERT_TRUE(QorConfigFile::SaveConfig(refs, path));
    }
    Records restarted;
    auto refs = restarted.Refs();
    ASSERT_EQ(QorConfigFile::LoadConfig(refs, path), QorConfigLoadResult::kRead);
    EXPECT_EQ(restarted.colorScheme.GetScheme(), 1);
    EXPECT_EQ(restarted.colorScheme.GetColor(55).g, 0.6f);
    EXPECT_EQ(restarted.colorScheme.GetColor(0).r, 0.1f);
}

// --- Reading damaged and foreign images ------------------------------------------------------

// The source records differ from the defaults in every record, so a test sees which were read.
struct EditedImage {
    Records source;
    std::vector<uint8_t> image;
    Layout layout;
    EditedImage() {
        source.preferences.undoDepth = 20;
        source.colorScheme.ApplyScheme(1);
        source.viewGrid.primaryDensity = 5.0;
        source.animationGrid.primaryDensity = 7.0;
        source.imagePaths.Add("/extra");
        source.commandTable.RemoveById(0x1000);
        // The layout depends on the edits, as the added path and the removed command change chunk
        // lengths, so the image is built last and measured from its own bytes.
        image = source.Image();
        layout = LayoutOf(image);
    }
};

struct ReadResult {
    bool preferences, scheme, viewGrid, animationGrid, imagePaths, commandTable;
};

// Reads an image into fresh default records and reports, for each record, whether the source's
// edited value arrived. A flag that is false means that the default is still there. The result
// must be kRead even for damaged images, because damage past the magic costs single records and
// not the whole load.
ReadResult ReadInto(const std::vector<uint8_t>& image) {
    Records r;
    auto refs = r.Refs();
    EXPECT_EQ(QorConfigFile::ReadImage(refs, image.data(), static_cast<int64_t>(image.size())),
              QorConfigLoadResult::kRead);
    // 247 is the default table of 248 commands less the one that EditedImage removes.
    return ReadResult{r.preferences.undoDepth == 20,    r.colorScheme.GetScheme() == 1,
                      r.viewGrid.primaryDensity == 5.0, r.animationGrid.primaryDensity == 7.0,
                      r.imagePaths.GetCount() == 1,     r.commandTable.GetCount() == 247};
}

void ExpectRead(const ReadResult& r, const ReadResult& expected) {
    EXPECT_EQ(r.preferences, expected.preferences);
    EXPECT_EQ(r.scheme, expected.scheme);
    EXPECT_EQ(r.viewGrid, expected.viewGrid);
    EXPECT_EQ(r.animationGrid, expected.animationGrid);
    EXPECT_EQ(r.imagePaths, expected.imagePaths);
    EXPECT_EQ(r.commandTable, expected.commandTable);
}

TEST(QorConfigRead, WholeImageReadsEveryRecord) {
    const EditedImage e;
    ExpectRead(ReadInto(e.image), {true, true, true, true, true, true});
}

TEST(QorConfigRead, ForeignChunkIsSkippedAndReadingGoesOn) {
    const EditedImage e;
    std::vector<uint8_t> tag = e.image;
    // Changes the low byte of the tag from 0x20 to 0x21. The length is intact, so the reader can
    // step over the chunk, and the next 0x8020 chunk still goes to the animation grid instead of
    // filling the view grid's place.
    tag[e.layout.viewGrid] = 0x21; // 0x8021
    ExpectRead(ReadInto(tag), {true, true, false, true, true, true});
    std::vector<uint8_t> version = e.image;
    // The upper two bytes of the 4-byte tag field count too: a 1 in either of them makes the chunk
    // foreign, here and in the command table below.
    version[e.layout.preferences + 2] = 1;
    ExpectRead(ReadInto(version), {false, true, true, true, true, true});
    std::vector<uint8_t> table = e.image;
    table[e.layout.commandTable + 3] = 1;
    ExpectRead(ReadInto(table), {true, true, true, true, true, false});
}

TEST(QorConfigRead, PayloadShorterThanItsLength) {
    const EditedImage e;
    // Cut inside the command table: what came before is read, the table keeps the defaults.
    std::vector<uint8_t> cut(e.image.begin(), e.image.begin() + static_cast<long>(e.layout.commandTable + 100));
    // The cut falls 100 bytes into the command table, so its length now runs past the data.
    ExpectRead(ReadInto(cut), {true, true, true, true, true, false});
    // Cut inside the colour scheme: nothing after it can be found.
    std::vector<uint8_t> early(e.image.begin(), e.image.begin() + static_cast<long>(e.layout.scheme + 500));
    // Each chunk is found by the length of the one before, so a chunk that does not fit ends the
    // walk. Only the preferences, complete before it, are read.
    ExpectRead(ReadInto(early), {true, false, false, false, false, false});
    // Only the header.
    std::vector<uint8_t> header(e.image.begin(), e.image.begin() + 8);
    // A right magic with no payload still counts as read, and every record keeps its default.
    ExpectRead(ReadInto(header), {false, false, false, false, false, false});
}

TEST(QorConfigRead, LengthFieldEndsThePayload) {
    const EditedImage e;
    // A length that stops before the image paths: the chunks past it are not read, even though
    // the bytes are there.
    std::vector<uint8_t> shorter = e.image;
    // Layout offsets count from the start of the file, the length field only from behind the
    // 8-byte header, hence the - 8. The payload then ends exactly where the image paths begin.
    PutInt32(shorter, 4, static_cast<int32_t>(e.layout.imagePaths - 8));
    ExpectRead(ReadInto(shorter), {true, true, true, true, false, false});
    // A length far beyond the file is bounded by it.
    std::vector<uint8_t> longer = e.image;
    PutInt32(longer, 4, 0x7FFFFFF0);
    // The payload ends at whichever comes first, the stored length or the end of the data, so all
    // six chunks are still found.
    ExpectRead(ReadInto(longer), {true, true, true, true, true, true});
}

TEST(QorConfigRead, ChunkRunningPastThePayloadIsUnreadable) {
    const EditedImage e;
    std::vector<uint8_t> grid = e.image;
    // 0x10000 is 65536 bytes, beyond the end of the payload. With no usable length there is no
    // next start, so the two chunks behind the animation grid are lost with it.
    PutInt32(grid, e.layout.animationGrid + 4, 0x10000);
    ExpectRead(ReadInto(grid), {true, true, true, false, false, false});
    // A damaged body with a sound length: that record keeps its values, the next ones are read.
    std::vector<uint8_t> scheme = e.image;
    // Offset 8 is the element count, one above the 86 allowed. Unlike the case above, the length
    // at offset 4 is untouched, so the reader can drop this body and carry on behind it.
    PutInt32(scheme, e.layout.scheme + 8, 87);
    ExpectRead(ReadInto(scheme), {true, false, true, true, true, true});
    std::vector<uint8_t> table = e.image;
    PutInt32(table, e.layout.commandTable + 8, 100000);
    ExpectRead(ReadInto(table), {true, true, true, true, true, false});
}

TEST(QorConfigRead, StoredValuesThatWouldBreakAreClamped) {
    Records source;
    source.preferences.undoDepth = 0;
    source.preferences.jpegQuality = 1000;
    source.viewGrid.primarySubdivisions = 0;
    source.animationGrid.secondarySubdivisions = -1;
    // The image holds the values as set, since saving does not limit them; what is checked below
    // happens while reading.
    const std::vector<uint8_t> image = source.Image();
    Records r;
    auto refs = r.Refs();
    ASSERT_EQ(QorConfigFile::ReadImage(refs, image.data(), static_cast<int64_t>(image.size())),
              QorConfigLoadResult::kRead);
    // The stored 0 is replaced by the minimum, as in the record's own clamp test.
    EXPECT_EQ(r.preferences.undoDepth, QorStructPreferences::kUndoDepthMin);
    EXPECT_EQ(r.preferences.jpegQuality, 100);
    EXPECT_EQ(r.viewGrid.primarySubdivisions, 1);
    EXPECT_EQ(r.animationGrid.secondarySubdivisions, 1);
}

// Seeded mutations of a whole file image: the reader never fails to return, never reads outside
// (the sanitizer build checks), and every clamp holds whatever it read.
TEST(QorConfigFuzz, MutatedImagesAreReadSafely) {
    Records source;
    source.imagePaths.Add("/a");
    source.imagePaths.Add("/bb");
    source.colorScheme.ApplyScheme(1);
    const std::vector<uint8_t> good = source.Image();
    // The offsets come from the undamaged image and are used for every round. In the list below, +
    // 4 is a chunk's length, + 8 its count, and + 12 + 4 the length of the first entry inside it;
    // the plain 4 is the payload length.
    const Layout l = LayoutOf(good);
    // Header fields are where damage does the most: aim half of the edits at them.
    std::vector<size_t> fields = {4,
                                  l.preferences + 4,
                                  l.scheme + 4,
                                  l.scheme + 8,
                                  l.scheme + 12 + 4,
                                  l.viewGrid + 4,
                                  l.animationGrid + 4,
                                  l.imagePaths + 4,
                                  l.imagePaths + 8,
                                  l.commandTable + 4,
                                  l.commandTable + 8,
                                  l.commandTable + 12 + 4};
    // With a fixed seed each run repeats the same mutations, so a failing round can be reproduced.
    std::mt19937 random(0x5EED1162u);
    int readRecords = 0;
    for (int round = 0; round < 1000; ++round) {
        std::vector<uint8_t> bytes = good;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e) {
            // One edit in four aims at a listed field. The others overwrite a random byte, cut the
            // image short or flip a single bit, and up to six edits pile up in one round.
            switch (random() % 4) {
            case 0:
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
                break;
            case 1: {
                const size_t at = fields[random() % fields.size()];
                // Half of these words are arbitrary 32-bit values, the other half lie below 256,
                // where a length or count looks plausible and gets further into the reader.
                const uint32_t word = random() % 2 == 0 ? random() : random() % 256;
                // An earlier cut in the same round may have removed the field, as the offsets
                // belong to the full image.
                if (at + 4 <= bytes.size())
                    std::memcpy(bytes.data() + at, &word, 4);
                break;
            }
            case 2:
                // The new size is at least one byte smaller and may be zero.
                bytes.resize(random() % bytes.size());
                break;
            default:
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            }
            // Further edits take a remainder by the size, which would divide by zero on an empty
            // image.
            if (bytes.empty())
                break;
        }
        // A vector shrunk by resize keeps its old storage, which would hide a read just past the
        // end. The fresh copy is allocated for its own size, so the sanitizer can see such a read.
        std::vector<uint8_t> exact(bytes);
        Records r;
        auto refs = r.Refs();
        const QorConfigLoadResult result =
            QorConfigFile::ReadImage(refs, exact.data(), static_cast<int64_t>(exact.size()));
        // Damage to the magic, or a cut inside it, gives kWrongType; no other result is allowed.
        EXPECT_TRUE(result == QorConfigLoadResult::kRead || result == QorConfigLoadResult::kWrongType);
        // The bound is 1 and not 4, because stored depths of 1 to 3 are kept as they are.
        EXPECT_GE(r.preferences.undoDepth, 1);
        EXPECT_GE(r.preferences.jpegQuality, 0);
        EXPECT_LE(r.preferences.jpegQuality, 100);
        for (const QorStructGrid* g : {&r.viewGrid, &r.animationGrid}) {
            EXPECT_GE(g->primarySubdivisions, 1);
            EXPECT_GE(g->secondarySubdivisions, 1);
        }
        // The default scheme is 0, so a 1 shows that the stored scheme was read. At least one such
        // round is required, or the loop could pass with every image refused.
        readRecords += r.colorScheme.GetScheme() == 1 ? 1 : 0;
    }
    EXPECT_GT(readRecords, 0);
}

} // namespace
