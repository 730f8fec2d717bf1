#include "ui/QorScriptDeferral.h"

#include "command/QorScript.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <utility>

void QorScriptDeferral::Run(int32_t key, std::function<void()> work) {
    // A turn of the event loop inside a script (a prompt) runs what was kept, and what it asks anew.
    const auto same = [key](const Work& kept) { return kept.key == key; };
    if (running_ || QorScript::GetRunDepth() == 0 || owner_ == nullptr) {
        // Done now, a kept one of the kind has nothing left to do.
        if (!running_)
            pending_.erase(std::remove_if(pending_.begin(), pending_.end(), same), pending_.end());
        work();
        return;
    }
    if (std::any_of(pending_.begin(), pending_.end(), same))
        return;
    if (pending_.empty())
        QMetaObject::invokeMethod(
            owner_, [this] { RunPending(); }, Qt::QueuedConnection);
    pending_.push_back({key, std::move(work)});
}

void QorScriptDeferral::RunPending() {
    std::vector<Work> works;
    works.swap(pending_);
    running_ = true;
    for (Work& kept : works)
        kept.work();
    running_ = false;
}
