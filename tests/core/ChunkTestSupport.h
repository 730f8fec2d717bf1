#pragma once

// Helpers for the chunk tests of the scene records: saving to bytes, reading them back, and the
// seeded damage the fuzz tests apply.

#include "core/QorChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace chunk_test {

inline QorLoadBuffer View(const std::vector<uint8_t>& bytes) {
    return QorLoadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Save into a buffer of exactly the announced size; the returned offset must be its end.
template <typename T> std::vector<uint8_t> SaveBytes(const T& record) {
    std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSaveSize(0)));
    EXPECT_EQ(record.Save(bytes.data(), 0), static_cast<int>(bytes.size()));
    return bytes;
}

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline int32_t I32At(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<int32_t>(U32At(bytes, at));
}

// A value of any plain type at a byte offset.
template <typename T> T At(const std::vector<uint8_t>& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

inline float F32At(const std::vector<uint8_t>& bytes, size_t at) {
    float value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline double F64At(const std::vector<uint8_t>& bytes, size_t at) {
    double value = 0;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

inline void PutF64(std::vector<uint8_t>& bytes, size_t at, double value) {
    std::memcpy(bytes.data() + at, &value, 8);
}

// One to four random edits: a byte replaced, a bit flipped, the tail cut, a byte set to 0 or 0xFF.
inline void Damage(std::vector<uint8_t>& bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0:
            bytes[at] = static_cast<uint8_t>(random());
            break;
        case 1:
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 2:
            bytes.resize(at + 1);
            break;
        default:
            bytes[at] = (random() & 1) ? 0xFF : 0x00;
        }
    }
}

// The frame of a chunk reader's fuzz test: `rounds` seeded damages of `saved`, each read by a fresh
// reader from make() (a std::unique_ptr). A refused chunk must leave the reader as it was made (the
// same saved bytes); a read one must end inside the bytes and then goes to check(reader, round).
// Answers how many were read; stops at the first failure.
template <typename Make, typename Check>
int FuzzChunk(const std::vector<uint8_t>& saved, uint32_t seed, int rounds, Make make, Check check) {
    std::mt19937 random(seed);
    int loaded = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> damaged = saved;
        Damage(damaged, random);
        auto reader = make();
        const std::vector<uint8_t> before = SaveBytes(*reader);
        const int end = reader->Load(View(damaged), 0);
        if (end == QOR_LOAD_FAILED) {
            if (SaveBytes(*reader) != before) {
                ADD_FAILURE() << "round " << round << ": a refused chunk changed the reader";
                return loaded;
            }
            continue;
        }
        if (end <= 0 || end > static_cast<int>(damaged.size())) {
            ADD_FAILURE() << "round " << round << ": read to " << end << " of " << damaged.size() << " bytes";
            return loaded;
        }
        check(*reader, round);
        if (::testing::Test::HasFatalFailure())
            return loaded;
        ++loaded;
    }
    return loaded;
}

// A reader that took a chunk saves again into exactly the size it announces.
template <typename T> void ExpectSavesAgain(const T& reader, int round) {
    std::vector<uint8_t> again(static_cast<size_t>(reader.GetSaveSize(0)));
    ASSERT_EQ(reader.Save(again.data(), 0), static_cast<int>(again.size())) << "round " << round;
}

} // namespace chunk_test
