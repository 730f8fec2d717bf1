// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"

#include "editors/shader/CQorEditShaderSelector.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "editors/QorPreviewObjectCaptions.h"
#include "editors/shader/CQorEditShader.h"
#include "editors/shader/CQorMaterialPaletteView.h"
#include "engine/QorGlobal.h"
#include "raster/QorMaterialPalette.h"
#include "render/QorMaterialPreviewHost.h"
#include "render/QorMaterialPreviewJob.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderInput.h"
#include "shading/QorShaderType.h"
#include "textures/QorTexture.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/QorComboRowsModel.h"
#include "ui/controls/QorToolTipHelper.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// How many shader slots of a material ShowMaterial walks. The surface tree shows only the first
// three of them.
constexpr int32_t kSlotCount = 8;

// One row drives a check box through its whole life: id is its key in controls_, and flag is the
// index into the editing state's previewFlags that a click writes and Build reads back.
struct OptionBox {
    int32_t id;
    const char* label;
    const char* tip;
    int32_t flag;
};
constexpr OptionBox kOptionBoxes[] = {
    {CQorEditShaderSelector::kShowBackground, "Show Background", "Use checkered backound in preview.",
     QorPreviewOptions::kBackground},
    {CQorEditShaderSelector::kTwoLights, "Use 2 Lights", "Use two lights in preview.", QorPreviewOptions::kTwoLights},
    {CQorEditShaderSelector::kAmbientLight, "Use Ambient Light", "Use ambient light in preview.",
     QorPreviewOptions::kAmbientLight},
    {CQorEditShaderSelector::kUvwMapping, "Use UVW Mapping", "Use UVW Mapping in preview.",
     QorPreviewOptions::kUvwMapping},
    {CQorEditShaderSelector::kAntiAliasing, "Enable Anti-Alliasing", "Anitallias preview images.",
     QorPreviewOptions::kAntiAliasing},
    {CQorEditShaderSelector::kMedia, "Enable Media", "Enable media calculations in preview.",
     QorPreviewOptions::kMedia},
};

// The rows become the buttons under the surface tree, left to right in this order. Their actions
// are bound to the ids separately in Build, so a new row needs an entry there too.
struct SelectorButton {
    int32_t id;
    const char* label;
    const char* tip;
};
constexpr SelectorButton kSurfaceButtons[] = {
    {CQorEditShaderSelector::kSelectMaterialSurfaces, "Select Material Surfaces",
     "Select all surfaces using current material."},
    {CQorEditShaderSelector::kSelectAllSurfaces, "Select All Surfaces", "Select all surfaces."},
    {CQorEditShaderSelector::kAcquireMaterial, "Acquire Material", "Set surface material as the current one."},
    {CQorEditShaderSelector::kAssignMaterial, "Assign Material", "Assign current material to selected surfaces."},
    {CQorEditShaderSelector::kAdjustMapping, "Adjust Mapping...", "Adjust surface mapping properties."},
};

} // namespace

// Build has to come first, as every later step writes to its widgets. DrawPalette precedes
// UpdatePaletteScroll because it allocates the buffer whose height the scroll range is measured
// against, and the tips come after the scroll has set the offset they are placed by.
CQorEditShaderSelector::CQorEditShaderSelector(CQorEditShader& host, QWidget* parent) : QWidget(parent), host_(host) {
    Build();
    FillMaterialList();
    ShowMaterial(-1);
    DrawPalette();
    UpdatePaletteScroll();
    FillTree();
    UpdateSurfaceButtons();
    UpdatePaletteTips();
}

CQorEditShaderSelector::~CQorEditShaderSelector() {
    selected_.clear();
}

