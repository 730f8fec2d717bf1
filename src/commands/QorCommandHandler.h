#pragma once

#include "command/QorScriptDispatch.h"
#include "core/QorString.h"

#include <cstdint>

class QorCommandWindow;
class QorGlobal;
class QorScriptContext;

// The rules every word handler shares: options read until the end of the line, confirmations,
// the main window and the bus messages, which go out under the interpreter's name
// ("QorScriptProcessor"). A handler answers 0 for a word outside its range without reading a
// token, 1 when done (or, in a test run, when it would be) and -1 after storing an error text.
class QorCommandHandler : public QorScriptCommandHandler {
public:
    // The options a command may accept, as bits.
    enum Option : uint32_t { kOptionConfirm = 1, kOptionDialog = 2, kOptionFile = 4 };
    struct Options {
        bool confirm = false;
        bool dialog = false;
        // The name after the last "-file"; empty when none was given.
        QorString file;
    };
    static constexpr const char* kUnknownParameter = "Unknown parameter.";
    static constexpr const char* kFilenameMissing = "Filename missing.";

    explicit QorCommandHandler(QorGlobal& global) : global_(global) {}

    // Not owned; null removes it.
    void SetWindow(QorCommandWindow* window) { window_ = window; }
    QorCommandWindow* GetWindow() const { return window_; }

protected:
    // Reads options until the end of the line, in any order and case, repeats allowed, a later
    // "-file" replacing an earlier one. False after "Unknown parameter." or "Filename missing.".
    static bool ReadOptions(QorScriptContext& context, uint32_t accepted, Options& options);
    // Yes/No with the exclamation icon; true for Yes.
    static bool Confirm(const char* text);
    // Sent as the interpreter; nothing when the engine has none.
    void Send(int32_t id, int32_t param, intptr_t data) const;
    void SetTitle(const QorString& title) const;
    // Sets or clears the disabled flag of the main menu tree's item and tells the window.
    void EnableMenuItem(int32_t commandId, bool enabled) const;

    QorGlobal& global_;
    QorCommandWindow* window_ = nullptr;
};
