// The engine's history headers name a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryRecord.h"

#include "editors/material/CQorEditShaderInputDialog.h"

#include "core/QorController.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "engine/QorGlobal.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShaderInput.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorSortedComboBox.h"
#include "ui/controls/QorControlNotification.h"
#include "ui/controls/QorDialogTemplate.h"
#include "ui/controls/QorQtControlExchange.h"
#include "ui/QorQtStrings.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Indexed by the input's type, 1 to 6; entry 0 is empty and serves types outside that range. The
// text is joined to the input's name with nothing between, so a bool input called Shiny is headed
// "Bool - bShiny".
constexpr const char* kTypeTexts[7] = {"",          "Bool - b",   "Int - n",    "Float - f",
                                       "Color - c", "Vector - v", "Texture - t"};

// Makes an item already marked visible, so that the cases in MakeTemplate add only a border or the
// sorted flag. The group box is built without this helper and sets the flag itself.
QorDialogTemplateItem Item(int32_t kind, const char* text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id) {
    QorDialogTemplateItem item(kind, QorString(text), x, y, w, h, id);
    item.visible = 1;
    return item;
}

// Values are shown to three decimals, as the material's own fields are.
QString ShowNumber(double value) {
    // Rounds at the third decimal before formatting: 0.12345 becomes 123.45, then 123, and is
    // shown as 0.123. DoDataExchange rounds the stored value by the same formula, so the two must
    // change together.
    return QorQtControlExchange::FormatDouble(std::round(value * 1000.0) / 1000.0);
}

} // namespace

// Lays out one framed row per input and gives each control the id ControlId(i, part), by which the
// constructor finds it again. The size depends on the input count alone: three inputs give 315 by
// 54 * 3 + 10 = 172 pixels. The material must hold data and each input below the count must exist,
// since both are dereferenced here.
std::unique_ptr<QorDialogTemplate> CQorEditShaderInputDialog::MakeTemplate(const QorMaterial& material, int32_t slot) {
    const QorMaterialData& data = *material.GetData();
    const int32_t n = data.GetInputCount(slot);
    auto dialog = std::make_unique<QorDialogTemplate>(QorString("Test"), 0, 0, kWidth, kRowHeight * n + 10);
    dialog->child = 1;
    dialog->visible = 1;
    for (int32_t i = 0; i < n; ++i) {
        const QorShaderInput& input = *data.GetInput(slot, i);
        const int32_t b = ControlId(i, 0);
        // Rows follow each other every 54 pixels while a frame is 52 high, which leaves a gap of
        // 2. Row 1 has its frame at y = 59 and its controls at t = 76, 17 pixels below the frame's
        // top.
        const int32_t y = 5 + kRowHeight * i;
        const int32_t t = 22 + kRowHeight * i;
        // A type outside 1 to 6 is shown through entry 0 rather than read past the end of the
        // table. Such a row keeps its frame and name, but the switch below adds no control to it.
        const int32_t type = input.type >= 1 && input.type <= 6 ? input.type : 0;
        QorDialogTemplateItem group(QorDialogTemplateItem::kGroupBox, QorString(kTypeTexts[type]) + input.name, 10, y,
                                    300, 52, b);
        group.visible = 1;
        dialog->AddItem(group);
        switch (input.type) {
        case QOR_SHADER_TYPE_BOOL:
            dialog->AddItem(Item(QorDialogTemplateItem::kCheckBox, "True", 20, t, 60, 24, b + kCheck));
            break;
        case QOR_SHADER_TYPE_INT:
        case QOR_SHADER_TYPE_FLOAT: {
            // Int and float rows look alike and differ only in the part number within the field's
            // id. OnEdit later uses that part to pick the value it compares.
            QorDialogTemplateItem edit = Item(QorDialogTemplateItem::kEdit, "Test Edit", 20, t, 252, 24,
                                              b + (input.type == QOR_SHADER_TYPE_INT ? kIntEdit : kFloatEdit));
            edit.border = 1;
            dialog->AddItem(edit);
            dialog->AddItem(Item(QorDialogTemplateItem::kGlider, "", 276, t, 26, 24, b + kGlider));
            break;
        }
        case QOR_SHADER_TYPE_COLOR: {
            dialog->AddItem(Item(QorDialogTemplateItem::kImagePreview, "", 22, t + 2, 226, 24, b + kSwatch));
            // The frame and the vector's letter labels carry the id of the row's group box, part
            // 0. The constructor looks up other parts only, so the shared id disturbs no search.
            QorDialogTemplateItem frame = Item(QorDialogTemplateItem::kLabel, "", 20, t, 226, 24, b);
            frame.border = 1;
            dialog->AddItem(frame);
            dialog->AddItem(Item(QorDialogTemplateItem::kPushButton, "Set...", 250, t, 50, 24, b + kSetColor));
            break;
        }
        case QOR_SHADER_TYPE_VECTOR: {
            dialog->AddItem(Item(QorDialogTemplateItem::kLabel, "X", 20, t + 4, 20, 22, b));
            dialog->AddItem(Item(QorDialogTemplateItem::kLabel, "Y", 118, t + 4, 20, 22, b));
            dialog->AddItem(Item(QorDialogTemplateItem::kLabel, "Z", 211, t + 4, 20, 22, b));
            const char* placeholders[3] = {"Test Edit", "123.5", "234.6"};
            const int32_t xs[3] = {35, 130, 226};
            for (int32_t k = 0; k < 3; ++k) {
                QorDialogTemplateItem edit =
                    Item(QorDialogTemplateItem::kEdit, placeholders[k], xs[k], t, 74, 24, b + kVectorX + k);
                edit.border = 1;
                dialog->AddItem(edit);
            }
            break;
        }
        case QOR_SHADER_TYPE_TEXTURE: {
            QorDialogTemplateItem list = Item(QorDialogTemplateItem::kComboBox, "", 20, t, 280, 240, b + kTextureList);
            list.sorted = 1;
            dialog->AddItem(list);
            break;
        }
        default:
            break;
        }
    }
    return dialog;
}

