#pragma once

#include "core/QorList.h"
#include "core/QorLogFile.h"
#include "core/QorString.h"

#include <cstdint>

class QorCommandTable;
class QorKeyState;
class QorKeyboardManager;
class QorMessageManager;
class QorScriptManager;

// A window of the interface, as the engine compares it: an opaque identity.
using QorWindowHandle = const void*;

// The dialog a key was typed in: the nearest enclosing dialog of the key's window.
struct QorKeyDialog {
    QorWindowHandle handle = nullptr;
    QorString className;
};

// A dialog that takes keys before the shortcuts do. A client leaves its keyboard manager when it
// is destroyed, so the manager never calls a dead one.
class QorKeyboardClient {
public:
    QorKeyboardClient() = default;
    QorKeyboardClient(const QorKeyboardClient&) = delete;
    QorKeyboardClient& operator=(const QorKeyboardClient&) = delete;
    virtual ~QorKeyboardClient();

    // True when the client consumed the key.
    virtual bool ProcessKeyDown(int32_t virtualKey) { return false; }
    virtual bool ProcessKeyUp(int32_t virtualKey) { return false; }
    virtual QorWindowHandle GetWindowHandle() const = 0;
    virtual void GetClientName(QorString& name) const = 0;

private:
    friend class QorKeyboardManager;
    QorKeyboardManager* manager_ = nullptr;
};

// Decides for every key-down and key-up of the application whether it is consumed before the
// window system routes it: Escape raises the cancel flag, a text field keeps what it types and
// its own editing chords, a dialog that is a keyboard client gets the keys typed in it, and
// outside every dialog (or from a field, for a chord the field leaves) the key is looked up as a
// main-window shortcut and its command line run.
class QorKeyboardManager {
public:
    static constexpr int32_t kShift = 16;
    static constexpr int32_t kCtrl = 17;
    static constexpr int32_t kEscape = 27;

    // Nothing is owned; each may be null (then: no status text, no cancel flag and every modifier
    // up, no shortcut lookup, no shortcut run) and set later by the engine's start-up.
    explicit QorKeyboardManager(QorMessageManager* bus = nullptr, QorKeyState* keyState = nullptr,
                                const QorCommandTable* commands = nullptr, QorScriptManager* scripts = nullptr);
    QorKeyboardManager(const QorKeyboardManager&) = delete;
    QorKeyboardManager& operator=(const QorKeyboardManager&) = delete;
    // Lets go of the clients without touching them otherwise.
    ~QorKeyboardManager();

    void SetBus(QorMessageManager* bus) { bus_ = bus; }
    void SetKeyState(QorKeyState* keyState) { keyState_ = keyState; }
    void SetCommandTable(const QorCommandTable* commands) { commands_ = commands; }
    void SetScriptManager(QorScriptManager* scripts) { scripts_ = scripts; }

    // Appends the client (not owned). A client registered with another manager leaves it first.
    void AddClient(QorKeyboardClient* client);
    // Unlinks every occurrence of the client without freeing it.
    void RemoveClient(QorKeyboardClient* client);
    int32_t GetClientCount() const { return clients_.GetCount(); }

    // True when the key is consumed. dialog is null outside every dialog.
    bool KeyDown(const QorKeyDialog* dialog, int32_t virtualKey);
    bool KeyUp(const QorKeyDialog* dialog, int32_t virtualKey);

private:
    friend class QorKeyboardClient;
    // The client's leaving from its destructor, when its name can no longer be asked.
    void Unlink(QorKeyboardClient* client);
    QorKeyboardClient* FindClient(const QorKeyDialog& dialog) const;

    QorList<QorKeyboardClient> clients_;
    QorLogFile log_;
    QorMessageManager* bus_ = nullptr;
    QorKeyState* keyState_ = nullptr;
    const QorCommandTable* commands_ = nullptr;
    QorScriptManager* scripts_ = nullptr;
};
