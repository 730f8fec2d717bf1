// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/texture/CQorEditShaderTextures.h"

#include "core/QorCancel.h"
#include "core/QorController.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "editors/QorEditorErrorBox.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/texture/CQorEditShaderTexturesPreview.h"
#include "editors/texture/QorTextureGrid.h"
#include "engine/QorGlobal.h"
#include "platform/QorFile.h"
#include "platform/QorPrompts.h"
#include "scene/QorStructGlobal.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureDefinition.h"
#include "textures/QorTextureDescriptor.h"
#include "textures/QorTextureFilter.h"
#include "textures/QorTexturePreviewPixels.h"
#include "textures/QorTextureRegistry.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditDialogScrollable.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/QorQtControlExchange.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorSpinnerControl.h"
#include "ui/controls/QorControlNotification.h"
#include "ui/controls/QorToolTipHelper.h"
#include "ui/sidebar/QorSideBarIcons.h"
#include "ui/QorQtStrings.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Side of the square thumbnail in pixels. Thumbnail buffers hold kSide * kSide 32-bit values,
// which GetPreview and SetPreview take as bytes.
constexpr int32_t kSide = QorTexture::kPreviewSide;
// OnTimer passes the worker's progress straight to the bar, so both have to count on this scale.
constexpr int kProgressMax = 1000;

struct TextureTip {
    int32_t id;
    const char* text;
};
using Page = CQorEditShaderTextures;
// Build looks up a control for each entry once the page is complete; an id with no control is
// passed over.
constexpr TextureTip kTextureTips[] = {
    {Page::kTextureList, "Select texture to work on."},
    {Page::kTextureName, "Change texture name."},
    {Page::kLoadTexture, "Load a file with previously saved texture."},
    {Page::kSaveTexture, "Save current texture into file."},
    {Page::kKey, "Key texture animation tracks."},
    {Page::kDeleteTexture, "Delete current texture."},
    {Page::kNewTexture, "Create a new texture."},
    {Page::kCopyTexture, "Copy current texture."},
    {Page::kTextureType, "Change texture type."},
    {Page::kFilterQuality, "Select filter quality."},
    {Page::kFilterType, "Select filter type."},
    {Page::kFilterSize, "Select filter size."},
    {Page::kFilterSamples, "Select filter samples count."},
    {Page::kAcrossU, "Filter across the U boundaries."},
    {Page::kAcrossV, "Filter across the V boundaries."},
    {Page::kAcrossW, "Filter across the W boundaries."},
    {Page::kTileMultiplier, "Number of tiles to show in preview."},
    {Page::kPreviewButton, "Preview current texture."},
    {Page::kAnimatedPreview, "Create a preview for animated textures."},
};

// The controls that need a current texture.
constexpr int32_t kTextureControls[] = {
    Page::kSaveTexture,      Page::kKey,
    Page::kDeleteTexture,    Page::kCopyTexture,
    Page::kTextureType,      Page::kTilePreview,
    Page::kTileMultiplier,   Page::kTileSpinner,
    Page::kPreviewButton,    Page::kAnimatedPreview,
    Page::kFilterType,       Page::kFilterQuality,
    Page::kFilterSize,       Page::kFilterSamples,
    Page::kFilterSizeGlider, Page::kFilterSamplesGlider,
    Page::kAcrossU,          Page::kAcrossV,
    Page::kAcrossW,          Page::kTextureName,
};

// Matches the 0xFF000000 that preview pixels start from, so undrawn parts and cleared frames look
// alike.
const QorColor kOpaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Shared by Load and Save, so both start in the texture folder and offer the same file type.
// Without an editing state the folder keeps the request's default.
QorFileRequest TextureFileRequest(QorGlobal& global, const char* caption) {
    QorFileRequest request;
    request.caption = caption;
    request.defaultExtension = "yvt";
    request.filter = CQorEditShaderTextures::kFilter;
    if (QorStructGlobal* editing = global.GetEditingState())
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderTextures).ToStdString();
    return request;
}

// Decides whether a filter edit deserves an undo step. The values are compared exactly, so a
// setting added to the filter has to be added here too, or a change to it alone would be dropped
// from the history.
bool SameSettings(const QorTextureFilterSettings& a, const QorTextureFilterSettings& b) {
    return a.type == b.type && a.size == b.size && a.samples == b.samples && a.acrossU == b.acrossU &&
           a.acrossV == b.acrossV && a.acrossW == b.acrossW;
}

} // namespace

// The controls must exist before the list is filled, and the list before a texture is chosen in
// it. The choice comes from the editing state, so a page opened again shows the texture last
// worked on. A hidden texture counts as none: DeleteTexture hides one that the history still
// holds. The timer and the thumbnail thread start last, when the grid they redraw is ready.
CQorEditShaderTextures::CQorEditShaderTextures(CQorEditShader& host, QWidget* parent, bool thread)
    : CQorEditDialog(parent), host_(host) {
    Build();
    FillTextureList();
    QorTexture* current = nullptr;
    if (QorStructGlobal* editing = Global().GetEditingState())
        current = dynamic_cast<QorTexture*>(Global().GetResourceManager().Find(editing->selectedTextureId, false));
    if (current != nullptr && current->IsHidden())
        current = nullptr;
    SelectTexture(current);
    UpdateGridScroll();
    UpdateGridTips();
    DrawThumbnails();
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &CQorEditShaderTextures::OnTimer);
    timer_->start();
    if (thread) {
        // The thread's callback captures the global object, not the page, and tells the thread
        // when the program is in its crashed state.
        QorGlobal* global = &Global();
        thread_.StartThumbnailThread(this, &global->GetResourceManager(),
                                     [global] { return global->GetBusyState() == QorGlobal::kBusyCrashed; });
    }
}

// The order matters. The timer goes first so that no tick finds a half-closed page, then the
// worker, which reads rendered_ through a plain pointer and must have ended before the reference
// is given back. The thumbnail thread and the type's panel follow while the page's members are
// still whole.
CQorEditShaderTextures::~CQorEditShaderTextures() {
    timer_->stop();
    worker_.Stop();
    if (rendered_ != nullptr)
        rendered_->Release();
    rendered_ = nullptr;
    thread_.Quit();
    DeletePanel();
    // The controls go with the base class and may still announce a focus change then.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // The controls outlive this body as children of the widget, so they let go of the filter's
    // controllers here.
    BindFilter(nullptr);
}

QorGlobal& CQorEditShaderTextures::Global() const {
    return host_.GetGlobal();
}