// Builds the widgets from the template, swaps in the parameter controls, wires each to its row
// number, then binds the gliders and shows the values. The material is kept by id, not by pointer,
// and looked up again at each use, so that a material removed meanwhile reads as absent.
CQorEditShaderInputDialog::CQorEditShaderInputDialog(QorGlobal& global, QorMaterial& material, int32_t slot,
                                                     std::function<QorHistoryRecord*()> openUndo,
                                                     std::function<bool(QorHistoryRecord*)> finishUndo, QWidget* parent)
    : CQorEditDialogScrollable(parent), global_(global), materialId_(material.GetId()), slot_(slot),
      openUndo_(std::move(openUndo)), finishUndo_(std::move(finishUndo)) {
    const std::unique_ptr<QorDialogTemplate> dialog = MakeTemplate(material, slot);
    templateHeight_ = dialog->height;
    QWidget* content = GetContent();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* built = dialog->BuildWidget(content);
    built->setMinimumSize(dialog->width, dialog->height);
    // The fixed height and the stretch below it keep the rows at their template positions when the
    // panel is given more room than they need.
    built->setFixedHeight(dialog->height);
    layout->addWidget(built);
    layout->addStretch(1);

    const QorMaterialData& data = *material.GetData();
    const int32_t n = data.GetInputCount(slot);
    rows_.resize(static_cast<size_t>(n));
    // The template's plain edits, check boxes and swatch frames become the parameter controls;
    // each keeps its place and id, and is wired to its own row.
    const auto replace = [built](int32_t id, QWidget* control) {
        // The new control has the same parent as the placeholder and may already carry its id, so
        // the search skips the control itself and widgets of its class. A placeholder of the
        // control's own class would not be found, and the control would keep its default place.
        // The loop ends right after the delete, as the list may still name children of the deleted
        // widget.
        for (QWidget* child : built->findChildren<QWidget*>())
            if (child != control && child->property("controlId").toInt() == id &&
                child->metaObject() != control->metaObject()) {
                control->setGeometry(child->geometry());
                delete child;
                break;
            }
        control->setProperty("controlId", id);
        control->show();
        return control;
    };
    // Gives null when no widget has the id. A widget without the property reads as 0, which
    // matches none, since ids start at 0x2000.
    const auto find = [built](int32_t id) -> QWidget* {
        for (QWidget* child : built->findChildren<QWidget*>())
            if (child->property("controlId").toInt() == id)
                return child;
        return nullptr;
    };
    for (int32_t i = 0; i < n; ++i) {
        const QorShaderInput& input = *data.GetInput(slot, i);
        Row& row = rows_[static_cast<size_t>(i)];
        switch (input.type) {
        case QOR_SHADER_TYPE_BOOL: {
            auto* check = new CQorCheckButton(QStringLiteral("True"), built, ControlId(i, kCheck));
            replace(ControlId(i, kCheck), check);
            connect(check, &CQorCheckButton::Notify, this, [this, i](int, int code) {
                if (code == QorControlNotification::kClicked)
                    OnCheck(i);
            });
            row.controls[kCheck] = check;
            break;
        }
        case QOR_SHADER_TYPE_INT:
        case QOR_SHADER_TYPE_FLOAT: {
            const int32_t part = input.type == QOR_SHADER_TYPE_INT ? kIntEdit : kFloatEdit;
            auto* edit = new CQorParameterEdit(built, ControlId(i, part));
            replace(ControlId(i, part), edit);
            connect(edit, &CQorParameterEdit::Notify, this, [this, i, part, edit](int, int code) {
                // A field the focus only passed through may show a value a word changed since.
                if (code == QorControlNotification::kGestureEnd && edit->isModified()) {
                    // Cleared before OnEdit because DoDataExchange leaves a field alone while it
                    // has the focus and is modified. With the flag still set, a commit made while
                    // the field keeps the focus would go on showing a typed 12 where the track's
                    // range ends at 10.
                    edit->setModified(false);
                    OnEdit(i, part);
                }
            });
            row.controls[part] = edit;
            auto* glider = static_cast<CQorGliderControl*>(find(ControlId(i, kGlider)));
            if (glider != nullptr) {
                glider->SetReturnFocus(false);
                connect(glider, &CQorGliderControl::Notify, this, [this, i](int, int code) { OnGlider(i, code); });
            }
            row.controls[kGlider] = glider;
            break;
        }
        case QOR_SHADER_TYPE_COLOR: {
            row.controls[kSwatch] = find(ControlId(i, kSwatch));
            auto* set = qobject_cast<QPushButton*>(find(ControlId(i, kSetColor)));
            if (set != nullptr) {
                // Qt lets Enter press an auto-default button of a dialog; with that off, Enter in
                // a field does not open the colour picker.
                set->setAutoDefault(false);
                connect(set, &QPushButton::clicked, this, [this, i] { ChooseColor(i); });
            }
            row.controls[kSetColor] = set;
            break;
        }
        case QOR_SHADER_TYPE_VECTOR:
            for (int32_t k = 0; k < 3; ++k) {
                // The part is counted up from kVectorX, so the three vector parts must stay
                // consecutive: k = 2 gives 8, kVectorZ. The same k picks the track and the
                // component in DoDataExchange and OnEdit.
                const int32_t part = kVectorX + k;
                auto* edit = new CQorParameterEdit(built, ControlId(i, part));
                replace(ControlId(i, part), edit);
                connect(edit, &CQorParameterEdit::Notify, this, [this, i, part, edit](int, int code) {
                    // A field the focus only passed through may show a value a word changed since.
                    if (code == QorControlNotification::kGestureEnd && edit->isModified()) {
                        edit->setModified(false);
                        OnEdit(i, part);
                    }
                });
                row.controls[part] = edit;
            }
            break;
        case QOR_SHADER_TYPE_TEXTURE: {
            auto* list = qobject_cast<QComboBox*>(find(ControlId(i, kTextureList)));
            if (list != nullptr) {
                filling_ = true;
                const QorResourceManager& resources = global_.GetResourceManager();
                for (int32_t t = 0; t < resources.GetCount(QorResource::kTexture, false); ++t)
                    if (const QorResource* texture = resources.GetByType(QorResource::kTexture, t, false, false)) {
                        if (auto* sorted = dynamic_cast<CQorSortedComboBox*>(list))
                            sorted->AddSortedItem(ToQString(texture->GetName()), QVariant(texture->GetId()));
                        else
                            list->addItem(ToQString(texture->GetName()), QVariant(texture->GetId()));
                    }
                // Matched by resource id, as the name is only a label. An id that is not listed
                // gives -1 from findData and leaves nothing chosen. The signal is connected
                // afterwards, so filling the list opens no undo record.
                list->setCurrentIndex(list->findData(QVariant(input.textureId)));
                filling_ = false;
                connect(list, &QComboBox::currentIndexChanged, this, [this, i] { OnTexture(i); });
            }
            row.controls[kTextureList] = list;
            break;
        }
        default:
            break;
        }
    }
    // Comes after the loop because Bind and ShowValues reach the controls through rows_.
    Bind();
    ShowValues();
}

