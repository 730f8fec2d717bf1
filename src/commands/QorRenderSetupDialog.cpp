#include "commands/QorRenderSetupDialog.h"

namespace {
QorRenderSetupDialog* installed = nullptr;
}

QorRenderSetupDialog* QorRenderSetupDialog::Install(QorRenderSetupDialog* dialog) {
    QorRenderSetupDialog* previous = installed;
    installed = dialog;
    return previous;
}

QorRenderSetupDialog* QorRenderSetupDialog::Installed() {
    return installed;
}