// Gives null for an id that was not registered in Build, which callers such as Enable test for.
QWidget* CQorEditShaderTextures::GetControl(int32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

void CQorEditShaderTextures::Build() {
    // Registers a control under its id for GetControl, and leaves the id on the widget as its
    // object name and as a property.
    const auto keep = [this](int32_t id, QWidget* w) {
        controls_[id] = w;
        w->setObjectName(QString::number(id));
        w->setProperty("controlId", id);
        return w;
    };
    const auto button = [&](int32_t id, const char* label, QWidget* parent) {
        auto* b = new CQorPushButton(QString::fromUtf8(label), parent, id);
        // In a dialog an auto-default button can take the Return key pressed in a field; switched
        // off, Return just ends the edit of the field.
        b->setAutoDefault(false);
        keep(id, b);
        return b;
    };
    // The page scrolls rather than widening the window: a type's panel may be tall.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* layout = new QHBoxLayout(content);

    // The grid.
    auto* selector = new QGroupBox(QStringLiteral("Texture Selector"), this);
    auto* selectorLayout = new QHBoxLayout(selector);
    grid_ = new CQorImagePreview(selector);
    keep(kGrid, grid_);
    // The width is fixed so that a row holds kColumns cells. Only the height follows the window,
    // and a change of height comes to eventFilter as a resize.
    grid_->setFixedWidth(QorTextureGrid::kLeft + QorTextureGrid::kColumns * QorTextureGrid::kCell + 10 + 4);
    grid_->setMinimumHeight(240);
    // Without tracking, mouse moves would arrive only while a button is held, and HoverGrid would
    // not see the pointer pass over the cells.
    grid_->setMouseTracking(true);
    grid_->installEventFilter(this);
    gridScroll_ = new QScrollBar(Qt::Vertical, selector);
    keep(kGridScroll, gridScroll_);
    selectorLayout->addWidget(grid_);
    selectorLayout->addWidget(gridScroll_);
    gridTips_ = new QorToolTipHelper(grid_);
    // This signal comes before the bar takes on its new value, which lets ScrollGrid put its own
    // position in place of the bar's step.
    connect(gridScroll_, &QAbstractSlider::actionTriggered, this, [this](int action) { ScrollGrid(action); });
    layout->addWidget(selector);

    auto* right = new QVBoxLayout();
    layout->addLayout(right, 1);

    // The texture row.
    auto* textureBox = new QGroupBox(QStringLiteral("Texture"), this);
    auto* textureGrid = new QGridLayout(textureBox);
    textures_ = new QComboBox(textureBox);
    textures_->setMinimumContentsLength(16);
    keep(kTextureList, textures_);
    textureGrid->addWidget(textures_, 0, 0, 1, 2);
    textureGrid->addWidget(new QLabel(QStringLiteral("Texture Name"), textureBox), 0, 2);
    name_ = new QLineEdit(textureBox);
    keep(kTextureName, name_);
    textureGrid->addWidget(name_, 0, 3, 1, 3);
    CQorPushButton* newButton = button(kNewTexture, "New Texture", textureBox);
    CQorPushButton* copyButton = button(kCopyTexture, "Copy Texture", textureBox);
    CQorPushButton* keyButton = button(kKey, "Key", textureBox);
    keyButton->setIcon(QorSideBarIcons::KeyIcon());
    CQorPushButton* deleteButton = button(kDeleteTexture, "Delete Texture", textureBox);
    CQorPushButton* loadButton = button(kLoadTexture, "Load Texture...", textureBox);
    CQorPushButton* saveButton = button(kSaveTexture, "Save Texture...", textureBox);
    int column = 0;
    // The six buttons share row 1 of the grid, one column apiece, in the order listed here.
    for (CQorPushButton* b : {newButton, copyButton, keyButton, deleteButton, loadButton, saveButton})
        textureGrid->addWidget(b, 1, column++);
    connect(newButton, &QPushButton::clicked, this, [this] { NewTexture(); });
    connect(copyButton, &QPushButton::clicked, this, [this] { CopyTexture(); });
    connect(keyButton, &QPushButton::clicked, this, [this] { KeyTexture(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteTexture(); });
    connect(loadButton, &QPushButton::clicked, this, [this] { LoadTexture(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { SaveTexture(); });
    // The signal also comes when the code changes the row, so filling_ keeps FillTextureList and
    // UpdateTextureControls from selecting a texture again. The row's data is the texture's id, as
    // the rows are sorted by name.
    connect(textures_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0)
            return;
        SelectTexture(
            dynamic_cast<QorTexture*>(Global().GetResourceManager().Find(textures_->itemData(index).toInt(), false)));
        DrawThumbnails();
    });
    // The signal comes on Return and when the field loses focus, so RenameTexture has to cope with
    // a name that did not change.
    connect(name_, &QLineEdit::editingFinished, this, [this] { RenameTexture(); });
    right->addWidget(textureBox);

    // Properties.
    auto* properties = new QGroupBox(QStringLiteral("Texture Properties"), this);
    auto* propertyGrid = new QGridLayout(properties);
    propertyGrid->addWidget(new QLabel(QStringLiteral("Texture Type"), properties), 0, 0);
    types_ = new QComboBox(properties);
    keep(kTextureType, types_);
    propertyGrid->addWidget(types_, 0, 1, 1, 3);
    {
        const QorTextureRegistry& registry = Global().GetTextureRegistry();
        // The list is sorted by name, so each row carries its registry index as data. If the
        // registry holds Wood at 0 and Marble at 1, the list shows Marble first with data 1, and
        // choosing row 0 still finds Marble. A stable sort leaves types with equal names in
        // registry order.
        std::vector<std::pair<QString, int>> entries;
        for (int i = 0; i < registry.GetCount(); ++i)
            if (const QorTextureDescriptor* d = registry.GetAt(i))
                entries.emplace_back(ToQString(d->GetName()), i);
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto& [label, index] : entries)
            types_->addItem(label, index);
        types_->setCurrentIndex(types_->count() > 0 ? 0 : -1);
    }
    // The activated signal comes from the user's choice and not from setCurrentIndex, so showing
    // another texture's type does not change that texture.
    connect(types_, &QComboBox::activated, this, [this](int index) { ChangeType(index); });

    propertyGrid->addWidget(new QLabel(QStringLiteral("Filter Type"), properties), 1, 0);
    filterTypes_ = new QComboBox(properties);
    keep(kFilterType, filterTypes_);
    for (const char* type : kFilterTypes)
        filterTypes_->addItem(QString::fromUtf8(type));
    filterTypes_->setCurrentIndex(1);
    propertyGrid->addWidget(filterTypes_, 1, 1, 1, 3);
    connect(filterTypes_, &QComboBox::activated, this, [this](int) { ChangeFilter(kFilterType); });

    const auto gliderRow = [&](int row, const char* label, int32_t editId, int32_t gliderId, CQorParameterEdit*& edit,
                               CQorGliderControl*& glider) {
        propertyGrid->addWidget(new QLabel(QString::fromUtf8(label), properties), row, 0);
        edit = new CQorParameterEdit(properties, editId);
        keep(editId, edit);
        glider = new CQorGliderControl(properties, gliderId);
        keep(gliderId, glider);
        glider->SetReturnFocus(false);
        propertyGrid->addWidget(edit, row, 1, 1, 2);
        propertyGrid->addWidget(glider, row, 3);
        connect(edit, &CQorParameterEdit::Notify, this, [this, edit](int id, int code) {
            // A field the focus only passed through may show a value set elsewhere since.
            if (code == QorControlNotification::kGestureEnd && edit->isModified()) {
                edit->setModified(false);
                ChangeFilter(id);
            }
        });
        // One drag makes one undo step. The start keeps a record with a copy of the filter, each
        // written value updates the texture and its field, and the end files the record if the
        // settings differ. Without a current texture the notice is ignored, so no record is
        // opened.
        connect(glider, &CQorGliderControl::Notify, this, [this, editId](int, int code) {
            QorTexture* texture = GetCurrentTexture();
            if (texture == nullptr)
                return;
            if (code == QorControlNotification::kGestureStart) {
                filterGesture_.reset(OpenFilterRecord(*texture));
            } else if (code == QorControlNotification::kValueWritten) {
                // The glider wrote its track; its field is read back for the track's range and key request.
                UpdateData(false);
                UpdateField(editId);
                // The value is already in the filter's table; the empty edit passes it through
                // EditFilter, the way the page's other filter changes go.
                texture->EditFilter([](QorTextureFilter&) {});
                texture->MarkPreviewChanged();
                UpdateQualityList();
            } else if (code == QorControlNotification::kGestureEnd) {
                FinishFilterRecord(filterGesture_.release());
                setFocus(Qt::OtherFocusReason);
            }
        });
    };
    gliderRow(2, "Filter Size", kFilterSize, kFilterSizeGlider, sizeEdit_, sizeGlider_);
    gliderRow(3, "Filter Samples", kFilterSamples, kFilterSamplesGlider, samplesEdit_, samplesGlider_);

    propertyGrid->addWidget(new QLabel(QStringLiteral("Filter Quality"), properties), 4, 0);
    qualities_ = new QComboBox(properties);
    keep(kFilterQuality, qualities_);
    propertyGrid->addWidget(qualities_, 4, 1, 1, 3);
    connect(qualities_, &QComboBox::activated, this, [this](int index) { ChangeQuality(index); });

    const std::array<std::pair<int32_t, const char*>, 3> acrossRows = {std::pair{kAcrossU, "Filter Across U Boundary"},
                                                                       std::pair{kAcrossV, "Filter Across V Boundary"},
                                                                       std::pair{kAcrossW, "Filter Across W Boundary"}};
    // The checks take rows 5, 6 and 7, below the type, filter type, size, samples and quality rows
    // 0 to 4.
    for (size_t i = 0; i < acrossRows.size(); ++i) {
        auto* check = new CQorCheckButton(QString::fromUtf8(acrossRows[i].second), properties, acrossRows[i].first);
        keep(acrossRows[i].first, check);
        across_[i] = check;
        propertyGrid->addWidget(check, 5 + static_cast<int>(i), 0, 1, 4);
        connect(check, &CQorCheckButton::Notify, this, [this](int id, int code) {
            if (code == QorControlNotification::kClicked)
                ChangeFilter(id);
        });
    }
    right->addWidget(properties);

    // The larger preview.
    auto* previewBox = new QGroupBox(QStringLiteral("Texture Preview"), this);
    auto* previewGrid = new QGridLayout(previewBox);
    preview_ = new CQorImagePreview(previewBox);
    keep(kPreview, preview_);
    preview_->setMinimumSize(152, 152);
    previewGrid->addWidget(preview_, 0, 0, 1, 4);
    CQorPushButton* previewButton = button(kPreviewButton, "Preview", previewBox);
    previewGrid->addWidget(previewButton, 1, 0);
    connect(previewButton, &QPushButton::clicked, this, [this] { RenderPreview(); });
    progress_ = new QProgressBar(previewBox);
    keep(kProgress, progress_);
    progress_->setRange(0, kProgressMax);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    previewGrid->addWidget(progress_, 1, 1, 1, 3);
    tilePreview_ = new QCheckBox(QStringLiteral("Enable Tile Preview"), previewBox);
    keep(kTilePreview, tilePreview_);
    previewGrid->addWidget(tilePreview_, 2, 0);
    previewGrid->addWidget(new QLabel(QStringLiteral("Tile Multiplier"), previewBox), 2, 1);
    tileEdit_ = new QLineEdit(QString::number(tiles_), previewBox);
    keep(kTileMultiplier, tileEdit_);
    tileEdit_->setMaximumWidth(48);
    previewGrid->addWidget(tileEdit_, 2, 2);
    tileSpinner_ = new CQorSpinnerControl(previewBox, kTileSpinner);
    keep(kTileSpinner, tileSpinner_);
    // The spinner is given the address of tiles_ and writes into it directly, so the member must
    // stay where it is for as long as the spinner can be used.
    tileSpinner_->SetValue(QorController::kTypeInt, &tiles_, 1.0, kMaxTiles, 0.1, 1.0, kDefaultTiles);
    tileSpinner_->SetReturnFocus(false);
    previewGrid->addWidget(tileSpinner_, 2, 3);
    connect(tileEdit_, &QLineEdit::editingFinished, this, [this] { ChangeTiles(); });
    // The new number is already in tiles_ when the notice comes. It is limited to 1..kMaxTiles
    // before the field shows it, as RenderPreview takes tiles_ as it stands.
    connect(tileSpinner_, &CQorGliderControl::Notify, this, [this](int, int code) {
        if (code == QorControlNotification::kValueWritten) {
            tiles_ = std::clamp(tiles_, 1, kMaxTiles);
            tileEdit_->setText(QString::number(tiles_));
        } else if (code == QorControlNotification::kGestureEnd) {
            setFocus(Qt::OtherFocusReason);
        }
    });
    right->addWidget(previewBox);

    auto* animatedBox = new QGroupBox(QStringLiteral("Animated Texture Preview"), this);
    auto* animatedLayout = new QVBoxLayout(animatedBox);
    CQorPushButton* animated = button(kAnimatedPreview, "Create Animated Texture Preview...", animatedBox);
    animatedLayout->addWidget(animated);
    connect(animated, &QPushButton::clicked, this, [this] { OpenAnimatedPreview(); });
    right->addWidget(animatedBox);

    auto* definitionBox = new QGroupBox(QStringLiteral("Texture Definition"), this);
    auto* definitionLayout = new QVBoxLayout(definitionBox);
    frame_ = new QWidget(definitionBox);
    keep(kDefinitionFrame, frame_);
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    definitionLayout->addWidget(frame_);
    layout->addWidget(definitionBox, 1);

    // This has to follow the making of the controls, since GetControl finds only what keep has
    // registered.
    for (const TextureTip& tip : kTextureTips)
        if (QWidget* w = GetControl(tip.id))
            w->setToolTip(QString::fromUtf8(tip.text));
}

// The texture is looked up by id at each call rather than kept as a pointer, so one removed by
// another window or by Undo gives null instead of a stale pointer. A hidden texture counts as
// gone. Callers have to test the result.
QorTexture* CQorEditShaderTextures::GetCurrentTexture() const {
    auto* texture = dynamic_cast<QorTexture*>(Global().GetResourceManager().Find(currentId_, false));
    return texture != nullptr && !texture->IsHidden() ? texture : nullptr;
}

void CQorEditShaderTextures::Enable(int32_t id, bool on) {
    if (QWidget* w = GetControl(id))
        w->setEnabled(on);
}

void CQorEditShaderTextures::Send(int32_t id, intptr_t data) {
    QorMessageClient::Send(id, QorGlobal::kBroadcastParam, data);
}

// Goes before a change to textures or definitions that the thumbnail thread might be reading;
// Start follows when the change is complete.
void CQorEditShaderTextures::Stop() {
    thread_.SendThumbnailCommand(QorTextureThumbnailJob::kCommandStop);
}

void CQorEditShaderTextures::Start() {
    // A running preview keeps the thread stopped; it starts it when done.
    if (renderStage_ == 0)
        thread_.SendThumbnailCommand(QorTextureThumbnailJob::kCommandStart);
}

// Gives null when the type list is empty or has no choice. The row's data, not the row itself, is
// the registry index.
const QorTextureDescriptor* CQorEditShaderTextures::SelectedDescriptor() const {
    const int index = types_->currentIndex();
    return index >= 0 ? Global().GetTextureRegistry().GetAt(types_->itemData(index).toInt()) : nullptr;
}

// Builds the list anew from the resource manager, sorted without regard to case: "brick" with id 7
// and "Ash" with id 4 become rows Ash, brick, and with currentId_ at 7 row 1 is chosen. Callers
// that change the current texture set currentId_ first.
void CQorEditShaderTextures::FillTextureList() {
    filling_ = true;
    textures_->clear();
    QorResourceManager& resources = Global().GetResourceManager();
    std::vector<std::pair<QString, int32_t>> entries;
    const int32_t count = resources.GetCount(QorResource::kTexture, false);
    for (int32_t i = 0; i < count; ++i)
        if (QorResource* r = resources.GetByType(QorResource::kTexture, i, false, false))
            entries.emplace_back(ToQString(r->GetName()), r->GetId());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    for (const auto& [label, id] : entries)
        textures_->addItem(label, id);
    // An id that is not in the list gives -1 from findData, which leaves the list with no choice.
    textures_->setCurrentIndex(textures_->findData(currentId_));
    filling_ = false;
}

// Ties the filter fields, checks and gliders to the texture's own parameter table, so edits reach
// that filter. A null texture, or one without a filter, unties them; otherwise they would keep the
// controllers of the filter shown before. The null tests let it run while controls are missing.
void CQorEditShaderTextures::BindFilter(QorTexture* texture) {
    if (texture == nullptr || texture->GetFilter() == nullptr) {
        for (QorParameterControl* control : std::initializer_list<QorParameterControl*>{
                 sizeEdit_, samplesEdit_, sizeGlider_, samplesGlider_, across_[0], across_[1], across_[2]})
            if (control != nullptr)
                control->SetController(nullptr);
        return;
    }
    QorAnimatable& table = texture->GetFilter()->GetParameterTable();
    table.BindControl(kFilterSize, sizeEdit_);
    table.BindControl(kFilterSamples, samplesEdit_);
    table.BindControl(kAcrossU, across_[0]);
    table.BindControl(kAcrossV, across_[1]);
    table.BindControl(kAcrossW, across_[2]);
    table.BindSpinner(kFilterSizeGlider, sizeGlider_, 0.001, 0.001);
    table.BindSpinner(kFilterSamplesGlider, samplesGlider_, 0.1, 1.0);
}

// The one way to change the page's texture; null clears the page. currentId_ is set first because
// UpdateQualityList and DoDataExchange find the texture through it. The filter is bound before the
// closing UpdateData fills the fields from it.
void CQorEditShaderTextures::SelectTexture(QorTexture* texture) {
    currentId_ = texture != nullptr ? texture->GetId() : -1;
    BindFilter(texture);
    UpdateTextureControls(texture);
    if (texture != nullptr) {
        ShowDefinitionPanel(texture->GetDefinition().get());
    } else {
        DeletePanel();
        UpdateQualityList();
        // The exchange leaves the fields alone without a texture: they let go of the last one's values.
        for (CQorParameterEdit* edit : {sizeEdit_, samplesEdit_}) {
            edit->clear();
            edit->SetBackColor(QorQtControlExchange::kNoKey);
            edit->SetTextColor(Qt::black);
        }
        for (CQorCheckButton* check : across_) {
            check->SetChecked(false);
            check->SetBackColor(QorQtControlExchange::kNoKey);
        }
    }
    sizeGlider_->update();
    samplesGlider_->update();
    tileSpinner_->update();
    // The picture belongs to the texture shown before, so it is blacked out until Preview is
    // pressed again.
    if (preview_->HasBuffer() || preview_->AllocateBuffer() != nullptr) {
        preview_->Fill(kOpaqueBlack);
        preview_->update();
    }
    UpdateData(false);
}

// Brings the lists, the name and the enabled state in line with the texture, without touching the
// definition panel. This lets an undone property change refresh the page and leave the panel
// alone.
void CQorEditShaderTextures::UpdateTextureControls(QorTexture* texture) {
    const bool on = texture != nullptr;
    // The texture list, New Texture and Load Texture are not in the table, so they stay usable
    // with no texture and offer a way to get one.
    for (int32_t id : kTextureControls)
        Enable(id, on);
    filling_ = true;
    textures_->setCurrentIndex(on ? textures_->findData(texture->GetId()) : -1);
    name_->setText(on ? ToQString(texture->GetName()) : QString());
    if (on) {
        if (const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition()) {
            const QorTextureRegistry& registry = Global().GetTextureRegistry();
            // Rows are in name order, so the texture's type is found by comparing type ids. A type
            // with no row leaves the list as it was.
            for (int i = 0; i < types_->count(); ++i) {
                const QorTextureDescriptor* d = registry.GetAt(types_->itemData(i).toInt());
                if (d != nullptr && d->GetTypeId() == definition->GetTypeId()) {
                    types_->setCurrentIndex(i);
                    break;
                }
            }
        }
        // The limit keeps a stored type outside the list from clearing the choice; the nearest end
        // of the list is shown instead.
        if (QorTextureFilter* filter = texture->GetFilter())
            filterTypes_->setCurrentIndex(std::clamp(filter->GetFilterType(), 0, QorTextureFilter::kTypeCount - 1));
    }
    filling_ = false;
    // This is where the choice outlives the page: the constructor and the update of all textures
    // read it back. With no texture it becomes -1.
    if (QorStructGlobal* editing = Global().GetEditingState())
        editing->selectedTextureId = currentId_;
}

// Does nothing without a panel, so callers may delete first and then call ShowDefinitionPanel,
// which deletes again.
void CQorEditShaderTextures::DeletePanel() {
    if (panel_ == nullptr)
        return;
    if (auto* dialog = dynamic_cast<CQorEditDialog*>(panel_))
        dialog->Detach();
    // panel_ is emptied before the delete, so a call back into the page meanwhile finds no panel
    // rather than one half destroyed.
    QWidget* panel = panel_;
    panel_ = nullptr;
    delete panel;
}

// The old panel goes first, as it was made for another definition. The definition builds its own
// panel and may return none; the frame then stays empty. With content 300 wide and a scroll bar 16
// wide, the panel asks for at least 316. The quality list follows at the end, because its presets
// depend on the definition's dimension.
void CQorEditShaderTextures::ShowDefinitionPanel(QorTextureDefinition* definition) {
    DeletePanel();
    // Kept for the animation update in OnMessage, which compares it with the texture's type to
    // notice a type set elsewhere. 0 stands for no definition.
    panelType_ = definition != nullptr ? definition->GetTypeId() : 0;
    if (definition != nullptr) {
        if (CQorEditDialog* made = definition->CreateEditPanel(this)) {
            panel_ = made;
            // A panel that scrolls its content asks for no width of its own; without the width of
            // its controls the page's layout squeezes them out of sight (the page scrolls sideways).
            if (auto* scrolling = qobject_cast<CQorEditDialogScrollable*>(made);
                scrolling != nullptr && scrolling->GetContent()->layout() != nullptr)
                made->setMinimumWidth(scrolling->GetContent()->layout()->sizeHint().width() +
                                      scrolling->GetScrollBar()->sizeHint().width());
            made->setParent(frame_);
            frame_->layout()->addWidget(made);
            // Qt hides a widget when it gets a new parent, so the panel has to be shown
            // explicitly.
            made->show();
        }
    }
    UpdateQualityList();
}

// Row 0 is the custom entry and rows 1 to 6 are the presets. A definition whose dimension is
// neither 1 nor 2 gets the custom row alone, and a texture without a definition or a filter leaves
// the list empty.
void CQorEditShaderTextures::UpdateQualityList() {
    qualities_->clear();
    QorTexture* texture = GetCurrentTexture();
    const std::shared_ptr<QorTextureDefinition> definition = texture != nullptr ? texture->GetDefinition() : nullptr;
    if (definition == nullptr || texture->GetFilter() == nullptr)
        return;
    qualities_->addItem(QString::fromUtf8(kCustom));
    const int32_t dimension = definition->GetDimension();
    if (dimension != 1 && dimension != 2) {
        qualities_->setCurrentIndex(0);
        return;
    }
    const int32_t samples = texture->GetFilter()->GetSamples();
    int selected = 0;
    // The first preset equal to the filter's sample count wins: a match at i = 2 selects row 3. If
    // none matches, selected stays 0 and the custom entry is shown.
    for (int i = 0; i < 6; ++i) {
        qualities_->addItem(QString::fromUtf8(kQualities[i].name));
        const int32_t preset = dimension == 1 ? kQualities[i].samples2D : kQualities[i].samples3D;
        if (selected == 0 && preset == samples)
            selected = i + 1;
    }
    qualities_->setCurrentIndex(selected);
}

// Passes the exchange to the parameter table that BindFilter tied the controls to. Without a
// texture or a filter nothing is exchanged and the fields keep what they show, which is why
// SelectTexture clears them itself.
void CQorEditShaderTextures::DoDataExchange(QorControlExchange& exchange) {
    if (QorTexture* texture = GetCurrentTexture())
        if (QorTextureFilter* filter = texture->GetFilter())
            filter->GetParameterTable().DoDataExchange(exchange);
}

// The scroll comes first because it puts gridOffset_ back to 0, and the tips and the drawing both
// place their cells by that offset. A refresh therefore returns the grid to the top.
void CQorEditShaderTextures::RefreshGrid() {
    UpdateGridScroll();
    UpdateGridTips();
    DrawThumbnails();
}

// The common end of New, Copy and Load. The texture enters the manager, becomes the current one,
// is shown, and then gets its undo record. The reference taken first and given back last keeps it
// alive throughout. The callers stop the thumbnails before and start them after.
void CQorEditShaderTextures::AddTexture(QorTexture* texture, int32_t kind, const char* description,
                                        const QorString& named) {
    QorGlobal& global = Global();
    texture->AddRef();
    global.GetResourceManager().Add(texture);
    // The id is read after Add and before the list is filled, so that FillTextureList already
    // chooses the new row.
    currentId_ = texture->GetId();
    FillTextureList();
    SelectTexture(texture);
    RefreshGrid();
    auto* record = new QorHistoryRecord(kind, QorString(description) + named);
    record->SetResource(0, texture);
    global.GetHistory().PushUndo(record);
    texture->Release();
}

// The new texture takes the type now shown in the type list, so a user can set the type first and
// then press New Texture. With no type to choose, it keeps what its constructor gave it.
void CQorEditShaderTextures::NewTexture() {
    Stop();
    auto* texture = new QorTexture();
    if (const QorTextureDescriptor* descriptor = SelectedDescriptor())
        texture->SetDefinition(descriptor->Create(texture));
    AddTexture(texture, QorHistoryKind::kTextureAdd, "Texture Added - ", texture->GetName());
    Start();
    Send(QOR_MESSAGE_TEXTURE_ADDED, texture->GetId());
}

// The copy gets a changed name while the history line names the source: copying Brick makes
// Brick_Copy and the line "Texture Copy - Brick".
void CQorEditShaderTextures::CopyTexture() {
    QorTexture* source = GetCurrentTexture();
    if (source == nullptr)
        return;
    Stop();
    auto* copy = static_cast<QorTexture*>(source->Clone(-1));
    copy->SetName(source->GetName() + QorString("_Copy"));
    AddTexture(copy, QorHistoryKind::kTextureCopy, "Texture Copy - ", source->GetName());
    Start();
    Send(QOR_MESSAGE_TEXTURE_ADDED, copy->GetId());
}

// The undo record takes hold of the texture before it leaves the manager, so Undo has something to
// put back. Hiding it comes before the messages: a window that asks for its current texture while
// handling them already finds none, although the id is still in the manager.
void CQorEditShaderTextures::DeleteTexture() {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr)
        return;
    QorGlobal& global = Global();
    const int32_t id = texture->GetId();
    auto* record =
        new QorHistoryRecord(QorHistoryKind::kTextureRemove, QorString("Texture Removed - ") + texture->GetName());
    record->SetResource(0, texture);
    texture->SetHidden(true);
    global.GetHistory().PushUndo(record);
    Send(QOR_MESSAGE_TEXTURE_DELETED, id);
    // The thread must not be drawing the texture, nor the panel showing its definition, when the
    // manager lets go of it.
    Stop();
    DeletePanel();
    global.GetResourceManager().Remove(id);
    // Cleared before the list is filled, so that FillTextureList does not look for the removed id.
    currentId_ = -1;
    FillTextureList();
    SelectTexture(nullptr);
    RefreshGrid();
    Start();
    Send(QOR_MESSAGE_ANIMATION_UPDATE, 0);
}

