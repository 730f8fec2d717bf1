#pragma once

#include "commands/QorImportDialogModel.h"

#include <QDialog>

#include <cstdint>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QorGlobal;

// The importer dialog of one format: the file of the last "Load...", the scene choice, the
// format's option check boxes, the scale with its steps, the counters of the last run and its
// "Parsing Information". The controls carry their ids in the "controlId" property.
class CQorEditImport : public QDialog {
public:
    CQorEditImport(QorGlobal& global, int32_t word, QWidget* parent = nullptr);

    QorImportDialogModel& GetModel() { return model_; }

    // The button handlers.
    void OnLoad();
    void OnImport();
    void OnOptionChanged();
    void OnScaleDown();
    void OnScaleUp();

private:
    void Build();
    void FillControls();
    void ReadControls();
    void ShowMessages();
    // Buttons off while a reader runs, so no second run can start from a repaint.
    void SetBusy(bool busy);
    void SetProgress(double fraction);

    QorGlobal& global_;
    QorImportDialogModel model_;
    QLineEdit* fileName_ = nullptr;
    QRadioButton* reset_ = nullptr;
    QRadioButton* merge_ = nullptr;
    QLineEdit* scale_ = nullptr;
    std::vector<QCheckBox*> options_;
    std::vector<std::pair<QorImportDialogLayout::Counter, QLineEdit*>> counters_;
    QPlainTextEdit* information_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

// The six dialogs by the names the program knows them under.
class CQorEditImport3DS : public CQorEditImport {
public:
    explicit CQorEditImport3DS(QorGlobal& global, QWidget* parent = nullptr);
};
class CQorEditImportASE : public CQorEditImport {
public:
    explicit CQorEditImportASE(QorGlobal& global, QWidget* parent = nullptr);
};
class CQorEditImportWaveOBJ : public CQorEditImport {
public:
    explicit CQorEditImportWaveOBJ(QorGlobal& global, QWidget* parent = nullptr);
};
class CQorEditImportOBJ : public CQorEditImport {
public:
    explicit CQorEditImportOBJ(QorGlobal& global, QWidget* parent = nullptr);
};
class CQorEditImportSTL : public CQorEditImport {
public:
    explicit CQorEditImportSTL(QorGlobal& global, QWidget* parent = nullptr);
};
class CQorEditImportX : public CQorEditImport {
public:
    explicit CQorEditImportX(QorGlobal& global, QWidget* parent = nullptr);
};
