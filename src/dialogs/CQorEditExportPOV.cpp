/*
 * Builds a modal-style export form over one model object, runs the export, and drives an external
 * renderer for a preview. Edits and check boxes are tied to settings through binding tables. A
 * change is read into the settings, limited by the model where the page has limits, and written
 * back, so the controls show what the model holds. Most combo boxes and the colour pickers write
 * their setting directly instead. A preview exports first, then starts a process held in process_;
 * its finished signal collects the output and the image, and a new preview or the destructor stops
 * it.
 */
#include "dialogs/CQorEditExportPOV.h"

#include "dialogs/framework/QorDialogControls.h"
#include "engine/QorGlobal.h"
#include "platform/QorPrompts.h"
#include "textures/QorImageIO.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorScrolledBody.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using PovModel = QorExportPOVDialogModel;

// The settings column scrolls beyond this, so that the dialog fits a screen 800 pixels high.
constexpr int kLargestColumnHeight = 700;

// Each entry carries its value as item data, so a handler can store currentData() while the row
// order stays free. Callers that use the row index instead depend on the order of the span.
QComboBox* Choices(int32_t id, std::span<const QorPOVChoice> choices) {
    auto* box = dialog_controls::WithId(new QComboBox, id);
    for (const QorPOVChoice& choice : choices)
        box->addItem(QString::fromUtf8(choice.text), choice.value);
    return box;
}

// Colour components may lie outside 0 to 1, which fromRgbF does not accept for ordinary colours,
// so they are clamped for display only and the setting keeps its value. For example (2, 0, -1) is
// painted as #ff0000.
void PaintSwatch(QPushButton* swatch, const QorColor& color) {
    const QColor shown = QColor::fromRgbF(std::clamp(color.r, 0.0f, 1.0f), std::clamp(color.g, 0.0f, 1.0f),
                                          std::clamp(color.b, 0.0f, 1.0f));
    swatch->setStyleSheet(QStringLiteral("background-color: %1").arg(shown.name()));
}

} // namespace

// Build has to run before FillControls and AppendLog, because both use the widget pointers that it
// sets. The model is constructed before that, since Build already asks it for cameras, settings
// and choices.
CQorEditExportPOV::CQorEditExportPOV(QorGlobal& global, QWidget* parent) : QDialog(parent), model_(global) {
    Build();
    FillControls();
    AppendLog(QString::fromUtf8(PovModel::kReady));
}

// The process is a child of the dialog and its finished handler uses members. Stopping it here,
// while the members still exist, keeps that handler from running during destruction.
CQorEditExportPOV::~CQorEditExportPOV() {
    StopRender();
}

