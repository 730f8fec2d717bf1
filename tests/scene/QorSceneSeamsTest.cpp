// The least of the node properties, constraint list and surface records that the scene graph
// saves and loads: their chunks, and how they pass over what this build cannot make.

#include "scene/QorConstrainManager.h"
#include "scene/QorNodeProperties.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::SaveBytes;
using chunk_test::View;
using vantor_test::Hex;

TEST(QorNodeProperties, BaseChunkIsTwelveBytesWithTheKindCode) {
    const QorNodeProperties properties(3);
    // The numbers are little-endian: tag 0x8300, then a length of 0x0C that includes the 8 header
    // bytes, then the kind code 3.
    EXPECT_EQ(SaveBytes(properties), Hex("00 83 00 00 0C 00 00 00 03 00 00 00"));

    QorNodeProperties loaded;
    // Load returns the number of bytes it consumed, here the full chunk length.
    EXPECT_EQ(loaded.Load(View(Hex("00 83 00 00 0C 00 00 00 02 00 00 00")), 0), 12);
    EXPECT_EQ(loaded.GetKindCode(), 2);
    // Another tag is passed over; damage is refused; the record keeps its kind either way.
    EXPECT_EQ(loaded.Load(View(Hex("30 83 00 00 14 00 00 00 00 83 00 00 0C 00 00 00 03 00 00 00")), 0), 20);
    // This chunk declares 10 bytes, too few for a header and a four-byte kind. The next one
    // declares 12 but the buffer stops at 10.
    EXPECT_EQ(loaded.Load(View(Hex("00 83 00 00 0A 00 00 00 05 00")), 0), QOR_LOAD_FAILED);
    EXPECT_EQ(loaded.Load(View(Hex("00 83 00 00 0C 00 00 00 05 00")), 0), QOR_LOAD_FAILED);
    // Neither the 3 nested inside the skipped chunk nor the 5 in the damaged ones may reach the
    // record, so a failed load leaves the earlier value usable.
    EXPECT_EQ(loaded.GetKindCode(), 2);

    // The clone is a separate object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<QorNodeProperties> clone(properties.Clone());
    EXPECT_EQ(clone->GetKindCode(), 3);
}

TEST(QorNodeProperties, KindsAreMadeByRegisteredTagsAndOthersAreBase) {
    // 0x8300 is the tag of the base chunk itself and cannot be taken over by another kind; 0x8400
    // is turned away as well.
    EXPECT_FALSE(QorNodeProperties::RegisterKind(0x8300, [] { return new QorNodeProperties(9); }));
    EXPECT_FALSE(QorNodeProperties::RegisterKind(0x8400, [] { return new QorNodeProperties(9); }));
    ASSERT_TRUE(QorNodeProperties::RegisterKind(0x8340, [] { return new QorNodeProperties(4); }));
    std::unique_ptr<QorNodeProperties> curves(QorNodeProperties::CreateForTag(0x8340));
    // A tag without a registered maker still yields an object, of base kind 0, so callers need no
    // null check for it.
    std::unique_ptr<QorNodeProperties> unknown(QorNodeProperties::CreateForTag(0x8350));
    std::unique_ptr<QorNodeProperties> foreign(QorNodeProperties::CreateForTag(0x1234));
    EXPECT_EQ(curves->GetKindCode(), 4);
    EXPECT_EQ(unknown->GetKindCode(), 0);
    EXPECT_EQ(foreign->GetKindCode(), 0);
    // Registering a null maker withdraws the kind. The registry is static, so without this the
    // entry would stay in place for later tests in the same process.
    QorNodeProperties::RegisterKind(0x8340, nullptr);
    std::unique_ptr<QorNodeProperties> again(QorNodeProperties::CreateForTag(0x8340));
    EXPECT_EQ(again->GetKindCode(), 0);
}