// The record keeps the old name as its string, so it is made before SetName. The list is refilled
// because the new name may sort elsewhere, and the tips because they show names.
void CQorEditShaderTextures::RenameTexture() {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr || IsDetached())
        return;
    const QorString name = ToQorString(name_->text());
    // Leaving the field without a change ends here, before an empty undo step is made.
    if (name == texture->GetName())
        return;
    auto* record = new QorHistoryRecord(QorHistoryKind::kTextureChangeName,
                                        QorString("Texture Name Change - ") + texture->GetName());
    record->SetResource(0, texture);
    record->SetString(0, texture->GetName());
    Global().GetHistory().PushUndo(record);
    texture->SetName(name);
    UpdateGridTips();
    FillTextureList();
    Send(QOR_MESSAGE_TEXTURE_CHANGED, texture->GetId());
}

// Choosing the type already in use changes nothing and leaves no undo step; otherwise the new
// definition starts from the descriptor's fresh one, and the old settings live on in the record
// alone.
void CQorEditShaderTextures::ChangeType(int index) {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr || filling_ || index < 0)
        return;
    const QorTextureDescriptor* descriptor = Global().GetTextureRegistry().GetAt(types_->itemData(index).toInt());
    if (descriptor == nullptr)
        return;
    const std::shared_ptr<QorTextureDefinition> old = texture->GetDefinition();
    if (old != nullptr && old->GetTypeId() == descriptor->GetTypeId())
        return;
    auto* record = new QorHistoryRecord(QorHistoryKind::kTextureChangeType,
                                        QorString("Texture Type Change - ") + texture->GetName());
    record->SetResource(0, texture);
    // The definition in use may still be read by an evaluation elsewhere: the record keeps a copy.
    if (old != nullptr)
        record->SetDefinitionCopy(0, old->Duplicate(texture));
    Global().GetHistory().PushUndo(record);
    Stop();
    // The panel was made by the old definition, so it goes before that definition is replaced.
    DeletePanel();
    texture->SetDefinition(descriptor->Create(texture));
    texture->MarkPreviewChanged();
    ShowDefinitionPanel(texture->GetDefinition().get());
    if (preview_->HasBuffer()) {
        preview_->Fill(kOpaqueBlack);
        preview_->update();
    }
    Start();
}

