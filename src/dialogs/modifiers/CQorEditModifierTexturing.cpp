/*
 * Runs the texture, mapping and subdivision dialogs from their templates and adds code where a
 * layout alone is not enough. The displacement dialog fills its texture list and draws the grey
 * preview when it is built; a later choice goes through OnControl into the modifier, then to the
 * preview and OnChange. The mapping dialog only adjusts which controls are enabled.
 */
#include "dialogs/modifiers/CQorEditModifierTexturing.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "dialogs/framework/QorEditLock.h"
#include "dialogs/modifiers/QorTexturingDialogTemplates.h"
#include "dialogs/textures/QorTextureGreyPreview.h"
#include "modifiers/QorModifierDisplacement.h"
#include "modifiers/QorModifierMapping.h"
#include "scene/QorModifierStack.h"
#include "textures/QorTextureSources.h"
#include "ui/controls/CQorImagePreview.h"

#include <QComboBox>

namespace {

// These ids must match rows of the templates: 1167 and 1013 are the list and swatch of
// kDisplacement, 1825 and 1568 the Height field and glider of kMapping.
constexpr int32_t kTexturingTextureList = 1167;
constexpr int32_t kTexturingPreview = 1013;
constexpr int32_t kTexturingHeight = 1825;
constexpr int32_t kHeightGlider = 1568;
constexpr int kTexturingPreviewWidth = 164;
constexpr int kTexturingPreviewHeight = 132;

} // namespace

namespace QorTextureListFill {

void Fill(QWidget* control, QorResourceManager* resources, int32_t selected) {
    auto* list = qobject_cast<QComboBox*>(control);
    if (list == nullptr)
        return;
    list->clear();
    const int32_t count = resources != nullptr ? resources->GetCount(QorResource::kTexture, false) : 0;
    // An index without a resource is skipped, so a row can differ from i: with nothing at index 1,
    // the texture at index 2 lands in row 1. That is why each item carries its id.
    for (int32_t i = 0; i < count; ++i)
        if (QorResource* resource = resources->GetByType(QorResource::kTexture, i, false, false))
            list->addItem(QString::fromUtf8(resource->GetName().ToStdString()), resource->GetId());
    // Needed even when nothing is selected, because a combo box makes the first item added to it
    // current. An id that is not found also gives -1 from findData.
    list->setCurrentIndex(selected < 0 ? -1 : list->findData(selected));
}

QorResourceManager* ResourcesOf(const QorModifier& object) {
    // The fallback serves both an object without a stack and a stack without a manager.
    QorResourceManager* resources = object.GetStack() != nullptr ? object.GetStack()->GetResourceManager() : nullptr;
    return resources != nullptr ? resources : QorTextureSources::GetResourceManager();
}

} // namespace QorTextureListFill

CQorEditModifierDisplacement::CQorEditModifierDisplacement(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorTexturingDialogTemplates::kDisplacement, object, parent) {
    // The pointer is used without a null test, so the template has to keep a CQorImagePreview
    // under this id.
    auto* preview = dynamic_cast<CQorImagePreview*>(GetControl(kTexturingPreview));
    preview->setFixedSize(kTexturingPreviewWidth, kTexturingPreviewHeight);
    preview_ = new QorTextureGreyPreview(preview, this);
    if (auto* displacement = dynamic_cast<QorModifierDisplacement*>(object)) {
        // Held over the fill because clearing and filling the combo box changes its current index
        // and emits signals.
        QorEditLock lock;
        QorTextureListFill::Fill(GetControl(kTexturingTextureList), QorTextureListFill::ResourcesOf(*object),
                                 displacement->GetTextureId());
        preview_->Draw(QorTextureListFill::ResourcesOf(*object), displacement->GetTextureId());
    }
}

bool CQorEditModifierDisplacement::OnControl(int32_t id) {
    if (id != kTexturingTextureList)
        return false;
    auto* displacement = dynamic_cast<QorModifierDisplacement*>(GetObject());
    // The id is this dialog's own, so it is reported as handled even when nothing can be
    // committed.
    if (displacement == nullptr || !CanCommit())
        return true;
    const auto* list = qobject_cast<QComboBox*>(GetControl(kTexturingTextureList));
    // The order matters: the undo record is taken while the old texture is still set, and the
    // suppression comes between it and the setter.
    displacement->RecordUndo();
    displacement->SuppressNextUndo();
    displacement->SetTextureId(list != nullptr && list->currentIndex() >= 0 ? list->currentData().toInt() : -1);
    preview_->Draw(QorTextureListFill::ResourcesOf(*displacement), displacement->GetTextureId());
    OnChange();
    return true;
}

CQorEditModifierMapping::CQorEditModifierMapping(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorTexturingDialogTemplates::kMapping, object, parent) {
    // A virtual call made while the base was being constructed could not reach this class's
    // override, so it is called here.
    ApplyEnabling();
}

void CQorEditModifierMapping::ApplyEnabling() {
    const auto* mapping = dynamic_cast<const QorModifierMapping*>(GetObject());
    // An object that is not a mapping modifier leaves the height disabled, as the planar type
    // does.
    const bool height = mapping != nullptr && mapping->GetType() != QorModifierMapping::kTypePlane;
    for (int32_t id : {kTexturingHeight, kHeightGlider})
        if (QWidget* control = GetControl(id))
            control->setEnabled(height);
    for (int32_t id : QorTexturingDialogTemplates::kAlignmentButtons)
        if (QWidget* button = GetControl(id))
            button->setEnabled(false);
}

CQorEditModifierSubdivide::CQorEditModifierSubdivide(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorTexturingDialogTemplates::kSubdivide, object, parent) {}

CQorEditModifierTessellate::CQorEditModifierTessellate(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorTexturingDialogTemplates::kTessellate, object, parent) {}

CQorEditModifierTessellateNURBS::CQorEditModifierTessellateNURBS(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorTexturingDialogTemplates::kTessellateNURBS, object, parent) {}
