#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorCurves;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

// The curves editor's Curves page: parametrization, knot vector type and degree of the current
// curve (given to every selected curve), Delete, Reverse Order, Flatten, the conversions between
// control points and knots, and attaching another curve's end. The curve's values go out to the
// tool bar under the page's own name.
class CQorEditEditorCurvesCurves : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    enum : int32_t {
        kUniform = 2155,
        kChordLength = 2156,
        kCentripetal = 2157,
        kOpen = 1955,
        kClamped = 1956,
        kClosed = 1982,
        kDegree = 1974,
        kDegreeDown = 1666,
        kDegreeUp = 1667,
        kDelete = 1668,
        kReverse = 1972,
        kFlatten = 1665,
        kToKnots = 1879,
        kToPoints = 1882,
        kBridge = 1714,
        kAttach = 1874,
    };

    CQorEditEditorCurvesCurves(CQorEditEditorCurves& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    int32_t GetDegree() const { return degree_; }
    int32_t GetParametrization() const { return parametrization_; }
    int32_t GetKnotType() const { return knotType_; }
    QCheckBox* GetBridgeBox() const { return bridge_; }

    int OnMessage(int32_t, int32_t, intptr_t) override { return 0; }
    QorString GetClientName() const override { return "CQorEditEditorCurvesCurves"; }

private:
    CQorEditEditorCurves& editor_;
    QButtonGroup* parametrizations_ = nullptr;
    QButtonGroup* knotTypes_ = nullptr;
    QLineEdit* degreeField_ = nullptr;
    QCheckBox* bridge_ = nullptr;
    int32_t degree_ = 1;
    int32_t parametrization_ = 0;
    int32_t knotType_ = 1;
};
