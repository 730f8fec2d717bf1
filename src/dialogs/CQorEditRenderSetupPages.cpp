/*
 * Implements the pages of the render setup dialog, which edit render settings and photon maps in
 * place. Tables of bindings in the model tie most controls to a value; the rest are handled by
 * each page. ReadControls moves the whole page into the edited object, FillControls moves it back,
 * and OnChanged runs one after the other so that the user sees what was really stored. Refresh
 * first takes the page's own choices, such as a radio button or list entry, from the object and
 * then fills; it is needed after a change made outside the page.
 */
#include "dialogs/CQorEditRenderSetupPages.h"

#include "dialogs/framework/QorDialogControls.h"
#include "platform/QorPrompts.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"
#include "ui/QorQtStrings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Model = QorRenderSetupDialogModel;

// The returned group is already in the parent layout but has no layout of its own. Callers pass it
// to a layout constructor, which installs that layout on the group.
QGroupBox* Group(QBoxLayout* parent, const char* title) {
    auto* group = new QGroupBox(QString::fromUtf8(title));
    parent->addWidget(group);
    return group;
}

} // namespace

// --- Common pattern ---

CQorEditRenderSetupPage::CQorEditRenderSetupPage(QorRenderSetupDialogModel& model, Model::Page page)
    : model_(model), page_(page) {
    setProperty("controlId", Model::kPageResources[page]);
}

// One edit stores the entire page, not just the control that sent the signal. Filling afterwards
// replaces unreadable text with the value still stored and shows numbers as the limits left them.
// The filling_ flag keeps a signal raised during a fill from storing a half-filled page.
void CQorEditRenderSetupPage::OnChanged() {
    if (filling_)
        return;
    ReadControls();
    FillControls();
}

QCheckBox* CQorEditRenderSetupPage::AddCheck(QLayout* layout, int32_t id, const char* label) {
    auto* box = dialog_controls::WithId(new QCheckBox(QString::fromUtf8(label)), id);
    layout->addWidget(box);
    // The clicked signal comes from the user and not from setChecked, so filling the page does not
    // raise it.
    connect(box, &QCheckBox::clicked, this, [this] { OnChanged(); });
    return box;
}

QLineEdit* CQorEditRenderSetupPage::AddEdit(QFormLayout* form, int32_t id, const char* label) {
    auto* edit = dialog_controls::WithId(new QLineEdit, id);
    form->addRow(QString::fromUtf8(label), edit);
    // Sent on Return or when the edit loses the focus, not for each key, so a half-typed number is
    // not read and rewritten under the cursor.
    connect(edit, &QLineEdit::editingFinished, this, [this] { OnChanged(); });
    return edit;
}

// The choice becomes the button's id in the group. The pages get it back from checkedId, which is
// -1 while no button is checked, so choices must not be negative.
QRadioButton* CQorEditRenderSetupPage::AddRadio(QLayout* layout, QButtonGroup* group, int32_t id, const char* label,
                                                int choice) {
    auto* radio = dialog_controls::WithId(new QRadioButton(QString::fromUtf8(label)), id);
    layout->addWidget(radio);
    group->addButton(radio, choice);
    connect(radio, &QRadioButton::clicked, this, [this] { OnChanged(); });
    return radio;
}

// Connects nothing, unlike the other Add methods: a button starts an action of its own, and the
// caller connects it.
QAbstractButton* CQorEditRenderSetupPage::AddButton(QLayout* layout, int32_t id, const char* label) {
    auto* button = dialog_controls::WithId(new QPushButton(QString::fromUtf8(label)), id);
    layout->addWidget(button);
    return button;
}

