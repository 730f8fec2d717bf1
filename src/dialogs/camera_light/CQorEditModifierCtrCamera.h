#pragma once

#include "dialogs/camera_light/CQorEditRollupHost.h"
#include "dialogs/framework/CQorEditParameterDialog.h"

// The camera constructor's dialog: a roll-up of "General Properties", "Focus Blur Properties" and
// "Motion Blur Properties", every page bound to the camera resource's table.
class CQorEditModifierCtrCamera : public CQorEditRollupHost {
    Q_OBJECT
public:
    CQorEditModifierCtrCamera(QorModifier* object, QWidget* parent);
};

// The camera pages also follow the modifier updates of the bus themselves, collapsed or not.
class CQorEditCameraPage : public CQorEditParameterDialog {
    Q_OBJECT
public:
    using CQorEditParameterDialog::CQorEditParameterDialog;
    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
};

// The near plane never goes beyond the far plane: the field or glider that moves one stops at the
// other.
class CQorEditModifierCtrCameraGeneral : public CQorEditCameraPage {
    Q_OBJECT
public:
    CQorEditModifierCtrCameraGeneral(QorModifier* object, QWidget* parent);

protected:
    void AdjustRead(int32_t source) override;
};

// The maximum lens samples are raised to the minimum; other counts stay as typed.
class CQorEditModifierCtrCameraFocusBlur : public CQorEditCameraPage {
    Q_OBJECT
public:
    CQorEditModifierCtrCameraFocusBlur(QorModifier* object, QWidget* parent);

protected:
    void AdjustRead(int32_t source) override;
};

// The motion-blur sample counts are at least 2.
class CQorEditModifierCtrCameraMotionBlur : public CQorEditCameraPage {
    Q_OBJECT
public:
    CQorEditModifierCtrCameraMotionBlur(QorModifier* object, QWidget* parent);

protected:
    void AdjustRead(int32_t source) override;
};
