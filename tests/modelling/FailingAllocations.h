#pragma once

// The arm of the allocation failure sweeps of this test program: the program's operator new,
// replaced in EditorAllocationFailureTest.cpp for the whole program, counts the allocations of what
// runs while armed and fails the fail-at-th, on the armed thread only.

#include "commands/CommandsTestSupport.h"
#include "core/QorMessageIds.h"
#include "platform/QorMemoryRoom.h"
#include "support/FailingAllocationArm.h"

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <cstdint>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VANTOR_FAIL_ALLOCATIONS 1
#endif

namespace editor_allocation_failure {

using failing_allocations::Armed;
using failing_allocations::gArmed;
using failing_allocations::gCount;
using failing_allocations::gFailAt;

// Whether the status line was given the memory text.
inline bool Told(const commands_test::Listener& listener) {
    return std::any_of(listener.messages.begin(), listener.messages.end(), [](const auto& m) {
        return m.id == QOR_MESSAGE_STATUS_INFO && m.text == QorMemoryRoom::kNoMemory;
    });
}

// A repaint is an event of its own, which the application refuses on its own (the view draws what it
// had): the window's repaints, which a click's or a key's delivery runs as the events are processed,
// run with no allocation failing.
class PaintsUnarmed : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (inside_ || !gArmed || (type != QEvent::UpdateRequest && type != QEvent::Paint && type != QEvent::Expose))
            return false;
        inside_ = true;
        gArmed = false;
        target->event(event);
        gArmed = true;
        inside_ = false;
        return true;
    }

private:
    bool inside_ = false;
};

} // namespace editor_allocation_failure
