/*
 * Builds one import form from a layout that the model supplies, so a format decides its title,
 * check boxes, counters and progress bar without a form of its own. Option changes go from the
 * controls to the model, are adjusted there and are shown again. Loading and importing run inside
 * the call and report through a callback given to the model, which repaints the dialog directly.
 * The classes at the end differ only in the command word they pass.
 */
#include "dialogs/CQorEditImport.h"

#include "commands/QorImportCommands.h"
#include "dialogs/framework/QorDialogControls.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorStructGlobal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Steps of the bar for a whole run. The fraction is cut to a whole step, so 0.25678 gives 256.
constexpr int kProgressRange = 1000;

QLineEdit* ReadOnlyEdit(int32_t id) {
    auto* edit = dialog_controls::WithId(new QLineEdit, id);
    edit->setReadOnly(true);
    return edit;
}

// Ten significant digits, without trailing zeros: 2.50 is shown as 2.5. The scale is read back
// from this text, so digits beyond the tenth do not survive a read.
QString ImportNumber(double value) {
    return QString::number(value, 'g', 10);
}

} // namespace

// The model keeps a callback to this dialog and calls it during a run. Build must come before
// FillControls, which uses the widgets it creates.
CQorEditImport::CQorEditImport(QorGlobal& global, int32_t word, QWidget* parent)
    : QDialog(parent), global_(global), model_(global, word, [this](double fraction) { SetProgress(fraction); }) {
    Build();
    FillControls();
}

