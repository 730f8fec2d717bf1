// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/material/CQorEditShaderMaterials.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorReaderPause.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "editors/QorEditorErrorBox.h"
#include "editors/QorPreviewObjectCaptions.h"
#include "editors/material/CQorEditShaderInputDialog.h"
#include "shading/QorMaterialViewportBuild.h"
#include "editors/shader/CQorEditShader.h"
#include "engine/QorGlobal.h"
#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "render/QorMaterialPreviewJob.h"
#include "render/QorMaterialPreviewScene.h"
#include "scene/QorStructGlobal.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"
#include "shading/QorShaderInput.h"
#include "shading/QorChangedParts.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "shading/QorShadingFiles.h"
#include "textures/QorTexture.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/QorControlNotification.h"
#include "ui/controls/QorQtControlExchange.h"
#include "ui/sidebar/QorSideBarIcons.h"
#include "ui/QorQtStrings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <cstring>

namespace {

// Shown in the swatches and preview images when there is no material or no picture to show.
const QorColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Pairs a control's id with its tool tip. Build looks the id up in controls_ once the groups are
// made and passes over an id that has no control. The preview objects and options get their tips
// in BuildPreview instead.
struct MaterialTip {
    int32_t id;
    const char* text;
};
using M = CQorEditShaderMaterials;
constexpr MaterialTip kMaterialTips[] = {
    {M::kSlotRadioDisplacement, "Adjust Displacement shader."},
    {M::kSlotRadioSurface, "Adjust Surface shader."},
    {M::kSlotRadioMedia, "Adjust Media shader."},
    {M::kSlotRadioGi, "Adjust Global Illumination shader."},
    {M::kSlotListDisplacement, "Select Displacement shader."},
    {M::kSlotListSurface, "Select Surface shader."},
    {M::kSlotListMedia, "Select Media shader."},
    {M::kSlotListGi, "Select Global Illumination shader."},
    {M::kIorEdit, "Change material Index of Refraction (IOR)."},
    {M::kComputeAmbient, "Signals that the material uses ambient light during shading."},
    {M::kGlowButton, "Material glow color."},
    {M::kGlowEdit, "Material glow cooeficient."},
    {M::kMediaDistance, "Participating Media maximum distance between samples."},
    {M::kMediaDistanceDown, "Adjust Participating Media maximum distance between samples."},
    {M::kMediaDistanceUp, "Adjust Participating Media maximum distance between samples."},
    {M::kMediaRange, "Participating Media range cooeficient."},
    {M::kMediaRangeDown, "Adjust Participating Media range cooeficient."},
    {M::kMediaRangeUp, "Adjust Participating Media range cooeficient."},
    {M::kMediaJitter, "Participating Media sample jittering."},
    {M::kMediaJitterDown, "Adjust Participating Media sample jittering."},
    {M::kMediaJitterUp, "Adjust Participating Media sample jittering."},
    {M::kMediaAaLevel, "Participating Media anti-alliasing level."},
    {M::kMediaAaLevelDown, "Adjust Participating Media anti-alliasing level."},
    {M::kMediaAaLevelUp, "Adjust Participating Media anti-alliasing level."},
    {M::kMediaAaThreshold, "Participating Media anti-alliasing threshold."},
    {M::kMediaAaThresholdDown, "Adjust Participating Media anti-alliasing threshold."},
    {M::kMediaAaThresholdUp, "Adjust Participating Media anti-alliasing threshold."},
    {M::kMediaDensity, "Participating Media density."},
    {M::kMediaDensityDown, "Adjust Participating Media density."},
    {M::kMediaDensityUp, "Adjust Participating Media density."},
    {M::kSubsurfaceEnabled, "Enable Subsurface Scattering."},
    {M::kSubsurfaceButton, "Adjust Subsurface Scattering color."},
    {M::kTranslucencyEdit, "Adjust Subsurface Scattering translucency."},
    {M::kAnisotropyEdit, "Adjust Subsurface Scattering anisotropy cooeficient."},
    {M::kMaxErrorEdit, "Adjust Subsurface Scattering angle error threshold."},
    {M::kPreviewMaterial, "Preview the current material."},
    {M::kKey, "Key material animation tracks."},
    {M::kMaterialList, "Select material to work on."},
    {M::kMaterialName, "Change material name."},
    {M::kLoadMaterial, "Load a file with previously saved material."},
    {M::kSaveMaterial, "Save current material into file."},
    {M::kNewMaterial, "Create a new material."},
    {M::kCopyMaterial, "Copy current material."},
    {M::kDeleteMaterial, "Delete current material."},
    {M::kUseColor, "Use color in D3D previews for this material."},
    {M::kUseTexture, "Use texture in D3D previews for this material."},
    {M::kPickColor, "Pick color for the D3D previews for this material."},
    {M::kViewportTexture, "Pick a texture for the D3D previews for this material."},
    {M::kViewportResolution, "Select texture resolution for the D3D previews for this material."},
    {M::kUpdate, "Update the D3D preview for this material."},
    {M::kUpdateAll, "Update all materials D3D preview materials."},
    {M::kGeneratePov, "Auto generate a simple POV-Ray texture for this material."},
    {M::kPovText, "Edit POV-Ray texture for this material."},
};

// The parameter rows: edit, glider (0 for a check box), label and glider steps.
struct ParameterRow {
    int32_t edit;
    int32_t glider;
    const char* label;
    double step;
};
constexpr ParameterRow kIorRow = {M::kIorEdit, M::kIorGlider, "IOR", 0.001};
constexpr ParameterRow kGlowRow = {M::kGlowEdit, M::kGlowGlider, "Glow Intensity", 0.01};
// These rows and the two above pair an edit with the glider that drives it. OnGlider names the
// rows one by one when it looks for the edit of a moved glider, so a row added here must be added
// there as well.
constexpr ParameterRow kSubsurfaceRows[] = {
    {M::kTranslucencyEdit, M::kTranslucencyGlider, "Translucency", 0.01},
    {M::kAnisotropyEdit, M::kAnisotropyGlider, "Anisotropy (G)", 0.01},
    {M::kMaxErrorEdit, M::kMaxErrorGlider, "Max Error", 0.01},
};

// A media row is a plain line edit with a minus and a plus button. No track is bound to it: its
// value passes through the page's media copies, by OnMediaEdit when typed and by StepMedia when
// stepped.
struct MediaRow {
    int32_t edit;
    int32_t down;
    int32_t up;
    const char* label;
};
constexpr MediaRow kMediaRows[] = {
    {M::kMediaDistance, M::kMediaDistanceDown, M::kMediaDistanceUp, "Max Distance"},
    {M::kMediaRange, M::kMediaRangeDown, M::kMediaRangeUp, "Max Range"},
    {M::kMediaJitter, M::kMediaJitterDown, M::kMediaJitterUp, "Jitter Ratio"},
    {M::kMediaAaLevel, M::kMediaAaLevelDown, M::kMediaAaLevelUp, "Max AA Level"},
    {M::kMediaAaThreshold, M::kMediaAaThresholdDown, M::kMediaAaThresholdUp, "AA Threshold"},
    {M::kMediaDensity, M::kMediaDensityDown, M::kMediaDensityUp, "Density Ratio"},
};

// The position is the slot number: 0 displacement, 1 surface, 2 media, 3 global illumination. The
// same number indexes kSlotRadios, kSlotLists, slotLists_ and slotShaders_ and is passed to the
// material's data, so the order must not change in one place alone.
constexpr const char* kSlotLabels[4] = {"Displacement Shader", "Surface Shader", "Media Shader", "GI Shader Override"};
// The position is also the index into previewFlags, kOptionChecks and kOptionTips; entry 0 here
// labels the control that writes previewFlags[0].
constexpr const char* kOptionLabels[7] = {"Show Background", "Use 2 Lights",          "Use Ambient Light",
                                          "Use UVW Mapping", "Enable Anti-Alliasing", "Half-Size Preview",
                                          "Enable Media"};
constexpr const char* kOptionTips[7] = {
    "Use checkered backound in preview.",   "Use two lights in preview.",
    "Use ambient light in preview.",        "Use UVW Mapping in preview.",
    "Anitallias preview images.",           "Use half sized image in preview to speed it up.",
    "Enable media calculations in preview."};
// The position in this table is what the material stores as displayResolution, 0 to 4, so entries
// must not be reordered. RefreshViewportPreview and OnViewportList clamp to that range.
constexpr const char* kResolutions[5] = {"16 * 16", "32 * 32", "64 * 64", "128 * 128", "256 * 256"};
// The controls that stay usable without a material.
constexpr int32_t kAlwaysEnabled[] = {M::kLoadMaterial, M::kNewMaterial, M::kMaterialList, M::kUpdateAll};

// The texture's name as a file-name stem: digits and lower-case letters kept, capitals lowered,
// anything else an underscore.
std::string Identifier(const QorString& name) {
    // Works byte by byte, so a character stored in several bytes becomes as many underscores.
    // "Brick Wall" gives brick_wall. Different names can give the same stem, which is why
    // MakePovText puts the texture's id behind it.
    std::string out = name.ToStdString();
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            c = '_';
    }
    return out;
}

QorString Number(float value) {
    QorString text;
    text.SetFloat(value, 3);
    return text;
}

// Used for both loading and saving, so the two prompts share filter, extension and starting
// folder. Without an editing state the folder is left at the request's default.
QorFileRequest MaterialFileRequest(QorGlobal& global, const char* caption) {
    QorFileRequest request;
    request.caption = caption;
    request.defaultExtension = "yvm";
    request.filter = CQorEditShaderMaterials::kFilter;
    if (QorStructGlobal* editing = global.GetEditingState())
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderMaterials).ToStdString();
    return request;
}

// A block's state as bytes, through a fresh copy so that what no copy carries (the display image,
// derived tables) never tells two equal blocks apart.
std::vector<uint8_t> Fingerprint(const QorResourceParameters& block) {
    std::unique_ptr<QorResourceParameters> copy(block.Clone());
    // The size is asked of the same copy that is then saved, so the buffer fits what Save writes.
    std::vector<uint8_t> bytes(static_cast<size_t>(copy->GetSaveSize(0)));
    copy->Save(bytes.data(), 0);
    return bytes;
}

void KeyTracks(QorMaterialData& data, std::initializer_list<const char*> names) {
    // The names must match those in the material's parameter table. A name that is not found is
    // passed over without a message, and that component then gets no key.
    for (const char* name : names)
        if (QorController* track = data.GetParameterTable().Find(QorString(name)))
            track->SetKeyAtCurrentTime();
}

} // namespace

// The order matters: Build makes the controls, the refills put entries into the lists, and only
// then can SetMaterial find and select the stored material in them. SetMaterial also accepts null
// and then shows the page empty and disabled.
CQorEditShaderMaterials::CQorEditShaderMaterials(CQorEditShader& host, QWidget* parent)
    : CQorEditDialog(parent), host_(host) {
    Build();
    buildTimer_ = new QTimer(this);
    // Every 10 ms while a viewport build runs, PollBuild collects finished images on the page's
    // own thread. The timer is started with a build, not here, and stopped when the build ends.
    buildTimer_->setInterval(10);
    connect(buildTimer_, &QTimer::timeout, this, &CQorEditShaderMaterials::PollBuild);
    RefillShaderLists();
    RefillMaterialList();
    RefillPreviewTextureList();
    QorMaterial* current = nullptr;
    if (QorStructGlobal* editing = host_.GetGlobal().GetEditingState())
        current =
            dynamic_cast<QorMaterial*>(host_.GetGlobal().GetResourceManager().Find(editing->selectedMaterialId, false));
    SetMaterial(current);
}