// Returns null for an id Build did not register. Most callers here use the result without a test,
// so an id they name has to be put into controls_ in Build.
QWidget* CQorEditShaderSelector::GetControl(int32_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

// Creates the widgets, connects them and then shows the editing state in the option controls. The
// handlers of the material list, the texture list and the tree return early while filling_ is set;
// code that changes those widgets itself sets the flag around its work, so that only the user's
// choices are acted on.
void CQorEditShaderSelector::Build() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    layout->addLayout(left, 0);
    layout->addLayout(right, 1);
    const auto button = [&](int32_t id, const char* label, const char* tip, QWidget* parent) {
        auto* b = new CQorPushButton(QString::fromUtf8(label), parent, id);
        b->setToolTip(QString::fromUtf8(tip));
        // A push button in a dialog is an auto-default button unless told otherwise, and Enter
        // would press it.
        b->setAutoDefault(false);
        controls_[id] = b;
        return b;
    };

    auto* material = new QGroupBox(QStringLiteral("Material"), this);
    auto* materialLayout = new QGridLayout(material);
    materials_ = new QComboBox(material);
    // Thousands of materials: rows the popup reads as it draws them, no item each.
    materialRows_ = new QorComboRowsModel(materials_);
    materials_->setModel(materialRows_);
    materials_->setToolTip(QStringLiteral("Select material."));
    controls_[kMaterialList] = materials_;
    name_ = new QLineEdit(material);
    name_->setReadOnly(true);
    controls_[kMaterialName] = name_;
    auto* editMaterial = button(kEditMaterial, "Edit...", "Edit selected material.", material);
    shaders_ = new QComboBox(material);
    controls_[kShaderList] = shaders_;
    auto* editShader = button(kEditShader, "Edit...", "Edit selected shader.", material);
    materialLayout->addWidget(materials_, 0, 0, 1, 2);
    materialLayout->addWidget(name_, 1, 0);
    materialLayout->addWidget(editMaterial, 1, 1);
    auto* shadersLabel = new QLineEdit(QStringLiteral("Shaders"), material);
    shadersLabel->setReadOnly(true);
    shadersLabel->setFrame(false);
    materialLayout->addWidget(shadersLabel, 2, 0, 1, 2);
    materialLayout->addWidget(shaders_, 3, 0);
    materialLayout->addWidget(editShader, 3, 1);
    left->addWidget(material);

    auto* textureBox = new QGroupBox(QStringLiteral("Material's Textures"), this);
    auto* textureLayout = new QVBoxLayout(textureBox);
    textures_ = new QListWidget(textureBox);
    textures_->setToolTip(QStringLiteral("Select material texture."));
    controls_[kTextureList] = textures_;
    textureLayout->addWidget(textures_);
    textureLayout->addWidget(button(kEditTexture, "Edit Texture...", "Edit selected texture.", textureBox));
    left->addWidget(textureBox);

    auto* options = new QGroupBox(QStringLiteral("Material Preview Options"), this);
    auto* optionsLayout = new QGridLayout(options);
    auto* objects = new QButtonGroup(options);
    // The button index doubles as the preview object's number. Two to a row, the eight radios fill
    // grid rows 0 to 3, so number 5 lands in row 2, column 1; the check boxes follow from row 4.
    for (int32_t i = 0; i < 8; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(preview_objects::kLabels[i]), options);
        radio->setToolTip(QString::fromUtf8(preview_objects::kTips[i]));
        objects->addButton(radio, i);
        controls_[kObjectRadios[i]] = radio;
        optionsLayout->addWidget(radio, i / 2, i % 2);
        // clicked comes from the user and not from setChecked, so showing the stored state at the
        // end of Build does not write it back or rebuild the preview.
        connect(radio, &QRadioButton::clicked, this, [this, i] { OnPreviewObject(i); });
    }
    int32_t row = 4;
    for (const OptionBox& box : kOptionBoxes) {
        auto* check = new QCheckBox(QString::fromUtf8(box.label), options);
        check->setToolTip(QString::fromUtf8(box.tip));
        controls_[box.id] = check;
        optionsLayout->addWidget(check, row++, 0, 1, 2);
        connect(check, &QCheckBox::clicked, this, [this, flag = box.flag](bool on) { OnPreviewFlag(flag, on); });
    }
    left->addWidget(options);
    left->addStretch(1);

    auto* paletteBox = new QGroupBox(QStringLiteral("Material Selector"), this);
    auto* paletteLayout = new QHBoxLayout(paletteBox);
    palette_ = new CQorMaterialPaletteView(paletteBox);
    palette_->setMinimumSize(QorMaterialPalette::kPitch * QorMaterialPalette::kColumns + 20, 230);
    controls_[kPalette] = palette_;
    scroll_ = new QScrollBar(Qt::Vertical, paletteBox);
    controls_[kPaletteScroll] = scroll_;
    paletteLayout->addWidget(palette_, 1);
    paletteLayout->addWidget(scroll_);
    right->addWidget(paletteBox, 1);
    tips_ = new QorToolTipHelper(palette_);

    auto* surfaces = new QGroupBox(QStringLiteral("Surfaces' Materials"), this);
    auto* surfacesLayout = new QVBoxLayout(surfaces);
    tree_ = new QTreeView(surfaces);
    // Thousands of surfaces: rows the view reads as it draws them, no item each.
    treeRows_ = new QorSurfaceMaterialsModel(QString::fromUtf8(kNone), tree_);
    tree_->setModel(treeRows_);
    tree_->setColumnWidth(0, 160);
    for (int c = 1; c < 5; ++c)
        tree_->setColumnWidth(c, 125);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    controls_[kTree] = tree_;
    surfacesLayout->addWidget(tree_, 1);
    auto* buttons = new QHBoxLayout();
    for (const SelectorButton& b : kSurfaceButtons)
        buttons->addWidget(button(b.id, b.label, b.tip, surfaces));
    surfacesLayout->addLayout(buttons);
    right->addWidget(surfaces, 1);

    // activated is emitted for a choice by the user, even of the row already shown. The row's data
    // holds the material's id, which stays valid when a refill moves the rows.
    connect(materials_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (filling_ || index < 0)
            return;
        currentId_ = materials_->itemData(index).toInt();
        ShowMaterial(currentId_);
        DrawPalette();
    });
    connect(textures_, &QListWidget::currentRowChanged, this, [this](int rowIndex) {
        if (filling_)
            return;
        // Row -1 means no row is current: the texture id becomes -1 and the edit button goes grey.
        QListWidgetItem* item = rowIndex >= 0 ? textures_->item(rowIndex) : nullptr;
        selectedTextureId_ = item != nullptr ? item->data(Qt::UserRole).toInt() : -1;
        GetControl(kEditTexture)->setEnabled(selectedTextureId_ >= 0);
    });
    // The edit handlers hold ids, not pointers, and look the resource up at the click. One deleted
    // since the page was filled gives null, as does an id that names a resource of another kind,
    // and the click then does nothing.
    connect(static_cast<QPushButton*>(GetControl(kEditMaterial)), &QPushButton::clicked, this, [this] {
        if (QorMaterial* m = FindMaterial(currentId_))
            host_.EditMaterial(m);
    });
    connect(static_cast<QPushButton*>(GetControl(kEditShader)), &QPushButton::clicked, this, [this] {
        if (FindMaterial(currentId_) == nullptr || shaders_->currentIndex() < 0)
            return;
        QorResource* r = host_.GetGlobal().GetResourceManager().Find(shaders_->currentData().toInt(), false);
        if (auto* shader = dynamic_cast<QorShader*>(r))
            host_.EditShader(shader);
    });
    connect(static_cast<QPushButton*>(GetControl(kEditTexture)), &QPushButton::clicked, this, [this] {
        QorResource* r = host_.GetGlobal().GetResourceManager().Find(selectedTextureId_, false);
        if (auto* texture = dynamic_cast<QorTexture*>(r))
            host_.EditTexture(texture);
    });
    const std::pair<int32_t, void (CQorEditShaderSelector::*)()> actions[] = {
        {kSelectMaterialSurfaces, &CQorEditShaderSelector::SelectMaterialSurfaces},
        {kSelectAllSurfaces, &CQorEditShaderSelector::SelectAllSurfaces},
        {kAcquireMaterial, &CQorEditShaderSelector::AcquireMaterial},
        {kAssignMaterial, &CQorEditShaderSelector::AssignMaterial},
        {kAdjustMapping, &CQorEditShaderSelector::AdjustMapping},
    };
    // The member pointer is copied into each lambda, since the lambda outlives the loop and its
    // table.
    for (const auto& [id, action] : actions)
        connect(static_cast<QPushButton*>(GetControl(id)), &QPushButton::clicked, this,
                [this, action = action] { (this->*action)(); });

    // Connected after setModel on purpose: the view makes a new selection model when it gets a
    // model, and a connection to the earlier one would hear nothing.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (filling_)
                    return;
                std::vector<QModelIndex> nodes;
                // A selected row may arrive as one index per column, so only column 0 is counted.
                // An index without a parent is a node row; surface rows have one.
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0 && !index.parent().isValid())
                        nodes.push_back(index);
                // A node row let go alone clears the selection; a change that also selects or lets
                // go of surface rows (a click on one of them) moves the selection there instead.
                bool nodeDeselected = false;
                bool surfaceDeselected = false;
                for (const QModelIndex& index : deselected.indexes()) {
                    if (index.column() != 0)
                        continue;
                    (index.parent().isValid() ? surfaceDeselected : nodeDeselected) = true;
                }
                // Taking a node row out with a control-click gives a deselected node and nothing
                // else, so the flag stays true and the selection is cleared. Clicking a surface
                // instead puts a row into selected, which makes the flag false.
                nodeDeselected = nodeDeselected && !surfaceDeselected && selected.isEmpty();
                OnTreeSelection(nodes, nodeDeselected);
            });

    connect(scroll_, &QScrollBar::actionTriggered, this, &CQorEditShaderSelector::OnScrollAction);
    palette_->onMove = [this](int x, int y) { OnPaletteMove(x, y); };
    // Without this the last thumbnail pointed at would stay marked after the pointer has left the
    // palette.
    palette_->onLeave = [this] {
        if (hoveredId_ != -1) {
            hoveredId_ = -1;
            DrawPalette();
        }
    };
    palette_->onClick = [this](int, int) { OnPaletteClick(); };
    palette_->onWheel = [this](int steps) {
        // The distance the palette can scroll: the height of all rows less what is visible. Below
        // 1 everything fits, and there is no step to work out.
        const int32_t r = range_ - page_;
        if (r < 1)
            return;
        // Positive wheel steps move towards the top, hence the minus sign.
        ScrollBy(-steps * QorMaterialPalette::GetWheelStep(r));
    };
    palette_->onResize = [this] {
        DrawPalette();
        UpdatePaletteScroll();
        UpdatePaletteTips();
    };

    // The option controls show the editing state.
    const QorPreviewOptions now = QorPreviewOptions::From(*host_.GetGlobal().GetEditingState());
    static_cast<QRadioButton*>(GetControl(kObjectRadios[now.object]))->setChecked(true);
    const auto& flags = host_.GetGlobal().GetEditingState()->previewFlags;
    for (const OptionBox& box : kOptionBoxes)
        static_cast<QCheckBox*>(GetControl(box.id))->setChecked(flags[static_cast<size_t>(box.flag)] != 0);
}