// Creates the widgets and connections once. No setting is shown by most of them until FillControls
// runs; the list of cameras is taken here and is not refreshed while the dialog exists.
void CQorEditExportPOV::Build() {
    setWindowTitle(QString::fromUtf8(PovModel::kTitle));
    setProperty("controlId", 317);
    auto* main = new QHBoxLayout(this);
    auto* leftColumn = new QWidget;
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    main->addWidget(new CQorScrolledBody(leftColumn, kLargestColumnHeight), 1);

    // Output folder, prefix and the name the first file gets.
    auto* files = new QGridLayout;
    folder_ = dialog_controls::WithId(new QLineEdit, 1006);
    auto* browse = dialog_controls::WithId(new QPushButton(QStringLiteral("...")), 2238);
    prefix_ = dialog_controls::WithId(new QLineEdit, 1084);
    namePreview_ = dialog_controls::WithId(new QLineEdit, 2297);
    namePreview_->setReadOnly(true);
    files->addWidget(new QLabel(QStringLiteral("Output Folder")), 0, 0);
    files->addWidget(folder_, 0, 1);
    files->addWidget(browse, 0, 2);
    files->addWidget(new QLabel(QStringLiteral("File Prefix")), 1, 0);
    files->addWidget(prefix_, 1, 1);
    files->addWidget(namePreview_, 1, 2);
    left->addLayout(files);
    // editingFinished comes on Enter or loss of focus, not on each key, so half-typed text is
    // never limited or rewritten under the user's cursor.
    connect(folder_, &QLineEdit::editingFinished, this, [this] { OnDialogChanged(); });
    connect(prefix_, &QLineEdit::editingFinished, this, [this] { OnDialogChanged(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // The controls are read first so that the picker opens at the folder now typed, and so
        // that the FillControls below, which also runs after a cancel, does not throw away other
        // typed text.
        ReadControls();
        QorFolderRequest request;
        request.folder = model_.GetSettings().outputFolder.ToStdString();
        std::string chosen;
        if (QorPrompt::PickFolder(request, chosen))
            model_.GetSettings().outputFolder = QorString(chosen);
        FillControls();
    });

    auto* form = new QFormLayout;
    AddBound(PovModel::kDialog, form, &CQorEditExportPOV::OnDialogChanged);
    left->addLayout(form);
    // The two digit counts step with their buttons, without reading the controls first.
    const auto stepper = [this](int32_t minusId, int32_t plusId, void (PovModel::*step)(int)) {
        auto* row = new QHBoxLayout;
        auto* minus = dialog_controls::WithId(new QPushButton(QStringLiteral("-")), minusId);
        auto* plus = dialog_controls::WithId(new QPushButton(QStringLiteral("+")), plusId);
        row->addWidget(minus);
        row->addWidget(plus);
        connect(minus, &QPushButton::clicked, this, [this, step] {
            (model_.*step)(-1);
            FillControls();
        });
        connect(plus, &QPushButton::clicked, this, [this, step] {
            (model_.*step)(1);
            FillControls();
        });
        return row;
    };
    form->addRow(QStringLiteral("Index Digits Steps"), stepper(1449, 1466, &PovModel::StepIndexDigits));
    form->addRow(QStringLiteral("Float Digits Steps"), stepper(1002, 2295, &PovModel::StepFloatDigits));

    textures_ = Choices(1460, PovModel::TextureResolutions());
    tessellation_ = Choices(2234, PovModel::Tessellations());
    camera_ = dialog_controls::WithId(new QComboBox, 1017);
    form->addRow(QStringLiteral("Textures Resolution"), textures_);
    form->addRow(QStringLiteral("NURBS Tessellator"), tessellation_);
    form->addRow(QStringLiteral("Camera"), camera_);
    std::vector<QorString> cameraNames;
    // Names and ids come back in two lists matched by index, so cameraNames needs an entry for
    // each element of cameras. The id is kept as item data, and FillControls finds the row by it.
    const std::vector<QorPOVChoice> cameras = model_.GetCameras(cameraNames);
    for (size_t i = 0; i < cameras.size(); ++i)
        camera_->addItem(ToQString(cameraNames[i]), cameras[i].value);
    // These three boxes store the item data, not the row. activated is sent for a user's choice
    // only, so setCurrentIndex in FillControls does not come back here.
    connect(textures_, &QComboBox::activated, this,
            [this] { model_.GetSettings().textureResolution = textures_->currentData().toInt(); });
    connect(tessellation_, &QComboBox::activated, this,
            [this] { model_.GetSettings().nurbsTessellation = tessellation_->currentData().toInt(); });
    connect(camera_, &QComboBox::activated, this,
            [this] { model_.GetSettings().cameraId = camera_->currentData().toInt(); });

    // The order of the pages has to follow kPageTitles, which is addressed by fixed index. The
    // pages also fill bound_ in this order, after the entries of the dialog's own table.
    tabs_ = dialog_controls::WithId(new QTabWidget, 1409);
    tabs_->addTab(BuildMainPage(), QString::fromUtf8(PovModel::kPageTitles[0]));
    tabs_->addTab(BuildGlobalPage(), QString::fromUtf8(PovModel::kPageTitles[1]));
    tabs_->addTab(BuildBoundPage(PovModel::kRadiosity, 321), QString::fromUtf8(PovModel::kPageTitles[2]));
    tabs_->addTab(BuildBoundPage(PovModel::kPhotons, 322), QString::fromUtf8(PovModel::kPageTitles[3]));
    left->addWidget(tabs_);

    progress_ = dialog_controls::WithId(new QProgressBar, 2246);
    // The range matches the clamp in SetProgress.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    status_ = dialog_controls::WithId(new QLineEdit, 2247);
    status_->setReadOnly(true);
    left->addWidget(progress_);
    left->addWidget(status_);

    auto* right = new QVBoxLayout;
    main->addLayout(right, 1);
    preview_ = dialog_controls::WithId(new QLabel, 1013);
    preview_->setMinimumSize(320, 240);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet(QStringLiteral("background-color: black"));
    right->addWidget(preview_, 1);
    log_ = dialog_controls::WithId(new QPlainTextEdit, 2236);
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);
    log_->setFont(fixed);
    right->addWidget(log_, 1);

    auto* buttonRow = new QHBoxLayout;
    auto* exportButton = dialog_controls::WithId(new QPushButton(QStringLiteral("Export...")), 1465);
    auto* previewButton = dialog_controls::WithId(new QPushButton(QStringLiteral("Preview...")), 1463);
    auto* saveButton = dialog_controls::WithId(new QPushButton(QStringLiteral("Save Image As...")), 1464);
    auto* done = dialog_controls::WithId(new QPushButton(QStringLiteral("Done")), 1);
    // Only these four are switched off by SetBusy. Add a button here if it must not be pressed
    // during an export.
    for (QPushButton* button : {exportButton, previewButton, saveButton, done}) {
        buttonRow->addWidget(button);
        buttons_.push_back(button);
    }
    right->addLayout(buttonRow);
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { OnSaveImageAs(); });
    connect(done, &QPushButton::clicked, this, [this] {
        // Text still in the edits goes into the settings before the dialog closes. The combo boxes
        // need no reading, as their handlers have stored each choice already.
        ReadControls();
        accept();
    });
}

