/*
 * Checks surface records and the list that holds them, both in memory and as saved chunks, where a
 * 0x2110 list chunk wraps one 0x2120 chunk per record. The usual path is to build a record with
 * MakeRecord, save it to bytes, load those into another object with LoadBytes and compare.
 * ListChunk writes a list chunk by hand, so a test can choose stored ids and a next id that a list
 * would not produce itself. Damaged input must be refused with the target left as it was. Records
 * passed to Add are left to the list, while the others are held by the tests.
 */
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include "core/QorController.h"

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Works for a record and for a list alike. It loads from offset 0 and hands back Load's own
// result: the number of bytes taken, or QOR_LOAD_FAILED.
template <typename T> int LoadBytes(T& object, const std::vector<uint8_t>& bytes) {
    return object.Load(QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
}

TEST(QorSurfaceInfo, Defaults) {
    QorSurfaceInfoList list;
    const QorSurfaceInfo record(&list, 1, "Body");
    EXPECT_EQ(record.GetList(), &list);
    EXPECT_EQ(record.GetKind(), 1);
    EXPECT_EQ(record.GetName(), QorString("Body"));
    // Naming a list in the constructor does not put the record in it; the id stays -1 until Add
    // gives one.
    EXPECT_EQ(record.GetId(), -1);
    EXPECT_EQ(record.GetMaterialId(), -1);
    EXPECT_EQ(record.GetDisplayChannel(), 0);
    EXPECT_FALSE(record.IsOwnedByRecord());
    EXPECT_TRUE(record.IsSmooth());
    EXPECT_FALSE(record.IsFlipNormals());
    EXPECT_FALSE(record.IsDoubleSided());
    EXPECT_FALSE(record.IsDisplayAsBox());
    EXPECT_EQ(record.GetDisplacementAmount(), 0.1);
    EXPECT_EQ(record.GetSubsurfaceSamples(), 1000);
    EXPECT_EQ(record.GetRaySearchStructure(), 1);
    EXPECT_EQ(record.GetPolyQualityMode(), 0);
    EXPECT_EQ(record.GetPolySubdivisions(), 0);
    EXPECT_EQ(record.GetPolyTriangleBudget(), 10000);
    EXPECT_EQ(record.GetPolyEdgeLength(), 0.1);
    EXPECT_EQ(record.GetSubdivisionWeight(), 0.0);
    EXPECT_EQ(record.GetNURBSQualityMode(), 0);
    EXPECT_EQ(record.GetNURBSLevelU(), 4);
    EXPECT_EQ(record.GetNURBSLevelV(), 4);
    EXPECT_EQ(record.GetNURBSBudget(), 10000);
    EXPECT_EQ(record.GetNURBSEdgeLength(), 0.1);
    EXPECT_EQ(record.GetRenderSurface(), nullptr);
    EXPECT_FALSE(record.IsChanged());
    EXPECT_FALSE(record.IsViewOverride());
}

// The record of a NURBS bevel: every field at its place in chunk 0x2120.
TEST(QorSurfaceInfo, ChunkFieldsInOrder) {
    const QorSurfaceInfo record(nullptr, 2, "NURBS Bevel Body");
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(record);
    const int32_t mappingSize = record.GetMapping().GetSaveSize(0);
    // The parts are 4 bytes of name length, 16 of name, the mapping chunk and 88 fixed bytes: 8 of
    // header, 4 each for kind, material id and flags, and 68 for the remaining settings.
    EXPECT_EQ(record.GetSaveSize(0), 4 + 16 + mappingSize + 88);
    EXPECT_EQ(chunk_test::At<uint32_t>(bytes, 0), 0x2120u);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 4), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 8), 2);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 12), 16);
    // The name is stored without a terminating zero: its 16 characters fill bytes 16 to 31 and the
    // material id follows at once.
    EXPECT_EQ(std::memcmp(bytes.data() + 16, "NURBS Bevel Body", 16), 0);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 32), -1);
    EXPECT_EQ(chunk_test::At<uint16_t>(bytes, 36), 0x5400);
    // The mapping chunk sits in the middle of the record, so every later offset is counted from
    // its end.
    size_t at = 36 + static_cast<size_t>(mappingSize);
    // The four flags take one byte each. Smooth is the one that is on by default, so it accounts
    // for the 1.
    EXPECT_EQ(bytes[at], 1);
    EXPECT_EQ(bytes[at + 1], 0);
    EXPECT_EQ(bytes[at + 2], 0);
    EXPECT_EQ(bytes[at + 3], 0);
    at += 4;
    // Fields are packed without padding, so a double may fall on any offset; here four doubles and
    // nine integers make up the last 68 bytes.
    EXPECT_EQ(chunk_test::At<double>(bytes, at), 0.1);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 8), 1000);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 12), 1);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 16), 0);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 20), 0);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 24), 10000);
    EXPECT_EQ(chunk_test::At<double>(bytes, at + 28), 0.1);
    EXPECT_EQ(chunk_test::At<double>(bytes, at + 36), 0.0);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 44), 0);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 48), 4);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 52), 4);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, at + 56), 10000);
    EXPECT_EQ(chunk_test::At<double>(bytes, at + 60), 0.1);
    // Nothing may follow the last double, so a field added to the chunk makes this fail until the
    // layout above is extended.
    EXPECT_EQ(at + 68, bytes.size());
}

