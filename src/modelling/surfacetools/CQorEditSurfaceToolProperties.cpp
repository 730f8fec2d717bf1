/*
 * Shows and edits the name, material and four switches of the selected surfaces. Fill shows real
 * values only when exactly one record is selected; with none or several, the name is disabled and
 * the switches look mixed. Each handler compares the new value with the selected records and calls
 * the tool only if something would change. The page is also a client of the message bus, from the
 * end of its constructor until its destructor, and reloads the material list when materials
 * change.
 */
#include "modelling/surfacetools/CQorEditSurfaceToolProperties.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "modelling/surfacetools/CQorEditSurfaceTools.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceSelection.h"
#include "scenetools/QorSurfaceToolProperties.h"
#include "ui/QorQtStrings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct SwitchRow {
    int32_t id;
    const char* label;
};
// The rows follow the order of the Switch enum, as the constructor, Fill and OnSwitch use one
// index for the label, the box and the value.
constexpr SwitchRow kSwitches[CQorEditSurfaceToolProperties::kSwitchCount] = {
    {1838, "Smooth Shading"}, {1720, "Flip Normals"}, {1223, "Double Sided"}, {1721, "Show As Box"}};

// kShowAsBox is read by the default branch, just as OnSwitch writes it there; a new switch needs
// its own case in both.
bool SwitchOf(const QorSurfaceInfo& record, int which) {
    switch (which) {
    case CQorEditSurfaceToolProperties::kSmooth:
        return record.IsSmooth();
    case CQorEditSurfaceToolProperties::kFlipNormals:
        return record.IsFlipNormals();
    case CQorEditSurfaceToolProperties::kDoubleSided:
        return record.IsDoubleSided();
    default:
        return record.IsDisplayAsBox();
    }
}

} // namespace

CQorSurfaceSwitchBox::CQorSurfaceSwitchBox(const QString& text, QWidget* parent, int32_t id) : QCheckBox(text, parent) {
    setProperty("controlId", id);
}

// The tristate setting is made first because it decides how the next click cycles: a plain box
// goes between on and off, a mixed one goes through nextCheckState below.
void CQorSurfaceSwitchBox::Show(bool mixed, bool on) {
    setTristate(mixed);
    setCheckState(mixed ? Qt::PartiallyChecked : on ? Qt::Checked : Qt::Unchecked);
}

// Qt calls this before it emits clicked, so OnSwitch already reads the new state. A mixed box
// becomes a plain one that is off, and the click after that turns it on.
void CQorSurfaceSwitchBox::nextCheckState() {
    if (isTristate() && checkState() == Qt::PartiallyChecked) {
        setTristate(false);
        setCheckState(Qt::Unchecked);
        return;
    }
    QCheckBox::nextCheckState();
}

// Without a panel there is no global object: the page then lists no materials and does not join
// the bus. It joins only after the first fill, so no message can arrive while controls are
// missing.
CQorEditSurfaceToolProperties::CQorEditSurfaceToolProperties(QorSurfaceToolProperties& tool,
                                                             CQorEditSurfaceTools* panel, QWidget* parent)
    : CQorEditSurfaceToolPage(tool, panel, parent), global_(panel != nullptr ? &panel->GetGlobal() : nullptr) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(4, 4, 4, 4);
    name_ = new QLineEdit(this);
    name_->setProperty("controlId", 1148);
    form->addRow(QStringLiteral("Name"), name_);
    material_ = new QComboBox(this);
    material_->setProperty("controlId", 1839);
    form->addRow(QStringLiteral("Material"), material_);
    for (int i = 0; i < kSwitchCount; ++i) {
        switches_[i] = new CQorSurfaceSwitchBox(QString::fromLatin1(kSwitches[i].label), this, kSwitches[i].id);
        form->addRow(switches_[i]);
        // clicked and, further down, activated are sent for user actions only, so setting a box or
        // the list from code does not reach the handlers.
        connect(switches_[i], &QCheckBox::clicked, this, [this, i] { OnSwitch(i); });
    }
    connect(name_, &QLineEdit::editingFinished, this, [this] { OnName(); });
    connect(material_, &QComboBox::activated, this, [this](int index) { OnMaterial(index); });
    FillLocked();
    if (global_ != nullptr)
        global_->GetBus().AddClient(this);
}

// Leaves the bus under the same condition as it was joined, so that the bus keeps no pointer to a
// destroyed page.
CQorEditSurfaceToolProperties::~CQorEditSurfaceToolProperties() {
    if (global_ != nullptr)
        global_->GetBus().RemoveClient(this);
}

QorSurfaceToolProperties& CQorEditSurfaceToolProperties::Tool() const {
    return static_cast<QorSurfaceToolProperties&>(GetTool());
}

