/*
 * Runs a window of its own for editing a light's glow, halo and flare, with a rendered preview.
 * Build creates the controls from a table of sections, and Bind ties those that have a track to
 * the light's effects. User gestures arrive in OnNotify, which sorts them by sender; edits end in
 * OnChange, which records undo, reads the one changed field, evaluates the light and redraws the
 * preview. Bus messages arrive in OnMessage and bring in changes made elsewhere. The flags
 * exchanging_, prompting_, committing_ and closing_ keep these paths from running into each other,
 * and a null constructor_ means that the window has no light any more.
 */
#include "dialogs/camera_light/CQorEditModifierCtrLightFX.h"

#include "dialogs/framework/QorDialogControls.h"
#include "constructors/QorModifierCtrLight.h"
#include "core/QorAnimationTime.h"
#include "core/QorController.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "dialogs/camera_light/QorLightFXDialogTemplate.h"
#include "dialogs/framework/CQorEditParameterDialog.h"
#include "dialogs/framework/QorEditLock.h"
#include "platform/QorPrompts.h"
#include "render/QorLightFXPreview.h"
#include "scene/QorLight.h"
#include "scene/QorLightFX.h"
#include "scene/QorLightFXFile.h"
#include "scene/QorLightFXHistory.h"
#include "scene/QorModifierStack.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/QorControlNotification.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <type_traits>

namespace LightFxT = QorLightFXDialogTemplate;
namespace P = QorLightFXPreview;

namespace {

constexpr int kLightFxEditWidth = 64;
constexpr int kSwatchWidth = 48;
constexpr int kSwatchHeight = 18;
// The preview control's frame takes 2 pixels each way.
constexpr int kPreviewFrame = 4;

using dialog_controls::FindControl;
using dialog_controls::FlagScope;

// The pictogram of the keys button: a key drawn in the button's text colour.
QIcon KeyIcon(const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 3.0);
    painter.setPen(pen);
    // A ring for the head, a long line for the shaft and two short strokes for the teeth, all
    // within the 32 by 32 pixels.
    painter.drawEllipse(QRectF(3, 10, 12, 12));
    painter.drawLine(QPointF(15, 16), QPointF(29, 16));
    painter.drawLine(QPointF(24, 16), QPointF(24, 22));
    painter.drawLine(QPointF(28, 16), QPointF(28, 21));
    return QIcon(pixmap);
}

// Ties a colour button to its swatch and to the three tracks that get keys. The tracks are looked
// up by these names, and a name that is not found is passed over silently.
struct ColorSlot {
    int32_t button;
    int32_t swatch;
    const char* tracks[3];
};

constexpr ColorSlot kColors[] = {
    {LightFxT::kGlowColor, LightFxT::kGlowSwatch, {"Glow Color.Red", "Glow Color.Green", "Glow Color.Blue"}},
    {LightFxT::kHaloColor, LightFxT::kHaloSwatch, {"Halo Color.Red", "Halo Color.Green", "Halo Color.Blue"}},
    {LightFxT::kFlareColor, LightFxT::kFlareSwatch, {"Flare Color.Red", "Flare Color.Green", "Flare Color.Blue"}},
};

// Returns a reference into the given fields, so it lasts no longer than they do. An id that is
// neither halo nor flare gives the glow colour.
const QorColor& ColorOf(const QorLightFX::Fields& fields, int32_t swatch) {
    if (swatch == LightFxT::kHaloSwatch)
        return fields.haloColor;
    if (swatch == LightFxT::kFlareSwatch)
        return fields.flareColor;
    return fields.glowColor;
}

} // namespace