// Returns a new record that the caller owns. The values set here differ from the defaults, so a
// setting that a save, load or copy loses shows up in the comparison. The U and V levels differ
// from each other too, which would reveal a swap.
QorSurfaceInfo* MakeRecord(QorSurfaceInfoList* list, const char* name) {
    auto* record = new QorSurfaceInfo(list, 1, name);
    record->SetMaterialId(12);
    record->SetSmooth(false);
    record->SetDoubleSided(true);
    record->SetDisplacementAmount(0.75);
    record->SetSubsurfaceSamples(20000);
    record->SetRaySearchStructure(2);
    record->SetPolyQualityMode(1);
    record->SetPolySubdivisions(2);
    record->SetPolyTriangleBudget(500);
    record->SetPolyEdgeLength(0.5);
    record->SetSubdivisionWeight(0.5);
    record->SetNURBSQualityMode(2);
    record->SetNURBSLevelU(8);
    record->SetNURBSLevelV(3);
    record->SetNURBSBudget(99);
    record->SetNURBSEdgeLength(0.25);
    // A change inside the mapping shows whether the nested chunk or object is carried along with
    // the plain fields.
    record->GetMapping().GetChannel(1)->SetWrap(0, 3);
    return record;
}

TEST(QorSurfaceInfo, RoundTripReplacesKindNameAndSettings) {
    std::unique_ptr<QorSurfaceInfo> source(MakeRecord(nullptr, "Lid"));
    // Kind and name differ from those the target is built with, so both must come from the chunk.
    source->SetKind(2);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(*source);
    QorSurfaceInfo loaded(nullptr, 1, "Temp");
    ASSERT_EQ(LoadBytes(loaded, bytes), static_cast<int>(bytes.size()));
    // Saving again and comparing bytes covers the settings that are not read back one by one
    // below.
    EXPECT_EQ(chunk_test::SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetKind(), 2);
    EXPECT_EQ(loaded.GetName(), QorString("Lid"));
    EXPECT_EQ(loaded.GetMapping().GetChannel(1)->GetWrap(0), 3);
}

TEST(QorSurfaceInfo, DamageLeavesTheRecordAndOtherTagsAreSkipped) {
    std::unique_ptr<QorSurfaceInfo> source(MakeRecord(nullptr, "Lid"));
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(*source);
    QorSurfaceInfo target(nullptr, 1, "Keep");
    // The length in the header still counts the three lost bytes, so the chunk claims more than
    // the buffer holds.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    EXPECT_EQ(LoadBytes(target, cut), QOR_LOAD_FAILED);
    // Cut inside the chunk but with a length that still fits: the last field is missing.
    std::vector<uint8_t> shortened = bytes;
    shortened.resize(bytes.size() - 4);
    const int32_t shortLength = static_cast<int32_t>(shortened.size());
    // The length at offset 4 is rewritten to match the shorter buffer, so the header check passes
    // and only reading the last double, now cut in half, can fail.
    std::memcpy(shortened.data() + 4, &shortLength, 4);
    EXPECT_EQ(LoadBytes(target, shortened), QOR_LOAD_FAILED);
    // The name comes before the cut, so it was readable. That it is unchanged shows a failed load
    // does not leave half the fields replaced.
    EXPECT_EQ(target.GetName(), QorString("Keep"));
    EXPECT_EQ(target.GetMaterialId(), -1);
    std::vector<uint8_t> other = bytes;
    // The tag is stored low byte first, so changing byte 1 turns 0x2120 into 0x2220.
    other[1] = 0x22; // 0x2220
    // A chunk with a foreign tag is not a failure: its full length is returned so the caller can
    // step over it, and the target keeps its values.
    EXPECT_EQ(LoadBytes(target, other), static_cast<int>(bytes.size()));
    EXPECT_EQ(target.GetName(), QorString("Keep"));
}

