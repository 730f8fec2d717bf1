#include "dialogs/preferences/CQorEditPreferencesPage.h"

#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

CQorEditPreferencesPage::CQorEditPreferencesPage(const QorPreferencesContext& context, QWidget* parent)
    : CQorEditDialog(parent, Placement::kHosted), context_(context) {
    setFocusPolicy(Qt::StrongFocus);
}

void CQorEditPreferencesPage::OnOK() {
    setFocus(Qt::OtherFocusReason);
}

void CQorEditPreferencesPage::SaveAndRefresh(const char* sender) {
    context_.global.SaveConfig();
    context_.global.GetBus().Send(QorString(sender), QOR_MESSAGE_UI_REFRESH, QorGlobal::kBroadcastParam, 0);
}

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
    if (label != nullptr)
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, column);
    grid->addLayout(pair, row, column + 1);
    return made;
}
