/*
 * Asks for a replacement for a name that is already taken. Ask is the whole round trip: it fills a
 * dialog on the stack through SetName, runs it and copies the result out only when it was
 * accepted. In between, accept moves the edited text into name_, the field GetName reads.
 */
#include "dialogs/toolkit/CQorEditVariableNameConflict.h"

#include "ui/QorModalRunner.h"
#include "ui/QorQtStrings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CQorEditVariableNameConflict::CQorEditVariableNameConflict(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Variable Name Conflict"));
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    auto* frame = new QGroupBox(QStringLiteral("New Name"), this);
    edit_ = new QLineEdit(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(edit_);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // The signal calls accept virtually, so OK reaches the override below, which stores the text.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(frame);
    layout->addLayout(buttons);
}

void CQorEditVariableNameConflict::SetName(const QorString& name) {
    name_ = name;
    message_->setText(QStringLiteral("The variable name \"") + ToQString(name) +
                      QStringLiteral("\" is already being used. Please enter a new unique name."));
    edit_->setText(ToQString(name));
    // With everything selected, typing replaces the old name at once.
    edit_->selectAll();
}

void CQorEditVariableNameConflict::accept() {
    // Stored before the base class ends the dialog, as Ask reads name_ right after. The text is
    // taken as typed, without a test for uniqueness.
    name_ = ToQorString(edit_->text());
    QDialog::accept();
}

bool CQorEditVariableNameConflict::Ask(QWidget* parent, QorString& name) {
    CQorEditVariableNameConflict dialog(parent);
    dialog.SetName(name);
    if (QorModalRunner::Run(dialog) != QDialog::Accepted)
        return false;
    name = dialog.GetName();
    return true;
}
