#pragma once

#include "core/QorMessageClient.h"
#include "dialogs/framework/QorParameterDialogTemplate.h"
#include "ui/controls/CQorEditDialogScrollable.h"

#include <QPointer>

#include <cstdint>
#include <utility>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QorAnimatable;
class QorConstrain;
class QorModifier;

// The parameter dialog of a modifier or constructor of a node's stack, built from its template:
// every edit field, check box and glider is bound to the object's parameter table, and every
// gesture commits one undo step: the object's undo record, the read of the one control the user
// changed (the others may show values a word set since they were filled) and the exchange back,
// the stack evaluated again and one view update from the dialog's class name.
//
// Commits: an edit field on losing the focus (a popup taking it is no loss), a check box or radio
// button on its click, a glider on each value it writes (its press records, its changes do not).
// Notifications are ignored while the dialog exchanges, while the global edit lock is held and
// once the host has detached the dialog, so that hiding or deleting it commits nothing.
//
// The dialog follows the animation time by itself: it refreshes on a time change, a key change
// and an undone key change, except while it commits.
class CQorEditParameterDialog : public CQorEditDialogScrollable, public QorMessageClient {
    Q_OBJECT
public:
    // Built under the edit lock; afterwards the keyboard focus is in the active view.
    CQorEditParameterDialog(const QorParameterDialogTemplate& layout, QorModifier* object, QWidget* parent);
    // A constraint's dialog: the same binding and gestures on the constraint's parameters, its own
    // undo record, and its node's transformation evaluated instead of a stack. The template's
    // fields (which read a modifier) are not exchanged.
    CQorEditParameterDialog(const QorParameterDialogTemplate& layout, QorConstrain* constraint, QWidget* parent);
    ~CQorEditParameterDialog() override;

    const QorParameterDialogTemplate& GetTemplate() const { return layout_; }
    QorModifier* GetObject() const { return object_; }
    QorConstrain* GetConstrain() const { return constrain_; }

    void Refresh(bool redraw) override;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override;

    // The invalid-number prompt's text.
    static constexpr const char* kInvalidNumber = "Please enter a number.";

    // The dialog's control of the id (or the glider of that id); null when it has none.
    QWidget* GetControl(int32_t id) const;

protected:
    void DoDataExchange(QorControlExchange& exchange) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Hooks of the dialogs that do more than the table says. A control's notification goes to
    // OnControl first, which answers true when it took it (a button, a list with steps of its
    // own). AdjustRead runs in every commit between the exchange from the controls and the one
    // back into them, with the id of the control whose gesture commits (0 when unknown), so that
    // it can keep values in order. ApplyEnabling runs after every exchange into the controls.
    virtual bool OnControl(int32_t id) { return false; }
    virtual void AdjustRead(int32_t source) {}
    virtual void ApplyEnabling() {}
    // Ends every commit, after the view update.
    virtual void AfterCommit(int32_t source) {}
    // A click in a table, with the row hit (-1 below the rows, where the table is left without a
    // selection).
    virtual void OnTableClick(int32_t id, int row) {}
    // A slider's press (kGestureStart), each value it takes (kValueWritten) and its release
    // (kGestureEnd), as QorControlNotification codes.
    virtual void OnSlider(int32_t id, int code) {}
    // Whether a glider's change commits; when not, it only moves its field and the value takes
    // effect at the next commit.
    virtual bool GliderCommits(int32_t glider) const { return true; }

    // One commit: the edit-lock check, the object's undo record, the read of the control whose
    // gesture commits (none when the commit's caller set the value itself), the exchange back, the
    // stack evaluated and the view update.
    void OnChange();
    bool CanCommit() const;
    // One exchange with the notifications it causes ignored; false when a field held no number.
    bool Exchange(bool save);
    // The edited object's parameter table, undo record and evaluation, whichever object it is.
    QorAnimatable* GetParameters() const;
    void RecordUndo();
    void SuppressNextUndo();
    void Evaluate();

private:
    void Start();
    void Build();
    void Bind();
    void OnNotify(int id, int code);
    void OnListChosen(int32_t id);
    void OnStep(const QorParameterDialogRow& row, int32_t delta);
    QButtonGroup* FieldGroup(const QorParameterDialogField* field) const;
    void ExchangeFields(QorControlExchange& exchange);
    // Whether a reading pass takes one of the group's buttons.
    static bool GroupTaken(const QorControlExchange& exchange, const QButtonGroup& group);
    // The field a control's gesture commits: a glider's is its row's edit.
    int32_t FieldOf(int32_t source, bool glider) const;
    // Reads that field alone; nothing for 0.
    bool ReadField(int32_t id);
    bool IsInDetachedHost() const;
    void OnGliderPress();
    void OnGliderChange(int32_t id);
    void PromptInvalid(int32_t id);

    const QorParameterDialogTemplate& layout_;
    QorModifier* object_ = nullptr;
    QorConstrain* constrain_ = nullptr;
    QButtonGroup* choice_ = nullptr;
    // The radio groups that edit fields of the object, one per field.
    std::vector<std::pair<const QorParameterDialogField*, QButtonGroup*>> fieldGroups_;
    // The text fields, which commit on leaving them.
    std::vector<std::pair<QLineEdit*, int32_t>> textFields_;
    std::vector<QPointer<QObject>> controls_;
    bool exchanging_ = false;
    bool committing_ = false;
    bool prompting_ = false;
    bool gliderHeld_ = false;
    int32_t source_ = 0;
    bool gliderSource_ = false;
    // A popup's taking the focus from an edit field does not end the edit.
    bool popupFocusOut_ = false;
};
