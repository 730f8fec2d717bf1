/*
 * Tracks which controls exist in one mutex-guarded set of addresses, shared by the whole process.
 * The constructor enters the address and the destructor takes it out. IsAlive only looks the
 * pointer up and never follows it, so it can be asked about a control already destroyed; null is
 * never entered and gives false.
 */
#include "core/QorControlExchange.h"

#include <mutex>
#include <unordered_set>

namespace {

struct LiveControls {
    std::mutex mutex;
    std::unordered_set<const QorParameterControl*> controls;
};

// Never destroyed: controls may still go after the statics at exit.
LiveControls& Live() {
    // Created at the first call; C++ initialises a local static once even when several threads
    // arrive together.
    static auto* live = new LiveControls;
    return *live;
}

} // namespace

QorParameterControl::QorParameterControl() {
    LiveControls& live = Live();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.controls.insert(this);
}

QorParameterControl::~QorParameterControl() {
    LiveControls& live = Live();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.controls.erase(this);
}

bool QorParameterControl::IsAlive(const QorParameterControl* control) {
    LiveControls& live = Live();
    const std::lock_guard<std::mutex> lock(live.mutex);
    return live.controls.count(control) != 0;
}

void QorParameterControl::SetText(const QorString&) {}
void QorParameterControl::SetCheck(uint8_t) {}
void QorParameterControl::SetSteps(double, double) {}
void QorParameterControl::SetResetValue(double) {}
void QorParameterControl::SetController(QorController*) {}
void QorParameterControl::ControllerDestroyed(const QorController*) {}
void QorParameterControl::Redraw() {}

QorControlExchange::~QorControlExchange() = default;
