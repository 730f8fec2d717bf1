#pragma once

#include "modelling/surfacetools/CQorEditSurfaceToolPage.h"

class CQorPushButton;
class QComboBox;
class QLineEdit;
class QorSurfaceToolUVWMapping;

// "UVW Mapping" of the one selected record: its mapping panel and UV editor, copies between its
// mapping channels, and the channel the views show. What writes into the node's Object is offered
// on an editable node only.
class CQorEditSurfaceToolUVWMapping : public CQorEditSurfaceToolPage {
    Q_OBJECT
public:
    CQorEditSurfaceToolUVWMapping(QorSurfaceToolUVWMapping& tool, CQorEditSurfaceTools* panel, QWidget* parent);

    QComboBox* GetSourceList() const { return source_; }
    QComboBox* GetTargetList() const { return target_; }
    QLineEdit* GetChannelField() const { return channel_; }

protected:
    void Fill() override;

private:
    QorSurfaceToolUVWMapping& Tool() const;
    void Copy(bool toTarget);
    void StepChannel(int32_t step);

    CQorPushButton* edit_ = nullptr;
    CQorPushButton* copyRight_ = nullptr;
    CQorPushButton* copyLeft_ = nullptr;
    QComboBox* source_ = nullptr;
    QComboBox* target_ = nullptr;
    QLineEdit* channel_ = nullptr;
};