// Takes things down in dependency order. The event filter goes first, so that a focus loss of the
// text field no longer commits. The build is then canceled and joined, because its results are
// handed over through this page.
CQorEditShaderMaterials::~CQorEditShaderMaterials() {
    Detach();
    pov_->removeEventFilter(this);
    CancelBuild();
    WaitForBuild();
    delete gesture_;
    gesture_ = nullptr;
    // Deleted here rather than left to QWidget, since the panel holds callbacks into this page and
    // its destructor still looks up the material through the editor's global state.
    delete inputs_;
    inputs_ = nullptr;
    // The remaining child widgets are destroyed after the page's members. Cutting their signals
    // now keeps a late focus change from calling a handler of a page that is gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Gives null for an id that no builder registered. Several callers cast the result and use it
// straight away, so an id they pass must have been entered in controls_ during Build.
QWidget* CQorEditShaderMaterials::GetControl(int32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

// The page keeps only the id and looks the material up on each call. A material removed elsewhere
// therefore reads as null instead of leaving a stale pointer; -1 stands for no material.
QorMaterial* CQorEditShaderMaterials::GetCurrentMaterial() const {
    return currentId_ >= 0 ? dynamic_cast<QorMaterial*>(host_.GetGlobal().GetResourceManager().Find(currentId_, false))
                           : nullptr;
}

// Answers from the page's copies, not from the material, so the result is as fresh as the last
// TakeMediaValues or StepMedia. The whole-number level is widened to double, and an id that is not
// a media field gives 0.
double CQorEditShaderMaterials::GetMediaValue(int32_t edit) const {
    switch (edit) {
    case kMediaDistance:
        return mediaDistance_;
    case kMediaRange:
        return mediaRange_;
    case kMediaJitter:
        return mediaJitter_;
    case kMediaAaLevel:
        return mediaAaLevel_;
    case kMediaAaThreshold:
        return mediaAaThreshold_;
    case kMediaDensity:
        return mediaDensity_;
    default:
        return 0.0;
    }
}

// --- Building ---------------------------------------------------------------------------------

void CQorEditShaderMaterials::Build() {
    // The page is taller than the window's usual size: it scrolls rather than widen the window.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The inner widget grows with the window and keeps at least its minimum size; below that the
    // scroll area shows bars.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* columns = new QHBoxLayout(inner);
    auto* left = new QVBoxLayout();
    auto* middle = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    columns->addLayout(left, 3);
    columns->addLayout(middle, 3);
    columns->addLayout(right, 3);
    left->addWidget(BuildMaterialGroup());
    left->addWidget(BuildSlots(), 1);
    middle->addWidget(BuildProperties());
    middle->addWidget(BuildMedia());
    middle->addWidget(BuildSubsurface());
    middle->addStretch(1);
    right->addWidget(BuildPreview());
    right->addWidget(BuildViewportGroup());
    right->addWidget(BuildPovGroup(), 1);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    // Runs after the groups are built, because the lookup works through controls_, which the
    // builders fill.
    for (const MaterialTip& tip : kMaterialTips)
        if (QWidget* control = GetControl(tip.id))
            control->setToolTip(QString::fromUtf8(tip.text));
    // Gives each control without a name its id as object name, so that it can be found by number.
    // Names set earlier are kept.
    for (auto& [id, control] : controls_)
        if (control->objectName().isEmpty())
            control->setObjectName(QString::number(id));
}

QWidget* CQorEditShaderMaterials::BuildMaterialGroup() {
    auto* group = new QGroupBox(QStringLiteral("Material"), this);
    auto* grid = new QGridLayout(group);
    materials_ = new CQorSortedComboBox(group, kMaterialList);
    controls_[kMaterialList] = materials_;
    grid->addWidget(materials_, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Material Name"), group), 1, 0);
    name_ = new QLineEdit(group);
    controls_[kMaterialName] = name_;
    grid->addWidget(name_, 1, 1, 1, 2);
    connect(materials_, &QComboBox::currentIndexChanged, this, [this](int index) { ChooseMaterial(index); });
    // Qt sends this both on Enter and when the field loses the focus, changed or not.
    // RenameMaterial therefore compares the text with the present name first.
    connect(name_, &QLineEdit::editingFinished, this, &CQorEditShaderMaterials::RenameMaterial);
    const struct {
        int32_t id;
        const char* label;
        int row;
        int column;
    } kButtons[] = {
        {kLoadMaterial, "Load Material...", 2, 0},  {kSaveMaterial, "Save Material...", 2, 1},
        {kNewMaterial, "New Material", 3, 0},       {kCopyMaterial, "Copy Material", 3, 1},
        {kDeleteMaterial, "Delete Material", 3, 2},
    };
    for (const auto& row : kButtons) {
        auto* button = new CQorPushButton(QString::fromUtf8(row.label), group, row.id);
        button->setAutoDefault(false);
        controls_[row.id] = button;
        grid->addWidget(button, row.row, row.column);
        // Copied out of the table row, because the handler lives on after the local table has
        // gone.
        const int32_t id = row.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            switch (id) {
            case kLoadMaterial:
                LoadMaterial();
                break;
            case kSaveMaterial:
                SaveMaterial();
                break;
            case kNewMaterial:
                NewMaterial();
                break;
            case kCopyMaterial:
                CopyMaterial();
                break;
            // Deleting is the default branch. A button added to the table without a case of its
            // own would delete the material when clicked.
            default:
                DeleteMaterial();
                break;
            }
        });
    }
    auto* key = new CQorPushButton(QStringLiteral("Key"), group, kKey);
    key->setIcon(QorSideBarIcons::KeyIcon());
    key->setAutoDefault(false);
    controls_[kKey] = key;
    grid->addWidget(key, 2, 2);
    connect(key, &QPushButton::clicked, this, &CQorEditShaderMaterials::Key);
    return group;
}

QWidget* CQorEditShaderMaterials::BuildSlots() {
    auto* group = new QGroupBox(QStringLiteral("Shader Input Definition"), this);
    auto* grid = new QGridLayout(group);
    slotGroup_ = new QButtonGroup(this);
    for (int32_t s = 0; s < 4; ++s) {
        auto* radio = new QRadioButton(QString::fromUtf8(kSlotLabels[s]), group);
        // The slot number serves as the button's id in the group, so a click arrives at ChooseSlot
        // as that number and ShowValues can find the button by slot_.
        slotGroup_->addButton(radio, s);
        controls_[kSlotRadios[static_cast<size_t>(s)]] = radio;
        grid->addWidget(radio, s, 0);
        auto* list = new QComboBox(group);
        list->setProperty("controlId", kSlotLists[static_cast<size_t>(s)]);
        slotLists_[static_cast<size_t>(s)] = list;
        controls_[kSlotLists[static_cast<size_t>(s)]] = list;
        grid->addWidget(list, s, 1);
        // The test for filling_ stands here because ChooseShader has none: without it, refilling
        // the lists would write shader ids back into the material.
        connect(list, &QComboBox::currentIndexChanged, this, [this, s] {
            if (!filling_)
                ChooseShader(s);
        });
    }
    connect(slotGroup_, &QButtonGroup::idClicked, this, [this](int s) { ChooseSlot(s); });
    inputFrame_ = new QFrame(group);
    static_cast<QFrame*>(inputFrame_)->setFrameShape(QFrame::StyledPanel);
    // The panel's 315 pixels plus 24, so 339, leave room beside the rows. BuildInputPanel later
    // adds the panel to the layout made here.
    inputFrame_->setMinimumSize(CQorEditShaderInputDialog::kWidth + 24, 200);
    auto* frameLayout = new QVBoxLayout(inputFrame_);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    controls_[kInputFrame] = inputFrame_;
    grid->addWidget(inputFrame_, 4, 0, 1, 2);
    grid->setRowStretch(4, 1);
    return group;
}

QWidget* CQorEditShaderMaterials::BuildProperties() {
    auto* group = new QGroupBox(QStringLiteral("Material Properties"), this);
    auto* grid = new QGridLayout(group);
    // Makes a label, an edit and a glider on one line and enters the pair in propertyEdits_ and
    // gliders_. Bind, ShowNoValues and SetMaterial walk those lists, so a control missing from
    // them would neither follow the material nor be cleared.
    const auto parameter = [this, group, grid](const ParameterRow& row, int line) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), group), line, 0);
        auto* edit = new CQorParameterEdit(group, row.edit);
        auto* glider = new CQorGliderControl(group, row.glider);
        controls_[row.edit] = edit;
        controls_[row.glider] = glider;
        propertyEdits_.push_back(edit);
        gliders_.push_back(glider);
        grid->addWidget(edit, line, 1);
        grid->addWidget(glider, line, 2);
        connect(edit, &CQorParameterEdit::Notify, this, [this](int id, int code) {
            if (code == QorControlNotification::kGestureEnd)
                OnPropertyEdit(id);
        });
        connect(glider, &CQorGliderControl::Notify, this, [this](int id, int code) { OnGlider(id, code); });
    };
    parameter(kIorRow, 0);
    auto* ambient = new CQorCheckButton(QStringLiteral("Compute Light Ambient"), group, kComputeAmbient);
    controls_[kComputeAmbient] = ambient;
    grid->addWidget(ambient, 1, 0, 1, 3);
    // Each notification of the check box is taken as an edit, whatever its code. Typed lets it
    // through, since a check box is not a line edit.
    connect(ambient, &CQorCheckButton::Notify, this, [this](int id, int) { OnPropertyEdit(id); });
    grid->addWidget(new QLabel(QStringLiteral("Glow Color"), group), 2, 0);
    glowSwatch_ = new CQorImagePreview(group);
    glowSwatch_->setMinimumSize(60, 20);
    controls_[kGlowSwatch] = glowSwatch_;
    grid->addWidget(glowSwatch_, 2, 1);
    auto* glow = new CQorPushButton(QStringLiteral("..."), group, kGlowButton);
    glow->setAutoDefault(false);
    controls_[kGlowButton] = glow;
    grid->addWidget(glow, 2, 2);
    connect(glow, &QPushButton::clicked, this, [this] { ChooseColor(false); });
    parameter(kGlowRow, 3);
    return group;
}