// Negative ids stand for no material throughout this page, so -1 may be passed freely. An id of a
// resource that is not a material also gives null.
QorMaterial* CQorEditShaderSelector::FindMaterial(int32_t id) const {
    if (id < 0)
        return nullptr;
    return dynamic_cast<QorMaterial*>(host_.GetGlobal().GetResourceManager().Find(id, false));
}

// The material list, the palette and the tips all take their order from here, so a cell's place in
// the palette matches its place in the list. It is read afresh on each call, so none of them works
// from an old copy.
std::vector<int32_t> CQorEditShaderSelector::MaterialIds() const {
    std::vector<int32_t> ids;
    for (const QorResource* r : host_.GetGlobal().GetResourceManager().GetVisible(QorResource::kMaterial))
        ids.push_back(r->GetId());
    return ids;
}

// Rebuilds the rows and keeps the choice by id, not by row. If currentId_ is -1 or no longer
// listed, findData gives -1 and the list shows no choice.
void CQorEditShaderSelector::FillMaterialList() {
    filling_ = true;
    materials_->clear();
    std::vector<QorComboRowsModel::Item> items;
    for (int32_t id : MaterialIds())
        if (QorMaterial* m = FindMaterial(id))
            items.emplace_back(ToQString(m->GetName()), QVariant(id));
    materialRows_->InsertItems(0, std::move(items));
    // Has to follow the insert: a combo box that was empty makes its first new row current by
    // itself.
    materials_->setCurrentIndex(materials_->findData(currentId_));
    filling_ = false;
}