// Turns a binding table into controls: a row with a flag member becomes a check box, any other row
// a line edit. ReadControls and FillControls rely on exactly this rule when they cast the widget
// back, so the three must change together.
void CQorEditExportPOV::AddBound(PovModel::Page page, QFormLayout* form, void (CQorEditExportPOV::*changed)()) {
    // bound_ keeps the address of each row, so the table has to stay in place for as long as the
    // dialog lives.
    for (const QorPOVBinding& binding : PovModel::Bindings(page)) {
        const QString label = QString::fromUtf8(binding.label);
        if (binding.flag != nullptr) {
            auto* box = dialog_controls::WithId(new QCheckBox(label), binding.id);
            form->addRow(box);
            // clicked is not sent by setChecked, unlike toggled. With toggled, FillControls would
            // call the handler again, which reads and fills once more.
            connect(box, &QCheckBox::clicked, this, [this, changed] { (this->*changed)(); });
            bound_.emplace_back(box, &binding);
        } else {
            auto* edit = dialog_controls::WithId(new QLineEdit, binding.id);
            form->addRow(label, edit);
            connect(edit, &QLineEdit::editingFinished, this, [this, changed] { (this->*changed)(); });
            bound_.emplace_back(edit, &binding);
        }
    }
}

QWidget* CQorEditExportPOV::BuildMainPage() {
    auto* page = dialog_controls::WithId(new QWidget, 319);
    auto* form = new QFormLayout(page);
    auto* row = new QHBoxLayout;
    executable_ = dialog_controls::WithId(new QLineEdit, 2235);
    // The path can be changed only through the button, which writes it to the settings at once.
    // That is why ReadControls leaves this edit out.
    executable_->setReadOnly(true);
    executable_->setText(ToQString(model_.GetSettings().GetExecutablePath()));
    auto* locate = dialog_controls::WithId(new QPushButton(QStringLiteral("...")), 1449);
    row->addWidget(executable_, 1);
    row->addWidget(locate);
    form->addRow(QStringLiteral("POV-Ray Executable"), row);
    connect(locate, &QPushButton::clicked, this, [this] {
        QorFileRequest request;
        request.caption = PovModel::kLocateTitle;
        request.fileName = executable_->text().toStdString();
        request.filter = PovModel::kProgramFilter;
        std::string chosen;
        if (!QorPrompt::OpenFile(request, chosen))
            return;
        model_.GetSettings().SetExecutablePath(QorString(chosen));
        executable_->setText(QString::fromStdString(chosen));
    });
    preset_ = dialog_controls::WithId(new QComboBox, 1018);
    for (const QorPOVChoice& choice : PovModel::Presets())
        preset_->addItem(QString::fromUtf8(choice.text), choice.value);
    form->addRow(QStringLiteral("Preset"), preset_);
    // The model changes its settings for the chosen row, and the refill then shows them in the
    // bound controls as well as in the combo boxes.
    connect(preset_, &QComboBox::activated, this, [this](int index) {
        model_.ApplyPreset(index);
        FillControls();
    });
    AddBound(PovModel::kMain, form, &CQorEditExportPOV::OnMainChanged);
    method_ = Choices(2239, PovModel::Methods());
    rays_ = Choices(2240, PovModel::Rays());
    quality_ = Choices(2241, PovModel::Qualities());
    form->addRow(QStringLiteral("Sampling Method"), method_);
    form->addRow(QStringLiteral("Rays"), rays_);
    form->addRow(QStringLiteral("Raytracing Quality"), quality_);
    // The row index itself is the setting here, so the order of Methods() is part of the meaning.
    // The refill also asks the model again which preset the settings now match.
    connect(method_, &QComboBox::activated, this, [this](int index) {
        model_.GetSettings().antialiasingMethod = index;
        FillControls();
    });
    // The setting counts from 1 and the rows from 0: choosing row 2 stores 3, and FillControls
    // shows 3 - 1 = row 2 again.
    connect(rays_, &QComboBox::activated, this, [this](int index) {
        model_.GetSettings().antialiasingRays = index + 1;
        FillControls();
    });
    connect(quality_, &QComboBox::activated, this, [this](int index) {
        model_.GetSettings().quality = index;
        FillControls();
    });
    return page;
}

