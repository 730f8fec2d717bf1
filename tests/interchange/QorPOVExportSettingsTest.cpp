/*
 * Checks how the POV-Ray export settings are created, saved as a chunk and loaded again. A chunk
 * built by hand, byte by byte, is the yardstick: a fresh record must save to exactly those bytes,
 * and cut, foreign or damaged copies of it are fed back to the loader. Saving and loading are also
 * run against each other with the options changed. The program's path stands apart from the chunk,
 * since it comes from PATH when a record is made, so one test swaps PATH and puts it back
 * afterwards.
 */
#include "interchange/pov/QorPOVExportSettings.h"

#include "core/ChunkTestSupport.h"
#include "core/QorChunkTags.h"
#include "interchange/pov/QorPOVExporter.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

namespace {

using chunk_test::SaveBytes;
using chunk_test::View;

// Copies the value in the machine's own byte order. memcpy is needed because the chunk is packed:
// a double at o + 61 lands on byte 87, which is not aligned for one. Nothing checks the range, so
// the vector must already reach at + sizeof(T), and callers name T to fix the width written.
template <typename T> void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Takes 16 bytes, four floats in the order r, g, b, a; the colour at o + 125 is therefore followed
// by the next one at o + 141.
void PutColor(std::vector<uint8_t>& bytes, size_t at, float r, float g, float b, float a) {
    for (float c : {r, g, b, a}) {
        Put(bytes, at, c);
        at += 4;
    }
}

// The chunk of a fresh record, laid out field by field at the offsets of its format.
std::vector<uint8_t> FreshChunk() {
    // The size is 8 bytes of header, 4 for the empty folder's length, 4 + 10 for the prefix and
    // 371 for the options. The same 397 stands in the header, which counts itself.
    std::vector<uint8_t> bytes(397, 0);
    Put<uint32_t>(bytes, 0, 0x8700);
    Put<int32_t>(bytes, 4, 397);
    // Each string is a length followed by its characters with no terminator. The folder is empty,
    // so its zero length is followed at once by the prefix's length at 12.
    Put<int32_t>(bytes, 8, 0);
    Put<int32_t>(bytes, 12, 10);
    std::memcpy(bytes.data() + 16, "YVPOVScene", 10);
    // Options start behind the prefix, at 16 + 10. A longer string moves them all, which is why
    // their offsets are written relative to o.
    const size_t o = 26;
    bytes[o + 0] = 1;
    bytes[o + 1] = 1;
    Put<int32_t>(bytes, o + 2, 0);
    Put<int32_t>(bytes, o + 6, 100);
    Put<int32_t>(bytes, o + 10, 1);
    Put<int32_t>(bytes, o + 14, 5);
    // Single bytes get no padding: the integer after this one starts at o + 19.
    bytes[o + 18] = 1;
    Put<int32_t>(bytes, o + 19, 256);
    Put<int32_t>(bytes, o + 23, 4);
    Put<int32_t>(bytes, o + 27, -1);
    Put<int32_t>(bytes, o + 31, 6);
    Put<int32_t>(bytes, o + 35, 320);
    Put<int32_t>(bytes, o + 39, 240);
    Put<int32_t>(bytes, o + 43, 320);
    Put<int32_t>(bytes, o + 47, 240);
    Put<int32_t>(bytes, o + 51, 1);
    Put<int32_t>(bytes, o + 55, 1);
    bytes[o + 59] = 0;
    bytes[o + 60] = 1;
    Put<double>(bytes, o + 61, 0.3);
    Put<double>(bytes, o + 69, 1.0);
    Put<int32_t>(bytes, o + 77, 0);
    Put<int32_t>(bytes, o + 81, 3);
    Put<int32_t>(bytes, o + 85, 9);
    Put<double>(bytes, o + 89, 0.00392);
    Put<double>(bytes, o + 97, 1.0);
    Put<int32_t>(bytes, o + 105, 64);
    Put<int32_t>(bytes, o + 109, 5);
    Put<int32_t>(bytes, o + 113, 10);
    Put<int32_t>(bytes, o + 117, 0);
    Put<int32_t>(bytes, o + 121, 2);
    PutColor(bytes, o + 125, 1, 1, 1, 1);
    PutColor(bytes, o + 141, 0, 0, 1, 1);
    PutColor(bytes, o + 157, 0.25f, 0.18f, 0.14f, 1);
    bytes[o + 173] = 0;
    bytes[o + 174] = 0;
    Put<double>(bytes, o + 175, 0.01);
    Put<double>(bytes, o + 183, 1.0);
    Put<int32_t>(bytes, o + 191, 35);
    Put<double>(bytes, o + 195, 1.8);
    Put<double>(bytes, o + 203, 0.0);
    Put<double>(bytes, o + 211, 0.5);
    Put<double>(bytes, o + 219, -1.0);
    Put<double>(bytes, o + 227, 0.015);
    Put<int32_t>(bytes, o + 235, 5);
    Put<int32_t>(bytes, o + 239, 1);
    Put<double>(bytes, o + 243, 0.08);
    Put<double>(bytes, o + 251, 0.04);
    bytes[o + 259] = 1;
    bytes[o + 260] = 0;
    bytes[o + 261] = 0;
    bytes[o + 262] = 0;
    Put<double>(bytes, o + 263, 1.0);
    Put<int32_t>(bytes, o + 271, 0);
    Put<int32_t>(bytes, o + 275, 20);
    Put<int32_t>(bytes, o + 279, 100);
    Put<int32_t>(bytes, o + 283, 0);
    Put<double>(bytes, o + 287, 1.0);
    Put<double>(bytes, o + 295, 0.4);
    Put<int32_t>(bytes, o + 303, 5);
    Put<double>(bytes, o + 307, 0.01);
    Put<double>(bytes, o + 315, 0.5);
    Put<double>(bytes, o + 323, 0.2);
    Put<double>(bytes, o + 331, 35.0);
    Put<double>(bytes, o + 339, 0.0);
    Put<double>(bytes, o + 347, 1.0);
    Put<double>(bytes, o + 355, 0.0);
    // The last double ends at o + 371, which is byte 397, the end of the chunk.
    Put<double>(bytes, o + 363, 1.0);
    return bytes;
}

// Reads the values by member name. The byte comparison below cannot tell two members of equal
// value apart, such as the two that hold 320 at o + 35 and o + 43.
TEST(QorPOVExportSettings, FreshRecordHasTheStartingValues) {
    const QorPOVExportSettings s;
    EXPECT_EQ(s.filePrefix.ToStdString(), "YVPOVScene");
    EXPECT_TRUE(s.outputFolder.IsEmpty());
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    EXPECT_EQ(s.quality, 9);
    EXPECT_EQ(s.antialiasing, 1);
    EXPECT_DOUBLE_EQ(s.antialiasingThreshold, 0.3);
    EXPECT_DOUBLE_EQ(s.antialiasingJitter, 1.0);
    EXPECT_EQ(s.radiosity, 0);
    EXPECT_EQ(s.photons, 0);
    EXPECT_EQ(s.backgroundColor.b, 1.0f);
    EXPECT_EQ(s.backgroundColor.r, 0.0f);
    EXPECT_EQ(s.cameraId, -1);
}

TEST(QorPOVExportSettings, FreshChunkMatchesItsLayoutByteForByte) {
    const QorPOVExportSettings s;
    // The announced size and the bytes really written are checked separately, as a chunk whose
    // size disagrees with its content would mislead the reader.
    EXPECT_EQ(s.GetSaveSize(0), 397);
    EXPECT_EQ(SaveBytes(s), FreshChunk());
}

// Every option changed, saved and loaded into a fresh record: the same bytes again, and the
// program's path is the loading record's own.
TEST(QorPOVExportSettings, RoundTripRestoresEveryFieldButTheProgramPath) {
    QorPOVExportSettings s;
    s.outputFolder = "/tmp/out dir/";
    s.filePrefix = "Scene";
    // This path must leave no trace in the chunk; the size expected below has no room for it.
    s.SetExecutablePath("/opt/saved/povray");
    int counter = 0;
    s.VisitOptions([&](auto& field) {
        ++counter;
        using T = std::remove_reference_t<decltype(field)>;
        // The new value depends on the field's type and its place in the visit, so two fields
        // swapped on loading would show. Bytes just flip between 0 and 1. The colour factors are
        // powers of two, so the floats hold them exactly. A number becomes three times itself plus
        // its place: the tenth field, -1, turns into 7.
        if constexpr (std::is_same_v<T, QorColor>)
            field = QorColor(counter * 0.5f, counter * 0.25f, counter * 0.125f, -1.0f * counter);
        else if constexpr (std::is_same_v<T, uint8_t>)
            field = static_cast<uint8_t>(field == 0 ? 1 : 0);
        else
            field = static_cast<T>(field * 3 + counter + (std::is_same_v<T, double> ? 0.125 : 0));
    });
    // A field added to the record changes this count, the chunk's size and the layout in
    // FreshChunk together.
    EXPECT_EQ(counter, 68);
    const std::vector<uint8_t> bytes = SaveBytes(s);
    // 379 is the 8 byte header plus 371 bytes of options; then come the two lengths with 13
    // characters of folder and 5 of prefix.
    ASSERT_EQ(bytes.size(), 379u + 4 + 13 + 4 + 5);

    QorPOVExportSettings loaded;
    loaded.SetExecutablePath("/usr/local/bin/povray");
    EXPECT_EQ(loaded.Load(View(bytes), 0), static_cast<int>(bytes.size()));
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetExecutablePath().ToStdString(), "/usr/local/bin/povray");
    EXPECT_EQ(loaded.outputFolder.ToStdString(), "/tmp/out dir/");
    // The width is the twelfth field visited, so it was saved as 320 * 3 + 12 = 972.
    EXPECT_EQ(loaded.width, 320 * 3 + 12);
}

