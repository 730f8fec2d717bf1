/*
 * Shows the ASE export options, passes edits to the dialog model and runs the export while
 * reporting its progress. Settings live in the model: ReadControls copies the controls into it and
 * FillControls copies it back, so after a change made in the model the controls must be filled
 * before they are read again. During an export the model calls back into RefreshInformation, which
 * shows new messages and counters.
 */
#include "dialogs/CQorEditExportASE.h"

#include "dialogs/framework/QorDialogControls.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorStructGlobal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <string>

namespace {

// Ties a read-only edit to the settings field it shows, through a pointer to member.
struct CounterRow {
    int32_t id;
    const char* label;
    int32_t QorExportASESettings::*field;
};

// Build creates the counter edits in this order and FillControls finds the field by the same
// index, so the rows can be reordered or extended here alone.
const CounterRow kCounters[] = {
    {2723, "Mesh Objects:", &QorExportASESettings::meshObjects},
    {1007, "Light Objects:", &QorExportASESettings::lights},
    {1851, "Camera Objects:", &QorExportASESettings::cameras},
    {2727, "Helper Objects:", &QorExportASESettings::helpers},
    {1852, "Materials:", &QorExportASESettings::materials},
    {2718, "Total Faces:", &QorExportASESettings::faces},
    {2719, "Total Vertices:", &QorExportASESettings::vertices},
};

} // namespace

// The callback given to the model uses widgets that do not exist until Build has run, so it must
// not be called while the model is being constructed. FillControls needs those widgets too and
// therefore comes last.
CQorEditExportASE::CQorEditExportASE(QorGlobal& global, QWidget* parent)
    : QDialog(parent), global_(global), model_(global, [this] { RefreshInformation(); }) {
    Build();
    FillControls();
}

void CQorEditExportASE::Build() {
    setWindowTitle(QStringLiteral("ASE Exporter"));
    setProperty("controlId", 402);
    // Widgets and nested layouts added below this layout end up owned by the dialog through Qt's
    // parent links; the pointers kept in the members own nothing.
    auto* main = new QVBoxLayout(this);

    auto* optionColumn = new QVBoxLayout;
    for (int i = 0; i < QorExportASEDialogModel::kCheckBoxes; ++i) {
        auto* box =
            dialog_controls::WithId(new QCheckBox(QString::fromUtf8(QorExportASEDialogModel::kCheckBoxTexts[i])),
                                    QorExportASEDialogModel::kCheckBoxIds[i]);
        // Qt emits clicked for a user's click but not for setChecked, so FillControls can set the
        // boxes without starting another option change.
        connect(box, &QCheckBox::clicked, this, [this] { OnOptionChanged(); });
        options_.push_back(box);
        optionColumn->addWidget(box);
    }
    main->addLayout(optionColumn);

    // A number edit with its two steps; the steps change the settings and run the option change.
    auto numberRow = [this, main](const char* label, int32_t editId, int32_t minusId, int32_t plusId,
                                  void (QorExportASEDialogModel::*step)(int)) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromUtf8(label)));
        auto* edit = dialog_controls::WithId(new QLineEdit, editId);
        auto* minus = dialog_controls::WithId(new QPushButton(QStringLiteral("-")), minusId);
        auto* plus = dialog_controls::WithId(new QPushButton(QStringLiteral("+")), plusId);
        row->addWidget(edit, 1);
        row->addWidget(minus);
        row->addWidget(plus);
        main->addLayout(row);
        // Emitted on Return or loss of focus and not by setText, so refilling the edit does not
        // come back here.
        connect(edit, &QLineEdit::editingFinished, this, [this] { OnOptionChanged(); });
        connect(minus, &QPushButton::clicked, this, [this, step] {
            (model_.*step)(-1);
            // The edit must show the stepped value before OnOptionChanged reads it. If precision
            // went from 4 to 5 while the text still said 4, the read would put 4 back.
            FillControls();
            OnOptionChanged();
        });
        connect(plus, &QPushButton::clicked, this, [this, step] {
            (model_.*step)(1);
            FillControls();
            OnOptionChanged();
        });
        // Collected so that OnExport can disable them together for the length of the run.
        buttons_.push_back(minus);
        buttons_.push_back(plus);
        return edit;
    };
    precision_ = numberRow("Precision Decimals", 2804, 1002, 2805, &QorExportASEDialogModel::StepPrecision);
    subdivisions_ = numberRow("NURBS Subdivisions", 1468, 1463, 1464, &QorExportASEDialogModel::StepSubdivisions);

    auto* counterForm = new QFormLayout;
    for (const CounterRow& row : kCounters) {
        auto* edit = dialog_controls::WithId(new QLineEdit, row.id);
        edit->setReadOnly(true);
        counterForm->addRow(QString::fromUtf8(row.label), edit);
        counters_.push_back(edit);
    }
    main->addLayout(counterForm);

    auto* infoGroup = new QGroupBox(QStringLiteral("Export Information"));
    auto* infoLayout = new QVBoxLayout(infoGroup);
    information_ = dialog_controls::WithId(new QPlainTextEdit, 1005);
    information_->setReadOnly(true);
    infoLayout->addWidget(information_);
    main->addWidget(infoGroup, 1);

    auto* buttonRow = new QHBoxLayout;
    auto* exportButton = dialog_controls::WithId(new QPushButton(QStringLiteral("Export!")), 1465);
    auto* done = dialog_controls::WithId(new QPushButton(QStringLiteral("Done")), 1);
    buttonRow->addStretch(1);
    buttonRow->addWidget(exportButton);
    buttonRow->addWidget(done);
    main->addLayout(buttonRow);
    buttons_.push_back(exportButton);
    buttons_.push_back(done);
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    // Nothing is gathered on closing, since option changes are applied to the model as they
    // happen.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

