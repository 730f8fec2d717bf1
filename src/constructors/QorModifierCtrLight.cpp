/*
 * Keeps a light node's parameters in a light resource and lets scripts change them one word at a
 * time. Tables map script words to setters of the light, and SetParameterFromScript tries them in
 * turn before the words that need a lookup or a parser of their own. A change of type is routed
 * through ChangeType, because the node's target and the scene tree depend on it. Copying writes
 * into the light this constructor already holds and does not share the other one. An optional
 * effect window is tracked by a plain pointer, which is dropped before the window is closed.
 */
#include "constructors/QorModifierCtrLight.h"

#include "command/QorScriptContext.h"
#include "constructors/QorScriptWords.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorLight.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <memory>

namespace {

using LightWords = QorScriptWords<QorLight>;

// A script word whose value is itself a word. The position of the value in `names` is the number
// handed to `set`, and `count` must equal the length of `names`, or the search would miss entries
// or run past the end. The last two texts are the errors for a missing and for an unlisted value.
struct NameWord {
    const char* word;
    void (QorLight::*set)(int32_t);
    const char* const* names;
    int count;
    const char* expected;
    const char* unknown;
};

constexpr LightWords::Float kLightFloatWords[] = {
    {"range", &QorLight::SetMaxRange},
    {"intensity", &QorLight::SetIntensity},
    {"fadedistance", &QorLight::SetFadeDistance},
    {"cone", &QorLight::SetConeAngle},
    {"penumbra", &QorLight::SetPenumbraAngle},
    {"aspectratio", &QorLight::SetProjectionAspectRatio},
    {"roll", &QorLight::SetProjectionRoll},
    {"size", &QorLight::SetSize},
    {"objectjitter", &QorLight::SetObjectJitter},
};
constexpr LightWords::Int kLightIntWords[] = {
    {"samplesmin", &QorLight::SetMinSamples},         {"samplesmax", &QorLight::SetMaxSamples},
    {"globalsamples", &QorLight::SetGIGlobalSamples}, {"causticssamples", &QorLight::SetGICausticsSamples},
    {"skysamples", &QorLight::SetSkySamples},
};
constexpr LightWords::Bool kLightBoolWords[] = {
    {"enabled", &QorLight::SetEnabled},
    {"overexposure", &QorLight::SetAllowOverexposure},
    {"shadows", &QorLight::SetShadows},
    {"fademodel", &QorLight::SetFadeDistanceModel},
    {"samplesjitter", &QorLight::SetJitteredSamples},
    {"vertexcolors", &QorLight::SetVertexColors},
    {"global", &QorLight::SetGIGlobal},
    {"caustics", &QorLight::SetGICaustics},
    {"skycaustics", &QorLight::SetSkyCaustics},
};

// The arguments go in the order float, int, bool. These words are tried before all others, so a
// word added here hides an equal one further down in SetParameterFromScript.
constexpr LightWords kLightWords{kLightFloatWords, kLightIntWords, kLightBoolWords};

// Ordered as LightType: "spot" is at index 3, which is kSpot. A new type needs the same position
// in both.
constexpr const char* kTypeNames[] = {"ambient", "dir", "point", "spot", "object", "sky"};
// As in the other name lists, the index is what the setter receives, so "quadratic" sets decay 2.
// Entries must be lower case, since the script text is lowered before it is compared.
constexpr const char* kDecayNames[] = {"none", "linear", "quadratic", "cubic"};
constexpr const char* kSkyUpNames[] = {"xplus", "yplus", "zplus", "xminus", "yminus", "zminus"};
constexpr const char* kSkyModelNames[] = {"uniform", "clear", "partlycloudy", "cloudy", "sphere"};

constexpr NameWord kNameWords[] = {
    {"type", &QorLight::SetType, kTypeNames, 6, "Light type expected.", "Light type unknown."},
    {"decay", &QorLight::SetDecay, kDecayNames, 4, "Light decay type expected.", "Light decay type unknown."},
    {"skyup", &QorLight::SetSkyUp, kSkyUpNames, 6, "Sky up type expected.", "Sky up unknown."},
    {"skymodel", &QorLight::SetSkyModel, kSkyModelNames, 5, "Sky model type expected.", "Sky model unknown."},
};

} // namespace

