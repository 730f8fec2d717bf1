#pragma once

#include <cstdint>

// The words that open a window or dialog, with the caption the user knows it by and how it runs.
// Written once: the handler names a missing window by its caption, and the application's window
// registry keys its openers by the same ids.
namespace QorWindowWords {

enum class Kind : int32_t {
    kModal,          // created, run and destroyed within the word
    kSingleInstance, // one window at a time; a repeated word brings it forward
    kTool            // a scene tool's modal dialog
};

struct Entry {
    int32_t id;
    const char* word;
    const char* caption;
    Kind kind;
    // S: the word acts only when the script should execute; otherwise (T) it returns at once in
    // a test run.
    bool executeTest;
};

inline constexpr Entry kEntries[] = {
    {31, "recentcommands", "Undo/Redo Commands", Kind::kModal, true},
    {32, "setuppreferences", "Preferences", Kind::kModal, true},
    {33, "toolxform", "XForm Type-In Tool", Kind::kTool, true},
    {34, "toolarraycubic", "Cubic Array Tool", Kind::kTool, true},
    {35, "toolarraycircular", "Circular Array Tool", Kind::kTool, true},
    {36, "toolalign", "Align Tool", Kind::kTool, true},
    {37, "toolspacing", "Spacing Tool", Kind::kTool, true},
    {38, "toolmerge", "Merge Tool", Kind::kTool, true},
    {39, "toolboolean", "Boolean Tool", Kind::kTool, true},
    {48, "windowshader", "Shading Editor (Shaders/Materials/Textures)", Kind::kSingleInstance, false},
    {49, "windowanimation", "Animation Editor", Kind::kSingleInstance, false},
    {50, "windowoutliner", "Outliner", Kind::kModal, false},
    {51, "windowscript", "Script Editor", Kind::kModal, false},
    {53, "setupenviorment", "Enviorment Setup", Kind::kSingleInstance, false},
    {56, "about", "About Vantor", Kind::kModal, false},
    {58, "debugnodes", "DEBUG - Nodes & Resources Viewer", Kind::kModal, false},
    {59, "debugevents", "DEBUG - Event Viewer", Kind::kModal, false},
    {60, "debugscript", "DEBUG - Script History", Kind::kModal, false},
    {61, "debugprofiler", "DEBUG - Profiler", Kind::kModal, false},
};

// Null for an id without a window.
inline const Entry* Find(int32_t id) {
    for (const Entry& entry : kEntries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

} // namespace QorWindowWords