bool CQorEditRenderSetupPage::ReadNumber(const QLineEdit* edit, double& value) {
    bool ok = false;
    const double read = edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// Drops the fraction toward zero, so "3.9" gives 3 and "-3.9" gives -3. The clamp must come before
// the cast, since casting a double outside the integer range is undefined: "1e12" becomes
// 2147483647. Like ReadNumber, it leaves the value alone when the text is no number.
bool CQorEditRenderSetupPage::ReadInteger(const QLineEdit* edit, int32_t& value) {
    double read = 0.0;
    if (!ReadNumber(edit, read))
        return false;
    // Brought into the integer range first: the page's limits then take it to theirs.
    value = static_cast<int32_t>(std::clamp(std::trunc(read), -2147483648.0, 2147483647.0));
    return true;
}

// Real numbers are shown with up to ten significant digits, so one third appears as 0.3333333333.
// As a page reads all its edits back, that shown value is also what the next edit stores.
void CQorEditRenderSetupPage::ShowNumber(QLineEdit* edit, double value, bool integer) {
    edit->setText(integer ? QString::number(static_cast<int64_t>(value)) : QString::number(value, 'g', 10));
}

// --- Render settings pages ---

void CQorEditRenderSetupSettingsPage::AddBindings(QFormLayout* form, QLayout* checks) {
    // Bind receives the address of the table entry, not a copy, so the table must outlive the
    // page. The loop variable has to stay a reference for the same reason.
    for (const QorSetupBinding& binding : Model::Bindings(GetPage())) {
        QWidget* widget = nullptr;
        if (binding.kind == QorSetupControl::kCheck)
            widget = AddCheck(checks, binding.id, binding.label);
        else
            widget = AddEdit(form, binding.id, binding.label);
        Bind(widget, &binding);
    }
}

// Bound controls come first, then the controls the page handles itself, and the limits last, so
// that they see the complete new settings. An edit without a readable number leaves its setting as
// it was. A check box is passed on as 1.0 or 0.0 because the setters of the table take numbers of
// one kind.
void CQorEditRenderSetupSettingsPage::ReadControls() {
    QorRenderSettings& settings = model_.GetSettings();
    for (const auto& [widget, binding] : bound_) {
        if (binding->kind == QorSetupControl::kCheck) {
            binding->set(settings, static_cast<QCheckBox*>(widget)->isChecked() ? 1.0 : 0.0);
        } else if (binding->kind == QorSetupControl::kInteger) {
            int32_t value = 0;
            if (ReadInteger(static_cast<QLineEdit*>(widget), value))
                binding->set(settings, value);
        } else {
            double value = 0.0;
            if (ReadNumber(static_cast<QLineEdit*>(widget), value))
                binding->set(settings, value);
        }
    }
    ReadOwnControls();
    ApplyLimits();
}

// While filling_ is set, OnChanged and OnSpinner return at once. Without it a signal sent midway
// could read controls that still hold old values back into the settings.
void CQorEditRenderSetupSettingsPage::FillControls() {
    filling_ = true;
    const QorRenderSettings& settings = model_.GetSettings();
    for (const auto& [widget, binding] : bound_) {
        const double value = binding->get(settings);
        if (binding->kind == QorSetupControl::kCheck)
            static_cast<QCheckBox*>(widget)->setChecked(value != 0.0);
        else
            ShowNumber(static_cast<QLineEdit*>(widget), value, binding->kind == QorSetupControl::kInteger);
    }
    FillOwnControls();
    filling_ = false;
}

// --- File Output ---

CQorEditRenderSetupFileOutput::CQorEditRenderSetupFileOutput(QorRenderSetupDialogModel& model)
    : CQorEditRenderSetupSettingsPage(model, Model::kFileOutput) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    name_ = AddEdit(form, 1084, "File Name Prefix");
    auto* folderRow = new QHBoxLayout;
    folder_ = dialog_controls::WithId(new QLineEdit, 1006);
    connect(folder_, &QLineEdit::editingFinished, this, [this] { OnChanged(); });
    folderRow->addWidget(folder_);
    connect(AddButton(folderRow, 1002, "..."), &QAbstractButton::clicked, this, [this] { OnBrowse(); });
    form->addRow(QStringLiteral("Output Directory"), folderRow);

    format_ = dialog_controls::WithId(new QComboBox, 1011);
    for (const char* name : Model::kFormatNames)
        format_->addItem(QString::fromUtf8(name));
    form->addRow(QStringLiteral("Image/Video Format"), format_);
    connect(format_, &QComboBox::activated, this, [this] { OnChanged(); });

    // The cameras are listed once, when the page opens.
    camera_ = dialog_controls::WithId(new QComboBox, 1017);
    // The camera's id travels as the item's data, so the stored setting does not depend on the
    // order of the list.
    for (const QorSetupCamera& camera : Model::Cameras(model_.GetWorld()))
        camera_->addItem(ToQString(camera.name), camera.id);
    form->addRow(QStringLiteral("Camera"), camera_);
    connect(camera_, &QComboBox::activated, this, [this] { OnChanged(); });

    auto* checks = new QVBoxLayout;
    layout->addLayout(checks);
    AddBindings(form, checks);
    layout->addStretch(1);
    // Filling has to wait until here: it touches the name, folder, format and camera controls,
    // which must all exist. A base class constructor could not do it, as FillOwnControls of this
    // class is not reachable from there.
    FillControls();
}

