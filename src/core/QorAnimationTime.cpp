/*
 * Hands out the installed time source through an atomic pointer, or a built-in one while that is
 * null.
 */
#include "core/QorAnimationTime.h"

std::atomic<QorAnimationTime*> QorAnimationTime::installed_{nullptr};

QorAnimationTime::~QorAnimationTime() {
    QorAnimationTime* self = this;
    // Clears the pointer only if it still holds this object, leaving another source installed.
    installed_.compare_exchange_strong(self, nullptr);
}

QorAnimationTime& QorAnimationTime::Get() {
    static QorAnimationTime builtIn;
    QorAnimationTime* source = installed_.load();
    return source != nullptr ? *source : builtIn;
}

void QorAnimationTime::Install(QorAnimationTime* source) {
    installed_.store(source);
}
