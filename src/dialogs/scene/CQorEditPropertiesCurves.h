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

    // A click stores the control's shown choice, whatever the record held: a click on the quality
    // already shown as chosen sets it too. "Don't Display (Hide)" or "Show Starting Point": the
    // display is rebuilt; a quality: the curves are built again at it.
    void SwitchClicked(bool hide);
    void QualityChosen(int32_t quality);

    QLineEdit* GetCurveCountEdit() const { return curveCount_; }
    QLineEdit* GetPointCountEdit() const { return pointCount_; }
    QButtonGroup* GetQualityGroup() const { return quality_; }
    CQorCheckButton* GetHideCheck() const { return hide_; }
    CQorCheckButton* GetStartCheck() const { return start_; }

protected:
    void ColorChanged() override { Redisplay(); }
    void ShowSettings() override;

private:
    QorNodePropertiesCurves* Curves() const;
    // The displayed curves rebuilt and the views redrawn.
    void Redisplay();

    QLineEdit* curveCount_;
    QLineEdit* pointCount_;
    QButtonGroup* quality_;
    CQorCheckButton* hide_;
    CQorCheckButton* start_;
};
