/*
 * Builds three groups of controls for the mapping channels of one surface record and turns their
 * clicks into calls on the tool. The click handlers do nothing while the page is locked. Copies
 * and the opening of the panels are left to the tool, whereas a step of the shown channel is
 * checked, recorded for undo and written into the record here. Fill goes the other way and sets
 * the enabled state and the channel text from the tool and its record.
 */
#include "modelling/surfacetools/CQorEditSurfaceToolUVWMapping.h"

#include "scene/QorSurfaceInfo.h"
#include "scenetools/QorSurfaceToolUVWMapping.h"
#include "ui/controls/CQorPushButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Item i is channel i, so Copy can hand the current index on as a channel number without a lookup.
// Adding, sorting or leaving out an item would break that.
QComboBox* ChannelList(QWidget* parent, int32_t id) {
    auto* list = new QComboBox(parent);
    list->setProperty("controlId", id);
    for (int i = 0; i < QorSurfaceToolUVWMapping::kChannelCount; ++i)
        list->addItem(QString::number(i));
    list->setCurrentIndex(0);
    return list;
}

} // namespace

CQorEditSurfaceToolUVWMapping::CQorEditSurfaceToolUVWMapping(QorSurfaceToolUVWMapping& tool,
                                                             CQorEditSurfaceTools* panel, QWidget* parent)
    : CQorEditSurfaceToolPage(tool, panel, parent) {
    setObjectName(QStringLiteral("CQorEditSurfaceToolUVWMapping"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    auto* tools = new QGroupBox(QStringLiteral("UVW Mapping Tools"), this);
    auto* toolsLayout = new QVBoxLayout(tools);
    auto* adjust = new CQorPushButton(QStringLiteral("Adjust UVW Mapping"), tools, 1002);
    edit_ = new CQorPushButton(QStringLiteral("Edit UVW Mapping"), tools, 2530);
    toolsLayout->addWidget(adjust);
    toolsLayout->addWidget(edit_);
    outer->addWidget(tools);

    auto* copy = new QGroupBox(QStringLiteral("Copy Mapping Channels"), this);
    auto* copyLayout = new QHBoxLayout(copy);
    source_ = ChannelList(copy, 1460);
    copyRight_ = new CQorPushButton(QStringLiteral("->"), copy, 1463);
    copyLeft_ = new CQorPushButton(QStringLiteral("<-"), copy, 1464);
    target_ = ChannelList(copy, 2529);
    copyLayout->addWidget(source_);
    copyLayout->addWidget(copyRight_);
    copyLayout->addWidget(copyLeft_);
    copyLayout->addWidget(target_);
    outer->addWidget(copy);

    auto* preview = new QGroupBox(QStringLiteral("Preview Mapping Channel"), this);
    auto* previewLayout = new QHBoxLayout(preview);
    channel_ = new QLineEdit(preview);
    channel_->setProperty("controlId", 2526);
    channel_->setReadOnly(true);
    channel_->setToolTip(QStringLiteral("Mapping Channel"));
    auto* down = new CQorPushButton(QStringLiteral("-"), preview, 2527);
    auto* up = new CQorPushButton(QStringLiteral("+"), preview, 2528);
    previewLayout->addWidget(channel_);
    previewLayout->addWidget(down);
    previewLayout->addWidget(up);
    outer->addWidget(preview);

    connect(adjust, &QPushButton::clicked, this, [this] {
        if (!IsLocked())
            Tool().OpenMappingPanel();
    });
    connect(edit_, &QPushButton::clicked, this, [this] {
        if (!IsLocked())
            Tool().OpenUVEditor();
    });
    connect(copyRight_, &QPushButton::clicked, this, [this] { Copy(true); });
    connect(copyLeft_, &QPushButton::clicked, this, [this] { Copy(false); });
    connect(down, &QPushButton::clicked, this, [this] { StepChannel(-1); });
    connect(up, &QPushButton::clicked, this, [this] { StepChannel(1); });
    // This has to come last: Fill uses the edit button, both copy buttons, both lists and the
    // channel field, which are null until they are made above.
    FillLocked();
}

// The cast holds because the constructor accepts only this tool type and passes that same object
// to the base class.
QorSurfaceToolUVWMapping& CQorEditSurfaceToolUVWMapping::Tool() const {
    return static_cast<QorSurfaceToolUVWMapping&>(GetTool());
}

// Only the editor button and the copy controls follow the editable flag; "Adjust UVW Mapping" and
// the channel steps stay enabled. Without a record the channel field is empty.
void CQorEditSurfaceToolUVWMapping::Fill() {
    const bool editable = Tool().editable != 0;
    for (QWidget* control :
         {static_cast<QWidget*>(edit_), static_cast<QWidget*>(copyRight_), static_cast<QWidget*>(copyLeft_),
          static_cast<QWidget*>(source_), static_cast<QWidget*>(target_)})
        control->setEnabled(editable);
    const QorSurfaceInfo* record = Tool().GetSurfaceInfo();
    channel_->setText(record != nullptr ? QString::number(record->GetDisplayChannel()) : QString());
}

void CQorEditSurfaceToolUVWMapping::Copy(bool toTarget) {
    if (IsLocked())
        return;
    // With 0 in the left list and 2 in the right one, "->" copies channel 0 to 2 and "<-" copies
    // channel 2 to 0.
    const int32_t from = toTarget ? source_->currentIndex() : target_->currentIndex();
    const int32_t to = toTarget ? target_->currentIndex() : source_->currentIndex();
    // The tool checks the channels and records its own step.
    Tool().CopyChannel(from, to);
    FocusView();
}

void CQorEditSurfaceToolUVWMapping::StepChannel(int32_t step) {
    if (IsLocked())
        return;
    QorSurfaceInfo* record = Tool().GetSurfaceInfo();
    // A missing record gives -1, which fails the range test like a step below the first channel:
    // "-" on channel 0 also gives -1, so nothing is written and no undo step is made.
    const int32_t channel = record != nullptr ? record->GetDisplayChannel() + step : -1;
    if (record != nullptr && channel >= 0 && channel < QorSurfaceToolUVWMapping::kChannelCount) {
        // The undo step is recorded before the record changes, so that it can hold the old
        // channel.
        Tool().RecordUndo();
        record->SetDisplayChannel(channel);
        Tool().Update();
        FillLocked();
    }
    FocusView();
}
