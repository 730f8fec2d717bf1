#pragma once

#include "dialogs/textures/CQorEditTextureDialog.h"

class QorTextureChecker;
class QorTextureRamp;
class QorTextureTile;

// "2D Checker": four fields, each a colour or another texture; a cancellable preview; the width
// gliders commit on release.
class CQorEditTextureChecker : public CQorEditTextureDialog {
    Q_OBJECT
public:
    static constexpr int32_t kFields = 4;
    CQorEditTextureChecker(QorTextureDefinition* definition, QWidget* parent);

protected:
    CQorEditTextureChecker(const QorTextureDialogTemplate& layout, int32_t fields, QorTextureDefinition* definition,
                           QWidget* parent);
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void ApplyEnabling() override;
    void RefreshSwatches() override;

private:
    QorTextureChecker& Checker() const;
    void OnFieldModeChange(int32_t field, int32_t mode);
    void OnFieldTextureChange(int32_t field);

    int32_t fields_;
};

// "3D Checker": the eight fields of the cube; its gliders commit on every step and its preview,
// the slice w = 0, is drawn after every change.
class CQorEditTextureChecker3D : public CQorEditTextureChecker {
    Q_OBJECT
public:
    static constexpr int32_t kFields = 8;
    CQorEditTextureChecker3D(QorTextureDefinition* definition, QWidget* parent);
};

// "2D Ramp": six keys with colours, positions and switches; the first and last are pinned.
class CQorEditTextureRamp : public CQorEditTextureDialog {
    Q_OBJECT
public:
    CQorEditTextureRamp(QorTextureDefinition* definition, QWidget* parent);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void ApplyEnabling() override;
    void RefreshSwatches() override;

private:
    QorTextureRamp& Ramp() const;
};

// " * Tile": another texture scaled, offset, wrapped and flipped; a cancellable preview; the
// gliders commit on release and mark the thumbnail.
class CQorEditTextureTile : public CQorEditTextureDialog {
    Q_OBJECT
public:
    CQorEditTextureTile(QorTextureDefinition* definition, QWidget* parent);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;

private:
    QorTextureTile& Tile() const;
    void OnWrapChange(int32_t axis, int32_t mode);
};

class QTreeWidget;
class QorTextureWave;
class QorTextureWaves;

// "2D Waves": the global smoothness and time, and a list of waves of which one may be current;
// the current wave's fields, lists and gliders edit it. A click on the preview places the blue
// cross, and the current wave's origin with it.
class CQorEditTextureWaves : public CQorEditTextureDialog {
    Q_OBJECT
public:
    CQorEditTextureWaves(QorTextureDefinition* definition, QWidget* parent);

    // The current wave's index in the definition's list; -1 for none.
    int32_t GetCurrentWave() const { return current_; }
    QTreeWidget* GetWaveList() const { return list_; }
    double GetXPosition() const { return x_; }
    double GetYPosition() const { return y_; }
    // The ten cell texts of a wave's row.
    static QStringList RowTexts(const QorTextureWave& wave);

protected:
    void ExchangeOwn(QorControlExchange& exchange) override;
    bool OnControl(int32_t id) override;
    void AdjustRead(int32_t source) override;
    void ReloadFromDefinition() override;
    void DrawOver(CQorImagePreview& preview) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QorTextureWaves& Waves() const;
    QorTextureWave* Current() const;
    void SelectWave(int32_t index);
    void RefreshRow(int32_t index);
    void FillList();
    void OnWaveListClick();
    void OnPreviewClick(const QPointF& at);

    QTreeWidget* list_ = nullptr;
    int32_t current_ = -1;
    // The wave whose table the controls are bound to.
    QorTextureWave* bound_ = nullptr;
    double x_ = 0.5;
    double y_ = 0.5;
};