// The chunk that scenes saved before the exporter carry (the header alone), one cut inside its
// options, and one whose string runs past it: the record keeps its values and the reader goes on
// behind the chunk.
TEST(QorPOVExportSettings, ShortChunkKeepsTheRecordAndIsPassedOver) {
    // The chunk says it is 8 bytes long; the four 0xAB bytes behind it belong to whatever follows
    // and must not be read as a string length.
    std::vector<uint8_t> empty(8 + 4, 0xAB);
    chunk_test::PutU32(empty, 0, 0x8700);
    chunk_test::PutU32(empty, 4, 8);
    // The width sits at byte 26 + 35 = 61, well before the cut at 300. A loader that stored
    // options as it read them would leave 320 in the record instead of 777.
    std::vector<uint8_t> cut = FreshChunk();
    cut.resize(300);
    chunk_test::PutU32(cut, 4, 300);
    std::vector<uint8_t> longString = FreshChunk();
    // Offset 12 is the prefix's length: 1000 characters cannot fit in a chunk of 397 bytes.
    chunk_test::PutU32(longString, 12, 1000);
    for (const std::vector<uint8_t>* bytes : {&empty, &cut, &longString}) {
        QorPOVExportSettings s;
        s.width = 777;
        const int end = s.Load(View(*bytes), 0);
        EXPECT_EQ(end, static_cast<int>(chunk_test::U32At(*bytes, 4)));
        EXPECT_EQ(s.width, 777);
        EXPECT_EQ(s.filePrefix.ToStdString(), "YVPOVScene");
    }
}

