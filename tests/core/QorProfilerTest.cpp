/*
 * Tests a profiler that keeps a fixed table of timing sections, each with a name, a parent index,
 * a run count and a tick total. Sections are driven directly or through a timer that takes a
 * section index. Names and parent indices form a tree, which the visiting and report tests check
 * using one shared set of planted sections. Times vary between runs, so the tests compare totals
 * with the recorded start and stop values instead of fixed numbers.
 */
#include "core/QorProfiler.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(QorProfiler, SectionsStartEmpty) {
    QorProfiler profiler;
    // 0 and 4095 are the two ends of the table; 4096 is already outside. A parent of -1 means a
    // top-level section.
    for (int index : {0, 1, 4095}) {
        const QorProfilerSection* section = profiler.GetSection(index);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->GetStart(), 0);
        EXPECT_EQ(section->GetStop(), 0);
        EXPECT_EQ(section->GetTotal(), 0);
        EXPECT_EQ(section->GetRuns(), 0);
        EXPECT_EQ(section->GetName(), "");
        EXPECT_FALSE(section->IsNamed());
        EXPECT_EQ(section->GetParent(), -1);
    }
    // One tick is a nanosecond, so 1500000000 ticks are 1.5 seconds.
    EXPECT_EQ(profiler.GetFrequency(), 1000000000);
    EXPECT_DOUBLE_EQ(profiler.TicksToSeconds(1500000000), 1.5);
}

TEST(QorProfiler, SelfTestMeasuresAMillionSamples) {
    QorProfiler profiler;
    profiler.SelfTest();
    const QorProfilerSection* outer = profiler.GetSection(0);
    const QorProfilerSection* sample = profiler.GetSection(1);
    EXPECT_EQ(outer->GetRuns(), 1);
    EXPECT_EQ(outer->GetName(), "PROFILER TEST");
    EXPECT_TRUE(outer->IsNamed());
    EXPECT_EQ(outer->GetParent(), -1);
    EXPECT_EQ(sample->GetRuns(), 1000000);
    EXPECT_EQ(sample->GetName(), "TEST - Sample");
    EXPECT_TRUE(sample->IsNamed());
    EXPECT_EQ(sample->GetParent(), 0);
    // The samples lie inside the outer measurement.
    EXPECT_GE(outer->GetTotal(), sample->GetTotal());
    EXPECT_GT(outer->GetTotal(), 0);
    // The self test uses sections 0 and 1 only and must leave the next one alone.
    EXPECT_FALSE(profiler.GetSection(2)->IsNamed());
}

TEST(QorProfiler, SectionAloneAccumulatesRuns) {
    QorProfilerSection section;
    section.Start();
    section.Stop();
    // Saved now because the next Start and Stop replace both time stamps. If the first run took 30
    // ticks and the second went from 100 to 150, the total must be 80.
    const int64_t first = section.GetTotal();
    EXPECT_EQ(first, section.GetStop() - section.GetStart());
    section.Start();
    section.Stop();
    EXPECT_EQ(section.GetRuns(), 2);
    EXPECT_EQ(section.GetTotal(), first + section.GetStop() - section.GetStart());
}

TEST(QorProfiler, TimerReturnsTheTicksOfItsRun) {
    QorProfiler profiler;
    QorProfileTimer timer(profiler);
    timer.Start(7);
    const uint32_t ticks = timer.Stop();
    const QorProfilerSection* section = profiler.GetSection(7);
    EXPECT_EQ(section->GetRuns(), 1);
    // The timer returns the low 32 bits of the run, which wrap after about 4.29 seconds, so the
    // 64-bit difference is cut the same way. The section total below is compared in full.
    EXPECT_EQ(ticks, static_cast<uint32_t>(section->GetStop() - section->GetStart()));
    EXPECT_EQ(section->GetTotal(), section->GetStop() - section->GetStart());
}

TEST(QorProfiler, IndicesOutsideTheTableAreIgnored) {
    QorProfiler profiler;
    // 4096 and -1 lie just past each end. Naming them does nothing, and a timer started there,
    // like one never started, returns 0 ticks.
    profiler.SetSectionName(4096, "outside", 0);
    profiler.SetSectionName(-1, "outside", 0);
    EXPECT_EQ(profiler.GetSection(4096), nullptr);
    EXPECT_EQ(profiler.GetSection(-1), nullptr);
    QorProfileTimer timer(profiler);
    timer.Start(4096);
    EXPECT_EQ(timer.Stop(), 0u);
    QorProfileTimer neverStarted(profiler);
    EXPECT_EQ(neverStarted.Stop(), 0u);
}

