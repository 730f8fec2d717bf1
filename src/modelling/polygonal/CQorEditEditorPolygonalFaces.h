#pragma once

#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

#include <cstdint>

// The Faces page of the polygonal editor: the group of the selected faces, and delete, extract,
// flatten, flip and split of them. Its controls work in faces mode only.
class CQorEditEditorPolygonalFaces : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    enum : int32_t {
        kGroup = 2637,
        kGroupSpinner = 2854,
        kDelete = 2848,
        kExtract = 1002,
        kFlatten = 2849,
        kFlipNormals = 2850,
        kSplitFaces = 2851
    };

    CQorEditEditorPolygonalFaces(CQorEditEditorPolygonal& editor, QWidget* parent);

    // Enables the controls by the selection kind and shows the first selected face's group.
    void Refresh(bool redraw) override;
    CQorNumericEdit* GetGroupField() const { return field_; }
    CQorSpinnerControl* GetGroupSpinner() const { return spinner_; }
    int32_t GetGroup() const { return group_; }

    // The handlers, also the bus's entry points.
    void OnGroup();
    void OnDelete();
    void OnExtract();
    void OnFlatten();
    void OnFlipNormals();
    void OnSplitFaces();

private:
    int32_t group_ = 0;
    CQorNumericEdit* field_ = nullptr;
    CQorSpinnerControl* spinner_ = nullptr;
};
