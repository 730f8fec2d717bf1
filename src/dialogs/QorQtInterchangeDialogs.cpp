/*
 * Opens the import and export dialogs, each built anew on the stack for one modal run and
 * destroyed when the call returns.
 */
#include "dialogs/QorQtInterchangeDialogs.h"

#include "commands/QorImportDialogModel.h"
#include "dialogs/CQorEditExportASE.h"
#include "dialogs/CQorEditExportPOV.h"
#include "dialogs/CQorEditImport.h"
#include "ui/QorModalRunner.h"

void QorQtInterchangeDialogs::RunImportDialog(int32_t word) {
    // A word without an import layout opens nothing, so CQorEditImport is built only for words the
    // layout table knows.
    if (QorImportDialogLayout::Find(word) == nullptr)
        return;
    CQorEditImport dialog(global_, word, parent_);
    QorModalRunner::Run(dialog);
}

void QorQtInterchangeDialogs::RunExportASEDialog() {
    CQorEditExportASE dialog(global_, parent_);
    QorModalRunner::Run(dialog);
}

void QorQtInterchangeDialogs::RunExportPOVDialog() {
    CQorEditExportPOV dialog(global_, parent_);
    QorModalRunner::Run(dialog);
}