QWidget* CQorEditShaderMaterials::BuildMedia() {
    auto* group = new QGroupBox(QStringLiteral("Media Sampling Properties"), this);
    auto* grid = new QGridLayout(group);
    int line = 0;
    for (const MediaRow& row : kMediaRows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), group), line, 0);
        auto* edit = new QLineEdit(group);
        edit->setProperty("controlId", row.edit);
        controls_[row.edit] = edit;
        grid->addWidget(edit, line, 1);
        connect(edit, &QLineEdit::editingFinished, this, [this, id = row.edit] { OnMediaEdit(id); });
        // The minus button comes first, in column 2, and the plus button in column 3. Both hand
        // the id of the row's edit to StepMedia, which knows the values by that id and not by the
        // button's.
        for (bool up : {false, true}) {
            const int32_t id = up ? row.up : row.down;
            auto* button = new CQorPushButton(QString::fromUtf8(up ? "+" : "-"), group, id);
            button->setAutoDefault(false);
            button->setMaximumWidth(28);
            controls_[id] = button;
            grid->addWidget(button, line, up ? 3 : 2);
            const int32_t editId = row.edit;
            connect(button, &QPushButton::clicked, this, [this, editId, up] { StepMedia(editId, up); });
        }
        ++line;
    }
    return group;
}

QWidget* CQorEditShaderMaterials::BuildSubsurface() {
    auto* group = new QGroupBox(QStringLiteral("Subsurface Scattering Properties"), this);
    auto* grid = new QGridLayout(group);
    auto* enabled = new CQorCheckButton(QStringLiteral("Enable Subsurface Scattering"), group, kSubsurfaceEnabled);
    controls_[kSubsurfaceEnabled] = enabled;
    grid->addWidget(enabled, 0, 0, 1, 3);
    connect(enabled, &CQorCheckButton::Notify, this, [this](int id, int) { OnPropertyEdit(id); });
    grid->addWidget(new QLabel(QStringLiteral("Diffuse Reflectance"), group), 1, 0);
    subsurfaceSwatch_ = new CQorImagePreview(group);
    subsurfaceSwatch_->setMinimumSize(60, 20);
    controls_[kSubsurfaceSwatch] = subsurfaceSwatch_;
    grid->addWidget(subsurfaceSwatch_, 1, 1);
    auto* button = new CQorPushButton(QStringLiteral("..."), group, kSubsurfaceButton);
    button->setAutoDefault(false);
    controls_[kSubsurfaceButton] = button;
    grid->addWidget(button, 1, 2);
    connect(button, &QPushButton::clicked, this, [this] { ChooseColor(true); });
    int line = 2;
    // The same wiring as in BuildProperties: the edit commits when its gesture ends and the glider
    // reports each phase to OnGlider. Lines start at 2, below the check box and the colour row.
    for (const ParameterRow& row : kSubsurfaceRows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), group), line, 0);
        auto* edit = new CQorParameterEdit(group, row.edit);
        auto* glider = new CQorGliderControl(group, row.glider);
        controls_[row.edit] = edit;
        controls_[row.glider] = glider;
        propertyEdits_.push_back(edit);
        gliders_.push_back(glider);
        grid->addWidget(edit, line, 1);
        grid->addWidget(glider, line, 2);
        connect(edit, &CQorParameterEdit::Notify, this, [this](int id, int code) {
            if (code == QorControlNotification::kGestureEnd)
                OnPropertyEdit(id);
        });
        connect(glider, &CQorGliderControl::Notify, this, [this](int id, int code) { OnGlider(id, code); });
        ++line;
    }
    return group;
}

QWidget* CQorEditShaderMaterials::BuildPreview() {
    auto* group = new QGroupBox(QStringLiteral("Material Quick-Render"), this);
    auto* grid = new QGridLayout(group);
    preview_ = new CQorImagePreview(group);
    preview_->setMinimumSize(160, 160);
    controls_[kPreviewImage] = preview_;
    grid->addWidget(preview_, 0, 0, 1, 4);
    previewProgress_ = new QProgressBar(group);
    // Progress is counted in thousandths; paintEvent clamps the host's figure to the same range.
    previewProgress_->setRange(0, 1000);
    previewProgress_->setValue(0);
    previewProgress_->setTextVisible(false);
    controls_[kPreviewProgress] = previewProgress_;
    grid->addWidget(previewProgress_, 1, 0, 1, 4);
    objectGroup_ = new QButtonGroup(this);
    // Eight objects stand four to a row from grid row 2: object 5 comes to row 3, column 1. The
    // object's number is its button id and is stored as it is in previewValue.
    for (int32_t i = 0; i < 8; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(preview_objects::kLabels[i]), group);
        radio->setToolTip(QString::fromUtf8(preview_objects::kTips[i]));
        objectGroup_->addButton(radio, i);
        controls_[kObjectRadios[static_cast<size_t>(i)]] = radio;
        grid->addWidget(radio, 2 + i / 4, i % 4);
    }
    // OnPreviewOption takes an object or a flag and -1 for the one that did not change; the check
    // boxes below pass the pair the other way round.
    connect(objectGroup_, &QButtonGroup::idClicked, this, [this](int object) { OnPreviewOption(object, -1); });
    for (int32_t i = 0; i < 7; ++i) {
        auto* check = new QCheckBox(QString::fromUtf8(kOptionLabels[i]), group);
        check->setToolTip(QString::fromUtf8(kOptionTips[i]));
        controls_[kOptionChecks[static_cast<size_t>(i)]] = check;
        // Seven options in two columns, each two grid cells wide: option 3 comes to row 5, column
        // 2. They fill rows 4 to 7, so the button below starts at row 8.
        grid->addWidget(check, 4 + i / 2, i % 2 * 2, 1, 2);
        connect(check, &QCheckBox::clicked, this, [this, i] { OnPreviewOption(-1, i); });
    }
    auto* button = new CQorPushButton(QStringLiteral("Preview Material"), group, kPreviewMaterial);
    button->setAutoDefault(false);
    controls_[kPreviewMaterial] = button;
    grid->addWidget(button, 8, 0, 1, 4);
    connect(button, &QPushButton::clicked, this, &CQorEditShaderMaterials::PreviewMaterial);
    return group;
}

QWidget* CQorEditShaderMaterials::BuildViewportGroup() {
    auto* group = new QGroupBox(QStringLiteral("Preview Material Appearance"), this);
    auto* grid = new QGridLayout(group);
    viewportImage_ = new CQorImagePreview(group);
    viewportImage_->setMinimumSize(64, 64);
    controls_[kViewportImage] = viewportImage_;
    grid->addWidget(viewportImage_, 0, 0, 3, 1);
    viewportMode_ = new QButtonGroup(this);
    auto* useColor = new QRadioButton(QStringLiteral("Use Color"), group);
    auto* useTexture = new QRadioButton(QStringLiteral("Use Texture"), group);
    // The ids 0 and 1 are stored unchanged as the display type by SetViewportMode, and the page
    // tests for 1 to mean the texture. The numbers must stay as they are.
    viewportMode_->addButton(useColor, 0);
    viewportMode_->addButton(useTexture, 1);
    controls_[kUseColor] = useColor;
    controls_[kUseTexture] = useTexture;
    grid->addWidget(useColor, 0, 1);
    grid->addWidget(useTexture, 0, 2);
    connect(viewportMode_, &QButtonGroup::idClicked, this, [this](int mode) { SetViewportMode(mode); });
    grid->addWidget(new QLabel(QStringLiteral("Color"), group), 1, 1);
    viewportSwatch_ = new CQorImagePreview(group);
    viewportSwatch_->setMinimumSize(40, 20);
    controls_[kViewportSwatch] = viewportSwatch_;
    grid->addWidget(viewportSwatch_, 1, 2);
    auto* pick = new CQorPushButton(QStringLiteral("Pick Color..."), group, kPickColor);
    pick->setAutoDefault(false);
    controls_[kPickColor] = pick;
    grid->addWidget(pick, 1, 3);
    connect(pick, &QPushButton::clicked, this, &CQorEditShaderMaterials::PickViewportColor);
    grid->addWidget(new QLabel(QStringLiteral("Texture"), group), 2, 1);
    textures_ = new CQorSortedComboBox(group, kViewportTexture);
    controls_[kViewportTexture] = textures_;
    grid->addWidget(textures_, 2, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Texture Resolution"), group), 3, 1);
    resolution_ = new QComboBox(group);
    for (const char* text : kResolutions)
        resolution_->addItem(QString::fromUtf8(text));
    controls_[kViewportResolution] = resolution_;
    grid->addWidget(resolution_, 3, 2, 1, 2);
    // One handler serves both lists; the flag says which of them changed, true for the resolution.
    // OnViewportList then reads only that list.
    connect(textures_, &QComboBox::currentIndexChanged, this, [this] { OnViewportList(false); });
    connect(resolution_, &QComboBox::currentIndexChanged, this, [this] { OnViewportList(true); });
    auto* update = new CQorPushButton(QStringLiteral("Update"), group, kUpdate);
    auto* updateAll = new CQorPushButton(QStringLiteral("Update All"), group, kUpdateAll);
    for (QPushButton* b : {static_cast<QPushButton*>(update), static_cast<QPushButton*>(updateAll)})
        b->setAutoDefault(false);
    controls_[kUpdate] = update;
    controls_[kUpdateAll] = updateAll;
    grid->addWidget(update, 4, 1);
    grid->addWidget(updateAll, 4, 2);
    connect(update, &QPushButton::clicked, this, &CQorEditShaderMaterials::UpdateViewportPreview);
    connect(updateAll, &QPushButton::clicked, this, &CQorEditShaderMaterials::UpdateAllViewportPreviews);
    viewportProgress_ = new QProgressBar(group);
    viewportProgress_->setRange(0, 1000);
    viewportProgress_->setValue(0);
    viewportProgress_->setTextVisible(false);
    controls_[kViewportProgress] = viewportProgress_;
    grid->addWidget(viewportProgress_, 5, 0, 1, 4);
    return group;
}

QWidget* CQorEditShaderMaterials::BuildPovGroup() {
    auto* group = new QGroupBox(QStringLiteral("POV-Ray Texture Definition (OPTIONAL)"), this);
    auto* layout = new QVBoxLayout(group);
    auto* generate =
        new CQorPushButton(QStringLiteral("Generate Texture Definition Based on View Appearance"), group, kGeneratePov);
    generate->setAutoDefault(false);
    controls_[kGeneratePov] = generate;
    layout->addWidget(generate);
    connect(generate, &QPushButton::clicked, this, &CQorEditShaderMaterials::GeneratePovText);
    pov_ = new QPlainTextEdit(group);
    pov_->setLineWrapMode(QPlainTextEdit::NoWrap);
    controls_[kPovText] = pov_;
    layout->addWidget(pov_, 1);
    // QPlainTextEdit has no signal for a finished edit. The filter lets eventFilter see the field
    // lose its focus, and that commits the text.
    pov_->installEventFilter(this);
    return group;
}

// Commits the text and still passes the event on, so that the field handles its own loss of focus
// as usual.
bool CQorEditShaderMaterials::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pov_ && event->type() == QEvent::FocusOut)
        OnPovTextEdited();
    return CQorEditDialog::eventFilter(watched, event);
}

// --- Showing ----------------------------------------------------------------------------------

