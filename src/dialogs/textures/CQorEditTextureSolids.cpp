/*
 * Serves the marble, granite and wood dialogs with one class driven by a table of colours. Each
 * subclass supplies a layout and rows of swatch id, button id, name and getter; the base uses them
 * to paint swatches and to start a colour pick. Number fields are not handled here.
 */
#include "dialogs/textures/CQorEditTextureSolids.h"

#include "dialogs/textures/QorTextureDialogTemplates.h"
#include "textures/QorTextureMarble3D.h"
#include "textures/QorTextureWood3D.h"

namespace {

constexpr int32_t kSolidsPreviewButton = 1002;

// Turns a member pointer into a plain function, as Colour::get is a function pointer and cannot
// hold state. The cast is unchecked, so a getter must be used with its own definition type.
template <typename Definition, QorColor Definition::*Field> QorColor& Member(QorTextureDefinition& definition) {
    return static_cast<Definition&>(definition).*Field;
}

// The same for one element of the granite's colour array, which a member pointer cannot name.
template <int Band> QorColor& GraniteBand(QorTextureDefinition& definition) {
    return static_cast<QorTextureGranite3D&>(definition).colour[Band];
}

} // namespace

// The colour table is in place before Finish, so swatches can be painted from then on.
CQorEditTextureSolid::CQorEditTextureSolid(const QorTextureDialogTemplate& layout, std::vector<Colour> colours,
                                           QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureDialog(layout, definition, parent), colours_(std::move(colours)) {
    Finish();
}

void CQorEditTextureSolid::RefreshSwatches() {
    if (GetWorkingCopy() == nullptr)
        return;
    for (const Colour& colour : colours_)
        ShowSwatch(colour.swatch, colour.get(*GetWorkingCopy()));
}

bool CQorEditTextureSolid::OnControl(int32_t id) {
    if (id == kSolidsPreviewButton) {
        UpdatePreview();
        return true;
    }
    for (const Colour& colour : colours_)
        if (id == colour.pick) {
            // Hands over the getter, not a colour, so PickColor can apply it to the definition it
            // works on.
            PickColor(colour.name, colour.get);
            return true;
        }
    return false;
}

// The swatch and button ids repeat the SolidColour rows of the template.
CQorEditTextureMarble3D::CQorEditTextureMarble3D(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureSolid(QorTextureDialogTemplates::kMarble3D,
                           {{2591, 2592, "Marble", &Member<QorTextureMarble3D, &QorTextureMarble3D::marbleColour>},
                            {2569, 1463, "Vein", &Member<QorTextureMarble3D, &QorTextureMarble3D::veinColour>}},
                           definition, parent) {}

// Band indices count from 0 while the names count from 1, and the ids do not ascend with the
// bands.
CQorEditTextureGranite3D::CQorEditTextureGranite3D(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureSolid(QorTextureDialogTemplates::kGranite3D,
                           {{2594, 2595, "Granite 1", &GraniteBand<0>},
                            {2598, 2599, "Granite 2", &GraniteBand<1>},
                            {2596, 2600, "Granite 3", &GraniteBand<2>},
                            {2597, 1464, "Granite 4", &GraniteBand<3>}},
                           definition, parent) {}

CQorEditTextureWood3D::CQorEditTextureWood3D(QorTextureDefinition* definition, QWidget* parent)
    : CQorEditTextureSolid(QorTextureDialogTemplates::kWood3D,
                           {{2572, 2575, "Wood", &Member<QorTextureWood3D, &QorTextureWood3D::woodColour>},
                            {2569, 1463, "Vein", &Member<QorTextureWood3D, &QorTextureWood3D::veinColour>},
                            {2570, 1464, "Grain", &Member<QorTextureWood3D, &QorTextureWood3D::grainColour>}},
                           definition, parent) {}