void CQorEditRenderSetupFileOutput::ReadOwnControls() {
    QorRenderSettings& settings = model_.GetSettings();
    settings.SetFileName(ToQorString(name_->text()));
    settings.SetOutputFolder(ToQorString(folder_->text()));
    // An index of -1 means that the list shows no entry, because the stored value matched none.
    // The stored value is then kept rather than replaced. Formats count from 1 and list entries
    // from 0, hence the added 1 for the format.
    if (format_->currentIndex() >= 0)
        settings.SetFormat(format_->currentIndex() + 1);
    if (camera_->currentIndex() >= 0)
        settings.SetCamera(camera_->currentData().toInt());
}

void CQorEditRenderSetupFileOutput::FillOwnControls() {
    const QorRenderSettings& settings = model_.GetSettings();
    name_->setText(ToQString(settings.GetFileName()));
    folder_->setText(ToQString(settings.GetOutputFolder()));
    const int32_t format = settings.GetFormat();
    // Format 1 is entry 0, and format 3 is entry 2. A number outside 1 to kFormatCount selects no
    // entry, and ReadOwnControls then leaves it in the settings.
    format_->setCurrentIndex(format >= 1 && format <= Model::kFormatCount ? format - 1 : -1);
    // A camera id that is not in the list makes findData return -1, which shows an empty choice.
    camera_->setCurrentIndex(camera_->findData(settings.GetCamera()));
}

// The page is read first, so the prompt starts from the folder now in the edit and the closing
// fill does not throw away typed text. A cancelled prompt keeps the folder.
void CQorEditRenderSetupFileOutput::OnBrowse() {
    ReadControls();
    QorFolderRequest request;
    request.folder = model_.GetSettings().GetOutputFolder().ToStdString();
    std::string chosen;
    if (QorPrompt::PickFolder(request, chosen))
        model_.GetSettings().SetOutputFolder(QorString(chosen));
    FillControls();
}

// --- Resolution and Anti-Aliasing ---

