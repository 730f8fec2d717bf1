#include "core/QorCancel.h"

#include <atomic>

namespace {

std::atomic<bool> cancelRequested{false};

} // namespace

namespace QorCancel {

void Set() {
    cancelRequested.store(true);
}

void Clear() {
    cancelRequested.store(false);
}

bool IsCancelRequested() {
    return cancelRequested.load();
}

} // namespace QorCancel
