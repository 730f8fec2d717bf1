#pragma once

#include <string>

// The C library's heap can back what it hands out with large pages, but it reads that setting from
// the environment only when a program starts. A program that wants it starts itself again with the
// setting, first thing in main.
namespace QorLargePageHeap {

// The name of the C library's setting, as it stands in GLIBC_TUNABLES.
inline constexpr const char* kSetting = "glibc.malloc.hugetlb=1";
// Set beside it by the restart, so the started program knows the setting is its own to remove.
inline constexpr const char* kMarker = "VANTOR_LARGE_PAGE_HEAP";

// Starts the program again (same process, same arguments) with the setting when the system offers
// large pages and neither the setting nor the user's own choice of it is there yet. In the started
// program it takes the setting and the marker out of the environment again, so that programs it
// starts run as the user set them. Returns whenever the program goes on as it is: already started
// again, nothing to gain, or the restart failed. Does nothing under the sanitizers, whose heap
// ignores the setting.
void Restart(char** argv);

// GLIBC_TUNABLES with the setting added (`current` may be null or empty).
std::string WithSetting(const char* current);
// GLIBC_TUNABLES with the entry WithSetting added taken out again ("" when nothing else was set).
std::string WithoutSetting(const std::string& value);
// Whether a GLIBC_TUNABLES value already chooses the heap's large pages, whatever the choice.
bool ChoosesLargePages(const char* value);

} // namespace QorLargePageHeap
