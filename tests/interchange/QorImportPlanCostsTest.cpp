// The plan's arithmetic and the room it measures: every kind of item is charged, counts no file
// honours saturate instead of wrapping, the room follows the address limit, and the refusal's
// lines give the figures.

#include "interchange/import/QorImportPlan.h"
#include "interchange/import/QorImportSettings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(QorImportPlanCostsTest, EveryItemIsChargedAndHugeCountsSaturate) {
    for (int reader = 0; reader < QorImportPlan::kReaderCount; ++reader) {
        SCOPED_TRACE(reader);
        const auto kind = static_cast<QorImportPlan::Reader>(reader);
        const QorImportPlan::Costs& cost = QorImportPlan::GetCosts(kind);
        // With no largest surface known, the check of the values a save writes holds all of them.
        const QorImportPlan::SaveCheckCosts& check = QorImportPlan::GetSaveCheckCosts(kind);
        const QorImportPlan::ReadCosts& read = QorImportPlan::GetReadCosts(kind);
        const struct Row {
            uint64_t QorImportCounts::*count;
            double cost;
        } rows[] = {{&QorImportCounts::nodes, cost.node},
                    {&QorImportCounts::surfaces, cost.surface + check.surface},
                    {&QorImportCounts::vertices, cost.vertex + check.vertex},
                    {&QorImportCounts::faces, cost.face + check.face},
                    {&QorImportCounts::materials, cost.material},
                    {&QorImportCounts::textures, cost.texture},
                    {&QorImportCounts::names, cost.name},
                    {&QorImportCounts::fileBytes, cost.fileByte},
                    {&QorImportCounts::corners, read.corner},
                    {&QorImportCounts::attributes, read.attribute},
                    {&QorImportCounts::messages, read.message}};
        QorImportCounts all;
        double expected = 0;
        for (const Row& row : rows) {
            QorImportCounts one;
            one.*row.count = 1000;
            all.*row.count = 1000;
            expected += 1000 * row.cost;
            EXPECT_EQ(QorImportPlan::PlannedBytes(kind, one), static_cast<uint64_t>(1000 * row.cost));
        }
        EXPECT_EQ(QorImportPlan::PlannedBytes(kind, all), static_cast<uint64_t>(expected));
        EXPECT_EQ(QorImportPlan::PlannedBytes(kind, QorImportCounts()), 0u);
        QorImportCounts huge;
        huge.vertices = huge.faces = huge.nodes = std::numeric_limits<uint64_t>::max() / 2;
        huge.corners = huge.attributes = huge.messages = std::numeric_limits<uint64_t>::max();
        EXPECT_GE(QorImportPlan::PlannedBytes(kind, huge), uint64_t{1} << 62);
        EXPECT_FALSE(QorImportPlan::Check(kind, huge).fits);
        EXPECT_TRUE(QorImportPlan::Check(kind, QorImportCounts()).fits);
    }
}

TEST(QorImportPlanCostsTest, TheStatisticsOfAScanGiveTheCounts) {
    QorImportSettings settings;
    settings.meshObjects = 3;
    settings.lights = 2;
    settings.cameras = 1;
    settings.vertices = 300;
    settings.faces = 500;
    settings.materials = 7;
    const QorImportCounts counts = QorImportCounts::FromStatistics(settings, 4, 1234);
    EXPECT_EQ(counts.surfaces, 3u);
    // Each light and camera with its target, the helpers and the main group.
    EXPECT_EQ(counts.nodes, 3u + 4u + 2u + 4u + 1u);
    EXPECT_EQ(counts.names, counts.nodes);
    EXPECT_EQ(counts.vertices, 300u);
    EXPECT_EQ(counts.faces, 500u);
    EXPECT_EQ(counts.materials, 7u);
    EXPECT_EQ(counts.fileBytes, 1234u);
    // Groups a Wavefront scan saw begin are surfaces the import will make, in the node of their
    // object (or the one made for groups before any object) beside the main group; each object is
    // a node of its own.
    settings.meshObjects = 0;
    settings.lights = settings.cameras = 0;
    settings.plannedSurfaces = 9;
    EXPECT_EQ(QorImportCounts::FromStatistics(settings, 0, 0).surfaces, 10u);
    EXPECT_EQ(QorImportCounts::FromStatistics(settings, 0, 0).nodes, 2u);
    settings.plannedNodes = 4;
    EXPECT_EQ(QorImportCounts::FromStatistics(settings, 0, 0).surfaces, 10u);
    EXPECT_EQ(QorImportCounts::FromStatistics(settings, 0, 0).nodes, 6u);
    // What a Wavefront file holds beside its items: corners past the third, texture coordinates and
    // normals, group lines.
    settings.plannedCorners = 11;
    settings.plannedAttributes = 12;
    settings.plannedMessages = 13;
    const QorImportCounts wavefront = QorImportCounts::FromStatistics(settings, 0, 0);
    EXPECT_EQ(wavefront.corners, 11u);
    EXPECT_EQ(wavefront.attributes, 12u);
    EXPECT_EQ(wavefront.messages, 13u);
    // Only the Wavefront reader charges them.
    for (int reader = 0; reader < QorImportPlan::kReaderCount; ++reader) {
        const QorImportPlan::ReadCosts& read = QorImportPlan::GetReadCosts(static_cast<QorImportPlan::Reader>(reader));
        EXPECT_EQ(read.corner > 0, reader == QorImportPlan::kWaveOBJ) << reader;
    }
}

// Under an address limit the room is what is left below it, less the margin; the refusal's lines
// name both figures.
TEST(QorImportPlanCostsTest, TheRoomFollowsTheAddressLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto measure = [] {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        const QorImportPlan::Room free = QorImportPlan::MeasureRoom(0, 0);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, free.addressUsed + (rlim_t{512} << 20));
        setrlimit(RLIMIT_AS, &limit);
        const QorImportPlan::Room room = QorImportPlan::MeasureRoom(uint64_t{100} << 20, uint64_t{1} << 20);
        bool ok = room.addressLimit == limit.rlim_cur;
        ok = ok && room.margin == QorImportPlan::kMarginFloor + (uint64_t{1} << 20) + (uint64_t{25} << 20);
        const uint64_t most = std::min(room.physicalAvailable, room.addressLimit - room.addressUsed);
        ok = ok && room.available == (most > room.margin ? most - room.margin : 0);
        ok = ok && room.addressLimit - room.addressUsed <= (uint64_t{512} << 20);
        QorImportCounts counts;
        counts.nodes = 1000000;
        const QorImportPlan::Verdict verdict = QorImportPlan::Check(QorImportPlan::kX, counts);
        const std::vector<std::string> lines = QorImportPlan::Lines(counts, verdict);
        ok = ok && !verdict.fits && lines.size() == 2 && lines[0].rfind("Planned: 1000000 nodes", 0) == 0 &&
             lines[1].rfind("Available: ", 0) == 0 && lines[1].find(", address space ") != std::string::npos;
        return ok ? 0 : 1;
    };
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit a test can set";
#endif
    EXPECT_EXIT(std::_Exit(measure()), testing::ExitedWithCode(0), "");
}

} // namespace