void CQorEditShaderMaterials::Bind(QorMaterial* material) {
    if (material == nullptr) {
        // The controls let go of the last material's tracks, whose key changes would show its values.
        for (CQorParameterEdit* edit : propertyEdits_)
            edit->SetController(nullptr);
        for (int32_t id : {kComputeAmbient, kSubsurfaceEnabled})
            static_cast<CQorCheckButton*>(GetControl(id))->SetController(nullptr);
        for (CQorGliderControl* glider : gliders_)
            glider->SetController(nullptr);
        return;
    }
    // Each control is paired with its track by the controlId property, so the ids in the page and
    // in the material's parameter table must agree. RefreshFromMaterial binds again each time it
    // shows a material.
    QorAnimatable& table = material->GetData()->GetParameterTable();
    for (CQorParameterEdit* edit : propertyEdits_)
        table.BindControl(edit->property("controlId").toInt(), edit);
    table.BindControl(kComputeAmbient, static_cast<CQorCheckButton*>(GetControl(kComputeAmbient)));
    table.BindControl(kSubsurfaceEnabled, static_cast<CQorCheckButton*>(GetControl(kSubsurfaceEnabled)));
    for (CQorGliderControl* glider : gliders_) {
        const int32_t id = glider->property("controlId").toInt();
        // The refraction index moves in steps of 0.001, the other gliders in steps of 0.01.
        const double step = id == kIorGlider ? 0.001 : 0.01;
        table.BindSpinner(id, glider, step, step);
    }
}

// Fields with tracks go through the material's parameter table, the six media fields through the
// page's copies. Reading a media field therefore changes only a copy, and OnMediaEdit must still
// limit it and store it in the material. Without a material nothing is exchanged.
void CQorEditShaderMaterials::DoDataExchange(QorControlExchange& exchange) {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    material->GetData()->GetParameterTable().DoDataExchange(exchange);
    exchange.ExchangeDouble(kMediaDistance, mediaDistance_);
    exchange.ExchangeDouble(kMediaRange, mediaRange_);
    exchange.ExchangeDouble(kMediaJitter, mediaJitter_);
    exchange.ExchangeInt(kMediaAaLevel, mediaAaLevel_);
    exchange.ExchangeDouble(kMediaAaThreshold, mediaAaThreshold_);
    exchange.ExchangeDouble(kMediaDensity, mediaDensity_);
}

// Shows the material's values, the chosen slot and the preview options. TakeMediaValues has to
// come first, since DoDataExchange shows the media copies. filling_ ends up false here whatever it
// was before, so a caller must not rely on it staying set across this call.
void CQorEditShaderMaterials::ShowValues() {
    TakeMediaValues();
    if (GetCurrentMaterial() != nullptr)
        UpdateData(false);
    else
        ShowNoValues();
    filling_ = true;
    if (QAbstractButton* radio = slotGroup_->button(slot_))
        radio->setChecked(true);
    if (const QorStructGlobal* editing = host_.GetGlobal().GetEditingState()) {
        // Object and option flags belong to the editing state, not to the material, so they are
        // shown even when no material is chosen.
        const QorPreviewOptions options = QorPreviewOptions::From(*editing);
        if (QAbstractButton* radio = objectGroup_->button(options.object))
            radio->setChecked(true);
        for (int32_t i = 0; i < 7; ++i)
            static_cast<QCheckBox*>(GetControl(kOptionChecks[static_cast<size_t>(i)]))
                ->setChecked(editing->previewFlags[static_cast<size_t>(i)] != 0);
    }
    filling_ = false;
}

// DoDataExchange does nothing without a material, so the last one's values would stay on screen;
// this empties the fields by hand.
void CQorEditShaderMaterials::ShowNoValues() {
    filling_ = true;
    for (CQorParameterEdit* edit : propertyEdits_) {
        edit->clear();
        edit->SetBackColor(QorQtControlExchange::kNoKey);
        edit->SetTextColor(Qt::black);
    }
    for (int32_t id : {kComputeAmbient, kSubsurfaceEnabled}) {
        auto* check = static_cast<CQorCheckButton*>(GetControl(id));
        check->SetChecked(false);
        check->SetBackColor(QorQtControlExchange::kNoKey);
    }
    for (CQorGliderControl* glider : gliders_)
        glider->update();
    for (const MediaRow& row : kMediaRows)
        static_cast<QLineEdit*>(GetControl(row.edit))->clear();
    // Entry 0 is the blank one that RefillShaderLists puts in front. filling_ keeps the change
    // from reaching ChooseShader.
    for (QComboBox* list : slotLists_)
        list->setCurrentIndex(0);
    filling_ = false;
}

void CQorEditShaderMaterials::TakeMediaValues() {
    // The copies follow the material: its words may have changed it since the page filled them.
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    const QorMaterialData& data = *material->GetData();
    mediaDistance_ = data.mediaDistance;
    mediaRange_ = data.mediaRange;
    mediaJitter_ = data.mediaJitter;
    mediaAaLevel_ = data.mediaMaxAntialiasing;
    mediaAaThreshold_ = data.mediaAntialiasingThreshold;
    mediaDensity_ = data.mediaDensity;
}

// Controls for loading, making and choosing a material stay on even with off asked for, as they
// are the way to get a material again. RefreshViewportPreview then narrows this further for the
// colour and texture controls, so it has to run later.
void CQorEditShaderMaterials::EnableAll(bool on) {
    for (auto& [id, control] : controls_) {
        const bool always =
            std::find(std::begin(kAlwaysEnabled), std::end(kAlwaysEnabled), id) != std::end(kAlwaysEnabled);
        control->setEnabled(always || on);
    }
}

void CQorEditShaderMaterials::PaintSwatches() {
    QorMaterial* material = GetCurrentMaterial();
    glowSwatch_->ShowColor(material != nullptr ? material->GetData()->glowColor : kBlack);
    subsurfaceSwatch_->ShowColor(material != nullptr ? material->GetData()->subsurfaceReflectance : kBlack);
}

// Makes a material, or none, the current one. The preview is stopped first, before anything it may
// be reading changes. currentId_ must be set before RefreshFromMaterial, which treats a material
// with any other id as none.
void CQorEditShaderMaterials::SetMaterial(QorMaterial* material) {
    host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    currentId_ = material != nullptr ? material->GetId() : -1;
    Bind(material);
    RefreshFromMaterial(material);
    if (material != nullptr) {
        host_.SetPreviewMaterial(material->GetId());
        host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandLarge);
    } else {
        // With no material there is nothing to render, so the host gets the stale command instead
        // of a new large preview.
        host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
    }
    for (CQorGliderControl* glider : gliders_)
        glider->update();
    ShowValues();
}

void CQorEditShaderMaterials::SelectSlotShaders(const QorMaterialData& data) {
    // The earlier state is put back at the end, not simply cleared, because RefreshFromMaterial
    // calls this in the middle of its own filling.
    const bool filling = std::exchange(filling_, true);
    for (int32_t s = 0; s < 4; ++s) {
        const int32_t id = data.GetShaderId(s);
        const bool exists = dynamic_cast<QorShader*>(host_.GetGlobal().GetResourceManager().Find(id, false)) != nullptr;
        // A shader id that no longer resolves is shown as the blank entry, but the material keeps
        // the id. If that shader is listed later, CatchUp calls this again and the slot shows it.
        slotShaders_[static_cast<size_t>(s)] = exists ? id : -1;
        QComboBox* list = slotLists_[static_cast<size_t>(s)];
        list->setCurrentIndex(std::max(0, list->findData(QVariant(exists ? id : -1))));
    }
    filling_ = filling;
}

// Fills the whole page from one material, or empties it for null. A material that is not the
// current one is treated as null, so the page does not show one material while its handlers edit
// another.
void CQorEditShaderMaterials::RefreshFromMaterial(QorMaterial* material) {
    QorGlobal& global = host_.GetGlobal();
    QorStructGlobal* editing = global.GetEditingState();
    if (material != nullptr && material->GetId() != currentId_)
        material = nullptr;
    filling_ = true;
    if (material != nullptr) {
        EnableAll(true);
        Bind(material);
        QorMaterialData& data = *material->GetData();
        // UpdateInputs changes the inputs in place, hence the pause before it. It runs over each
        // slot here, ahead of BuildInputPanel, which makes its rows from the inputs it then finds.
        Pause();
        for (int32_t s = 0; s < QorMaterialData::kSlotCount; ++s)
            material->UpdateInputs(s);
        SelectSlotShaders(data);
        materials_->setCurrentIndex(materials_->findData(QVariant(material->GetId())));
        name_->setText(ToQString(material->GetName()));
        QString text;
        // Each line gets a line break, the last one too. OnPovTextEdited drops the empty piece
        // that this leaves when it splits the text again.
        for (int32_t i = 0; i < data.GetPovTextLineCount(); ++i)
            text += ToQString(data.GetPovTextLine(i)) + QLatin1Char('\n');
        pov_->setPlainText(text);
        // The choice is also kept in the editing state. OnMessage reads it back after a reset or
        // an undo to decide which material to show.
        if (editing != nullptr)
            editing->selectedMaterialId = material->GetId();
    } else {
        EnableAll(false);
        Bind(nullptr);
        slotShaders_.fill(-1);
        materials_->setCurrentIndex(-1);
        name_->clear();
        pov_->clear();
        if (editing != nullptr)
            editing->selectedMaterialId = -1;
    }
    // Filling ends before the panel is built and the values are shown, as those steps set and
    // clear the flag themselves.
    filling_ = false;
    PaintSwatches();
    BuildInputPanel();
    preview_->ShowColor(kBlack);
    RefreshViewportPreview();
    ShowValues();
}

// Pairs each visible resource's name with its id as item data. The page finds and chooses entries
// by the id, so two resources may bear the same name.
std::vector<std::pair<QString, QVariant>> CQorEditShaderMaterials::Named(int32_t kind) const {
    std::vector<std::pair<QString, QVariant>> items;
    for (const QorResource* resource : host_.GetGlobal().GetResourceManager().GetVisible(kind))
        items.emplace_back(ToQString(resource->GetName()), QVariant(resource->GetId()));
    return items;
}

void CQorEditShaderMaterials::RefillShaderLists() {
    filling_ = true;
    const std::vector<QorResource*> shaders = host_.GetGlobal().GetResourceManager().GetVisible(QorResource::kShader);
    for (int32_t s = 0; s < 4; ++s) {
        QComboBox* list = slotLists_[static_cast<size_t>(s)];
        list->clear();
        // The blank entry with id -1 must stay first: ShowNoValues selects index 0, and a shader
        // that is not found falls back to 0 as well.
        list->addItem(QStringLiteral(" "), QVariant(-1));
        for (const QorResource* shader : shaders)
            list->addItem(ToQString(shader->GetName()), QVariant(shader->GetId()));
        // The choice is taken from slotShaders_, since clearing the list lost it. filling_ keeps
        // these changes from being stored as new choices.
        list->setCurrentIndex(std::max(0, list->findData(QVariant(slotShaders_[static_cast<size_t>(s)]))));
    }
    filling_ = false;
}

void CQorEditShaderMaterials::RefillMaterialList() {
    filling_ = true;
    materials_->clear();
    static_cast<CQorSortedComboBox*>(materials_)->AddSortedItems(Named(QorResource::kMaterial));
    // Selects the current material again by id, as its place in the sorted list may have moved.
    // With no material nothing is selected.
    materials_->setCurrentIndex(currentId_ >= 0 ? materials_->findData(QVariant(currentId_)) : -1);
    filling_ = false;
}

