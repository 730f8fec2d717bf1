#pragma once

#include <cstddef>
#include <cstdint>

// The light-effect window's layout: its titled sections, top to bottom and left to right, and the
// rows in each. Edit rows and effect check boxes bind to the effect track whose edit id they
// carry; the other rows are the window's own.
namespace QorLightFXDialogTemplate {

constexpr const char* kClassName = "CQorEditModifierCtrLightFX";
constexpr const char* kCaption = "FX (Glow/Halo/Lens Flare) Light Attributes";

// The window's own controls.
enum Control : int32_t {
    kPreview = 1013,
    kZoomList = 2703,
    kGlowType = 1460,
    kHaloType = 2659,
    kGlowSwatch = 2647,
    kHaloSwatch = 2661,
    kFlareSwatch = 2666,
    kGlowColor = 1875,
    kHaloColor = 2685,
    kFlareColor = 1465,
    kUpdatePreview = 1002,
    kSetKeys = 1416,
    kLoad = 2686,
    kSave = 1464,
    kAutoUpdate = 2700,
    kChecker = 1714,
};

// The glow and halo type lists; the index is the stored type.
constexpr int32_t kEffectTypeCount = 6;
constexpr const char* kEffectTypes[kEffectTypeCount] = {"None", "Linear",     "Exponential",
                                                        "Ball", "Lens Flare", "Rim Halo"};

struct Row {
    enum Kind : int32_t {
        // An effect track: edit field and glider (glider 0: none).
        kEdit,
        // A bool effect track.
        kCheck,
        // A switch of the window's preview, not of the effects.
        kSwitch,
        // A drop-down list with the label.
        kList,
        // A colour: the swatch (id) and its "..." button (button).
        kColor,
        kButton,
        // The preview image.
        kPreviewImage,
    };
    Kind kind;
    int32_t id;
    const char* label;
    // kEdit and kCheck: the track's name, for the table's check against the effects.
    const char* track = nullptr;
    int32_t glider = 0;
    double dragStep = 0.0;
    double clickStep = 0.0;
    // kColor: the button that picks the colour.
    int32_t button = 0;
};

struct Section {
    const char* title;
    // The column of the window the section stands in (0 .. 2).
    int32_t column;
    const Row* rows;
    size_t count;
};

const Section* GetSections(size_t& count);

} // namespace QorLightFXDialogTemplate
