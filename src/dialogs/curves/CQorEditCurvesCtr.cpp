/*
 * Turns a row template into Qt widgets and moves values between those widgets, the dialog's copies
 * and the curve constructor. Build creates the widgets once. After that a commit refreshes the
 * copies, reads the one changed control, clamps, writes everything back and shows the result, in
 * that order, so that old copies never overwrite a value set elsewhere. Steps and font choices
 * take shorter paths of their own. The commit and step handlers return early while exchanging_
 * marks the dialog's own exchange or closing_ marks its destruction.
 */
#include "dialogs/curves/CQorEditCurvesCtr.h"

#include "core/QorControlExchange.h"
#include "dialogs/framework/QorDialogControls.h"
#include "geometry/QorFontLoader.h"
#include "geometry/QorTrueTypeFont.h"
#include "platform/QorPrompts.h"
#include "scene/QorCurvesCtrText.h"
#include "ui/QorModalRunner.h"
#include "ui/QorQtStrings.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using dialog_controls::FlagScope;
using CurvesCtrRow = QorCurvesCtrDialogRow;

constexpr int kCurvesCtrEditWidth = 70;
// The font dialog's weight of a bold face.
constexpr int kBoldWeight = 700;

} // namespace

// The template is kept by reference and must outlive the dialog. A null constructor is accepted:
// the copies then stay at zero or empty and the handlers do nothing.
CQorEditCurvesCtr::CQorEditCurvesCtr(const QorCurvesCtrDialogTemplate& layout, QorCurvesCtr* constructor,
                                     QWidget* parent)
    : CQorEditDialogScrollable(parent), layout_(layout), constructor_(constructor), copies_(layout.rows.size(), 0.0) {
    setObjectName(QString::fromLatin1(layout.className));
    setProperty("controlId", layout.templateId);
    // The widgets must exist before UpdateData(false) fills them from the copies. The flag keeps
    // that filling from being taken for a user's change.
    Build();
    ReadCopies();
    FlagScope exchanging(exchanging_);
    UpdateData(false);
}