// Opens an undo record with a copy of the filter as it is now, so it has to be called before the
// edit. Gives null when the texture has no filter. The caller owns the record until it is filed.
QorHistoryRecord* CQorEditShaderTextures::OpenFilterRecord(QorTexture& texture) const {
    if (texture.GetFilter() == nullptr)
        return nullptr;
    auto* record = new QorHistoryRecord(QorHistoryKind::kTextureChangeProperties,
                                        QorString("Texture Properties Change - ") + texture.GetName());
    record->SetResource(0, &texture);
    record->SetResourceCopy(0, texture.GetFilter()->Clone());
    return record;
}

// Takes ownership of the record, null included, and files it only if the filter now differs from
// the copy inside. The texture comes from the record and not from the page's choice, so a
// selection changed during the drag does not mix two textures. An unchanged record is deleted on
// return.
void CQorEditShaderTextures::FinishFilterRecord(QorHistoryRecord* record) {
    std::unique_ptr<QorHistoryRecord> held(record);
    auto* texture = held != nullptr ? dynamic_cast<QorTexture*>(held->GetResource(0)) : nullptr;
    const auto* before = held != nullptr ? dynamic_cast<const QorTextureFilter*>(held->GetResourceCopy(0)) : nullptr;
    if (texture == nullptr || before == nullptr || texture->GetFilter() == nullptr ||
        SameSettings(before->GetSettings(), texture->GetFilter()->GetSettings()))
        return;
    QorShaderUndoRedoAgent::NoteEditDone(*held);
    // The release hands the record to the history, so it must not be used after this call.
    Global().GetHistory().PushUndo(held.release());
}

