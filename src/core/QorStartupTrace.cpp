/*
 * Keeps one process-wide hook in an atomic and passes each note to it when one is set.
 */
#include "core/QorStartupTrace.h"

#include <atomic>

namespace {
std::atomic<QorStartupTrace::Hook> installedHook{nullptr};
}

void QorStartupTrace::SetHook(Hook hook) {
    installedHook.store(hook);
}

void QorStartupTrace::Note(const char* object, bool constructed) {
    if (Hook hook = installedHook.load())
        hook(object, constructed);
}
