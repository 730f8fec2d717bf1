/*
 * Routes each key press and release to a dialog's client or to the shortcut table, and answers
 * whether the key is consumed. A press is logged and posted as status text, then passes through
 * fixed stages: Escape, the focused text field, the dialog's client, and last the shortcut lookup,
 * whose command line the script manager runs. Clients are matched to dialogs by window handle.
 * Manager and client point at each other, so whichever is destroyed first clears the link.
 */
#include "command/QorKeyboardManager.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorKeyNames.h"
#include "command/QorKeyState.h"
#include "command/QorScriptManager.h"
#include "core/QorMessageManager.h"

namespace {

constexpr int32_t kStatusKeyReport = 2;

// Shift and Ctrl are never reported as consumed, whatever a client answers, so the window system
// still routes them.
bool IsShiftOrCtrl(int32_t code) {
    return code == QorKeyboardManager::kShift || code == QorKeyboardManager::kCtrl;
}

QorString NameOf(const QorKeyboardClient& client) {
    QorString name;
    client.GetClientName(name);
    return name;
}

} // namespace

// The derived part is already gone here and GetClientName is pure virtual, so this calls Unlink,
// which asks for no name, rather than RemoveClient.
QorKeyboardClient::~QorKeyboardClient() {
    if (manager_ != nullptr)
        manager_->Unlink(this);
}

QorKeyboardManager::QorKeyboardManager(QorMessageManager* bus, QorKeyState* keyState, const QorCommandTable* commands,
                                       QorScriptManager* scripts)
    : log_(QorString("Keyboard.log")), bus_(bus), keyState_(keyState), commands_(commands), scripts_(scripts) {
    log_.Write(0, "***** KEYBOARD LOG *****");
    log_.NewLine();
}

QorKeyboardManager::~QorKeyboardManager() {
    // A client may outlive the manager; with its link cleared, its destructor does not call into a
    // destroyed one.
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        clients_.GetAt(i)->manager_ = nullptr;
    clients_.RemoveAll(false);
    log_.Write(0, "STOPPING LOG");
    log_.NewLine();
    log_.Close();
}

void QorKeyboardManager::AddClient(QorKeyboardClient* client) {
    if (client == nullptr)
        return;
    // A client holds a single manager link, so the old manager must drop it first; otherwise its
    // destructor could leave only one of the two lists.
    if (client->manager_ != nullptr && client->manager_ != this)
        client->manager_->RemoveClient(client);
    client->manager_ = this;
    clients_.Append(client);
    log_.Write(0, QorString("ADDING NEW CLIENT: ") + NameOf(*client));
    log_.NewLine();
}

void QorKeyboardManager::RemoveClient(QorKeyboardClient* client) {
    if (client == nullptr)
        return;
    // The name is read while the client is still whole, which Unlink cannot rely on.
    log_.Write(0, QorString("REMOVING CLIENT: ") + NameOf(*client));
    log_.NewLine();
    Unlink(client);
}

void QorKeyboardManager::Unlink(QorKeyboardClient* client) {
    clients_.Remove(client, false);
    if (client->manager_ == this)
        client->manager_ = nullptr;
}

// Null means that the dialog is not a registered client; the callers then leave the key to the
// window system or, for a chord a text field gives up, try the shortcuts.
QorKeyboardClient* QorKeyboardManager::FindClient(const QorKeyDialog& dialog) const {
    for (int32_t i = 0; i < clients_.GetCount(); ++i) {
        QorKeyboardClient* client = clients_.GetAt(i);
        if (client->GetWindowHandle() == dialog.handle)
            return client;
    }
    return nullptr;
}

bool QorKeyboardManager::KeyDown(const QorKeyDialog* dialog, int32_t code) {
    QorString entry("Key: ");
    entry.Append(QorString(code));
    entry.Append(QorString(" - "));
    const QorKeyNames names;
    entry.Append(names.GetKeyName(names.VirtualKeyToKeyIndex(code)));
    if (dialog != nullptr) {
        entry.Append(QorString(" Dialog: "));
        entry.Append(dialog->className);
    }
    log_.Write(0, entry);
    log_.NewLine();

    if (bus_ != nullptr)
        bus_->PostStatusText(QorString(code), kStatusKeyReport);

    // This comes before the text field and client stages, so Escape raises the cancel flag
    // wherever the focus is.
    if (code == kEscape) {
        if (keyState_ != nullptr)
            keyState_->SetCancelFlag();
        // A dialog or a top-level panel closes on the press itself; views and the frame have no
        // other use for it.
        return dialog == nullptr;
    }

    if (keyState_ != nullptr && keyState_->IsFocusInTextField()) {
        if (keyState_->FieldKeepsKey(code))
            return false;
        // Any other chord is a shortcut, as from a view, unless the field's dialog takes its keys
        // itself.
        if (dialog != nullptr && FindClient(*dialog) == nullptr)
            dialog = nullptr;
    }

    if (dialog != nullptr) {
        QorKeyboardClient* client = FindClient(*dialog);
        if (client == nullptr)
            return false;
        // Named before the call: a client may close, and so destroy, its dialog on a key.
        QorString logged = NameOf(*client);
        const bool taken = client->ProcessKeyDown(code);
        logged.Append(QorString(taken ? " took the key" : " left the key"));
        log_.Write(0, logged);
        log_.NewLine();
        return IsShiftOrCtrl(code) ? false : taken;
    }

    if (commands_ != nullptr) {
        uint8_t ctrl = 0;
        uint8_t alt = 0;
        uint8_t shift = 0;
        if (keyState_ != nullptr) {
            ctrl = keyState_->IsCtrlDown() ? 1 : 0;
            alt = keyState_->IsAltDown() ? 1 : 0;
            shift = keyState_->IsShiftDown() ? 1 : 0;
        }
        // Either side's modifier counts, passed as 0 or 1: Ctrl+S looks up code 83 with ctrl 1,
        // alt 0 and shift 0.
        const QorCommand* entry = commands_->FindByKey(QorCommand::kScopeMainWindow, code, ctrl, alt, shift);
        if (entry != nullptr && scripts_ != nullptr) {
            // A copy: the command may change the table it came from.
            const QorString line = entry->GetScript();
            log_.Write(0, QorString("Executing command: ") + line);
            log_.NewLine();
            scripts_->Execute(line);
        }
    }
    // The key counts as consumed even when no shortcut matched it.
    return !IsShiftOrCtrl(code);
}

// A release runs no shortcut and raises no cancel flag; inside a dialog only a registered client
// can consume it.
bool QorKeyboardManager::KeyUp(const QorKeyDialog* dialog, int32_t code) {
    if (dialog == nullptr)
        return !IsShiftOrCtrl(code);
    QorKeyboardClient* client = FindClient(*dialog);
    if (client == nullptr)
        return false;
    const QorString name = NameOf(*client);
    const bool taken = client->ProcessKeyUp(code);
    if (taken) {
        log_.Write(0, name);
        log_.NewLine();
    }
    return IsShiftOrCtrl(code) ? false : taken;
}
