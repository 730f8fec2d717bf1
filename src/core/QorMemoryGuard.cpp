#include "core/QorMemoryGuard.h"

#include "core/QorHistoryManager.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"
#include "platform/QorMemoryRoom.h"

#include <new>
#include <optional>
#include <utility>

namespace {

// Main thread only, as the history is.
bool gNotedSinceGesture = false;
std::function<QorMemoryGuard::Ids()> gReadIds;
std::function<void(const QorMemoryGuard::Ids&, bool)> gGiveBackIds;
std::function<void()> gForgetIds;

} // namespace

namespace QorMemoryGuard {

void BeginGesture() {
    gNotedSinceGesture = false;
}

bool NoteRanOut(QorMessageManager* bus) {
    if (gNotedSinceGesture)
        return false;
    gNotedSinceGesture = true;
    PostText(bus);
    return true;
}

void SetIdCounters(std::function<Ids()> read, std::function<void(const Ids&, bool whole)> giveBack,
                   std::function<void()> forget) {
    gReadIds = std::move(read);
    gGiveBackIds = std::move(giveBack);
    gForgetIds = std::move(forget);
}

void EndGestures() {
    if (gForgetIds)
        gForgetIds();
}

Mark MarkNow(const QorHistoryManager& history) {
    Mark mark;
    mark.sequence = history.Mark();
    if (gReadIds) {
        mark.ids = gReadIds();
        mark.counted = true;
    }
    return mark;
}

void Refuse(QorHistoryManager& history, const Mark& mark, QorMessageManager* bus, bool quiet) {
    // What could not be taken back stays on the undo list, where the user can still undo it.
    const bool whole = history.TakeBackSince(mark.sequence);
    if (mark.counted && gGiveBackIds) {
        try {
            gGiveBackIds(mark.ids, whole);
        } catch (const std::bad_alloc&) {
            // What could not be given back stays as the gesture left it.
        }
    }
    if (!quiet) {
        PostText(bus);
        gNotedSinceGesture = true;
    }
}

void PostText(QorMessageManager* bus) {
    if (bus == nullptr)
        bus = QorMessageManager::Global();
    if (bus == nullptr)
        return;
    try {
        bus->PostStatusText(QorString(QorMemoryRoom::kNoMemory), QorMessageManager::kStatusKindError);
    } catch (const std::bad_alloc&) {
        // Still no memory for the text itself: the refusal stands without it.
    }
}

bool Run(QorHistoryManager& history, const std::function<void()>& gesture, QorMessageManager* bus) {
    const Mark mark = MarkNow(history);
    // What each push of the gesture drops is held until it is done or taken back, as for a line.
    std::optional<QorHistoryManager::Hold> hold;
    try {
        hold.emplace(history);
        gesture();
        return true;
    } catch (const std::bad_alloc&) {
    }
    Refuse(history, mark, bus);
    return false;
}

} // namespace QorMemoryGuard