// Shows a material's name, shaders and textures, or empties the fields when the id names none. It
// leaves currentId_ alone, and UpdateSurfaceButtons at the end reads it, so callers that change
// the choice set currentId_ first.
void CQorEditShaderSelector::ShowMaterial(int32_t materialId) {
    // Clearing the texture list below runs with filling_ set, so its handler would not reset the
    // chosen texture; it is done here.
    selectedTextureId_ = -1;
    filling_ = true;
    QorMaterial* material = FindMaterial(materialId);
    shaders_->clear();
    textures_->clear();
    for (int32_t id : {kEditShader, kEditMaterial, kTextureList})
        GetControl(id)->setEnabled(material != nullptr);
    GetControl(kEditTexture)->setEnabled(false);
    if (material != nullptr) {
        materials_->setCurrentIndex(materials_->findData(materialId));
        name_->setText(ToQString(material->GetName()));
        QorResourceManager& resources = host_.GetGlobal().GetResourceManager();
        QorMaterialData* data = material->GetData();
        // Empty slots are skipped, so a row number is not a slot number: with shaders in slots 0
        // and 2, the second row stands for slot 2. That is why the row carries the shader's id. A
        // shader used in two slots is listed twice.
        for (int32_t slot = 0; slot < kSlotCount; ++slot) {
            auto* shader = dynamic_cast<QorShader*>(resources.Find(data->GetShaderId(slot), false));
            if (shader != nullptr)
                shaders_->addItem(ToQString(shader->GetName()), shader->GetId());
        }
        for (int32_t slot = 0; slot < kSlotCount; ++slot) {
            for (int32_t i = 0; i < data->GetInputCount(slot); ++i) {
                const QorShaderInput* input = data->GetInput(slot, i);
                // Only texture inputs that name a texture are listed; a negative id means none is
                // set.
                if (input == nullptr || input->type != QOR_SHADER_TYPE_TEXTURE || input->textureId < 0)
                    continue;
                auto* texture = dynamic_cast<QorTexture*>(resources.Find(input->textureId, false));
                if (texture == nullptr)
                    continue;
                // Made with the list as its parent, the item adds itself to it and is owned by it.
                auto* item = new QListWidgetItem(ToQString(texture->GetName()), textures_);
                item->setData(Qt::UserRole, texture->GetId());
            }
        }
    } else {
        materials_->setCurrentIndex(-1);
        name_->clear();
    }
    filling_ = false;
    UpdateSurfaceButtons();
}

// Paints every cell again from the current ids, offset, choice and hover. Call it after changing
// any of these, as nothing else brings the buffer up to date.
void CQorEditShaderSelector::DrawPalette() {
    int32_t width = 0;
    int32_t height = 0;
    // The buffer is kept while it still fits the view less 4 pixels each way: a view 300 by 240
    // wants a buffer of 296 by 236. Any other size allocates a new one, and if that fails the
    // palette is left as it is.
    uint32_t* pixels = palette_->HasBuffer() && palette_->GetBufferWidth() == palette_->width() - 4 &&
                               palette_->GetBufferHeight() == palette_->height() - 4
                           ? palette_->GetBufferPixels()
                           : palette_->AllocateBuffer(&width, &height);
    if (pixels == nullptr)
        return;
    width = palette_->GetBufferWidth();
    height = palette_->GetBufferHeight();
    std::vector<QorMaterialPalette::Cell> cells;
    for (int32_t id : MaterialIds())
        if (QorMaterial* m = FindMaterial(id))
            cells.push_back({id, m->GetPreview().data()});
    // The preview thread writes the thumbnails under the job's image lock.
    QorMaterialPreviewHost* preview = host_.GetPreview();
    // Held until the method returns, so it covers Draw, which reads the thumbnails through the
    // pointers gathered in cells. Without a preview host there is no thread to keep out, and the
    // lock stays empty.
    std::unique_lock<std::mutex> guard;
    if (preview != nullptr)
        guard = std::unique_lock<std::mutex>(preview->GetJob().imageLock);
    QorMaterialPalette::Draw(pixels, width, height, offset_, cells, FindMaterial(currentId_) ? currentId_ : -1,
                             hoveredId_);
    palette_->update();
}

// Measures the rows again and goes back to the top, with position_ and offset_ both 0. A range of
// 1000 and a page of 230 give a bar from 0 to 770; a range of 200 gives 0 to 0 and a disabled bar.
// laidOut_ keeps the count measured, so that CatchUp can leave the scroll position alone when the
// count has not changed.
void CQorEditShaderSelector::UpdatePaletteScroll() {
    laidOut_ = static_cast<int32_t>(MaterialIds().size());
    range_ = QorMaterialPalette::GetScrollRange(laidOut_);
    page_ = palette_->HasBuffer() ? palette_->GetBufferHeight() : palette_->height() - 4;
    scroll_->setRange(0, std::max(range_ - page_, 0));
    scroll_->setPageStep(std::max(page_, 1));
    scroll_->setValue(0);
    position_ = 0;
    offset_ = 0;
    canScroll_ = range_ - page_ > 0;
    scroll_->setEnabled(canScroll_);
}

