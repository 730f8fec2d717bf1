/*
 * Maps a texture's engine class name to the dialog that edits it, through one table that pairs a
 * layout with a creating function. Create finds the row by name and calls its function.
 */
#include "dialogs/textures/QorTextureDialogFactory.h"

#include "core/QorString.h"
#include "dialogs/textures/CQorEditTextureImages.h"
#include "dialogs/textures/CQorEditTextureNoise.h"
#include "dialogs/textures/CQorEditTextureSolids.h"
#include "dialogs/textures/CQorEditTexturePatterns.h"
#include "dialogs/textures/QorTextureDialogTemplates.h"

#include <iterator>

namespace QorTextureDialogFactory {

namespace {

// Gives all dialog constructors one signature, so that their addresses fit the table.
template <typename Dialog> CQorEditTextureDialog* Make(QorTextureDefinition* definition, QWidget* parent) {
    return new Dialog(definition, parent);
}

namespace T = QorTextureDialogTemplates;

// Holds just the addresses of the layouts, so it does not depend on their having been initialised
// first; their contents are read in Find. A new dialog needs a row here to be found.
const Entry kEntries[] = {
    {&T::kBitmap, &Make<CQorEditTextureBitmap>},       {&T::kHDR, &Make<CQorEditTextureHDR>},
    {&T::kEXR, &Make<CQorEditTextureEXR>},             {&T::kHeightMap, &Make<CQorEditTextureHeightMap>},
    {&T::kChecker, &Make<CQorEditTextureChecker>},     {&T::kRamp, &Make<CQorEditTextureRamp>},
    {&T::kTile, &Make<CQorEditTextureTile>},           {&T::kMovie, &Make<CQorEditTextureMovie>},
    {&T::kWaves, &Make<CQorEditTextureWaves>},
    {&T::kNoise, &Make<CQorEditTextureNoise>},         {&T::kNoise3D, &Make<CQorEditTextureNoise3D>},
    {&T::kTurbulence, &Make<CQorEditTextureTurbulence>}, {&T::kColorMap, &Make<CQorEditTextureColorMap>},
    {&T::kChecker3D, &Make<CQorEditTextureChecker3D>}, {&T::kMarble3D, &Make<CQorEditTextureMarble3D>},
    {&T::kGranite3D, &Make<CQorEditTextureGranite3D>}, {&T::kWood3D, &Make<CQorEditTextureWood3D>},
};

} // namespace

// The array is static, so the pointer stays valid and the caller must not free it.
const Entry* GetEntries(size_t& count) {
    count = std::size(kEntries);
    return kEntries;
}

// Compares the whole name exactly, row by row; the first match wins.
const Entry* Find(const QorString& engineClass) {
    for (const Entry& entry : kEntries)
        if (engineClass.ToStdString() == entry.layout->engineClass)
            return &entry;
    return nullptr;
}

// Gives null for an unknown class or a missing definition, so callers must test the result.
CQorEditTextureDialog* Create(const QorString& engineClass, QorTextureDefinition* definition, QWidget* parent) {
    const Entry* entry = Find(engineClass);
    return entry != nullptr && definition != nullptr ? entry->make(definition, parent) : nullptr;
}

} // namespace QorTextureDialogFactory