CQorEditModifierCtrLightFX::CQorEditModifierCtrLightFX(QorModifierCtrLight* light, QWidget* mainWindow)
    : CQorEditDialog(mainWindow, Placement::kTopLevel), constructor_(light) {
    setObjectName(QString::fromLatin1(LightFxT::kClassName));
    setWindowTitle(QString::fromLatin1(LightFxT::kCaption));
    // A window of its own that stays with the main window, not a dialog that blocks it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    {
        // CanCommit refuses while the lock is held, so building and filling the controls can
        // neither record an undo step nor change the light.
        QorEditLock lock;
        Build();
        Bind();
        // The zoom has to be chosen before the refresh, because RenderPreview takes its factor
        // from the list's current row.
        zoom_->setCurrentIndex(P::kDefaultZoom);
        Refresh(true);
    }
    // The window joins the bus last, so no message can find it half built.
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->AddClient(this);
}

CQorEditModifierCtrLightFX::~CQorEditModifierCtrLightFX() {
    // Leaves the bus first, so no message is delivered to a window that is being taken down. After
    // a normal close this has been done already and constructor_ is null, so the light is not told
    // twice.
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->RemoveClient(this);
    Detach();
    if (constructor_ != nullptr && constructor_->GetLightFXWindow() == static_cast<void*>(this))
        constructor_->LightFXWindowClosed();
    // The child controls are destroyed by the base class after this part of the object is gone; a
    // signal sent then must not reach a handler here. Controls that were deleted earlier read as
    // null.
    for (const QPointer<QObject>& control : controls_)
        if (control != nullptr)
            disconnect(control, nullptr, this, nullptr);
}

// Cuts the window loose from its light without closing it. From then on GetEffects gives null and
// CanCommit refuses, so gestures and messages do nothing.
void CQorEditModifierCtrLightFX::Forget() {
    constructor_ = nullptr;
    bound_ = nullptr;
    Detach();
}

// The effects belong to the light, and the pointer is looked up anew on each call, because the
// light behind the constructor may have changed since the last one.
QorLightFX* CQorEditModifierCtrLightFX::GetEffects() const {
    QorLight* light = constructor_ != nullptr ? constructor_->GetLight() : nullptr;
    return light != nullptr ? &light->GetEffects() : nullptr;
}

QorString CQorEditModifierCtrLightFX::GetClientName() const {
    return QorString(LightFxT::kClassName);
}

QWidget* CQorEditModifierCtrLightFX::GetControl(int32_t id) const {
    return FindControl(*this, id);
}

// --- Building -------------------------------------------------------------------------------------

