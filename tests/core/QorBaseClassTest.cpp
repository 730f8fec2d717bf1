#include "core/QorBaseClass.h"
#include "core/ChunkTestSupport.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using vantor_test::Hex;

namespace {

// The smallest concrete engine object: Destroy only counts, the object lives on the stack.
class Probe : public QorBaseClass {
public:
    void Destroy() override { ++destroyed; }
    int GetBaseKind() const override { return 0; }
    QorString GetBaseName() const override { return "QorProbe"; }
    int destroyed = 0;
};

const char* const kBoxChunk = "10 10 00 00 15 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00 01";

void ExpectDefaults(const QorBaseClass& object) {
    EXPECT_EQ(object.GetName().ToStdString(), "Undefined");
    EXPECT_EQ(object.GetId(), -1);
    EXPECT_FALSE(object.IsHidden());
    EXPECT_TRUE(object.IsPersistent());
}

TEST(QorBaseClass, Defaults) {
    Probe probe;
    ExpectDefaults(probe);
    EXPECT_EQ(probe.GetRefCount(), 0);
    EXPECT_EQ(probe.GetDescription().GetLength(), 0);
    EXPECT_EQ(probe.Clone(), nullptr);
}

TEST(QorBaseClass, SaveGoldenBytes) {
    Probe box;
    box.SetName("Box");
    box.SetId(5);
    EXPECT_EQ(box.GetSaveSize(0), 21);

    std::vector<uint8_t> bytes(130, 0xEE);
    EXPECT_EQ(box.Save(bytes.data(), 100), 121);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 100, bytes.begin() + 121), Hex(kBoxChunk));
    EXPECT_EQ(bytes[99], 0xEE);
    EXPECT_EQ(bytes[121], 0xEE);
}

TEST(QorBaseClass, LoadGoldenBytes) {
    std::vector<uint8_t> bytes = Hex("AA AA AA");
    const std::vector<uint8_t> box = Hex(kBoxChunk);
    bytes.insert(bytes.end(), box.begin(), box.end());

    Probe probe;
    EXPECT_EQ(probe.Load(chunk_test::View(bytes), 3), 24);
    EXPECT_EQ(probe.GetName().ToStdString(), "Box");
    EXPECT_EQ(probe.GetId(), 5);
    EXPECT_FALSE(probe.IsHidden());
    EXPECT_TRUE(probe.IsPersistent());
    EXPECT_EQ(probe.GetRefCount(), 0);
}

// Flag bytes other than 0 and 1 survive a load and a save unchanged.
TEST(QorBaseClass, RoundTripKeepsStoredBytes) {
    const std::vector<uint8_t> stored = Hex("10 10 00 00 12 00 00 00 00 00 00 00 FF FF FF FF 02 00");
    Probe probe;
    ASSERT_EQ(probe.Load(chunk_test::View(stored), 0), 18);
    EXPECT_TRUE(probe.IsHidden());
    EXPECT_FALSE(probe.IsPersistent());
    std::vector<uint8_t> again(static_cast<size_t>(probe.GetSaveSize(0)));
    EXPECT_EQ(probe.Save(again.data(), 0), 18);
    EXPECT_EQ(again, stored);
}

// A chunk of another tag or version is skipped by its own length and changes nothing.
TEST(QorBaseClass, ForeignChunkIsSkipped) {
    const char* const foreign[] = {
        "11 10 00 00 15 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00 01",
        "10 10 01 00 15 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00 01", "00 20 00 00 0C 00 00 00 01 02 03 04",
        "10 10 00 00 08 00 00 00" // the right tag but no payload is damage, not a foreign chunk
    };
    const int expected[] = {21, 21, 12, QOR_LOAD_FAILED};
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> bytes = Hex(foreign[i]);
        bytes.push_back(0x99); // the skip must not depend on the buffer's end
        Probe probe;
        EXPECT_EQ(probe.Load(chunk_test::View(bytes), 0), expected[i]) << foreign[i];
        ExpectDefaults(probe);
    }
}

// Damaged chunks fail and leave the object as it was.
TEST(QorBaseClass, DamagedChunkFails) {
    const char* const damaged[] = {
        "10 10 00 00 16 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00 01",    // length past the end
        "10 10 00 00 07 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00 01",    // length below the header
        "10 10 00 00 00 00 00 80 03 00 00 00 42 6F 78 05 00 00 00 00 01",    // negative length
        "10 10 00 00 15 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00",       // truncated
        "10 10 00 00 10 00 00 00 03 00 00 00 42 6F 78 05 00 00 00 00 01 01", // fields pass the chunk's end
        "10 10 00 00 15 00 00 00 0A 00 00 00 42 6F 78 05 00 00 00 00 01 01", // name passes the chunk's end
        "10 10 00 00 15 00 00 00 FF FF FF FF 42 6F 78 05 00 00 00 00 01",    // huge name
        "10 10 00",
        ""};
    for (const char* text : damaged) {
        const std::vector<uint8_t> bytes = Hex(text);
        Probe probe;
        probe.SetName("Kept");
        probe.SetId(42);
        EXPECT_EQ(probe.Load(chunk_test::View(bytes), 0), QOR_LOAD_FAILED) << text;
        EXPECT_EQ(probe.GetName().ToStdString(), "Kept") << text;
        EXPECT_EQ(probe.GetId(), 42) << text;
    }
    Probe probe;
    const std::vector<uint8_t> box = Hex(kBoxChunk);
    EXPECT_EQ(probe.Load(chunk_test::View(box), -1), QOR_LOAD_FAILED);
    EXPECT_EQ(probe.Load(chunk_test::View(box), 21), QOR_LOAD_FAILED);
    EXPECT_EQ(probe.Load(chunk_test::View(box), 1000), QOR_LOAD_FAILED);
}

TEST(QorBaseClass, CopyFromKeepsIdentity) {
    Probe source;
    source.SetName("Source");
    source.SetId(7);
    source.SetHidden(true);
    source.SetPersistent(false);
    source.AddRef();

    Probe target;
    target.SetId(3);
    target.CopyFrom(source);
    EXPECT_EQ(target.GetName().ToStdString(), "Source");
    EXPECT_TRUE(target.IsHidden());
    EXPECT_EQ(target.GetId(), 3);
    EXPECT_TRUE(target.IsPersistent());
    EXPECT_EQ(target.GetRefCount(), 0);
}

TEST(QorBaseClass, ReleaseOfLastReferenceDestroysOnce) {
    Probe probe;
    probe.AddRef();
    probe.AddRef();
    probe.Release();
    EXPECT_EQ(probe.destroyed, 0);
    probe.Release();
    EXPECT_EQ(probe.destroyed, 1);
    EXPECT_EQ(probe.GetRefCount(), 0);

    // A release at 0 goes to -1 without a second Destroy.
    probe.Release();
    EXPECT_EQ(probe.GetRefCount(), -1);
    EXPECT_EQ(probe.destroyed, 1);
}

TEST(QorBaseClass, AddRefThenReleaseOnNewObjectDestroys) {
    Probe probe;
    probe.AddRef();
    probe.Release();
    EXPECT_EQ(probe.destroyed, 1);
}

// The render thread shares objects: counting from several threads loses no reference.
TEST(QorBaseClass, CountingFromSeveralThreads) {
    Probe probe;
    probe.AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&probe] {
            for (int i = 0; i < 20000; ++i) {
                probe.AddRef();
                probe.Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(probe.GetRefCount(), 1);
    EXPECT_EQ(probe.destroyed, 0);
    probe.Release();
    EXPECT_EQ(probe.destroyed, 1);
}

} // namespace
