#pragma once

#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"

class QorSurfaceToolDeleteSurfaces;

// "Delete Surfaces": one button that removes the selected surfaces from the editable node.
class CQorEditSurfaceToolDeleteSurfaces : public CQorEditSurfaceToolPage {
    Q_OBJECT
public:
    CQorEditSurfaceToolDeleteSurfaces(QorSurfaceToolDeleteSurfaces& tool, CQorEditSurfaceTools* panel, QWidget* parent);

protected:
    void Fill() override {}
};