void CQorEditModifierCtrLightFX::Build() {
    using Row = LightFxT::Row;
    auto* columns = new QHBoxLayout(this);
    // A section names its column by index, so the table may use only 0 to 2.
    QVBoxLayout* column[3];
    for (QVBoxLayout*& c : column) {
        c = new QVBoxLayout();
        columns->addLayout(c);
    }
    // Each control class brings its own Notify signal, so the class is worked out from the pointer
    // passed in. The control is also remembered for the disconnecting in the destructor.
    auto listen = [this](auto* control) {
        using Control = std::remove_pointer_t<decltype(control)>;
        connect(control, &Control::Notify, this, &CQorEditModifierCtrLightFX::OnNotify);
        controls_.emplace_back(control);
    };
    auto button = [this](int32_t id, const QString& label, QWidget* parent) {
        auto* push = new QPushButton(label, parent);
        push->setProperty("controlId", id);
        // In a dialog, Return pressed in a field could otherwise trigger one of these buttons.
        push->setAutoDefault(false);
        connect(push, &QPushButton::clicked, this, [this, id] {
            if (!exchanging_ && !prompting_ && !IsDetached())
                OnNotify(id, QorControlNotification::kClicked);
        });
        controls_.emplace_back(push);
        return push;
    };
    size_t count = 0;
    const LightFxT::Section* sections = LightFxT::GetSections(count);
    for (size_t s = 0; s < count; ++s) {
        const LightFxT::Section& section = sections[s];
        auto* box = new QGroupBox(QString::fromUtf8(section.title), this);
        column[section.column]->addWidget(box);
        auto* grid = new QGridLayout(box);
        grid->setColumnStretch(0, 1);
        for (size_t r = 0; r < section.count; ++r) {
            const Row& row = section.rows[r];
            // An empty grid already counts one row, so the first control goes into row 1 and the
            // next into row 2; each row added raises the count for the one after it.
            const int at = grid->rowCount();
            const QString label = QString::fromUtf8(row.label);
            switch (row.kind) {
            case Row::kEdit: {
                auto* caption = new QLabel(label, box);
                auto* edit = new CQorParameterEdit(box, row.id);
                edit->setFixedWidth(kLightFxEditWidth);
                edit->installEventFilter(this);
                caption->setBuddy(edit);
                listen(edit);
                grid->addWidget(caption, at, 0);
                grid->addWidget(edit, at, 1);
                // A glider id of 0 or less means that the field has no glider; Bind applies the
                // same rule.
                if (row.glider > 0) {
                    auto* glider = new CQorGliderControl(box, row.glider);
                    listen(glider);
                    grid->addWidget(glider, at, 2);
                }
                break;
            }
            case Row::kCheck:
            case Row::kSwitch: {
                // Both kinds look alike. The difference lies in Bind, which ties only kCheck to
                // the effects; a kSwitch row belongs to the window.
                auto* check = new CQorCheckButton(label, box, row.id);
                listen(check);
                grid->addWidget(check, at, 0, 1, 3);
                break;
            }
            case Row::kList: {
                auto* caption = new QLabel(label, box);
                auto* list = new QComboBox(box);
                list->setProperty("controlId", row.id);
                if (row.id == LightFxT::kZoomList) {
                    for (const char* text : P::kZoomTexts)
                        list->addItem(QString::fromLatin1(text));
                    zoom_ = list;
                } else {
                    // The row index is stored as the effect's type, so the order of these texts is
                    // the order of the type values. Any list that is neither the zoom nor the glow
                    // type is taken as the halo type.
                    for (const char* text : LightFxT::kEffectTypes)
                        list->addItem(QString::fromLatin1(text));
                    (row.id == LightFxT::kGlowType ? glowType_ : haloType_) = list;
                }
                caption->setBuddy(list);
                // Chosen by the user only: showing the stored type commits nothing.
                connect(list, &QComboBox::activated, this, [this, id = row.id] {
                    if (!exchanging_ && !prompting_ && !IsDetached())
                        OnNotify(id, QorControlNotification::kClicked);
                });
                controls_.emplace_back(list);
                grid->addWidget(caption, at, 0);
                grid->addWidget(list, at, 1, 1, 2);
                break;
            }
            case Row::kColor: {
                auto* caption = new QLabel(label, box);
                auto* swatch = new CQorImagePreview(box);
                swatch->setProperty("controlId", row.id);
                swatch->setFixedSize(kSwatchWidth, kSwatchHeight);
                auto* pick = button(row.button, QStringLiteral("..."), box);
                pick->setFixedWidth(28);
                grid->addWidget(caption, at, 0);
                grid->addWidget(swatch, at, 1);
                grid->addWidget(pick, at, 2);
                break;
            }
            case Row::kButton: {
                QPushButton* push = button(row.id, label, box);
                if (row.id == LightFxT::kSetKeys) {
                    push->setText(QString());
                    push->setIcon(KeyIcon(palette().color(QPalette::ButtonText)));
                    push->setToolTip(label);
                }
                grid->addWidget(push, at, 0, 1, 3);
                break;
            }
            case Row::kPreviewImage: {
                preview_ = new CQorImagePreview(box);
                preview_->setProperty("controlId", row.id);
                preview_->setFixedSize(P::kDefaultWidth + kPreviewFrame, P::kDefaultHeight + kPreviewFrame);
                grid->addWidget(preview_, at, 0, 1, 3);
                break;
            }
            }
        }
    }
    for (QVBoxLayout* c : column)
        c->addStretch(1);
}