void CQorEditShaderMaterials::RefillPreviewTextureList() {
    filling_ = true;
    textures_->clear();
    // The entry with id -1 stands for no texture of the scene. The choice is not restored here;
    // callers follow with RefreshViewportPreview or a full refresh, which selects the material's
    // texture.
    textures_->addItem(QString::fromUtf8(kDefaultTexture), QVariant(-1));
    static_cast<CQorSortedComboBox*>(textures_)->AddSortedItems(Named(QorResource::kTexture));
    filling_ = false;
}

void CQorEditShaderMaterials::RefreshViewportPreview() {
    QorMaterial* material = GetCurrentMaterial();
    filling_ = true;
    const bool on = material != nullptr;
    GetControl(kUseColor)->setEnabled(on);
    GetControl(kUseTexture)->setEnabled(on);
    viewportImage_->AllocateBuffer();
    if (material != nullptr) {
        const QorMaterialData& data = *material->GetData();
        // Display type 1 means the texture, anything else the plain colour. Only the controls of
        // the chosen kind are enabled.
        const bool texture = data.displayType == 1;
        GetControl(kPickColor)->setEnabled(!texture);
        textures_->setEnabled(texture);
        resolution_->setEnabled(texture);
        viewportMode_->button(texture ? 1 : 0)->setChecked(true);
        if (texture) {
            const int32_t n = data.GetDisplayImageSize();
            // The image must be square and complete before it is copied: a size of 64 calls for
            // 4096 pixels. Otherwise, as before the first build, the field is black.
            if (n > 0 && data.GetDisplayImage().size() == static_cast<size_t>(n) * static_cast<size_t>(n)) {
                viewportImage_->CopyScaled(reinterpret_cast<const uint8_t*>(data.GetDisplayImage().data()), n, n);
                viewportImage_->update();
            } else {
                viewportImage_->ShowColor(kBlack);
            }
        } else {
            viewportImage_->ShowColor(data.displayColor);
        }
        textures_->setCurrentIndex(std::max(0, textures_->findData(QVariant(data.displayTextureId))));
        // The list has five entries, so a stored value outside 0 to 4 is shown as the nearest one.
        resolution_->setCurrentIndex(std::clamp(data.displayResolution, 0, 4));
        viewportSwatch_->ShowColor(data.displayColor);
    } else {
        GetControl(kPickColor)->setEnabled(false);
        textures_->setEnabled(false);
        resolution_->setEnabled(false);
        viewportMode_->button(0)->setChecked(true);
        viewportImage_->ShowColor(kBlack);
        viewportSwatch_->ShowColor(kBlack);
    }
    filling_ = false;
    // repaint draws at once, where update would wait for the event loop.
    viewportImage_->repaint();
    viewportSwatch_->repaint();
}

void CQorEditShaderMaterials::BuildInputPanel() {
    // The old panel goes first, so that its destructor unbinds its gliders before the new panel
    // binds its own to the same tracks. The delete is immediate, so this must not be called from
    // within one of the panel's own handlers.
    delete inputs_;
    inputs_ = nullptr;
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    // The panel gets the page's undo hooks instead of a history of its own. Its edits thereby
    // become the same kind of record as the page's property changes and are compared in the same
    // way.
    inputs_ = new CQorEditShaderInputDialog(
        host_.GetGlobal(), *material, slot_, [this] { return OpenPropertiesUndo(); },
        [this](QorHistoryRecord* record) { return FinishUndo(record); }, inputFrame_);
    inputFrame_->layout()->addWidget(inputs_);
    inputs_->show();
}

// The swatches and the viewport picture are painted into buffers, so they are drawn again for the
// new size.
void CQorEditShaderMaterials::resizeEvent(QResizeEvent* event) {
    CQorEditDialog::resizeEvent(event);
    PaintSwatches();
    RefreshViewportPreview();
}

// --- Undo -------------------------------------------------------------------------------------

void CQorEditShaderMaterials::Pause() {
    // Called before material data is changed in place. A pause also stops a running viewport
    // build, which is why HandOver does without it.
    QorReaderPause::PauseAll();
}

// Must be called before the change, because the record takes a copy of the data as it stands. The
// caller holds the record until it passes it to FinishUndo. Without a material the result is null,
// which FinishUndo accepts.
QorHistoryRecord* CQorEditShaderMaterials::OpenPropertiesUndo() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return nullptr;
    Pause();
    auto* record = new QorHistoryRecord(QorHistoryKind::kMaterialChangeProperties,
                                        QorString("Material Properties Change - ") + material->GetName());
    record->SetResource(0, material);
    record->SetResourceCopy(0, QorChangedParts::Copy(*material->GetData()));
    return record;
}

bool CQorEditShaderMaterials::FinishUndo(QorHistoryRecord* record) {
    // Takes the record over on each path: the early returns delete it, and only a real change
    // releases it to the history.
    std::unique_ptr<QorHistoryRecord> held(record);
    if (held == nullptr)
        return false;
    auto* material = dynamic_cast<QorMaterial*>(held->GetResource(0));
    const QorResourceParameters* before = held->GetResourceCopy(0);
    // Compares the saved copy with the material byte for byte. An edit that ends where it began,
    // such as a value typed again unchanged, files no undo step and returns false.
    if (material == nullptr || before == nullptr || Fingerprint(*before) == Fingerprint(*material->GetData()))
        return false;
    // Done before the push, while this method still owns the record.
    QorShaderUndoRedoAgent::NoteEditDone(*held);
    host_.GetGlobal().GetHistory().PushUndo(held.release());
    return true;
}

void CQorEditShaderMaterials::Send(int32_t id, intptr_t data) {
    host_.GetGlobal().GetBus().Send(QorString(kClientName), id, QorGlobal::kBroadcastParam, data);
}

void CQorEditShaderMaterials::SendChanged() {
    if (currentId_ >= 0)
        Send(QOR_MESSAGE_MATERIAL_CHANGED, currentId_);
}

// The host is told which material to render before it gets the command to start.
void CQorEditShaderMaterials::StartLargePreview() {
    if (currentId_ >= 0) {
        host_.SetPreviewMaterial(currentId_);
        host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandLarge);
    } else {
        host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
    }
}

// --- Slots and properties ---------------------------------------------------------------------

void CQorEditShaderMaterials::ChooseSlot(int32_t slot) {
    // A slot outside 0 to 3 is ignored. Choosing a slot changes no material data: only the input
    // panel is rebuilt, and no undo step is made.
    if (slot < 0 || slot > 3)
        return;
    slot_ = slot;
    BuildInputPanel();
}

void CQorEditShaderMaterials::ChooseShader(int32_t slot) {
    QComboBox* list = slotLists_[static_cast<size_t>(slot)];
    // The blank entry carries -1, and an empty selection is read as -1 too, so both take the
    // shader out of the slot.
    const int32_t id = list->currentIndex() >= 0 ? list->currentData().toInt() : -1;
    slotShaders_[static_cast<size_t>(slot)] = id;
    if (QorMaterial* material = GetCurrentMaterial()) {
        QorHistoryRecord* record = OpenPropertiesUndo();
        material->GetData()->SetShaderId(slot, id);
        // The inputs are matched to the new shader before FinishUndo, so that the shader and its
        // inputs are undone in one step.
        material->UpdateInputs(slot);
        FinishUndo(record);
        SendChanged();
    }
    // The slot whose shader was chosen becomes the current one. This comes before ShowValues,
    // which checks its radio button, and before the panel is rebuilt for it.
    slot_ = slot;
    ShowValues();
    BuildInputPanel();
}

// The record is opened, the field read into its track, and the page shown again so that the field
// holds the accepted value. FinishUndo then decides whether anything changed, and only in that
// case is the change announced.
void CQorEditShaderMaterials::OnPropertyEdit(int32_t id) {
    if (GetCurrentMaterial() == nullptr || IsDetached() || filling_ || !Typed(id))
        return;
    QorHistoryRecord* record = OpenPropertiesUndo();
    UpdateField(id);
    ShowValues();
    if (FinishUndo(record))
        SendChanged();
}

bool CQorEditShaderMaterials::Typed(int32_t id) const {
    // A field the focus only passed through holds what the page showed, which may be out of date.
    const auto* edit = qobject_cast<const QLineEdit*>(GetControl(id));
    // Check boxes are not line edits and count as typed, as they report only when used.
    return edit == nullptr || edit->isModified();
}

void CQorEditShaderMaterials::OnGlider(int32_t glider, int code) {
    if (GetCurrentMaterial() == nullptr || IsDetached())
        return;
    // A drag becomes one undo step. The record opened at its start is kept in gesture_ through the
    // values in between and filed at its end; one left over from an earlier drag is deleted first.
    if (code == QorControlNotification::kGestureStart) {
        delete gesture_;
        gesture_ = OpenPropertiesUndo();
    } else if (code == QorControlNotification::kValueWritten) {
        // ShowValues must run before the loop below: it puts the glider's new value into the edit,
        // and UpdateField then reads that edit back. In the other order the edit's old value would
        // overwrite the glider's.
        ShowValues();
        // The glider wrote its track; reading its edit back takes the track's range and key request.
        for (const ParameterRow* row :
             {&kIorRow, &kGlowRow, &kSubsurfaceRows[0], &kSubsurfaceRows[1], &kSubsurfaceRows[2]})
            if (row->glider == glider)
                UpdateField(row->edit);
    } else if (code == QorControlNotification::kGestureEnd) {
        // gesture_ is emptied before FinishUndo takes the record over, so that the next drag or
        // the destructor does not delete it a second time.
        QorHistoryRecord* record = gesture_;
        gesture_ = nullptr;
        setFocus(Qt::OtherFocusReason);
        FinishUndo(record);
        SendChanged();
    }
}

void CQorEditShaderMaterials::ChooseColor(bool subsurface) {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    QorMaterialData& data = *material->GetData();
    // The picker works on a copy, so a canceled choice leaves the material as it was.
    QorColor color = subsurface ? data.subsurfaceReflectance : data.glowColor;
    if (CQorEditColorPicker::Choose(this, color)) {
        // Opened after the picker has closed, so that the saved copy is the state right before the
        // colour changes and no record is left over from a canceled choice.
        QorHistoryRecord* record = OpenPropertiesUndo();
        (subsurface ? data.subsurfaceReflectance : data.glowColor) = color;
        const QorStructAnimation* animation = host_.GetGlobal().GetAnimation();
        // With automatic keying the three component tracks are keyed together. This happens before
        // FinishUndo, so that the keys belong to the same undo step as the colour.
        if (animation != nullptr && animation->IsAutoKey()) {
            if (subsurface)
                KeyTracks(data, {"Subsurface Reflectance Color.Red", "Subsurface Reflectance Color.Green",
                                 "Subsurface Reflectance Color.Blue"});
            else
                KeyTracks(data, {"Glow Color.Red", "Glow Color.Green", "Glow Color.Blue"});
        }
        FinishUndo(record);
    }
    PaintSwatches();
}

