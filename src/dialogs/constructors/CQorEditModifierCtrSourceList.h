#pragma once

#include "dialogs/constructors/CQorEditModifierCtrSourced.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

class QorCurveSource;
class QorModifierCtrSourceList;

// The controls of a dialog's source table: the table, the list of the current source's node
// (input kCurrent), the list that adds a source (input kAdd, led by " (none) "), the "Remove"
// button and the controls that act on the current source.
struct QorSourceTableControls {
    int32_t table;
    int32_t remove;
    std::vector<int32_t> current;
};

// The base of the dialogs of the constructors with a list of sources (lofts, birails, morphs):
// the table of the sources, one row each, of which one may be current. The current source is the
// constructor's (its selected index), read on every exchange, so that a rebuilt dialog or an undo
// shows the same row current. A click in the table changes it without an undo record or an
// evaluation; choosing a node in the add list appends a source and makes it current, "Remove"
// drops the current one: each one undo step. The table follows the scene with the input lists;
// the stack is evaluated by a scene change only when a source the table shows changed with it.
class CQorEditModifierCtrSourceList : public CQorEditModifierCtrSourced {
    Q_OBJECT
public:
    // The input roles besides a fixed record's index (0, 1).
    static constexpr int kCurrent = -1;
    static constexpr int kAdd = -2;

    CQorEditModifierCtrSourceList(const QorParameterDialogTemplate& layout, std::vector<QorCurveSourceInput> inputs,
                                  QorSourceTableControls table, QorModifier* object, QWidget* parent,
                                  QorSourceListing listing = {});

    // The current source's index, -1 for none.
    int GetCurrent() const;
    QorCurveSource* GetCurrentSource() const;

protected:
    QorModifierCtrSourceList* GetList() const { return list_; }
    // Fills the lists and the table: the end of the construction of a dialog that gives the rows.
    void Start();
    // The texts of the row of a source whose node has the name.
    virtual QStringList RowTexts(int index, const QorCurveSource& source, const QString& name) const = 0;
    // Appends a source for the node; the morph objects constructor makes its surfaces with it.
    virtual void AddSourceNode(int32_t id);

    // Fills the table from the constructor, leaving out the node being deleted; true when a
    // source's node shown changed.
    bool FillTable(int32_t leaveOut = -1);
    // Sets the texts of one row without filling the table again.
    void SetRowTexts(int index);

    int32_t GetInputNode(const QorCurveSourceInput& input) const override;
    void SetInputNode(const QorCurveSourceInput& input, int32_t id) override;
    bool FillOwnLists(int32_t leaveOut) override;
    bool OnControl(int32_t id) override;
    void OnTableClick(int32_t id, int row) override;
    void AfterCommit(int32_t source) override;
    void ApplyEnabling() override;

private:
    void OnAdd(int32_t id);
    void OnRemove();
    QString NodeName(int32_t id, int32_t leaveOut) const;

    QorModifierCtrSourceList* list_;
    QorSourceTableControls controls_;
    int32_t addList_ = 0;
    // The node id of each row as last shown.
    std::vector<int32_t> shownRows_;
};
