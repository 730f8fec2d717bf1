#pragma once

#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include <array>

class CQorPushButton;
class QCheckBox;
class QorStructGrid;

// The "Grids" page: the view grid and the animation editor's grid, live. With "Uniform Grid" set the
// animation grid's vertical values follow the horizontal ones at the next edit or spinner change,
// and their controls are disabled.
class CQorEditPreferencesGrid : public CQorEditPreferencesPage {
    Q_OBJECT
public:
    static constexpr int kViewRowCount = 6;
    static constexpr int kAnimationRowCount = 7;
    static constexpr const char* kSenderName = "CQorEditPreferencesGrid";

    explicit CQorEditPreferencesGrid(const QorPreferencesContext& context, QWidget* parent = nullptr);

    // Rows in the order of QorPreferenceRows::kViewGrid and kAnimationGrid.
    CQorNumericEdit* GetViewEdit(int row) const { return viewRows_.at(row).edit; }
    CQorSpinnerControl* GetViewSpinner(int row) const { return viewRows_.at(row).spinner; }
    CQorNumericEdit* GetAnimationEdit(int row) const { return animationRows_.at(row).edit; }
    CQorSpinnerControl* GetAnimationSpinner(int row) const { return animationRows_.at(row).spinner; }
    QCheckBox* GetUniform() const { return uniform_; }
    CQorPushButton* GetApply() const { return apply_; }

private:
    void OnValueChanged();
    void OnUniform();
    void FillControls();
    void EnableVertical();

    QorStructGrid& view_;
    QorStructGrid& animation_;
    std::array<NumberRow, kViewRowCount> viewRows_{};
    std::array<NumberRow, kAnimationRowCount> animationRows_{};
    QCheckBox* uniform_ = nullptr;
    CQorPushButton* apply_ = nullptr;
};