// Lays one tip over each visible thumbnail. tipMaterials_ runs parallel to the tools:
// OnPaletteMove uses a tool's id as an index into it, so both lists are emptied together and
// filled in the same order. It has to be called again after a scroll, a resize or a change of the
// materials.
void CQorEditShaderSelector::UpdatePaletteTips() {
    tips_->RemoveAllTools();
    tipMaterials_.clear();
    std::vector<QorMaterialPalette::Cell> cells;
    for (int32_t id : MaterialIds())
        cells.push_back({id, nullptr});
    const int32_t height = palette_->HasBuffer() ? palette_->GetBufferHeight() : palette_->height() - 4;
    for (const QorMaterialPalette::Area& area : QorMaterialPalette::GetVisibleAreas(height, offset_, cells)) {
        QorToolTipItem item;
        // The areas are measured within the buffer, while the tips lie on the widget, whose frame
        // shifts them.
        const int f = CQorMaterialPaletteView::kFrame;
        item.left = area.left + f;
        item.top = area.top + f;
        item.right = area.right + f;
        item.bottom = area.bottom + f;
        if (QorMaterial* m = FindMaterial(area.materialId))
            item.text = ToQString(m->GetName());
        tips_->AddTool(item);
        tipMaterials_.push_back(area.materialId);
    }
}

// Moves the palette to a position held within the range. With a range of 1000 and a page of 230, a
// request for 900 stops at 770.
void CQorEditShaderSelector::ScrollTo(int32_t position) {
    const int32_t r = range_ - page_;
    if (r < 1)
        return;
    const int32_t clamped = std::clamp(position, 0, r);
    const int32_t move = clamped - position_;
    position_ = clamped;
    scroll_->setValue(position_);
    // The offset is the position with its sign turned: going from 0 to 120 takes it from 0 to
    // -120, and back to 50 takes it to -50. UpdatePaletteScroll sets both to 0, which keeps them
    // in step.
    offset_ -= move;
    UpdatePaletteTips();
    DrawPalette();
}

void CQorEditShaderSelector::ScrollBy(int32_t move) {
    ScrollTo(position_ + move);
}

// Qt emits this signal after it has moved the slider but before the bar takes over the new value.
// The palette uses step sizes of its own, so the action only says which way to go and by what kind
// of step.
void CQorEditShaderSelector::OnScrollAction(int action) {
    const int32_t r = range_ - page_;
    if (r < 1)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        ScrollBy(QorMaterialPalette::GetLineStep(r));
        break;
    case QAbstractSlider::SliderSingleStepSub:
        ScrollBy(-QorMaterialPalette::GetLineStep(r));
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ScrollBy(QorMaterialPalette::GetPageStep(r));
        break;
    case QAbstractSlider::SliderPageStepSub:
        ScrollBy(-QorMaterialPalette::GetPageStep(r));
        break;
    case QAbstractSlider::SliderToMinimum:
        ScrollTo(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        ScrollTo(r);
        break;
    case QAbstractSlider::SliderMove:
        // During a drag the slider position already holds the new place, while the bar's value may
        // still be the old one.
        ScrollTo(scroll_->sliderPosition());
        break;
    default:
        break;
    }
    // The bar's own step would follow: it shows the page's position instead.
    scroll_->setSliderPosition(position_);
}

// Finds the material under the pointer through the tips. The incoming place is measured within the
// buffer, so the frame is added to match the tips' coordinates. An index outside tipMaterials_
// counts as no hit, and a redraw follows only when the pointer has crossed to another thumbnail or
// to none.
void CQorEditShaderSelector::OnPaletteMove(int x, int y) {
    const QorToolTipItem* hit =
        tips_->HitTest(x + CQorMaterialPaletteView::kFrame, y + CQorMaterialPaletteView::kFrame);
    const int32_t id = hit != nullptr && hit->id >= 0 && hit->id < static_cast<int32_t>(tipMaterials_.size())
                           ? tipMaterials_[hit->id]
                           : -1;
    if (id != hoveredId_) {
        hoveredId_ = id;
        DrawPalette();
    }
}

// Takes the material last hovered over, so the click's own place is not needed. A click between
// thumbnails, or on a material deleted since, clears the choice.
void CQorEditShaderSelector::OnPaletteClick() {
    currentId_ = FindMaterial(hoveredId_) != nullptr ? hoveredId_ : -1;
    ShowMaterial(currentId_);
    DrawPalette();
}

// Each option control writes its own value alone: the material page may have set the others
// since this page showed them.
void CQorEditShaderSelector::OnPreviewObject(int32_t object) {
    QorStructGlobal& editing = *host_.GetGlobal().GetEditingState();
    QorPreviewOptions options = QorPreviewOptions::From(editing);
    options.object = object;
    options.To(editing);
    OnPreviewOption();
}

void CQorEditShaderSelector::OnPreviewFlag(int32_t flag, bool on) {
    host_.GetGlobal().GetEditingState()->previewFlags[static_cast<size_t>(flag)] = on ? 1 : 0;
    OnPreviewOption();
}

// The scene is rebuilt first, so that the command sent next finds the new options in it. With a
// material chosen, that one is made the preview's material before its thumbnail is asked for; with
// none, the stale command goes out instead.
void CQorEditShaderSelector::OnPreviewOption() {
    host_.BuildPreviewScene();
    if (FindMaterial(currentId_) != nullptr) {
        host_.SetPreviewMaterial(currentId_);
        host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandThumbnail);
    } else {
        host_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
    }
}

// Goes by ids each time, because a node or surface may have been deleted since the tree was
// filled. A missing world, node or surface gives null.
QorSurfaceInfo* CQorEditShaderSelector::FindSurface(int32_t nodeId, int32_t surfaceId) const {
    QorWorld* world = host_.GetGlobal().GetWorld();
    QorWorldNode* node = world != nullptr ? world->FindNode(nodeId, false) : nullptr;
    return node != nullptr ? node->GetSurfaceInfos().FindById(surfaceId) : nullptr;
}

