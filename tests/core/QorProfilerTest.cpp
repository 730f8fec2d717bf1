#include "core/QorProfiler.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(QorProfiler, SectionsStartEmpty) {
    QorProfiler profiler;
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
    EXPECT_FALSE(profiler.GetSection(2)->IsNamed());
}

TEST(QorProfiler, SectionAloneAccumulatesRuns) {
    QorProfilerSection section;
    section.Start();
    section.Stop();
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
    EXPECT_EQ(ticks, static_cast<uint32_t>(section->GetStop() - section->GetStart()));
    EXPECT_EQ(section->GetTotal(), section->GetStop() - section->GetStart());
}

TEST(QorProfiler, IndicesOutsideTheTableAreIgnored) {
    QorProfiler profiler;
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

TEST(QorProfiler, SaveReportWritesNothing) {
    const std::string dir = vantor_test::MakeTempDir("profiler");
    {
        QorProfiler profiler;
        profiler.SelfTest();
        profiler.SaveReport(QorString(dir + "/report.log"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_FALSE(std::filesystem::exists("QorProfiler.log"));
}

} // namespace
