/*
 * Builds the small dialogs that take one typed value and turns their text into numbers and back.
 * SetValue fills both the widget and a stored copy, and GetValue reads the stored copy alone. The
 * number dialogs renew that copy in accept, once the text has parsed; the list dialog renews it as
 * the index changes. Text that fails to parse raises a message and leaves the dialog open with the
 * focus in the faulty edit. Parsing and formatting of doubles share the C locale, so the starting
 * text reads back whatever the user's regional settings are.
 */
#include "editors/shader/CQorEditEnterValue.h"

#include "platform/QorPrompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The group box of the value above Cancel (left) and OK (right).
QGroupBox* Frame(QDialog& dialog, const char* caption, const char* group) {
    dialog.setWindowTitle(QString::fromUtf8(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(QString::fromUtf8(group), &dialog);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QDialogButtonBox::Cancel);
    buttons->addButton(QDialogButtonBox::Ok);
    // accept is virtual, so OK runs the override of the number dialogs and can be refused there.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return box;
}

QLineEdit* ValueEdit(QWidget* parent, int32_t id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

void Refuse(const char* text) {
    QorPrompt::MessageBox(text, "", QorPromptButtons::kOk, QorPromptIcon::kExclamation);
}

} // namespace

// Writes value only on success, so a caller may pass its stored value directly. The finite test is
// needed because the locale also reads words such as "inf" and "nan" as numbers.
bool QorEnterValue::ParseDouble(const QString& text, double& value) {
    bool ok = false;
    const double read = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool QorEnterValue::ParseInt(const QString& text, int32_t& value) {
    bool ok = false;
    const int read = QLocale::c().toInt(text.trimmed(), &ok);
    if (!ok)
        return false;
    value = read;
    return true;
}

// Seventeen significant digits bring any double back exactly, at the price of long text: 0.1 shows
// as 0.10000000000000001.
QString QorEnterValue::FormatDouble(double value) {
    return QLocale::c().toString(value, 'g', 17);
}

CQorEditEnterBool::CQorEditEnterBool(QWidget* parent) : QDialog(parent) {
    QGroupBox* box = Frame(*this, "Enter Value", "Value");
    auto* layout = new QHBoxLayout(box);
    list_ = new QComboBox(box);
    list_->setObjectName(QString::number(kList));
    list_->addItems({QStringLiteral("FALSE"), QStringLiteral("TRUE")});
    layout->addWidget(list_);
    // Index 1 is TRUE; index 0 and the -1 of an empty choice both give false.
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) { value_ = index > 0; });
}

// Stores the value itself as well, since setting an index the list already has emits no signal.
void CQorEditEnterBool::SetValue(bool value) {
    value_ = value;
    list_->setCurrentIndex(value ? 1 : 0);
}

CQorEditEnterInt::CQorEditEnterInt(QWidget* parent) : QDialog(parent) {
    QGroupBox* box = Frame(*this, "Enter Value", "Value");
    auto* layout = new QHBoxLayout(box);
    edit_ = ValueEdit(box, kEdit);
    layout->addWidget(edit_);
    // Gives the edit a text that parses, so OK on an untouched dialog succeeds.
    SetValue(0);
}

void CQorEditEnterInt::SetValue(int32_t value) {
    value_ = value;
    edit_->setText(QString::number(value));
}

void CQorEditEnterInt::accept() {
    if (!QorEnterValue::ParseInt(edit_->text(), value_)) {
        Refuse("Please enter an integer.");
        edit_->setFocus();
        return;
    }
    QDialog::accept();
}

CQorEditEnterFloat::CQorEditEnterFloat(QWidget* parent) : QDialog(parent) {
    QGroupBox* box = Frame(*this, "Enter Value", "Value");
    auto* layout = new QHBoxLayout(box);
    edit_ = ValueEdit(box, kEdit);
    layout->addWidget(edit_);
    SetValue(0.0);
}

void CQorEditEnterFloat::SetValue(double value) {
    value_ = value;
    edit_->setText(QorEnterValue::FormatDouble(value));
}

void CQorEditEnterFloat::accept() {
    if (!QorEnterValue::ParseDouble(edit_->text(), value_)) {
        Refuse("Please enter a number.");
        edit_->setFocus();
        return;
    }
    QDialog::accept();
}

CQorEditEnterVector::CQorEditEnterVector(QWidget* parent) : QDialog(parent) {
    QGroupBox* box = Frame(*this, "Enter Vector", "Vector");
    auto* layout = new QHBoxLayout(box);
    constexpr const char* kLabels[3] = {"X", "Y", "Z"};
    for (size_t i = 0; i < 3; ++i) {
        layout->addWidget(new QLabel(QString::fromUtf8(kLabels[i]), box));
        edits_[i] = ValueEdit(box, kEditIds[i]);
        layout->addWidget(edits_[i]);
    }
    SetValue(0.0, 0.0, 0.0, 0.0);
}

void CQorEditEnterVector::SetValue(double x, double y, double z, double w) {
    value_ = {x, y, z, w};
    for (size_t i = 0; i < 3; ++i)
        edits_[i]->setText(QorEnterValue::FormatDouble(value_[i]));
}

void CQorEditEnterVector::GetValue(double& x, double& y, double& z, double& w) const {
    x = value_[0];
    y = value_[1];
    z = value_[2];
    w = value_[3];
}

// Parses the three edits into a temporary first. With "1", "2" and "abc" the third fails and
// value_ still holds its old x and y. The fourth number is not touched here, so it stays as
// SetValue left it.
void CQorEditEnterVector::accept() {
    std::array<double, 3> read{};
    for (size_t i = 0; i < 3; ++i)
        if (!QorEnterValue::ParseDouble(edits_[i]->text(), read[i])) {
            Refuse("Please enter a number.");
            edits_[i]->setFocus();
            return;
        }
    for (size_t i = 0; i < 3; ++i)
        value_[i] = read[i];
    QDialog::accept();
}