// Handles the filter type list, the two number fields and the three checks; source tells which one
// changed, so that just its value is read. The gliders have their own path, as a drag sends many
// values for one undo step.
void CQorEditShaderTextures::ChangeFilter(int32_t source) {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr || texture->GetFilter() == nullptr || filling_ || IsDetached())
        return;
    const QorTextureFilterSettings before = texture->GetFilter()->GetSettings();
    // The copy is taken first; the record is filed only when something changed.
    auto* record = new QorHistoryRecord(QorHistoryKind::kTextureChangeProperties,
                                        QorString("Texture Properties Change - ") + texture->GetName());
    record->SetResource(0, texture);
    record->SetResourceCopy(0, texture->GetFilter()->Clone());
    const int type = filterTypes_->currentIndex();
    // The value moves from the control into the filter inside EditFilter. The type list is not
    // bound to the parameter table, so its row is set by hand, while the other controls go through
    // UpdateField.
    texture->EditFilter([&](QorTextureFilter& filter) {
        if (source != kFilterType)
            UpdateField(source);
        else if (type >= 0)
            filter.SetFilterType(type);
    });
    // A click or Return that left the settings as they were drops the record and does not ask for
    // a new thumbnail.
    if (SameSettings(before, texture->GetFilter()->GetSettings())) {
        delete record;
    } else {
        QorShaderUndoRedoAgent::NoteEditDone(*record);
        Global().GetHistory().PushUndo(record);
        texture->MarkPreviewChanged();
    }
    // The fields are written back from the filter, so they show the value it holds rather than the
    // text that was typed.
    UpdateData(false);
    UpdateQualityList();
}

// A preset is no more than a sample count, so this writes the samples and leaves the other filter
// settings alone. Row 0, the custom entry, has no count of its own and is ignored.
void CQorEditShaderTextures::ChangeQuality(int index) {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr || index <= 0 || filling_)
        return;
    const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition();
    if (definition == nullptr || texture->GetFilter() == nullptr || index > 6)
        return;
    const int32_t dimension = definition->GetDimension();
    if (dimension != 1 && dimension != 2)
        return;
    // Row 1 is preset 0, the reverse of the i + 1 in UpdateQualityList. Dimension 1 reads
    // samples2D and dimension 2 reads samples3D, and both methods must pick the same column or the
    // chosen preset would not show as selected.
    const Quality& quality = kQualities[index - 1];
    const int32_t samples = dimension == 1 ? quality.samples2D : quality.samples3D;
    if (texture->GetFilter()->GetSamples() == samples)
        return;
    // Opened before the edit, as it copies the filter with the old sample count.
    QorHistoryRecord* record = OpenFilterRecord(*texture);
    texture->EditFilter([samples](QorTextureFilter& filter) { filter.SetSamples(samples); });
    if (record != nullptr)
        QorShaderUndoRedoAgent::NoteEditDone(*record);
    Global().GetHistory().PushUndo(record);
    texture->MarkPreviewChanged();
    UpdateData(false);
    UpdateQualityList();
}

// Keys go into the filter and the definition together, so the record copies both before
// SetKeysAtCurrentTime changes them. A part the texture lacks is left out of the record.
void CQorEditShaderTextures::KeyTexture() {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr)
        return;
    auto* record = new QorHistoryRecord(QorHistoryKind::kTextureKey, QorString("Texture Key - ") + texture->GetName());
    record->SetResource(0, texture);
    if (QorTextureFilter* filter = texture->GetFilter())
        record->SetResourceCopy(0, filter->Clone());
    if (const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition())
        record->SetDefinitionCopy(0, definition->Clone(texture));
    texture->SetKeysAtCurrentTime();
    QorShaderUndoRedoAgent::NoteEditDone(*record);
    Global().GetHistory().PushUndo(record);
    if (auto* panel = dynamic_cast<CQorEditDialog*>(panel_))
        panel->Refresh(true);
    UpdateData(false);
}