// Rebuilds the list with the entry for no material on top, carrying the id -1, and the others
// sorted by name. Each entry keeps its resource id as item data, since its position changes with
// the sorting. The list ends with nothing selected, and Fill then picks the entry of a single
// record.
void CQorEditSurfaceToolProperties::FillMaterials() {
    const QSignalBlocker block(material_);
    material_->clear();
    material_->addItem(QString::fromLatin1(kNoMaterial), -1);
    if (global_ == nullptr)
        return;
    const QorResourceManager& resources = global_->GetResourceManager();
    std::vector<std::pair<QByteArray, int32_t>> materials;
    const int32_t count = resources.GetCount(QorResource::kMaterial, false);
    for (int32_t i = 0; i < count; ++i) {
        if (const QorResource* material = resources.GetByType(QorResource::kMaterial, i, false, false)) {
            const QorString name = material->GetName();
            materials.emplace_back(QByteArray(name.GetBuffer(), name.GetLength()), material->GetId());
        }
    }
    // Byte order, as the engine's names compare.
    std::stable_sort(materials.begin(), materials.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, id] : materials)
        material_->addItem(QString::fromUtf8(name), id);
    material_->setCurrentIndex(-1);
}

// The materials are loaded first because the record's material is looked up in that list. An id
// that is not listed gives index -1, which leaves the list blank.
void CQorEditSurfaceToolProperties::Fill() {
    FillMaterials();
    const QorSurfaceSelection* selection = GetTool().GetSelection();
    const int32_t count = selection != nullptr ? selection->GetSelectedCount() : 0;
    const QorSurfaceInfo* single = count == 1 ? selection->GetSelected(0) : nullptr;
    const QSignalBlocker block(name_);
    name_->setEnabled(single != nullptr);
    name_->setText(single != nullptr ? ToQString(single->GetName()) : QString());
    name_->setModified(false);
    if (single != nullptr) {
        const QSignalBlocker blockList(material_);
        material_->setCurrentIndex(material_->findData(single->GetMaterialId()));
    }
    for (int i = 0; i < kSwitchCount; ++i) {
        const QSignalBlocker blockSwitch(switches_[i]);
        switches_[i]->Show(single == nullptr, single != nullptr && SwitchOf(*single, i));
    }
}

// The selection is compared with the one last filled; otherwise a name typed for one surface would
// be given to another selected since.
void CQorEditSurfaceToolProperties::CommitPending() {
    if (name_->hasFocus() && name_->isModified() && IsSelectionAsFilled())
        OnName();
}

void CQorEditSurfaceToolProperties::OnName() {
    if (IsLocked())
        return;
    const QorSurfaceSelection* selection = GetTool().GetSelection();
    const QorSurfaceInfo* single =
        selection != nullptr && selection->GetSelectedCount() == 1 ? selection->GetSelected(0) : nullptr;
    // Cleared before the early returns, so text that finds no single record is dropped and not
    // committed later.
    name_->setModified(false);
    if (single == nullptr)
        return;
    const QByteArray typed = name_->text().toUtf8();
    const QorString name{std::string(typed.constData(), static_cast<size_t>(typed.size()))};
    // Editing can finish without a change, and an equal name must not reach the tool.
    if (name == single->GetName())
        return;
    Tool().SetName(name);
}

// One differing record is enough to call the tool: with materials 7 and 9 selected, choosing 7
// goes through because of the 9. If all have it already, nothing is sent.
void CQorEditSurfaceToolProperties::OnMaterial(int index) {
    if (IsLocked() || index < 0)
        return;
    const int32_t id = material_->itemData(index).toInt();
    const QorSurfaceSelection* selection = GetTool().GetSelection();
    bool changes = false;
    for (int i = 0; selection != nullptr && i < selection->GetSelectedCount(); ++i) {
        const QorSurfaceInfo* record = selection->GetSelected(i);
        changes = changes || (record != nullptr && record->GetMaterialId() != id);
    }
    if (changes)
        Tool().SetMaterial(id);
}

// Several records show as mixed even when they agree. If all are off, the first click on the mixed
// box only makes it plain and off, and no call follows; the next click turns them all on.
void CQorEditSurfaceToolProperties::OnSwitch(int which) {
    if (IsLocked())
        return;
    const bool on = switches_[which]->checkState() == Qt::Checked;
    const QorSurfaceSelection* selection = GetTool().GetSelection();
    bool changes = false;
    for (int i = 0; selection != nullptr && i < selection->GetSelectedCount(); ++i) {
        const QorSurfaceInfo* record = selection->GetSelected(i);
        changes = changes || (record != nullptr && SwitchOf(*record, which) != on);
    }
    if (!changes)
        return;
    const int32_t value = on ? 1 : 0;
    switch (which) {
    case kSmooth:
        Tool().SetSmoothShading(value);
        break;
    case kFlipNormals:
        Tool().SetFlipNormals(value);
        break;
    case kDoubleSided:
        Tool().SetDoubleSided(value);
        break;
    default:
        Tool().SetShowAsBox(value);
        break;
    }
}

// Material messages are answered with 1 even on a detached page, which leaves its list alone; any
// other message gets 0.
int CQorEditSurfaceToolProperties::OnMessage(int32_t id, int32_t, intptr_t) {
    switch (id) {
    case QOR_MESSAGE_MATERIAL_ADDED:
    case QOR_MESSAGE_MATERIAL_DELETED:
    case QOR_MESSAGE_MATERIAL_CHANGED:
        if (!IsDetached())
            FillMaterials();
        return 1;
    default:
        return 0;
    }
}
