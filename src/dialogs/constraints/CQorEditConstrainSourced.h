#pragma once

#include "dialogs/constraints/QorConstrainSourceNodes.h"
#include "dialogs/framework/CQorEditParameterDialog.h"

#include <cstdint>
#include <utility>
#include <vector>

class QComboBox;
class QorConstrain;

// The source row of a constraint dialog: the list of nodes, the "Pick..." button, the pick mode
// and prompt the button arms, and whether only Curves nodes qualify.
struct QorConstrainSourceInput {
    int32_t list;
    int32_t pick;
    int32_t pickMode;
    const char* prompt;
    bool curvesOnly;
};

// The base of the constraint dialogs with a source: a list of the nodes the constraint may follow
// and a button that starts a pick in a view. The dialog follows the scene: a node added, deleted or
// changed and a constraint change fill its lists again, and never record anything. Only two
// messages go further: after a pick the constraint's own record is in place and its undo flag
// disarmed, so the dialog re-arms it, evaluates the node and shows the new source; a deleted
// source evaluates the node once the deletion is delivered. Anything else (a drag of some node
// in a view, a neighbour's change) costs the refill only: moves of a source already update their
// dependants.
class CQorEditConstrainSourced : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditConstrainSourced(const QorParameterDialogTemplate& layout, const QorConstrainSourceInput& input,
                             QorConstrain* constraint, QWidget* parent);
    // A pick this dialog armed ends with it: the next click would feed another constraint.
    ~CQorEditConstrainSourced() override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;

    QComboBox* GetSourceList() const { return list_; }
    const QorConstrainSourceInput& GetInput() const { return input_; }

protected:
    bool OnControl(int32_t id) override;
    // An entry of the source list was chosen.
    virtual void OnSourceChosen() = 0;
    // Fills the lists again without the node of leaveOut (-1: none); true when a source the
    // constraint uses was left out or changed.
    virtual bool FillLists(int32_t leaveOut) = 0;
    // Fills the source list with the nodes the constraint may take, after a " (none) " entry when
    // withNone is set, and selects the entry of selectedId (none when it is not listed). The list
    // is rebuilt only when its nodes changed. True when selectedId is listed.
    bool FillSourceList(int32_t leaveOut, bool withNone, int32_t selectedId);
    // The node id of the chosen entry, -1 for none.
    int32_t GetChosenSource() const;
    // The node's transformation evaluated again and the views told, outside any commit.
    void EvaluateAndUpdate();

private:
    void OnPick();
    bool OwnsPendingPick() const;

    QorConstrainSourceInput input_;
    QComboBox* list_ = nullptr;
    // What the list shows, after " (none) " when listHasNone_.
    QorConstrainSourceNodes nodes_;
    bool listHasNone_ = false;
    bool listFilled_ = false;
    bool inMessage_ = false;
    bool armed_ = false;
};
