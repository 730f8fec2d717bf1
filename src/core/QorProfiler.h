#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One timing section: a stopwatch in steady-clock ticks (nanoseconds) that counts its runs.
// The views also use one alone to time their frames.
class QorProfilerSection {
public:
    void Start();
    void Stop(); // runs + 1, total += stop - start

    int64_t GetStart() const { return start_; }
    int64_t GetStop() const { return stop_; }
    int64_t GetTotal() const { return total_; }
    int32_t GetRuns() const { return runs_; }
    const QorString& GetName() const { return name_; }
    bool IsNamed() const { return named_ != 0; }
    int32_t GetParent() const { return parent_; }

private:
    friend class QorProfiler;
    friend class QorProfileTimer;

    int64_t start_ = 0;
    int64_t stop_ = 0;
    int64_t total_ = 0;
    int32_t runs_ = 0;
    QorString name_;
    uint8_t named_ = 0;
    int32_t parent_ = -1;
};

// The engine's named timing sections, shown by the debug profiler panel. Sections are written
// without a lock: each is used by one thread.
class QorProfiler {
public:
    static constexpr int kSectionCount = 4096;

    QorProfiler();
    ~QorProfiler();
    QorProfiler(const QorProfiler&) = delete;
    QorProfiler& operator=(const QorProfiler&) = delete;

    // Indices outside 0..4095 are ignored.
    void SetSectionName(int index, const QorString& name, int parent);
    // nullptr outside 0..4095.
    QorProfilerSection* GetSection(int index);
    const QorProfilerSection* GetSection(int index) const;

    int64_t GetFrequency() const { return frequency_; } // ticks per second
    double TicksToSeconds(int64_t ticks) const;

    // The start-up measurement of the profiler's own cost: section 0 "PROFILER TEST" around
    // 1,000,000 start/stop pairs on section 1 "TEST - Sample".
    void SelfTest();

    // Zeroes the runs and the accumulated ticks of every named section; names and parents stay.
    void ResetResults();

    // Calls visit(index, depth) for every named section reachable from the top (parent -1), each
    // parent before its children, children in section order.
    void VisitTree(const std::function<void(int index, int depth)>& visit) const;

    // The table as text: one line per section in tree order, the name indented by two blanks per
    // level, then runs, ticks and seconds (8 decimals), separated by tabs.
    std::string FormatResults() const;
    // Writes FormatResults atomically; false when the file could not be written.
    bool SaveResults(const QorString& path) const;

    static int64_t Now(); // the tick counter

private:
    std::unique_ptr<QorProfilerSection[]> sections_;
    int64_t frequency_;
};

// A stopwatch on one section of a profiler.
class QorProfileTimer {
public:
    explicit QorProfileTimer(QorProfiler& profiler) : profiler_(profiler) {}

    void Start(int index);
    // Closes the measurement on the section of Start; returns its ticks (the low 32 bits),
    // 0 when Start named no valid section.
    uint32_t Stop();

private:
    QorProfiler& profiler_;
    int index_ = -1;
};
