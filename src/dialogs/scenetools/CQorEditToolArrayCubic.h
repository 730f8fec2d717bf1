#pragma once

#include "dialogs/scenetools/CQorEditToolDialog.h"

#include <array>

class QAbstractButton;
class QLineEdit;
class QorToolArrayCubic;

// Copies of the selected node on a grid of up to three dimensions. Each dimension's translation,
// rotation and scale is typed either as the step between neighbours (incremental) or as the whole
// span (total); the apply step derives the other form from the count, so both always agree.
class CQorEditToolArrayCubic : public CQorEditToolDialog {
    Q_OBJECT
public:
    static constexpr const char* kSenderName = "CQorEditToolArrayCubic";
    static constexpr int32_t kTotalCountId = 2858;

    explicit CQorEditToolArrayCubic(QorToolArrayCubic& tool, QWidget* parent = nullptr);

    // The scale over n steps of the increment, and the increment that gives the total over n steps,
    // in percent.
    static double ScaleTotal(double increment, int32_t n);
    static double ScaleIncrement(double total, int32_t n);

protected:
    void PrepareCompute() override;
    void ComputeTool() override;
    void ShowOwnValues() override;

private:
    // One column of a dimension's group: translation, rotation or scale.
    struct Column {
        int32_t* mode = nullptr;
        QAbstractButton* incremental = nullptr;
        QAbstractButton* total = nullptr;
        std::array<FieldPair, 3> steps{};
        std::array<FieldPair, 3> totals{};
    };
    // Clicking "Incremental" or "Total": the fields of that form become the typed ones. The next apply
    // converts.
    void SetMode(Column& column, int32_t mode);
    void ShowMode(const Column& column);

    QorToolArrayCubic& cubic_;
    std::array<Column, 9> columns_;
    // The counts the array was last built with: what the fields go back to when the user declines
    // a larger array.
    std::array<int32_t, 3> builtCount_{};
    QLineEdit* totalCount_ = nullptr;
    // Bound to the hidden edit that serves nothing.
    double unused_ = 0.0;
};