void CQorEditExportASE::FillControls() {
    for (int i = 0; i < QorExportASEDialogModel::kCheckBoxes; ++i)
        options_[static_cast<size_t>(i)]->setChecked(model_.GetFlag(i));
    const QorExportASESettings& settings = model_.GetSettings();
    precision_->setText(QString::number(settings.precision));
    subdivisions_->setText(QString::number(settings.nurbsSubdivisions));
    for (size_t i = 0; i < counters_.size(); ++i)
        counters_[i]->setText(QString::number(settings.*kCounters[i].field));
}

// Copies the option controls into the model's settings; the counters are output and are not read
// back.
void CQorEditExportASE::ReadControls() {
    for (int i = 0; i < QorExportASEDialogModel::kCheckBoxes; ++i)
        model_.SetFlag(i, options_[static_cast<size_t>(i)]->isChecked());
    QorExportASESettings& settings = model_.GetSettings();
    bool ok = false;
    // Text that is no number leaves the value as it was.
    const int precision = precision_->text().trimmed().toInt(&ok);
    // A failed toInt returns 0, which would replace the setting if ok were not checked. The second
    // call sets ok afresh, so a bad precision does not hold back a good subdivision count.
    if (ok)
        settings.precision = precision;
    const int subdivisions = subdivisions_->text().trimmed().toInt(&ok);
    if (ok)
        settings.nurbsSubdivisions = subdivisions;
}

// Refilling at the end shows what the model really holds: text such as "abc" gives way to the
// number that was kept, and any adjustment made by ApplyOptions becomes visible.
void CQorEditExportASE::OnOptionChanged() {
    ReadControls();
    model_.ApplyOptions();
    FillControls();
}

void CQorEditExportASE::ShowInformation() {
    // Appended: the lines of one export stay together until the next "Export!" empties the edit.
    for (const QorString& line : model_.TakeMessages())
        information_->appendPlainText(QString::fromStdString(line.ToStdString()));
    // Scrolls to the newest line, which would otherwise run out of view during a long export.
    information_->moveCursor(QTextCursor::End);
    information_->ensureCursorVisible();
}

void CQorEditExportASE::RefreshInformation() {
    ShowInformation();
    FillControls();
    // Painted at once, without a message loop, so no input reaches the dialog during the run.
    repaint();
}

// Runs one export from the file prompt to the final report. Messages still waiting are shown
// first, so that clearing the edit removes them instead of mixing them with the new run's lines.
// Statistics and text are reset before the prompt, so cancelling it does not bring the previous
// report back.
void CQorEditExportASE::OnExport() {
    ShowInformation();
    FillControls();
    repaint();
    model_.ResetStatistics();
    information_->clear();
    QorFileRequest request;
    // Without an editing state the request keeps its initial folder.
    if (const QorStructGlobal* editing = global_.GetEditingState())
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderModels).ToStdString();
    request.defaultExtension = QorExportASEDialogModel::kExtension;
    request.filter = QorExportASEDialogModel::kFilter;
    std::string path;
    if (QorPrompt::SaveFile(request, path)) {
        // Covers the step buttons, "Export!" and "Done", so none of them can start a second run or
        // close the dialog while the writer is working. They are enabled again as soon as Export
        // returns.
        for (QPushButton* button : buttons_)
            button->setEnabled(false);
        model_.Export(QorString(path.c_str()));
        for (QPushButton* button : buttons_)
            button->setEnabled(true);
    }
    // Picks up messages left after the writer's last refresh, and after a cancelled prompt brings
    // the counters in line with the reset statistics.
    ShowInformation();
    FillControls();
}