CQorEditShaderInputDialog::~CQorEditShaderInputDialog() {
    // A drag still open is dropped without an undo step. Unbind runs while the gliders still
    // exist, since the tracks belong to the material and would otherwise keep pointers to deleted
    // widgets.
    delete gesture_;
    gesture_ = nullptr;
    Unbind();
    // QWidget deletes its children after this destructor's body has run and the members are gone.
    // A child that reports a lost focus at that point would call a handler on a dead panel, so the
    // connections are cut first.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Gives null when the material is gone or the id belongs to another kind of resource. Callers test
// for that before they touch the input.
QorShaderInput* CQorEditShaderInputDialog::Input(int32_t row) const {
    auto* material = dynamic_cast<QorMaterial*>(global_.GetResourceManager().Find(materialId_, false));
    return material != nullptr ? material->GetData()->GetInput(slot_, row) : nullptr;
}

QWidget* CQorEditShaderInputDialog::GetRowControl(int32_t row, int32_t part) const {
    // kGlider is the last part and the last place of Row::controls. A new part needs a larger
    // array and a new limit here, and its number must stay below 16, the distance between the ids
    // of two rows.
    if (row < 0 || row >= GetRowCount() || part < 0 || part > kGlider)
        return nullptr;
    return rows_[static_cast<size_t>(row)].controls[part];
}

// Links each glider and its input's first track both ways. Rows without a glider or a track are
// passed over.
void CQorEditShaderInputDialog::Bind() {
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        QorShaderInput* input = Input(i);
        if (input == nullptr)
            continue;
        const Row& row = rows_[static_cast<size_t>(i)];
        if (auto* glider = static_cast<CQorGliderControl*>(row.controls[kGlider])) {
            if (QorController* track = input->GetAt(0)) {
                track->SetSliderControl(glider);
                glider->SetController(track);
                if (input->type == QOR_SHADER_TYPE_INT)
                    glider->SetSteps(0.1, 1.0);
                else
                    glider->SetSteps(0.01, 0.01);
                glider->SetResetValue(track->GetDefault());
            }
        }
    }
}

