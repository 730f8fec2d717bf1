// The plan counts what the trial's check of a save holds at once: the records of the largest
// surface, all of the vertices and faces where the reader does not know the largest, and for a .x
// one instanced copy, not every copy.
#include "commands/CommandsTestSupport.h"
#include "commands/QorImportTrial.h"
#include "interchange/import/QorImportPlan.h"
#include "interchange/import/QorImportX.h"
#include "support/ImportFloodFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using commands_test::CommandsFixture;

class QorImportPlanSaveCheckTest : public CommandsFixture {};

TEST_F(QorImportPlanSaveCheckTest, TheLargestSurfaceIsPlannedOnceAndAllWhenItIsNotKnown) {
    QorImportCounts counts;
    counts.vertices = 1000;
    counts.faces = 2000;
    const QorImportPlan::SaveCheckCosts& check = QorImportPlan::GetSaveCheckCosts(QorImportPlan::kWaveOBJ);
    const uint64_t all = QorImportPlan::PlannedBytes(QorImportPlan::kWaveOBJ, counts);
    counts.largestVertices = 10;
    counts.largestFaces = 20;
    const uint64_t largest = QorImportPlan::PlannedBytes(QorImportPlan::kWaveOBJ, counts);
    EXPECT_NEAR(static_cast<double>(all - largest), 990 * check.vertex + 1980 * check.face, 2.0);
    EXPECT_GT(check.vertex, 0);
    EXPECT_GT(check.face, 0);
}

TEST_F(QorImportPlanSaveCheckTest, AnXOfInstancedFramesPlansTheCheckOfOneCopy) {
    const std::string path = vantor_test::MakeTempDir("plancheck") + "/instanced.x";
    std::ofstream(path, std::ios::binary) << import_flood::InstancedX(10, 7);
    QorImportX reader(nullptr, nullptr);
    reader.settings.mode = QorImportSettings::kModeScan;
    QorImportTrial trial;
    reader.SetWorld(trial.GetWorld());
    trial.Run([&] { return reader.Import(QorString(path.c_str())); });
    reader.SetWorld(nullptr);
    const QorImportCounts& counts = reader.GetPlanCounts();
    ASSERT_GT(counts.largestVertices, 0u);
    EXPECT_EQ(counts.vertices, 7 * counts.largestVertices);
    EXPECT_EQ(counts.faces, 7 * counts.largestFaces);
}

} // namespace
