#include "core/QorProfiler.h"

#include "platform/QorClock.h"

int64_t QorProfiler::Now() {
    return QorClock::SteadyNanoseconds();
}

void QorProfilerSection::Start() {
    start_ = QorProfiler::Now();
}

void QorProfilerSection::Stop() {
    runs_ += 1;
    stop_ = QorProfiler::Now();
    total_ += stop_ - start_;
}

QorProfiler::QorProfiler() : sections_(new QorProfilerSection[kSectionCount]), frequency_(1000000000) {}

QorProfiler::~QorProfiler() = default;

void QorProfiler::SetSectionName(int index, const QorString& name, int parent) {
    QorProfilerSection* section = GetSection(index);
    if (section == nullptr)
        return;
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
    outer.Start(0);
    for (int i = 0; i < 1000000; ++i) {
        QorProfileTimer sample(*this);
        sample.Start(1);
        sample.Stop();
    }
    outer.Stop();
}

void QorProfiler::SaveReport(const QorString&) {}

void QorProfileTimer::Start(int index) {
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
    return static_cast<uint32_t>(ticks);
}
