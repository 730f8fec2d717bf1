#include "core/QorMemoryGuard.h"

#include "core/QorHistoryManager.h"
#include "core/QorMessageManager.h"
#include "core/QorString.h"
#include "platform/QorMemoryRoom.h"

#include <new>

namespace {

// Main thread only, as the history is.
bool gNotedSinceGesture = false;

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

Mark MarkNow(const QorHistoryManager& history) {
    return Mark{history.GetNextSequence()};
}

void Refuse(QorHistoryManager& history, const Mark& mark, QorMessageManager* bus, bool quiet) {
    try {
        history.TakeBackFrom(mark.sequence);
    } catch (const std::bad_alloc&) {
        // What could not be undone stays on the undo list, where the user can still undo it.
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
    try {
        gesture();
        return true;
    } catch (const std::bad_alloc&) {
    }
    Refuse(history, mark, bus);
    return false;
}

} // namespace QorMemoryGuard