QWidget* CQorEditExportPOV::BuildGlobalPage() {
    auto* page = dialog_controls::WithId(new QWidget, 320);
    auto* form = new QFormLayout(page);
    AddBound(PovModel::kGlobal, form, &CQorEditExportPOV::OnPageChanged);
    characterSet_ = Choices(1460, PovModel::CharacterSets());
    noise_ = Choices(2251, PovModel::NoiseGenerators());
    form->addRow(QStringLiteral("Character Set"), characterSet_);
    form->addRow(QStringLiteral("Noise Generator"), noise_);
    connect(characterSet_, &QComboBox::activated, this,
            [this](int index) { model_.GetSettings().characterSet = index; });
    // Stored one above the row, like the rays, and reduced by one in FillControls.
    connect(noise_, &QComboBox::activated, this,
            [this](int index) { model_.GetSettings().noiseGenerator = index + 1; });
    // Each colour is named by a pointer to its settings member, so one loop builds the rows and
    // swatches_ can repaint them later without a case for each colour.
    const struct {
        int32_t swatch;
        int32_t button;
        const char* label;
        QorColor QorPOVExportSettings::*field;
    } colours[] = {
        {1071, 1082, "Ambient Light", &QorPOVExportSettings::ambientLight},
        {2252, 2260, "Background Color", &QorPOVExportSettings::backgroundColor},
        {2253, 1463, "Irid Wavelength", &QorPOVExportSettings::iridWavelength},
    };
    for (const auto& colour : colours) {
        auto* row = new QHBoxLayout;
        auto* swatch = dialog_controls::WithId(new QPushButton, colour.swatch);
        swatch->setFlat(true);
        // The swatch is a button used only to show a colour; disabled, it takes neither clicks nor
        // focus.
        swatch->setEnabled(false);
        auto* pick = dialog_controls::WithId(new QPushButton(QStringLiteral("...")), colour.button);
        row->addWidget(swatch, 1);
        row->addWidget(pick);
        form->addRow(QString::fromUtf8(colour.label), row);
        swatches_.emplace_back(swatch, colour.field);
        // Copied because the handler outlives the local table, while the member pointer stays
        // valid on its own.
        const auto field = colour.field;
        connect(pick, &QPushButton::clicked, this, [this, swatch, field] {
            // The picker works on the setting itself through this reference, so after a confirmed
            // choice only the swatch has to be brought up to date.
            QorColor& value = model_.GetSettings().*field;
            if (CQorEditColorPicker::Choose(this, value))
                PaintSwatch(swatch, value);
        });
    }
    return page;
}