CQorEditCurvesCtr::~CQorEditCurvesCtr() {
    // The child widgets are destroyed later, by the base class, when this class's members are
    // already gone. Raising the flag and cutting the connections first keeps a late signal from
    // reaching a handler.
    closing_ = true;
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Finds controls by the "controlId" property that Build sets; callers here test the result for
// null.
QWidget* CQorEditCurvesCtr::GetControl(int32_t id) const {
    return dialog_controls::FindControl(*this, id);
}

// Walks the rows in order with two cursors: the grid that receives the next row, and the line of
// radios still being filled.
void CQorEditCurvesCtr::Build() {
    QWidget* content = GetContent();
    auto* top = new QVBoxLayout(content);
    top->setContentsMargins(2, 2, 2, 2);
    auto* outer = new QGridLayout();
    top->addLayout(outer);
    top->addStretch(1);
    outer->setColumnStretch(0, 1);
    QGridLayout* grid = outer;
    QHBoxLayout* radios = nullptr;
    // Number and text fields are made here, so they get the event filter and an entry in fields_.
    // Both are needed for a field to be committed when it loses focus.
    auto field = [this, content](int32_t id) {
        auto* edit = new QLineEdit(content);
        edit->setProperty("controlId", id);
        edit->installEventFilter(this);
        fields_.push_back(edit);
        return edit;
    };
    for (size_t i = 0; i < layout_.rows.size(); ++i) {
        const CurvesCtrRow& row = layout_.rows[i];
        // Neighbouring radio rows share one line; a row of another kind ends it, and the next
        // radio starts a new line.
        if (row.kind != CurvesCtrRow::kRadio)
            radios = nullptr;
        const int at = grid->rowCount();
        switch (row.kind) {
        case CurvesCtrRow::kGroup: {
            auto* box = new QGroupBox(QString::fromUtf8(row.label), content);
            // Boxes go into the outer grid even if another group is still open, so groups do not
            // nest. The following rows land in the box until kEndGroup returns to the outer grid.
            outer->addWidget(box, outer->rowCount(), 0, 1, 2);
            grid = new QGridLayout(box);
            grid->setColumnStretch(0, 1);
            break;
        }
        case CurvesCtrRow::kEndGroup:
            grid = outer;
            break;
        case CurvesCtrRow::kNumber: {
            auto* label = new QLabel(QString::fromUtf8(row.label), content);
            QLineEdit* edit = field(row.id);
            edit->setFixedWidth(kCurvesCtrEditWidth);
            label->setBuddy(edit);
            auto* steps = new QHBoxLayout();
            steps->setSpacing(1);
            steps->addWidget(edit);
            for (const bool up : {false, true}) {
                auto* button = new QPushButton(QString::fromLatin1(up ? "+" : "-"), content);
                button->setProperty("controlId", up ? row.plus : row.minus);
                // Inside a QDialog, an auto-default button is pressed by Enter typed in a field,
                // which would step the value.
                button->setAutoDefault(false);
                button->setFixedWidth(20);
                // The row's index is captured because it selects both the row and its copy in
                // OnStep.
                connect(button, &QPushButton::clicked, this, [this, i, up] { OnStep(i, up); });
                steps->addWidget(button);
            }
            grid->addWidget(label, at, 0);
            grid->addLayout(steps, at, 1);
            break;
        }
        case CurvesCtrRow::kRadio: {
            // One button group serves the whole dialog, so a template can hold a single choice,
            // kept in choice_. It is created with the first radio and stays null in a template
            // without any.
            if (group_ == nullptr) {
                group_ = new QButtonGroup(this);
                // Clicks, not toggles: showing the copy stores nothing.
                connect(group_, &QButtonGroup::idClicked, this, [this](int value) {
                    const QAbstractButton* clicked = group_->button(value);
                    // An id of 0 makes OnChange return without doing anything.
                    OnChange(clicked != nullptr ? clicked->property("controlId").toInt() : 0);
                });
            }
            if (radios == nullptr) {
                radios = new QHBoxLayout();
                grid->addLayout(radios, at, 0, 1, 2);
            }
            auto* button = new QRadioButton(QString::fromUtf8(row.label), content);
            button->setProperty("controlId", row.id);
            // The stored value doubles as the button's id in the group, so values must be distinct
            // and not negative: Qt uses -1 for "none checked" and replaces it with an id of its
            // own when adding.
            group_->addButton(button, row.value);
            radios->addWidget(button);
            break;
        }
        case CurvesCtrRow::kText:
            grid->addWidget(field(row.id), at, 0, 1, 2);
            break;
        case CurvesCtrRow::kFace: {
            // Made without the field helper, so leaving it commits nothing; the face changes only
            // through the button.
            auto* face = new QLineEdit(content);
            face->setProperty("controlId", row.id);
            face->setReadOnly(true);
            auto* select = new QPushButton(QStringLiteral("Select..."), content);
            select->setProperty("controlId", row.button);
            select->setAutoDefault(false);
            connect(select, &QPushButton::clicked, this, [this] { OnSelectFont(); });
            grid->addWidget(face, at, 0);
            grid->addWidget(select, at, 1);
            break;
        }
        }
    }
}

// A number row supplies either a double or an integer accessor, and the double one is preferred; a
// row without it must have the integer one. The radio rows all read into choice_, so they are
// expected to point at the same field.
void CQorEditCurvesCtr::ReadCopies() {
    if (constructor_ == nullptr)
        return;
    for (size_t i = 0; i < layout_.rows.size(); ++i) {
        const CurvesCtrRow& row = layout_.rows[i];
        if (row.kind == CurvesCtrRow::kNumber)
            copies_[i] = row.number != nullptr ? *row.number(*constructor_) : *row.integer(*constructor_);
        else if (row.kind == CurvesCtrRow::kRadio)
            choice_ = *row.integer(*constructor_);
    }
    // Other curve constructors fail this cast and leave both strings empty.
    if (const auto* text = dynamic_cast<const QorCurvesCtrText*>(constructor_)) {
        text_ = ToQString(text->GetText());
        face_ = ToQString(text->GetFaceName());
    }
}

void CQorEditCurvesCtr::DoDataExchange(QorControlExchange& exchange) {
    CQorEditDialogScrollable::DoDataExchange(exchange);
    const bool reading = exchange.IsReading();
    if (group_ != nullptr) {
        // Checking a button from code does not emit idClicked, so showing the choice commits
        // nothing. A choice that matches no button leaves the radios as they are.
        if (!reading) {
            if (QAbstractButton* button = group_->button(choice_))
                button->setChecked(true);
        } else if (group_->checkedId() != -1 &&
                   exchange.Takes(group_->checkedButton()->property("controlId").toInt())) {
            choice_ = group_->checkedId();
        }
    }
    for (size_t i = 0; i < layout_.rows.size(); ++i) {
        const CurvesCtrRow& row = layout_.rows[i];
        if (row.kind == CurvesCtrRow::kNumber && row.integer != nullptr) {
            // Integers travel through a temporary because the copies are doubles; the cast drops
            // any fraction, so a copy of 2.5 is shown as 2.
            auto value = static_cast<int32_t>(copies_[i]);
            exchange.ExchangeInt(row.id, value);
            copies_[i] = value;
        } else if (row.kind == CurvesCtrRow::kNumber) {
            exchange.ExchangeDouble(row.id, copies_[i]);
        } else if (row.kind == CurvesCtrRow::kText || row.kind == CurvesCtrRow::kFace) {
            auto* edit = qobject_cast<QLineEdit*>(GetControl(row.id));
            QString& copy = row.kind == CurvesCtrRow::kText ? text_ : face_;
            if (edit == nullptr)
                continue;
            // Takes limits the reading to the control being committed, so text in another field
            // stays out of the copies. When showing, equal text is left alone, since setText would
            // move the cursor.
            if (reading) {
                if (exchange.Takes(row.id))
                    copy = edit->text();
            } else if (edit->text() != copy)
                edit->setText(copy);
        }
    }
}

bool CQorEditCurvesCtr::eventFilter(QObject* watched, QEvent* event) {
    // A popup such as the field's context menu takes the focus only for a while, so it does not
    // commit. The search in fields_ also makes the cast below valid, as that list holds line edits
    // only.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        std::find(fields_.begin(), fields_.end(), watched) != fields_.end()) {
        // A field the focus only passed through may show a value set elsewhere since it was filled.
        auto* field = static_cast<QLineEdit*>(watched);
        if (field->isModified()) {
            // Cleared before the commit, so that leaving the field again without typing does not
            // commit it twice.
            field->setModified(false);
            OnChange(field->property("controlId").toInt());
        }
    }
    // The event is passed on, because the line edit needs its own focus handling.
    return CQorEditDialogScrollable::eventFilter(watched, event);
}

