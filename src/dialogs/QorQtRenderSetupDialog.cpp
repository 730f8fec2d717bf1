#include "dialogs/QorQtRenderSetupDialog.h"

#include "dialogs/CQorEditRenderSetup.h"

void QorQtRenderSetupDialog::Run() {
    CQorEditRenderSetup dialog(global_, parent_);
    dialog.exec();
}
