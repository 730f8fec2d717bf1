/*
 * Builds a modeling tool bar from a table of sections and rows and keeps it in step with the
 * editor through the message bus. A clicked button only sends its request; the bar changes its
 * look when a message with the row's state or enable id comes back to OnMessage. Read-only number
 * fields work the same way, showing values the bar stores in values_. The control list runs
 * parallel to the table's rows, so a row index finds both the description and its widget.
 */
#include "ui/bars/CQorEditToolBarModeling.h"

#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "ui/bars/QorToolBarIcons.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"

#include <QLabel>

#include <limits>

namespace {

// The bridge's byte of the section; null when the bridge has none (the bar then starts expanded
// and forgets).
uint8_t* SectionFlag(QorGlobal& global, int32_t kind, int section) {
    // A null bridge needs no check of its own: dynamic_cast turns null into null, so all three
    // tests fail and the result is null.
    QorEditorBridge* bridge = global.GetEditorBridge(kind);
    // The cast to an unsigned type lets one comparison reject both ends: a negative section
    // becomes a huge index and fails the size test.
    const auto index = static_cast<size_t>(section);
    if (auto* poly = dynamic_cast<QorEditorBridgePolygonal*>(bridge))
        return index < poly->state.toolBarGroups.size() ? &poly->state.toolBarGroups[index] : nullptr;
    if (auto* nurbs = dynamic_cast<QorEditorBridgeNURBS*>(bridge))
        return index < nurbs->state.toolBarGroups.size() ? &nurbs->state.toolBarGroups[index] : nullptr;
    if (auto* curves = dynamic_cast<QorEditorBridgeCurves*>(bridge))
        return index < curves->state.toolBarGroups.size() ? &curves->state.toolBarGroups[index] : nullptr;
    return nullptr;
}

} // namespace

CQorEditToolBarModeling::CQorEditToolBarModeling(QorGlobal& global, const Table& table, QWidget* parent)
    : CQorDialogToolBar(false, parent), global_(global), table_(table) {
    setObjectName(QString::fromLatin1(table_.clientName));
    std::vector<QorDialogToolBarSection*> sections;
    for (size_t i = 0; i < table_.sections.size(); ++i) {
        uint8_t* flag = SectionFlag(global_, table_.bridgeKind, static_cast<int>(i));
        sections.push_back(
            new QorDialogToolBarSection(QString::fromLatin1(table_.sections[i]), flag == nullptr || *flag != 0, flag));
    }
    // Fields are counted before any is built because each one is given the address of its element
    // in values_. Growing the vector later would move the elements and leave those addresses
    // dangling.
    int fieldCount = 0;
    for (const Row& row : table_.rows)
        fieldCount += row.entry == Entry::kField ? 1 : 0;
    values_.assign(static_cast<size_t>(fieldCount), 0);

    for (const Row& row : table_.rows) {
        QorDialogToolBarSection* section = sections[static_cast<size_t>(row.section)];
        QWidget* control = nullptr;
        switch (row.entry) {
        case Entry::kButton: {
            auto* button = new CQorPushButton(QString(), this, row.request);
            const QString tooltip = QString::fromLatin1(row.tooltip);
            button->setObjectName(tooltip);
            button->setToolTip(tooltip);
            button->setFixedSize(kButtonSize);
            button->setIconSize(kButtonSize - QSize(4, 4));
            // Unlike the field and slash rows, a button needs both a tooltip and an icon name in
            // its row; the tooltip doubles as the object name that FindButton's text corresponds
            // to.
            button->setIcon(QorToolBarIcons::GlyphIcon(QString::fromLatin1(row.icon)));
            const int32_t request = row.request;
            // Only the request goes out: the pressed look waits for the editor's answer.
            connect(button, &CQorPushButton::clicked, this,
                    [this, request] { global_.GetBus().SendFromClient(this, request, QorGlobal::kBroadcastParam, 0); });
            control = button;
            break;
        }
        case Entry::kField: {
            auto* field = new CQorNumericEdit(this, row.stateId);
            // The field is for display only: it takes neither typing nor keyboard focus, and its
            // number changes through OnMessage.
            field->setReadOnly(true);
            field->setFocusPolicy(Qt::NoFocus);
            field->setFixedSize(kFieldSize);
            field->setAlignment(Qt::AlignRight);
            // fields_.size() is the index this field is about to get, so it must be read before
            // the push_back below. The first field binds to values_[0], the second to values_[1].
            // The limits span the whole int32_t range.
            field->SetValue(CQorNumericEdit::kInt, &values_[fields_.size()], std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max());
            field->ShowValue();
            field->setObjectName(QStringLiteral("Field%1").arg(fields_.size()));
            fields_.push_back(field);
            control = field;
            break;
        }
        case Entry::kSlash: {
            auto* label = new QLabel(QStringLiteral("/"), this);
            label->setAlignment(Qt::AlignCenter);
            label->setFixedSize(8, kFieldSize.height());
            control = label;
            break;
        }
        case Entry::kGap:
            break;
        }
        // Gaps are stored too, as null, so that controls_[i] belongs to table_.rows[i]. Skipping
        // them would shift every later row onto the wrong widget.
        controls_.push_back(control);
        section->AddControl(control);
    }
    for (QorDialogToolBarSection* section : sections)
        AddSection(section);
    global_.GetBus().AddClient(this);
}

