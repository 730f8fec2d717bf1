/*
 * Builds the pages of a light's dialog and keeps their controls in step with the light being
 * edited. The host creates four pages, each a parameter dialog over a layout template and a table
 * that says which light types use which control. A refresh applies that table first and then lets
 * the base class do the rest. Edits of bound controls are corrected in AdjustRead, where one value
 * limits another, and a change of type is finished in AfterCommit, which refreshes the whole host.
 * Buttons and the sky lists go through OnControl, which records its own undo step where it changes
 * the light.
 */
#include "dialogs/camera_light/CQorEditModifierCtrLight.h"

#include "constructors/QorModifierCtrLight.h"
#include "core/QorAnimationTime.h"
#include "core/QorController.h"
#include "core/QorMessageIds.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "dialogs/framework/QorEditLock.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorRollupControl.h"
#include "ui/controls/CQorSortedComboBox.h"

#include <QComboBox>

#include <algorithm>
#include <iterator>

namespace LightT = QorLightDialogTemplates;

namespace {

constexpr int32_t kTextureKind = QorModifierCtrLight::kTextureKind;

} // namespace

CQorEditModifierCtrLight::CQorEditModifierCtrLight(QorModifier* object, QWidget* parent)
    : CQorEditRollupHost(object, parent) {
    setObjectName("CQorEditModifierCtrLight");
    // Held until the constructor returns, so it covers the building of all four pages and the
    // expanding of the first one.
    QorEditLock lock;
    // This page alone gets the host, because a change of type made on it has to refresh the other
    // pages too.
    AddPage("General Properties", new CQorEditModifierCtrLightGeneral(object, GetRollup(), this));
    AddPage("Spotlight and Directional Properties", new CQorEditModifierCtrLightSpotDir(object, GetRollup()));
    AddPage("Area and Object Light Properties", new CQorEditModifierCtrLightArea(object, GetRollup()));
    AddPage("Global Illumination Properties", new CQorEditModifierCtrLightGI(object, GetRollup()));
    ExpandFirstPage();
}

// --- Pages ---------------------------------------------------------------------------------------

CQorEditLightPage::CQorEditLightPage(const QorParameterDialogTemplate& layout, QorModifier* object, QWidget* parent,
                                     const Enabling* enabling, size_t count)
    : CQorEditParameterDialog(layout, object, parent), enabling_(enabling), count_(count) {
    // A virtual call made in a constructor stops at this class, so an override in a derived page
    // does not run here.
    ApplyEnabling();
}

// The enabling is redone for either value of redraw; the flag itself is only passed on to the base
// class.
void CQorEditLightPage::Refresh(bool redraw) {
    ApplyEnabling();
    CQorEditParameterDialog::Refresh(redraw);
}

void CQorEditLightPage::ApplyEnabling() {
    const QorLight* light = LightT::LightOf(GetObject());
    // Before the derived page has set its table the base's first exchange has nothing to apply.
    if (light == nullptr || enabling_ == nullptr)
        return;
    const int32_t type = light->GetType();
    // Bit n of the mask stands for light type n. With a mask of 5, types 0 and 2 enable the
    // control and type 1 disables it: 5 >> 1 is 2, whose lowest bit is 0. The range test comes
    // before the shift, so a type outside 0 to 7 disables the listed controls. Controls that are
    // not in the table keep their state.
    for (size_t i = 0; i < count_; ++i)
        if (QWidget* control = GetControl(enabling_[i].id))
            control->setEnabled(type >= 0 && type < 8 && (enabling_[i].types >> type & 1u) != 0);
}

// Gives null when the control is missing or is no combo box, so callers have to test the result.
QComboBox* CQorEditLightPage::List(int32_t id) const {
    return qobject_cast<QComboBox*>(GetControl(id));
}

// --- General -------------------------------------------------------------------------------------

CQorEditModifierCtrLightGeneral::CQorEditModifierCtrLightGeneral(QorModifier* object, QWidget* parent,
                                                                 CQorEditDialog* host)
    : CQorEditLightPage(LightT::kGeneral, object, parent, LightT::kGeneralEnabling,
                        std::size(LightT::kGeneralEnabling)),
      host_(host) {
    // The base constructor reached only its own ApplyEnabling, which knows no swatch, so the first
    // fill is made here.
    FillSwatch();
}