// Clears a track's link only when it still points at this panel's glider; a track bound to another
// glider since then keeps that link.
void CQorEditShaderInputDialog::Unbind() {
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        QorShaderInput* input = Input(i);
        const Row& row = rows_[static_cast<size_t>(i)];
        if (input == nullptr)
            continue;
        for (int32_t t = 0; t < input->GetCount(); ++t)
            if (QorController* track = input->GetAt(t))
                if (row.controls[kGlider] != nullptr &&
                    track->GetSliderControl() == static_cast<CQorGliderControl*>(row.controls[kGlider]))
                    track->SetSliderControl(nullptr);
    }
}

// Does nothing for rows without a colour swatch, so OnMessage can call it for each row without
// looking at the type.
void CQorEditShaderInputDialog::FillSwatch(int32_t row) {
    QorShaderInput* input = Input(row);
    auto* swatch = dynamic_cast<CQorImagePreview*>(GetRowControl(row, kSwatch));
    if (input != nullptr && swatch != nullptr) {
        swatch->ShowColor(input->color);
        swatch->repaint();
    }
}

// The texture lists take no part in DoDataExchange and are set here. setCurrentIndex can raise the
// signal that calls OnTexture; filling_ makes that return before it opens an undo record.
void CQorEditShaderInputDialog::ShowValues() {
    UpdateData(false);
    filling_ = true;
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        const QorShaderInput* input = Input(i);
        auto* list = qobject_cast<QComboBox*>(GetRowControl(i, kTextureList));
        if (input != nullptr && list != nullptr)
            list->setCurrentIndex(list->findData(QVariant(input->textureId)));
    }
    filling_ = false;
}

