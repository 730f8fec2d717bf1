/*
 * Describes the camera dialog as data: three tables of rows, one per page, with the accessors some
 * rows need. An Edit row names a camera track by string and needs no code here, while a Field or
 * FieldCheck row carries a pair of functions that read and write a plain camera setting. Those
 * pairs exchange values as double and reach the camera through CameraOf. The accessors stand above
 * the tables because objects of one source file are initialised in order of definition.
 */
#include "dialogs/camera_light/QorCameraDialogTemplates.h"

#include "constructors/QorModifierCtrCamera.h"
#include "scene/QorCamera.h"

namespace QorCameraDialogTemplates {

namespace {

using namespace QorParameterDialogRows;

// The cast is unchecked: the object must be a camera constructor, and its camera must not be null.
const QorCamera& CameraOf(const QorModifier& m) {
    return *static_cast<const QorModifierCtrCamera&>(m).GetCamera();
}
// Chosen for the setters, whose object is not const; the getters get the read-only overload.
QorCamera& CameraOf(QorModifier& m) {
    return *static_cast<QorModifierCtrCamera&>(m).GetCamera();
}

// A switch travels as 1.0 or 0.0, and on the way back any value but zero turns it on.
const QorParameterDialogField kPrecompute{
    [](const QorModifier& m) { return CameraOf(m).GetPrecomputeSamples() ? 1.0 : 0.0; },
    [](QorModifier& m, double v) { CameraOf(m).SetPrecomputeSamples(v != 0.0); }};
// The cast to int32_t drops the fraction, so 3.9 is stored as 3. The last argument, true, is given
// for the whole-number settings here and left out for the switches and the variance.
const QorParameterDialogField kLensRings{
    [](const QorModifier& m) { return double(CameraOf(m).GetLensRings()); },
    [](QorModifier& m, double v) { CameraOf(m).SetLensRings(static_cast<int32_t>(v)); }, true};
const QorParameterDialogField kMinLensSamples{
    [](const QorModifier& m) { return double(CameraOf(m).GetMinLensSamples()); },
    [](QorModifier& m, double v) { CameraOf(m).SetMinLensSamples(static_cast<int32_t>(v)); }, true};
const QorParameterDialogField kMaxLensSamples{
    [](const QorModifier& m) { return double(CameraOf(m).GetMaxLensSamples()); },
    [](QorModifier& m, double v) { CameraOf(m).SetMaxLensSamples(static_cast<int32_t>(v)); }, true};
// A real number at both ends, so a threshold such as 0.05 passes without a cast.
const QorParameterDialogField kVariance{[](const QorModifier& m) { return CameraOf(m).GetMaxLensVariance(); },
                                        [](QorModifier& m, double v) { CameraOf(m).SetMaxLensVariance(v); }};
const QorParameterDialogField kJitter{[](const QorModifier& m) { return CameraOf(m).GetJitter() ? 1.0 : 0.0; },
                                      [](QorModifier& m, double v) { CameraOf(m).SetJitter(v != 0.0); }};
const QorParameterDialogField kJitterShadows{
    [](const QorModifier& m) { return CameraOf(m).GetJitterShadows() ? 1.0 : 0.0; },
    [](QorModifier& m, double v) { CameraOf(m).SetJitterShadows(v != 0.0); }};
const QorParameterDialogField kSamples{
    [](const QorModifier& m) { return double(CameraOf(m).GetSamples()); },
    [](QorModifier& m, double v) { CameraOf(m).SetSamples(static_cast<int32_t>(v)); }, true};
const QorParameterDialogField kShadowSamples{
    [](const QorModifier& m) { return double(CameraOf(m).GetShadowSamples()); },
    [](QorModifier& m, double v) { CameraOf(m).SetShadowSamples(static_cast<int32_t>(v)); }, true};

} // namespace

// The label is only what the user reads; the string after it picks the track, so "Near" edits
// "Near Plane". Changing that string breaks the binding, changing the label does not.
const QorParameterDialogTemplate kGeneral{
    "CQorEditModifierCtrCameraGeneral",
    "QorModifierCtrCamera",
    257,
    "",
    {Group("Field of View"), Edit(1630, "Horizontal (deg)", "FOV Horizontal", 1628, 0.1),
     Edit(1631, "Vertical     (deg)", "FOV Vertical", 1629, 0.1), EndGroup(), Group("Clipping Planes"),
     Edit(1632, "Near", "Near Plane", 1626, 0.1), Edit(1633, "Far", "Far Plane", 1627, 0.1), EndGroup(), Group("Roll"),
     Edit(1634, "Roll", "Roll", 1625, 0.1), EndGroup()}};

// Mixes both kinds of row: the first group edits tracks and has gliders, the second goes through
// the accessors above and has none.
const QorParameterDialogTemplate kFocusBlur{
    "CQorEditModifierCtrCameraFocusBlur",
    "QorModifierCtrCamera",
    337,
    "",
    {Group("Lens Focus Blur"), Edit(2438, "Focus Distance", "Focus Distance", 2444, 0.1),
     Edit(2439, "Lens Distance", "Lens Distance", 2445, 0.1), Edit(2440, "Aperture (1/1000)", "Aperture", 2437, 1.0),
     Edit(2441, "Thickness (1/1000)", "Thickness", 1786, 1.0), EndGroup(), Group("Focus Blur Rendering Properties"),
     FieldCheck(2442, "Precompute Samples", kPrecompute), Field(2443, "Lens Rings", kLensRings),
     Field(2446, "Min Lens Samples", kMinLensSamples), Field(2449, "Max Lens Samples", kMaxLensSamples),
     Field(2448, "Variance Threshold", kVariance), EndGroup()}};

// Each Group needs its EndGroup before the next one opens, as the rows form one flat list.
const QorParameterDialogTemplate kMotionBlur{
    "CQorEditModifierCtrCameraMotionBlur",
    "QorModifierCtrCamera",
    338,
    "",
    {Group("Motion Blur"), Edit(1635, "Exposition Time", "Exposition", 1624, 0.01), EndGroup(),
     Group("Motion Blur Rendering Properties"), FieldCheck(2458, "Jitter Samples", kJitter),
     FieldCheck(2459, "Jitter Shadow Samples", kJitterShadows), Field(2461, "Samples", kSamples),
     Field(2460, "Shadow Samples", kShadowSamples), EndGroup()}};

} // namespace QorCameraDialogTemplates