void CQorEditModifierCtrLightFX::Bind() {
    // Remembered even when null, so that FollowEffects can tell when effects appear, go or are
    // replaced.
    bound_ = GetEffects();
    if (bound_ == nullptr)
        return;
    size_t count = 0;
    const LightFxT::Section* sections = LightFxT::GetSections(count);
    for (size_t s = 0; s < count; ++s) {
        for (size_t r = 0; r < sections[s].count; ++r) {
            const LightFxT::Row& row = sections[s].rows[r];
            // Only fields and check boxes have tracks to bind. Colours, type lists, switches and
            // buttons are handled by the window's own code.
            if (row.kind != LightFxT::Row::kEdit && row.kind != LightFxT::Row::kCheck)
                continue;
            if (auto* control = dynamic_cast<QorParameterControl*>(FindControl(*this, row.id)))
                bound_->BindControl(row.id, control);
            if (row.glider <= 0)
                continue;
            auto* glider = dynamic_cast<CQorGliderControl*>(FindControl(*this, row.glider));
            if (glider == nullptr)
                continue;
            bound_->BindSpinner(row.glider, glider, row.dragStep, row.clickStep);
            // The window keeps the focus: its edits follow the drag without a view to return to.
            glider->SetReturnFocus(false);
        }
    }
}

// Compares only the address of the effects. New tracks inside the same object go unnoticed here,
// which is why Load calls Bind itself.
void CQorEditModifierCtrLightFX::FollowEffects() {
    if (GetEffects() != bound_)
        Bind();
}

// --- Exchange and refresh -------------------------------------------------------------------------

bool CQorEditModifierCtrLightFX::Exchange(bool save) {
    // Controls may report a change while they are being filled; with the flag up OnNotify drops
    // those reports, so showing a value does not count as an edit.
    FlagScope exchanging(exchanging_);
    return UpdateData(save);
}

void CQorEditModifierCtrLightFX::DoDataExchange(QorControlExchange& exchange) {
    CQorEditDialog::DoDataExchange(exchange);
    if (QorLightFX* effects = GetEffects())
        effects->DoDataExchange(exchange);
    // The preview switches live in the window: the exchange only shows them.
    if (!exchange.IsReading()) {
        // A copy is handed over and never read back. OnViewSetting takes the switches from the
        // check boxes instead.
        uint8_t on = autoUpdate_ ? 1 : 0;
        exchange.ExchangeBool(LightFxT::kAutoUpdate, on);
        on = checker_ ? 1 : 0;
        exchange.ExchangeBool(LightFxT::kChecker, on);
    }
}

void CQorEditModifierCtrLightFX::FillSwatches() {
    const QorLightFX* effects = GetEffects();
    if (effects == nullptr)
        return;
    for (const ColorSlot& slot : kColors)
        if (auto* swatch = dynamic_cast<CQorImagePreview*>(FindControl(*this, slot.swatch)))
            swatch->ShowColor(ColorOf(effects->GetFields(), slot.swatch));
}

void CQorEditModifierCtrLightFX::ShowTypes() {
    const QorLightFX* effects = GetEffects();
    if (effects == nullptr)
        return;
    // The types have no tracks, so the exchange does not show them and they are set by hand from
    // the fields.
    FlagScope exchanging(exchanging_);
    glowType_->setCurrentIndex(effects->GetFields().glowType);
    haloType_->setCurrentIndex(effects->GetFields().haloType);
}

void CQorEditModifierCtrLightFX::Refresh(bool redraw) {
    // A refresh asked for in the middle of an exchange is dropped, since it would start a second
    // exchange inside the first.
    if (constructor_ == nullptr || exchanging_)
        return;
    // Has to come before the exchange, which would otherwise fill the controls through the binding
    // to the former effects.
    FollowEffects();
    FillSwatches();
    ShowTypes();
    Exchange(false);
    if (redraw)
        RenderPreview();
}

void CQorEditModifierCtrLightFX::RenderPreview() {
    const QorLightFX* effects = GetEffects();
    int32_t width = 0;
    int32_t height = 0;
    if (effects == nullptr || preview_ == nullptr || preview_->AllocateBuffer(&width, &height) == nullptr)
        return;
    // The picture is rendered at the size of the control's own buffer, into image_, and then
    // copied across. It is drawn from the effects directly, so it does not wait for the light's
    // evaluation.
    P::Render(*effects, P::ZoomFactor(zoom_->currentIndex()), checker_, width, height, image_);
    preview_->CopyScaledFloat(image_.data(), width, height);
    preview_->update();
    ++renders_;
}