void CQorEditImport::Build() {
    const QorImportDialogLayout& layout = model_.GetLayout();
    setWindowTitle(QString::fromUtf8(layout.title));
    setProperty("controlId", layout.dialogId);
    auto* main = new QVBoxLayout(this);

    auto* fileGroup = new QGroupBox(QStringLiteral("Filename"));
    auto* fileRow = new QHBoxLayout(fileGroup);
    fileName_ = ReadOnlyEdit(1310);
    auto* load = dialog_controls::WithId(new QPushButton(QStringLiteral("Load...")), 1002);
    fileRow->addWidget(fileName_, 1);
    fileRow->addWidget(load);
    main->addWidget(fileGroup);

    auto* sceneRow = new QHBoxLayout;
    reset_ = dialog_controls::WithId(new QRadioButton(QStringLiteral("Reset Scene")), 1880);
    merge_ = dialog_controls::WithId(new QRadioButton(QStringLiteral("Merge with Scene")), 1881);
    // The group makes the two choices exclusive, so checking one clears the other.
    auto* scene = new QButtonGroup(this);
    scene->addButton(reset_, QorImportDialogModel::kResetScene);
    scene->addButton(merge_, QorImportDialogModel::kMergeWithScene);
    sceneRow->addWidget(reset_);
    sceneRow->addWidget(merge_);
    main->addLayout(sceneRow);

    auto* optionColumn = new QVBoxLayout;
    // The position in options_ is the flag number used with GetFlag and SetFlag, so the boxes have
    // to stay in the order of the layout.
    for (const char* text : layout.checkBoxes) {
        auto* box = new QCheckBox(QString::fromUtf8(text));
        connect(box, &QCheckBox::clicked, this, [this] { OnOptionChanged(); });
        options_.push_back(box);
        optionColumn->addWidget(box);
    }
    main->addLayout(optionColumn);

    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel(QStringLiteral("Scalling Factor:")));
    scale_ = dialog_controls::WithId(new QLineEdit, 2015);
    auto* minus = dialog_controls::WithId(new QPushButton(QStringLiteral("-")), 1463);
    auto* plus = dialog_controls::WithId(new QPushButton(QStringLiteral("+")), 1464);
    scaleRow->addWidget(scale_, 1);
    scaleRow->addWidget(minus);
    scaleRow->addWidget(plus);
    main->addLayout(scaleRow);

    auto* counterForm = new QFormLayout;
    // The layout holds its counters as a bit mask, and a row is made for each set bit. A mask of 5
    // passes for bits 0 and 2 (values 1 and 4) and gives two rows.
    for (int bit = 0; bit < QorImportDialogLayout::kCounterKinds; ++bit) {
        const auto counter = static_cast<QorImportDialogLayout::Counter>(1u << bit);
        if ((layout.counters & counter) == 0)
            continue;
        QLineEdit* edit = ReadOnlyEdit(QorImportDialogLayout::CounterId(counter));
        counterForm->addRow(QString::fromUtf8(QorImportDialogLayout::CounterLabel(counter)), edit);
        counters_.emplace_back(counter, edit);
    }
    main->addLayout(counterForm);

    auto* infoGroup = new QGroupBox(QStringLiteral("Parsing Information"));
    auto* infoLayout = new QVBoxLayout(infoGroup);
    information_ = dialog_controls::WithId(new QPlainTextEdit, 1005);
    information_->setReadOnly(true);
    infoLayout->addWidget(information_);
    main->addWidget(infoGroup, 1);

    // Without a bar in the layout progress_ is left unset, which is why its users test it for
    // null.
    if (layout.progressBar) {
        auto* progressGroup = new QGroupBox(QStringLiteral("Progress"));
        auto* progressLayout = new QVBoxLayout(progressGroup);
        progress_ = dialog_controls::WithId(new QProgressBar, 1187);
        progress_->setRange(0, kProgressRange);
        progress_->setValue(0);
        progressLayout->addWidget(progress_);
        main->addWidget(progressGroup);
    }

    auto* buttonRow = new QHBoxLayout;
    auto* importButton = dialog_controls::WithId(new QPushButton(QStringLiteral("Import!")), 2722);
    // Enter in the scale field also presses this button. The field sends editingFinished first, so
    // the typed scale is in the model before the import starts.
    importButton->setDefault(true);
    auto* done = dialog_controls::WithId(new QPushButton(QStringLiteral("Done")), 1);
    buttonRow->addStretch(1);
    buttonRow->addWidget(importButton);
    buttonRow->addWidget(done);
    main->addLayout(buttonRow);

    // SetBusy disables these five during a run.
    buttons_ = {load, importButton, done, minus, plus};
    connect(load, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(importButton, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(minus, &QPushButton::clicked, this, [this] { OnScaleDown(); });
    connect(plus, &QPushButton::clicked, this, [this] { OnScaleUp(); });
    connect(reset_, &QRadioButton::clicked, this, [this] { OnOptionChanged(); });
    connect(merge_, &QRadioButton::clicked, this, [this] { OnOptionChanged(); });
    connect(scale_, &QLineEdit::editingFinished, this, [this] { OnOptionChanged(); });
}

// Shows the model's state. The setters used here do not send clicked or editingFinished, so
// OnOptionChanged can call this without being called again.
void CQorEditImport::FillControls() {
    fileName_->setText(QString::fromStdString(model_.GetFileName().ToStdString()));
    // A checked button in an exclusive group ignores setChecked(false); the call that passes true
    // is the one that moves the mark.
    reset_->setChecked(model_.GetSceneChoice() == QorImportDialogModel::kResetScene);
    merge_->setChecked(model_.GetSceneChoice() == QorImportDialogModel::kMergeWithScene);
    for (size_t i = 0; i < options_.size(); ++i)
        options_[i]->setChecked(model_.GetFlag(static_cast<int>(i)));
    scale_->setText(ImportNumber(model_.GetScale()));
    for (const auto& [counter, edit] : counters_) {
        // The size is a real number with its own getter, while the other counters are printed as
        // whole numbers.
        edit->setText(counter == QorImportDialogLayout::kSize ? ImportNumber(model_.GetSize())
                                                              : QString::number(model_.GetCounter(counter)));
    }
}

void CQorEditImport::ReadControls() {
    // With neither button checked this falls back to resetting the scene.
    model_.SetSceneChoice(merge_->isChecked() ? QorImportDialogModel::kMergeWithScene
                                              : QorImportDialogModel::kResetScene);
    for (size_t i = 0; i < options_.size(); ++i)
        model_.SetFlag(static_cast<int>(i), options_[i]->isChecked());
    bool ok = false;
    const double scale = scale_->text().trimmed().toDouble(&ok);
    // Text that is no number leaves the scale as it was.
    if (ok)
        model_.SetScale(scale);
}

// The model adjusts the options only after they have been read, and the refill shows the outcome,
// including the old scale where the text was no number.
void CQorEditImport::OnOptionChanged() {
    ReadControls();
    model_.ApplyOptions();
    FillControls();
}

void CQorEditImport::OnScaleDown() {
    model_.ScaleDown();
    // Needed before OnOptionChanged, which reads the scale back from the edit. Without this step
    // the old text would undo the change just made.
    FillControls();
    OnOptionChanged();
}

void CQorEditImport::OnScaleUp() {
    model_.ScaleUp();
    // As in OnScaleDown, the new scale must be in the edit before it is read again.
    FillControls();
    OnOptionChanged();
}

// Replaces the text with the lines the model hands over now, one to a row, and scrolls to the
// last. With no lines the box ends up empty.
void CQorEditImport::ShowMessages() {
    information_->clear();
    QString text;
    for (const QorString& line : model_.TakeMessages())
        text += QString::fromStdString(line.ToStdString()) + QLatin1Char('\n');
    information_->setPlainText(text);
    information_->moveCursor(QTextCursor::End);
    information_->ensureCursorVisible();
}

void CQorEditImport::SetBusy(bool busy) {
    for (QPushButton* button : buttons_)
        button->setEnabled(!busy);
}

// Called by the model during a run. With a bar, each report also refreshes the counters, so they
// move along with it; without one, the call does nothing.
void CQorEditImport::SetProgress(double fraction) {
    if (progress_ == nullptr)
        return;
    progress_->setValue(static_cast<int>(fraction * kProgressRange));
    FillControls();
    // Painted at once, without a message loop, so no input reaches the dialog during the run.
    repaint();
}

void CQorEditImport::OnLoad() {
    // Brings the messages and counters up to date and paints them before the file prompt opens and
    // the load blocks the dialog.
    ShowMessages();
    FillControls();
    repaint();
    const QorImportDialogLayout& layout = model_.GetLayout();
    QorFileRequest request;
    // With no editing state the request keeps its own default folder.
    if (const QorStructGlobal* editing = global_.GetEditingState())
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderModels).ToStdString();
    request.defaultExtension = layout.extension;
    request.filter = layout.filter;
    std::string path;
    if (QorPrompt::OpenFile(request, path)) {
        // Only a confirmed file starts a run and resets the bar; after a cancel just the messages
        // and controls are refreshed below.
        SetBusy(true);
        model_.Load(QorString(path.c_str()));
        SetBusy(false);
        if (progress_ != nullptr)
            progress_->setValue(0);
    }
    ShowMessages();
    FillControls();
}