TEST(QorConstrainManager, AnEmptyListIsACountOfZero) {
    QorConstrainManager constraints;
    // The chunk is the 8-byte header and a four-byte count, so an empty list still takes 12 bytes.
    EXPECT_EQ(SaveBytes(constraints), Hex("10 40 00 00 0C 00 00 00 00 00 00 00"));
    EXPECT_FALSE(constraints.HasKeyAt(0.0));
    constraints.EvaluateAll();
    constraints.ApplyAtTime(3.0);
    // EvaluateAll and ApplyAtTime each add one to the counter, even when there is no constraint to
    // work on.
    EXPECT_EQ(constraints.GetEvaluationCount(), 2);
    EXPECT_EQ(constraints.GetCount(), 0);
}

TEST(QorConstrainManager, StoredConstraintsArePassedOverAndDamageRefused) {
    QorConstrainManager constraints;
    // Two constraints: id, type code and a chunk each, which this build cannot make.
    const std::vector<uint8_t> stored = Hex("10 40 00 00 30 00 00 00 02 00 00 00"
                                            "01 00 00 00 05 00 00 00 21 40 00 00 0C 00 00 00 AA BB CC DD"
                                            "02 00 00 00 03 00 00 00 23 40 00 00 08 00 00 00");
    // The parts add up to the declared 0x30: 12 bytes of header and count, 8 + 12 for the first
    // entry and 8 + 8 for the second, 48 in all. The load must step over both entries by their
    // inner lengths.
    EXPECT_EQ(constraints.Load(View(stored), 0), static_cast<int>(stored.size()));
    // The stored count of 2 is not taken over, because no constraint object was made.
    EXPECT_EQ(constraints.GetCount(), 0);

    // Each row breaks one length or count. In the third, the list ends at byte 28, but the inner
    // chunk starts at 20 and claims 0x40 bytes, which would take it to 84.
    const struct {
        const char* fault;
        std::vector<uint8_t> bytes;
    } damaged[] = {
        {"count beyond the chunk", Hex("10 40 00 00 0C 00 00 00 01 00 00 00")},
        {"negative count", Hex("10 40 00 00 0C 00 00 00 FF FF FF FF")},
        {"entry chunk past the list",
         Hex("10 40 00 00 1C 00 00 00 01 00 00 00 01 00 00 00 05 00 00 00 21 40 00 00 40 00 00 00")},
        {"cut short", Hex("10 40 00 00 0C 00 00 00 00 00")},
    };
    for (const auto& d : damaged)
        EXPECT_EQ(constraints.Load(View(d.bytes), 0), QOR_LOAD_FAILED) << d.fault;
    // The third byte differs, so this is not the list's tag and the chunk is skipped by its
    // length. Read as a list, a count of 7 in 12 bytes would be refused like the first row above.
    EXPECT_EQ(constraints.Load(View(Hex("10 40 01 00 0C 00 00 00 07 00 00 00")), 0), 12);
}

// Seeded damage of stored lists: every read ends inside the buffer or fails.
TEST(QorSceneSeams, FuzzedListsFailCleanlyOrLoad) {
    const std::vector<uint8_t> constraints = Hex("10 40 00 00 30 00 00 00 02 00 00 00"
                                                 "01 00 00 00 05 00 00 00 21 40 00 00 0C 00 00 00 AA BB CC DD"
                                                 "02 00 00 00 03 00 00 00 23 40 00 00 08 00 00 00");
    std::mt19937 random(2110u);
    for (int round = 0; round < 400; ++round) {
        // Each round damages a new copy of the intact bytes, so the damage does not pile up from
        // round to round.
        std::vector<uint8_t> a = constraints;
        std::vector<uint8_t> c = Hex("00 83 00 00 0C 00 00 00 03 00 00 00");
        Damage(a, random);
        Damage(c, random);
        QorConstrainManager manager;
        QorNodeProperties properties;
        // Only an upper limit is asked for. Random damage may leave the chunk loadable, so neither
        // success nor failure can be required, but a load must not claim more bytes than it was
        // given.
        EXPECT_LE(manager.Load(View(a), 0), static_cast<int>(a.size()));
        EXPECT_LE(properties.Load(View(c), 0), static_cast<int>(c.size()));
    }
}

} // namespace
