#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

#include "core/QorString.h"

#include <cstdint>
#include <utility>
#include <vector>

class QComboBox;
class QorModifierCtrSourced;

// One curve input of a curve-based constructor's dialog: the list of the scene's Curves nodes it
// is chosen from, the button that starts a pick in a view, the pick mode and prompt of that
// button, and the constructor's source record it sets.
struct QorCurveSourceInput {
    int32_t list;
    int32_t pick;
    int32_t pickMode;
    const char* prompt;
    int source;
};

// The base of the dialogs of the constructors that sweep Curves nodes (lathe, extrude, bevel,
// cookie-cutter). Each input's list holds the Curves nodes of the scene in the world's order,
// filled by position, and follows the scene: it is filled again on every node added, deleted or
// changed and on every modifier change. The stack is evaluated by that only when one of this
// constructor's sources changed with the message (a pick, a source deleted or made again): a
// source curve's own edit already evaluates its dependants, and a view drag must not rebuild every
// open sweep on each step.
class CQorEditModifierCtrSourced : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrSourced(const QorParameterDialogTemplate& layout, std::vector<QorCurveSourceInput> inputs,
                               QorModifier* object, QWidget* parent);
    // A pick this dialog armed ends with it: the next click would feed another constructor.
    ~CQorEditModifierCtrSourced() override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;

    // Fills every list again, leaving out the node of leaveOut (a node being deleted); true when
    // a shown source changed.
    bool FillSourceList(int32_t leaveOut = -1);
    // The node id shown for the input, -1 for none.
    int32_t GetShownSource(size_t input) const { return shown_[input]; }

protected:
    bool OnControl(int32_t id) override;
    QorModifierCtrSourced* GetConstructor() const { return constructor_; }
    // Enables the control of the id, when the dialog has it.
    void Enable(int32_t id, bool on) const;
    void Enable(const std::vector<int32_t>& ids, bool on) const;

private:
    void OnSourceSelected(size_t input);
    void OnPickSource(size_t input);
    bool OwnsPendingPick() const;
    void Evaluate();

    QorModifierCtrSourced* constructor_;
    std::vector<QorCurveSourceInput> inputs_;
    std::vector<QComboBox*> lists_;
    std::vector<int32_t> shown_;
    // What the lists show: node id and name of each entry, in order.
    std::vector<std::pair<int32_t, QorString>> entries_;
    bool inMessage_ = false;
    bool armed_ = false;
};