// The swatch is filled along with the enabling, so even a refresh without redraw shows the light's
// current colour.
void CQorEditModifierCtrLightGeneral::ApplyEnabling() {
    CQorEditLightPage::ApplyEnabling();
    FillSwatch();
}

void CQorEditModifierCtrLightGeneral::FillSwatch() {
    auto* swatch = dynamic_cast<CQorImagePreview*>(GetControl(1056));
    const QorLight* light = LightT::LightOf(GetObject());
    if (swatch == nullptr || light == nullptr)
        return;
    swatch->AllocateBuffer();
    swatch->Fill(light->GetColor());
    swatch->update();
}

// True means that the page has taken the id, even if the object turns out to be no light
// constructor and no window opens.
bool CQorEditModifierCtrLightGeneral::OnControl(int32_t id) {
    if (id == 1070) {
        ChangeColor();
        return true;
    }
    if (id == 1002) {
        if (auto* constructor = dynamic_cast<QorModifierCtrLight*>(GetObject()))
            constructor->OpenLightFXWindow();
        return true;
    }
    return false;
}

void CQorEditModifierCtrLightGeneral::ChangeColor() {
    QorLight* light = LightT::LightOf(GetObject());
    if (light == nullptr || !CanCommit())
        return;
    // The picker works on a copy, so the light keeps its colour until the choice is accepted.
    QorColor color = light->GetColor();
    // Cancel leaves the light and the history alone.
    if (!CQorEditColorPicker::Choose(this, color))
        return;
    // The undo step has to be recorded while the light still has its old colour. OnChange below
    // commits as well, and the suppression keeps the whole gesture to one step.
    GetObject()->RecordUndo();
    GetObject()->SuppressNextUndo();
    light->SetColor(color);
    // The keys are set after SetColor so that they take the new colour. A track that the table
    // does not have is skipped.
    if (QorAnimationTime::Get().IsAutoKey()) {
        QorAnimatable& table = GetObject()->GetAnimatable();
        for (const char* track : {"Color.Red", "Color.Green", "Color.Blue"})
            if (QorController* controller = table.Find(QorString(track)))
                controller->SetKeyAtCurrentTime();
    }
    FillSwatch();
    Send(QOR_MESSAGE_ANIMATION_UPDATE, 255, 0);
    OnChange();
}

void CQorEditModifierCtrLightGeneral::AdjustRead(int32_t source) {
    // The ambient light's intensity belongs to the type's step and to the evaluation that follows.
    QorLight* light = LightT::LightOf(GetObject());
    // Acts only when the type control itself was the source. A later edit of an ambient light's
    // intensity arrives with another source and is not forced back to 1.
    if (source == 1057 && light != nullptr && light->GetType() == QorModifierCtrLight::kAmbient)
        if (QorController* intensity = GetObject()->GetAnimatable().Find(QorString("Intensity")))
            intensity->WriteVariable(1.0);
}

void CQorEditModifierCtrLightGeneral::AfterCommit(int32_t source) {
    if (source != 1057)
        return;
    // The light already holds the new type here; ChangeType is given that same value to carry out
    // what else the change involves.
    auto* constructor = dynamic_cast<QorModifierCtrLight*>(GetObject());
    if (constructor != nullptr && constructor->GetLight() != nullptr)
        constructor->ChangeType(constructor->GetLight()->GetType(), nullptr);
    // The other pages enable their controls by the type too, so refreshing this page alone would
    // leave them showing the old type's set.
    if (host_ != nullptr)
        host_->Refresh(true);
    Send(QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255, 0);
}

// --- Spotlight and directional --------------------------------------------------------------------

CQorEditModifierCtrLightSpotDir::CQorEditModifierCtrLightSpotDir(QorModifier* object, QWidget* parent)
    : CQorEditLightPage(LightT::kSpotDir, object, parent, LightT::kSpotDirEnabling,
                        std::size(LightT::kSpotDirEnabling)) {
    // The list has to be filled before the exchange, since filling ends with no entry selected and
    // the exchange then shows the stored one.
    FillTextures();
    Exchange(false);
}

