#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the interface runs through here, so tests can answer a dialog without a modal loop:
// an installed handler receives the dialog, drives it and returns its result.
class QorModalRunner {
public:
    // QDialog::Accepted or QDialog::Rejected (or a result a dialog sets with done()).
    using Handler = std::function<int(QDialog&)>;

    // Runs the dialog modally: exec() when no handler is installed, else the handler.
    static int Run(QDialog& dialog);

    // Installs a handler for the scope's lifetime and puts the previous one back after it.
    class ScopedHandler {
    public:
        explicit ScopedHandler(Handler handler);
        ~ScopedHandler();
        ScopedHandler(const ScopedHandler&) = delete;
        ScopedHandler& operator=(const ScopedHandler&) = delete;

    private:
        Handler previous_;
    };

    static bool HasHandler();

    // Called with true as a modal run begins and with false when it has ended: the window lets its
    // views repaint while a dialog runs inside a handler that holds them. Null removes it.
    static void SetRunScope(std::function<void(bool)> scope);
};