void CQorEditShaderMaterials::OnMediaEdit(int32_t edit) {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr || IsDetached() || filling_ || !Typed(edit))
        return;
    QorHistoryRecord* record = OpenPropertiesUndo();
    // Brings the six copies up to date before one field is read, so that UpdateField replaces only
    // the edited one and the others match the material.
    TakeMediaValues();
    UpdateField(edit);
    QorMaterialData& data = *material->GetData();
    switch (edit) {
    case kMediaDistance:
        // Distance and range are kept above zero: a typed 0 or -3 is stored as 0.0000001. Jitter
        // and threshold are held between 0 and 1, so 1.5 becomes 1, and the level between 0 and
        // 16.
        data.mediaDistance = std::max(mediaDistance_, 1e-7);
        break;
    case kMediaRange:
        data.mediaRange = std::max(mediaRange_, 1e-7);
        break;
    case kMediaJitter:
        data.mediaJitter = std::clamp(mediaJitter_, 0.0, 1.0);
        break;
    case kMediaAaLevel:
        data.mediaMaxAntialiasing = std::clamp(mediaAaLevel_, 0, 16);
        break;
    case kMediaAaThreshold:
        data.mediaAntialiasingThreshold = std::clamp(mediaAaThreshold_, 0.0, 1.0);
        break;
    case kMediaDensity:
        data.mediaDensity = mediaDensity_;
        break;
    default:
        break;
    }
    // Puts the stored values back into the fields, so that a number which was limited shows as
    // limited.
    ShowValues();
    FinishUndo(record);
}

// Moves one media value by a step and leaves it alone where the step would pass its limit. The
// switch picks the value, the step and the test; the code after it does the work for the double
// values.
void CQorEditShaderMaterials::StepMedia(int32_t edit, bool up) {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    QorMaterialData& data = *material->GetData();
    double* value = nullptr;
    double step = 0.1;
    bool allowed = false;
    bool snap = false;
    switch (edit) {
    case kMediaDistance:
        value = &data.mediaDistance;
        // A step down needs at least 0.2, so the value stays at 0.1 or more: 0.2 goes to 0.1,
        // while 0.15 is not moved. Steps up have no limit here. The range below follows the same
        // rule.
        allowed = up || *value >= 0.2;
        break;
    case kMediaRange:
        value = &data.mediaRange;
        allowed = up || *value >= 0.2;
        break;
    case kMediaJitter:
        value = &data.mediaJitter;
        step = 0.01;
        // The ends can be reached: 0.99 steps up to 1 and 0.01 steps down to 0.
        allowed = up ? *value <= 0.99 : *value >= 0.01;
        snap = !up;
        break;
    case kMediaAaThreshold:
        value = &data.mediaAntialiasingThreshold;
        step = 0.01;
        allowed = up ? *value < 0.99 : *value > 0.01;
        snap = !up;
        break;
    case kMediaDensity:
        value = &data.mediaDensity;
        allowed = up ? *value < 10.0 : *value > 0.1;
        break;
    case kMediaAaLevel: {
        const int32_t level = data.mediaMaxAntialiasing;
        // The level is a whole number, so it does not fit the double pointer and is finished here.
        // 15 steps up to 16 and 1 down to 0; from 16 up or 0 down nothing happens, and no undo
        // record is opened.
        if (up ? level > 15 : level < 1)
            return;
        QorHistoryRecord* record = OpenPropertiesUndo();
        data.mediaMaxAntialiasing = level + (up ? 1 : -1);
        mediaAaLevel_ = data.mediaMaxAntialiasing;
        UpdateData(false);
        FinishUndo(record);
        return;
    }
    default:
        return;
    }
    if (!allowed)
        return;
    QorHistoryRecord* record = OpenPropertiesUndo();
    // A step down that ends below 0.0000001 is stored as exactly 0 for the values that snap:
    // 0.010000001 less 0.01 leaves 0, not a tiny remainder. Without this the field could show 0
    // while the material held something else.
    double next = *value + (up ? step : -step);
    if (snap && next < 1e-7)
        next = 0.0;
    *value = next;
    // The copies are refreshed before UpdateData, which shows the copies and not the material.
    mediaDistance_ = data.mediaDistance;
    mediaRange_ = data.mediaRange;
    mediaJitter_ = data.mediaJitter;
    mediaAaThreshold_ = data.mediaAntialiasingThreshold;
    mediaDensity_ = data.mediaDensity;
    UpdateData(false);
    FinishUndo(record);
}

void CQorEditShaderMaterials::Key() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    Pause();
    // Keying has its own kind of record and does not pass through FinishUndo. Nothing is compared,
    // so each press files an undo step, even if the keys were there already.
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kMaterialKey, QorString("Material Key - ") + material->GetName());
    record->SetResource(0, material);
    record->SetResourceCopy(0, QorChangedParts::Copy(*material->GetData()));
    material->GetData()->SetKeysAtCurrentTime();
    QorShaderUndoRedoAgent::NoteEditDone(*record);
    host_.GetGlobal().GetHistory().PushUndo(record);
    // The panel's fields are coloured by the key state of their tracks, so they are shown again
    // after the keys are set.
    if (inputs_ != nullptr) {
        inputs_->ShowValues();
        inputs_->repaint();
    }
    ShowValues();
}

// --- Large preview ----------------------------------------------------------------------------

void CQorEditShaderMaterials::PreviewMaterial() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    // Checks the slots in order and stops at the first shader whose source has changed, with the
    // message for that slot. Nothing is rendered then. A slot without a shader is passed over.
    for (int32_t s = 0; s < 4; ++s) {
        const auto* shader = dynamic_cast<QorShader*>(
            host_.GetGlobal().GetResourceManager().Find(material->GetData()->GetShaderId(s), false));
        if (shader != nullptr && shader->GetData()->IsSourceChanged()) {
            QorPrompt::MessageBox(kStaleShader[static_cast<size_t>(s)], "", QorPromptButtons::kOk,
                                  QorPromptIcon::kExclamation);
            return;
        }
    }
    StartLargePreview();
}

void CQorEditShaderMaterials::OnPreviewOption(int32_t object, int32_t flag) {
    if (filling_)
        return;
    // The clicked control's value alone: the selector page may have set the others since.
    QorStructGlobal& editing = *host_.GetGlobal().GetEditingState();
    // Either argument may be -1, which leaves that setting alone. These settings are the editor's
    // and not the material's, so no undo record is made.
    if (object >= 0)
        editing.previewValue = object;
    if (flag >= 0 && flag < 7)
        editing.previewFlags[static_cast<size_t>(flag)] =
            static_cast<QCheckBox*>(GetControl(kOptionChecks[static_cast<size_t>(flag)]))->isChecked() ? 1 : 0;
    // The scene takes its object and options from the settings stored above, so it is rebuilt
    // before the new render starts.
    host_.BuildPreviewScene();
    StartLargePreview();
}

void CQorEditShaderMaterials::paintEvent(QPaintEvent* event) {
    // The host's timer copies a finished preview and repaints the page.
    const QImage& large = host_.GetLargePreview();
    // QImage's cache key differs for a different picture, so a finished preview is scaled and
    // copied once and not at each paint. Without a current material the picture is left alone.
    if (!large.isNull() && large.cacheKey() != largeKey_ && currentId_ >= 0) {
        largeKey_ = large.cacheKey();
        int32_t width = 0;
        int32_t height = 0;
        // Fitted at the image's own aspect ratio and centred: stretched to the frame, the ball
        // would show as an ellipse.
        if (preview_->AllocateBuffer(&width, &height) != nullptr) {
            // CopyPixels takes 32-bit pixels and a row length counted in pixels, hence the
            // conversion and the division of the bytes per line by 4. In a frame of 300 by 160 a
            // square preview becomes 160 by 160 and starts at x = 70, y = 0.
            const QImage image = large.convertToFormat(QImage::Format_ARGB32)
                                     .scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            preview_->CopyPixels(reinterpret_cast<const uint32_t*>(image.constBits()), image.bytesPerLine() / 4,
                                 (width - image.width()) / 2, (height - image.height()) / 2, 0, 0, image.width(),
                                 image.height());
        }
        preview_->update();
    }
    previewProgress_->setValue(std::clamp(host_.GetLargePreviewProgress(), 0, 1000));
    CQorEditDialog::paintEvent(event);
}

// --- Materials and files ----------------------------------------------------------------------

void CQorEditShaderMaterials::ChooseMaterial(int index) {
    if (filling_ || index < 0)
        return;
    // The id comes from the entry's data, not from its position, which changes with sorting. If
    // the material is no longer there, the page is shown empty.
    SetMaterial(dynamic_cast<QorMaterial*>(
        host_.GetGlobal().GetResourceManager().Find(materials_->itemData(index).toInt(), false)));
}

void CQorEditShaderMaterials::RenameMaterial() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr || IsDetached() || filling_)
        return;
    const QorString name = ToQorString(name_->text());
    // Moving the focus through the field also gets here; an unchanged name makes no undo step and
    // no message.
    if (name == material->GetName())
        return;
    Pause();
    auto* record = new QorHistoryRecord(QorHistoryKind::kMaterialChangeName,
                                        QorString("Material Name Change - ") + material->GetName());
    record->SetResource(0, material);
    // The record needs the old name, so it is filled and filed before SetName.
    record->SetString(0, material->GetName());
    host_.GetGlobal().GetHistory().PushUndo(record);
    material->SetName(name);
    // The list is sorted by name, so the entry may belong in another place now.
    RefillMaterialList();
    SendChanged();
}

void CQorEditShaderMaterials::NewMaterial() {
    host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    Pause();
    QorGlobal& global = host_.GetGlobal();
    auto* material = new QorMaterial();
    // Holds a reference of the function's own while the material is passed to the resource manager
    // and the history. The Release at the end gives it back, and the material lives on through
    // theirs.
    material->AddRef();
    global.GetResourceManager().Add(material);
    currentId_ = material->GetId();
    // The list must contain the new material before SetMaterial looks it up there to select it.
    RefillMaterialList();
    SetMaterial(material);
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kMaterialAdd, QorString("Material Added - ") + material->GetName());
    record->SetResource(0, material);
    global.GetHistory().PushUndo(record);
    Send(QOR_MESSAGE_MATERIAL_ADDED, material->GetId());
    material->Release();
}

void CQorEditShaderMaterials::CopyMaterial() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    Pause();
    QorGlobal& global = host_.GetGlobal();
    auto* copy = static_cast<QorMaterial*>(material->Clone(-1));
    copy->AddRef();
    // A copy of Steel is named Steel_Copy. The record names the original in its caption but holds
    // the copy, which is what undo has to act on.
    copy->SetName(material->GetName() + QorString("_Copy"));
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kMaterialCopy, QorString("Material Copy - ") + material->GetName());
    record->SetResource(0, copy);
    global.GetHistory().PushUndo(record);
    global.GetResourceManager().Add(copy);
    // Read after the copy has been added to the manager, then used to select it in the refilled
    // list.
    currentId_ = copy->GetId();
    RefillMaterialList();
    SetMaterial(copy);
    Send(QOR_MESSAGE_MATERIAL_ADDED, copy->GetId());
    copy->Release();
}

