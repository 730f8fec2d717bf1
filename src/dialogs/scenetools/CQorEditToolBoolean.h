#pragma once

#include "dialogs/scenetools/CQorEditToolDialog.h"

#include <array>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QorToolBoolean;

// A boolean of two objects previewed as a new node: each change builds it again. The operations
// that keep one surface leave nothing to join, so they switch the joins off; the threshold is only
// taken over, and "Rebuild Surface(s)" builds with it.
class CQorEditToolBoolean : public CQorEditToolDialog {
    Q_OBJECT
public:
    static constexpr const char* kSenderName = "CQorEditToolBoolean";
    static constexpr int32_t kListAId = 2973;
    static constexpr int32_t kListBId = 2983;
    static constexpr int32_t kRebuildId = 2998;
    // The operations from this one on produce one surface.
    static constexpr int32_t kFirstSingleSurface = 4;

    explicit CQorEditToolBoolean(QorToolBoolean& tool, QWidget* parent = nullptr);

protected:
    void PrepareCompute() override;
    void ShowOwnValues() override;
    // Only the views: the boolean moves no node.
    void Broadcast() override;

private:
    // Both lists hold the same nodes; each chooses its operand at once.
    QComboBox* OperandList(int32_t id, int32_t operandId);
    void OnOperation(int operation);
    void OnRebuild();

    QorToolBoolean& boolean_;
    QComboBox* listA_ = nullptr;
    QComboBox* listB_ = nullptr;
    QButtonGroup* joining_ = nullptr;
    QButtonGroup* display_ = nullptr;
    int32_t displayChoice_ = 0;
    // Vertices and triangles of A, B and the result.
    std::array<QLineEdit*, 6> counts_{};
};
