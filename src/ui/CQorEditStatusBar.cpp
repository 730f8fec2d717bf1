/*
 * Shows what the message bus reports in a row of read-only widgets. OnMessage runs on whichever
 * thread sends, copies the pointed-to value into an Update and hands it to Apply on the widget's
 * own thread, directly or through a queued call. Apply changes the cached members (status text,
 * kind, light colour, read-out values, focus text), and RefreshFields then writes the text-like
 * ones into their fields. The light and the progress bar are set straight from Apply, so the
 * progress value is kept only in its widget.
 */
#include "ui/CQorEditStatusBar.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorVector.h"
#include "engine/QorGlobal.h"
#include "ui/controls/CQorImagePreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// A width of 0 leaves the field free to stretch, as the status text needs. NoFocus keeps a click
// on a read-out from taking the keyboard away from a view.
QLineEdit* MakeField(QWidget* parent, const char* name, int width, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(alignment);
    if (width > 0)
        field->setFixedWidth(width);
    return field;
}

} // namespace

CQorEditStatusBar::CQorEditStatusBar(QorMessageManager* bus, QWidget* parent, const QorColorScheme* scheme)
    : QStatusBar(parent), bus_(bus), scheme_(scheme) {
    setObjectName(QStringLiteral("CQorEditStatusBar"));
    setSizeGripEnabled(false);
    // One permanent row, so menu hover tips (which use the temporary message) never hide the fields.
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    text_ = MakeField(row, "StatusText", 0);
    text_->setMinimumWidth(200);
    layout->addWidget(text_, 1);
    light_ = new CQorImagePreview(row);
    light_->setObjectName(QStringLiteral("StatusLight"));
    light_->setFixedSize(48, 20);
    layout->addWidget(light_);
    progress_ = new QProgressBar(row);
    progress_->setObjectName(QStringLiteral("StatusProgress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(128, 14);
    layout->addWidget(progress_);
    // Both tables follow the order of Field, because the loop index is also the index into fields_
    // and values_.
    static constexpr const char* kLabels[kFieldCount] = {"X", "Y", "Z", "Angle", "Scale", "Tool"};
    static constexpr const char* kNames[kFieldCount] = {"StatusX",     "StatusY",     "StatusZ",
                                                        "StatusAngle", "StatusScale", "StatusTool"};
    for (int i = 0; i < kFieldCount; ++i) {
        layout->addWidget(new QLabel(QString::fromLatin1(kLabels[i]), row));
        fields_[static_cast<size_t>(i)] = MakeField(row, kNames[i], 64, Qt::AlignRight);
        layout->addWidget(fields_[static_cast<size_t>(i)]);
    }
    focus_ = MakeField(row, "StatusFocus", 52, Qt::AlignCenter);
    layout->addWidget(focus_);
    addPermanentWidget(row, 1);
    // Shows the members' initial values, "Ready" and zeros, before a message has come.
    RefreshFields();
    lightColor_ = KindColor(kReady);
    // Joining comes last: a message may arrive from then on, and Apply uses the widgets built
    // above without null checks.
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

CQorEditStatusBar::~CQorEditStatusBar() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

// Adds half a hundredth away from zero, then cuts: 0.125 gives 12.5 + 0.5 = 13 and so 0.13, and
// -0.125 gives -0.13. Infinities and NaN pass through unchanged. -0.004 is cut to a negative zero,
// which the last line turns into 0.0.
double CQorEditStatusBar::RoundReadout(double value) {
    if (!std::isfinite(value))
        return value;
    const double hundredths = value >= 0 ? std::trunc(value * 100 + 0.5) : std::trunc(value * 100 - 0.5);
    // No "-0" in a field.
    return hundredths == 0 ? 0.0 : hundredths / 100;
}

QString CQorEditStatusBar::GetText() const {
    return text_->text();
}

int CQorEditStatusBar::GetProgress() const {
    return progress_->value();
}

QString CQorEditStatusBar::GetFieldText(Field field) const {
    return fields_[static_cast<size_t>(field)]->text();
}

QString CQorEditStatusBar::GetFocusText() const {
    return focus_->text();
}

// The kind is an offset from the Ready element, so kWarning (3) reads element 17. There is no
// range check here; Apply checks a received kind before calling. With neither a given nor a global
// scheme the colour is opaque black.
QorColor CQorEditStatusBar::KindColor(int32_t kind) const {
    const QorColorScheme* scheme = scheme_;
    if (scheme == nullptr && QorGlobal::Get() != nullptr)
        scheme = QorGlobal::Get()->GetColorScheme();
    if (scheme == nullptr)
        return QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    return scheme->GetColor(kFirstLightElement + kind);
}

// Returns 1 for a message the bar handles, even when its null data leaves nothing to apply or the
// update is only queued, and 0 for one it ignores. The id decides which type the data word points
// at, so each case must read exactly the type its sender passes.
int CQorEditStatusBar::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if ((param & 1) == 0)
        return 0;
    Update update;
    update.id = id;
    switch (id) {
    case QOR_MESSAGE_SETUP:
        break;
    case QOR_MESSAGE_STATUS_INFO:
        // Null data is accepted here, unlike in the other status cases: the text stays empty and
        // clears the field.
        if (data != 0)
            update.text = QString::fromUtf8(reinterpret_cast<const QorString*>(data)->ToStdString());
        break;
    case QOR_MESSAGE_STATUS_STATUS:
    case QOR_MESSAGE_STATUS_PROGRESS:
        if (data == 0)
            return 1;
        update.number = *reinterpret_cast<const int32_t*>(data);
        break;
    case QOR_MESSAGE_STATUS_XYZ:
        if (data == 0)
            return 1;
        update.values = {reinterpret_cast<const QorVector*>(data)->x, reinterpret_cast<const QorVector*>(data)->y,
                         reinterpret_cast<const QorVector*>(data)->z};
        break;
    case QOR_MESSAGE_STATUS_ANGLE:
    case QOR_MESSAGE_STATUS_SCALE:
    case QOR_MESSAGE_STATUS_TOOL:
        if (data == 0)
            return 1;
        update.values[0] = *reinterpret_cast<const double*>(data);
        break;
    case QOR_MESSAGE_STATUS_FOCUS:
        if (data == 0)
            return 1;
        update.number = *reinterpret_cast<const uint8_t*>(data);
        break;
    default:
        return 0;
    }
    // Widgets may be touched only on their own thread. The lambda holds its own copy of the
    // update, since the sender's value may be gone when it runs, and Qt drops the queued call if
    // the bar is destroyed first.
    if (QThread::currentThread() == thread())
        Apply(update);
    else
        QMetaObject::invokeMethod(
            this, [this, update] { Apply(update); }, Qt::QueuedConnection);
    return 1;
}

void CQorEditStatusBar::Apply(const Update& update) {
    switch (update.id) {
    case QOR_MESSAGE_SETUP:
        // Setup resets the light and the progress only; the status text, the read-outs and the
        // focus text stay.
        progress_->setRange(0, 100);
        kind_ = kReady;
        lightColor_ = KindColor(kReady);
        FillLight();
        progress_->setValue(0);
        break;
    case QOR_MESSAGE_STATUS_INFO:
        status_ = update.text;
        break;
    case QOR_MESSAGE_STATUS_STATUS:
        // The number is stored unchecked, so GetKind can return a value outside Kind while the
        // light keeps its earlier colour.
        kind_ = update.number;
        // Another kind keeps the light's colour; the light is repainted all the same.
        if (update.number >= 0 && update.number < kKindCount)
            lightColor_ = KindColor(update.number);
        FillLight();
        break;
    case QOR_MESSAGE_STATUS_PROGRESS:
        // QProgressBar ignores a value outside its range, so without the clamp 150 would leave the
        // bar where it was instead of filling it.
        progress_->setValue(std::clamp(update.number, 0, 100));
        break;
    case QOR_MESSAGE_STATUS_XYZ:
        for (int i = 0; i < 3; ++i)
            values_[static_cast<size_t>(kX + i)] = RoundReadout(update.values[static_cast<size_t>(i)]);
        break;
    case QOR_MESSAGE_STATUS_ANGLE:
        values_[kAngle] = RoundReadout(update.values[0]);
        break;
    case QOR_MESSAGE_STATUS_SCALE:
        values_[kScale] = RoundReadout(update.values[0]);
        break;
    case QOR_MESSAGE_STATUS_TOOL:
        values_[kTool] = RoundReadout(update.values[0]);
        break;
    case QOR_MESSAGE_STATUS_FOCUS:
        focusText_ = update.number != 0 ? QStringLiteral("FOCUS") : QString();
        break;
    default:
        return;
    }
    RefreshFields();
    // At the next paint: painting now would flush the whole window, and with it every view that
    // waits for a paint, once per message of a running command.
    QWidget::update();
}

void CQorEditStatusBar::FillLight() {
    if (!light_->HasBuffer())
        light_->AllocateBuffer();
    light_->Fill(lightColor_);
    light_->update();
}

void CQorEditStatusBar::RefreshFields() {
    // Format 'g' with 15 digits drops trailing zeros and hides the binary tail of a rounded value:
    // 2.50 shows as "2.5" and 0.13 as "0.13".
    text_->setText(status_);
    for (int i = 0; i < kFieldCount; ++i)
        fields_[static_cast<size_t>(i)]->setText(QString::number(values_[static_cast<size_t>(i)], 'g', 15));
    focus_->setText(focusText_);
}
