#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorNumericEdit;
class CQorSpinnerControl;
class QGridLayout;
class QString;
class QTreeWidget;
class QTreeWidgetItem;
class QorString;
class QorCommandTable;
class QorCommandWindow;
class QorGlobal;

// What every preference page edits: the live records of the engine, the command table, and the
// main window whose menu bar follows the command and menu edits (null without one).
struct QorPreferencesContext {
    QorGlobal& global;
    QorCommandTable& commands;
    QorCommandWindow* window = nullptr;
};

// A page of the preferences dialog: a hosted panel that edits the live records in place. Enter
// inside it only gives it the focus, so the field being typed in commits and nothing closes.
class CQorEditPreferencesPage : public CQorEditDialog {
    Q_OBJECT
public:
    CQorEditPreferencesPage(const QorPreferencesContext& context, QWidget* parent = nullptr);

    // The dialog is ending: what the page still owes the records, the file or the main window.
    virtual void End() {}

protected:
    void OnOK() override;

    // Writes the configuration file and asks every view and panel to redraw from the records.
    void SaveAndRefresh(const char* sender);

    struct NumberRow {
        CQorNumericEdit* edit = nullptr;
        CQorSpinnerControl* spinner = nullptr;
    };
    // A label, a numeric edit and its spinner on one row of the grid, both bound to the field.
    NumberRow AddNumberRow(QGridLayout* grid, int row, int column, const char* label, int32_t valueType, void* field,
                           double minimum, double maximum, double dragStep, double clickStep, double resetValue);

    static QString Text(const QorString& text);
    static void SetBold(QTreeWidgetItem* item);
    // The command table under "Vantor Commands", one bold branch per category; each command's item
    // holds its id (the branches -1).
    void AddCommandTree(QTreeWidget* tree) const;

    QorPreferencesContext context_;
};
