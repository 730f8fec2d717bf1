#pragma once

#include "commands/QorInterchangeDialogs.h"

class QWidget;
class QorGlobal;

// The interface's import and export option dialogs, built and run modally for the word handlers.
class QorQtInterchangeDialogs : public QorInterchangeDialogs {
public:
    explicit QorQtInterchangeDialogs(QorGlobal& global, QWidget* parent = nullptr) : global_(global), parent_(parent) {}

    void RunImportDialog(int32_t word) override;
    void RunExportASEDialog() override;
    void RunExportPOVDialog() override;

private:
    QorGlobal& global_;
    QWidget* parent_;
};
