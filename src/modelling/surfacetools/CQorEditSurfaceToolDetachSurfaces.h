#pragma once

#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"

class QLineEdit;
class QorSurfaceToolDetachSurfaces;

// "Detach Surfaces": the selected surfaces go into a new node under the name the page keeps in
// its tool.
class CQorEditSurfaceToolDetachSurfaces : public CQorEditSurfaceToolPage {
    Q_OBJECT
public:
    CQorEditSurfaceToolDetachSurfaces(QorSurfaceToolDetachSurfaces& tool, CQorEditSurfaceTools* panel, QWidget* parent);

    void CommitPending() override;
    QLineEdit* GetNameEdit() const { return name_; }

protected:
    void Fill() override;

private:
    QorSurfaceToolDetachSurfaces& Tool() const;
    void StoreName();

    QLineEdit* name_ = nullptr;
};
