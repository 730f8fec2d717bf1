#pragma once

#include "modelling/common/CQorEditSelectPage.h"

#include <cstdint>

class CQorEditEditorCurves;

// The curves editor's Select page: coordinate system, element mode and selection operation as
// pressed buttons, the whole-kind commands and the counts of the element mode on the current curve
// (of curves in curves mode). The modes are the editor's: the buttons ask it. The counts go out
// under the page's own name.
class CQorEditEditorCurvesSelect : public CQorEditSelectPage {
    Q_OBJECT
public:
    // Control ids beside the shared ones.
    enum : int32_t { kPoints = 1949, kKnots = 1981, kSpans = 1963, kCurves = 1964 };

    CQorEditEditorCurvesSelect(CQorEditEditorCurves& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    // The pressed looks and the group title from the editor's modes.
    void ShowModes();

    void OnCoordinateMode(int32_t mode) override;
    void OnSelectionMode(int32_t mode) override;
    void OnSelectionOperation(int32_t operation) override;
    void OnSelectCommand(int32_t command) override;

protected:
    // Nothing while the editor closes.
    void OnButton(int32_t id) override;

private:
    CQorEditEditorCurves& editor_;
};
