#include "ui/controls/CQorEditDialog.h"

#include "core/QorControlExchange.h"

#include "ui/controls/QorActiveViewFocus.h"
#include "ui/controls/QorQtControlExchange.h"

#include <QKeyEvent>

#include <new>

CQorEditDialog::CQorEditDialog(QWidget* parent, Placement placement) : QDialog(parent), placement_(placement) {
    // QDialog turns a plain widget's flags into a dialog's; a hosted panel lives inside its host.
    if (placement == Placement::kHosted)
        setWindowFlags(Qt::Widget);
    setModal(false);
}

void CQorEditDialog::Detach() {
    detached_ = true;
    // A controller tells only the last control bound to it of its end: a second view of the same
    // parameter (the node's window beside its page) would keep a pointer into the freed object.
    for (QWidget* child : findChildren<QWidget*>())
        if (auto* control = dynamic_cast<QorParameterControl*>(child))
            control->SetController(nullptr);
}

void CQorEditDialog::Refresh(bool redraw) {
    if (!redraw)
        return;
    UpdateData(false);
    update();
}

void CQorEditDialog::ShowAfterRefusal(bool redraw) {
    try {
        Refresh(redraw);
    } catch (const std::bad_alloc&) {
        // No room to show it again either: the refusal is what matters.
    }
}

bool CQorEditDialog::UpdateData(bool save) {
    QorQtControlExchange exchange(*this, save);
    DoDataExchange(exchange);
    failedControl_ = exchange.GetFailedControl();
    return !exchange.HasFailed();
}

bool CQorEditDialog::UpdateField(int32_t id) {
    QorQtControlExchange exchange(*this, true, id);
    DoDataExchange(exchange);
    failedControl_ = exchange.GetFailedControl();
    return !exchange.HasFailed();
}

void CQorEditDialog::DoDataExchange(QorControlExchange&) {}

void CQorEditDialog::OnOK() {
    QorFocusActiveView();
}

void CQorEditDialog::accept() {
    OnOK();
}

void CQorEditDialog::reject() {
    if (IsHosted())
        return;
    QDialog::reject();
}

void CQorEditDialog::keyPressEvent(QKeyEvent* event) {
    // Default buttons of a panel never stand in for Enter.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        OnOK();
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape && IsHosted()) {
        // The host decides; the key goes on to it.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
