/*
 * Works out why an image could not be loaded and tells the user through the status bar and the
 * event log. Report looks for the first candidate path that exists, and whether one was found
 * decides between the missing and the unreadable wording in both places. ReportNoMemory skips that
 * search, since its caller already knows the file. Both post through the global message manager
 * and do nothing when there is none.
 */
#include "textures/QorImageLoadFailure.h"

#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"
#include "platform/QorMemoryRoom.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kMissing = "the file is missing.";
constexpr const char* kUnreadable = "it is not a readable image.";

} // namespace

std::string QorImageLoadFailure::FindExisting(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        // With an error_code the check does not throw: a path that cannot be examined counts as
        // not found and the next is tried.
        std::error_code error;
        if (!path.empty() && std::filesystem::is_regular_file(path, error))
            return path;
    }
    return std::string();
}

QorString QorImageLoadFailure::Describe(const QorString& fileName, const std::string& found) {
    const QorString name = found.empty() ? fileName : QorString(found.c_str());
    return QorString("The image file \"") + name + "\" could not be read: " + (found.empty() ? kMissing : kUnreadable);
}

QorString QorImageLoadFailure::DescribeNoMemory(const std::string& path) {
    return QorString("The image file \"") + QorString(path.c_str()) +
           "\" could not be read: " + QorMemoryRoom::kNoMemory;
}

void QorImageLoadFailure::Report(const char* sender, const QorString& fileName,
                                 const std::vector<std::string>& candidates) {
    if (fileName.IsEmpty())
        return;
    const std::string found = FindExisting(candidates);
    QorMessageManager* bus = QorMessageManager::Global();
    if (bus == nullptr)
        return;
    // The event log is optional: without one the status text below is still posted.
    if (QorEventManager* log = bus->GetEventLog())
        log->AddEvent(QorEvent(QOR_EVENT_ERROR, 0, sender, found.empty() ? "Picture not found" : "Picture not readable",
                               found.empty() ? fileName : QorString(found.c_str())));
    bus->PostStatusText(Describe(fileName, found), QorMessageManager::kStatusKindError);
}

void QorImageLoadFailure::ReportNoMemory(const char* sender, const std::string& path) {
    QorMessageManager* bus = QorMessageManager::Global();
    if (bus == nullptr)
        return;
    if (QorEventManager* log = bus->GetEventLog())
        log->AddEvent(
            QorEvent(QOR_EVENT_ERROR, 0, sender, "Picture too large for the memory left", QorString(path.c_str())));
    bus->PostStatusText(DescribeNoMemory(path), QorMessageManager::kStatusKindError);
}
