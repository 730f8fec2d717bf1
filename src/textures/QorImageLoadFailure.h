#pragma once

#include "core/QorString.h"

#include <string>
#include <vector>

// Why an image texture has no pixels, told to the user: the status bar (as an error) and the event
// log name the file and say whether it is missing or no readable image. The word that loaded it
// still succeeds, so that a scene whose image file is gone still opens.
namespace QorImageLoadFailure {

// The first of the paths that names an existing regular file, or "" when none does.
std::string FindExisting(const std::vector<std::string>& candidates);

// "The image file "<name>" could not be read: the file is missing." when nothing was found, or
// "...: it is not a readable image." with the path of the file that was found.
QorString Describe(const QorString& fileName, const std::string& found);

// Describe's text posted to the status bar and an event-log line from sender; an empty name (a
// texture that never had a file) says nothing.
void Report(const char* sender, const QorString& fileName, const std::vector<std::string>& candidates);

} // namespace QorImageLoadFailure