// Text that is not a whole number keeps the last count, and a number outside the range moves to
// its nearest end: "0" becomes 1. The field is then rewritten, so it shows the count in use.
void CQorEditShaderTextures::ChangeTiles() {
    bool ok = false;
    const int value = tileEdit_->text().trimmed().toInt(&ok);
    if (ok)
        tiles_ = std::clamp(value, 1, kMaxTiles);
    tileEdit_->setText(QString::number(tiles_));
}

// A canceled file dialog ends quietly, while a file that cannot be read and one that is not a
// texture give different messages. The thumbnails are not stopped until the texture has loaded, so
// the early returns need no Start.
void CQorEditShaderTextures::LoadTexture() {
    std::string path;
    if (!QorPrompt::OpenFile(TextureFileRequest(Global(), "Load Texture"), path))
        return;
    std::vector<uint8_t> bytes;
    if (!QorReadWholeFile(path, bytes, kMaxFileSize)) {
        QorEditorShowError(kCannotOpen);
        return;
    }
    auto* texture = new QorTexture();
    // The page's own reference: the texture is used again after AddTexture has given its reference
    // back, and a failed load ends it by the same Release.
    texture->AddRef();
    if (!texture->LoadFileImage(bytes.data(), bytes.size())) {
        texture->Release();
        QorEditorShowError(kWrongType);
        return;
    }
    Stop();
    AddTexture(texture, QorHistoryKind::kTextureAdd, "Texture Loaded - ", texture->GetName());
    Send(QOR_MESSAGE_TEXTURE_ADDED, texture->GetId());
    Start();
    texture->Release();
}

// The file image is made after the dialog closes, so canceling costs nothing. A failed write shows
// the same message as a file that cannot be opened.
void CQorEditShaderTextures::SaveTexture() {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr)
        return;
    std::string path;
    if (!QorPrompt::SaveFile(TextureFileRequest(Global(), "Save Texture"), path))
        return;
    const std::vector<uint8_t> bytes = texture->SaveFileImage();
    if (!QorWriteWholeFile(path, bytes.data(), static_cast<int64_t>(bytes.size())))
        QorEditorShowError(kCannotOpen);
}

void CQorEditShaderTextures::OpenAnimatedPreview() {
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr)
        return;
    // The thumbnails wait while the frames are drawn: both would change the texture's time.
    Stop();
    {
        // The inner block destroys the dialog before Start lets the thumbnail thread run again.
        CQorEditShaderTexturesPreview dialog(Global(), texture, this);
        QorModalRunner::Run(dialog);
    }
    Start();
}

// --- The grid ---

void CQorEditShaderTextures::DrawThumbnails() {
    // Draws the grid from the thumbnails stored in the textures and computes no texture itself.
    // Cell i belongs to the manager's texture i, which is also how UpdateGridTips counts, so
    // picture and tip meet. A null entry leaves its cell empty instead of moving the later ones
    // up.
    int32_t width = 0;
    int32_t height = 0;
    if (grid_->AllocateBuffer(&width, &height) == nullptr)
        return;
    grid_->Fill(kOpaqueBlack);
    QorResourceManager& resources = Global().GetResourceManager();
    const int32_t count = resources.GetCount(QorResource::kTexture, false);
    std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
    for (int32_t i = 0; i < count; ++i) {
        auto* texture = dynamic_cast<QorTexture*>(resources.GetByType(QorResource::kTexture, i, false, false));
        if (texture == nullptr)
            continue;
        const int32_t x0 = QorTextureGrid::CellLeft(i);
        const int32_t y0 = QorTextureGrid::CellTop(i, gridOffset_);
        int32_t top = 0;
        int32_t bottom = 0;
        if (!QorTextureGrid::VisibleRows(y0, height, top, bottom))
            continue;
        const QorColor colour =
            QorTextureGrid::FrameColour(texture->GetId() == currentId_, texture->GetId() == hoveredId_);
        // The top and bottom edges are drawn if they lie inside the bands; the sides below are cut
        // to the visible rows. A cell scrolled half out of view so keeps an open edge.
        for (int32_t y : {y0, y0 + QorTextureGrid::kFrame})
            if (y >= QorTextureGrid::kBand && y < height - QorTextureGrid::kBand)
                grid_->DrawLine(x0, y, x0 + QorTextureGrid::kFrame + 1, y, colour);
        for (int32_t x : {x0, x0 + QorTextureGrid::kFrame})
            grid_->DrawLine(x, top, x, bottom, colour);
        texture->GetPreview(reinterpret_cast<uint8_t*>(pixels.data()));
        // Cuts the thumbnail to the visible rows; the image starts one pixel inside the frame.
        // With y0 at -20 and top at 4, first is 4 - (-19) = 23, and row 23 lands at -20 + 1 + 23 =
        // 4, exactly on the top visible row. If only the frame is in view, last does not exceed
        // first and nothing is copied.
        const int32_t first = std::max(0, top - (y0 + 1));
        const int32_t last = std::min(kSide, bottom - (y0 + 1));
        if (last > first)
            grid_->CopyPixels(pixels.data(), kSide, x0 + 1, y0 + 1 + first, 0, first, kSide, last - first);
    }
    grid_->update();
}

// Works out how far the grid can move and returns it to the top. The range is the part of the
// content that does not fit: content of 900 in a page of 400 leaves 500, and content that fits
// switches the bar off.
void CQorEditShaderTextures::UpdateGridScroll() {
    const int32_t count = Global().GetResourceManager().GetCount(QorResource::kTexture, false);
    scrollMaximum_ = QorTextureGrid::ScrollMaximum(count);
    // The 4 is the 2 pixels above and below the buffer, the same inset that the tips add to their
    // positions.
    pageHeight_ = std::max(grid_->height() - 4, 0);
    scrollPosition_ = 0;
    gridOffset_ = 0;
    const int32_t range = scrollMaximum_ - pageHeight_;
    gridScroll_->blockSignals(true);
    gridScroll_->setRange(0, std::max(range, 0));
    gridScroll_->setPageStep(std::max(pageHeight_, 1));
    gridScroll_->setValue(0);
    gridScroll_->blockSignals(false);
    gridScroll_->setEnabled(range > 0);
}

// The tips serve for hit testing as well as for text: HoverGrid finds the texture under the
// pointer through them. They have to be rebuilt whenever the grid scrolls, is resized or gets
// other textures, or a click would choose a texture that is no longer there. Cells out of view get
// no tip and cannot be hit.
void CQorEditShaderTextures::UpdateGridTips() {
    gridTips_->RemoveAllTools();
    tipTextures_.clear();
    const int32_t height = std::max(grid_->height() - 4, 0);
    QorResourceManager& resources = Global().GetResourceManager();
    const int32_t count = resources.GetCount(QorResource::kTexture, false);
    for (int32_t i = 0; i < count; ++i) {
        QorResource* texture = resources.GetByType(QorResource::kTexture, i, false, false);
        int32_t top = 0;
        int32_t bottom = 0;
        if (texture == nullptr ||
            !QorTextureGrid::VisibleRows(QorTextureGrid::CellTop(i, gridOffset_), height, top, bottom))
            continue;
        // The buffer sits 2 pixels inside the control.
        QorToolTipItem item;
        item.left = QorTextureGrid::CellLeft(i) + 2;
        item.right = item.left + QorTextureGrid::kImage;
        item.top = top + 2;
        item.bottom = bottom + 2;
        item.text = ToQString(texture->GetName());
        gridTips_->AddTool(item);
        // Filled in step with AddTool, because HoverGrid uses the tip's id as an index into this
        // list.
        tipTextures_.push_back(texture->GetId());
    }
}

