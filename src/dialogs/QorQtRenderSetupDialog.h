#pragma once

#include "commands/QorRenderSetupDialog.h"

class QWidget;
class QorGlobal;

// The interface's render setup dialog, built and run modally for "setuprender".
class QorQtRenderSetupDialog : public QorRenderSetupDialog {
public:
    explicit QorQtRenderSetupDialog(QorGlobal& global, QWidget* parent = nullptr) : global_(global), parent_(parent) {}

    void Run() override;

private:
    QorGlobal& global_;
    QWidget* parent_;
};