TEST(QorPOVExportSettings, ForeignChunkIsSkippedAndDamagedHeaderFails) {
    std::vector<uint8_t> bytes = FreshChunk();
    chunk_test::PutU32(bytes, 0, 0x00018700); // version 1
    QorPOVExportSettings s;
    s.width = 5;
    EXPECT_EQ(s.Load(View(bytes), 0), 397);
    EXPECT_EQ(s.width, 5);
    // Now the size reaches past the 397 bytes there are, so no position behind the chunk exists to
    // go on from and loading has to fail, foreign tag or not.
    chunk_test::PutU32(bytes, 4, 4000);
    EXPECT_EQ(s.Load(View(bytes), 0), QOR_LOAD_FAILED);
}

// The program is povray in the first absolute PATH folder that holds it as an executable file;
// without one the bare name is left for the preview to fail on.
TEST(QorPOVExportSettings, ProgramIsFoundOnThePath) {
    const char* saved = std::getenv("PATH");
    // Copied because a later setenv may invalidate the text getenv returned.
    const std::string keep = saved != nullptr ? saved : "";
    const std::string plain = vantor_test::MakeTempDir("pov-plain");
    const std::string home = vantor_test::MakeTempDir("pov-home");
    // A file made by a stream has no execute permission, so this povray must be passed over even
    // though its name fits.
    std::ofstream(plain + "/povray") << "not a program";
    std::ofstream(home + "/povray") << "#!/bin/sh\n";
    chmod((home + "/povray").c_str(), 0755);

    setenv("PATH", ("relative:/nonexistent-folder:" + plain).c_str(), 1);
    EXPECT_EQ(QorPOVExporter::GetPOVRayHome().ToStdString(), "");
    EXPECT_EQ(QorPOVExportSettings().GetExecutablePath().ToStdString(), "povray");
    // The plain folder comes first here, so the search has to go on past a file that is not
    // executable. The settings are constructed after each setenv because the path is looked up at
    // that point.
    setenv("PATH", (plain + ":" + home + ":/usr/bin").c_str(), 1);
    EXPECT_EQ(QorPOVExporter::GetPOVRayHome().ToStdString(), home + "/");
    EXPECT_EQ(QorPOVExportSettings().GetExecutablePath().ToStdString(), home + "/povray");
    setenv("PATH", keep.c_str(), 1);
}

// Seeded damage of a changed record's chunk: no crash, and a record read saves again whole.
TEST(QorPOVExportSettings, SeededFuzzOfTheChunk) {
    QorPOVExportSettings s;
    s.outputFolder = "/a/b/";
    const int loaded = chunk_test::FuzzChunk(
        SaveBytes(s), 8700, 3000, [] { return std::make_unique<QorPOVExportSettings>(); },
        chunk_test::ExpectSavesAgain<QorPOVExportSettings>);
    // At least one damaged chunk has to load, or the check that a record saves again would have
    // had nothing to work on.
    EXPECT_GT(loaded, 0);
}

} // namespace
