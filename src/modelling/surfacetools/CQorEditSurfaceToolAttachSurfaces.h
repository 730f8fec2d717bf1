#pragma once

#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"

class CQorNumericEdit;
class QCheckBox;
class QRadioButton;
class QorSurfaceToolAttachSurfacesNURBS;
class QorSurfaceToolAttachSurfacesPoly;

// "Attach Surface(s)" of NURBS surfaces: whether coinciding control points are joined and within
// which radius; both are the tool's options, stored at once.
class CQorEditSurfaceToolAttachSurfacesNURBS : public CQorEditSurfaceToolPage {
    Q_OBJECT
public:
    CQorEditSurfaceToolAttachSurfacesNURBS(QorSurfaceToolAttachSurfacesNURBS& tool, CQorEditSurfaceTools* panel,
                                           QWidget* parent);

    void CommitPending() override;
    QCheckBox* GetJoinBox() const { return join_; }
    CQorNumericEdit* GetRadiusField() const { return radius_; }

protected:
    void Fill() override;

private:
    QorSurfaceToolAttachSurfacesNURBS& Tool() const;
    void Store();
    void Scale(double factor);

    QCheckBox* join_ = nullptr;
    CQorNumericEdit* radius_ = nullptr;
    double shownRadius_ = 0.0;
};

// "Attach Surface(s)" of polygonal surfaces: what becomes of the vertices along the seams.
class CQorEditSurfaceToolAttachSurfacesPoly : public CQorEditSurfaceToolPage {
    Q_OBJECT
public:
    static constexpr int kMethodCount = 3;

    CQorEditSurfaceToolAttachSurfacesPoly(QorSurfaceToolAttachSurfacesPoly& tool, CQorEditSurfaceTools* panel,
                                          QWidget* parent);

    QRadioButton* GetMethodButton(int method) const { return methods_[method]; }

protected:
    void Fill() override;

private:
    QorSurfaceToolAttachSurfacesPoly& Tool() const;

    QRadioButton* methods_[kMethodCount] = {};
};