QorModifierCtrLight::QorModifierCtrLight(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                         int32_t lightType, int32_t creationFlag)
    : QorModifierCtrResource(owner, descriptor, creationFlag, kClassId, kResourceKind, kClassName) {
    SetName(kDisplayName);
    auto* light = new QorLight(GetWorld(), GetNodeId());
    // The type is set on the light directly, since ChangeType works on the held light and nothing
    // is held until the next line.
    light->SetType(lightType);
    resource_.Hold(*this, light, creationFlag != 1);
}

QorModifier* QorModifierCtrLight::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrLight(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), kAmbient,
                                   creationFlag);
}

// May give null, so callers test the result before using it.
QorLight* QorModifierCtrLight::GetLight() const {
    return static_cast<QorLight*>(resource_.Get());
}

void QorModifierCtrLight::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // Goes straight to QorModifier and past the resource base class; the light's contents are
    // copied separately below, into the light already held here.
    QorModifier::CopyFrom(other);
    const auto* source = dynamic_cast<const QorModifierCtrLight*>(&other);
    if (source != nullptr && source->GetLight() != nullptr && GetLight() != nullptr) {
        // Read before the copy, which overwrites it; otherwise a change of type could not be
        // noticed.
        const int32_t type = GetLight()->GetType();
        GetLight()->CopyFrom(*source->GetLight());
        if (GetLight()->GetType() != type)
            ChangeType(GetLight()->GetType(), nullptr);
    }
}

// The window was opened with a pointer to this constructor, which must not outlive it.
QorModifierCtrLight::~QorModifierCtrLight() {
    CloseLightFXWindow();
}

void QorModifierCtrLight::OpenLightFXWindow() {
    // The current window is passed along and replaced by the factory's answer. Without a factory
    // the pointer stays as it is.
    if (QorEditPanelFactory* factory = QorEditPanelFactory::Get())
        lightFXWindow_ = factory->OpenLightFXWindow(this, lightFXWindow_);
}

void QorModifierCtrLight::CloseLightFXWindow() {
    // The member is cleared before the factory is called, so a nested close or a
    // LightFXWindowClosed during the closing finds null and the window is not closed twice.
    void* window = lightFXWindow_;
    lightFXWindow_ = nullptr;
    if (window != nullptr)
        if (QorEditPanelFactory* factory = QorEditPanelFactory::Get())
            factory->CloseLightFXWindow(window);
}

void QorModifierCtrLight::ListTargetForType() {
    QorWorldNode* node = GetNode();
    const QorLight* light = GetLight();
    if (node == nullptr || light == nullptr || node->GetChildCount() == 0)
        return;
    const int32_t type = light->GetType();
    // The flag is a negative one: a point light passes true and its target is hidden, a spot light
    // passes false and it is shown.
    node->GetChild(0)->SetNotListed(type != kDirectional && type != kSpot && type != kSky);
}

void QorModifierCtrLight::ChangeType(int32_t type, const char* sender) {
    QorLight* light = GetLight();
    if (light == nullptr)
        return;
    // Has to come before ListTargetForType, which reads the type back from the light.
    light->SetType(type);
    ListTargetForType();
    QorWorld* world = GetWorld();
    QorMessageManager* bus = world != nullptr ? world->GetBus() : nullptr;
    if (sender != nullptr && bus != nullptr)
        bus->Send(QorString(sender), QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255, 0);
}

