#pragma once

#include "modelling/common/CQorEditSelectPage.h"

#include <cstdint>

class CQorEditEditorPolygonal;
class QLineEdit;

// The Select page of the polygonal editor: coordinate mode, element kind and selection operation
// as pressed buttons, the whole-kind commands and the counts of the current kind. Every mode it
// shows is told to the modelling tool bar through the editor; the counts go out under the page's
// own name.
class CQorEditEditorPolygonalSelect : public CQorEditSelectPage {
    Q_OBJECT
public:
    // Control ids beside the shared ones.
    enum : int32_t { kVertices = 1949, kEdges = 1901, kTriangles = 1463, kFaces = 1467, kItem = 2995 };

    CQorEditEditorPolygonalSelect(CQorEditEditorPolygonal& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    void ShowCoordinateMode() override;
    void ShowSelectionMode() override;
    void ShowSelectionOperation() override;

    void OnSelectCommand(int32_t command) override;

    int32_t GetCurrentItem() const { return item_; }

private:
    void ShowValues();

    CQorEditEditorPolygonal& editor_;
    QLineEdit* itemField_ = nullptr;
    int32_t item_ = -1;
};
