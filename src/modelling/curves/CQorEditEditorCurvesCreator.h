#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class CQorEditEditorCurves;
class QComboBox;
class QFrame;
class QorCurveConstructorDescriptor;
class QorCurvesCtr;

// The curves editor's Curve Creator page: the registered curve constructors by name, the chosen
// one's settings panel, and "Create", which adds the curves it builds. Choosing another
// constructor replaces both the constructor and its panel.
class CQorEditEditorCurvesCreator : public CQorEditDialog {
    Q_OBJECT
public:
    enum : int32_t { kList = 1460, kCreate = 2068, kFrame = 2067 };
    // The panel's inset in the frame, in pixels on each side.
    static constexpr int32_t kPanelInset = 4;

    CQorEditEditorCurvesCreator(CQorEditEditorCurves& editor, QWidget* parent);
    ~CQorEditEditorCurvesCreator() override;

    QComboBox* GetList() const { return list_; }
    QorCurvesCtr* GetConstructor() const { return constructor_.get(); }
    QWidget* GetPanel() const { return panel_; }
    void Choose(int32_t row);
    void Create();

private:
    void DropConstructor();

    CQorEditEditorCurves& editor_;
    QComboBox* list_ = nullptr;
    QFrame* frame_ = nullptr;
    std::vector<const QorCurveConstructorDescriptor*> descriptors_;
    std::unique_ptr<QorCurvesCtr> constructor_;
    QWidget* panel_ = nullptr;
};
