#pragma once

#include "commands/QorExportPOVDialogModel.h"
#include "interchange/pov/QorPOVExporter.h"
#include "textures/QorPicture.h"

#include <QDialog>
#include <QProcess>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QorGlobal;

// The POV-Ray export dialog: every export setting on the dialog and its four pages, the export
// into the output folder, and the preview, which exports one frame into the temporary folder,
// starts POV-Ray there with an argument vector (no shell), and when it ends shows its messages,
// exit status and image. The controls carry their ids in the "controlId" property.
class CQorEditExportPOV : public QDialog, public QorPOVExportProgress {
public:
    explicit CQorEditExportPOV(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditExportPOV() override;

    QorExportPOVDialogModel& GetModel() { return model_; }
    bool IsRendering() const { return process_ != nullptr; }
    const QorPicture& GetPreviewImage() const { return image_; }

    void SetProgress(int position) override;
    void SetStatus(const QorString& text) override;
    void AppendLog(const QString& text);

    void OnExport();
    void OnPreview();
    void OnSaveImageAs();
    void StopRender();

    // Values of the controls into the settings, and back.
    void ReadControls();
    void FillControls();

private:
    using Bound = std::pair<QWidget*, const QorPOVBinding*>;

    void Build();
    QWidget* BuildMainPage();
    QWidget* BuildGlobalPage();
    QWidget* BuildBoundPage(QorExportPOVDialogModel::Page page, int32_t id);
    // The edits and check boxes of a binding table into the layout; each change runs changed.
    void AddBound(QorExportPOVDialogModel::Page page, QFormLayout* form, void (CQorEditExportPOV::*changed)());
    void OnDialogChanged();
    void OnMainChanged();
    void OnPageChanged();
    void OnRenderFinished(int exitCode, QProcess::ExitStatus status);
    void ShowImage();
    void SetBusy(bool busy);

    QorExportPOVDialogModel model_;
    std::vector<Bound> bound_;
    QLineEdit* folder_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QLineEdit* namePreview_ = nullptr;
    QLineEdit* executable_ = nullptr;
    QComboBox* textures_ = nullptr;
    QComboBox* tessellation_ = nullptr;
    QComboBox* camera_ = nullptr;
    QComboBox* preset_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* rays_ = nullptr;
    QComboBox* quality_ = nullptr;
    QComboBox* characterSet_ = nullptr;
    QComboBox* noise_ = nullptr;
    std::vector<std::pair<QPushButton*, QorColor QorPOVExportSettings::*>> swatches_;
    QTabWidget* tabs_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* status_ = nullptr;
    QLabel* preview_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    std::vector<QPushButton*> buttons_;
    QProcess* process_ = nullptr;
    QorPicture image_;
};
