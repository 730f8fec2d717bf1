/*
 * Runs a modal colour dialog whose field, number edits and sliders all show one colour. The field
 * holds that colour; the arrays behind the edits and the slider positions are derived from it. An
 * edit or a slider builds a new colour from its whole group and passes it to SetColor, which moves
 * the field's hue and cross and refreshes everything else. A pick in the field takes a shorter way
 * that leaves hue and cross alone. Choose wraps all this for callers and hands back the colour
 * only when the dialog is accepted.
 */
#include "ui/controls/CQorEditColorPicker.h"

#include "core/QorMath.h"
#include "ui/QorModalRunner.h"
#include "ui/controls/CQorColorField.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/QorControlNotification.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QSlider* MakeSlider(int maximum) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, maximum);
    slider->setMinimumWidth(120);
    return slider;
}

// The edit is bound to the address in value, which has to stay valid as long as the edit does and
// must have the type that type names. The range starts at 0.
CQorNumericEdit* MakeEdit(int32_t id, int32_t type, void* value, double maximum) {
    auto* edit = new CQorNumericEdit(nullptr, id);
    edit->SetValue(type, value, 0.0, maximum);
    edit->setMaximumWidth(56);
    return edit;
}

// The window a picker opens over: a parentless modal dialog can end up behind the main window.
QWidget* OwnerWindow(QWidget* parent) {
    // The parent's window comes first, then the active window, then the first visible main window.
    // With none of them the dialog gets no owner.
    if (parent != nullptr)
        return parent->window();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) != nullptr && top->isVisible())
            return top;
    return nullptr;
}

} // namespace

CQorEditColorPicker::CQorEditColorPicker(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Choose Color..."));

    // The widgets made without a parent here get one when their layouts are installed, and so end
    // up owned by the dialog.
    auto* colorGroup = new QGroupBox(QStringLiteral("Color"));
    auto* colorLayout = new QVBoxLayout(colorGroup);
    field_ = new CQorColorField;
    // The strip and square are drawn at fixed offsets from the field's middle.
    field_->setFixedSize(field_->sizeHint());
    swatch_ = new CQorImagePreview;
    swatch_->setFixedSize(field_->sizeHint().width(), 28);
    colorLayout->addWidget(field_);
    colorLayout->addWidget(swatch_);
    colorLayout->addStretch(1);
    connect(field_, &CQorColorField::Picked, this, &CQorEditColorPicker::OnPicked);

    auto* rgbaGroup = new QGroupBox(QStringLiteral("RGB(A)"));
    auto* rgbaLayout = new QGridLayout(rgbaGroup);
    // The order is that of the components in UpdateControls, because the loop index also selects
    // the array element behind each edit.
    const char* const rgbaNames[] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        integerEdits_[i] = MakeEdit(1000 + i, CQorNumericEdit::kInt, &integers_[i], 255.0);
        fractionEdits_[i] = MakeEdit(1010 + i, CQorNumericEdit::kFloat, &fractions_[i], 1.0);
        rgbaSliders_[i] = MakeSlider(255);
        rgbaLayout->addWidget(new QLabel(QString::fromLatin1(rgbaNames[i])), i, 0);
        rgbaLayout->addWidget(integerEdits_[i], i, 1);
        rgbaLayout->addWidget(fractionEdits_[i], i, 2);
        rgbaLayout->addWidget(rgbaSliders_[i], i, 3);
        // The lambdas ignore the id, since each handler reads its whole group again. Other
        // notification codes are passed over, as the bound value has not been written then.
        connect(integerEdits_[i], &CQorNumericEdit::Notify, this, [this](int, int code) {
            if (code == QorControlNotification::kValueWritten)
                OnIntegerEdited();
        });
        connect(fractionEdits_[i], &CQorNumericEdit::Notify, this, [this](int, int code) {
            if (code == QorControlNotification::kValueWritten)
                OnFractionEdited();
        });
        // valueChanged also fires when code moves the slider, which is why UpdateControls blocks
        // the signals.
        connect(rgbaSliders_[i], &QSlider::valueChanged, this, &CQorEditColorPicker::OnRgbaSlider);
    }

    auto* hsvGroup = new QGroupBox(QStringLiteral("HSV"));
    auto* hsvLayout = new QGridLayout(hsvGroup);
    const char* const hsvNames[] = {"Hue", "Saturation", "Value"};
    // Hue is in degrees, saturation and value in percent; the handlers divide the latter two by
    // 100.
    const int hsvMaximum[] = {360, 100, 100};
    for (int i = 0; i < 3; ++i) {
        hsvEdits_[i] = MakeEdit(1020 + i, CQorNumericEdit::kInt, &hsv_[i], hsvMaximum[i]);
        hsvSliders_[i] = MakeSlider(hsvMaximum[i]);
        hsvLayout->addWidget(new QLabel(QString::fromLatin1(hsvNames[i])), i, 0);
        hsvLayout->addWidget(hsvEdits_[i], i, 1);
        hsvLayout->addWidget(hsvSliders_[i], i, 3);
        connect(hsvEdits_[i], &CQorNumericEdit::Notify, this, [this](int, int code) {
            if (code == QorControlNotification::kValueWritten)
                OnHsvEdited();
        });
        connect(hsvSliders_[i], &QSlider::valueChanged, this, &CQorEditColorPicker::OnHsvSlider);
    }

    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* values = new QVBoxLayout;
    values->addWidget(rgbaGroup);
    values->addWidget(hsvGroup);
    auto* groups = new QHBoxLayout;
    groups->addWidget(colorGroup);
    groups->addLayout(values);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    // This has to come last: it writes to the field, the swatch and every edit and slider, so all
    // of them must exist.
    SetColor(QorColor(0.0f, 0.0f, 0.0f, 1.0f));
}

