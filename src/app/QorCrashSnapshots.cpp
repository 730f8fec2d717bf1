#include "app/QorCrashSnapshots.h"

#include "command/QorScriptManager.h"
#include "core/QorCrashFiles.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "engine/QorGlobal.h"

#include <algorithm>

QorCrashSnapshots::QorCrashSnapshots(QorGlobal& global) : global_(global) {
    QorCrashFiles::SetChangeStamp([this] { return Stamp(); });
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!sinceLast_.isValid() || sinceLast_.elapsed() >= spacingMs_)
            Update();
    });
    timer_.start();
}

QorCrashSnapshots::~QorCrashSnapshots() {
    QorCrashFiles::SetChangeStamp({});
    // Closing does not wait for a copy of a scene that is going away.
    QorCrashFiles::CancelSnapshot();
}

int64_t QorCrashSnapshots::Stamp() const {
    // Every edit is a command, a bus message or an undo step; each moves one of these. All are read
    // without a lock: the crash files' child reads them too.
    QorHistoryManager& history = global_.GetHistory();
    return (int64_t{global_.GetEventLog().GetNextId()} << 32) ^
           (int64_t{global_.GetScriptManager().GetHistoryCount()} << 16) ^ history.GetUndoCount() ^
           (int64_t{history.GetRedoCount()} << 8);
}

bool QorCrashSnapshots::Update() {
    const int64_t stamp = Stamp();
    if (stamp == stamp_ || QorCrashFiles::SnapshotRunning())
        return false;
    QElapsedTimer took;
    took.start();
    if (!QorCrashFiles::StartSnapshot())
        return false;
    lastStartNs_ = took.nsecsElapsed();
    stamp_ = stamp;
    spacingMs_ = std::max<int64_t>(kPollMs, lastStartNs_ / 1000000 * kTimeShare);
    sinceLast_.start();
    return true;
}