// The constructor must not be null. Every row is written, so the copies have to be fresh, which
// OnChange ensures by calling ReadCopies first. Integers lose their fraction: 3.9 is stored as 3.
void CQorEditCurvesCtr::WriteCopies() {
    for (size_t i = 0; i < layout_.rows.size(); ++i) {
        const CurvesCtrRow& row = layout_.rows[i];
        if (row.kind == CurvesCtrRow::kNumber && row.number != nullptr)
            *row.number(*constructor_) = copies_[i];
        else if (row.kind == CurvesCtrRow::kNumber)
            *row.integer(*constructor_) = static_cast<int32_t>(copies_[i]);
        else if (row.kind == CurvesCtrRow::kRadio)
            *row.integer(*constructor_) = choice_;
    }
    if (auto* text = dynamic_cast<QorCurvesCtrText*>(constructor_))
        text->SetText(ToQorString(text_));
}

// Runs for a field that lost focus after typing and for a clicked radio.
void CQorEditCurvesCtr::OnChange(int32_t source) {
    if (constructor_ == nullptr || exchanging_ || closing_ || IsDetached() || source <= 0)
        return;
    FlagScope exchanging(exchanging_);
    // The copies take the constructor's values, so that only the control changed writes anything new.
    ReadCopies();
    const bool read = UpdateField(source);
    // Kept now because the prompt appears later, after another exchange has run.
    const int32_t failed = GetFailedControl();
    // The clamp covers every number row, not just the changed one, so a value that a button
    // stepped out of range is pulled back at the next commit of any control. With a range of 1 to
    // 10, a typed 12 becomes 10.
    for (size_t i = 0; i < layout_.rows.size(); ++i) {
        const CurvesCtrRow& row = layout_.rows[i];
        if (row.kind != CurvesCtrRow::kNumber)
            continue;
        // The lower bound first, then the upper one.
        if (copies_[i] < row.minimum)
            copies_[i] = row.minimum;
        if (copies_[i] > row.maximum)
            copies_[i] = row.maximum;
    }
    WriteCopies();
    UpdateData(false);
    if (!read) {
        // After the focus-out handler returned: the prompt moves the focus itself.
        QTimer::singleShot(0, this, [this, failed] {
            // The timer has the dialog as its context, so the call is dropped if the dialog has
            // been destroyed by then.
            if (closing_)
                return;
            QorPrompt::MessageBox(kInvalidNumber, "", QorPromptButtons::kOk, QorPromptIcon::kExclamation);
            if (QWidget* field = GetControl(failed))
                field->setFocus(Qt::OtherFocusReason);
        });
    }
}

