#pragma once

#include "core/QorString.h"

#include <QDialog>

#include <cstdint>
#include <initializer_list>
#include <vector>

class CQorNumericEdit;
class CQorSpinnerControl;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QorSceneTool;

// What the scene tool dialogs share: fields bound straight to the tool's variables, radio groups and
// node lists held by the dialog and copied into the tool at every apply, and the apply step that
// lets the tool recompute so the views follow each change. The dialog does not own its tool: the
// word that opened it deletes the tool afterwards, which keeps the result as one undo step.
//
// Closing: "OK", Escape and the close box keep the result; only "Cancel" reverts. Enter commits
// the field being typed in and leaves the dialog open.
class CQorEditToolDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kResetId = 2782;
    static constexpr int32_t kApplyId = 1422;
    static constexpr int32_t kOkId = 1002;
    static constexpr int32_t kCancelId = 2969;

    // A numeric edit and its spinner on one variable: value type 0 int, 1 float, 2 double. The spinner
    // drags by step, clicks by largeStep and writes resetValue (the tool's default) on a right click.
    struct Field {
        int32_t editId;
        int32_t spinnerId;
        int32_t type;
        void* value;
        double minimum;
        double maximum;
        double step;
        double largeStep;
        double resetValue;
    };
    struct FieldPair {
        CQorNumericEdit* edit;
        CQorSpinnerControl* spinner;
    };
    struct Choice {
        int32_t id;
        const char* label;
    };

    CQorEditToolDialog(QorSceneTool& tool, const char* caption, int32_t templateId, const char* senderName,
                       QWidget* parent);
    // Nothing is applied from here on: the controls are no longer heard.
    ~CQorEditToolDialog() override;

    // The apply step: controls into the variables, held choices into the tool, the tool's Compute,
    // the variables back into the controls, and the views told.
    void ApplyTool();
    // Every edited field stored into its variable.
    void ReadControls();
    // Every bound control shows its variable.
    void ShowValues();

    // Only through "OK".
    void accept() override;
    // Escape and the close box: the result stays, as with "OK".
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // After the held choices went into the tool: what the dialog does before the tool computes.
    virtual void PrepareCompute() {}
    // Step 3: the tool's Compute.
    virtual void ComputeTool();
    // After the values are shown again: what the dialog shows beside its bound fields.
    virtual void ShowOwnValues() {}
    // VIEW_UPDATE (255), then XFORM_UPDATE (1), from the dialog's name.
    virtual void Broadcast();
    // "Reset" after the tool's own: the dialog's part of the defaults.
    virtual void AfterReset() {}

    // Builders: each control carries its id in the "controlId" property.
    // The edit and spinner of the field side by side in the grid at (row, column) and the next column.
    FieldPair AddField(QGridLayout* grid, int row, int column, const Field& field, bool applies = true);
    QCheckBox* AddCheck(int32_t id, const char* label, uint8_t* value);
    QLineEdit* AddText(int32_t id, QorString* value);
    // Radio buttons numbered 0.. in the order given; the group is copied into *target at each apply.
    QButtonGroup* AddChoices(QLayout* layout, std::initializer_list<Choice> choices, int32_t* target,
                             bool applies = true);
    // A drop-down list of the nodes of the kind (-1 any) in the scene, the root left out, sorted by name, the
    // id as item data; its chosen id goes into *target at each apply (when target is set).
    QComboBox* AddNodeList(int32_t id, int32_t kind, int32_t* target);
    void FillNodeList(QComboBox* list, int32_t kind, int32_t selectedId);
    QPushButton* AddButton(int32_t id, const char* label);
    // "Reset", ("Apply"), "OK", "Cancel" in a row, connected to their handlers.
    QLayout* StandardButtons(bool withApply, bool withReset = true);
    // The chosen node's id, -1 without a choice.
    static int32_t ChosenId(const QComboBox* list);

    virtual void OnReset();
    virtual void OnApply();
    virtual void OnOk();
    virtual void OnCancel();

    // The apply step after the tool's Apply, without the Compute: the parameters are at their defaults
    // and the nodes where Apply left them, so a Compute would move nothing and only leave an empty
    // undo step behind.
    void ContinueAfterApply();
    // Ends the dialog with a result without passing through accept() or reject().
    void Close(int result);
    // The tool's bus and name, for dialogs that send their own updates.
    void Send(int32_t id, int32_t param) const;

    QorSceneTool& tool_;

private:
    struct HeldChoice {
        QButtonGroup* group;
        int32_t* target;
    };
    struct HeldList {
        QComboBox* list;
        int32_t* target;
    };
    struct BoundCheck {
        QCheckBox* box;
        uint8_t* value;
    };
    struct BoundText {
        QLineEdit* edit;
        QorString* value;
    };

    void CopyHeldChoices();
    bool HasPendingInput() const;

    const char* senderName_;
    std::vector<FieldPair> fields_;
    std::vector<HeldChoice> choices_;
    std::vector<HeldList> lists_;
    std::vector<BoundCheck> checks_;
    std::vector<BoundText> texts_;
    bool okPressed_ = false;
    // Set once the dialog closes: a focus change while it hides applies nothing.
    bool closing_ = false;
    bool applying_ = false;
};