void CQorEditImport::OnImport() {
    ShowMessages();
    FillControls();
    // The import does not return to the event loop, so the refreshed controls have to be painted
    // now.
    repaint();
    SetBusy(true);
    model_.Import();
    SetBusy(false);
    if (progress_ != nullptr)
        progress_->setValue(0);
    // Shows the messages and final counters of the run, whatever its outcome, as the model's
    // result is not examined here.
    ShowMessages();
    FillControls();
}

// This and the classes below add no behaviour; the word selects the format in the model, and the
// layout follows from it.
CQorEditImport3DS::CQorEditImport3DS(QorGlobal& global, QWidget* parent)
    : CQorEditImport(global, QorImportCommands::kImport3ds, parent) {}
CQorEditImportASE::CQorEditImportASE(QorGlobal& global, QWidget* parent)
    : CQorEditImport(global, QorImportCommands::kImportAse, parent) {}
CQorEditImportWaveOBJ::CQorEditImportWaveOBJ(QorGlobal& global, QWidget* parent)
    : CQorEditImport(global, QorImportCommands::kImportObj, parent) {}
// This class passes the raw import word. The one that passes kImportObj is CQorEditImportWaveOBJ
// above.
CQorEditImportOBJ::CQorEditImportOBJ(QorGlobal& global, QWidget* parent)
    : CQorEditImport(global, QorImportCommands::kImportRaw, parent) {}
CQorEditImportSTL::CQorEditImportSTL(QorGlobal& global, QWidget* parent)
    : CQorEditImport(global, QorImportCommands::kImportStl, parent) {}
CQorEditImportX::CQorEditImportX(QorGlobal& global, QWidget* parent)
    : CQorEditImport(global, QorImportCommands::kImportX, parent) {}
