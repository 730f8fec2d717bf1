/*
 * Keeps one process-wide pointer to the dialog factory; Install swaps it and returns the earlier
 * one for restoring.
 */
#include "commands/QorInterchangeDialogs.h"

namespace {
QorInterchangeDialogs* installed = nullptr;
}

QorInterchangeDialogs* QorInterchangeDialogs::Install(QorInterchangeDialogs* dialogs) {
    QorInterchangeDialogs* previous = installed;
    installed = dialogs;
    return previous;
}

QorInterchangeDialogs* QorInterchangeDialogs::Installed() {
    return installed;
}