// --- Gestures -------------------------------------------------------------------------------------

bool CQorEditModifierCtrLightFX::CanCommit() const {
    // The gate for gestures that change the light. Code that opens a prompt asks it again
    // afterwards, because the light may be gone by then. Save does without it, since writing a
    // file changes nothing in the light.
    return constructor_ != nullptr && GetEffects() != nullptr && !closing_ && !IsDetached() && !exchanging_ &&
           !prompting_ && !QorEditLock::IsHeld();
}

void CQorEditModifierCtrLightFX::RecordUndo() {
    QorHistoryManager* history = QorModifier::GetHistoryManager();
    QorLight* light = constructor_ != nullptr ? constructor_->GetLight() : nullptr;
    if (history == nullptr || light == nullptr)
        return;
    // The record is made from the light as it stands, so callers have to record before they change
    // anything.
    history->PushUndo(QorLightFXHistory::MakeRecord(constructor_->GetNode(), constructor_->GetId(), *light));
}

void CQorEditModifierCtrLightFX::Evaluate() {
    // There is no null test for constructor_ here: callers must have passed CanCommit first.
    if (QorModifierStack* stack = constructor_->GetStack())
        stack->Update();
}

bool CQorEditModifierCtrLightFX::eventFilter(QObject* watched, QEvent* event) {
    // A popup taking the focus from a field (its context menu) is no end of the edit.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
        if (auto* edit = qobject_cast<CQorParameterEdit*>(watched))
            edit->setProperty("popupFocusOut", true);
    // The event is only noted, not swallowed. OnNotify reads the mark when the field reports the
    // end of its edit.
    return CQorEditDialog::eventFilter(watched, event);
}

void CQorEditModifierCtrLightFX::OnNotify(int id, int code) {
    if (IsDetached() || exchanging_ || prompting_ || constructor_ == nullptr)
        return;
    QObject* sender = QObject::sender();
    if (qobject_cast<CQorGliderControl*>(sender) != nullptr) {
        if (code == QorControlNotification::kGestureStart) {
            gliderHeld_ = true;
            if (CanCommit()) {
                // One record at the start stands for the whole drag, and undoRecorded_ tells
                // OnChange not to add another.
                RecordUndo();
                undoRecorded_ = true;
            }
        } else if (code == QorControlNotification::kValueWritten) {
            if (!CanCommit())
                return;
            // OnChange reads the field back, so the field must first show what the glider has just
            // written.
            Exchange(false);
            // OnChange lowers this mark each time, so it is raised again for each write. A drag
            // with three writes thus makes one undo step, the one recorded at its start.
            undoRecorded_ = true;
            // The glider wrote its track; its field is read back for the track's range and key request.
            int32_t field = 0;
            if (QorLightFX* effects = GetEffects())
                for (int32_t i = 0; i < effects->GetCount(); ++i)
                    if (const QorController* track = effects->GetAt(i);
                        track != nullptr && track->GetSliderControlId() == id)
                        field = track->GetEditControlId();
            // If no track has this glider, field is still 0 and OnChange reads no control but
            // still evaluates and redraws.
            OnChange(field);
        } else if (code == QorControlNotification::kGestureEnd) {
            gliderHeld_ = false;
            // A gesture that wrote nothing leaves the mark raised; without this line the next edit
            // would go without an undo step.
            undoRecorded_ = false;
        }
        return;
    }
    if (auto* edit = qobject_cast<CQorParameterEdit*>(sender)) {
        if (code != QorControlNotification::kGestureEnd)
            return;
        // The mark is read and cleared together, so it excuses a single loss of focus. The field
        // stays modified, and its text is committed when the edit really ends.
        const bool popup = edit->property("popupFocusOut").toBool();
        edit->setProperty("popupFocusOut", false);
        // A field left as it was shown changes nothing and makes no empty step.
        if (popup || !edit->isModified())
            return;
        edit->setModified(false);
        // A field that ends its edit while a glider is held belongs to that drag, whose start has
        // already recorded the step.
        if (gliderHeld_)
            undoRecorded_ = true;
        OnChange(id);
        return;
    }
    switch (id) {
    case LightFxT::kAutoUpdate:
    case LightFxT::kChecker:
    case LightFxT::kZoomList:
        OnViewSetting();
        return;
    case LightFxT::kGlowColor:
    case LightFxT::kHaloColor:
    case LightFxT::kFlareColor:
        ChangeColor(id);
        return;
    case LightFxT::kUpdatePreview:
        RenderPreview();
        return;
    case LightFxT::kSetKeys:
        SetKeys();
        return;
    case LightFxT::kLoad:
        Load();
        return;
    case LightFxT::kSave:
        Save();
        return;
    default:
        // The effect check boxes and the type lists.
        OnChange(id);
        return;
    }
}

