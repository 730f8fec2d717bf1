#pragma once

#include "core/QorString.h"

#include <string>
#include <vector>

// Why an image texture has no pixels, told to the user: the status bar (as an error) and the event
// log name the file and say whether it is missing, no readable image or too large for the memory
// left. The word that loaded it
// still succeeds, so that a scene whose image file is gone still opens.
namespace QorImageLoadFailure {

// The first of the paths that names an existing regular file, or "" when none does.
std::string FindExisting(const std::vector<std::string>& candidates);

// "The image file "<name>" could not be read: the file is missing." when nothing was found, or
// "...: it is not a readable image." with the path of the file that was found.
QorString Describe(const QorString& fileName, const std::string& found);

// "The image file "<path>" could not be read: There is not enough memory to complete the
// operation." for a picture whose stated size does not fit in the memory the process can get.
QorString DescribeNoMemory(const std::string& path);

// Describe's text posted to the status bar and an event-log line from sender; an empty name (a
// texture that never had a file) says nothing.
void Report(const char* sender, const QorString& fileName, const std::vector<std::string>& candidates);

// DescribeNoMemory's text posted the same way, for the file that was refused.
void ReportNoMemory(const char* sender, const std::string& path);

} // namespace QorImageLoadFailure
