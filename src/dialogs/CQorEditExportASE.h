#pragma once

#include "commands/QorExportASEDialogModel.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QorGlobal;

// The ASE exporter dialog: the writer's ten options, its precision and NURBS subdivisions with
// their steps, the counters of the last export and its "Export Information". The controls carry
// their ids in the "controlId" property.
class CQorEditExportASE : public QDialog {
public:
    explicit CQorEditExportASE(QorGlobal& global, QWidget* parent = nullptr);

    QorExportASEDialogModel& GetModel() { return model_; }

    void OnOptionChanged();
    void OnExport();
    // Called by the writer before each node it writes.
    void RefreshInformation();

private:
    void Build();
    void FillControls();
    void ReadControls();
    void ShowInformation();

    QorGlobal& global_;
    QorExportASEDialogModel model_;
    std::vector<QCheckBox*> options_;
    QLineEdit* precision_ = nullptr;
    QLineEdit* subdivisions_ = nullptr;
    std::vector<QLineEdit*> counters_;
    QPlainTextEdit* information_ = nullptr;
    std::vector<QPushButton*> buttons_;
};
