#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>
#include <memory>

class CQorGliderControl;
class CQorImagePreview;
class CQorParameterEdit;
class CQorSortedComboBox;
class QButtonGroup;
class QPushButton;
class QorGlobal;
class QorHistoryRecord;
class QorStructEnviorment;

// The scene environment's window: background colour and texture, the atmosphere's index of
// refraction and medium, fog and ground fog. Its animatable values are bound to their tracks, so
// typing, gliders and keys work as on every panel. A commit writes only the value the user changed:
// the others may show values a word set since they were filled. Every committed edit, glider gesture, choice
// and key is one "Enviorment Change" step of the undo history.
class CQorEditEnviormentSetup : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Enviorment Setup";
    static constexpr const char* kClientName = "CQorEditEnviormentSetup";

    // The bound values in the window's order.
    enum Row : int32_t { kIor, kHalfDistance, kTranslucency, kFilter, kThreshold, kRatio, kRowCount };
    enum KeyGroup : int32_t { kKeyBackground, kKeyIor, kKeyFog, kKeyCount };

    // The engine outlives the window.
    explicit CQorEditEnviormentSetup(QorGlobal& global, QWidget* parent = nullptr);
    ~CQorEditEnviormentSetup() override;

    // Both lists anew from the resources, the record's choices selected.
    void FillCombos();
    // The lists' selections from the record's chosen ids.
    void ShowChoices();
    // Swatches and fields from the record's present values; a field being typed in keeps its text.
    void ShowValues();
    // Runs the colour picker on the background (false) or fog (true) colour.
    void ChooseColor(bool fog);
    // Keys the group's tracks at the current time.
    void Key(KeyGroup group);

    CQorParameterEdit* GetEdit(Row row) const { return edits_[static_cast<size_t>(row)]; }
    CQorGliderControl* GetGlider(Row row) const { return gliders_[static_cast<size_t>(row)]; }
    CQorSortedComboBox* GetTextureCombo() const { return texture_; }
    CQorSortedComboBox* GetMediaCombo() const { return media_; }
    QButtonGroup* GetAxisGroup() const { return axis_; }
    QPushButton* GetKeyButton(KeyGroup group) const { return keys_[static_cast<size_t>(group)]; }
    QPushButton* GetColorButton(bool fog) const { return fog ? fogButton_ : backgroundButton_; }
    CQorImagePreview* GetSwatch(bool fog) const { return fog ? fogSwatch_ : backgroundSwatch_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    // Enter: the window takes the focus, so that the field being typed in commits.
    void OnOK() override;
    void showEvent(QShowEvent* event) override;

private:
    QorStructEnviorment& Environment() const;
    // The fields and gliders to the record's tracks.
    void Bind();
    // Each commits its own row's track only.
    void OnEdit(Row row, int code);
    void OnGlider(Row row, int code);
    void OnAxis(int axis);
    void OnCombo(bool texture);
    // The snapshot of the record before an edit; pushed by Finish when the edit changed anything.
    QorHistoryRecord* Begin() const;
    void Finish(QorHistoryRecord* record);
    void SendAnimationUpdate();

    QorGlobal& global_;
    std::array<CQorParameterEdit*, kRowCount> edits_{};
    std::array<CQorGliderControl*, kRowCount> gliders_{};
    std::array<QPushButton*, kKeyCount> keys_{};
    CQorImagePreview* backgroundSwatch_;
    CQorImagePreview* fogSwatch_;
    QPushButton* backgroundButton_;
    QPushButton* fogButton_;
    CQorSortedComboBox* texture_;
    CQorSortedComboBox* media_;
    QButtonGroup* axis_;
    // The record of the glider gesture under way.
    QorHistoryRecord* gesture_ = nullptr;
    bool filling_ = false;
};