// When the dialog is cancelled, color keeps its value and the result is false. The picker lives on
// the stack, so its colour is copied out before it goes.
bool CQorEditColorPicker::Choose(QWidget* parent, QorColor& color) {
    CQorEditColorPicker picker(OwnerWindow(parent));
    picker.SetColor(color);
    if (QorModalRunner::Run(picker) != QDialog::Accepted)
        return false;
    color = picker.GetColor();
    return true;
}

// Makes a colour current from outside the field. The field keeps the components as given, while
// the cross is cut to whole steps: saturation 0.5 puts it at 64. UpdateControls has to run before
// ShowAll, because the edits display the arrays it fills.
void CQorEditColorPicker::SetColor(const QorColor& color) {
    field_->SetColor(color);
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    color.ToHSV(hue, saturation, value);
    field_->SetHue(hue);
    field_->SetCursor(static_cast<int32_t>(saturation * CQorColorField::kSquareSize),
                      static_cast<int32_t>(value * CQorColorField::kSquareSize));
    UpdateControls(color);
    ShowAll();
}

QorColor CQorEditColorPicker::GetColor() const {
    return field_->GetColor();
}

void CQorEditColorPicker::SetSwatchColor(const QorColor& color) {
    swatch_->ShowColor(color);
}

// Derives the arrays and slider positions from the colour without touching the field. Whole
// numbers are truncated: a component of 0.5 gives 127 as integer and stays 0.5 as fraction, and a
// hue of 210.9 gives 210.
void CQorEditColorPicker::UpdateControls(const QorColor& color) {
    float hue = 0.0f;
    float saturation = 0.0f;
    float value = 0.0f;
    color.ToHSV(hue, saturation, value);
    hsv_ = {static_cast<int32_t>(hue), static_cast<int32_t>(saturation * 100.0f), static_cast<int32_t>(value * 100.0f)};
    const float components[] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < 4; ++i) {
        integers_[i] = static_cast<int32_t>(components[i] * 255.0f);
        fractions_[i] = static_cast<float>(QorMath::RoundTo3Decimals(components[i]));
    }
    for (int i = 0; i < 4; ++i) {
        // Without the blocker, setValue would call OnRgbaSlider, which would make a colour from
        // the truncated positions current: 0.5 would come back as 127 / 255, about 0.498. It would
        // also run while the other sliders still show the old colour. The HSV sliders below need
        // the same.
        const QSignalBlocker quiet(rgbaSliders_[i]);
        rgbaSliders_[i]->setValue(integers_[i]);
    }
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker quiet(hsvSliders_[i]);
        hsvSliders_[i]->setValue(hsv_[i]);
    }
}

