/*
 * Pins down the stored byte layout of the polygon records and the behaviour of their setters and
 * index map. Records with known values are saved and compared with golden bytes, then loaded from
 * those bytes and saved again, so reading and writing are checked against the same layout.
 * Whole-array coding must agree with coding record by record. Padding is ignored on reading and
 * written as zeros, while spare fields are carried through unchanged.
 */
#include "scene/QorPolyRecords.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

namespace {

using vantor_test::Hex;

// The buffer is filled with 0xCD first, so a byte that Save skips shows up in the comparison
// instead of passing as zero. Save returns the offset just after the record, which from offset 0
// equals the stored size. EXPECT is used because GoogleTest's ASSERT macros cannot stand in a
// function that returns a value.
template <typename Record> std::vector<uint8_t> SaveRecord(const Record& record) {
    std::vector<uint8_t> bytes(static_cast<size_t>(Record::kStoredSize), 0xCD);
    EXPECT_EQ(record.Save(bytes.data(), 0), Record::kStoredSize);
    return bytes;
}

// Load returns the offset after the record in the same way as Save. The check does not stop the
// test, so after a failed load the caller still gets a record, and its byte comparison has to be
// read with that in mind.
template <typename Record> Record LoadRecord(const std::vector<uint8_t>& bytes) {
    Record record;
    EXPECT_EQ(record.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0), Record::kStoredSize);
    return record;
}

// Golden bytes of the 32-bit layout: every field at its offset, the padding as zeros.
const char* const kVertexBytes = "000000000000F03F 0000000000000040 000000000000F0BF 000000000000F03F" // position
                                 "0000000000000000 0000000000000000 000000000000F03F 0000000000000000" // normal
                                 "0000003F 0000803E 0000803F 0000803F"                                 // colour @64
                                 "0000003F 0000803E 00000000 00000000"                                 // channel 0 @80
                                 "0000803F 00000040 00000000 000080BF"                                 // channel 1 @96
                                 "00000000 00000000 00000000 00000000"                                 // channel 2 @112
                                 "0000803E 0000803E 0000803E 0000803F"                                 // channel 3 @128
                                 "07000000 21000000 FEFFFFFF 00000000"; // next, flags, spare, pad @144

// Every number here is exact in binary floating point, so the bytes can be compared without
// rounding. The channels differ from one another, which would show a swap of two of them.
QorPolyVertex GoldenVertex() {
    QorPolyVertex v;
    v.position = QorVector(1, 2, -1, 1);
    v.normal = QorVector(0, 0, 1, 0);
    v.color = QorColor(0.5f, 0.25f, 1.0f, 1.0f);
    v.uvw[0] = {0.5f, 0.25f, 0.0f, 0.0f};
    v.uvw[1] = {1.0f, 2.0f, 0.0f, -1.0f};
    v.uvw[2] = {0.0f, 0.0f, 0.0f, 0.0f};
    v.uvw[3] = {0.25f, 0.25f, 0.25f, 1.0f};
    v.next = 7;
    v.flags = QorPolyVertex::kFlagSelected | QorPolyVertex::kFlagLinked;
    v.spare = -2;
    return v;
}

TEST(QorPolyRecords, VertexGoldenBytes) {
    const std::vector<uint8_t> golden = Hex(kVertexBytes);
    // Two vectors of four doubles take 64 bytes, the colour 16, the four channels 64, and next,
    // flags, spare and padding 16: 160 in all.
    ASSERT_EQ(golden.size(), 160u);
    EXPECT_EQ(SaveRecord(GoldenVertex()), golden);
    // Read back and written again, the same bytes; the padding's content is ignored.
    std::vector<uint8_t> padded = golden;
    // The first and last of the four padding bytes, 156 to 159, are made non-zero. The record
    // saved again must still match the golden bytes, where they are zero.
    padded[156] = 0xAA;
    padded[159] = 0x55;
    EXPECT_EQ(SaveRecord(LoadRecord<QorPolyVertex>(padded)), golden);
}

