#pragma once

#include <string>

// What the folder picker makes of the folder the user confirms, apart from any window, so that every
// answer can be checked headless. Questions and messages go through QorPrompt.
namespace QorFolderChoice {

constexpr const char* kInvalidFolder = "Invalid Folder";
constexpr const char* kCreateQuestion = "\n\nThis path does not exist. Do you want to create it?";
constexpr const char* kCreateFailed = "Could not create folder:\n";

// typed: the folder field's text; shown: the folder the picker shows, which an empty field stands for
// and a relative path starts from. True with the chosen folder, ending in "/"; false (a message was
// shown) when the picker must stay open. A doubled separator is refused; a missing folder is created
// with its parents when the user says Yes and taken as typed when No.
bool Resolve(const std::string& typed, const std::string& shown, std::string& chosen);

} // namespace QorFolderChoice
