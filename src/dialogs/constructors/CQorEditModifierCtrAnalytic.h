#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

class QorTextureGreyPreview;

// The dialogs of the primitives the renderer traces analytically.

// Height field: the texture from a list of the scene's textures in their filing order, shown in
// grey, and the sampling grid.
class CQorEditModifierCtrHeightField : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrHeightField(QorModifier* object, QWidget* parent);
    QorTextureGreyPreview* GetTexturePreview() const { return preview_; }

protected:
    bool OnControl(int32_t id) override;

private:
    QorTextureGreyPreview* preview_ = nullptr;
};

// Quadric: a predefined type sets the equation, whose x, z and (for the sphere) y terms follow the
// radii and the height. A radius or height of 0 leaves its term as it was.
class CQorEditModifierCtrQuadric : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrQuadric(QorModifier* object, QWidget* parent);

protected:
    bool OnControl(int32_t id) override;
    void AdjustRead(int32_t source) override;

private:
    void ApplyRadii();
};

class CQorEditModifierCtrSphereUniform : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrSphereUniform(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrTorusAlgebraic : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrTorusAlgebraic(QorModifier* object, QWidget* parent);
};