void CQorEditModifierCtrLightFX::OnChange(int32_t source) {
    if (!CanCommit())
        return;
    // Evaluating can send messages back over the bus. With this flag up OnMessage does not answer
    // them with a refresh in the middle of the commit.
    FlagScope committing(committing_);
    // Comes before the field is read, because reading writes the new value into the track and the
    // record needs the old one.
    if (!undoRecorded_)
        RecordUndo();
    undoRecorded_ = false;
    // Only the control the user changed is read: the others may show values a word set since.
    bool read = true;
    if (source > 0) {
        FlagScope exchanging(exchanging_);
        read = UpdateField(source);
    }
    // Kept now, since the exchange on the next line could replace it before the prompt at the end
    // needs it.
    const int32_t failed = GetFailedControl();
    // Shows what the tracks really hold, so an entry that could not be read gives way to the
    // stored value.
    Exchange(false);
    QorLightFX& effects = *GetEffects();
    // Copied only after the field was read, so writing the whole set back below does not undo the
    // edit. A type is taken only from the list that was the source, and only if a row is selected.
    QorLightFX::Fields fields = effects.GetFields();
    if (source == LightFxT::kGlowType && glowType_->currentIndex() >= 0)
        fields.glowType = glowType_->currentIndex();
    if (source == LightFxT::kHaloType && haloType_->currentIndex() >= 0)
        fields.haloType = haloType_->currentIndex();
    effects.SetFields(fields);
    Evaluate();
    if (autoUpdate_)
        RenderPreview();
    // The prompt comes last, when the commit is complete, and names the control that failed in
    // this read.
    if (!read)
        PromptInvalid(failed);
}

void CQorEditModifierCtrLightFX::OnViewSetting() {
    if (auto* check = dynamic_cast<CQorCheckButton*>(FindControl(*this, LightFxT::kAutoUpdate)))
        autoUpdate_ = check->IsChecked();
    if (auto* check = dynamic_cast<CQorCheckButton*>(FindControl(*this, LightFxT::kChecker)))
        checker_ = check->IsChecked();
    // These settings belong to the window and not to the light, so there is no undo step. The
    // preview is redrawn even when the automatic update has just been switched off.
    RenderPreview();
}

// The id is captured by value because the call returns before the prompt opens. The timer is tied
// to the window, so nothing runs if the window is deleted first.
void CQorEditModifierCtrLightFX::PromptInvalid(int32_t id) {
    // After the focus-out handler returned: the prompt moves the focus itself.
    QTimer::singleShot(0, this, [this, id] {
        {
            // The message box runs its own event loop; the flag makes OnNotify drop what the
            // controls report meanwhile. It is lowered again before the focus returns to the
            // field.
            FlagScope prompting(prompting_);
            QorPrompt::MessageBox(CQorEditParameterDialog::kInvalidNumber, "", QorPromptButtons::kOk,
                                  QorPromptIcon::kExclamation);
        }
        if (QWidget* field = FindControl(*this, id))
            field->setFocus(Qt::OtherFocusReason);
    });
}