QWidget* CQorEditExportPOV::BuildBoundPage(PovModel::Page page, int32_t id) {
    auto* widget = dialog_controls::WithId(new QWidget, id);
    auto* form = new QFormLayout(widget);
    AddBound(page, form, &CQorEditExportPOV::OnPageChanged);
    return widget;
}

// Copies the folder, the prefix and the bound controls into the settings without applying limits;
// callers that need them call the model afterwards. Combo boxes, colours and the executable path
// are not read, since their handlers store them directly.
void CQorEditExportPOV::ReadControls() {
    QorPOVExportSettings& s = model_.GetSettings();
    s.outputFolder = ToQorString(folder_->text());
    s.filePrefix = ToQorString(prefix_->text());
    for (const Bound& bound : bound_) {
        const QorPOVBinding& binding = *bound.second;
        if (binding.flag != nullptr) {
            // The cast relies on AddBound having made a check box for each row with a flag.
            s.*binding.flag = static_cast<QCheckBox*>(bound.first)->isChecked() ? 1 : 0;
            continue;
        }
        // Text that is no number leaves the value as it was.
        const QString text = static_cast<QLineEdit*>(bound.first)->text().trimmed();
        bool ok = false;
        if (binding.integer != nullptr) {
            const int value = text.toInt(&ok);
            if (ok)
                s.*binding.integer = value;
        } else if (binding.real != nullptr) {
            const double value = text.toDouble(&ok);
            if (ok && std::isfinite(value))
                s.*binding.real = value;
        }
    }
}

// Shows the settings in the controls. None of these setters sends the signals the dialog listens
// to (clicked, editingFinished, activated), so a handler can end with this call without starting
// itself again. Typed text that was not read before is overwritten.
void CQorEditExportPOV::FillControls() {
    const QorPOVExportSettings& s = model_.GetSettings();
    folder_->setText(ToQString(s.outputFolder));
    prefix_->setText(ToQString(s.filePrefix));
    namePreview_->setText(ToQString(model_.GetFileNamePreview()));
    for (const Bound& bound : bound_) {
        const QorPOVBinding& binding = *bound.second;
        if (binding.flag != nullptr)
            static_cast<QCheckBox*>(bound.first)->setChecked(s.*binding.flag != 0);
        else if (binding.integer != nullptr)
            static_cast<QLineEdit*>(bound.first)->setText(QString::number(s.*binding.integer));
        else
            static_cast<QLineEdit*>(bound.first)->setText(QString::number(s.*binding.real, 'g', 10));
    }
    // These two settings hold values, so the row is looked up; the boxes further down hold the row
    // itself or the row plus one.
    textures_->setCurrentIndex(PovModel::IndexOf(PovModel::TextureResolutions(), s.textureResolution));
    tessellation_->setCurrentIndex(PovModel::IndexOf(PovModel::Tessellations(), s.nurbsTessellation));
    // findData gives -1 for an id that is not in the list. The box then shows no selection, and
    // the setting keeps its id until the user picks a camera.
    camera_->setCurrentIndex(camera_->findData(s.cameraId));
    preset_->setCurrentIndex(model_.GetPresetIndex());
    method_->setCurrentIndex(s.antialiasingMethod);
    rays_->setCurrentIndex(s.antialiasingRays - 1);
    quality_->setCurrentIndex(s.quality);
    characterSet_->setCurrentIndex(s.characterSet);
    noise_->setCurrentIndex(s.noiseGenerator - 1);
    for (const auto& [swatch, field] : swatches_)
        PaintSwatch(swatch, s.*field);
}