CQorEditToolBarModeling::~CQorEditToolBarModeling() {
    global_.GetBus().RemoveClient(this);
    // The list includes the null entries of gap rows, on which delete does nothing.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        delete *it;
}

QorString CQorEditToolBarModeling::GetClientName() const {
    return QorString(table_.clientName);
}

QWidget* CQorEditToolBarModeling::GetControl(int row) const {
    return row >= 0 && row < static_cast<int>(controls_.size()) ? controls_[static_cast<size_t>(row)] : nullptr;
}

// Returns the first button whose tooltip matches exactly, case included, or null. The entry type
// is tested first, which keeps the tooltips of other rows from being read and makes the
// static_cast valid.
CQorPushButton* CQorEditToolBarModeling::FindButton(const char* tooltip) const {
    const QString text = QString::fromLatin1(tooltip);
    for (size_t i = 0; i < controls_.size(); ++i)
        if (table_.rows[i].entry == Entry::kButton && text == QLatin1String(table_.rows[i].tooltip))
            return static_cast<CQorPushButton*>(controls_[i]);
    return nullptr;
}

CQorNumericEdit* CQorEditToolBarModeling::GetField(int index) const {
    return index >= 0 && index < GetFieldCount() ? fields_[static_cast<size_t>(index)] : nullptr;
}

// An index out of range gives 0, which a caller cannot tell from a field that holds 0.
int32_t CQorEditToolBarModeling::GetFieldValue(int index) const {
    return index >= 0 && index < GetFieldCount() ? values_[static_cast<size_t>(index)] : 0;
}

int CQorEditToolBarModeling::OnMessage(int32_t id, int32_t, intptr_t data) {
    if (id == QOR_MESSAGE_UI_REFRESH) {
        update();
        return 1;
    }
    int answered = 0;
    int field = 0;
    // The scan does not stop at a match, so one message can update several rows that share an id.
    // Within a row the state id is tested first; if both ids were equal, the enable branch would
    // not run.
    for (size_t i = 0; i < table_.rows.size(); ++i) {
        const Row& row = table_.rows[i];
        const bool isField = row.entry == Entry::kField;
        if (row.entry == Entry::kButton || isField) {
            if (row.stateId == id) {
                if (isField) {
                    // The message data is narrowed to 32 bits, the width of the value the field
                    // shows.
                    values_[static_cast<size_t>(field)] = static_cast<int32_t>(data);
                    for (CQorNumericEdit* edit : fields_)
                        edit->ShowValue();
                } else {
                    static_cast<CQorPushButton*>(controls_[i])->SetPressedLook(data != 0);
                }
                answered = 1;
            } else if (row.enableId == id) {
                controls_[i]->setEnabled(data != 0);
                answered = 1;
            }
        }
        // Keeps the field index in step with the constructor's order. With the rows field, slash,
        // field, the last row is reached with field at 1 and so writes values_[1]. It must advance
        // for every field row, matched or not.
        field += isField ? 1 : 0;
    }
    return answered;
}