TEST(QorPolyRecords, TriangleGoldenBytes) {
    const std::vector<uint8_t> golden = Hex("03000000 04000000 05000000 00000000" // @0, pad @12
                                            "0000000000000000 000000000000F0BF 0000000000000000 0000000000000000" // @16
                                            "01000000 09000000"); // flags @48, spare @52
    // Three indices take 12 bytes and the padding 4, which puts the normal at 16. Its 32 bytes end
    // at 48, and flags and spare bring the total to 56.
    ASSERT_EQ(golden.size(), 56u);
    QorPolyTriangle t;
    t.Set(3, 4, 5);
    t.normal = QorVector(0, -1, 0, 0);
    t.flags = QorPolyTriangle::kFlagSelected;
    t.spare = 9;
    EXPECT_EQ(SaveRecord(t), golden);
    std::vector<uint8_t> padded = golden;
    // Byte 12 is the first of the padding between the corners and the normal.
    padded[12] = 0x77;
    EXPECT_EQ(SaveRecord(LoadRecord<QorPolyTriangle>(padded)), golden);
}

TEST(QorPolyRecords, FaceGoldenBytes) {
    const std::vector<uint8_t> golden =
        Hex("01000000 01000000 02000000 03000000 04000000 0A000000 0B000000 08000000 00000000 3F000000 05000000");
    ASSERT_EQ(golden.size(), 44u);
    QorPolyFace f;
    f.SetQuad(1, 2, 3, 4, 10, 11);
    f.flags = QorPolyFace::kFlagEditSelected;
    f.group = 63;
    f.unused = 5; // carried as it is
    EXPECT_EQ(SaveRecord(f), golden);
    // A face has no padding, so the golden bytes go through unaltered; the same holds for the edge
    // below.
    EXPECT_EQ(SaveRecord(LoadRecord<QorPolyFace>(golden)), golden);
}

TEST(QorPolyRecords, EdgeGoldenBytes) {
    const std::vector<uint8_t> golden = Hex("02000000 09000000 01000000 FFFFFFFF");
    QorPolyEdge e;
    e.Set(2, 9);
    e.flags = QorPolyEdge::kFlagSelected;
    e.spare = -1;
    EXPECT_EQ(SaveRecord(e), golden);
    EXPECT_EQ(SaveRecord(LoadRecord<QorPolyEdge>(golden)), golden);
}

// A mesh's save and load take whole arrays: seeded bytes of 37 records, read as an array and
// written back, give the bytes with the padding zeroed, as reading and writing each record does.
template <typename Record> void ExpectArraysAsSingleRecords(uint32_t seed, std::initializer_list<int> padding) {
    constexpr size_t kCount = 37;
    const size_t size = static_cast<size_t>(Record::kStoredSize);
    // The fixed seed repeats the same bytes on each run. Random bytes can form NaNs, which do not
    // equal themselves as numbers, so the results are compared as bytes.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(kCount * size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    // What a correct round trip gives: the input with four zero bytes at each padding offset. For
    // the vertex at i = 2 these are bytes 2 * 160 + 156 = 476 to 479.
    std::vector<uint8_t> expected = bytes;
    for (size_t i = 0; i < kCount; ++i)
        for (int at : padding)
            for (size_t k = 0; k < 4; ++k)
                expected[i * size + static_cast<size_t>(at) + k] = 0;

    std::vector<Record> records(5); // replaced, not added to
    Record::Decode(bytes.data(), kCount, records);
    ASSERT_EQ(records.size(), kCount);
    std::vector<uint8_t> fromArray(bytes.size(), 0xCD);
    // Encode returns the position just past the last byte written, so an array that was cut short
    // or overrun fails here.
    EXPECT_EQ(Record::Encode(records.data(), kCount, fromArray.data()), fromArray.data() + fromArray.size());
    EXPECT_EQ(fromArray, expected);

    // Another filler than zero, so bytes left out by the single saves are seen.
    std::vector<uint8_t> fromSingles(bytes.size(), 0x5A);
    const QorLoadBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    for (size_t i = 0; i < kCount; ++i) {
        // The records lie one after another without gaps, so each one starts where the previous
        // one ended.
        const int offset = static_cast<int>(i * size);
        Record record;
        ASSERT_EQ(record.Load(buffer, offset), offset + Record::kStoredSize);
        ASSERT_EQ(record.Save(fromSingles.data(), offset), offset + Record::kStoredSize);
    }
    EXPECT_EQ(fromSingles, expected);
}

