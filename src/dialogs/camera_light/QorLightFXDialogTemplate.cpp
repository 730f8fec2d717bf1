/*
 * Lays out the light-effect window as constant tables. Small constexpr helpers build the rows, the
 * rows are grouped into one array per section, and kSections gives each array a title and a
 * column; GetSections hands that table to the code that needs the layout. Effect rows carry a
 * track name, while switches, lists, colours and buttons carry none.
 */
#include "dialogs/camera_light/QorLightFXDialogTemplate.h"

#include <iterator>

namespace QorLightFXDialogTemplate {

namespace {

// Separate steps for dragging and clicking the glider; the shorter overload below uses one step
// for both.
constexpr Row Edit(int32_t id, const char* label, const char* track, int32_t glider, double drag, double click) {
    return {Row::kEdit, id, label, track, glider, drag, click};
}
constexpr Row Edit(int32_t id, const char* label, const char* track, int32_t glider, double step) {
    return Edit(id, label, track, glider, step, step);
}
// Members not given keep the defaults of Row: no glider, zero steps and no button.
constexpr Row Check(int32_t id, const char* label, const char* track) {
    return {Row::kCheck, id, label, track};
}
constexpr Row Switch(int32_t id, const char* label) {
    return {Row::kSwitch, id, label};
}
constexpr Row List(int32_t id, const char* label) {
    return {Row::kList, id, label};
}
// The values are positional, so the null track, the zero glider and the two zero steps are needed
// to reach the button at the end.
constexpr Row Color(int32_t swatch, int32_t button) {
    return {Row::kColor, swatch, "Color", nullptr, 0, 0.0, 0.0, button};
}
constexpr Row Button(int32_t id, const char* label) {
    return {Row::kButton, id, label};
}

const Row kPreviewRows[] = {
    {Row::kPreviewImage, kPreview, ""},
    List(kZoomList, "Preview Zoom"),
};

// Check and Switch look alike on screen but differ in effect: 1722 belongs to a track of the
// light, while the two Switch rows only steer the preview.
const Row kGlobalRows[] = {
    Edit(2698, "LightFX Size", "LightFX Size", 2699, 0.1),
    Edit(2701, "Visibility Multiplier", "Visibility Multiplier", 2702, 0.01),
    Check(1722, "Compute LightFX Visibility", "Compute Visibility"),
    Switch(kAutoUpdate, "Auto Update Preview"),
    Switch(kChecker, "Use Checker Back in Preview"),
    Button(kUpdatePreview, "Update Preview"),
    // The key pictogram's button; the label is its tool tip.
    Button(kSetKeys, "Set Keys"),
    Button(kLoad, "Load LightFX Attributes..."),
    Button(kSave, "Save LightFX Attributes..."),
};

// Star Points drags in tenths but clicks in whole points, hence the two steps.
const Row kGlowRows[] = {
    List(kGlowType, "Type"),
    Color(kGlowSwatch, kGlowColor),
    Edit(2650, "Intensity", "Glow Intensity", 2687, 0.01),
    Edit(2649, "Size", "Glow Size", 2651, 0.001),
    Edit(1007, "Star Points", "Glow Star Points", 1786, 0.1, 1.0),
    Edit(1852, "Star Level", "Glow Star Level", 2652, 0.1),
    Edit(1468, "Rotation", "Glow Rotation", 2655, 1.0),
    Edit(2653, "Radial Noise", "Glow Radial Noise", 2657, 0.01),
    Edit(2654, "Radial Frequency", "Glow Radial Frequency", 2658, 1.0),
    Edit(1851, "Noise", "Glow Noise", 2656, 0.01),
    Edit(2696, "Noise UScale", "Glow Noise UScale", 2688, 0.1),
    Edit(2697, "Noise VScale", "Glow Noise VScale", 2689, 0.1),
    Edit(2690, "Noise UOffset", "Glow Noise UOffset", 2693, 0.1),
    Edit(2691, "Noise VOffset", "Glow Noise VOffset", 2694, 0.1),
    Edit(2692, "Noise Threshold", "Glow Noise Threshold", 2695, 0.01),
};

const Row kHaloRows[] = {
    List(kHaloType, "Type"),
    Color(kHaloSwatch, kHaloColor),
    Edit(2660, "Intensity", "Halo Intensity", 2665, 0.01),
    Edit(2662, "Size", "Halo Size", 2664, 0.001),
};

// Circles Count has the same pair of steps as Star Points, 0.1 for a drag and 1.0 for a click.
const Row kFlareRows[] = {
    Check(1720, "Lens Flare Enabled", "Flare Enabled"),
    Check(1721, "Hexagonal Flare Shape", "Flare Hexagonal"),
    Color(kFlareSwatch, kFlareColor),
    Edit(2667, "Intensity", "Flare Intensity", 2679, 0.01),
    Edit(2668, "Color Spread", "Flare Color Spread", 2678, 0.01),
    Edit(2669, "Circles Count", "Flare Circles Count", 2677, 0.1, 1.0),
    Edit(2670, "Min Size", "Flare Min Size", 2676, 0.001),
    Edit(2671, "Max Size", "Flare Max Size", 2680, 0.001),
    Edit(2672, "Focus", "Flare Focus", 2682, 0.01),
    Edit(2673, "Vertical Axis", "Flare Vertical Axis", 2681, 0.01),
    Edit(2674, "Horizontal Axis", "Flare Horizontal Axis", 2683, 0.01),
    Edit(2675, "Length", "Flare Length", 2684, 0.01),
};

// Sections that share a column stack in table order: preview above tools in column 0, halo above
// flare in column 2. The counts come from the arrays, so a new row needs no change here.
const Section kSections[] = {
    {"Effects Preview", 0, kPreviewRows, std::size(kPreviewRows)},
    {"Effect Tools and Global Settings", 0, kGlobalRows, std::size(kGlobalRows)},
    {"Glow Attributes", 1, kGlowRows, std::size(kGlowRows)},
    {"Halo Attributes", 2, kHaloRows, std::size(kHaloRows)},
    {"Lens Flare Attributes", 2, kFlareRows, std::size(kFlareRows)},
};

} // namespace

// The table has static storage: the pointer stays valid for the whole run and the caller must not
// free it. The count is overwritten, whatever it held before.
const Section* GetSections(size_t& count) {
    count = std::size(kSections);
    return kSections;
}

} // namespace QorLightFXDialogTemplate