void CQorEditCurvesCtr::OnStep(size_t index, bool up) {
    if (constructor_ == nullptr || exchanging_ || closing_ || IsDetached())
        return;
    // A step starts from the constructor's value, which a word may have set since the field showed it.
    ReadCopies();
    const CurvesCtrRow& row = layout_.rows[index];
    const double value = copies_[index];
    double next = value;
    // Each rule tests the value before the step, not the result, so a step can pass the limit. At
    // the limit the function returns with nothing written.
    switch (row.rule) {
    case CurvesCtrRow::kHalveDouble:
        // 4999 still doubles to 9998, while 5000 stays. Halving stops at zero.
        if (up ? value < 5000.0 : value > 0.0)
            next = up ? value * 2.0 : value / 2.0;
        else
            return;
        break;
    case CurvesCtrRow::kHalveAlways:
        // Halving has no limit here and works on negative values too. Doubling looks at the
        // magnitude: -3 becomes -6, and 10000 stays.
        if (!up)
            next = value / 2.0;
        else if (std::abs(value) < 10000.0)
            next = value * 2.0;
        else
            return;
        break;
    case CurvesCtrRow::kAdd:
        // With an upper limit of 10 and a step of 4, 9 becomes 13 and the next press does nothing.
        if (up ? value < row.upper : value > row.lower)
            next = up ? value + row.step : value - row.step;
        else
            return;
        break;
    }
    copies_[index] = next;
    // Only this row's field is written. An integer drops the fraction, so halving 5 gives 2.5 and
    // stores 2, which is also what the field shows.
    if (row.number != nullptr)
        *row.number(*constructor_) = next;
    else
        *row.integer(*constructor_) = static_cast<int32_t>(next);
    FlagScope exchanging(exchanging_);
    UpdateData(false);
}

void CQorEditCurvesCtr::OnSelectFont() {
    // The cast yields null for a null constructor as well as for one that has no text.
    auto* text = dynamic_cast<QorCurvesCtrText*>(constructor_);
    if (text == nullptr || closing_ || IsDetached())
        return;
    QFontDialog chooser;
    chooser.setOption(QFontDialog::ScalableFonts);
    chooser.setOption(QFontDialog::DontUseNativeDialog);
    if (QorModalRunner::Run(chooser) != QDialog::Accepted)
        return;
    const QFont font = chooser.currentFont();
    const QorString face = ToQorString(font.family());
    // Only a weight of exactly 700 asks for the bold face; a semibold of 600 is loaded as not
    // bold.
    const bool bold = font.weight() == kBoldWeight;
    // The new font is loaded before anything changes, so a failure leaves the constructor's font
    // and face name as they were.
    std::unique_ptr<QorTrueTypeFont> loaded(QorFontLoader().LoadFont(face, bold, font.italic()));
    if (loaded == nullptr) {
        QorPrompt::MessageBox(kFontMissing, "", QorPromptButtons::kOk, QorPromptIcon::kNone);
        return;
    }
    // The old font goes; the constructor owns the new one.
    face_ = font.family();
    text->SetFont(loaded.release());
    text->SetFaceName(face);
    // The chosen face reaches its read-only field through this exchange, with the flag raised as
    // for any other filling.
    FlagScope exchanging(exchanging_);
    UpdateData(false);
}
