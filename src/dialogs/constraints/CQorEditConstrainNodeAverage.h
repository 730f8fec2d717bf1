#pragma once

#include "dialogs/constraints/CQorEditConstrainSourced.h"

class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QorConstrainNodeAverage;

// The midpoint constraint's dialog: the weighted list of its source nodes, a list to add one more
// (a node already in the list may be added again), the weight of the selected row as a slider and
// a field, and the button that removes the selected row. The selected row lives in the constraint
// and stays selected across scene messages while its source exists. A slider gesture is one undo
// step, recorded at its press.
class CQorEditConstrainNodeAverage : public CQorEditConstrainSourced {
    Q_OBJECT
public:
    static constexpr QorConstrainSourceInput kSource{2846, 2847, 0x1103, "Pick a node you wish to add.", false};
    static constexpr int32_t kListId = 2845;
    static constexpr int32_t kRemoveId = 2849;
    static constexpr int32_t kSliderId = 2536;
    static constexpr int32_t kWeightId = 1007;
    // The text of a row whose node is gone.
    static constexpr const char* kMissing = "---";

    CQorEditConstrainNodeAverage(QorConstrain* constraint, QWidget* parent);

    QTableWidget* GetList() const { return list_; }
    QSlider* GetSlider() const { return slider_; }
    QLineEdit* GetWeightField() const { return weight_; }
    QPushButton* GetRemoveButton() const { return remove_; }

protected:
    void OnSourceChosen() override;
    bool FillLists(int32_t leaveOut) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildList();
    // The rows again from the constraint's sources; rows of the node of leaveOut show kMissing.
    bool FillList(int32_t leaveOut = -1);
    void ShowWeight();
    void OnListClick();
    void OnRemoveSource();
    void OnWeightEdit();
    void OnSliderPressed();
    void OnSliderValue(int position);
    bool HasSelectedSource() const;

    QorConstrainNodeAverage* average_;
    QTableWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
    QSlider* slider_ = nullptr;
    QLineEdit* weight_ = nullptr;
    double weightCopy_ = 0.0;
    bool filling_ = false;
};
