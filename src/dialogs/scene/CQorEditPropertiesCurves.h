#pragma once

#include "dialogs/scene/CQorEditProperties.h"

#include <cstdint>

class CQorCheckButton;
class QButtonGroup;
class QorNodePropertiesCurves;

// The properties window of a curves node: the counts of its curves as they were when it opened,
// and how the views draw them.
class CQorEditPropertiesCurves : public CQorEditProperties {
    Q_OBJECT

public:
    static constexpr const char* kClientName = "CQorEditPropertiesCurves";

    CQorEditPropertiesCurves(QorGlobal& global, QorWorldNode* node, QorNodePropertiesCurves* record,
                             QWidget* parent = nullptr);

    // "Don't Display (Hide)" or "Show Starting Point" clicked: the display is rebuilt.
    void DisplayChanged();
    // A quality chosen: the curves are built again at it.
    void QualityChosen();

    QLineEdit* GetCurveCountEdit() const { return curveCount_; }
    QLineEdit* GetPointCountEdit() const { return pointCount_; }
    QButtonGroup* GetQualityGroup() const { return quality_; }
    CQorCheckButton* GetHideCheck() const { return hide_; }
    CQorCheckButton* GetStartCheck() const { return start_; }

protected:
    void ColorChanged() override { DisplayChanged(); }

private:
    QorNodePropertiesCurves* Curves() const;
    void ReadControls();

    QLineEdit* curveCount_;
    QLineEdit* pointCount_;
    QButtonGroup* quality_;
    CQorCheckButton* hide_;
    CQorCheckButton* start_;
    // What the controls showed when last filled or read.
    int shownQuality_ = -1;
    bool shownHide_ = false;
    bool shownStart_ = false;
};