// Turns the bar's action into a position by the grid's own step sizes. gridOffset_ is its
// negative: at position 120 the cells are drawn 120 pixels higher. Tips and drawing follow, as
// both use the offset.
void CQorEditShaderTextures::ScrollGrid(int action) {
    const int32_t range = scrollMaximum_ - pageHeight_;
    if (range <= 0)
        return;
    int32_t position = scrollPosition_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        position = QorTextureGrid::Move(position, range, QorTextureGrid::LineStep(range));
        break;
    case QAbstractSlider::SliderSingleStepSub:
        position = QorTextureGrid::Move(position, range, -QorTextureGrid::LineStep(range));
        break;
    case QAbstractSlider::SliderPageStepAdd:
        position = QorTextureGrid::Move(position, range, QorTextureGrid::PageStep(range));
        break;
    case QAbstractSlider::SliderPageStepSub:
        position = QorTextureGrid::Move(position, range, -QorTextureGrid::PageStep(range));
        break;
    case QAbstractSlider::SliderToMinimum:
        position = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        position = range;
        break;
    case QAbstractSlider::SliderMove:
        // During a drag the bar has already moved its slider, so that position is read and limited
        // rather than computed.
        position = std::clamp(gridScroll_->sliderPosition(), 0, range);
        break;
    default:
        return;
    }
    // Overrides the bar's own step: the grid's steps depend on the range.
    gridScroll_->setSliderPosition(position);
    scrollPosition_ = position;
    gridOffset_ = -position;
    UpdateGridTips();
    DrawThumbnails();
}

// Only the sign of delta counts, so 120 and 240 both move one step. A negative delta, the wheel
// turned toward the user, moves down the list. The bar is set with its signals blocked, since the
// position is already known here.
void CQorEditShaderTextures::WheelGrid(int delta) {
    const int32_t range = scrollMaximum_ - pageHeight_;
    if (range <= 0 || delta == 0)
        return;
    const int32_t step = QorTextureGrid::WheelStep(range);
    scrollPosition_ = QorTextureGrid::Move(scrollPosition_, range, delta < 0 ? step : -step);
    gridScroll_->blockSignals(true);
    gridScroll_->setValue(scrollPosition_);
    gridScroll_->blockSignals(false);
    gridOffset_ = -scrollPosition_;
    UpdateGridTips();
    DrawThumbnails();
}

// Works out the texture under the pointer from the tips, or -1 between cells. The id is checked
// against the list's size before it is used as an index.
void CQorEditShaderTextures::HoverGrid(int x, int y) {
    const QorToolTipItem* item = gridTips_->HitTest(x, y);
    const int32_t id = item != nullptr && item->id >= 0 && item->id < static_cast<int32_t>(tipTextures_.size())
                           ? tipTextures_[static_cast<size_t>(item->id)]
                           : -1;
    // Mouse moves come in numbers, and the grid is redrawn only when the pointer enters another
    // cell.
    if (id == hoveredId_)
        return;
    hoveredId_ = id;
    DrawThumbnails();
}

// Chooses the texture that HoverGrid found last, so that call has to come first. A click between
// the cells finds none and clears the page's choice.
void CQorEditShaderTextures::ClickGrid() {
    auto* texture = dynamic_cast<QorTexture*>(Global().GetResourceManager().Find(hoveredId_, false));
    SelectTexture(texture != nullptr && !texture->IsHidden() ? texture : nullptr);
    DrawThumbnails();
}

// Moves, leaving and resizing are passed on to the grid after the page has used them; a left press
// and the wheel end here.
bool CQorEditShaderTextures::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            HoverGrid(p.x(), p.y());
            break;
        }
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
                // The press looks again, because scrolling can bring another cell under a pointer
                // that has not moved.
                HoverGrid(p.x(), p.y());
                ClickGrid();
                return true;
            }
            break;
        case QEvent::Leave:
            // Takes the hover frame off, unless there was none to begin with.
            if (hoveredId_ != -1) {
                hoveredId_ = -1;
                DrawThumbnails();
            }
            break;
        case QEvent::Wheel:
            WheelGrid(static_cast<QWheelEvent*>(event)->angleDelta().y());
            // Swallowed so that the scroll area around the page does not move along with the grid.
            return true;
        case QEvent::Resize:
            // A new height changes the page size and the visible cells, so range, tips and drawing
            // are all redone.
            RefreshGrid();
            break;
        default:
            break;
        }
    }
    return CQorEditDialog::eventFilter(watched, event);
}

// --- The larger preview ---

void CQorEditShaderTextures::RenderPreview() {
    // Starts the drawing and returns; OnTimer collects the rows and FinishPreview cleans up. A
    // press while a preview runs is ignored, so there is one job and one held texture at a time.
    // The thumbnail thread stays stopped until the end.
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr || renderStage_ != 0)
        return;
    int32_t width = 0;
    int32_t height = 0;
    if (preview_->AllocateBuffer(&width, &height) == nullptr)
        return;
    Stop();
    // Clears a cancel left from an earlier Escape, which would otherwise end this preview at once.
    QorCancel::Clear();
    preview_->Fill(kOpaqueBlack);
    texture->AddRef();
    rendered_ = texture;
    // Read before the drawing begins and handed to SetPreviewCurrentIf at the end. Read later, the
    // marks would take in changes that the first pixels did not show.
    renderMarks_ = texture->GetPreviewMarks();
    const std::shared_ptr<QorTextureDefinition> definition = texture->GetDefinition();
    const int32_t dimension = definition != nullptr ? definition->GetDimension() : 0;
    // Both settings are copied for the worker, so changing the check box or the count during the
    // drawing does not mix two layouts in one picture.
    const bool tile = tilePreview_->isChecked();
    const int32_t tiles = tiles_;
    renderWidth_ = width;
    renderHeight_ = height;
    // Opaque black until rows arrive, and sized by the buffer as it is now; renderWidth_ and
    // renderHeight_ remember that size for OnTimer.
    renderPixels_.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    renderStage_ = 1;
    // The worker holds the texture through the page's reference, released when it is done.
    const QorTexture* source = texture;
    worker_.Start(width, height, true, [source, dimension, tile, tiles](int32_t x, int32_t y, int32_t w, int32_t h) {
        // A square in the middle of the frame: stretched to it, the texture would lose its proportions.
        const int32_t side = std::min(w, h);
        // In a frame of 200 by 150 the side is 150 and x loses 25, so columns 25 to 174 become 0
        // to 149 and the strips beside them stay black.
        x -= (w - side) / 2;
        y -= (h - side) / 2;
        if (x < 0 || y < 0 || x >= side || y >= side)
            return 0xFF000000u;
        // Without tiles, column 75 of 150 gives 0.5 and the last one 149 / 150, so 1 is not
        // reached. The plain position in the square is passed along as well, after the tiled one.
        const double u = tile ? QorTexturePreviewPixels::TileCoordinate(x, side, tiles) : static_cast<double>(x) / side;
        const double v = tile ? QorTexturePreviewPixels::TileCoordinate(y, side, tiles) : static_cast<double>(y) / side;
        return QorTexturePreviewPixels::Pack(QorTexturePreviewPixels::TexturePixel(
            *source, dimension, u, v, static_cast<double>(x) / side, static_cast<double>(y) / side, tile ? tiles : 1));
    });
}

// The common end of a preview, whether done, canceled or idle. It runs once the worker has
// reported its state, so the page's reference to the texture can go.
void CQorEditShaderTextures::FinishPreview(bool canceled) {
    if (canceled)
        Global().GetBus().PostStatusText(kCanceled, 2);
    progress_->setValue(0);
    // Has to be 0 before Start below, which does nothing while a stage is set and would leave the
    // thumbnails stopped.
    renderStage_ = 0;
    if (rendered_ != nullptr)
        rendered_->Release();
    rendered_ = nullptr;
    DrawThumbnails();
    Start();
}

void CQorEditShaderTextures::keyPressEvent(QKeyEvent* event) {
    // Escape ends a preview being drawn; it never closes the window then.
    if (event->key() == Qt::Key_Escape && renderStage_ != 0) {
        // This only asks for the end. The worker reports it, and OnTimer then sees the canceled
        // state and calls FinishPreview.
        QorCancel::Set();
        event->accept();
        return;
    }
    CQorEditDialog::keyPressEvent(event);
}

