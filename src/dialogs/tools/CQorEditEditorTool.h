#pragma once

#include "dialogs/tools/QorEditorToolDialogTemplate.h"
#include "ui/controls/CQorEditDialogScrollable.h"

#include <cstdint>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QCheckBox;
class CQorNumericEdit;
class CQorSpinnerControl;
class QorEditorTool;

// The settings dialog of an editing tool, built from its template. The controls edit the tool's
// fields straight away: the tool reads them when its next drag starts. A change records no undo
// and evaluates nothing; leaving a number, a check or an axis click tells the views to redraw
// (the tools draw their gizmos there) under the template's sender, while a list or a button-mode
// choice is only stored.
class CQorEditEditorTool : public CQorEditDialogScrollable {
    Q_OBJECT
public:
    CQorEditEditorTool(const QorEditorToolDialogTemplate& layout, QorEditorTool* tool, QWidget* parent);
    ~CQorEditEditorTool() override;

    const QorEditorToolDialogTemplate& GetTemplate() const { return layout_; }
    QorEditorTool* GetTool() const { return tool_; }
    // The control of the id (a spinner by its own id); null when the dialog has none.
    QWidget* GetControl(int32_t id) const;

    void Refresh(bool redraw) override;
    // As tall as its controls and as wide as them beside the scroll bar: the pages that host it
    // size their frame from this.
    QSize sizeHint() const override;

protected:
    void DoDataExchange(QorControlExchange& exchange) override;

private:
    struct Choice {
        const QorEditorToolDialogRow* row;
        QButtonGroup* group = nullptr;
        QComboBox* list = nullptr;
        // The dialog's copy of the tool's int, as the controls show it.
        int32_t copy = 0;
    };

    void Build();
    // Commits the control of the id alone (0: a value the caller wrote itself), then the view update.
    void OnChange(int32_t source);
    void OnSpinnerChange();
    void OnRadio(Choice& choice);
    void OnCombo(Choice& choice);
    // The tool's ints into the copies (the axis as its radio index).
    void ReadCopies();

    const QorEditorToolDialogTemplate& layout_;
    QorEditorTool* tool_;
    std::vector<std::pair<CQorNumericEdit*, CQorSpinnerControl*>> numbers_;
    std::vector<std::pair<QCheckBox*, const QorEditorToolDialogRow*>> checks_;
    std::vector<Choice> choices_;
    bool exchanging_ = false;
    bool closing_ = false;
};