// The list gives the offsets of the four-byte paddings in a record. Faces and edges have none, so
// their bytes must come back exactly as they went in.
TEST(QorPolyRecords, ArraysReadAndWriteAsSingleRecordsWithThePaddingZeroed) {
    ExpectArraysAsSingleRecords<QorPolyVertex>(1, {156});
    ExpectArraysAsSingleRecords<QorPolyTriangle>(2, {12});
    ExpectArraysAsSingleRecords<QorPolyFace>(3, {});
    ExpectArraysAsSingleRecords<QorPolyEdge>(4, {});
}

TEST(QorPolyRecords, ShortBufferFailsAndLeavesTheRecord) {
    const std::vector<uint8_t> golden = Hex(kVertexBytes);
    QorPolyVertex v;
    v.next = 42;
    // One byte fewer than the 160 a vertex needs. The marker 42 must survive, which shows that a
    // failed load has not changed next.
    EXPECT_EQ(v.Load(QorLoadBuffer(golden.data(), 159), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(v.next, 42);
    QorPolyFace f;
    // A face needs 44 bytes, but from offset 1 only 43 remain. The fourth corner keeps the -1 of a
    // new face.
    EXPECT_EQ(f.Load(QorLoadBuffer(golden.data(), 44), 1), QOR_LOAD_FAILED);
    EXPECT_EQ(f.vertices[3], -1);
}

// Both setters are called on records that already hold other values, so a field that should be
// reset but is left alone is noticed.
TEST(QorPolyRecords, SettersClearFlagsAndSpares) {
    QorPolyVertex v = GoldenVertex();
    // The fourth components are passed as 9 to show that Set replaces them: 1 for a position, 0
    // for a normal. The one texture coordinate goes to all four channels.
    v.Set(QorVector(1, 2, 3, 9), QorVector(0, 1, 0, 9), 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(v.position.w, 1.0);
    EXPECT_EQ(v.normal.w, 0.0);
    EXPECT_EQ(v.color.r, 0.5f);
    EXPECT_EQ(v.color.a, 1.0f);
    for (const QorPolyTexCoord& c : v.uvw) {
        EXPECT_EQ(c.u, 0.1f);
        EXPECT_EQ(c.v, 0.2f);
        EXPECT_EQ(c.w, 0.3f);
    }
    EXPECT_EQ(v.uvw[1].spare, -1.0f); // spares untouched
    EXPECT_EQ(v.next, -1);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.spare, 0);

    QorPolyFace f;
    f.SetQuad(1, 2, 3, 4, 5, 6);
    f.group = 7;
    // Going from quad to triangle must clear what a triangle does not use, the fourth corner and
    // the second triangle, and also the group. Otherwise the old 4 and 6 would remain as indices.
    f.SetTriangle(7, 8, 9, 3);
    EXPECT_EQ(f.type, QorPolyFace::kTypeTriangle);
    EXPECT_EQ(f.vertices[3], -1);
    EXPECT_EQ(f.triangles[0], 3);
    EXPECT_EQ(f.triangles[1], -1);
    EXPECT_EQ(f.group, 0);
}

// A map gives the new index for an old one, and -1 for an element that has none. Here 0 stays 0, 1
// is gone and 2 becomes 1. An index past the end, a negative index and an unknown list give -1
// too, so callers need a single test.
TEST(QorPolyRecords, IndexMapAnswersMinusOneOutside) {
    QorPolyIndexMap map;
    map.maps[QorPolyIndexMap::kVertices] = {0, -1, 1};
    EXPECT_EQ(map.Map(QorPolyIndexMap::kVertices, 2), 1);
    EXPECT_EQ(map.Map(QorPolyIndexMap::kVertices, 1), -1);
    EXPECT_EQ(map.Map(QorPolyIndexMap::kVertices, 3), -1);
    EXPECT_EQ(map.Map(QorPolyIndexMap::kVertices, -1), -1);
    EXPECT_EQ(map.Map(9, 0), -1);
    map.Free();
    EXPECT_TRUE(map.maps[0].empty());
}

} // namespace
