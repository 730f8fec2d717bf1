#pragma once

#include "raster/tools/QorEditorTool.h"

// Stands for the editors' own modes (select, move, rotate, scale and the rest): it changes nothing,
// so applying it gives back the shape the drag began with.
class QorEditorToolMultipurpose : public QorEditorTool {
public:
    QorString GetName() const override { return "Multipurpose"; }
    const char* GetDialogClass() const override { return "CQorEditEditorToolGeneric"; }
};