CQorEditRenderSetupResolution::CQorEditRenderSetupResolution(QorRenderSetupDialogModel& model)
    : CQorEditRenderSetupSettingsPage(model, Model::kResolution) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    sizePreset_ = dialog_controls::WithId(new QComboBox, 1018);
    for (const char* name : Model::kSizePresetNames)
        sizePreset_->addItem(QString::fromUtf8(name));
    form->addRow(QStringLiteral("Preset"), sizePreset_);
    connect(sizePreset_, &QComboBox::activated, this, [this](int index) { OnSizePreset(index); });

    // The edit and spinner arrive as references to the member pointers, so each call of the lambda
    // sets the members of its row.
    const auto sizeRow = [this, form](int32_t editId, int32_t spinnerId, const char* label, int reset, QLineEdit*& edit,
                                      QSpinBox*& spinner) {
        auto* row = new QHBoxLayout;
        edit = dialog_controls::WithId(new QLineEdit, editId);
        connect(edit, &QLineEdit::editingFinished, this, [this] { OnChanged(); });
        spinner = dialog_controls::WithId(new QSpinBox, spinnerId);
        spinner->setRange(Model::kMinSize, Model::kMaxSize);
        spinner->setValue(reset);
        // Connected only after the range and start value are set. Those calls would otherwise send
        // valueChanged to OnSpinner, which reads both spinners, while the height spinner does not
        // exist yet.
        connect(spinner, &QSpinBox::valueChanged, this, [this] { OnSpinner(); });
        row->addWidget(edit, 1);
        row->addWidget(spinner);
        form->addRow(QString::fromUtf8(label), row);
    };
    sizeRow(1009, 2741, "Width", 320, width_, widthSpinner_);
    sizeRow(1010, 1786, "Height", 240, height_, heightSpinner_);

    region_ = AddCheck(layout, 1032, "Render Region");
    auto* regionRow = new QHBoxLayout;
    // The ids follow the order start column, start row, end column, end row, the same order in
    // which the region is read and filled. The arrow before the third edit parts the start from
    // the end.
    const int32_t regionIds[4] = {1012, 1029, 1033, 1030};
    for (int i = 0; i < 4; ++i) {
        regionEdits_[static_cast<size_t>(i)] = dialog_controls::WithId(new QLineEdit, regionIds[i]);
        connect(regionEdits_[static_cast<size_t>(i)], &QLineEdit::editingFinished, this, [this] { OnChanged(); });
        if (i == 2)
            regionRow->addWidget(new QLabel(QStringLiteral("->")));
        regionRow->addWidget(regionEdits_[static_cast<size_t>(i)]);
    }
    auto* regionForm = new QFormLayout;
    regionForm->addRow(QStringLiteral("Region"), regionRow);
    layout->addLayout(regionForm);

    auto* group = Group(layout, "Anti-Aliasing");
    auto* groupLayout = new QVBoxLayout(group);
    auto* checks = new QHBoxLayout;
    auto* aaForm = new QFormLayout;
    groupLayout->addLayout(checks);
    groupLayout->addLayout(aaForm);
    AddBindings(aaForm, checks);
    layout->addStretch(1);
    FillControls();
    SelectSizePreset();
}

// Sizes come from the edits, not from the spinners; FillOwnControls keeps the spinners in step
// with them.
void CQorEditRenderSetupResolution::ReadOwnControls() {
    QorRenderSettings& settings = model_.GetSettings();
    int32_t value = 0;
    if (ReadInteger(width_, value))
        settings.SetWidth(value);
    if (ReadInteger(height_, value))
        settings.SetHeight(value);
    // Starts from the stored region, so an edit with unreadable text keeps its old bound while the
    // other three are taken.
    int32_t region[4] = {settings.GetRegionStartColumn(), settings.GetRegionStartRow(), settings.GetRegionEndColumn(),
                         settings.GetRegionEndRow()};
    for (size_t i = 0; i < 4; ++i)
        ReadInteger(regionEdits_[i], region[i]);
    settings.SetRegion(region_->isChecked(), region[0], region[1], region[2], region[3]);
}

void CQorEditRenderSetupResolution::FillOwnControls() {
    const QorRenderSettings& settings = model_.GetSettings();
    ShowNumber(width_, settings.GetWidth(), true);
    ShowNumber(height_, settings.GetHeight(), true);
    // The blockers last until the end of the method and keep setValue from sending valueChanged. A
    // spinner also forces its value into kMinSize to kMaxSize, and that adjusted number must not
    // flow back into the settings as if the user had chosen it.
    const QSignalBlocker blockWidth(widthSpinner_);
    const QSignalBlocker blockHeight(heightSpinner_);
    widthSpinner_->setValue(settings.GetWidth());
    heightSpinner_->setValue(settings.GetHeight());
    region_->setChecked(settings.GetRegionEnabled());
    const int32_t region[4] = {settings.GetRegionStartColumn(), settings.GetRegionStartRow(),
                               settings.GetRegionEndColumn(), settings.GetRegionEndRow()};
    for (size_t i = 0; i < 4; ++i)
        ShowNumber(regionEdits_[i], region[i], true);
}

void CQorEditRenderSetupResolution::ApplyLimits() {
    Model::ApplyResolutionLimits(model_.GetSettings());
}

void CQorEditRenderSetupResolution::Refresh() {
    SelectSizePreset();
    FillControls();
}

void CQorEditRenderSetupResolution::SelectSizePreset() {
    // A size of no entry shows none, not the entry last chosen.
    sizePreset_->setCurrentIndex(Model::SizePresetOf(model_.GetSettings()));
}

