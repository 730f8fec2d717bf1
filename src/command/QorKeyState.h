#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// What the key handling asks of the window system. The interface installs its implementation over
// its own key-state table; tests install a scripted one. Codes are Windows virtual-key codes.
class QorKeyInput {
public:
    virtual ~QorKeyInput() = default;
    // Whether the key is held down now.
    virtual bool IsKeyDown(int32_t virtualKey) const = 0;
    // Whether the keyboard focus is in a plain text field, which takes its keys itself.
    virtual bool IsFocusInTextField() const = 0;
    // Asked while a text field has the focus: whether the key being pressed, with the modifiers
    // down now, stays with the field (what it types, its own editing chords) rather than run a
    // shortcut. A field that keeps every key, as here, leaves no shortcut to run from it.
    virtual bool FieldKeepsKey(int32_t virtualKey) const {
        (void)virtualKey;
        return true;
    }
};

// The state of the modifier keys and the cancel flag that Escape raises and long operations poll.
class QorKeyState {
public:
    static constexpr int32_t kLeftShift = 160;
    static constexpr int32_t kRightShift = 161;
    static constexpr int32_t kLeftCtrl = 162;
    static constexpr int32_t kRightCtrl = 163;
    static constexpr int32_t kLeftAlt = 164;
    static constexpr int32_t kRightAlt = 165;

    // Side arguments; any other value asks for either key.
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    static constexpr int kEither = 2;

    // Removes the queued key messages of the main thread; raises the cancel flag (SetCancelFlag)
    // when an Escape key-down is among them.
    using DrainFunction = std::function<void(QorKeyState&)>;

    QorKeyState() = default;
    QorKeyState(const QorKeyState&) = delete;
    QorKeyState& operator=(const QorKeyState&) = delete;

    // Not owned; null (the start) reads every key as up and no text field as focused.
    void SetInput(const QorKeyInput* input) { input_ = input; }
    const QorKeyInput* GetInput() const { return input_; }
    bool IsFocusInTextField() const { return input_ != nullptr && input_->IsFocusInTextField(); }
    bool FieldKeepsKey(int32_t virtualKey) const { return input_ == nullptr || input_->FieldKeepsKey(virtualKey); }

    // Each refreshes all modifier flags first.
    bool IsShiftDown(int side = kEither);
    bool IsAltDown(int side = kEither);
    bool IsCtrlDown(int side = kEither);
    // Reads left and right Shift, Ctrl and Alt; each either flag is the OR of its sides.
    void Refresh();

    // Installed by the application on the thread that owns the key queue; none drains nothing.
    void SetDrain(DrainFunction drain);
    // Drains the queued keys (only on the drain's own thread, and not again from inside the
    // drain), then answers the cancel flag. Any thread may poll.
    bool IsCancelRequested();
    // The engine's one cancel flag (QorCancel).
    void SetCancelFlag();
    // Long operations clear the flag before they start; nothing else does.
    void ClearCancelFlag();

private:
    const QorKeyInput* input_ = nullptr;
    DrainFunction drain_;
    std::thread::id drainThread_;
    bool draining_ = false;

    uint8_t shift_ = 0;
    uint8_t alt_ = 0;
    uint8_t ctrl_ = 0;
    uint8_t leftShift_ = 0;
    uint8_t leftAlt_ = 0;
    uint8_t leftCtrl_ = 0;
    uint8_t rightShift_ = 0;
    uint8_t rightAlt_ = 0;
    uint8_t rightCtrl_ = 0;
};