QorModifier* QorModifierCtrLight::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    // Starting with the original's type means that CopyFrom finds no difference and skips
    // ChangeType. An original without a light gives an ambient one, and then CopyFrom copies just
    // the base part.
    auto* copy = new QorModifierCtrLight(owner, GetDescriptor(),
                                         GetLight() != nullptr ? GetLight()->GetType() : kAmbient, creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Handles one option per call. The result is 1 when a word and its value were taken, 0 when no
// word matched and -1 when a value is missing. In test mode values are still parsed and looked up,
// so errors show up, but the light's own setters are not called.
int QorModifierCtrLight::SetParameterFromScript(QorScriptContext& context) {
    QorLight* light = GetLight();
    if (light == nullptr)
        return 0;
    const bool store = !context.IsTestMode();
    // The type also decides whether the target is listed.
    if (store)
        context.NotePutBack([this, settings = light->SettingsPutBack(), effects = light->GetEffects().GetFields()] {
            settings();
            // The light is asked for again because the put-back runs later, when none may be held.
            if (QorLight* held = GetLight())
                held->GetEffects().SetFields(effects);
            ListTargetForType();
        });
    // Any result but 0 means that a word of the tables matched, whether its value was good or not,
    // so the search ends here.
    if (const int result = kLightWords.Set(context, light, store); result != 0)
        return result;
    for (const NameWord& w : kNameWords) {
        if (!context.MatchOption(w.word))
            continue;
        QorString text;
        if (!context.GetString(text, w.expected))
            return -1;
        text.MakeLower();
        for (int i = 0; i < w.count; ++i) {
            if (text == QorString(w.names[i])) {
                // The type takes the longer way so that the target's listing and the scene tree
                // follow. Other words call their setter directly: "decay" with "Linear" is
                // lowered, found at index 1 and becomes SetDecay(1).
                if (store && w.set == &QorLight::SetType)
                    ChangeType(i, kClassName);
                else if (store)
                    (light->*w.set)(i);
                return 1;
            }
        }
        return context.SetError(w.unknown);
    }
    if (context.MatchOption("color")) {
        QorColor color;
        if (!context.GetColor(color, QorScriptContext::kColorExpected))
            return -1;
        if (store)
            light->SetColor(color);
        return 1;
    }
    if (context.MatchOption("texture")) {
        QorString name;
        if (!context.GetString(name, "Texture name expected."))
            return -1;
        QorResourceManager* manager = GetStack() != nullptr ? GetStack()->GetResourceManager() : nullptr;
        QorResource* texture = manager != nullptr ? manager->FindByName(name, false) : nullptr;
        if (texture == nullptr)
            return context.SetError("Texture not found.");
        // The lookup goes by name alone, so it can return a resource of another kind, which is
        // refused before its id is stored.
        if (texture->GetKind() != kTextureKind)
            return context.SetError("Texture resource is not a texture resource - possible name conflict.");
        if (store)
            light->SetProjectedTextureId(texture->GetId());
        return 1;
    }
    if (context.MatchOption("object")) {
        QorString name;
        if (!context.GetString(name, "Object name expected."))
            return -1;
        QorWorld* world = GetWorld();
        QorWorldNode* found = world != nullptr ? world->FindNodeByName(name, false) : nullptr;
        if (found == nullptr)
            return context.SetError("No object with that name has been found.");
        // Being found by name is not enough: the node must be of the object kind and have target
        // mode 0. The light keeps its id, not a pointer.
        if (found->GetKind() != QorWorldNode::kKindObject || found->GetTargetMode() != 0)
            return context.SetError("The found element does not appear to be object.");
        if (store)
            light->SetEmittingObjectId(found->GetId());
        return 1;
    }
    if (context.MatchOption("lightfx")) {
        if (!context.ExpectOperator(QorString("'.' was expected after class name.")))
            return -1;
        // Its key word sets keys with no undo step either: a copy of the tracks puts them back.
        if (store) {
            // Cloned before ScriptSet runs, as afterwards the old tracks would be gone.
            const std::shared_ptr<const QorLightFX> kept(light->GetEffects().Clone());
            context.NotePutBack([light, kept] { light->GetEffects().CopyFrom(*kept); });
        }
        // The effects read the rest of the option themselves, in test mode too, and their result
        // is returned unchanged.
        return light->GetEffects().ScriptSet(context);
    }
    return 0;
}