// Reading first keeps other text typed on the page, and the preset must come after it, or the old
// width and height in the edits would overwrite the preset's size.
void CQorEditRenderSetupResolution::OnSizePreset(int index) {
    ReadControls();
    Model::ApplySizePreset(index, model_.GetSettings());
    FillControls();
}

// Takes both sizes from the spinners, whichever of them moved. The edits still hold the old size
// at this point, so ReadControls must not run here: it would put that size back. The last fill
// shows what the limits made of the new values.
void CQorEditRenderSetupResolution::OnSpinner() {
    if (filling_)
        return;
    QorRenderSettings& settings = model_.GetSettings();
    settings.SetWidth(widthSpinner_->value());
    settings.SetHeight(heightSpinner_->value());
    FillControls();
    ApplyLimits();
    FillControls();
}

// --- Render Options ---

CQorEditRenderSetupOptions::CQorEditRenderSetupOptions(QorRenderSetupDialogModel& model)
    : CQorEditRenderSetupSettingsPage(model, Model::kOptions) {
    auto* layout = new QVBoxLayout(this);
    auto* rendering = new QVBoxLayout(Group(layout, "Rendering Options"));
    auto* post = new QVBoxLayout(Group(layout, "Post-Processing Options"));
    auto* mesh = new QVBoxLayout(Group(layout, "RenderMesh Rendering Options"));
    auto* renderingForm = new QFormLayout;
    auto* postForm = new QFormLayout;
    rendering->addLayout(renderingForm);
    post->addLayout(postForm);

    // Created early but added to its form only after the bound controls, which places it in the
    // last row of the post-processing group.
    decay_ = dialog_controls::WithId(new QComboBox, 1460);
    for (const char* name : Model::kGlowDecayNames)
        decay_->addItem(QString::fromUtf8(name));
    // A new decay type is stored at once.
    connect(decay_, &QComboBox::activated, this,
            [this](int index) { model_.GetSettings().SetGlowDecayType(static_cast<int32_t>(index)); });

    // The mesh groups: "Triangle Thresholds", "Grid Generator", "KD-Tree Generator".
    auto* thresholds = new QFormLayout(Group(mesh, "Triangle Thresholds"));
    auto* grid = new QFormLayout(Group(mesh, "Grid Generator"));
    auto* tree = new QVBoxLayout(Group(mesh, "KD-Tree Generator"));
    auto* treeForm = new QFormLayout;
    tree->addLayout(treeForm);
    for (const QorSetupBinding& binding : Model::Bindings(Model::kOptions)) {
        QLayout* checks = rendering;
        QFormLayout* form = renderingForm;
        // Chooses the group by control id; an id not named here lands in the rendering group. The
        // threshold and grid cases change only the form, since those groups have no place for
        // check boxes, so a check box given one of these ids would still appear under the
        // rendering options.
        switch (binding.id) {
        case 2649:
        case 2650:
        case 1007:
        case 1720:
        case 1721:
            checks = post;
            form = postForm;
            break;
        case 2452:
        case 2453:
            form = thresholds;
            break;
        case 2451:
        case 2455:
        case 2454:
            form = grid;
            break;
        case 2401:
        case 2399:
        case 2400:
            checks = tree;
            form = treeForm;
            break;
        default:
            break;
        }
        // The cast gives both branches a common type: a conditional expression cannot join a
        // QCheckBox pointer and a QLineEdit pointer by itself.
        QWidget* widget = binding.kind == QorSetupControl::kCheck
                              ? static_cast<QWidget*>(AddCheck(checks, binding.id, binding.label))
                              : AddEdit(form, binding.id, binding.label);
        Bind(widget, &binding);
    }
    postForm->addRow(QStringLiteral("Glow Decay Type"), decay_);
    layout->addStretch(1);
    Refresh();
}

void CQorEditRenderSetupOptions::ApplyLimits() {
    Model::ApplyOptionsLimits(model_.GetSettings());
}

// Decay types count from 0 like the list, so unlike the image format no offset is needed. A type
// outside the list shows no entry and stays stored, because the list writes only when the user
// picks something. FillControls does not touch this list, so a preset or loaded configuration
// reaches it through here.
void CQorEditRenderSetupOptions::Refresh() {
    const int32_t type = model_.GetSettings().GetGlowDecayType();
    decay_->setCurrentIndex(type >= 0 && type < decay_->count() ? type : -1);
    FillControls();
}

