#pragma once

#include <string>

// Where the program keeps its files on Linux. Paths we make use '/'.
namespace QorPaths {

// The data folder ("working folder" of the engine): $VANTOR_HOME, else $XDG_DATA_HOME/vantor,
// else ~/.local/share/vantor. The default folders ("Scenes", "Textures", ...) live there.
std::string DataFolder();

// Folder of the configuration file: $VANTOR_HOME, else $XDG_CONFIG_HOME/vantor, else ~/.config/vantor.
std::string ConfigFolder();

// Folder of the crash files: $VANTOR_HOME, else $XDG_STATE_HOME/vantor, else ~/.local/state/vantor.
std::string StateFolder();

// Full path of "Vantor.config".
std::string ConfigFilePath();

// Creates the folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::string& path);

} // namespace QorPaths