void CQorEditModifierCtrLightFX::ChangeColor(int32_t button) {
    if (!CanCommit())
        return;
    const ColorSlot* slot = nullptr;
    for (const ColorSlot& candidate : kColors)
        if (candidate.button == button)
            slot = &candidate;
    if (slot == nullptr)
        return;
    // A copy for the picker to change; the effects keep their colour until the choice is accepted.
    QorColor color = ColorOf(GetEffects()->GetFields(), slot->swatch);
    bool chosen = false;
    {
        // The scope has to end before CanCommit is asked again below, because that refuses while
        // prompting_ is up.
        FlagScope prompting(prompting_);
        chosen = CQorEditColorPicker::Choose(this, color);
    }
    // Cancel leaves the effects and the history alone.
    if (!chosen || !CanCommit())
        return;
    QorLightFX& effects = *GetEffects();
    {
        // Covers the animation update sent at the end of this block, which would otherwise come
        // back through OnMessage as a full refresh.
        FlagScope committing(committing_);
        RecordUndo();
        // OnChange below commits the gesture; with the mark raised it adds no second step to the
        // one just recorded.
        undoRecorded_ = true;
        if (slot->swatch == LightFxT::kGlowSwatch)
            effects.SetGlowColor(color);
        else if (slot->swatch == LightFxT::kHaloSwatch)
            effects.SetHaloColor(color);
        else
            effects.SetFlareColor(color);
        // Set after the colour, so that the keys take the new value. Without automatic keys the
        // tracks get none here.
        if (QorAnimationTime::Get().IsAutoKey())
            for (const char* track : slot->tracks)
                if (QorController* controller = effects.Find(QorString(track)))
                    controller->SetKeyAtCurrentTime();
        FillSwatches();
        Send(QOR_MESSAGE_ANIMATION_UPDATE, 255, 0);
    }
    OnChange();
}

void CQorEditModifierCtrLightFX::SetKeys() {
    if (!CanCommit())
        return;
    FlagScope committing(committing_);
    // Recorded before the keys go in, so that undoing the step takes them out again.
    RecordUndo();
    GetEffects()->SetKeysAtCurrentTime();
    Exchange(false);
}

// --- Files ----------------------------------------------------------------------------------------

namespace {

QorFileRequest FileRequest(const char* extension) {
    QorFileRequest request;
    // Without the global settings the request keeps the folder it was created with.
    if (const QorStructGlobal* editing = QorStructGlobal::Global())
        request.folder = editing->GetDefaultFolder(QorStructGlobal::kFolderFx).ToStdString();
    request.defaultExtension = extension;
    request.filter = QorLightFXFile::kFilter;
    return request;
}

void ShowFileError(QorLightFXFile::Result result) {
    QorPrompt::MessageBox(QorLightFXFile::GetMessage(result), "", QorPromptButtons::kOk, QorPromptIcon::kError);
}

} // namespace

void CQorEditModifierCtrLightFX::Load() {
    if (!CanCommit())
        return;
    std::string path;
    bool chosen = false;
    {
        // Lowered again as soon as the file dialog returns, or the test that follows would refuse
        // the load every time.
        FlagScope prompting(prompting_);
        chosen = QorPrompt::OpenFile(FileRequest("yfx"), path);
    }
    if (!chosen || !CanCommit())
        return;
    // The whole file is read and checked first: a file that is refused leaves the effects and the
    // history as they were.
    auto loaded = std::make_unique<QorLightFX>();
    // Reads into a separate object, and the undo step is recorded only once the result is good.
    const QorLightFXFile::Result result = QorLightFXFile::Read(path, *loaded);
    if (result != QorLightFXFile::Result::kOk) {
        FlagScope prompting(prompting_);
        ShowFileError(result);
        return;
    }
    {
        FlagScope committing(committing_);
        RecordUndo();
        // The effects object keeps its address while its contents change, so FollowEffects would
        // see no difference and the binding is renewed directly.
        GetEffects()->CopyFrom(*loaded);
        // The tracks may be other objects now.
        Bind();
        // The light's evaluated copy, which the renderer takes, follows the file.
        Evaluate();
    }
    // Runs after the commit is over and shows everything anew: swatches, type lists, fields and
    // preview, whatever the automatic update says.
    Refresh(true);
}

