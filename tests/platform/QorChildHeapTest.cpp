#include "platform/QorChildHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// The region is used here without switching the process to it: this test program keeps the C
// library's heap (it does not link the programs' malloc family).
namespace {

class QorChildHeapTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QorChildHeap::Reserve(size_t{256} << 20)); }
    void TearDown() override { QorChildHeap::Release(); }
};

bool Filled(const void* block, size_t size, uint8_t value) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

TEST_F(QorChildHeapTest, BlocksAreAlignedOwnedAndApart) {
    const struct {
        size_t size;
        size_t alignment;
    } cases[] = {{0, 16},      {1, 16},       {17, 16}, {1000, 16},  {70000, 16},
                 {300000, 16}, {5000000, 16}, {24, 64}, {100, 4096}, {2000000, 8192}};
    std::vector<std::pair<void*, size_t>> blocks;
    uint8_t value = 1;
    for (const auto& c : cases) {
        void* block = QorChildHeap::Allocate(c.size, c.alignment);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u) << c.size;
        EXPECT_TRUE(QorChildHeap::Owns(block));
        EXPECT_GE(QorChildHeap::UsableSize(block), c.size);
        std::memset(block, value++, c.size);
        blocks.emplace_back(block, c.size);
    }
    value = 1;
    for (const auto& [block, size] : blocks)
        EXPECT_TRUE(Filled(block, size, value++)) << size;
}

TEST_F(QorChildHeapTest, AFreedSmallBlockServesTheNextRequestOfItsSize) {
    void* first = QorChildHeap::Allocate(100);
    void* second = QorChildHeap::Allocate(100);
    QorChildHeap::Free(first);
    const size_t used = QorChildHeap::Used();
    EXPECT_EQ(QorChildHeap::Allocate(120), first);
    EXPECT_EQ(QorChildHeap::Used(), used);
    EXPECT_NE(QorChildHeap::Allocate(100), second);
}

// A buffer grown step by step keeps its bytes; the last large block grows where it is.
TEST_F(QorChildHeapTest, ReallocationKeepsTheContents) {
    auto* block = static_cast<uint8_t*>(QorChildHeap::Allocate(40));
    std::memset(block, 7, 40);
    block = static_cast<uint8_t*>(QorChildHeap::Reallocate(block, 600000));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Filled(block, 40, 7));
    std::memset(block, 9, 600000);
    void* const large = block;
    block = static_cast<uint8_t*>(QorChildHeap::Reallocate(block, 3000000));
    EXPECT_EQ(block, large);
    EXPECT_TRUE(Filled(block, 600000, 9));
    EXPECT_GE(QorChildHeap::UsableSize(block), 3000000u);
    EXPECT_EQ(QorChildHeap::Reallocate(block, 10), block);
}

// A freed large block's pages go back to the system at once: a crashed program's child saving a
// large scene grows buffers many times over.
TEST_F(QorChildHeapTest, AFreedLargeBlockGivesItsPagesBack) {
    const size_t size = QorChildHeap::kLargeBlock * 4;
    void* block = QorChildHeap::Allocate(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(size / page);
    ASSERT_EQ(mincore(block, size, resident.data()), 0);
    EXPECT_EQ(resident.front() & 1, 1);
    QorChildHeap::Free(block);
    ASSERT_EQ(mincore(block, size, resident.data()), 0);
    for (unsigned char r : resident)
        ASSERT_EQ(r & 1, 0);
}

// Blocks of the C library's heap (taken before the switch) are not the region's: their frees are
// ignored, and the region never hands them out.
TEST_F(QorChildHeapTest, BlocksThatAreNotTheRegionsAreLeftAlone) {
    void* foreign = std::calloc(1, 64);
    int local = 0;
    EXPECT_FALSE(QorChildHeap::Owns(foreign));
    EXPECT_FALSE(QorChildHeap::Owns(&local));
    EXPECT_FALSE(QorChildHeap::Owns(nullptr));
    EXPECT_EQ(QorChildHeap::UsableSize(foreign), 0u);
    const size_t used = QorChildHeap::Used();
    QorChildHeap::Free(foreign);
    QorChildHeap::Free(&local);
    QorChildHeap::Free(nullptr);
    EXPECT_EQ(QorChildHeap::Used(), used);
    std::free(foreign);
}

TEST(QorChildHeap, ASpentRegionAnswersNull) {
    ASSERT_TRUE(QorChildHeap::Reserve(size_t{1} << 20));
    EXPECT_EQ(QorChildHeap::Allocate(size_t{2} << 20), nullptr);
    void* block = QorChildHeap::Allocate(size_t{512} << 10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(QorChildHeap::Reallocate(block, size_t{3} << 20), nullptr);
    EXPECT_TRUE(QorChildHeap::Owns(block));
    QorChildHeap::Release();
    EXPECT_EQ(QorChildHeap::Allocate(16), nullptr);
}

// A test program keeps the C library's heap: nothing switches it to a region.
TEST(QorChildHeap, WithoutTheProgramsMallocFamilyNothingIsSwitched) {
    EXPECT_FALSE(QorChildHeap::Interposed());
    EXPECT_FALSE(QorChildHeap::Enter());
    EXPECT_FALSE(QorChildHeap::Active());
}

} // namespace
