#include "app/QorCrashSnapshots.h"

#include "command/QorScriptManager.h"
#include "core/QorCrashFiles.h"
#include "core/QorEventManager.h"
#include "core/QorHistoryManager.h"
#include "engine/QorGlobal.h"

#include <algorithm>

QorCrashSnapshots::QorCrashSnapshots(QorGlobal& global) : global_(global) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!sinceLast_.isValid() || sinceLast_.elapsed() >= spacingMs_)
            Update();
    });
    timer_.start();
}

int64_t QorCrashSnapshots::Stamp() const {
    // Every edit is a command, a bus message or an undo step; each moves one of these.
    QorHistoryManager& history = global_.GetHistory();
    return (int64_t{global_.GetEventLog().GetNextId()} << 32) ^
           (int64_t{global_.GetScriptManager().GetHistoryCount()} << 16) ^ history.GetUndoCount() ^
           (int64_t{history.GetRedoCount()} << 8);
}

bool QorCrashSnapshots::Update() {
    const int64_t stamp = Stamp();
    if (stamp == stamp_)
        return false;
    QElapsedTimer took;
    took.start();
    QorCrashFiles::TakeSnapshot();
    stamp_ = stamp;
    spacingMs_ = std::max<int64_t>(kPollMs, took.elapsed() * kTimeShare);
    sinceLast_.start();
    return true;
}
