/*
 * Stages a heap crash for tests by chaining timers: a repeating poll waits for the crash snapshot,
 * runs one script edit, then a single shot raises the fault.
 */
#include "app/QorTestTrigger.h"

#include "command/QorScriptManager.h"
#include "core/QorCrashFiles.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"
#include "platform/QorHeapLockedFault.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdlib>

namespace QorTestTrigger {

void ArmFromEnvironment(QorProgramRun::Options& options) {
    const char* value = std::getenv(kHeapCrash);
    if (value == nullptr || *value == '\0')
        return;
    // Text with no leading number gives 0: no added delay after the edit.
    const int delayMs = std::atoi(value);
    options.started = [delayMs](CCorvaneApp&, QorEngine& engine) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, delayMs, &engine] {
            if (QorCrashFiles::SnapshotRunning() || !QorCrashFiles::SnapshotIsCurrent())
                return;
            // Stopped first, so an event loop turned by the script cannot run the edit twice.
            poll->stop();
            engine.GetGlobal().GetScriptManager().Execute(QorString(kEdit));
            QTimer::singleShot(delayMs, [] { QorHeapLockedFault::Raise(SIGSEGV); });
        });
        poll->start();
    };
}

} // namespace QorTestTrigger
