#pragma once

#include "core/QorString.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Variable Name Conflict": asks for a new name when a name must be unique and is not. It only
// reports the choice: OK gives the edited name, Cancel leaves the name as it was. A host that asks
// again while the name still clashes stops on Cancel.
class CQorEditVariableNameConflict : public QDialog {
    Q_OBJECT
public:
    explicit CQorEditVariableNameConflict(QWidget* parent = nullptr);

    // The clashing name: the message names it and the edit starts with it.
    void SetName(const QorString& name);
    const QorString& GetName() const { return name_; }

    // Runs the dialog modally with the name; on OK the name becomes the edited one and the answer is true.
    static bool Ask(QWidget* parent, QorString& name);

    QLabel* GetMessage() const { return message_; }
    QLineEdit* GetEdit() const { return edit_; }
    QPushButton* GetOkButton() const { return ok_; }
    QPushButton* GetCancelButton() const { return cancel_; }

    void accept() override;

private:
    QorString name_;
    QLabel* message_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
