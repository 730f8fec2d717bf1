#pragma once

#include "dialogs/textures/CQorEditTextureDialog.h"

class QorNoise;
class QorTextureColorMap;
class QorTextureTurbulence;

// "2D Noise" and "3D Noise": the fields edit the definition's noise block, whose tracks take the
// dialog's control ids; the preview is drawn on "Preview" only, the 3D one as the slice w = 0.5.
class CQorEditTextureNoise : public CQorEditTextureDialog {
    Q_OBJECT
public:
    CQorEditTextureNoise(QorTextureDefinition* definition, QWidget* parent);

protected:
    CQorEditTextureNoise(const QorTextureDialogTemplate& layout, QorTextureDefinition* definition, QWidget* parent);
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void ReloadFromDefinition() override;

private:
    QorNoise* Noise() const;
};

class CQorEditTextureNoise3D : public CQorEditTextureNoise {
    Q_OBJECT
public:
    CQorEditTextureNoise3D(QorTextureDefinition* definition, QWidget* parent);
};

// " * Turbulence": another texture displaced by noise; drawn on "Preview" and after a source change.
class CQorEditTextureTurbulence : public CQorEditTextureDialog {
    Q_OBJECT
public:
    CQorEditTextureTurbulence(QorTextureDefinition* definition, QWidget* parent);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;

private:
    QorTextureTurbulence& Turbulence() const;
};

// " * Color Map": a source's brightness read along a colour-map texture; drawn after every change.
class CQorEditTextureColorMap : public CQorEditTextureDialog {
    Q_OBJECT
public:
    CQorEditTextureColorMap(QorTextureDefinition* definition, QWidget* parent);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;

private:
    QorTextureColorMap& ColorMap() const;
};