// A small tree: two tops, a child with a grandchild, a nameless gap and a section whose parent
// chain loops (never reachable from the top, so never listed).
void PlantTree(QorProfiler& profiler) {
    // The arguments are section index, name and parent index. Section 2 stays unnamed to leave the
    // gap.
    profiler.SetSectionName(0, "Frame", -1);
    profiler.SetSectionName(1, "Draw", 0);
    profiler.SetSectionName(3, "Shade", 1);
    profiler.SetSectionName(4, "Load", -1);
    profiler.SetSectionName(5, "Pick", 0);
    // 6 and 7 are each other's parent and 8 is its own, so a walk that followed parent links
    // upwards would never end here.
    profiler.SetSectionName(6, "Loop A", 7);
    profiler.SetSectionName(7, "Loop B", 6);
    profiler.SetSectionName(8, "Self", 8);
    QorProfilerSection* frame = profiler.GetSection(0);
    // Each Stop counts a run, even without a new Start, so Frame ends up with two runs and Shade
    // below with one.
    frame->Start();
    frame->Stop();
    frame->Stop();
    profiler.GetSection(3)->Stop();
}

TEST(QorProfiler, TreeVisitsParentsBeforeChildrenInSectionOrder) {
    QorProfiler profiler;
    PlantTree(profiler);
    std::vector<std::pair<int, int>> seen;
    profiler.VisitTree([&](int index, int depth) { seen.emplace_back(index, depth); });
    // Pick (5) comes before Load (4) because the whole subtree of Frame is finished before the
    // next top section begins.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {3, 2}, {5, 1}, {4, 0}};
    EXPECT_EQ(seen, expected);
}

TEST(QorProfiler, ResetZeroesRunsAndTicksAndKeepsNames) {
    QorProfiler profiler;
    profiler.SelfTest();
    PlantTree(profiler);
    // Before this call section 1 has a million runs from the self test, and sections 0 and 3 have
    // runs from the planted tree, so the zeros below come from the reset.
    profiler.ResetResults();
    for (int index : {0, 1, 3, 4, 5}) {
        const QorProfilerSection* section = profiler.GetSection(index);
        EXPECT_EQ(section->GetRuns(), 0);
        EXPECT_EQ(section->GetTotal(), 0);
        EXPECT_TRUE(section->IsNamed());
    }
    EXPECT_EQ(profiler.GetSection(3)->GetName(), "Shade");
}

TEST(QorProfiler, SaveWritesTheTableAsIndentedTabSeparatedText) {
    const std::string dir = vantor_test::MakeTempDir("profiler");
    QorProfiler profiler;
    PlantTree(profiler);
    // Clears the planted runs, so that Draw is the only row whose figures depend on the clock.
    profiler.ResetResults();
    profiler.GetSection(1)->Stop(); // one run, ticks from 0 to now
    const std::string path = dir + "/report.txt";
    ASSERT_TRUE(profiler.SaveResults(QorString(path)));
    const std::vector<uint8_t> bytes = vantor_test::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // The file is read back as raw bytes, so a changed line ending or an added byte order mark
    // would fail here.
    EXPECT_EQ(text, profiler.FormatResults());
    const std::string ticks = std::to_string(profiler.GetSection(1)->GetTotal());
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.8f", profiler.TicksToSeconds(profiler.GetSection(1)->GetTotal()));
    // Each row holds name, runs, ticks and seconds, with two spaces of indent per tree level.
    // Sections in the parent loops do not appear.
    EXPECT_EQ(text, "Frame\t0\t0\t0.00000000\n"
                    "  Draw\t1\t" + ticks + "\t" + seconds + "\n"
                    "    Shade\t0\t0\t0.00000000\n"
                    "  Pick\t0\t0\t0.00000000\n"
                    "Load\t0\t0\t0.00000000\n");
}

TEST(QorProfiler, SaveIntoAMissingFolderFailsAndWritesNothing) {
    const std::string dir = vantor_test::MakeTempDir("profiler");
    QorProfiler profiler;
    PlantTree(profiler);
    // The folder "absent" must not be created on the way, which the empty directory check below
    // confirms.
    EXPECT_FALSE(profiler.SaveResults(QorString(dir + "/absent/report.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

} // namespace
