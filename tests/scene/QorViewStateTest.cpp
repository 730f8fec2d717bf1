/*
 * Checks the saved bytes and the load rules of two small records, the state of an edit view and
 * the display filter. The tests set fields, turn the record into bytes with SaveBytes, compare
 * them with fixed offsets or literal hex, and load them into a second record. Load returns an end
 * offset for a chunk it read or stepped over and QOR_LOAD_FAILED for one it refused; a skipped or
 * refused chunk must leave the record as it was.
 */
#include "scene/QorDisplayFilter.h"
#include "scene/QorViewState.h"

#include "core/ChunkTestSupport.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using chunk_test::Damage;
using chunk_test::F64At;
using chunk_test::I32At;
using chunk_test::PutF64;
using chunk_test::PutU32;
using chunk_test::SaveBytes;
using chunk_test::U32At;
using chunk_test::View;
using vantor_test::Hex;

// The address of a static int gives a non-null pointer that is the same on each call, so tests can
// compare it. No CQorEditView lives there, so it must not be dereferenced.
CQorEditView* FakeView() {
    static int anchor;
    return reinterpret_cast<CQorEditView*>(&anchor);
}

// The scalar fields get values that differ from the reset ones, so a field that Reset or Load
// passes over shows up in a comparison. Fractions such as 0.25 and 0.125 are exact in binary,
// which lets tests use EXPECT_EQ.
QorViewState ChangedViewState() {
    QorViewState state;
    state.viewType = QorViewState::kTypeCamera;
    state.lightingMode = 2;
    state.shadingMode = 4;
    state.viewMatrix = MatrixRotationEuler(QorVector(10, 20, 30));
    state.projectionMatrix = MatrixPerspective(0.5, 500, 60, 45);
    state.nearDistance = 0.25;
    state.freeze = 1;
    state.specular = 0;
    state.edgedFaces = 0;
    state.laserOverlay = 1;
    state.laserOutput = 1;
    state.cameraNodeId = 17;
    state.lightNodeId = 23;
    state.orbitNodeId = 4;
    state.centre = QorVector(1, 2, 3, 1);
    state.direction = QorVector(0, -1, 0, 0);
    state.up = QorVector(0, 0, 1, 0);
    state.zoom = QorVector(0.5, 0.25, 0.125, 0);
    return state;
}

// --- View state ---------------------------------------------------------------------------------

TEST(QorViewState, NewRecordHoldsTheResetValues) {
    const QorViewState state;
    EXPECT_EQ(state.viewIndex, 0);
    EXPECT_EQ(state.view, nullptr);
    EXPECT_EQ(state.viewType, 1);
    EXPECT_EQ(state.lightingMode, 0);
    EXPECT_EQ(state.shadingMode, 0);
    EXPECT_EQ(state.viewMatrix.m[2][2], 1.0);
    EXPECT_EQ(state.projectionMatrix.m[0][1], 0.0);
    EXPECT_EQ(state.nearDistance, 1.0);
    EXPECT_EQ(state.freeze, 0);
    EXPECT_EQ(state.specular, 1);
    EXPECT_EQ(state.edgedFaces, 1);
    EXPECT_EQ(state.laserOverlay, 0);
    EXPECT_EQ(state.laserOutput, 0);
    EXPECT_EQ(state.cameraNodeId, -1);
    EXPECT_EQ(state.lightNodeId, -1);
    EXPECT_EQ(state.orbitNodeId, -1);
    EXPECT_EQ(state.centre.w, 1.0);
    EXPECT_EQ(state.direction.z, 1.0);
    EXPECT_EQ(state.up.y, 1.0);
    EXPECT_EQ(state.zoom.x, 0.01);
    EXPECT_EQ(state.zoom.w, 0.0);
}

TEST(QorViewState, ResetRestoresEverythingButTheBoundView) {
    QorViewState state = ChangedViewState();
    state.viewIndex = 3;
    state.view = FakeView();
    state.Reset();
    // viewIndex and view are not part of the saved bytes, so the byte comparison below would not
    // notice a change in them.
    EXPECT_EQ(state.viewIndex, 3);
    EXPECT_EQ(state.view, FakeView());
    QorViewState fresh;
    fresh.viewIndex = 3;
    fresh.view = FakeView();
    EXPECT_EQ(SaveBytes(state), SaveBytes(fresh));
}

