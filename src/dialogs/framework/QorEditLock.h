#pragma once

#include "scene/QorStructGlobal.h"

// Holds the global edit lock while a parameter dialog is built: no dialog commits meanwhile. The
// lock is let go however the construction ends, and the keyboard focus goes back to the active
// view then. A lock taken while another holds it leaves it alone: a host that builds its pages
// keeps the one lock over all of them.
class QorEditLock {
public:
    QorEditLock() : global_(QorStructGlobal::Global()) {
        if (global_ != nullptr && global_->HasEditFocus())
            global_ = nullptr;
        if (global_ != nullptr)
            global_->SetEditFocus(true, true);
    }
    ~QorEditLock() {
        if (global_ != nullptr)
            global_->SetEditFocus(false, true);
    }
    QorEditLock(const QorEditLock&) = delete;
    QorEditLock& operator=(const QorEditLock&) = delete;

    // Whether some dialog is being built now.
    static bool IsHeld() {
        const QorStructGlobal* global = QorStructGlobal::Global();
        return global != nullptr && global->HasEditFocus();
    }

private:
    QorStructGlobal* global_;
};
