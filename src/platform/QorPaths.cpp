/*
 * Works out the data, configuration and state folders from environment variables anew on each
 * call, keeping nothing in between. The folder functions share one lookup that only builds a
 * string, so a returned path may not exist until EnsureFolder has made it.
 */
#include "platform/QorPaths.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr) ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return "/tmp";
}

// XDG rules: an unset or relative variable falls back to the default below the home folder.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    // Used as it stands, with no subfolder added, so the data, configuration and state folders are
    // then one and the same.
    if (std::string home = Env("VANTOR_HOME"); !home.empty())
        return home;
    std::string base = Env(variable);
    if (base.empty() || base[0] != '/')
        base = HomeFolder() + "/" + fallbackBelowHome;
    return base + "/vantor";
}

} // namespace

namespace QorPaths {

std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string StateFolder() { return XdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string ConfigFilePath() { return ConfigFolder() + "/Vantor.config"; }

bool EnsureFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // This check alone decides the result: a folder that was already there gives true, a plain
    // file under that name false.
    return std::filesystem::is_directory(path, ec);
}

} // namespace QorPaths