// The texts beside a surface's name: its material first, then the shaders of slots 0 to 2 in
// columns 1 to 3. A slot without a shader shows kNone, and a surface without a material shows it
// in every column.
QorSurfaceMaterialsModel::Shown CQorEditShaderSelector::SurfaceColumns(const QorSurfaceInfo& info) const {
    QorSurfaceMaterialsModel::Shown shown;
    QorMaterial* material = FindMaterial(info.GetMaterialId());
    if (material == nullptr) {
        shown.fill(QString::fromUtf8(kNone));
        return shown;
    }
    shown[0] = ToQString(material->GetName());
    QorResourceManager& resources = host_.GetGlobal().GetResourceManager();
    for (int32_t slot = 0; slot < 3; ++slot) {
        auto* shader = dynamic_cast<QorShader*>(resources.Find(material->GetData()->GetShaderId(slot), false));
        shown[static_cast<size_t>(1 + slot)] =
            shader != nullptr ? ToQString(shader->GetName()) : QString::fromUtf8(kNone);
    }
    return shown;
}

// Builds the rows from the world as plain ids and texts, so the model does not point into the
// scene. The root and nodes without surfaces get no row. The selection is lost, so callers refill
// only when the rows themselves may have changed.
void CQorEditShaderSelector::FillTree() {
    filling_ = true;
    // The rows held the selection; it goes with them.
    selected_.clear();
    std::vector<QorSurfaceMaterialsModel::Node> rows;
    QorWorld* world = host_.GetGlobal().GetWorld();
    if (world != nullptr) {
        for (QorWorldNode* node : world->GetNodes(1, false)) {
            QorSurfaceInfoList& records = node->GetSurfaceInfos();
            if (node == world->GetRoot() || records.GetCount() == 0)
                continue;
            QorSurfaceMaterialsModel::Node& row = rows.emplace_back();
            row.id = node->GetId();
            row.name = ToQString(node->GetName());
            row.surfaces.reserve(static_cast<size_t>(records.GetCount()));
            for (int32_t i = 0; i < records.GetCount(); ++i) {
                QorSurfaceInfo* info = records.GetAt(i);
                // Null records are skipped, so a row number may differ from the record's index;
                // later look-ups go by the surface id.
                if (info == nullptr)
                    continue;
                row.surfaces.push_back({info->GetId(), ToQString(info->GetName()), SurfaceColumns(*info)});
            }
        }
    }
    treeRows_->Fill(std::move(rows));
    filling_ = false;
    UpdateSurfaceButtons();
}

QModelIndex CQorEditShaderSelector::FindSurfaceRow(int32_t nodeId, int32_t surfaceId) const {
    return treeRows_->FindSurface(nodeId, surfaceId);
}