void CQorEditModifierCtrLightSpotDir::FillTextures() {
    auto* list = qobject_cast<CQorSortedComboBox*>(List(1167));
    QorModifierStack* stack = GetObject() != nullptr ? GetObject()->GetStack() : nullptr;
    QorResourceManager* resources = stack != nullptr ? stack->GetResourceManager() : nullptr;
    if (list == nullptr)
        return;
    list->clear();
    // The blank entry has the id -1, which gives the list a choice that is no texture. Without a
    // resource manager it is the only entry.
    list->insertItem(0, " ", -1);
    if (resources != nullptr) {
        const int32_t count = resources->GetCount(kTextureKind, false);
        // Each entry carries the resource's id, because sorting by name breaks the link between a
        // row and the index i.
        for (int32_t i = 0; i < count; ++i)
            if (const QorResource* texture = resources->GetByType(kTextureKind, i, false, false))
                list->AddSortedItem(QString::fromUtf8(texture->GetName().GetBuffer()), texture->GetId());
    }
    list->setCurrentIndex(-1);
}

// The source decides which angle gives way. With a cone of 40 and a penumbra of 30, sources 1620
// and 1622 lower the cone to 30, while 1621 and 1623 raise the penumbra to 40.
void CQorEditModifierCtrLightSpotDir::AdjustRead(int32_t source) {
    QorLight* light = LightT::LightOf(GetObject());
    if (light == nullptr)
        return;
    if ((source == 1620 || source == 1622) && light->GetConeAngle() > light->GetPenumbraAngle())
        light->SetConeAngle(light->GetPenumbraAngle());
    else if ((source == 1621 || source == 1623) && light->GetPenumbraAngle() < light->GetConeAngle())
        light->SetPenumbraAngle(light->GetConeAngle());
}

// --- Area and object ------------------------------------------------------------------------------

CQorEditModifierCtrLightArea::CQorEditModifierCtrLightArea(QorModifier* object, QWidget* parent)
    : CQorEditLightPage(LightT::kArea, object, parent, LightT::kAreaEnabling, std::size(LightT::kAreaEnabling)) {
    FillObjects();
    Exchange(false);
}

void CQorEditModifierCtrLightArea::FillObjects() {
    auto* list = qobject_cast<CQorSortedComboBox*>(List(1460));
    QorWorldNode* node = GetObject() != nullptr ? GetObject()->GetNode() : nullptr;
    QorWorld* world = node != nullptr ? node->GetWorld() : nullptr;
    if (list == nullptr)
        return;
    // Cleared before the world is tested, so a node without a world leaves an empty list and no
    // stale objects.
    list->clear();
    if (world == nullptr)
        return;
    for (const QorWorldNode* candidate : world->GetNodes(0, false))
        if (candidate->GetKind() == QorWorldNode::kKindObject &&
            candidate->GetTargetMode() != QorWorldNode::kTargetTarget)
            list->AddSortedItem(QString::fromUtf8(candidate->GetName().GetBuffer()), candidate->GetId());
    list->setCurrentIndex(-1);
}

void CQorEditModifierCtrLightArea::AdjustRead(int32_t) {
    if (QorLight* light = LightT::LightOf(GetObject())) {
        // Runs for any source, and the order matters: the maximum is compared with the minimum
        // already corrected. A pair of 0 and 0 becomes 1 and 1; a minimum of 8 with a maximum of 4
        // becomes 8 and 8.
        light->SetMinSamples(std::max(light->GetMinSamples(), 1));
        light->SetMaxSamples(std::max(light->GetMaxSamples(), light->GetMinSamples()));
    }
}

// --- Global illumination --------------------------------------------------------------------------

CQorEditModifierCtrLightGI::CQorEditModifierCtrLightGI(QorModifier* object, QWidget* parent)
    : CQorEditLightPage(LightT::kGI, object, parent, LightT::kGIEnabling, std::size(LightT::kGIEnabling)) {}

bool CQorEditModifierCtrLightGI::OnControl(int32_t id) {
    // Ids are looked up within one page: 1460 is the sky-up list here and the object list on the
    // area page.
    if (id != 1460 && id != 2538)
        return false;
    QorLight* light = LightT::LightOf(GetObject());
    QComboBox* list = List(id);
    if (light == nullptr || list == nullptr || !CanCommit() || list->currentIndex() < 0)
        return true;
    GetObject()->RecordUndo();
    // The row index itself is stored, so the order of the list's entries must match the light's
    // values.
    if (id == 1460)
        light->SetSkyUp(list->currentIndex());
    else
        light->SetSkyModel(list->currentIndex());
    if (QorModifierStack* stack = GetObject()->GetStack())
        stack->Update();
    return true;
}
