/*
 * Holds the four pages of the light dialog as row tables, and beside them the tables that say
 * which controls suit which light type. Edit and Check rows name a track, while Field, FieldCheck
 * and List rows use accessors that carry the light's plain settings as double. Control ids tie the
 * two kinds of table together: an id in an enabling table stands for a control or a glider on the
 * same page. Light types are numbers from 0 to 5, and the Type list, the constants and the bit
 * masks must keep the same numbering.
 */
#include "dialogs/camera_light/QorLightDialogTemplates.h"

#include "constructors/QorModifierCtrLight.h"
#include "scene/QorLight.h"

namespace QorLightDialogTemplates {

namespace {

using namespace QorParameterDialogRows;

// The cast is unchecked and the light is dereferenced at once, so the accessors may run only on a
// light constructor that has a light. LightOf is the checked way for other callers.
const QorLight& L(const QorModifier& m) {
    return *static_cast<const QorModifierCtrLight&>(m).GetLight();
}
QorLight& L(QorModifier& m) {
    return *static_cast<QorModifierCtrLight&>(m).GetLight();
}
// Cuts toward zero, so 2.9 becomes 2; a list position or an id arrives as a whole number and is
// unchanged.
int32_t I(double v) {
    return static_cast<int32_t>(v);
}

// The value is the light type itself, which is also the bit number tested in the enabling tables.
const QorParameterDialogField kType{[](const QorModifier& m) { return double(L(m).GetType()); },
                                    [](QorModifier& m, double v) { L(m).SetType(I(v)); }, true};
const QorParameterDialogField kDecay{[](const QorModifier& m) { return double(L(m).GetDecay()); },
                                     [](QorModifier& m, double v) { L(m).SetDecay(I(v)); }, true};
// The value is a texture id, not a position in a fixed list.
const QorParameterDialogField kTexture{[](const QorModifier& m) { return double(L(m).GetProjectedTextureId()); },
                                       [](QorModifier& m, double v) { L(m).SetProjectedTextureId(I(v)); }, true};
const QorParameterDialogField kMinSamples{[](const QorModifier& m) { return double(L(m).GetMinSamples()); },
                                          [](QorModifier& m, double v) { L(m).SetMinSamples(I(v)); }, true};
const QorParameterDialogField kMaxSamples{[](const QorModifier& m) { return double(L(m).GetMaxSamples()); },
                                          [](QorModifier& m, double v) { L(m).SetMaxSamples(I(v)); }, true};
const QorParameterDialogField kJitter{[](const QorModifier& m) { return L(m).GetJitteredSamples() ? 1.0 : 0.0; },
                                      [](QorModifier& m, double v) { L(m).SetJitteredSamples(v != 0.0); }};
// Like the texture, this is an id: the node of the object that emits the light.
const QorParameterDialogField kObjectNode{[](const QorModifier& m) { return double(L(m).GetEmittingObjectId()); },
                                          [](QorModifier& m, double v) { L(m).SetEmittingObjectId(I(v)); }, true};
const QorParameterDialogField kVertexColors{[](const QorModifier& m) { return L(m).GetVertexColors() ? 1.0 : 0.0; },
                                            [](QorModifier& m, double v) { L(m).SetVertexColors(v != 0.0); }};
// The sky lists are written by their own handlers; an exchange only shows them.
const QorParameterDialogField kSkyUp{[](const QorModifier& m) { return double(L(m).GetSkyUp()); }, nullptr, true};
const QorParameterDialogField kSkyModel{[](const QorModifier& m) { return double(L(m).GetSkyModel()); }, nullptr, true};

// Packs light types into a mask with one bit per type: Types({2, 3}) sets bits 2 and 3 and gives 4
// + 8 = 12. A type must lie in 0 to 7, since the cast to uint8_t drops higher bits.
constexpr uint8_t Types(std::initializer_list<int> types) {
    uint8_t bits = 0;
    for (int t : types)
        bits = static_cast<uint8_t>(bits | (1u << t));
    return bits;
}
// Type 0, ambient, has no name here because no mask uses it. These numbers must follow the order
// of the Type list in kGeneral.
constexpr int kDirectional = 1, kPoint = 2, kSpot = 3, kObject = 4, kSky = 5;
// Bits 1 to 4, so 2 + 4 + 8 + 16 = 30: neither ambient nor sky.
constexpr uint8_t kLit = Types({kDirectional, kPoint, kSpot, kObject});

} // namespace

// The dynamic_cast gives null for a null object as well as for one of another class, so callers
// need no test of their own before the call.
QorLight* LightOf(QorModifier* object) {
    auto* constructor = dynamic_cast<QorModifierCtrLight*>(object);
    return constructor != nullptr ? constructor->GetLight() : nullptr;
}

// The entries of Type stand in the order of the type numbers: "Spot Light" is at index 3, which is
// kSpot. Moving an entry would make the list disagree with the enabling masks.
const QorParameterDialogTemplate kGeneral{
    "CQorEditModifierCtrLightGeneral",
    "QorModifierCtrLight",
    253,
    "",
    {Swatch(1056, "Color"), Button(1070, "Change..."),
     List(1057, "Type", kType,
          {"Ambient Light", "Directional Light", "Point Light", "Spot Light", "Object Light", "Sky Light"}),
     Check(1316, "Enabled", "Enabled"), Check(2543, "Allow Over-Exposure", "Allow Overexposure"), Group("Attenuation"),
     Edit(1613, "Max Range", "Max Range", 1619, 0.1), Check(1615, "Cast Shadows", "Shadows"),
     List(1058, "Decay Rate", kDecay, {"No Decay", "Linear", "Quadratic", "Cubic"}),
     Edit(1612, "Intensity", "Intensity", 1618, 0.01), Edit(2394, "Fade Distance", "Fade Distance", 2393, 0.1),
     Check(2395, "Use Fade Distance Model (POV)", "Fade Distance Model"), EndGroup(),
     Group("LightFX (Glow/Halo/Lens Flare)"), Button(1002, "Adjust LightFX Attributes"), EndGroup()}};

// The texture list names no entries here, because its value is an id and the choices are not
// fixed.
const QorParameterDialogTemplate kSpotDir{
    "CQorEditModifierCtrLightSpotDir",
    "QorModifierCtrLight",
    254,
    "",
    {Edit(1620, "Cone Angle", "Cone Angle", 1622, 0.1), Edit(1621, "Penumbra Angle", "Penumbra Angle", 1623, 0.1),
     Group("Sky/Spotlight Texture"), List(1167, "Texture", kTexture), EndGroup(), Group("Spotlight Projection Texture"),
     Edit(2500, "Aspect Ratio", "Projection Aspect Ratio", 2499, 0.01),
     Edit(1634, "Roll (deg)", "Projection Roll", 1625, 0.1), EndGroup()}};

// Id 1460 is the object list on this page and the sky up list on the next, so an id identifies a
// control only together with its page.
const QorParameterDialogTemplate kArea{"CQorEditModifierCtrLightArea",
                                       "QorModifierCtrLight",
                                       339,
                                       "",
                                       {Group("Area/Object Lights Sampling"), Field(2462, "Min Samples", kMinSamples),
                                        Field(2463, "Max Samples", kMaxSamples), EndGroup(),
                                        Group("Area Light Attributes"), Edit(1005, "Size", "Size", 1610, 0.01),
                                        FieldCheck(2458, "Jitter Samples", kJitter), EndGroup(), Group("Light Object"),
                                        List(1460, "Poly Object", kObjectNode),
                                        FieldCheck(2464, "Use Vertex Colors", kVertexColors), EndGroup()}};

// Two check boxes share the label "Enable"; their ids and track names keep the global and the
// caustics map apart.
const QorParameterDialogTemplate kGI{
    "CQorEditModifierCtrLightGI",
    "QorModifierCtrLight",
    255,
    "",
    {Group("Global Map"), Check(1397, "Enable", "GI Enable Global"),
     Edit(1006, "Sample Photons", "GI Global Samples", 1608, 100.0), EndGroup(), Group("Caustics Map"),
     Check(1396, "Enable", "GI Enable Caustics"), Edit(1007, "Sample Photons", "GI Caustics Samples", 1609, 100.0),
     EndGroup(), Group("Sky/Sphere Light Attributes"), Edit(2539, "Sample Rays", "Sky Samples", 2540, 1.0),
     List(1460, "Sky Up Vector", kSkyUp, {"+X", "+Y", "+Z", "-X", "-Y", "-Z"}),
     List(2538, "Sky Lighting Model", kSkyModel, {"Uniform", "Clear Sky", "Partly Cloudy", "Cloudy", "Sphere"}),
     Check(2586, "Trace Lights Rays (Caustics)", "Sky Caustics"), EndGroup()}};

// A field and its glider are separate controls, so both need an entry with the same mask: 1613 and
// 1619 for the range. Intensity and shadows add sky to kLit, 30 + 32 = 62, which leaves out only
// ambient. The size is repeated in the header: a surplus entry does not compile, and a missing one
// leaves a zero entry with id 0.
const Enabling kGeneralEnabling[9] = {
    {1058, Types({kPoint, kSpot, kObject})},
    {1613, Types({kPoint, kSpot})},
    {1619, Types({kPoint, kSpot})},
    {1612, static_cast<uint8_t>(kLit | Types({kSky}))},
    {1618, static_cast<uint8_t>(kLit | Types({kSky}))},
    {1615, static_cast<uint8_t>(kLit | Types({kSky}))},
    {2394, kLit},
    {2393, kLit},
    {2395, kLit},
};
// Only the texture list serves two types, spot and sky, with mask 8 + 32 = 40; the other entries
// are the spot fields and their gliders.
const Enabling kSpotDirEnabling[9] = {
    {1167, Types({kSpot, kSky})}, {1620, Types({kSpot})}, {1621, Types({kSpot})},
    {1622, Types({kSpot})},       {1623, Types({kSpot})}, {2500, Types({kSpot})},
    {1634, Types({kSpot})},       {2499, Types({kSpot})}, {1625, Types({kSpot})},
};
// Just the size has a glider, 1610, and so two entries; the sample counts, check boxes and object
// list need one each.
const Enabling kAreaEnabling[7] = {
    {2462, Types({kPoint, kSpot, kObject})},
    {2463, Types({kPoint, kSpot, kObject})},
    {1005, Types({kPoint, kSpot})},
    {1610, Types({kPoint, kSpot})},
    {2458, Types({kPoint, kSpot})},
    {1460, Types({kDirectional, kObject, kSky})},
    {2464, Types({kDirectional, kObject, kSky})},
};
// The photon map controls are absent on purpose of the rule for unlisted ids: they stay enabled
// for each light type. The sky rows carry mask 32 alone.
const Enabling kGIEnabling[5] = {
    {2539, Types({kSky})}, {2540, Types({kSky})}, {1460, Types({kSky})}, {2538, Types({kSky})}, {2586, Types({kSky})},
};

} // namespace QorLightDialogTemplates