// --- Final Gather ---

CQorEditRenderSetupFinalGather::CQorEditRenderSetupFinalGather(QorRenderSetupDialogModel& model)
    : CQorEditRenderSetupPage(model, Model::kFinalGather) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QVBoxLayout(Group(layout, "Final Gather"));
    auto* form = new QFormLayout;
    auto* checks = new QVBoxLayout;
    group->addLayout(form);
    group->addLayout(checks);

    auto* fileGroup = Group(layout, "Gather File");
    auto* fileLayout = new QVBoxLayout(fileGroup);
    file_ = dialog_controls::WithId(new QLineEdit, 1374);
    // Taken with the next event of the page, and when the edit is left, so a typed name is not lost.
    connect(file_, &QLineEdit::editingFinished, this, [this] { OnChanged(); });
    fileLayout->addWidget(file_);
    auto* fileChecks = new QHBoxLayout;
    fileLayout->addLayout(fileChecks);

    // An entry names its field by a pointer to member: a flag makes a check box, and otherwise an
    // integer or a real field makes an edit. The two ids tested below belong to the gather file
    // and go beside its name. The entry's address is kept, so the table must outlive the page.
    for (const QorGatherBinding& binding : Model::GatherBindings()) {
        QWidget* widget = nullptr;
        if (binding.flag != nullptr)
            widget = AddCheck(binding.id == 1377 || binding.id == 1378 ? static_cast<QLayout*>(fileChecks) : checks,
                              binding.id, binding.label);
        else
            widget = AddEdit(form, binding.id, binding.label);
        bound_.emplace_back(widget, &binding);
    }
    auto* fileButtons = new QHBoxLayout;
    fileLayout->addLayout(fileButtons);
    connect(AddButton(fileButtons, 1375, "Load..."), &QAbstractButton::clicked, this, [this] { OnFile(true); });
    connect(AddButton(fileButtons, 1376, "Save..."), &QAbstractButton::clicked, this, [this] { OnFile(false); });

    outputGroup_ = new QButtonGroup(this);
    auto* outputs = new QVBoxLayout(Group(layout, "Rendering Output"));
    const char* const texts[4] = {"Preview Irradiance Estimate", "Preview Radiance Estimate",
                                  "Preview Global Illumination", "Final"};
    // The loop index is both the offset of the control id and the stored output value, so the last
    // button has id 1390 and stands for output 3. The order of the texts must not change on its
    // own.
    for (int i = 0; i < 4; ++i)
        AddRadio(outputs, outputGroup_, 1387 + i, texts[i], i);
    layout->addStretch(1);
    Refresh();
}

// The readers get the map's fields directly and write them only on success, so bad text leaves the
// old number in place. The output goes through output_, which keeps the last choice when no button
// is checked.
void CQorEditRenderSetupFinalGather::ReadControls() {
    QorGlobalMap& map = model_.GetGlobalMap();
    for (const auto& [widget, binding] : bound_) {
        if (binding->flag != nullptr) {
            map.*(binding->flag) = static_cast<QCheckBox*>(widget)->isChecked() ? 1 : 0;
        } else if (binding->integer != nullptr) {
            ReadInteger(static_cast<QLineEdit*>(widget), map.*(binding->integer));
        } else {
            ReadNumber(static_cast<QLineEdit*>(widget), map.*(binding->real));
        }
    }
    map.gatherFile = ToQorString(file_->text());
    if (outputGroup_->checkedId() >= 0)
        output_ = outputGroup_->checkedId();
    map.output = output_;
}

