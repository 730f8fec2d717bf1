#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorPolygonal;
class CQorPushButton;

// The Edges page of the polygonal editor: deletes the selected edges with their ends, or cuts the
// surface along a closed loop of them. Its buttons work in edges mode only.
class CQorEditEditorPolygonalEdges : public CQorEditDialog {
    Q_OBJECT
public:
    enum : int32_t { kDelete = 1002, kLoopCut = 2847 };

    CQorEditEditorPolygonalEdges(CQorEditEditorPolygonal& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    CQorPushButton* GetButton(int32_t id) const;

    // The button handlers, also the bus's entry points.
    void OnDelete();
    void OnLoopCut();

protected:
    void OnOK() override;

private:
    CQorEditEditorPolygonal& editor_;
    CQorPushButton* delete_ = nullptr;
    CQorPushButton* loopCut_ = nullptr;
};