void CQorEditModifierCtrLightFX::Save() {
    if (constructor_ == nullptr || GetEffects() == nullptr)
        return;
    // Stays up to the end of the method, so it covers both the file dialog and a possible error
    // box.
    FlagScope prompting(prompting_);
    std::string path;
    if (!QorPrompt::SaveFile(FileRequest("yfx"), path))
        return;
    const QorLightFXFile::Result result = QorLightFXFile::Write(path, *GetEffects());
    if (result != QorLightFXFile::Result::kOk)
        ShowFileError(result);
}

// --- Window ---------------------------------------------------------------------------------------

void CQorEditModifierCtrLightFX::OnOK() {
    // Return does not close the window. Moving the focus to the window itself ends the edit in the
    // current field, which then commits its value.
    setFocus(Qt::OtherFocusReason);
}

void CQorEditModifierCtrLightFX::reject() {
    // The focus moves before the window closes, because an edit that ends after closing_ is set
    // would be refused by CanCommit and lost.
    setFocus(Qt::OtherFocusReason);
    close();
}

void CQorEditModifierCtrLightFX::closeEvent(QCloseEvent* event) {
    // The window lives on until the event loop deletes it, so a second close may still arrive; it
    // is accepted without repeating the steps below.
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    Detach();
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->RemoveClient(this);
    // The constructor is told only if it still regards this window as its own, so a newer window
    // is not signed off by mistake.
    if (constructor_ != nullptr && constructor_->GetLightFXWindow() == static_cast<void*>(this))
        constructor_->LightFXWindowClosed();
    // Cleared so that the destructor, which runs later, does not report the closing a second time.
    constructor_ = nullptr;
    bound_ = nullptr;
    event->accept();
    // Closing may come from inside a bus delivery or a handler of this window.
    deleteLater();
}

bool CQorEditModifierCtrLightFX::IsLeaving(intptr_t deletedNode) const {
    // The node itself or a group it lies in went out of the scene.
    for (const QorWorldNode* node = constructor_ != nullptr ? constructor_->GetNode() : nullptr; node != nullptr;
         node = node->GetParent())
        if (node->GetId() == deletedNode)
            return true;
    // Reached when neither the node nor a parent has the id, or when there is no node at all. For
    // a light in group 7 inside group 3, deleting the light, 7 or 3 closes the window; deleting a
    // neighbour does not.
    return false;
}

int CQorEditModifierCtrLightFX::OnMessage(int32_t id, int32_t, intptr_t data) {
    if (constructor_ == nullptr || closing_)
        return 0;
    switch (id) {
    case QOR_MESSAGE_RESET:
        // Its light goes with the scene.
        close();
        return 0;
    case QOR_MESSAGE_WORLD_NODE_DELETED:
        if (IsLeaving(data))
            close();
        return 0;
    case QOR_MESSAGE_ANIMATION_SETTIME:
        // The message came while this window was committing; applying the tracks now could
        // overwrite the value that is being written.
        if (committing_)
            return 1;
        if (QorLightFX* effects = GetEffects())
            effects->ApplyAtTime(QorAnimationTime::Get().GetCurrentTime());
        // The effects are brought to the new time first, then the binding is checked, and only
        // then are swatches and fields filled from them.
        FollowEffects();
        FillSwatches();
        Exchange(false);
        // A change of time redraws the preview only with the automatic update on, whereas the
        // messages below ask for a redraw regardless.
        if (autoUpdate_)
            RenderPreview();
        return 1;
    case QOR_MESSAGE_ANIMATION_UPDATE:
    case QOR_MESSAGE_UNDOREDO_CONTROLLERS_UPDATE:
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
        // Keys set elsewhere, and an undone or redone step of the light.
        if (!committing_)
            Refresh(true);
        return 0;
    default:
        return 0;
    }
}
