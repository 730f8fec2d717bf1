#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorCurves;
class QPushButton;

// The curves editor's Spans page: a new point in the middle of each selected span, or the current
// curve cut at them; enabled in spans mode only.
class CQorEditEditorCurvesSpans : public CQorEditDialog {
    Q_OBJECT
public:
    enum : int32_t { kInsertCenter = 1669, kSplitCurves = 1873 };

    CQorEditEditorCurvesSpans(CQorEditEditorCurves& editor, QWidget* parent);

    void Refresh(bool redraw) override;

private:
    CQorEditEditorCurves& editor_;
    QPushButton* insert_ = nullptr;
    QPushButton* split_ = nullptr;
};