// The order matters: the typed values must be in the settings before the limits can work on them,
// and the refill then shows what the limits changed.
void CQorEditExportPOV::OnDialogChanged() {
    ReadControls();
    model_.ApplyFrameLimits();
    FillControls();
}

// Same sequence as OnDialogChanged, with the model's limits for the main page.
void CQorEditExportPOV::OnMainChanged() {
    ReadControls();
    model_.ApplyMainLimits();
    FillControls();
}

// The other pages have no limit step. The refill still matters, because it replaces text that was
// no number with the value kept.
void CQorEditExportPOV::OnPageChanged() {
    ReadControls();
    FillControls();
}

// Called by the export through the progress interface. repaint draws at once, whereas setValue may
// only schedule a paint that would wait until the export returns to the event loop.
void CQorEditExportPOV::SetProgress(int position) {
    progress_->setValue(std::clamp(position, 0, 100));
    progress_->repaint();
}

void CQorEditExportPOV::SetStatus(const QorString& text) {
    status_->setText(ToQString(text));
    status_->repaint();
}

void CQorEditExportPOV::AppendLog(const QString& text) {
    // insertPlainText writes at the cursor and replaces a selection, and a click can move the
    // cursor even in a read-only log. Moving to the end first keeps new text last.
    log_->moveCursor(QTextCursor::End);
    log_->insertPlainText(text + QStringLiteral("\n"));
    log_->ensureCursorVisible();
}

// Used around an export only. While POV-Ray renders the buttons stay enabled, so the user can
// start the preview again or close the dialog.
void CQorEditExportPOV::SetBusy(bool busy) {
    for (QPushButton* button : buttons_)
        button->setEnabled(!busy);
}

void CQorEditExportPOV::OnExport() {
    ReadControls();
    model_.ApplyFrameLimits();
    // The run paints itself through SetProgress without a message loop, so nothing can start a
    // second one meanwhile.
    SetBusy(true);
    const bool done = model_.Export(this);
    SetBusy(false);
    FillControls();
    if (!done)
        QorPrompt::MessageBox(PovModel::kExportFailed, PovModel::kExportCaption, QorPromptButtons::kOk,
                              QorPromptIcon::kExclamation);
}

