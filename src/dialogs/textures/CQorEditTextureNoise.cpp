/*
 * Runs the dialogs for textures that are computed or built from other textures: 2D and 3D noise,
 * turbulence and colour map. The noise dialogs keep no values of their own; their fields are
 * exchanged directly with the noise block of the working copy. Turbulence and colour map offer
 * lists of textures, and a choice is recorded, stored in the working copy, published and then
 * previewed, in that order. The colour map's direction and reverse settings instead pass through
 * ExchangeOwn.
 */
#include "dialogs/textures/CQorEditTextureNoise.h"

#include "core/QorControlExchange.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "textures/QorTextureColorMap.h"
#include "textures/QorTextureNoise.h"
#include "textures/QorTextureTurbulence.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

namespace {

constexpr int32_t kNoisePreviewButton = 1002;
// The edit and glider ids of the noise block's tracks, in the block's order.
constexpr int32_t kNoiseIds[QorNoise::kTrackCount][2] = {{1007, 1770}, {1777, 1771}, {1166, 1760},
                                                         {1778, 1775}, {1006, 1769}, {1233, 1765},
                                                         {1165, 1548}, {1178, 0},    {1780, 0}};
constexpr int32_t kSource = 1460;
constexpr int32_t kColourMapList = 2551;
constexpr int32_t kAlongU = 1880;
constexpr int32_t kAlongV = 1881;
constexpr int32_t kReverse = 2552;

// A negative id clears the selection, and so does an id that is not in the list, since findData
// then returns -1. A control that is null or not a combo box is ignored.
void SelectTexture(QWidget* control, int32_t id) {
    if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(id < 0 ? -1 : list->findData(id));
}

} // namespace

// ---- Noise family

CQorEditTextureNoise::CQorEditTextureNoise(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureNoise(QorTextureDialogTemplates::kNoise, definition, parent) {
    Finish();
}

CQorEditTextureNoise::CQorEditTextureNoise(const QorTextureDialogTemplate& layout, QorTextureDefinition* definition,
                                           QWidget* parent)
    : CQorEditTextureDialog(layout, definition, parent) {}

CQorEditTextureNoise3D::CQorEditTextureNoise3D(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureNoise(QorTextureDialogTemplates::kNoise3D, definition, parent) {
    Finish();
}

// Null when the working copy is missing or is no noise texture. The pointer refers to the present
// working copy's block, so fetch it anew for each use and do not store it.
QorNoise* CQorEditTextureNoise::Noise() const {
    auto* noise = dynamic_cast<QorTextureNoise*>(GetWorkingCopy());
    return noise != nullptr ? &noise->GetNoise() : nullptr;
}

void CQorEditTextureNoise::ReloadFromDefinition() {
    // Every working copy's block carries the ids; they go out with the next publication.
    if (QorNoise* noise = Noise()) {
        noise->SetControlIds(kNoiseIds);
        // Binding is repeated at each reload because the animatable belongs to the working copy
        // now in use.
        BindTable(noise->GetAnimatable(), QorTextureDialogTemplates::kNoiseRows);
    }
}

void CQorEditTextureNoise::ExchangeOwn(QorControlExchange& exchange) {
    // Reading and writing both go through this call; the exchange object carries the direction.
    if (QorNoise* noise = Noise())
        noise->GetAnimatable().DoDataExchange(exchange);
}

bool CQorEditTextureNoise::OnControl(int32_t id) {
    if (id != kNoisePreviewButton)
        return false;
    UpdatePreview();
    return true;
}

// ---- Turbulence

CQorEditTextureTurbulence::CQorEditTextureTurbulence(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kTurbulence, definition, parent) {
    // Turbulence() dereferences the working copy, hence the check. The list is filled before
    // Finish so that SelectTexture has entries to find.
    if (GetWorkingCopy() != nullptr)
        FillTextureList(kSource, true, Turbulence().sourceTexture);
    Finish();
}

// Needs a working copy that exists and is of this type; the cast checks neither.
QorTextureTurbulence& CQorEditTextureTurbulence::Turbulence() const {
    return static_cast<QorTextureTurbulence&>(*GetWorkingCopy());
}

void CQorEditTextureTurbulence::ExchangeOwn(QorControlExchange& exchange) {
    // Nothing is read back here: the source is stored by OnControl when a new one is picked.
    if (!exchange.IsReading())
        SelectTexture(GetControl(kSource), Turbulence().sourceTexture);
}

bool CQorEditTextureTurbulence::OnControl(int32_t id) {
    if (id == kNoisePreviewButton) {
        UpdatePreview();
        return true;
    }
    if (id != kSource)
        return false;
    const int32_t chosen = ChosenTexture(kSource);
    // Record comes before the assignment, while the working copy still holds the old source;
    // Publish comes after it, so that it carries the new one.
    Record();
    Turbulence().sourceTexture = chosen;
    Publish();
    UpdatePreview();
    return true;
}

// ---- Color Map

CQorEditTextureColorMap::CQorEditTextureColorMap(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(QorTextureDialogTemplates::kColorMap, definition, parent) {
    if (GetWorkingCopy() != nullptr) {
        FillTextureList(kSource, true, ColorMap().sourceTexture);
        FillTextureList(kColourMapList, true, ColorMap().colourMapTexture);
    }
    Finish();
}

QorTextureColorMap& CQorEditTextureColorMap::ColorMap() const {
    return static_cast<QorTextureColorMap&>(*GetWorkingCopy());
}

void CQorEditTextureColorMap::ExchangeOwn(QorControlExchange& exchange) {
    QButtonGroup* direction = GetRadioGroup(0);
    // Read only inside a commit, after its record: the working copy takes the controls' values.
    uint8_t reverse = ColorMap().reverse;
    exchange.ExchangeBool(kReverse, reverse);
    if (exchange.IsReading()) {
        ColorMap().reverse = reverse;
        // checkedId is -1 when no button is checked, and that must not become a direction. The
        // value is also left alone unless this exchange takes one of the two radio buttons. The
        // button ids are themselves the direction values.
        if (direction != nullptr && direction->checkedId() >= 0 && (exchange.Takes(kAlongU) || exchange.Takes(kAlongV)))
            ColorMap().direction = direction->checkedId();
        return;
    }
    if (direction != nullptr)
        if (QAbstractButton* button = direction->button(ColorMap().direction))
            button->setChecked(true);
    SelectTexture(GetControl(kSource), ColorMap().sourceTexture);
    SelectTexture(GetControl(kColourMapList), ColorMap().colourMapTexture);
}

bool CQorEditTextureColorMap::OnControl(int32_t id) {
    if (id == kAlongU || id == kAlongV) {
        // Only reports the change; the direction itself is stored by the reading branch of
        // ExchangeOwn.
        OnChange(id);
        return true;
    }
    if (id != kSource && id != kColourMapList)
        return false;
    // Both lists share these steps, and the id selects the field that is set: 1460 sets the
    // source, 2551 the colour map.
    const int32_t chosen = ChosenTexture(id);
    Record();
    (id == kSource ? ColorMap().sourceTexture : ColorMap().colourMapTexture) = chosen;
    Publish();
    UpdatePreview();
    return true;
}
