/*
 * Supplies what preference pages share: rows of number controls bound straight to a record field,
 * saving with a refresh broadcast, and a tree built from the command table. Since the controls
 * receive the field's address, the record has to outlive them. Editing a field and saving the file
 * are separate steps; nothing reaches the file until SaveAndRefresh runs.
 */
#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidget>

CQorEditPreferencesPage::CQorEditPreferencesPage(const QorPreferencesContext& context, QWidget* parent)
    : CQorEditDialog(parent, Placement::kHosted), context_(context) {
    // Strong focus lets a click on the bare page or a Tab take the focus from a field.
    setFocusPolicy(Qt::StrongFocus);
}

void CQorEditPreferencesPage::OnOK() {
    setFocus(Qt::OtherFocusReason);
}

void CQorEditPreferencesPage::SaveAndRefresh(const char* sender) {
    context_.global.SaveConfig();
    context_.global.GetBus().Send(QorString(sender), QOR_MESSAGE_UI_REFRESH, QorGlobal::kBroadcastParam, 0);
}

// The field arrives as void*, so valueType alone tells the controls its real type: 0 goes with an
// int field and 2 with a double. Both controls are made without a parent and are adopted by the
// widget that carries the grid.
CQorEditPreferencesPage::NumberRow CQorEditPreferencesPage::AddNumberRow(QGridLayout* grid, int row, int column,
                                                                         const char* label, int32_t valueType,
                                                                         void* field, double minimum, double maximum,
                                                                         double dragStep, double clickStep,
                                                                         double resetValue) {
    NumberRow made;
    made.edit = new CQorNumericEdit;
    made.edit->SetValue(valueType, field, minimum, maximum);
    made.spinner = new CQorSpinnerControl;
    made.spinner->SetValue(valueType, field, minimum, maximum, dragStep, clickStep, resetValue);
    // The spinner's gesture ends in the page, not in a view.
    made.spinner->SetReturnFocus(false);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(0);
    pair->addWidget(made.edit);
    pair->addWidget(made.spinner);
    // Without a label its cell stays empty, yet the controls still go to column + 1 and line up
    // with the labelled rows.
    if (label != nullptr)
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, column);
    grid->addLayout(pair, row, column + 1);
    return made;
}

QString CQorEditPreferencesPage::Text(const QorString& text) {
    return QString::fromUtf8(text.ToStdString().c_str());
}

void CQorEditPreferencesPage::SetBold(QTreeWidgetItem* item) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
}

void CQorEditPreferencesPage::AddCommandTree(QTreeWidget* tree) const {
    // Categories 0 to 10 get a branch; a command with a category outside that range gets no item.
    constexpr int32_t kCommandCategories = 11;
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("Vantor Commands")});
    root->setData(0, Qt::UserRole, -1);
    const QorCommandTable& table = context_.commands;
    for (int32_t category = 0; category < kCommandCategories; ++category) {
        auto* categoryItem = new QTreeWidgetItem(root, {Text(QorCommandTable::GetCategoryName(category))});
        categoryItem->setData(0, Qt::UserRole, -1);
        SetBold(categoryItem);
        // The table is scanned once per category, so commands keep their table order within a
        // branch.
        for (int i = 0; i < table.GetCount(); ++i) {
            const QorCommand* command = table.GetAt(i);
            if (command->GetCategory() != category)
                continue;
            auto* item = new QTreeWidgetItem(categoryItem, {Text(command->GetCaption())});
            item->setData(0, Qt::UserRole, command->GetId());
        }
    }
    root->setExpanded(true);
}
