#pragma once

#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

// The Subdivision page of the polygonal editor ("Subdivision Surfaces"): the steps, weight and
// switches of the subdivision preview, and "Subdivide", which makes the preview the edited
// surface. Its values live in the editor; the tool bar can raise the steps to 6, which the page
// shows as they are.
class CQorEditEditorPolygonalSubdivision : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    enum : int32_t {
        kIterations = 1936,
        kIterationsSpinner = 2856,
        kWeight = 1937,
        kWeightSpinner = 2855,
        kUseFacesEdges = 2154,
        kFreezeContour = 2153,
        kHideSource = 1939,
        kSelectedFaces = 1714,
        kSubdivide = 1670
    };

    CQorEditEditorPolygonalSubdivision(CQorEditEditorPolygonal& editor, QWidget* parent);

    // Tells the tool bar the steps and the switches, then shows the values.
    void Refresh(bool redraw) override;
    void ShowValues();
    void OnSubdivide();

private:
    void OnChange();
};