// Joins the background work to the page: the thumbnail thread and the preview worker leave their
// results, and this tick takes them up, so that widgets are touched here alone. A preview runs in
// two stages, first the large picture and then the texture's own thumbnail.
void CQorEditShaderTextures::OnTimer() {
    if (thread_.TakeUpdated())
        DrawThumbnails();
    thread_.ResumeIfPaused();
    if (renderStage_ == 0)
        return;
    int32_t progress = 0;
    // The state is read along with the rows, so the last rows are in renderPixels_ before the done
    // state is acted on.
    const QorTexturePreviewWorker::State state = worker_.TakeRows(renderPixels_.data(), progress);
    progress_->setValue(progress);
    if (renderStage_ == 1) {
        // The control may have been resized since the start. Its buffer then no longer fits the
        // picture, and the rows are kept off it.
        if (preview_->GetBufferWidth() == renderWidth_ && preview_->GetBufferHeight() == renderHeight_)
            preview_->CopyPixels(renderPixels_.data(), renderWidth_, 0, 0, 0, 0, renderWidth_, renderHeight_);
        preview_->update();
    }
    if (state == QorTexturePreviewWorker::State::kCanceled) {
        FinishPreview(true);
    } else if (state == QorTexturePreviewWorker::State::kDone) {
        if (renderStage_ == 1) {
            // Then the thumbnail, the same way.
            renderStage_ = 2;
            renderPixels_.assign(static_cast<size_t>(kSide) * kSide, 0xFF000000u);
            const QorTexture* source = rendered_;
            const std::shared_ptr<QorTextureDefinition> definition = rendered_->GetDefinition();
            const int32_t dimension = definition != nullptr ? definition->GetDimension() : 0;
            const bool tile = tilePreview_->isChecked();
            const int32_t tiles = tiles_;
            // The thumbnail is square, so nothing has to be centred. u and v run plainly across
            // it, without TileCoordinate, even when tiles are enabled.
            worker_.Start(kSide, kSide, true, [source, dimension, tile, tiles](int32_t x, int32_t y, int32_t, int32_t) {
                const double u = static_cast<double>(x) / kSide;
                const double v = static_cast<double>(y) / kSide;
                return QorTexturePreviewPixels::Pack(
                    QorTexturePreviewPixels::TexturePixel(*source, dimension, u, v, u, v, tile ? tiles : 1));
            });
        } else {
            // The pixels are stored first and then marked as current against the marks from
            // RenderPreview, so the thumbnail is not called current before it is there.
            rendered_->SetPreview(reinterpret_cast<const uint8_t*>(renderPixels_.data()));
            rendered_->SetPreviewCurrentIf(renderMarks_);
            FinishPreview(false);
        }
    } else if (state == QorTexturePreviewWorker::State::kIdle) {
        // A worker that has nothing to do while a stage is still set also ends the preview;
        // otherwise the texture would stay held and the thumbnails stopped.
        FinishPreview(false);
    }
}

// --- Messages ---

void CQorEditShaderTextures::ShowTextureName() {
    // Brings in a name set elsewhere, but leaves the field alone while the user is typing in it,
    // as the typed text would be lost.
    QorTexture* texture = GetCurrentTexture();
    if (texture == nullptr || (name_->hasFocus() && name_->isModified()))
        return;
    const QString name = ToQString(texture->GetName());
    // Setting the same text again would still move the cursor and drop the selection.
    if (name_->text() != name)
        name_->setText(name);
}

// Takes up changes made in other windows. lists tells which lists changed, and namesDue_ that a
// texture message came since the last time; with neither there is nothing to do. Several messages
// before one catch-up cost a single refill.
void CQorEditShaderTextures::CatchUp(uint32_t lists) {
    const bool listed = (lists & CQorEditShader::kTextureList) != 0;
    // Read and cleared in one step, before the return, so a notice is not handled twice.
    const bool changed = std::exchange(namesDue_, false);
    if (!listed && !changed)
        return;
    // A texture taken out elsewhere (Undo of its making) takes the page's choice with it.
    if (currentId_ >= 0 && GetCurrentTexture() == nullptr) {
        currentId_ = -1;
        SelectTexture(nullptr);
    }
    FillTextureList();
    ShowTextureName();
    // The grid draws every texture the thread has drawn; its tips and scroll range are what a
    // pointer finds and clicks there.
    if (listed) {
        RefreshGrid();
    } else {
        UpdateGridTips();
        DrawThumbnails();
    }
}

// Most cases follow one pattern: stop the thumbnails, bring the page in line with the texture as
// it now is, and start them again. Changes that affect the picture also mark the thumbnail for
// redrawing. The time change returns 1, the other cases 0.
int CQorEditShaderTextures::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_RESET:
        // A reset comes in two steps. At its start the readers are stopped and stay so; the later
        // notice falls through to the next case, which shows the new scene and starts the
        // thumbnails.
        if (data == QorGlobal::kResetStarting) {
            // The thumbnails and the preview read textures that the reset frees.
            worker_.Stop();
            Stop();
            return 0;
        }
        // Shown again from the new scene, as after an undone change of them all.
        [[fallthrough]];
    case QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_ALL: {
        // The choice is read from the editing state rather than from currentId_, which may name a
        // texture of the old scene.
        Stop();
        QorTexture* current = nullptr;
        if (QorStructGlobal* editing = Global().GetEditingState())
            current = dynamic_cast<QorTexture*>(Global().GetResourceManager().Find(editing->selectedTextureId, false));
        if (current != nullptr && current->IsHidden())
            current = nullptr;
        // Set before the list is filled, so that the right row is chosen at once.
        currentId_ = current != nullptr ? current->GetId() : -1;
        FillTextureList();
        SelectTexture(current);
        RefreshGrid();
        Start();
        return 0;
    }
    case QOR_MESSAGE_TEXTURE_ADDED:
    case QOR_MESSAGE_TEXTURE_DELETED:
    case QOR_MESSAGE_TEXTURE_CHANGED:
        // Added or taken out, the resource notices tell the window; a name shows at the catch-up.
        namesDue_ = true;
        host_.Follow();
        return 0;
    case QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_NAME:
        // Unlike ShowTextureName, this replaces the field even during typing, as the user has just
        // undone or redone the name.
        Stop();
        FillTextureList();
        UpdateGridTips();
        if (QorTexture* texture = GetCurrentTexture())
            name_->setText(ToQString(texture->GetName()));
        UpdateData(false);
        Start();
        return 0;
    case kMessageKeyUpdate:
    case QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_DEFINITION:
        Stop();
        if (QorTexture* texture = GetCurrentTexture()) {
            texture->MarkPreviewChanged();
            // The panel is made anew rather than refreshed, so it belongs to the definition the
            // texture has now.
            ShowDefinitionPanel(texture->GetDefinition().get());
        }
        UpdateData(false);
        Start();
        return 0;
    case QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_TYPE:
        Stop();
        if (QorTexture* texture = GetCurrentTexture())
            texture->MarkPreviewChanged();
        // A full selection, since the type list, the panel and the presets all depend on the type.
        // If the texture is gone, null clears the page.
        SelectTexture(GetCurrentTexture());
        Start();
        return 0;
    case QOR_MESSAGE_UNDOREDO_TEXTURES_UPDATE_PROPERTIES:
        Stop();
        if (QorTexture* texture = GetCurrentTexture()) {
            texture->MarkPreviewChanged();
            // The filter settings changed but not the definition, so the lists and fields are
            // updated and the panel stays.
            UpdateTextureControls(texture);
        }
        UpdateQualityList();
        UpdateData(false);
        Start();
        return 0;
    case QOR_MESSAGE_SHUTDOWN:
        // The thread reads the engine's resources: it ends before they go.
        worker_.Stop();
        thread_.Quit();
        return 0;
    case QOR_MESSAGE_ANIMATION_SETTIME:
        // Animated values differ at the new time, so the filter fields and the definition panel
        // are read again.
        UpdateData(false);
        if (auto* panel = dynamic_cast<CQorEditDialog*>(panel_))
            panel->Refresh(true);
        return 1;
    case QOR_MESSAGE_ANIMATION_UPDATE: {
        // A type set elsewhere (its word): the page shows it as after its own type change.
        QorTexture* texture = GetCurrentTexture();
        const std::shared_ptr<QorTextureDefinition> definition =
            texture != nullptr ? texture->GetDefinition() : nullptr;
        // Without a change of type there is nothing to rebuild. The page's own ChangeType has
        // already set panelType_ through ShowDefinitionPanel, so it is not repeated here.
        if (definition == nullptr || definition->GetTypeId() == panelType_)
            return 0;
        Stop();
        texture->MarkPreviewChanged();
        UpdateTextureControls(texture);
        ShowDefinitionPanel(definition.get());
        if (preview_->HasBuffer()) {
            preview_->Fill(kOpaqueBlack);
            preview_->update();
        }
        Start();
        return 0;
    }
    default:
        return 0;
    }
}