void CQorEditRenderSetupFinalGather::FillControls() {
    filling_ = true;
    const QorGlobalMap& map = model_.GetGlobalMap();
    for (const auto& [widget, binding] : bound_) {
        if (binding->flag != nullptr)
            static_cast<QCheckBox*>(widget)->setChecked(map.*(binding->flag) != 0);
        else if (binding->integer != nullptr)
            ShowNumber(static_cast<QLineEdit*>(widget), map.*(binding->integer), true);
        else
            ShowNumber(static_cast<QLineEdit*>(widget), map.*(binding->real), false);
    }
    file_->setText(ToQString(map.gatherFile));
    // The button comes from the page's own output_, not from the map. Code that changes the map's
    // output elsewhere has to call Refresh for it to show.
    if (QAbstractButton* radio = outputGroup_->button(output_))
        radio->setChecked(true);
    filling_ = false;
}

// Forces the output into the four choices, so a stored 7 selects button 3. The map itself keeps 7
// until the next ReadControls writes the 3 back.
void CQorEditRenderSetupFinalGather::Refresh() {
    output_ = std::clamp(model_.GetGlobalMap().output, 0, 3);
    FillControls();
}

// Loads when the argument is true and saves otherwise. The controls are read before the prompt, so
// a save includes the latest edits and the fill at the end does not discard them, even if the user
// cancels.
void CQorEditRenderSetupFinalGather::OnFile(bool load) {
    ReadControls();
    QorFileRequest request;
    request.folder = model_.GetPhotonsFolder().ToStdString();
    request.defaultExtension = "yfg";
    request.filter = Model::kGatherFilter;
    std::string path;
    if (load ? QorPrompt::OpenFile(request, path) : QorPrompt::SaveFile(request, path)) {
        if (load)
            model_.LoadGatherFile(QorString(path));
        else
            model_.SaveGatherFile(QorString(path));
    }
    FillControls();
}

// --- Photon maps ---

CQorEditRenderSetupPhotonMap::CQorEditRenderSetupPhotonMap(QorRenderSetupDialogModel& model, Model::Page page)
    : CQorEditRenderSetupPage(model, page) {
    // The three map pages must follow one another in the Page enum, starting with kGlobalMap. The
    // difference, 0 to 2, picks the group title, the file control ids and the id column of the
    // binding table.
    const size_t column = static_cast<size_t>(page - Model::kGlobalMap);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QVBoxLayout(Group(layout, Model::kMapGroupTitles[column]));
    auto* checks = new QVBoxLayout;
    auto* form = new QFormLayout;
    group->addLayout(checks);
    group->addLayout(form);

    areaGroup_ = new QButtonGroup(this);
    auto* area = new QVBoxLayout(Group(layout, "Density Estimation"));
    const int32_t* areaIds = Model::AreaIds(page);
    const bool media = page == Model::kMediaMap;
    const char* const areaTexts[3] = {media ? "Radial Volume Estimation" : "Radial Area Estimation",
                                      "Convex Hull Area Estimation", media ? "Fixed Volume" : "Fixed Area"};
    // An id of 0 means that this map does not offer the choice. The others keep their index as the
    // choice number: if the second id is 0, the buttons are 0 and 2, not 0 and 1, so a number
    // means the same choice on each map page.
    for (int i = 0; i < 3; ++i) {
        if (areaIds[i] != 0)
            AddRadio(area, areaGroup_, areaIds[i], areaTexts[i], i);
    }

    // One row per map, each holding the ids of the file name edit, the load button and the save
    // button.
    const int32_t fileIds[3][3] = {{1005, 1002, 1354}, {1362, 1360, 1361}, {2622, 2625, 2626}};
    auto* fileLayout = new QVBoxLayout(Group(layout, "Photon File"));
    file_ = dialog_controls::WithId(new QLineEdit, fileIds[column][0]);
    connect(file_, &QLineEdit::editingFinished, this, [this] { OnChanged(); });
    fileLayout->addWidget(file_);
    auto* fileChecks = new QHBoxLayout;
    fileLayout->addLayout(fileChecks);
    auto* fileButtons = new QHBoxLayout;
    fileLayout->addLayout(fileButtons);
    connect(AddButton(fileButtons, fileIds[column][1], "Load..."), &QAbstractButton::clicked, this,
            [this] { OnFile(true); });
    connect(AddButton(fileButtons, fileIds[column][2], "Save..."), &QAbstractButton::clicked, this,
            [this] { OnFile(false); });

    // The group is made when the first irradiance control turns up, so a map whose table column
    // has neither of them gets no empty group.
    QLayout* irradiance = nullptr;
    for (const QorMapBinding& binding : Model::MapBindings()) {
        // One table serves all three maps, with an id per map in each entry; 0 leaves the control
        // out of this page, and its field is then neither read nor written here.
        const int32_t id = binding.ids[column];
        if (id == 0)
            continue;
        QWidget* widget = nullptr;
        // Comparing the pointers to members places the check boxes by the field they edit, which
        // holds for all three maps although their ids differ.
        if (binding.flag == &QorPhotonMap::autoload || binding.flag == &QorPhotonMap::autosave) {
            widget = AddCheck(fileChecks, id, binding.label);
        } else if (binding.flag == &QorPhotonMap::irradianceenable || binding.flag == &QorPhotonMap::irradiancelock) {
            if (irradiance == nullptr)
                irradiance = new QHBoxLayout(Group(layout, "Precompute Irradiance"));
            widget = AddCheck(irradiance, id, binding.label);
        } else if (binding.flag != nullptr) {
            widget = AddCheck(checks, id, binding.label);
        } else {
            widget = AddEdit(form, id, binding.label);
        }
        bound_.emplace_back(widget, &binding);
    }
    layout->addStretch(1);
    Refresh();
}

