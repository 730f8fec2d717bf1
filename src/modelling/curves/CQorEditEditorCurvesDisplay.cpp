/*
 * Shows ten switches and three quality choices, and writes a clicked one into the curves editor's
 * state. One slot number from 0 to 9 ties together a switch, its control id and its flag: the
 * first five slots are the selected side, the rest the unselected side. Each click stores the new
 * value at once and then calls UpdateDisplay with a function that puts the old value back. Refresh
 * goes the other way and copies the state into the controls.
 */
#include "modelling/curves/CQorEditEditorCurvesDisplay.h"

#include "modelling/curves/CQorEditEditorCurves.h"
#include "scene/QorEditorBridgeCurves.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kSwitchCaptions[5] = {"Control Points", "Knots", "Spans", "Tangents", "Curves"};
constexpr const char* kCurvesQualityCaptions[3] = {"Low Quality", "Normal Quality", "High Quality"};

} // namespace

CQorEditEditorCurvesDisplay::CQorEditEditorCurvesDisplay(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorCurvesDisplay");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto* groups = new QHBoxLayout;
    for (int32_t g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(g == 0 ? "Selected" : "Unselected", this);
        auto* column = new QVBoxLayout(box);
        for (int32_t i = 0; i < 5; ++i) {
            auto* check = new QCheckBox(kSwitchCaptions[i], box);
            // Both boxes use the same captions, so the control id is added to keep the object
            // names apart. For g = 1 and i = 2 the slot is 7 and the name "Spans 1969".
            check->setObjectName(
                QString("%1 %2").arg(kSwitchCaptions[i]).arg(kSwitchIds[static_cast<size_t>(g * 5 + i)]));
            check->setProperty("controlId", kSwitchIds[static_cast<size_t>(g * 5 + i)]);
            check->setFocusPolicy(Qt::NoFocus);
            column->addWidget(check);
            switches_[static_cast<size_t>(g * 5 + i)] = check;
            // The slot is copied into the lambda, as the loop variables are gone when the click
            // comes.
            connect(check, &QCheckBox::clicked, this, [this, slot = g * 5 + i] { OnSwitch(slot); });
        }
        groups->addWidget(box);
    }
    layout->addLayout(groups);
    auto* quality = new QButtonGroup(this);
    for (int32_t q = 0; q < 3; ++q) {
        auto* radio = new QRadioButton(kCurvesQualityCaptions[q], this);
        radio->setObjectName(kCurvesQualityCaptions[q]);
        radio->setProperty("controlId", kQualityIds[static_cast<size_t>(q)]);
        radio->setFocusPolicy(Qt::NoFocus);
        quality->addButton(radio, q);
        layout->addWidget(radio);
        qualities_[static_cast<size_t>(q)] = radio;
        connect(radio, &QRadioButton::clicked, this, [this, q] { OnQuality(q); });
    }
}

// A click writes its own switch or the quality alone: the context menu may have set the others
// since the page showed them.
void CQorEditEditorCurvesDisplay::OnSwitch(int32_t slot) {
    if (editor_.IsClosing() || slot < 0 || slot >= 10)
        return;
    QorEditorStateCurves& state = editor_.GetState();
    // Slot 7, for example, is unselected spans: showUnselected at index 7 % 5 = 2.
    auto& side = slot < 5 ? state.showSelected : state.showUnselected;
    uint8_t& flag = side[static_cast<size_t>(slot % 5)];
    const uint8_t was = flag;
    flag = switches_[static_cast<size_t>(slot)]->isChecked() ? 1 : 0;
    // The reference names the flag inside the editor's state, not a local copy, so the function
    // can still restore it after this method has returned. The old value is captured by copy,
    // having been read before the write.
    editor_.UpdateDisplay([&flag, was] { flag = was; });
}

void CQorEditEditorCurvesDisplay::OnQuality(int32_t quality) {
    if (editor_.IsClosing() || quality < 0 || quality > 2)
        return;
    // Same pattern as in OnSwitch: read the old value, write the new one, hand over the way back.
    int32_t& setting = editor_.GetState().displayQuality;
    const int32_t was = setting;
    setting = quality;
    editor_.UpdateDisplay([&setting, was] { setting = was; });
}

void CQorEditEditorCurvesDisplay::Refresh(bool redraw) {
    if (redraw) {
        const QorEditorStateCurves& state = editor_.GetState();
        for (size_t i = 0; i < 5; ++i) {
            // setChecked does not emit clicked, so filling the controls never writes to the state.
            switches_[i]->setChecked(state.showSelected[i] != 0);
            switches_[i + 5]->setChecked(state.showUnselected[i] != 0);
        }
        const int32_t quality = state.displayQuality;
        // A quality outside 0 to 2 has no button, and the radios are left as they are.
        if (quality >= 0 && quality < 3)
            qualities_[static_cast<size_t>(quality)]->setChecked(true);
    }
    CQorEditDialog::Refresh(redraw);
}