TEST(QorViewState, ViewScaleIsTheZoomLengthOverRootThreeForRealViewTypes) {
    QorViewState state;
    EXPECT_NEAR(state.GetViewScale(), 0.01, 1e-15);
    // The length is 13, as 9 + 16 + 144 = 169, so the scale comes to about 7.506.
    state.zoom = QorVector(3, 4, 12, 0);
    for (int32_t type = 1; type <= 7; ++type) {
        state.viewType = type;
        EXPECT_NEAR(state.GetViewScale(), 13.0 / std::sqrt(3.0), 1e-12);
    }
    // 0 and 8 sit just outside the range 1 to 7; the scale is 0 there although the zoom is still
    // (3, 4, 12).
    for (int32_t type : {0, 8, -1}) {
        state.viewType = type;
        EXPECT_EQ(state.GetViewScale(), 0.0);
    }
}

// The offsets add up from the field sizes: an 8-byte header, three int32 up to 20, two matrices of
// 128 bytes up to 276, a double up to 284, five flag bytes up to 289, three int32 up to 301 and
// four vectors of 32 bytes up to 429.
TEST(QorViewState, ChunkIs429BytesAtTheTabledOffsets) {
    const QorViewState state = ChangedViewState();
    const std::vector<uint8_t> bytes = SaveBytes(state);
    ASSERT_EQ(bytes.size(), 429u);
    EXPECT_EQ(U32At(bytes, 0), 0x8500u);
    EXPECT_EQ(U32At(bytes, 4), 429u);
    EXPECT_EQ(I32At(bytes, 8), 5);
    EXPECT_EQ(I32At(bytes, 12), 2);
    EXPECT_EQ(I32At(bytes, 16), 4);
    // Matrices are stored row by row as doubles, so m[0][1] is element 1, and m[3][2] below is
    // element 3 * 4 + 2 = 14.
    EXPECT_EQ(F64At(bytes, 20 + 8), state.viewMatrix.m[0][1]);
    EXPECT_EQ(F64At(bytes, 148 + 14 * 8), state.projectionMatrix.m[3][2]);
    EXPECT_EQ(F64At(bytes, 276), 0.25);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 284, bytes.begin() + 289), Hex("01 00 00 01 01"));
    EXPECT_EQ(I32At(bytes, 289), 17);
    EXPECT_EQ(I32At(bytes, 293), 23);
    EXPECT_EQ(I32At(bytes, 297), 4);
    EXPECT_EQ(F64At(bytes, 301 + 16), 3.0);
    EXPECT_EQ(F64At(bytes, 333 + 8), -1.0);
    EXPECT_EQ(F64At(bytes, 365 + 16), 1.0);
    EXPECT_EQ(F64At(bytes, 397 + 16), 0.125);
}

TEST(QorViewState, SavedRecordLoadsBackWithEveryFieldButTheBoundView) {
    QorViewState original = ChangedViewState();
    original.viewIndex = 2;
    original.view = FakeView();
    const std::vector<uint8_t> bytes = SaveBytes(original);
    QorViewState loaded;
    loaded.viewIndex = 1;
    ASSERT_EQ(loaded.Load(View(bytes), 0), 429);
    EXPECT_EQ(loaded.viewIndex, 1);
    EXPECT_EQ(loaded.view, nullptr);
    EXPECT_EQ(SaveBytes(loaded), bytes);
    EXPECT_EQ(loaded.cameraNodeId, 17);
    EXPECT_EQ(loaded.zoom.y, 0.25);
}

struct ViewStateDamaged {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    int expected;
};

TEST(QorViewState, ForeignChunksAreSkippedAndDamagedOnesRefusedWithTheRecordKept) {
    const std::vector<uint8_t> bytes = SaveBytes(ChangedViewState());
    // The first two rows change the version and the tag, so Load steps over the chunk to its end,
    // 429. The others keep both but break the length, the amount of data or a number: 397 is the
    // first zoom component, 276 the near distance.
    const ViewStateDamaged cases[] = {
        {"another version", [](auto& b) { b[2] = 1; }, 429},
        {"another tag", [](auto& b) { b[0] = 0x10; }, 429},
        {"length below 429", [](auto& b) { PutU32(b, 4, 428); }, QOR_LOAD_FAILED},
        {"cut short", [](auto& b) { b.resize(300); }, QOR_LOAD_FAILED},
        {"a zoom that is not a number", [](auto& b) { PutF64(b, 397, std::nan("")); }, QOR_LOAD_FAILED},
        {"an infinite near distance", [](auto& b) { PutF64(b, 276, INFINITY); }, QOR_LOAD_FAILED},
    };
    for (const ViewStateDamaged& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        c.edit(damaged);
        QorViewState keeper;
        // 3 is neither the reset value 0 nor the 4 in the chunk, so a stray Reset and a partly
        // applied load would both change the bytes.
        keeper.shadingMode = 3;
        const std::vector<uint8_t> before = SaveBytes(keeper);
        EXPECT_EQ(keeper.Load(View(damaged), 0), c.expected);
        EXPECT_EQ(SaveBytes(keeper), before);
    }
}

