/*
 * Accumulates run counts and elapsed ticks in a fixed table of sections and prints them as an
 * indented tree. Timers write straight into a section's fields, whether or not it has a name,
 * while resetting and reporting look only at named ones. Reports flow from VisitTree through
 * FormatResults to SaveResults, and the parent numbers given with the names decide the shape of
 * the tree.
 */
#include "core/QorProfiler.h"

#include "platform/QorClock.h"
#include "platform/QorFile.h"

#include <cstdio>
#include <utility>
#include <vector>

int64_t QorProfiler::Now() {
    return QorClock::SteadyNanoseconds();
}

void QorProfilerSection::Start() {
    start_ = QorProfiler::Now();
}

// Needs a Start before it: the elapsed time is taken from whatever start_ holds, and a second Stop
// without a new Start would add the first span again.
void QorProfilerSection::Stop() {
    runs_ += 1;
    stop_ = QorProfiler::Now();
    total_ += stop_ - start_;
}

// Ticks are nanoseconds, hence 1,000,000,000 per second; the two must change together.
QorProfiler::QorProfiler() : sections_(new QorProfilerSection[kSectionCount]), frequency_(1000000000) {}

QorProfiler::~QorProfiler() = default;

void QorProfiler::SetSectionName(int index, const QorString& name, int parent) {
    QorProfilerSection* section = GetSection(index);
    if (section == nullptr)
        return;
    // Only the label and the parent change; runs and ticks gathered earlier stay. The parent is
    // stored unchecked, and VisitTree sorts out the unusable ones.
    section->name_ = name;
    section->parent_ = parent;
    section->named_ = 1;
}

QorProfilerSection* QorProfiler::GetSection(int index) {
    return (index >= 0 && index < kSectionCount) ? &sections_[index] : nullptr;
}

const QorProfilerSection* QorProfiler::GetSection(int index) const {
    return (index >= 0 && index < kSectionCount) ? &sections_[index] : nullptr;
}

double QorProfiler::TicksToSeconds(int64_t ticks) const {
    return static_cast<double>(ticks) / static_cast<double>(frequency_);
}

void QorProfiler::SelfTest() {
    SetSectionName(0, "PROFILER TEST", -1);
    SetSectionName(1, "TEST - Sample", 0);
    QorProfileTimer outer(*this);
    // The outer span includes the timers' own work, so section 0 shows the full cost of the pairs.
    // Both sections keep these counts until ResetResults.
    outer.Start(0);
    for (int i = 0; i < 1000000; ++i) {
        QorProfileTimer sample(*this);
        sample.Start(1);
        sample.Stop();
    }
    outer.Stop();
}

void QorProfiler::ResetResults() {
    for (int i = 0; i < kSectionCount; ++i) {
        // start_ is left alone, so a measurement running across the reset still adds its whole
        // span when it stops.
        if (sections_[i].IsNamed()) {
            sections_[i].runs_ = 0;
            sections_[i].total_ = 0;
        }
    }
}

// A named section is left out when its parent is itself, out of range, or not reachable from the
// top, for example because that parent has no name.
void QorProfiler::VisitTree(const std::function<void(int index, int depth)>& visit) const {
    // Children lists once, so the walk stays linear over 4096 sections.
    std::vector<std::vector<int>> children(kSectionCount);
    std::vector<int> top;
    for (int i = 0; i < kSectionCount; ++i) {
        const QorProfilerSection& section = sections_[i];
        if (!section.IsNamed())
            continue;
        if (section.parent_ == -1)
            top.push_back(i);
        else if (section.parent_ >= 0 && section.parent_ < kSectionCount && section.parent_ != i)
            children[static_cast<size_t>(section.parent_)].push_back(i);
    }
    // Depth first with an explicit stack; a parent chain that loops never reaches the top, so
    // every section is visited at most once.
    std::vector<std::pair<int, int>> stack;
    // Pushed in reverse because the stack hands back the last entry first: children 1 and 5 go in
    // as 5, 1 and are visited as 1, 5.
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        visit(index, depth);
        const std::vector<int>& under = children[static_cast<size_t>(index)];
        for (auto it = under.rbegin(); it != under.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
}

std::string QorProfiler::FormatResults() const {
    std::string text;
    VisitTree([&](int index, int depth) {
        const QorProfilerSection& section = sections_[index];
        char numbers[128];
        // The longest possible numbers take well under 128 characters, so the line is not cut; the
        // name, whose length is open, is appended separately.
        std::snprintf(numbers, sizeof numbers, "\t%d\t%lld\t%.8f\n", section.runs_,
                      static_cast<long long>(section.total_), TicksToSeconds(section.total_));
        text.append(static_cast<size_t>(depth) * 2, ' ');
        text += section.name_.ToStdString();
        text += numbers;
    });
    return text;
}

bool QorProfiler::SaveResults(const QorString& path) const {
    const std::string text = FormatResults();
    return QorWriteWholeFile(path.ToStdString(), text.data(), static_cast<int64_t>(text.size()));
}

void QorProfileTimer::Start(int index) {
    // Kept even when invalid, so that Stop looks up the same index and returns 0. The start time
    // lives in the section, so two overlapping timers on one section overwrite each other's start.
    index_ = index;
    if (QorProfilerSection* section = profiler_.GetSection(index))
        section->start_ = QorProfiler::Now();
}

uint32_t QorProfileTimer::Stop() {
    QorProfilerSection* section = profiler_.GetSection(index_);
    if (section == nullptr)
        return 0;
    section->runs_ += 1;
    section->stop_ = QorProfiler::Now();
    const int64_t ticks = section->stop_ - section->start_;
    section->total_ += ticks;
    // The returned value wraps after about 4.29 seconds; total_ has already received the full
    // 64-bit span.
    return static_cast<uint32_t>(ticks);
}