// The limits run on the values just read, and the area choice is written last, so the limits do
// not alter what SetAreaChoice sets. With no button checked, area_ still holds the choice taken by
// Refresh and is written again.
void CQorEditRenderSetupPhotonMap::ReadControls() {
    QorPhotonMap& map = model_.GetMap(GetPage());
    for (const auto& [widget, binding] : bound_) {
        if (binding->flag != nullptr) {
            map.*(binding->flag) = static_cast<QCheckBox*>(widget)->isChecked() ? 1 : 0;
        } else if (binding->integer != nullptr) {
            ReadInteger(static_cast<QLineEdit*>(widget), map.*(binding->integer));
        } else {
            ReadNumber(static_cast<QLineEdit*>(widget), map.*(binding->real));
        }
    }
    map.SetFileName(ToQorString(file_->text()));
    Model::ApplyMapLimits(map);
    if (areaGroup_->checkedId() >= 0)
        area_ = areaGroup_->checkedId();
    Model::SetAreaChoice(map, area_);
}

void CQorEditRenderSetupPhotonMap::FillControls() {
    filling_ = true;
    const QorPhotonMap& map = model_.GetMap(GetPage());
    for (const auto& [widget, binding] : bound_) {
        if (binding->flag != nullptr)
            static_cast<QCheckBox*>(widget)->setChecked(map.*(binding->flag) != 0);
        else if (binding->integer != nullptr)
            ShowNumber(static_cast<QLineEdit*>(widget), map.*(binding->integer), true);
        else
            ShowNumber(static_cast<QLineEdit*>(widget), map.*(binding->real), false);
    }
    file_->setText(ToQString(map.GetFileName()));
    // The lookup gives null for a choice this map has no button for, and the buttons then stay as
    // they are. The choice itself remains in area_.
    if (QAbstractButton* radio = areaGroup_->button(area_))
        radio->setChecked(true);
    filling_ = false;
}

// The only place that takes the area choice from the map. It must run before the first
// ReadControls, which writes area_ to the map; the constructor therefore ends with it.
void CQorEditRenderSetupPhotonMap::Refresh() {
    area_ = Model::GetAreaChoice(model_.GetMap(GetPage()));
    FillControls();
}

// Works like the gather file handler, with the page telling the model which of the three maps to
// load or save. Edits are stored before the prompt opens, and they stay stored when it is
// cancelled.
void CQorEditRenderSetupPhotonMap::OnFile(bool load) {
    ReadControls();
    QorFileRequest request;
    request.folder = model_.GetPhotonsFolder().ToStdString();
    request.defaultExtension = "ypm";
    request.filter = Model::kPhotonFilter;
    std::string path;
    if (load ? QorPrompt::OpenFile(request, path) : QorPrompt::SaveFile(request, path)) {
        if (load)
            model_.LoadPhotonFile(GetPage(), QorString(path));
        else
            model_.SavePhotonFile(GetPage(), QorString(path));
    }
    FillControls();
}