void CQorEditExportPOV::OnPreview() {
    if (process_ != nullptr) {
        if (QorPrompt::MessageBox(PovModel::kAlreadyRunning, PovModel::kRaytracerCaption, QorPromptButtons::kOkCancel,
                                  QorPromptIcon::kExclamation) != QorPromptAnswer::kOk)
            return;
        // Has no effect if the render has ended in the meantime, since process_ is null by then.
        StopRender();
    }
    ReadControls();
    model_.ApplyFrameLimits();
    std::vector<std::string> arguments;
    std::string folder;
    SetBusy(true);
    const bool exported = model_.PreparePreview(this, arguments, folder);
    SetBusy(false);
    // The check for an empty list also protects front() below, which needs at least one element.
    if (!exported || arguments.empty()) {
        QorPrompt::MessageBox(PovModel::kExportFailed, PovModel::kExportCaption, QorPromptButtons::kOk,
                              QorPromptIcon::kExclamation);
        return;
    }
    // Started directly with its arguments: names with blanks or quotes reach POV-Ray as they are.
    QStringList list;
    // Element 0 is the program and the rest are its arguments, so three elements give the program
    // and a list of two.
    for (size_t i = 1; i < arguments.size(); ++i)
        list << QString::fromStdString(arguments[i]);
    auto* process = new QProcess(this);
    process->setProgram(QString::fromStdString(arguments.front()));
    process->setArguments(list);
    process->setWorkingDirectory(QString::fromStdString(folder));
    // Error output joins standard output in one stream, so that the single readAll at the end gets
    // both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    // process_ is set only after a successful start. After a failed one the local object is
    // deleted, IsRendering stays false, and the previous log and preview remain on view.
    if (!process->waitForStarted()) {
        delete process;
        QorPrompt::MessageBox(PovModel::kLaunchFailed, PovModel::kRaytracerCaption, QorPromptButtons::kOk,
                              QorPromptIcon::kError);
        return;
    }
    process_ = process;
    connect(process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) { OnRenderFinished(exitCode, status); });
    preview_->clear();
    log_->clear();
    AppendLog(QString::fromUtf8(PovModel::kStarted));
}

void CQorEditExportPOV::OnRenderFinished(int exitCode, QProcess::ExitStatus status) {
    if (process_ == nullptr)
        return;
    // Clearing process_ first marks the render as over, so IsRendering is false and a later
    // StopRender does not touch this object.
    QProcess* process = std::exchange(process_, nullptr);
    const std::string output = process->readAll().toStdString();
    // The process is the sender of the signal being handled, so it must not be deleted directly
    // here; deleteLater waits for the event loop.
    process->deleteLater();
    // The exit code means something only after a normal exit. A crash or kill is reported as -1.
    const int code = status == QProcess::NormalExit ? exitCode : -1;
    std::string log = model_.BuildFinishedLog(code, output);
    // AppendLog ends the text with its own line break.
    if (!log.empty() && log.back() == '\n')
        log.pop_back();
    AppendLog(QString::fromStdString(log));
    QorPicture picture;
    // The image is replaced only when a new one could be read.
    if (model_.ReadPreviewImage(picture)) {
        image_ = std::move(picture);
        ShowImage();
    }
    FillControls();
}

void CQorEditExportPOV::ShowImage() {
    if (image_.IsEmpty())
        return;
    // QImage uses the pixels of image_ without copying them, so it must not outlive that buffer.
    // Rows are packed at 4 bytes a pixel, 1280 bytes for a width of 320, and Format_RGB32 ignores
    // the fourth byte, so no transparency shows.
    const QImage image(reinterpret_cast<const uchar*>(image_.pixels.data()), image_.width, image_.height,
                       image_.width * 4, QImage::Format_RGB32);
    // Fitted to the label's size at this moment, with the proportions kept: a 400 x 400 image in a
    // 320 x 240 label becomes 240 x 240.
    preview_->setPixmap(
        QPixmap::fromImage(image.scaled(preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Ends a running render without reporting it; does nothing when none runs.
void CQorEditExportPOV::StopRender() {
    if (process_ == nullptr)
        return;
    QProcess* process = std::exchange(process_, nullptr);
    // Must come before kill. Otherwise the finished signal, sent while waiting below, would run
    // OnRenderFinished for a render that was given up.
    process->disconnect(this);
    process->kill();
    // Blocks the dialog for at most one second while the process ends.
    process->waitForFinished(1000);
    delete process;
}

// Writes image_ at its full rendered size, not the scaled copy in the label. Without an image the
// button does nothing.
void CQorEditExportPOV::OnSaveImageAs() {
    if (image_.IsEmpty())
        return;
    QorFileRequest request;
    request.defaultExtension = "tga";
    request.filter = PovModel::kImageFilter;
    std::string path;
    if (QorPrompt::SaveFile(request, path))
        QorImageIO::SaveImage(path, image_);
}