// Only displays: the edits read the arrays and the swatch takes the field's colour, so both must
// be up to date before the call.
void CQorEditColorPicker::ShowAll() {
    SetSwatchColor(field_->GetColor());
    for (CQorNumericEdit* edit : integerEdits_)
        edit->ShowValue();
    for (CQorNumericEdit* edit : fractionEdits_)
        edit->ShowValue();
    for (CQorNumericEdit* edit : hsvEdits_)
        edit->ShowValue();
    field_->update();
    swatch_->update();
}

// Takes hue in degrees and the other two as 0 to 1. HSV has no alpha, so it comes from the integer
// array in steps of 1 / 255.
QorColor CQorEditColorPicker::ColorFromHsv(float hue, float saturation, float value) const {
    QorColor color(0.0f, 0.0f, 0.0f, static_cast<float>(integers_[kAlpha]) / 255.0f);
    color.SetFromHSV(hue, saturation, value);
    return color;
}

// All four components are made from the integers, so an edit of one also puts the others on steps
// of 1 / 255.
void CQorEditColorPicker::OnIntegerEdited() {
    SetColor(QorColor(static_cast<float>(integers_[kRed]) / 255.0f, static_cast<float>(integers_[kGreen]) / 255.0f,
                      static_cast<float>(integers_[kBlue]) / 255.0f, static_cast<float>(integers_[kAlpha]) / 255.0f));
}

// The fractions are used as they are, so the components keep three decimals and are not bound to
// steps of 1 / 255.
void CQorEditColorPicker::OnFractionEdited() {
    SetColor(QorColor(fractions_[kRed], fractions_[kGreen], fractions_[kBlue], fractions_[kAlpha]));
}

void CQorEditColorPicker::OnHsvEdited() {
    SetColor(ColorFromHsv(static_cast<float>(hsv_[kHue]), static_cast<float>(hsv_[kSaturation]) / 100.0f,
                          static_cast<float>(hsv_[kValue]) / 100.0f));
}

// Reads the sliders, not the arrays: while a slider is moving, the arrays still hold the previous
// colour until SetColor refreshes them.
void CQorEditColorPicker::OnRgbaSlider() {
    SetColor(QorColor(static_cast<float>(rgbaSliders_[kRed]->value()) / 255.0f,
                      static_cast<float>(rgbaSliders_[kGreen]->value()) / 255.0f,
                      static_cast<float>(rgbaSliders_[kBlue]->value()) / 255.0f,
                      static_cast<float>(rgbaSliders_[kAlpha]->value()) / 255.0f));
}

// Only the alpha inside ColorFromHsv comes from an array, and moving an HSV slider does not change
// that one.
void CQorEditColorPicker::OnHsvSlider() {
    SetColor(ColorFromHsv(static_cast<float>(hsvSliders_[kHue]->value()),
                          static_cast<float>(hsvSliders_[kSaturation]->value()) / 100.0f,
                          static_cast<float>(hsvSliders_[kValue]->value()) / 100.0f));
}

void CQorEditColorPicker::OnPicked() {
    // The hue and the cross stay as the field set them: the colour is not made current again.
    QorColor color = field_->GetColor();
    // The alpha edits and slider rule here, not the field. SetColor is avoided because hue and
    // saturation cannot always be recovered from a colour: at value 0 every hue is black, and the
    // cross would leave the point the user picked.
    color.a = static_cast<float>(integers_[kAlpha]) / 255.0f;
    field_->SetColor(color);
    UpdateControls(color);
    ShowAll();
}

// The commits come before the dialog closes, since Choose reads the colour as soon as the modal
// run returns. Cancelling does not pass through here, so a value still being typed is dropped with
// the rest.
void CQorEditColorPicker::accept() {
    // Only the focused field can hold a typed value that has not counted yet.
    for (CQorNumericEdit* edit : integerEdits_)
        edit->Commit();
    for (CQorNumericEdit* edit : fractionEdits_)
        edit->Commit();
    for (CQorNumericEdit* edit : hsvEdits_)
        edit->Commit();
    QDialog::accept();
}