TEST(QorSurfaceInfo, CopyFromAndClone) {
    std::unique_ptr<QorSurfaceInfo> source(MakeRecord(nullptr, "Body"));
    source->SetId(9);
    source->SetDisplayChannel(3);
    source->SetOwnedByRecord(true);
    QorSurfaceInfoList list;
    std::unique_ptr<QorSurfaceInfo> copy(source->Clone(&list));
    EXPECT_EQ(copy->GetList(), &list);
    // The id belongs to a place in a list, so a clone starts at -1 and does not take over the
    // source's 9.
    EXPECT_EQ(copy->GetId(), -1);
    EXPECT_TRUE(copy->IsChanged());
    EXPECT_EQ(copy->GetDisplayChannel(), 3);
    EXPECT_TRUE(copy->IsOwnedByRecord());
    EXPECT_EQ(copy->GetName(), QorString("Body"));
    EXPECT_EQ(copy->GetMaterialId(), 12);
    EXPECT_EQ(copy->GetNURBSLevelU(), 8);
    EXPECT_EQ(copy->GetMapping().GetChannel(1)->GetWrap(0), 3);
    std::vector<uint8_t> a = chunk_test::SaveBytes(*source);
    // The source has id 9 and the copy -1, yet the bytes agree: a record's own chunk does not hold
    // its id, which the list stores in front of it.
    EXPECT_EQ(chunk_test::SaveBytes(*copy), a);
}

TEST(QorSurfaceInfo, SurfacesPageSelectionIsNeitherSavedNorCopied) {
    std::unique_ptr<QorSurfaceInfo> record(MakeRecord(nullptr, "Body"));
    // Taken before the selection is set, as the reference for the bytes after it.
    const std::vector<uint8_t> plain = chunk_test::SaveBytes(*record);
    record->SetSelected(true);
    EXPECT_TRUE(record->IsSelected());
    EXPECT_EQ(chunk_test::SaveBytes(*record), plain);
    std::unique_ptr<QorSurfaceInfo> copy(record->Clone(nullptr));
    EXPECT_FALSE(copy->IsSelected());
}

// --- The list ---

std::vector<uint8_t> ListChunk(const std::vector<std::pair<int32_t, QorSurfaceInfo*>>& records, int32_t nextId) {
    // Keeps room for tag, length and count, which are filled in at the end when the total size is
    // known.
    std::vector<uint8_t> bytes(12);
    for (const auto& [id, record] : records) {
        const size_t at = bytes.size();
        // The buffer must grow before Save writes into it. Growing may move the data, so its
        // address is fetched again for each write.
        bytes.resize(at + 4 + static_cast<size_t>(record->GetSaveSize(0)));
        std::memcpy(bytes.data() + at, &id, 4);
        record->Save(bytes.data(), static_cast<int>(at + 4));
        // The function takes over the records and frees them once written, so callers pass new
        // ones and must not use the pointers afterwards.
        delete record;
    }
    bytes.resize(bytes.size() + 4);
    // The next id closes the chunk. It is written as given, even when it is lower than a stored
    // id.
    std::memcpy(bytes.data() + bytes.size() - 4, &nextId, 4);
    const uint32_t tag = 0x2110;
    const int32_t length = static_cast<int32_t>(bytes.size());
    const int32_t count = static_cast<int32_t>(records.size());
    std::memcpy(bytes.data(), &tag, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    std::memcpy(bytes.data() + 8, &count, 4);
    return bytes;
}

TEST(QorSurfaceInfoList, AddGivesIdsFromOne) {
    QorSurfaceInfoList list;
    EXPECT_EQ(list.Add(new QorSurfaceInfo(nullptr, 1, "A")), 1);
    EXPECT_EQ(list.Add(new QorSurfaceInfo(nullptr, 2, "B")), 2);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(1)->GetName(), QorString("B"));
    EXPECT_EQ(list.GetAt(1)->GetList(), &list);
    // An index past the end gives null, so callers can probe without checking the count first.
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.FindById(2), list.GetAt(1));
    EXPECT_EQ(list.FindById(3), nullptr);
    list.Remove(list.GetAt(0));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindById(1), nullptr);
    // The id 1 freed by the removal is not handed out again, so an old reference to it cannot come
    // to mean a different record.
    EXPECT_EQ(list.Add(new QorSurfaceInfo(nullptr, 1, "C")), 3);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    // Emptying the list does not reset the counter either: three records were added, so the next
    // id stays 4.
    EXPECT_EQ(list.GetNextId(), 4);
}

