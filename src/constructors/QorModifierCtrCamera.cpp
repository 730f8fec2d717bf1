/*
 * Gives a camera node its camera: the constructor creates the resource, script words change it,
 * and copying transfers settings between two cameras without sharing one. Script input goes
 * through tables that pair a word with a QorCamera setter, and only the up vector is handled by
 * hand. GetCamera is the common way to the resource, and the methods using it allow for null.
 */
#include "constructors/QorModifierCtrCamera.h"

#include "command/QorScriptContext.h"
#include "constructors/QorScriptWords.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorCamera.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

namespace {

using CameraWords = QorScriptWords<QorCamera>;

// Each word is paired with the setter that takes its value. Another setting of these three types
// needs only a new row.
constexpr CameraWords::Float kCameraFloatWords[] = {
    {"fovx", &QorCamera::SetFovHorizontal},
    {"fovy", &QorCamera::SetFovVertical},
    {"nearplane", &QorCamera::SetNearPlane},
    {"farplane", &QorCamera::SetFarPlane},
    {"roll", &QorCamera::SetRoll},
    {"focusdistance", &QorCamera::SetFocusDistance},
    {"lensdistance", &QorCamera::SetLensDistance},
    {"aperture", &QorCamera::SetAperture},
    {"thickness", &QorCamera::SetThickness},
    {"maxlensvariance", &QorCamera::SetMaxLensVariance},
    {"exposition", &QorCamera::SetExposition},
};
constexpr CameraWords::Int kCameraIntWords[] = {
    {"lensrings", &QorCamera::SetLensRings},           {"minlenssamples", &QorCamera::SetMinLensSamples},
    {"maxlenssamples", &QorCamera::SetMaxLensSamples}, {"samples", &QorCamera::SetSamples},
    {"samplesshadows", &QorCamera::SetShadowSamples},
};
constexpr CameraWords::Bool kCameraBoolWords[] = {
    {"precomputesamples", &QorCamera::SetPrecomputeSamples},
    {"jitter", &QorCamera::SetJitter},
    {"jittershadows", &QorCamera::SetJitterShadows},
};
constexpr CameraWords kCameraWords{kCameraFloatWords, kCameraIntWords, kCameraBoolWords};

} // namespace

QorModifierCtrCamera::QorModifierCtrCamera(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                           int32_t creationFlag)
    : QorModifierCtrResource(owner, descriptor, creationFlag, kClassId, kResourceKind, kClassName) {
    SetName(kDisplayName);
    // The up vector has w = 0, as a direction and not a point. The last argument decides whether
    // the camera is filed.
    resource_.Hold(*this, new QorCamera(GetWorld(), GetNodeId(), QorVector(0.0, 1.0, 0.0, 0.0)), creationFlag != 1);
}

QorModifier* QorModifierCtrCamera::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCamera(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrCamera::InstallOnNode(QorWorldNode* camera) {
    if (camera == nullptr)
        return;
    QorModifierStack& stack = camera->GetStack();
    QorModifier* constructor = Create(&stack, 0);
    stack.Append(constructor, constructor->GetDescriptor(), -1);
    stack.Evaluate();
}

// The cast is unchecked, so resource_ must never hold anything but a QorCamera.
QorCamera* QorModifierCtrCamera::GetCamera() const {
    return static_cast<QorCamera*>(resource_.Get());
}

void QorModifierCtrCamera::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // Calls the QorModifier copy directly, then copies camera into camera, so this constructor
    // keeps its own resource object.
    QorModifier::CopyFrom(other);
    const auto* source = dynamic_cast<const QorModifierCtrCamera*>(&other);
    if (source != nullptr && source->GetCamera() != nullptr && GetCamera() != nullptr)
        GetCamera()->CopyFrom(*source->GetCamera());
}

QorModifier* QorModifierCtrCamera::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCamera(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Returns 1 when a word was taken, 0 when none matched and -1 on a bad value. In test mode the
// input is still parsed, so errors show, but nothing is stored.
int QorModifierCtrCamera::SetParameterFromScript(QorScriptContext& context) {
    QorCamera* camera = GetCamera();
    const bool store = !context.IsTestMode() && camera != nullptr;
    // The old settings are noted before a setter can run; later they would already contain the
    // change.
    if (store)
        context.NotePutBack(camera->SettingsPutBack());
    if (const int result = kCameraWords.Set(context, camera, store); result != 0)
        return result;
    if (context.MatchOption("up")) {
        QorVector up;
        if (!context.GetVector(up, "Vector value expected."))
            return -1;
        if (store)
            camera->SetUpVector(up);
        return 1;
    }
    return 0;
}
