#pragma once

#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QorStructPreferences;

// The "General" page: the general preferences record, live. The undo depth reaches the history
// manager only when a value is committed (a field left, a spinner released or reset, a check box,
// the dialog's end), never at each spinner step, since a lower depth deletes undo records.
class CQorEditPreferencesGeneral : public CQorEditPreferencesPage {
    Q_OBJECT
public:
    static constexpr int kRowCount = 7;
    static constexpr int kCheckCount = 5;

    explicit CQorEditPreferencesGeneral(const QorPreferencesContext& context, QWidget* parent = nullptr);

    void End() override;

    // Rows in the order of QorPreferenceRows::kGeneral.
    CQorNumericEdit* GetEdit(int row) const { return rows_.at(row).edit; }
    CQorSpinnerControl* GetSpinner(int row) const { return rows_.at(row).spinner; }
    // Tool tips, left button, anti-aliasing, light and camera objects, helper transparency.
    QCheckBox* GetCheck(int index) const { return checks_.at(index); }

private:
    void ReadChecks();
    void FillControls();
    // The record's values that others keep a copy of: the undo depth and the JPEG quality.
    void Commit();

    QorStructPreferences& record_;
    std::array<NumberRow, kRowCount> rows_{};
    std::array<QCheckBox*, kCheckCount> checks_{};
};
