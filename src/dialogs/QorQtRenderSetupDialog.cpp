/*
 * Builds a new setup dialog for each run and destroys it afterwards.
 */
#include "dialogs/QorQtRenderSetupDialog.h"

#include "dialogs/CQorEditRenderSetup.h"
#include "ui/QorModalRunner.h"

void QorQtRenderSetupDialog::Run() {
    CQorEditRenderSetup dialog(global_, parent_);
    QorModalRunner::Run(dialog);
}