void CQorEditShaderInputDialog::DoDataExchange(QorControlExchange& exchange) {
    const bool reading = exchange.IsReading();
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        QorShaderInput* input = Input(i);
        if (input == nullptr)
            continue;
        const Row& row = rows_[static_cast<size_t>(i)];
        const auto edit = [&](int32_t part, QorController* track, double& value, bool whole) {
            auto* control = static_cast<CQorParameterEdit*>(row.controls[part]);
            if (control == nullptr)
                return;
            if (!reading) {
                // What the user is typing stays; it commits when the field is left.
                if (control->hasFocus() && control->isModified())
                    return;
                control->setText(whole ? QString::number(static_cast<int64_t>(value)) : ShowNumber(value));
                if (track != nullptr)
                    control->SetBackColor(QorQtControlExchange::KeyStateColor(*track));
                return;
            }
            double parsed = 0.0;
            if (!exchange.Takes(ControlId(i, part)) || !QorQtControlExchange::ParseDouble(control->text(), parsed))
                return;
            // Clamped first, then cut toward zero for whole numbers: in a range of 0 to 10 a typed
            // 12.7 becomes 10 and 3.9 becomes 3. Text that is no number has already returned and
            // left the value as it was.
            if (track != nullptr)
                parsed = std::clamp(parsed, track->GetMinimum(), track->GetMaximum());
            if (whole)
                parsed = std::trunc(parsed);
            value = parsed;
        };
        switch (input->type) {
        case QOR_SHADER_TYPE_BOOL:
            if (auto* check = static_cast<CQorCheckButton*>(row.controls[kCheck])) {
                if (reading) {
                    if (exchange.Takes(ControlId(i, kCheck)))
                        input->boolValue = check->IsChecked() ? 1 : 0;
                } else
                    check->SetChecked(input->boolValue != 0);
            }
            break;
        case QOR_SHADER_TYPE_INT: {
            double value = input->intValue;
            edit(kIntEdit, input->GetAt(0), value, true);
            input->intValue = static_cast<int32_t>(value);
            break;
        }
        case QOR_SHADER_TYPE_FLOAT: {
            // The field shows three decimals, and reading it back must not cost the stored digits.
            // A stored 0.12345 is compared as 0.123; if the field still says 0.123 the 0.12345
            // stays, and only a different number replaces it. The vector components follow the
            // same rule.
            double value = std::round(input->floatValue * 1000.0) / 1000.0;
            const double before = value;
            edit(kFloatEdit, input->GetAt(0), value, false);
            if (reading && value != before)
                input->floatValue = value;
            break;
        }
        case QOR_SHADER_TYPE_VECTOR: {
            double* components[3] = {&input->vector.x, &input->vector.y, &input->vector.z};
            for (int32_t k = 0; k < 3; ++k) {
                double value = std::round(*components[k] * 1000.0) / 1000.0;
                const double before = value;
                edit(kVectorX + k, input->GetAt(k), value, false);
                if (reading && value != before)
                    *components[k] = value;
            }
            break;
        }
        case QOR_SHADER_TYPE_COLOR:
            if (!reading)
                if (auto* swatch = dynamic_cast<CQorImagePreview*>(row.controls[kSwatch]))
                    swatch->ShowColor(input->color);
            break;
        default:
            break;
        }
    }
}

void CQorEditShaderInputDialog::SendChanged() {
    global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_MATERIAL_CHANGED, QorGlobal::kBroadcastParam,
                          materialId_);
}

// Passes the record on to the finishing hook and announces the change only when that reports one.
// RefreshValues runs first, so the hook compares the refreshed data.
void CQorEditShaderInputDialog::Commit(QorHistoryRecord* record) {
    if (auto* material = dynamic_cast<QorMaterial*>(global_.GetResourceManager().Find(materialId_, false)))
        material->GetData()->RefreshValues();
    const bool changed = finishUndo_ ? finishUndo_(record) : false;
    if (changed)
        SendChanged();
}

namespace {

// With automatic keying on, a changed value is keyed at the current time.
void KeyIfAuto(QorGlobal& global, QorController* track, bool changed) {
    const QorStructAnimation* animation = global.GetAnimation();
    if (track != nullptr && changed && animation != nullptr && animation->IsAutoKey())
        track->SetKeyAtCurrentTime();
}

} // namespace

void CQorEditShaderInputDialog::OnCheck(int32_t row) {
    QorShaderInput* input = Input(row);
    if (input == nullptr || IsDetached())
        return;
    // Opened before the field is read, because the record must hold the state before the change.
    // The key is set before Commit so that it falls into the same undo step as the value.
    QorHistoryRecord* record = openUndo_ ? openUndo_() : nullptr;
    const uint8_t before = input->boolValue;
    UpdateField(ControlId(row, kCheck));
    KeyIfAuto(global_, input->GetAt(0), before != input->boolValue);
    Commit(record);
}