void CQorEditShaderMaterials::DeleteMaterial() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    Pause();
    QorGlobal& global = host_.GetGlobal();
    // Kept aside because the id is still needed after the material has been given up.
    const int32_t id = material->GetId();
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kMaterialRemove, QorString("Material Removed - ") + material->GetName());
    // The record refers to the material, so undo can bring back the same object. It is filed
    // before the manager lets the material go.
    record->SetResource(0, material);
    material->SetHidden(true);
    global.GetHistory().PushUndo(record);
    // Sent while the material is still in the manager, so that listeners can look it up by id.
    Send(QOR_MESSAGE_MATERIAL_DELETED, id);
    host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    // The page lets go before the removal: the id is dropped first, then RefreshFromMaterial
    // unbinds the controls from the tracks and removes the input panel.
    currentId_ = -1;
    RefreshFromMaterial(nullptr);
    global.GetResourceManager().Remove(id);
    // Refilled after the removal, so that the deleted material is no longer listed.
    RefillMaterialList();
    repaint();
    host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
}

void CQorEditShaderMaterials::SaveMaterial() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    std::string path;
    if (!QorPrompt::SaveFile(MaterialFileRequest(host_.GetGlobal(), "Save Material"), path))
        return;
    // The whole file is made in memory first and then written in one go. A canceled prompt has
    // already returned without a message.
    const std::vector<uint8_t> bytes = QorShadingFiles::Image(*material, QorShadingFiles::kMaterialMagic);
    if (!QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size())))
        QorEditorShowError(kCannotOpen);
}

void CQorEditShaderMaterials::LoadMaterial() {
    std::string path;
    if (!QorPrompt::OpenFile(MaterialFileRequest(host_.GetGlobal(), "Load Material"), path))
        return;
    std::vector<uint8_t> bytes;
    // Reading fails for a file above the size limit as well as for one that cannot be opened; both
    // show the same message.
    if (!QorReadWholeFile(path, bytes, QorShadingFiles::kMaxFileSize)) {
        QorEditorShowError(kCannotOpen);
        return;
    }
    auto* material = new QorMaterial();
    material->AddRef();
    // If the bytes are no material file, the Release drops the only reference to the half-filled
    // material. Nothing on the page has changed by then, since the preview is stopped and the
    // manager used only after a successful load.
    if (!QorShadingFiles::Load(*material, bytes.data(), bytes.size(), QorShadingFiles::kMaterialMagic,
                               QOR_CHUNK_MATERIAL_RESOURCE)) {
        material->Release();
        QorEditorShowError(kWrongType);
        return;
    }
    host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    Pause();
    // Shaders and textures of the scene the file came from mean nothing here.
    QorMaterialData& data = *material->GetData();
    // Done before the material joins the manager and is shown, so that an id from the file is not
    // taken for a resource of this scene that happens to have the same number.
    for (int32_t s = 0; s < QorMaterialData::kSlotCount; ++s) {
        for (int32_t i = 0; i < data.GetInputCount(s); ++i)
            if (data.GetInput(s, i)->type == QOR_SHADER_TYPE_TEXTURE)
                data.GetInput(s, i)->textureId = -1;
        data.SetShaderId(s, -1);
        data.ClearInputs(s);
    }
    QorGlobal& global = host_.GetGlobal();
    global.GetResourceManager().Add(material);
    currentId_ = material->GetId();
    // The entry is there before SetMaterial selects it. Unlike in NewMaterial, the record and the
    // message come before the material is shown.
    RefillMaterialList();
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kMaterialAdd, QorString("Material Loaded - ") + material->GetName());
    record->SetResource(0, material);
    global.GetHistory().PushUndo(record);
    Send(QOR_MESSAGE_MATERIAL_ADDED, material->GetId());
    SetMaterial(material);
    material->Release();
}

// --- Viewport preview and POV-Ray text --------------------------------------------------------

void CQorEditShaderMaterials::SetViewportMode(int32_t mode) {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr || filling_)
        return;
    QorHistoryRecord* record = OpenPropertiesUndo();
    // The display settings are read as a whole, changed in one field and written back, so the
    // colour, texture and resolution stay as they are when only the type changes.
    QorMaterialDisplay display = material->GetData()->GetDisplay();
    display.type = mode;
    material->GetData()->SetDisplay(display);
    FinishUndo(record);
    RefreshViewportPreview();
}

void CQorEditShaderMaterials::PickViewportColor() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    QorColor color = material->GetData()->displayColor;
    if (CQorEditColorPicker::Choose(this, color)) {
        // As with the other colours, the record is opened only after the picker has been accepted.
        QorHistoryRecord* record = OpenPropertiesUndo();
        QorMaterialDisplay display = material->GetData()->GetDisplay();
        display.color = color;
        material->GetData()->SetDisplay(display);
        FinishUndo(record);
    }
    material->GetData()->displayImageChanged = 1;
    RefreshViewportPreview();
}

void CQorEditShaderMaterials::OnViewportList(bool resolution) {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr || filling_)
        return;
    QorHistoryRecord* record = OpenPropertiesUndo();
    QorMaterialData& data = *material->GetData();
    QorMaterialDisplay display = data.GetDisplay();
    // The list chosen from alone: the other may show a value set since.
    if (resolution)
        display.resolution = std::clamp(resolution_->currentIndex(), 0, 4);
    else
        display.textureId = textures_->currentIndex() >= 0 ? textures_->currentData().toInt() : -1;
    data.SetDisplay(display);
    FinishUndo(record);
    // Both the texture and the resolution decide what the image looks like, so a change of either
    // builds it anew. The refresh after it shows the present state; the new image appears when the
    // build is finished.
    BuildViewportPreviewImage();
    RefreshViewportPreview();
}

void CQorEditShaderMaterials::UpdateViewportPreview() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    // Builds the image again although no setting has changed, for instance after the texture's
    // content did. It is no edit, so no undo step is made.
    material->GetData()->displayImageChanged = 1;
    BuildViewportPreviewImage();
    RefreshViewportPreview();
}

namespace {

// Gives null for -1, for an id that is gone and for a resource that is not a texture. The viewport
// jobs carry that null, and MakePovText falls back to the plain colour.
const QorTexture* FindTexture(const QorResourceManager& resources, int32_t id) {
    QorResource* found = id >= 0 ? resources.Find(id, false) : nullptr;
    return found != nullptr && found->GetKind() == QorResource::kTexture ? dynamic_cast<const QorTexture*>(found)
                                                                         : nullptr;
}

} // namespace

void CQorEditShaderMaterials::BuildViewportPreviewImage() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    // One build runs at a time. The earlier one is asked to stop and joined before building_ is
    // replaced, and what it had finished is still handed over.
    CancelBuild();
    WaitForBuild();
    const QorMaterialData& data = *material->GetData();
    // The job names the material by id, so the result can be matched to it later even if the page
    // shows another one by then.
    std::vector<QorMaterialViewportBuild::Job> jobs(1);
    jobs[0].materialId = material->GetId();
    jobs[0].texture = FindTexture(host_.GetGlobal().GetResourceManager(), data.displayTextureId);
    jobs[0].size = data.GetPreviewSize();
    building_ = std::make_unique<QorMaterialViewportBuild>(std::move(jobs), true);
    viewportProgress_->setValue(0);
    // From here PollBuild follows the build; this method returns without waiting for it.
    buildTimer_->start();
}

void CQorEditShaderMaterials::UpdateAllViewportPreviews() {
    CancelBuild();
    WaitForBuild();
    const QorResourceManager& resources = host_.GetGlobal().GetResourceManager();
    std::vector<QorMaterialViewportBuild::Job> jobs;
    // One job per material, also for those without a texture. Entries that are no longer there are
    // passed over.
    for (int32_t i = 0; i < resources.GetCount(QorResource::kMaterial, false); ++i)
        if (auto* material = dynamic_cast<QorMaterial*>(resources.GetByType(QorResource::kMaterial, i, false, false))) {
            QorMaterialViewportBuild::Job job;
            job.materialId = material->GetId();
            job.texture = FindTexture(resources, material->GetData()->displayTextureId);
            job.size = material->GetData()->GetPreviewSize();
            jobs.push_back(std::move(job));
        }
    // Without materials no build is made, and building_ stays null after the wait above.
    if (jobs.empty())
        return;
    building_ = std::make_unique<QorMaterialViewportBuild>(std::move(jobs), false);
    viewportProgress_->setValue(0);
    buildTimer_->start();
}

// Only asks the build to stop and returns at once. The timer or WaitForBuild notices the end and
// cleans up.
void CQorEditShaderMaterials::CancelBuild() {
    if (building_ != nullptr)
        building_->Cancel();
}

void CQorEditShaderMaterials::WaitForBuild() {
    if (building_ == nullptr)
        return;
    // Blocks the page's thread until the build has ended. Callers that do not want the rest of the
    // work cancel first.
    building_->Join();
    FinishBuild();
}

void CQorEditShaderMaterials::PollBuild() {
    if (building_ == nullptr) {
        buildTimer_->stop();
        return;
    }
    // Images are taken over as they are finished, so in a build of many materials the early ones
    // do not wait for the last. The progress bar is set after that.
    HandOver();
    viewportProgress_->setValue(building_->GetProgress());
    if (building_->IsFinished()) {
        // The build is joined before FinishBuild destroys it. FinishBuild collects results once
        // more, which catches an image finished between the HandOver above and this test.
        building_->Join();
        FinishBuild();
    }
}

void CQorEditShaderMaterials::HandOver() {
    const QorResourceManager& resources = host_.GetGlobal().GetResourceManager();
    QorMaterialViewportBuild::Job job;
    // Takes finished jobs until none is left. The material is looked up by id because it may have
    // been deleted during the build; its pixels are then dropped.
    while (building_->TakeFinished(job))
        // No pause: only the views read these pixels, on this thread, and a pause would stop the
        // build that is handing them over.
        if (auto* material = dynamic_cast<QorMaterial*>(resources.Find(job.materialId, false)))
            material->GetData()->SetDisplayImage(std::move(job.pixels), job.size);
}

void CQorEditShaderMaterials::FinishBuild() {
    if (building_ == nullptr)
        return;
    HandOver();
    // Read before the build is destroyed, as the status text below depends on it.
    const bool canceled = building_->WasCanceled();
    building_.reset();
    buildTimer_->stop();
    viewportProgress_->setValue(0);
    if (canceled)
        host_.GetGlobal().GetBus().PostStatusText(QorString(kCanceled), 2);
    // The destructor also comes through here when it waits for a build; a detached page is not
    // drawn again.
    if (!IsDetached())
        RefreshViewportPreview();
}

void CQorEditShaderMaterials::keyPressEvent(QKeyEvent* event) {
    // Escape cancels a running build and goes no further, so it does not also close or leave the
    // page. Without a build it takes its usual way through the base class.
    if (event->key() == Qt::Key_Escape && building_ != nullptr) {
        CancelBuild();
        event->accept();
        return;
    }
    CQorEditDialog::keyPressEvent(event);
}