// Extends a click on a node to all of its surfaces, or clears everything when a node was let go
// alone. The calls to select would come back into the selection handler, so filling_ is set around
// them and the result is collected once at the end. Selecting a node with three surfaces leaves
// three entries in selected_.
void CQorEditShaderSelector::OnTreeSelection(const std::vector<QModelIndex>& selectedNodes, bool nodeDeselected) {
    filling_ = true;
    if (nodeDeselected) {
        tree_->clearSelection();
    } else {
        // Row by row, as a click on each would select it: the selection keeps the order it always had.
        for (const QModelIndex& node : selectedNodes)
            for (int j = 0; j < treeRows_->rowCount(node); ++j)
                tree_->selectionModel()->select(treeRows_->index(j, 0, node),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    KeepSelectedRows();
    filling_ = false;
    UpdateSelectedSurfaces();
}

// The rows selected here become part of the settled selection. Left as the model's current selection,
// the last of them would be replaced, and so let go, by the range a shift-click selects next.
void CQorEditShaderSelector::KeepSelectedRows() {
    // A select call without the Current flag first merges the selection in progress into the
    // settled ranges. The empty selection passed here adds no row itself.
    tree_->selectionModel()->select(QItemSelection(), QItemSelectionModel::Select);
}

// Rebuilds selected_, the pairs of node id and surface id that the buttons act on, from the tree.
// The order is that of the selection, which matters to AcquireMaterial because it takes the first
// entry.
void CQorEditShaderSelector::UpdateSelectedSurfaces() {
    selected_.clear();
    // Each selected row once, where the selection first names it.
    std::set<std::pair<quintptr, int>> seen;
    // The selection lists an index for each column, so a row of five columns would appear five
    // times without the check against seen.
    for (const QModelIndex& index : tree_->selectionModel()->selectedIndexes()) {
        if (!seen.insert({index.internalId(), index.row()}).second)
            continue;
        const QModelIndex row = index.siblingAtColumn(0);
        const int32_t surfaceId = row.data(kSurfaceRole).toInt();
        // Node rows have no parent and are left out, so selected_ holds surfaces alone.
        if (row.parent().isValid() && surfaceId >= 0)
            selected_.push_back({row.data(kNodeRole).toInt(), surfaceId});
    }
    UpdateSurfaceButtons();
}

// Has to run after every change of currentId_ or selected_. Acquiring needs at least one surface,
// and adjusting exactly one, since the mapping editor is opened for a single surface. The assign
// button looks at the surfaces only; AssignMaterial checks the material itself.
void CQorEditShaderSelector::UpdateSurfaceButtons() {
    GetControl(kSelectMaterialSurfaces)->setEnabled(FindMaterial(currentId_) != nullptr);
    GetControl(kSelectAllSurfaces)->setEnabled(true);
    const bool any = !selected_.empty();
    GetControl(kAcquireMaterial)->setEnabled(any);
    GetControl(kAssignMaterial)->setEnabled(any);
    GetControl(kAdjustMapping)->setEnabled(selected_.size() == 1);
}

// Replaces the selection with the surfaces that use the current material. The material is read
// from the surface and not from the text in the row, so two materials of the same name are kept
// apart. Nodes with a match are opened to bring the rows into view.
void CQorEditShaderSelector::SelectMaterialSurfaces() {
    if (FindMaterial(currentId_) == nullptr)
        return;
    filling_ = true;
    tree_->clearSelection();
    for (int i = 0; i < treeRows_->rowCount(); ++i) {
        const QModelIndex node = treeRows_->index(i, 0);
        for (int j = 0; j < treeRows_->rowCount(node); ++j) {
            const QModelIndex row = treeRows_->index(j, 0, node);
            QorSurfaceInfo* info = FindSurface(row.data(kNodeRole).toInt(), row.data(kSurfaceRole).toInt());
            if (info != nullptr && info->GetMaterialId() == currentId_) {
                tree_->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                tree_->expand(node);
            }
        }
    }
    KeepSelectedRows();
    filling_ = false;
    UpdateSelectedSurfaces();
}

// Nothing has to be cleared first, as every surface row ends up selected. Node rows are not
// selected themselves, only opened.
void CQorEditShaderSelector::SelectAllSurfaces() {
    filling_ = true;
    for (int i = 0; i < treeRows_->rowCount(); ++i) {
        const QModelIndex node = treeRows_->index(i, 0);
        for (int j = 0; j < treeRows_->rowCount(node); ++j)
            tree_->selectionModel()->select(treeRows_->index(j, 0, node),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tree_->expand(node);
    }
    KeepSelectedRows();
    filling_ = false;
    UpdateSelectedSurfaces();
}

// Takes the material of the first surface in the selection, whatever the others use. If that
// surface is gone or has no material, the choice is cleared to -1 and the page empties.
void CQorEditShaderSelector::AcquireMaterial() {
    if (selected_.empty())
        return;
    QorSurfaceInfo* info = FindSurface(selected_.front().first, selected_.front().second);
    currentId_ = info != nullptr && FindMaterial(info->GetMaterialId()) != nullptr ? info->GetMaterialId() : -1;
    ShowMaterial(currentId_);
    DrawPalette();
}

// Gives the current material to the selected surfaces in two passes: the first gathers the
// surfaces and records their present materials for undo, the second changes them.
void CQorEditShaderSelector::AssignMaterial() {
    if (FindMaterial(currentId_) == nullptr || selected_.empty())
        return;
    std::vector<QorSurfaceInfo*> infos;
    for (const auto& [nodeId, surfaceId] : selected_)
        if (QorSurfaceInfo* info = FindSurface(nodeId, surfaceId))
            infos.push_back(info);
    // Surfaces that are gone were left out above, so the record's entries run without gaps: of
    // three selected with one gone, entries 0 and 1 are written. With none left, no empty undo
    // step is pushed.
    if (infos.empty())
        return;
    // Each surface keeps its own previous material, so an undo gives every one its own back.
    auto* record = new QorHistoryRecord(QorHistoryKind::kSelectorChangeMaterial, QorString(kAssignDescription));
    for (size_t i = 0; i < infos.size(); ++i) {
        record->SetSurfaceInfo(static_cast<int>(i), infos[i]);
        record->SetInt(static_cast<int>(i), infos[i]->GetMaterialId());
    }
    // Pushed before the second pass, because the record must hold the ids from before the change.
    host_.GetGlobal().GetHistory().PushUndo(record);
    for (const auto& [nodeId, surfaceId] : selected_) {
        QorSurfaceInfo* info = FindSurface(nodeId, surfaceId);
        if (info == nullptr)
            continue;
        info->SetMaterialId(currentId_);
        info->SetChanged(true);
        // Only the row concerned is shown again. Refilling the tree would drop the selection, and
        // the user could not go on working with the same surfaces.
        if (const QModelIndex row = FindSurfaceRow(nodeId, surfaceId); row.isValid())
            treeRows_->Show(row, SurfaceColumns(*info));
    }
    // OnMessage has no case for this id, so the broadcast does not make this page refill its tree;
    // the rows were brought up to date above.
    Send(QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SURFACE_TOOL, QorGlobal::kBroadcastParam, 0);
}

// Acts on a lone surface only, as the button's state promises. The title names both parts: a node
// "Box" and a surface "Top" give "Box (Top)".
void CQorEditShaderSelector::AdjustMapping() {
    if (selected_.size() != 1)
        return;
    QorWorld* world = host_.GetGlobal().GetWorld();
    QorWorldNode* node = world != nullptr ? world->FindNode(selected_.front().first, false) : nullptr;
    QorSurfaceInfo* info = FindSurface(selected_.front().first, selected_.front().second);
    if (node == nullptr || info == nullptr)
        return;
    info->GetMapping().OpenEditor(info, node->GetName() + " (" + info->GetName() + ")");
}

// Apart from a reset, a message does no refill here: it sets due flags, and CatchUp does the work
// once for the whole burst. The result is 1 for a message that was noted and 0 for the rest.
int CQorEditShaderSelector::OnMessage(int32_t id, int32_t, intptr_t data) {
    if (id == QOR_MESSAGE_RESET) {
        // The tree walks the world: not while it is freed. Filled from the new scene once it stands.
        sceneGoing_ = data == QorGlobal::kResetStarting;
        if (sceneGoing_) {
            treeRows_->Clear();
            selected_.clear();
            return 0;
        }
        // Dropped before the lists are filled, since an id from the old scene could name a
        // different material in the new one.
        currentId_ = -1;
        FillTree();
        FillMaterialList();
        DrawPalette();
        UpdatePaletteScroll();
        UpdatePaletteTips();
        ShowMaterial(-1);
        return 0;
    }
    if (sceneGoing_)
        return 0;
    // Each answer notes what it changed; the page catches up once the burst is over.
    switch (id) {
    case QOR_MESSAGE_WORLD_NODE_ADDED:
    case QOR_MESSAGE_WORLD_NODE_DELETED:
    case QOR_MESSAGE_WORLD_NODE_CHANGED:
    case QOR_MESSAGE_SURFACE_ADDED:
    case QOR_MESSAGE_SURFACE_DELETED:
    case QOR_MESSAGE_SURFACE_CHANGED:
    case QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SELECTOR:
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
        treeDue_ = true;
        break;
    case QOR_MESSAGE_MATERIAL_ADDED:
    case QOR_MESSAGE_MATERIAL_DELETED:
        listDue_ = true;
        // data carries the id of the deleted material. Only when it is the chosen one do the
        // fields have to be emptied as well.
        if (id == QOR_MESSAGE_MATERIAL_DELETED && data == currentId_) {
            currentId_ = -1;
            materialDue_ = true;
        }
        break;
    case QOR_MESSAGE_MATERIAL_CHANGED:
        // Its thumbnail is rendered again; its name may have changed.
        if (QorMaterial* m = FindMaterial(static_cast<int32_t>(data))) {
            m->SetPreviewState(1);
            thumbnailsDue_ = true;
            NoteChanged(m->GetId());
        }
        // Keeps a flag that an earlier message of the same burst has set, instead of overwriting
        // it.
        materialDue_ = materialDue_ || data == currentId_;
        break;
    case QOR_MESSAGE_SHADER_ADDED:
    case QOR_MESSAGE_SHADER_DELETED:
    case QOR_MESSAGE_SHADER_CHANGED:
    case QOR_MESSAGE_TEXTURE_ADDED:
    case QOR_MESSAGE_TEXTURE_DELETED:
    case QOR_MESSAGE_TEXTURE_CHANGED:
        // The current material's shader and texture lists name them.
        materialDue_ = true;
        break;
    default:
        return 0;
    }
    // Called without list bits, this still marks the page as due; otherwise the host would pass it
    // over and the flags set above would wait.
    host_.Follow();
    return 1;
}

// Notes a material whose name may have to be shown again. Nothing is noted when the whole list is
// due anyway, or when the last entry is the same material, as when one material is changed many
// times in a row. Alternating changes do leave repeated ids, which cost ShowNames only another
// comparison.
void CQorEditShaderSelector::NoteChanged(int32_t materialId) {
    if (listDue_ || (!changed_.empty() && changed_.back() == materialId))
        return;
    // Past a few, a refill of the whole list costs less than a look-up of each.
    if (changed_.size() >= kMostRenamed) {
        changed_.clear();
        listDue_ = true;
        return;
    }
    changed_.push_back(materialId);
}

// Renames single rows in place, which spares a refill of a long list. A material that has no row
// or no longer exists is passed over. The tips carry the names too, so they are laid again, but
// only if a name really differs.
void CQorEditShaderSelector::ShowNames() {
    bool renamed = false;
    filling_ = true;
    for (int32_t id : changed_) {
        const int index = materials_->findData(id);
        const QorMaterial* material = FindMaterial(id);
        if (index < 0 || material == nullptr)
            continue;
        const QString name = ToQString(material->GetName());
        if (materials_->itemText(index) != name) {
            materials_->setItemText(index, name);
            renamed = true;
        }
    }
    filling_ = false;
    changed_.clear();
    if (renamed)
        UpdatePaletteTips();
}

// Does the work noted since the last call and returns true when thumbnails have to be rendered,
// which the host turns into a stale command. The list bits are turned into due flags before
// anything else, so they are kept even when the scene is being reset and the call returns early.
bool CQorEditShaderSelector::CatchUp(uint32_t lists) {
    if ((lists & CQorEditShader::kMaterialList) != 0) {
        listDue_ = true;
        // A new material has no thumbnail yet.
        thumbnailsDue_ = true;
    }
    if ((lists & (CQorEditShader::kShaderList | CQorEditShader::kTextureList)) != 0)
        materialDue_ = true;
    if (sceneGoing_)
        return false;
    // A refill of the list brings the new names with it, so single renames are shown only when
    // none is due. The ids are dropped either way.
    if (!listDue_)
        ShowNames();
    changed_.clear();
    if (listDue_) {
        // A material removed elsewhere takes the page's choice with it.
        if (currentId_ >= 0 && FindMaterial(currentId_) == nullptr) {
            currentId_ = -1;
            materialDue_ = true;
        }
        // The hovered material may be gone as well, and its id must not stay behind as the marked
        // cell.
        if (hoveredId_ >= 0 && FindMaterial(hoveredId_) == nullptr)
            hoveredId_ = -1;
        FillMaterialList();
        // An equal count leaves the user's scroll position alone. When it differs, this has to
        // come before the tips and the drawing, which both use the offset it resets.
        if (static_cast<int32_t>(MaterialIds().size()) != laidOut_)
            UpdatePaletteScroll();
        UpdatePaletteTips();
        DrawPalette();
    }
    // Runs after the list has been filled, because ShowMaterial looks up the material's row in it.
    if (materialDue_)
        ShowMaterial(currentId_);
    if (treeDue_)
        FillTree();
    // Copied out before the flags are cleared together, as it is the answer to the host.
    const bool thumbnails = thumbnailsDue_;
    treeDue_ = listDue_ = materialDue_ = thumbnailsDue_ = false;
    return thumbnails;
}
