/*
 * Keeps one pointer, null at first, to the installed dialog; Install swaps it and hands back the
 * previous one.
 */
#include "commands/QorRenderSetupDialog.h"

namespace {
QorRenderSetupDialog* installedDialog = nullptr;
}

QorRenderSetupDialog* QorRenderSetupDialog::Install(QorRenderSetupDialog* dialog) {
    QorRenderSetupDialog* previous = installedDialog;
    installedDialog = dialog;
    return previous;
}

QorRenderSetupDialog* QorRenderSetupDialog::Installed() {
    return installedDialog;
}
