#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class CQorEditEditorCurves;
class CQorPushButton;
class QGroupBox;
class QLineEdit;

// The curves editor's Select page: coordinate system, element mode and selection operation as
// pressed buttons, the whole-kind commands and the counts of the element mode on the current curve
// (of curves in curves mode). The counts go out under the page's own name.
class CQorEditEditorCurvesSelect : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    enum : int32_t {
        kLocal = 1919,
        kWorld = 1466,
        kPoints = 1949,
        kKnots = 1981,
        kSpans = 1963,
        kCurves = 1964,
        kSelectedGroup = 1902,
        kSelectedCount = 1903,
        kTotalCount = 1904,
        kSet = 1932,
        kAdd = 1464,
        kRemove = 1449,
        kToggle = 1465,
        kAll = 1676,
        kNone = 1677,
        kInvert = 1664,
    };

    CQorEditEditorCurvesSelect(CQorEditEditorCurves& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    // The pressed looks and the group title from the editor's modes.
    void ShowModes();

    CQorPushButton* GetButton(int32_t id) const;
    QString GetSelectedCaption() const;
    int32_t GetSelectedCount() const { return selected_; }
    int32_t GetTotalCount() const { return total_; }

    int OnMessage(int32_t, int32_t, intptr_t) override { return 0; }
    QorString GetClientName() const override { return "CQorEditEditorCurvesSelect"; }

private:
    CQorPushButton* AddButton(int32_t id, const char* caption);
    void OnButton(int32_t id);

    CQorEditEditorCurves& editor_;
    std::array<CQorPushButton*, 13> buttons_{};
    std::array<int32_t, 13> ids_{};
    int32_t buttonCount_ = 0;
    QGroupBox* selectedGroup_ = nullptr;
    QLineEdit* selectedField_ = nullptr;
    QLineEdit* totalField_ = nullptr;
    int32_t selected_ = 0;
    int32_t total_ = 0;
};
