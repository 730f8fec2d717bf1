#pragma once

#include "dialogs/camera_light/CQorEditRollupHost.h"
#include "dialogs/camera_light/QorLightDialogTemplates.h"
#include "dialogs/framework/CQorEditParameterDialog.h"

#include <cstddef>

class QComboBox;

// The light constructor's dialog: a roll-up of "General Properties", "Spotlight and Directional
// Properties", "Area and Object Light Properties" and "Global Illumination Properties", every page
// bound to the light resource's table. Each page enables the controls its light type uses.
class CQorEditModifierCtrLight : public CQorEditRollupHost {
    Q_OBJECT
public:
    CQorEditModifierCtrLight(QorModifier* object, QWidget* parent);
};

// A light page: its controls follow the light's type on every refresh.
class CQorEditLightPage : public CQorEditParameterDialog {
    Q_OBJECT
public:
    using Enabling = QorLightDialogTemplates::Enabling;

    CQorEditLightPage(const QorParameterDialogTemplate& layout, QorModifier* object, QWidget* parent,
                      const Enabling* enabling, size_t count);

    // With false only the enabling.
    void Refresh(bool redraw) override;

protected:
    void ApplyEnabling() override;
    QComboBox* List(int32_t id) const;

private:
    const Enabling* enabling_;
    size_t count_;
};

// The colour, the type (which also lists or unlists the light's target and sets an ambient
// light's intensity to 1, in the type's one undo step), the attenuation and the light-effect
// window's button.
class CQorEditModifierCtrLightGeneral : public CQorEditLightPage {
    Q_OBJECT
public:
    CQorEditModifierCtrLightGeneral(QorModifier* object, QWidget* parent, CQorEditDialog* host);

protected:
    bool OnControl(int32_t id) override;
    void AdjustRead(int32_t source) override;
    void AfterCommit(int32_t source) override;
    void ApplyEnabling() override;

private:
    void ChangeColor();
    void FillSwatch();

    CQorEditDialog* host_;
};

// The cone never opens beyond the penumbra; the projection texture comes from the scene's
// textures.
class CQorEditModifierCtrLightSpotDir : public CQorEditLightPage {
    Q_OBJECT
public:
    CQorEditModifierCtrLightSpotDir(QorModifier* object, QWidget* parent);

protected:
    void AdjustRead(int32_t source) override;

private:
    void FillTextures();
};

// Area samples are at least 1 and the maximum at least the minimum; the emitting object comes from
// the scene's objects that are not targets.
class CQorEditModifierCtrLightArea : public CQorEditLightPage {
    Q_OBJECT
public:
    CQorEditModifierCtrLightArea(QorModifier* object, QWidget* parent);

protected:
    void AdjustRead(int32_t source) override;

private:
    void FillObjects();
};

// The sky lists record and evaluate on their own, without a view update.
class CQorEditModifierCtrLightGI : public CQorEditLightPage {
    Q_OBJECT
public:
    CQorEditModifierCtrLightGI(QorModifier* object, QWidget* parent);

protected:
    bool OnControl(int32_t id) override;
};