void CQorEditShaderInputDialog::OnEdit(int32_t row, int32_t part) {
    QorShaderInput* input = Input(row);
    if (input == nullptr || IsDetached() || filling_)
        return;
    QorHistoryRecord* record = openUndo_ ? openUndo_() : nullptr;
    // All three kinds of value are saved although one part is edited; the part then picks the pair
    // to compare. Exact comparison works because DoDataExchange does not rewrite a float or
    // component whose shown value is unchanged.
    const int32_t beforeInt = input->intValue;
    const double beforeFloat = input->floatValue;
    const QorVector beforeVector = input->vector;
    UpdateField(ControlId(row, part));
    if (part == kIntEdit)
        KeyIfAuto(global_, input->GetAt(0), beforeInt != input->intValue);
    else if (part == kFloatEdit)
        KeyIfAuto(global_, input->GetAt(0), beforeFloat != input->floatValue);
    else if (part >= kVectorX && part <= kVectorZ) {
        const int32_t k = part - kVectorX;
        const double before[3] = {beforeVector.x, beforeVector.y, beforeVector.z};
        const double now[3] = {input->vector.x, input->vector.y, input->vector.z};
        KeyIfAuto(global_, input->GetAt(k), before[k] != now[k]);
    }
    // The float shows rounded as it was stored.
    UpdateData(false);
    Commit(record);
}

void CQorEditShaderInputDialog::OnGlider(int32_t row, int code) {
    QorShaderInput* input = Input(row);
    if (input == nullptr || IsDetached())
        return;
    // A drag is one undo step: the start opens the record, the values written in between only
    // refresh the display, and the end commits. A record left by a drag that did not end is
    // deleted first.
    if (code == QorControlNotification::kGestureStart) {
        delete gesture_;
        gesture_ = openUndo_ ? openUndo_() : nullptr;
    } else if (code == QorControlNotification::kValueWritten) {
        UpdateData(false);
        if (auto* material = dynamic_cast<QorMaterial*>(global_.GetResourceManager().Find(materialId_, false)))
            material->GetData()->RefreshValues();
    } else if (code == QorControlNotification::kGestureEnd) {
        // Cleared before Commit passes the record on, so that neither a later start nor the
        // destructor deletes it again.
        QorHistoryRecord* record = gesture_;
        gesture_ = nullptr;
        if (QorController* track = input->GetAt(0)) {
            track->RequestKeyOnExchange();
            const QorStructAnimation* animation = global_.GetAnimation();
            if (record != nullptr && animation != nullptr && animation->IsAutoKey())
                track->SetKeyAtCurrentTime();
        }
        Commit(record);
    }
}

void CQorEditShaderInputDialog::OnTexture(int32_t row) {
    QorShaderInput* input = Input(row);
    auto* list = qobject_cast<QComboBox*>(GetRowControl(row, kTextureList));
    if (input == nullptr || list == nullptr || filling_ || list->currentIndex() < 0)
        return;
    QorHistoryRecord* record = openUndo_ ? openUndo_() : nullptr;
    input->textureId = list->currentData().toInt();
    Commit(record);
}

void CQorEditShaderInputDialog::ChooseColor(int32_t row) {
    QorShaderInput* input = Input(row);
    if (input == nullptr)
        return;
    QorColor color = input->color;
    // Cancel changes nothing: no key, no message.
    if (!CQorEditColorPicker::Choose(this, color))
        return;
    // Opened only once the picker has been accepted, so the record holds the material as it is
    // right before the change.
    QorHistoryRecord* record = openUndo_ ? openUndo_() : nullptr;
    input->color = color;
    const QorStructAnimation* animation = global_.GetAnimation();
    if (animation != nullptr && animation->IsAutoKey()) {
        // A colour has one track per component; with automatic keying they are keyed together, so
        // that none is left without a key at this time.
        for (int32_t t = 0; t < input->GetCount(); ++t)
            if (QorController* track = input->GetAt(t))
                track->SetKeyAtCurrentTime();
        global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_ANIMATION_UPDATE, QorGlobal::kBroadcastParam, 0);
    }
    FillSwatch(row);
    Commit(record);
}

int CQorEditShaderInputDialog::OnMessage(int32_t id, int32_t, intptr_t data) {
    // A value set elsewhere (its word) shows once the burst is over: the material page catches up.
    if (id == QOR_MESSAGE_MATERIAL_CHANGED)
        return 1;
    if (id != QOR_MESSAGE_ANIMATION_SETTIME)
        return 0;
    // A colour's tracks may give another value at the new time. Only the swatches are redrawn
    // here; the page calls ShowValues for the number fields when it hears the same message.
    for (int32_t i = 0; i < GetRowCount(); ++i)
        FillSwatch(i);
    return 1;
}