std::vector<QorString> CQorEditShaderMaterials::MakePovText(const QorMaterialData& data,
                                                            const QorResourceManager& resources) {
    // The texture is used only when the display type asks for it and it still exists; otherwise
    // the text describes the plain display colour. The lines come back without line breaks, ready
    // for AddPovTextLine.
    const QorTexture* texture = data.displayType == 1 ? FindTexture(resources, data.displayTextureId) : nullptr;
    if (texture == nullptr) {
        const QorColor& c = data.displayColor;
        return {QorString("texture {"), QorString("\tpigment { "),
                QorString("\t\tcolor rgb <") + Number(c.r) + QorString(", ") + Number(c.g) + QorString(", ") +
                    Number(c.b) + QorString(">"),
                QorString("\t}"), QorString("}")};
    }
    // A texture named Brick Wall with id 12 gives brick_wall12.tga. The text only names the file;
    // it is not written here.
    const std::string file = Identifier(texture->GetName()) + std::to_string(texture->GetId()) + ".tga";
    return {QorString("texture {"),
            QorString("\tuv_mapping pigment { "),
            QorString("\t\timage_map { "),
            QorString("\t\ttga \"" + file + "\""),
            QorString("\t\t}"),
            QorString("\t}"),
            QorString("}")};
}

void CQorEditShaderMaterials::GeneratePovText() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr)
        return;
    QorHistoryRecord* record = OpenPropertiesUndo();
    QorMaterialData& data = *material->GetData();
    // The generated lines replace the present text. It can be cleared first because MakePovText
    // reads only the display settings and the textures, and the old text is in the undo record.
    data.ClearPovText();
    for (const QorString& line : MakePovText(data, host_.GetGlobal().GetResourceManager()))
        data.AddPovTextLine(line);
    FinishUndo(record);
    // The field is filled from the material again, so it shows what was stored, with a line break
    // after each line as in RefreshFromMaterial.
    QString text;
    for (int32_t i = 0; i < data.GetPovTextLineCount(); ++i)
        text += ToQString(data.GetPovTextLine(i)) + QLatin1Char('\n');
    pov_->setPlainText(text);
    ShowValues();
    update();
}

void CQorEditShaderMaterials::OnPovTextEdited() {
    QorMaterial* material = GetCurrentMaterial();
    if (material == nullptr || IsDetached() || filling_)
        return;
    QorHistoryRecord* record = OpenPropertiesUndo();
    QorMaterialData& data = *material->GetData();
    data.ClearPovText();
    // The page's own text ends in a line break, so "a" and "b" on two lines split into three
    // pieces, the last empty. With that piece removed, leaving the field unchanged stores the same
    // lines and FinishUndo files nothing.
    QStringList lines = pov_->toPlainText().split(QLatin1Char('\n'));
    // The edit's last line break leaves no line of its own.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        data.AddPovTextLine(ToQorString(line));
    FinishUndo(record);
}

void CQorEditShaderMaterials::OnOK() {
    // Taking the focus away from a field makes it commit what was typed in it.
    setFocus(Qt::OtherFocusReason);
}

// --- Bus --------------------------------------------------------------------------------------

bool CQorEditShaderMaterials::CatchUp(uint32_t lists) {
    // What the user is typing in one of the page's own fields stays, as in the inputs panel; it
    // commits when the field is left.
    auto* typing = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // Only a field inside this page that has unsaved typing counts. Its text and caret are kept
    // here, since the refreshes below may overwrite them.
    if (typing != nullptr && (!isAncestorOf(typing) || !typing->isModified()))
        typing = nullptr;
    const QString typed = typing != nullptr ? typing->text() : QString();
    const int caret = typing != nullptr ? typing->cursorPosition() : 0;

    // A changed material may carry a new name: the sorted list is filled again when one does.
    bool refill = (lists & CQorEditShader::kMaterialList) != 0 || std::exchange(listDue_, false);
    // Compares the name shown for each changed material with its present name and stops at the
    // first difference. A material that is not listed does not call for a refill.
    for (const int32_t id : changed_) {
        if (refill)
            break;
        const int index = materials_->findData(QVariant(id));
        const QorResource* material = host_.GetGlobal().GetResourceManager().Find(id, false);
        refill = index >= 0 && material != nullptr && materials_->itemText(index) != ToQString(material->GetName());
    }
    // Emptied once looked at, so that each change is considered in one round only.
    changed_.clear();
    if (refill) {
        RefillMaterialList();
        // A material taken out elsewhere (Undo of its making) takes the page's choice with it.
        if (currentId_ >= 0 && GetCurrentMaterial() == nullptr)
            SetMaterial(nullptr);
    }
    // The marks left by OnMessage are read and cleared together; a message that comes later sets
    // them again for the next round.
    const bool changed = std::exchange(largeDue_, false);
    const bool shaders = std::exchange(shadersDue_, false);
    if ((lists & CQorEditShader::kShaderList) != 0 || shaders)
        RefillShaderLists();
    if (shaders) {
        // A shader changed in place (compiled, renamed): the slots take its inputs again.
        RefreshFromMaterial(GetCurrentMaterial());
    } else if ((lists & CQorEditShader::kShaderList) != 0 || changed) {
        // A slot may name a shader that has only now come, or another one (its word).
        if (QorMaterial* material = GetCurrentMaterial()) {
            // The panel is rebuilt only when a slot's shader is really another one, since a
            // rebuild throws away its controls along with the focus and any typing in them.
            const std::array<int32_t, 4> before = slotShaders_;
            SelectSlotShaders(*material->GetData());
            if (slotShaders_ != before)
                BuildInputPanel();
        }
    }
    if ((lists & CQorEditShader::kTextureList) != 0) {
        RefillPreviewTextureList();
        RefreshViewportPreview();
    }
    QorMaterial* material = GetCurrentMaterial();
    if (changed && material != nullptr) {
        const QString name = ToQString(material->GetName());
        if (name_->text() != name) {
            filling_ = true;
            name_->setText(name);
            filling_ = false;
        }
        // Values are shown in the existing controls of the page and the panel, without making them
        // anew.
        ShowValues();
        if (inputs_ != nullptr && !inputs_->IsDetached())
            inputs_->ShowValues();
    }
    if (typing != nullptr && typing->text() != typed) {
        // Qt's setText marks the field as unmodified and moves the caret to the end. The mark is
        // set again because Typed would otherwise ignore the edit when the field is left, and the
        // caret goes back to its place.
        typing->setText(typed);
        typing->setModified(true);
        typing->setCursorPosition(caret);
    }
    // True tells the caller that the current material has changed and is still there.
    return changed && material != nullptr;
}

int CQorEditShaderMaterials::OnMessage(int32_t id, int32_t param, intptr_t data) {
    // The inputs panel hears the bus through its page.
    if (inputs_ != nullptr)
        inputs_->OnMessage(id, param, data);
    QorGlobal& global = host_.GetGlobal();
    // The material chosen in the editing state, or null. After a reset or an undo this is the
    // choice to show, as the page's own id may be out of date.
    const auto stored = [&global]() -> QorMaterial* {
        const QorStructGlobal* editing = global.GetEditingState();
        return editing != nullptr
                   ? dynamic_cast<QorMaterial*>(global.GetResourceManager().Find(editing->selectedMaterialId, false))
                   : nullptr;
    };
    switch (id) {
    case QOR_MESSAGE_SHADER_ADDED:
        RefillShaderLists();
        return 1;
    case QOR_MESSAGE_SHADER_DELETED:
        RefillShaderLists();
        if (QorMaterial* material = GetCurrentMaterial()) {
            Pause();
            for (int32_t s = 0; s < 4; ++s)
                if (material->GetData()->GetShaderId(s) == static_cast<int32_t>(data)) {
                    // Each slot that names the deleted shader is emptied together with its inputs.
                    // The page's record of the slot follows, so that it does not go on naming a
                    // shader that is gone.
                    material->GetData()->SetShaderId(s, -1);
                    material->GetData()->ClearInputs(s);
                    slotShaders_[static_cast<size_t>(s)] = -1;
                    slotLists_[static_cast<size_t>(s)]->setCurrentIndex(0);
                }
        }
        RefreshFromMaterial(GetCurrentMaterial());
        return 1;
    case QOR_MESSAGE_SHADER_CHANGED:
        // Shown once the burst of changes is over.
        shadersDue_ = true;
        host_.Follow();
        return 1;
    case QOR_MESSAGE_MATERIAL_CHANGED:
        // Its name may have changed; the current one is rendered and shown again once the burst of
        // changes is over.
        if (!listDue_ && (changed_.empty() || changed_.back() != static_cast<int32_t>(data))) {
            // The ids of changed materials are collected up to a fixed number. Beyond that the
            // single names no longer matter: the collection is emptied, and listDue_ has CatchUp
            // refill the whole list. An id that repeats the last one is not added again.
            if (changed_.size() < kMostChanged) {
                changed_.push_back(static_cast<int32_t>(data));
            } else {
                changed_.clear();
                listDue_ = true;
            }
        }
        // Only the current material marks the page's values and preview as due; changes of others
        // concern the list alone.
        if (currentId_ >= 0 && static_cast<int32_t>(data) == currentId_) {
            if (QorMaterial* material = GetCurrentMaterial())
                material->GetData()->displayImageChanged = 1;
            largeDue_ = true;
        }
        host_.Follow();
        return 1;
    case QOR_MESSAGE_TEXTURE_ADDED:
    case QOR_MESSAGE_TEXTURE_DELETED:
    case QOR_MESSAGE_TEXTURE_CHANGED:
        if (QorMaterial* material = GetCurrentMaterial())
            if (material->GetData()->displayTextureId == static_cast<int32_t>(data)) {
                Pause();
                material->GetData()->displayTextureId = -1;
                material->GetData()->displayImageChanged = 1;
                BuildViewportPreviewImage();
            }
        RefillPreviewTextureList();
        RefreshFromMaterial(GetCurrentMaterial());
        return 1;
    case QOR_MESSAGE_RESET:
        // The materials are freed with the scene: the page lets go first, and shows the stored
        // choice of the new scene once it stands.
        if (data == QorGlobal::kResetStarting) {
            SetMaterial(nullptr);
            return 0;
        }
        // The list is filled with the new scene's materials first, so that SetMaterial can find
        // the stored one in it.
        RefillMaterialList();
        SetMaterial(stored());
        return 0;
    case QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_ALL:
        RefillMaterialList();
        SetMaterial(stored());
        return 0;
    case QOR_MESSAGE_UNDOREDo_MATERIALS_UPDATE_NAME:
        RefillMaterialList();
        // A changed name needs no new binding and no new panel, so only the list and the name
        // field are set again.
        if (QorMaterial* material = GetCurrentMaterial()) {
            filling_ = true;
            name_->setText(ToQString(material->GetName()));
            filling_ = false;
            ShowValues();
        }
        return 0;
    case QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_KEY:
    case QOR_MESSAGE_UNDOREDO_MATERIALS_UPDATE_PROPERTIES:
        // Goes through SetMaterial, so that the controls are bound, the panel built and the
        // preview rendered again for the data the undo left.
        SetMaterial(stored());
        return 0;
    case QOR_MESSAGE_ANIMATION_SETTIME:
        // Values with keys follow the time, so the page and the panel are shown again. The panel
        // has already redrawn its swatches when the message was passed to it above.
        ShowValues();
        if (inputs_ != nullptr)
            inputs_->ShowValues();
        return 1;
    default:
        return 0;
    }
}
