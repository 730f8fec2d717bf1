/*
 * Edits the material and shading override of one group and selects faces by group number. group_
 * chooses the record: Refresh reads it into the controls, and the handlers write a changed choice
 * back through the editor's recorded runs. While joined to the message bus, the page also refills
 * its material list when materials change. Updates made by the code itself block the controls'
 * signals, so that they do not come back as edits.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalGroups.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorPolySelectionUndo.h"
#include "scene/QorPolyVertexOperations.h"
#include "scene/QorSurfacePolygonal.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
constexpr int kFlat = 0;
constexpr int kSmooth = 1;
constexpr int kNoOverride = 2;
} // namespace

CQorEditEditorPolygonalGroups::CQorEditEditorPolygonalGroups(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalGroups") {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // A new number changes no mesh data; it reloads the material and shading of the group now
    // chosen.
    AddNumber(grid, "Group ID", kGroup, kGroupSpinner, CQorNumericEdit::kInt, &group_, 0, 63, 0.1, 1, 0, [this] {
        if (editor_.IsReady())
            Refresh(true);
    });
    grid->addWidget(new QLabel("Material", this), grid->rowCount(), 0, 1, 3);
    materials_ = new QComboBox(this);
    materials_->setProperty("controlId", kMaterial);
    controls_[kMaterial] = materials_;
    grid->addWidget(materials_, grid->rowCount(), 0, 1, 3);
    connect(materials_, &QComboBox::currentIndexChanged, this, [this] { RunChange([this] { OnMaterial(); }, false); });
    QCheckBox* shading = AddCheck(grid, "Smooth/Flat Shading Override", kShading, [this] { OnShading(); });
    // A third state is needed because a group may override nothing: partly checked stands for
    // neither flag set.
    shading->setTristate(true);
    shading->setCheckState(Qt::PartiallyChecked);
    auto* buttons = new QGridLayout;
    layout->addLayout(buttons);
    AddButton(buttons, 0, 0, "Select Group Faces", kSelectFaces, [this] { OnSelectFaces(); });
    layout->addStretch(1);
    if (QorMessageManager* bus = QorMessageManager::Global()) {
        bus->AddClient(this);
        // Remembered so that the destructor leaves the bus only if the page joined it.
        joined_ = true;
    }
}

CQorEditEditorPolygonalGroups::~CQorEditEditorPolygonalGroups() {
    // The bus is asked for again instead of being kept as a pointer, since it may be gone before
    // the page is.
    if (joined_)
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->RemoveClient(this);
}

void CQorEditEditorPolygonalGroups::Refresh(bool redraw) {
    if (!editor_.IsReady())
        return;
    const QorSurfacePolygonal* surface = editor_.GetSurface();
    const QorPolyGroup* group = surface != nullptr ? surface->GetGroup(group_) : nullptr;
    // Set before the list is filled, because FillMaterialList picks the current entry by this id.
    // A group without a record shows as -1, the default entry, with no shading override.
    materialId_ = group != nullptr ? group->materialId : -1;
    FillMaterialList();
    int state = kNoOverride;
    if (group != nullptr) {
        if ((group->flags & QorPolyGroup::kFlagSmooth) != 0)
            state = kSmooth;
        // Flat wins when both are set.
        if ((group->flags & QorPolyGroup::kFlagFlat) != 0)
            state = kFlat;
    }
    {
        // Without the blocker, showing another group's state would run OnShading as if the user
        // had clicked.
        const QSignalBlocker blocker(GetCheck(kShading));
        GetCheck(kShading)->setCheckState(state == kFlat     ? Qt::Unchecked
                                          : state == kSmooth ? Qt::Checked
                                                             : Qt::PartiallyChecked);
    }
    ShowNumbers();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalGroups::FillMaterialList() {
    if (!editor_.IsReady())
        return;
    // A fill is no choice of the user's: it records nothing.
    const QSignalBlocker blocker(materials_);
    materials_->clear();
    materials_->addItem(" * Default * ", -1);
    // Chosen up front as the fallback: it stays current if the group's material is not found
    // below, for instance after that material was deleted.
    materials_->setCurrentIndex(0);
    std::vector<std::pair<QString, int32_t>> entries;
    if (QorGlobal* global = QorGlobal::Get()) {
        QorResourceManager& resources = global->GetResourceManager();
        const int32_t count = resources.GetCount(QorResource::kMaterial, false);
        for (int32_t i = 0; i < count; ++i)
            if (QorResource* material = resources.GetByType(QorResource::kMaterial, i, false, false))
                entries.emplace_back(ToQString(material->GetName()), material->GetId());
    }
    // Sorted by name, with equal names kept in the manager's order. A row therefore says nothing
    // about the material, which is why each entry carries its id as item data.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    for (const auto& [name, id] : entries)
        materials_->addItem(name, id);
    // An id of -1 finds the default entry, which was added with that value.
    const int found = materials_->findData(materialId_);
    if (found >= 0)
        materials_->setCurrentIndex(found);
}

void CQorEditEditorPolygonalGroups::OnSelectFaces() {
    if (!editor_.IsReady())
        return;
    // Group and operation are copied into locals, so the lambda works on the values from the
    // moment of the click. If it reports no change, the undo step is discarded.
    const int32_t group = group_;
    const int32_t operation = editor_.GetBridge().selectionOperation;
    editor_.RunSelectionRecorded(
        "Group Select", QorPolySelectionUndo::kAllLists,
        [group, operation](QorSurfacePolygonal& s) {
            return QorPolyVertexOperations::SelectGroupFaces(s, group, operation);
        },
        CQorEditEditorPolygonal::kSelectionChanged);
}

// Translates the check box into flag bits: unchecked forces flat, checked forces smooth and partly
// checked gives 0, which removes both.
void CQorEditEditorPolygonalGroups::OnShading() {
    const Qt::CheckState check = GetCheck(kShading)->checkState();
    const int32_t bits = check == Qt::Unchecked ? QorPolyGroup::kFlagFlat
                         : check == Qt::Checked ? QorPolyGroup::kFlagSmooth
                                                : 0;
    const int32_t group = group_;
    editor_.RunRecorded(
        "Group Shading Change", QorPolyVertexOperations::CollectGroups,
        [group, bits](QorSurfacePolygonal& s) {
            QorPolyGroup* record = s.GetGroup(group);
            if (record == nullptr)
                return false;
            // Both bits are cleared before the new one is set, so a group going from smooth to
            // flat does not end up with the two together. The record's other flags are kept.
            const int32_t flags = (record->flags & ~(QorPolyGroup::kFlagSmooth | QorPolyGroup::kFlagFlat)) | bits;
            // Returning false makes RunOpened discard the record, so choosing the state that is
            // already stored adds no undo step.
            if (flags == record->flags)
                return false;
            record->flags = flags;
            return true;
        },
        -1);
}

void CQorEditEditorPolygonalGroups::OnMaterial() {
    const int index = materials_->currentIndex();
    // A combo box without a current entry reports -1, and there is no id to read then.
    if (index < 0)
        return;
    const int32_t id = materials_->itemData(index).toInt();
    // Kept so that a later refill of the list selects the same material again.
    materialId_ = id;
    const int32_t group = group_;
    editor_.RunRecorded(
        "Group Material Change", QorPolyVertexOperations::CollectGroups,
        [group, id](QorSurfacePolygonal& s) {
            QorPolyGroup* record = s.GetGroup(group);
            if (record == nullptr || record->materialId == id)
                return false;
            record->materialId = id;
            return true;
        },
        -1);
}

// Only the list is rebuilt: a group that refers to a deleted material keeps its stored id, while
// the list falls back to the default entry.
int CQorEditEditorPolygonalGroups::OnMessage(int32_t id, int32_t, intptr_t) {
    switch (id) {
    case QOR_MESSAGE_MATERIAL_ADDED:
    case QOR_MESSAGE_MATERIAL_DELETED:
    case QOR_MESSAGE_MATERIAL_CHANGED:
        FillMaterialList();
        return 1;
    default:
        return 0;
    }
}