TEST(QorSurfaceInfoList, LoadFilesRecordsUnderTheirStoredIds) {
    const std::vector<uint8_t> bytes =
        ListChunk({{3, new QorSurfaceInfo(nullptr, 2, "Three")}, {7, new QorSurfaceInfo(nullptr, 1, "Seven")}}, 8);
    QorSurfaceInfoList list;
    // This record is there to be replaced: a load discards what the list held and does not append
    // to it.
    list.Add(new QorSurfaceInfo(nullptr, 1, "Old"));
    ASSERT_EQ(LoadBytes(list, bytes), static_cast<int>(bytes.size()));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->GetId(), 3);
    EXPECT_EQ(list.GetAt(0)->GetKind(), 2);
    EXPECT_EQ(list.GetAt(0)->GetName(), QorString("Three"));
    EXPECT_EQ(list.GetAt(1)->GetId(), 7);
    EXPECT_FALSE(list.IsLoading());
    // The new record gets the stored next id, 8, although only two records were loaded.
    EXPECT_EQ(list.Add(new QorSurfaceInfo(nullptr, 1, "New")), 8);
    // Saved again: the same bytes, plus the new record.
    list.Remove(list.FindById(8));
    // Only the sizes are compared, because the next id has moved on from 8 to 9 and the last bytes
    // therefore differ.
    EXPECT_EQ(chunk_test::SaveBytes(list).size(), bytes.size());
}

TEST(QorSurfaceInfoList, NextIdNeverBelowAStoredId) {
    // The chunk contradicts itself: it holds id 12 but gives 5 as the next id. Taking 5 as it
    // stands would later lead to a second record with id 12, so the list goes on from 12 + 1.
    const std::vector<uint8_t> bytes = ListChunk({{12, new QorSurfaceInfo(nullptr, 1, "Twelve")}}, 5);
    QorSurfaceInfoList list;
    ASSERT_GT(LoadBytes(list, bytes), 0);
    EXPECT_EQ(list.Add(new QorSurfaceInfo(nullptr, 1, "Next")), 13);
}

TEST(QorSurfaceInfoList, SaveSizeAndLayout) {
    QorSurfaceInfoList list;
    list.Add(new QorSurfaceInfo(nullptr, 1, "A"));
    list.Add(new QorSurfaceInfo(nullptr, 1, "BB"));
    const int32_t recordA = list.GetAt(0)->GetSaveSize(0);
    const int32_t recordB = list.GetAt(1)->GetSaveSize(0);
    // The 16 bytes are tag, length, count and next id; each record adds 4 for its id in front of
    // its own chunk.
    EXPECT_EQ(list.GetSaveSize(0), 16 + 4 + recordA + 4 + recordB);
    const std::vector<uint8_t> bytes = chunk_test::SaveBytes(list);
    EXPECT_EQ(chunk_test::At<uint32_t>(bytes, 0), 0x2110u);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 8), 2);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 12), 1);
    EXPECT_EQ(chunk_test::At<uint16_t>(bytes, 16), 0x2120);
    // The first record's chunk starts at 16, after its id at 12, so the second id lies right
    // behind that chunk.
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, 16 + static_cast<size_t>(recordA)), 2);
    EXPECT_EQ(chunk_test::At<int32_t>(bytes, bytes.size() - 4), 3);
}

