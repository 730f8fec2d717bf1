/*
 * Edits a camera through three rollup pages: general, focus blur and motion blur. The pages differ
 * in their template and in AdjustRead, which brings camera values that contradict each other or
 * are too small back into line. They work on the camera behind the modifier and leave things alone
 * if there is none.
 */
#include "dialogs/camera_light/CQorEditModifierCtrCamera.h"

#include "constructors/QorModifierCtrCamera.h"
#include "core/QorMessageIds.h"
#include "dialogs/camera_light/QorCameraDialogTemplates.h"
#include "dialogs/framework/QorEditLock.h"
#include "scene/QorCamera.h"
#include "ui/controls/CQorRollupControl.h"

#include <algorithm>

namespace CameraT = QorCameraDialogTemplates;

namespace {

// Null if the object is null, is no camera constructor or has no camera, so callers need one check
// for all three.
QorCamera* CameraOf(QorModifier* object) {
    auto* constructor = dynamic_cast<QorModifierCtrCamera*>(object);
    return constructor != nullptr ? constructor->GetCamera() : nullptr;
}

} // namespace

CQorEditModifierCtrCamera::CQorEditModifierCtrCamera(QorModifier* object, QWidget* parent)
    : CQorEditRollupHost(object, parent) {
    setObjectName("CQorEditModifierCtrCamera");
    // Held until the constructor returns, so it covers the creation of all three pages.
    QorEditLock lock;
    AddPage("General Properties", new CQorEditModifierCtrCameraGeneral(object, GetRollup()));
    AddPage("Focus Blur Properties", new CQorEditModifierCtrCameraFocusBlur(object, GetRollup()));
    AddPage("Motion Blur Properties", new CQorEditModifierCtrCameraMotionBlur(object, GetRollup()));
    ExpandFirstPage();
}

int CQorEditCameraPage::OnMessage(int32_t id, int32_t param, intptr_t data) {
    // An update message refreshes the page and ends here with 1; other messages go on to the base
    // class.
    if (id == QOR_MESSAGE_UI_MODIFIER_UPDATE) {
        Refresh(true);
        return 1;
    }
    return CQorEditParameterDialog::OnMessage(id, param, data);
}

CQorEditModifierCtrCameraGeneral::CQorEditModifierCtrCameraGeneral(QorModifier* object, QWidget* parent)
    : CQorEditCameraPage(CameraT::kGeneral, object, parent) {}

void CQorEditModifierCtrCameraGeneral::AdjustRead(int32_t source) {
    QorCamera* camera = CameraOf(GetObject());
    if (camera == nullptr)
        return;
    // Keeps near <= far by moving the plane whose control was the source. With near 50 and far 20,
    // source 1632 sets near to 20, while source 1633 sets far to 50. Any other source changes
    // neither.
    if ((source == 1632 || source == 1626) && camera->GetNearPlane() > camera->GetFarPlane())
        camera->SetNearPlane(camera->GetFarPlane());
    else if ((source == 1633 || source == 1627) && camera->GetFarPlane() < camera->GetNearPlane())
        camera->SetFarPlane(camera->GetNearPlane());
}

CQorEditModifierCtrCameraFocusBlur::CQorEditModifierCtrCameraFocusBlur(QorModifier* object, QWidget* parent)
    : CQorEditCameraPage(CameraT::kFocusBlur, object, parent) {}

// The maximum gives way whichever control was edited: with minimum 8 and maximum 4, the maximum
// becomes 8.
void CQorEditModifierCtrCameraFocusBlur::AdjustRead(int32_t) {
    if (QorCamera* camera = CameraOf(GetObject()))
        if (camera->GetMaxLensSamples() < camera->GetMinLensSamples())
            camera->SetMaxLensSamples(camera->GetMinLensSamples());
}

CQorEditModifierCtrCameraMotionBlur::CQorEditModifierCtrCameraMotionBlur(QorModifier* object, QWidget* parent)
    : CQorEditCameraPage(CameraT::kMotionBlur, object, parent) {}

void CQorEditModifierCtrCameraMotionBlur::AdjustRead(int32_t) {
    if (QorCamera* camera = CameraOf(GetObject())) {
        // Both counts are at least 2 here: 0 or 1 becomes 2, and 7 stays 7.
        camera->SetSamples(std::max(camera->GetSamples(), 2));
        camera->SetShadowSamples(std::max(camera->GetShadowSamples(), 2));
    }
}
