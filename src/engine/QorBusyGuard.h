#pragma once

#include "engine/QorGlobal.h"

// Holds the engine's busy word in a state for the guard's life, so every way out of a paint or a
// render step gives it back. Without an engine it does nothing.
class QorBusyGuard {
public:
    QorBusyGuard(QorGlobal* global, int32_t state) : global_(global) {
        if (global_ != nullptr)
            global_->WaitAndSetBusyState(state);
    }
    QorBusyGuard(const QorBusyGuard&) = delete;
    QorBusyGuard& operator=(const QorBusyGuard&) = delete;
    ~QorBusyGuard() {
        if (global_ != nullptr)
            global_->SetBusyState(QorGlobal::kBusyFree);
    }

private:
    QorGlobal* global_;
};
