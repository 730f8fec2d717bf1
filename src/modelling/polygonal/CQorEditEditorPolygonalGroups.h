#pragma once

#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

class QComboBox;

// The Groups page of the polygonal editor ("Groups Parameters"): the material and the smooth/flat
// shading override of one of the 64 face groups, and the selection of a group's faces. It listens
// on the bus for the materials coming, going and changing, and fills its list again.
class CQorEditEditorPolygonalGroups : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    enum : int32_t { kGroup = 2639, kGroupSpinner = 2853, kMaterial = 1460, kShading = 2640, kSelectFaces = 2636 };

    CQorEditEditorPolygonalGroups(CQorEditEditorPolygonal& editor, QWidget* parent);
    ~CQorEditEditorPolygonalGroups() override;

    void Refresh(bool redraw) override;
    // " * Default * " (item data -1) first, then the shown materials by name; the group's entry chosen.
    void FillMaterialList();
    void OnSelectFaces();
    // The check's state: 0 flat, 1 smooth, 2 no override.
    void OnShading();
    void OnMaterial();

    int32_t GetGroup() const { return group_; }
    QComboBox* GetMaterialList() const { return materials_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;

private:
    int32_t group_ = 0;
    int32_t materialId_ = -1;
    QComboBox* materials_ = nullptr;
    bool joined_ = false;
};