TEST(QorViewState, FuzzedChunksFailCleanlyOrLoad) {
    const std::vector<uint8_t> bytes = SaveBytes(ChangedViewState());
    const int loaded = chunk_test::FuzzChunk(
        bytes, 6151, 1500, [] { return std::make_unique<QorViewState>(); },
        [](QorViewState& reader, int) { ASSERT_TRUE(std::isfinite(reader.GetViewScale())); });
    EXPECT_GT(loaded, 0);
}

// --- Display filter -----------------------------------------------------------------------------

TEST(QorDisplayFilter, AllSevenFlagsStartAndResetAtOne) {
    QorDisplayFilter filter;
    for (uint8_t flag :
         {filter.objects, filter.curves, filter.lights, filter.cameras, filter.pivots, filter.grid, filter.axis})
        EXPECT_EQ(flag, 1);
    filter.lights = 0;
    filter.axis = 0;
    filter.Reset();
    EXPECT_EQ(filter, QorDisplayFilter());
}

TEST(QorDisplayFilter, GoldenBytesStoreGridBeforePivotsAndNoAxis) {
    QorDisplayFilter filter;
    filter.curves = 0;
    filter.pivots = 0;
    filter.grid = 1;
    filter.axis = 0;
    // The header is tag 0x8510 and length 14, both little-endian. Then come objects 1, curves 0,
    // lights 1, cameras 1, grid 1 and pivots 0; as the last two differ, swapping them would show.
    EXPECT_EQ(SaveBytes(filter), Hex("10 85 00 00 0E 00 00 00 01 00 01 01 01 00"));
}

TEST(QorDisplayFilter, LoadReadsTheCrossedOrderBackAndKeepsTheAxisFlag) {
    QorDisplayFilter filter;
    filter.pivots = 0;
    filter.grid = 1;
    filter.lights = 0;
    const std::vector<uint8_t> bytes = SaveBytes(filter);
    QorDisplayFilter loaded;
    // Cleared first because the chunk has no axis byte: a Load that reset the record would put the
    // flag back to 1.
    loaded.axis = 0;
    ASSERT_EQ(loaded.Load(View(bytes), 0), 14);
    EXPECT_EQ(loaded.pivots, 0);
    EXPECT_EQ(loaded.grid, 1);
    EXPECT_EQ(loaded.lights, 0);
    EXPECT_EQ(loaded.axis, 0);
}

TEST(QorDisplayFilter, ForeignChunksAreSkippedAndShortOnesRefused) {
    QorDisplayFilter filter;
    filter.objects = 0;
    const std::vector<uint8_t> bytes = SaveBytes(filter);
    // The longer foreign chunk has length 20 and Load must return 20, since a skip follows the
    // length in the header and not the filter's own 14. Length 4 does not even cover the 8-byte
    // header.
    const ViewStateDamaged cases[] = {
        {"another version", [](auto& b) { b[2] = 1; }, 14},
        {"another tag, longer",
         [](auto& b) {
             b[0] = 0x00;
             PutU32(b, 4, 20);
             b.resize(20);
         },
         20},
        {"length below 14", [](auto& b) { PutU32(b, 4, 12); }, QOR_LOAD_FAILED},
        {"cut short", [](auto& b) { b.resize(13); }, QOR_LOAD_FAILED},
        {"length below the header", [](auto& b) { PutU32(b, 4, 4); }, QOR_LOAD_FAILED},
    };
    for (const ViewStateDamaged& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        c.edit(damaged);
        QorDisplayFilter keeper;
        EXPECT_EQ(keeper.Load(View(damaged), 0), c.expected);
        // The source bytes hold objects 0, so a filter still equal to a default one took nothing
        // from the chunk.
        EXPECT_EQ(keeper, QorDisplayFilter());
    }
}

TEST(QorDisplayFilter, FuzzedChunksFailCleanlyOrLoad) {
    QorDisplayFilter filter;
    filter.cameras = 0;
    const std::vector<uint8_t> bytes = SaveBytes(filter);
    // With a fixed seed mt19937 gives the same sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(2213);
    for (int n = 0; n < 1000; ++n) {
        std::vector<uint8_t> damaged = bytes;
        Damage(damaged, random);
        QorDisplayFilter reader;
        reader.axis = 0;
        const int result = reader.Load(View(damaged), 0);
        if (result == QOR_LOAD_FAILED) {
            ASSERT_EQ(reader.objects, 1);
            ASSERT_EQ(reader.axis, 0);
            continue;
        }
        ASSERT_GT(result, 0);
        ASSERT_LE(result, static_cast<int>(damaged.size()));
        ASSERT_EQ(reader.axis, 0);
    }
}

} // namespace
