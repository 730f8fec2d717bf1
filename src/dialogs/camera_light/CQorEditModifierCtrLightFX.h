#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <QPointer>

#include <cstdint>
#include <vector>

class CQorImagePreview;
class QComboBox;
class QorLightFX;
class QorModifierCtrLight;
class QorWorldNode;

// The floating window of a light's glow, halo and lens flare: its controls bind to the light's
// effect tracks, a preview paints the effects of one light over black or a checker, and the
// effects are loaded from and saved to light-effect files. Every change of the effects is one
// "LightFX Change" undo step; a glider's gesture keeps the keyboard focus in the window.
//
// The light constructor holds the window (QorModifierCtrLight::OpenLightFXWindow) and deletes it
// when it goes; the window goes by itself through its close box, Escape, or when the light's node
// leaves the scene (deleted, or its creation undone), and tells the constructor so.
//
// The zoom list and the two preview switches are settings of the window, not of the light: they
// redraw the preview and record nothing.
class CQorEditModifierCtrLightFX : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    CQorEditModifierCtrLightFX(QorModifierCtrLight* light, QWidget* mainWindow);
    ~CQorEditModifierCtrLightFX() override;

    // The constructor is going, or no longer holds the window: nothing of it is touched again.
    void Forget();
    QorModifierCtrLight* GetConstructor() const { return constructor_; }
    // The light's effects the controls are bound to; null once forgotten.
    QorLightFX* GetEffects() const;

    // Swatches, type lists and fields from the effects, then the preview.
    void Refresh(bool redraw) override;
    void RenderPreview();

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override;

    // The window's control of the id; for a glider id the glider.
    QWidget* GetControl(int32_t id) const;
    CQorImagePreview* GetPreview() const { return preview_; }
    bool IsAutoUpdate() const { return autoUpdate_; }
    bool IsChecker() const { return checker_; }
    // How many times the preview was painted, for the tests that follow its redraws.
    int64_t GetRenderCount() const { return renders_; }

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    // Return: the focus goes to the window, which commits the field that had it.
    void OnOK() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Bind();
    void OnNotify(int id, int code);
    // Commits the control of the id alone; 0 when the caller set the value itself.
    void OnChange(int32_t source = 0);
    bool CanCommit() const;
    bool Exchange(bool save);
    void RecordUndo();
    void Evaluate();
    void FillSwatches();
    void ShowTypes();
    void ChangeColor(int32_t button);
    void SetKeys();
    void Load();
    void Save();
    void OnViewSetting();
    void PromptInvalid(int32_t id);
    bool IsLeaving(intptr_t deletedNode) const;
    // Binds the controls again when the light's effects are another object than the bound one.
    void FollowEffects();

    QorModifierCtrLight* constructor_;
    QorLightFX* bound_ = nullptr;
    CQorImagePreview* preview_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QComboBox* glowType_ = nullptr;
    QComboBox* haloType_ = nullptr;
    std::vector<QPointer<QObject>> controls_;
    std::vector<float> image_;
    bool autoUpdate_ = true;
    bool checker_ = false;
    bool undoRecorded_ = false;
    bool exchanging_ = false;
    bool committing_ = false;
    bool prompting_ = false;
    bool gliderHeld_ = false;
    bool closing_ = false;
    int64_t renders_ = 0;
};
