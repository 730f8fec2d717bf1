/*
 * Prints prefixed diagnostic lines to stderr and keeps an atomic count, so concurrent callers lose
 * no increments.
 */
#include "raster/QorDrawingLog.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<int64_t> lineCount{0};
}

void QorDrawingLog::Line(const std::string& text) {
    ++lineCount;
    std::fprintf(stderr, "Vantor drawing: %s\n", text.c_str());
}

int64_t QorDrawingLog::GetLineCount() {
    return lineCount.load();
}
