#pragma once

#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

class QButtonGroup;

// The Mirror page of the polygonal editor ("Mirror Surfaces"): the preview of the edited surface
// mirrored across a coordinate plane, the plane, the threshold within which vertices on the plane
// are shared, and "Mirror", which makes the mirror real. Its values live in the editor.
class CQorEditEditorPolygonalMirror : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    enum : int32_t {
        kPreview = 1714,
        kAxisX = 1490,
        kAxisY = 1491,
        kAxisZ = 1492,
        kThreshold = 1006,
        kThresholdSpinner = 2843,
        kMirror = 2840
    };

    CQorEditEditorPolygonalMirror(CQorEditEditorPolygonal& editor, QWidget* parent);

    // Tells the tool bar the preview switch and the axis, then shows the values.
    void Refresh(bool redraw) override;
    // The controls show the editor's values.
    void ShowValues();
    void OnMirror();

private:
    // A switch, an axis or the threshold changed: the editor rebuilds its mirror image.
    void OnChange();

    QButtonGroup* axes_ = nullptr;
};