TEST(QorSurfaceInfoList, CopyFromKeepsIdsAndAdvancesTheNextId) {
    QorSurfaceInfoList source;
    for (int i = 0; i < 4; ++i)
        source.Add(new QorSurfaceInfo(nullptr, 1, "R"));
    source.Remove(source.FindById(1));
    source.Remove(source.FindById(3));
    // Makes sure of the starting point: ids 2 and 4 are left with gaps around them, which tells
    // kept ids from ids given anew.
    ASSERT_EQ(source.GetNextId(), 5);
    QorSurfaceInfoList copy;
    copy.Add(new QorSurfaceInfo(nullptr, 1, "Gone"));
    copy.CopyFrom(nullptr, source);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetAt(0)->GetId(), 2);
    EXPECT_EQ(copy.GetAt(1)->GetId(), 4);
    EXPECT_EQ(copy.GetAt(0)->GetList(), &copy);
    // The copy owns separate records, so a change to one list's record does not reach the other.
    EXPECT_NE(copy.GetAt(0), source.GetAt(0));
    // The next id is above both kept ids, so a record added to the copy cannot clash with them.
    EXPECT_EQ(copy.GetNextId(), 7);
}

TEST(QorSurfaceInfoList, DamagedChunksLeaveTheList) {
    const std::vector<uint8_t> good = ListChunk({{3, new QorSurfaceInfo(nullptr, 2, "Three")}}, 4);
    QorSurfaceInfoList list;
    list.Add(new QorSurfaceInfo(nullptr, 1, "Keep"));
    std::vector<uint8_t> huge = good;
    const int32_t count = 100000;
    // The count at offset 8 promises far more records than the bytes can hold; the load must run
    // out of data and refuse.
    std::memcpy(huge.data() + 8, &count, 4);
    EXPECT_EQ(LoadBytes(list, huge), QOR_LOAD_FAILED);
    std::vector<uint8_t> noNext = good;
    // Two of the next id's four bytes are removed and the length is corrected below, so the record
    // is whole and only the final field is incomplete.
    noNext.resize(noNext.size() - 2);
    const int32_t length = static_cast<int32_t>(noNext.size());
    std::memcpy(noNext.data() + 4, &length, 4);
    EXPECT_EQ(LoadBytes(list, noNext), QOR_LOAD_FAILED);
    // Both failures must leave the old record in place, so a load may replace the contents only
    // after the whole chunk has been read.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetName(), QorString("Keep"));
}

TEST(QorSurfaceInfoList, KeysOfAnyRecordMapping) {
    QorSurfaceInfoList list;
    list.Add(new QorSurfaceInfo(nullptr, 1, "A"));
    list.Add(new QorSurfaceInfo(nullptr, 1, "B"));
    // The key goes into the second record, so a search that stopped at the first one would miss
    // it.
    QorMappingChannel* channel = list.GetAt(1)->GetMapping().GetChannel(0);
    channel->GetParameters().Find("Offset U")->InsertKey(QorControllerKey(4.0f, 0.5));
    EXPECT_TRUE(list.HasKeyAt(4.0));
    EXPECT_FALSE(list.HasKeyAt(40.0));
    list.ApplyAtTime(4.0);
    // The key's value reaches the channel only through ApplyAtTime, which passes the time on to
    // the mappings of the list's records.
    EXPECT_EQ(channel->GetOffset(0), 0.5);
}

TEST(QorSurfaceInfoList, FuzzLoad) {
    std::vector<std::pair<int32_t, QorSurfaceInfo*>> records;
    records.push_back({2, MakeRecord(nullptr, "Fuzz A")});
    records.push_back({5, new QorSurfaceInfo(nullptr, 2, "Fuzz B")});
    // The records are freed by this call, so the loop works from the saved bytes alone.
    const std::vector<uint8_t> seed = ListChunk(records, 6);
    std::mt19937 random(2110);
    int loaded = 0;
    for (int n = 0; n < 1500; ++n) {
        std::vector<uint8_t> bytes = seed;
        chunk_test::Damage(bytes, random);
        QorSurfaceInfoList list;
        const int result = LoadBytes(list, bytes);
        // The result is either the failure code or a positive count within the buffer; zero is not
        // accepted, since a caller stepping by it would not move on.
        EXPECT_TRUE(result == QOR_LOAD_FAILED || (result > 0 && result <= static_cast<int>(bytes.size())));
        loaded += result > 0 ? 1 : 0;
    }
    // At least one damaged chunk must still load. Otherwise the rounds would exercise nothing but
    // refusals.
    EXPECT_GT(loaded, 0);
}

} // namespace
