#pragma once

// The chunk fuzz frame of the image textures: their loaders read a whole chunk before they touch
// a file, but like every texture type they may keep a part of a chunk they then refuse.

#include "core/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace image_texture_test {

// `rounds` seeded damages of `saved`, each read by a fresh reader from make(). A read chunk must
// end inside the bytes, save again into exactly the size it announces and go to check(reader).
// Answers how many were read.
template <typename Make, typename Check>
int FuzzImageChunk(const std::vector<uint8_t>& saved, uint32_t seed, int rounds, Make make, Check check) {
    std::mt19937 random(seed);
    int loaded = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> damaged = saved;
        chunk_test::Damage(damaged, random);
        auto reader = make();
        const int end = reader->Load(chunk_test::View(damaged), 0);
        if (end == QOR_LOAD_FAILED)
            continue;
        EXPECT_GT(end, 0) << "round " << round;
        EXPECT_LE(end, static_cast<int>(damaged.size())) << "round " << round;
        chunk_test::ExpectSavesAgain(*reader, round);
        check(*reader);
        ++loaded;
    }
    return loaded;
}

} // namespace image_texture_test
