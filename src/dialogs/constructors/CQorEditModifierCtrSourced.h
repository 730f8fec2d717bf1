#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

#include "core/QorString.h"
#include "scene/QorWorldNode.h"

#include <cstdint>
#include <utility>
#include <vector>

class QComboBox;
class QorModifierCtrSourced;

// One node input of a constructor's dialog: the list of the scene's nodes it is chosen from, the
// button that starts a pick in a view, the pick mode and prompt of that button, and the
// constructor's source record it sets (what a dialog with its own GetInputNode/SetInputNode makes
// of it). A list with a blank entry leads with " (none) ", which stands for no node.
struct QorCurveSourceInput {
    int32_t list;
    int32_t pick;
    int32_t pickMode;
    const char* prompt;
    int source;
    bool blank = false;
};

// The nodes a dialog's input lists offer: their kind, and whether by name rather than in the
// world's order.
struct QorSourceListing {
    int32_t kind = QorWorldNode::kKindCurves;
    bool byName = false;
};

// The base of the dialogs of the constructors that take other nodes (lathe, extrude, bevel,
// cookie-cutter, planar, lofts, birails, booleans, morphs). Each input's list holds the nodes of
// the listed kind in the world's order (or by name), filled by position, and follows the scene: it is filled again on every node added, deleted or
// changed and on every modifier change. The stack is evaluated by that only when one of this
// constructor's sources changed with the message (a pick, a source deleted or made again): a
// source curve's own edit already evaluates its dependants, and a view drag must not rebuild every
// open sweep on each step.
class CQorEditModifierCtrSourced : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrSourced(const QorParameterDialogTemplate& layout, std::vector<QorCurveSourceInput> inputs,
                               QorModifier* object, QWidget* parent, QorSourceListing listing = {});
    // A pick this dialog armed ends with it: the next click would feed another constructor.
    ~CQorEditModifierCtrSourced() override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;

    // Fills every list again, leaving out the node of leaveOut (a node being deleted); true when
    // a shown source changed.
    bool FillSourceList(int32_t leaveOut = -1);
    // The node id shown for the input, -1 for none.
    int32_t GetShownSource(size_t input) const { return shown_[input]; }
    // What the lists offer, node id and name in order (after the blank entry).
    const std::vector<std::pair<int32_t, QorString>>& GetListed() const { return entries_; }

    static constexpr const char* kBlankEntry = " (none) ";

protected:
    bool OnControl(int32_t id) override;
    QorModifierCtrSourced* GetConstructor() const { return constructor_; }
    // Enables the control of the id, when the dialog has it.
    void Enable(int32_t id, bool on) const;
    void Enable(const std::vector<int32_t>& ids, bool on) const;

    // The node an input shows and the change of it a choice makes; by default the constructor's
    // source record of the input's index.
    virtual int32_t GetInputNode(const QorCurveSourceInput& input) const;
    virtual void SetInputNode(const QorCurveSourceInput& input, int32_t id);
    // Fills what the dialog lists besides the inputs (a table of sources) on a scene change,
    // leaving out the node being deleted; true when a source shown there changed.
    virtual bool FillOwnLists(int32_t leaveOut) { return false; }
    // Runs after the dialog evaluated the stack on a scene change.
    virtual void AfterEvaluate() {}
    // The stack evaluated, then AfterEvaluate.
    void Evaluate();
    // The start of a pick of the input's mode in a view.
    void OnPickSource(size_t input);

private:
    void OnSourceSelected(size_t input);
    bool OwnsPendingPick() const;

    QorModifierCtrSourced* constructor_;
    std::vector<QorCurveSourceInput> inputs_;
    QorSourceListing listing_;
    std::vector<QComboBox*> lists_;
    std::vector<int32_t> shown_;
    // What the lists show: node id and name of each entry, in order.
    std::vector<std::pair<int32_t, QorString>> entries_;
    bool inMessage_ = false;
    bool armed_ = false;
};
