/*
 * Builds a page of check boxes and radio buttons over the display settings held in the NURBS
 * editor's state, and keeps no copy of those settings itself. A slot number from 0 to 11 ties
 * together a switch's control id, its widget and its byte in the state, so the tables, the
 * constructor and StateByte have to agree on the order. Refresh carries the state into the
 * controls; a click goes the other way, through ChangeDisplay, with one function that applies the
 * new value and one that restores the old.
 */
#include "modelling/nurbs/CQorEditEditorNURBSDisplay.h"

#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "ui/controls/CQorCheckButton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using Page = CQorEditEditorNURBSDisplay;

// The switches in slot order: per column its "Patches" box, then the four of "Patches Display";
// then the two drawing switches.
constexpr int32_t kSwitchIds[Page::kSwitchCount] = {
    Page::kSelectedPatches,         Page::kSelectedControlPoints, Page::kSelectedControlNet,
    Page::kSelectedIsoparms,        Page::kSelectedWireframe,     Page::kUnselectedPatches,
    Page::kUnselectedControlPoints, Page::kUnselectedControlNet,  Page::kUnselectedIsoparms,
    Page::kUnselectedWireframe,     Page::kTransparent,           Page::kDoubleSided};
// Entry i lands in slot column * 5 + 1 + i, so this order has to match both kSwitchIds and cases 1
// to 4 of StateByte.
constexpr const char* kInnerCaptions[4] = {"Control Points", "Control Net", "Isoparms", "Wireframe"};
constexpr int32_t kQualityIds[3] = {Page::kLowQuality, Page::kNormalQuality, Page::kHighQuality};
constexpr const char* kNurbsQualityCaptions[3] = {"Low Quality", "Normal Quality", "High Quality"};

} // namespace

CQorEditEditorNURBSDisplay::CQorEditEditorNURBSDisplay(CQorEditEditorNURBS& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorNURBSDisplay");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    const auto makeSwitch = [this](int32_t slot, const char* caption, QWidget* parent) {
        auto* box = new CQorCheckButton(caption, parent, kSwitchIds[slot]);
        box->setObjectName(QString::number(kSwitchIds[slot]));
        switches_[static_cast<size_t>(slot)] = box;
        connect(box, &CQorCheckButton::Notify, this, [this, slot](int, int) { OnSwitch(slot); });
        return box;
    };
    auto* columns = new QHBoxLayout;
    for (int32_t column = 0; column < 2; ++column) {
        auto* group = new QGroupBox(column == 0 ? "Selected" : "Unselected", this);
        auto* inside = new QVBoxLayout(group);
        inside->addWidget(makeSwitch(column * 5, "Patches", group));
        auto* display = new QGroupBox("Patches Display", group);
        auto* inner = new QVBoxLayout(display);
        for (int32_t i = 0; i < 4; ++i)
            inner->addWidget(makeSwitch(column * 5 + 1 + i, kInnerCaptions[i], display));
        inside->addWidget(display);
        columns->addWidget(group);
    }
    layout->addLayout(columns);
    layout->addWidget(makeSwitch(10, "Transparent (D3D)", this));
    layout->addWidget(makeSwitch(11, "Double Sided (D3D)", this));

    qualityGroup_ = new QButtonGroup(this);
    for (int32_t q = 0; q < 3; ++q) {
        auto* radio = new QRadioButton(kNurbsQualityCaptions[q], this);
        radio->setObjectName(QString::number(kQualityIds[q]));
        radio->setProperty("controlId", kQualityIds[q]);
        // The group id is the quality 0 to 2 rather than the control id, so idClicked can pass it
        // straight to OnQuality.
        qualityGroup_->addButton(radio, q);
        quality_[static_cast<size_t>(q)] = radio;
        layout->addWidget(radio);
    }
    connect(qualityGroup_, &QButtonGroup::idClicked, this, [this](int quality) { OnQuality(quality); });
    Refresh(true);
}

// Slots 10 and 11 are taken out first, since 10 % 5 is 0 and would otherwise read as a patches
// switch. Slot 7, for example, gives side 1 and case 2, the control net of unselected patches.
uint8_t* CQorEditEditorNURBSDisplay::StateByte(int32_t slot) const {
    QorEditorStateNURBS& state = editor_.GetState();
    if (slot == 10)
        return &state.transparent;
    if (slot == 11)
        return &state.doubleSided;
    // Slot 0 of each pair is the selected patches'.
    const size_t side = slot < 5 ? 0 : 1;
    switch (slot % 5) {
    case 0:
        return &state.showPatches[side];
    case 1:
        return &state.showControlPoints[side];
    case 2:
        return &state.showControlNet[side];
    case 3:
        return &state.showIsoparms[side];
    default:
        return &state.showWireframe[side];
    }
}

CQorCheckButton* CQorEditEditorNURBSDisplay::GetSwitch(int32_t id) const {
    for (int32_t slot = 0; slot < kSwitchCount; ++slot)
        if (kSwitchIds[slot] == id)
            return switches_[static_cast<size_t>(slot)];
    return nullptr;
}

QRadioButton* CQorEditEditorNURBSDisplay::GetQualityButton(int32_t quality) const {
    return quality >= 0 && quality < 3 ? quality_[static_cast<size_t>(quality)] : nullptr;
}

void CQorEditEditorNURBSDisplay::Refresh(bool redraw) {
    for (int32_t slot = 0; slot < kSwitchCount; ++slot)
        switches_[static_cast<size_t>(slot)]->SetChecked(*StateByte(slot) != 0);
    const int32_t quality = editor_.GetState().displayQuality;
    // A stored quality outside 0 to 2 finds no button and leaves the radio buttons as they were.
    if (QRadioButton* radio = GetQualityButton(quality))
        radio->setChecked(true);
    CQorEditDialog::Refresh(redraw);
}

// Each click writes what it changed alone: the context menu may have set the rest since it was shown.
void CQorEditEditorNURBSDisplay::OnSwitch(int32_t slot) {
    if (!editor_.IsReady() || slot < 0 || slot >= kSwitchCount)
        return;
    // The two functions hold the byte's address and plain values, not this page or its check box,
    // so running them later needs only the editor's state to be still in place.
    uint8_t* setting = StateByte(slot);
    const uint8_t was = *setting;
    const uint8_t now = switches_[static_cast<size_t>(slot)]->IsChecked() ? 1 : 0;
    editor_.ChangeDisplay([setting, now] { *setting = now; }, [setting, was] { *setting = was; },
                          CQorEditEditorNURBS::kDisplayChanged);
}

void CQorEditEditorNURBSDisplay::OnQuality(int32_t quality) {
    if (!editor_.IsReady() || quality < 0 || quality > 2)
        return;
    // A click has already checked the button; this keeps it in step when the method is called
    // directly.
    quality_[static_cast<size_t>(quality)]->setChecked(true);
    int32_t& setting = editor_.GetState().displayQuality;
    const int32_t was = setting;
    // Capturing setting by reference binds to the field in the state, not to a local, so it stays
    // usable after this method returns.
    editor_.ChangeDisplay([&setting, quality] { setting = quality; }, [&setting, was] { setting = was; },
                          CQorEditEditorNURBS::kStructureChanged);
}

// Takes the focus onto the page itself and does not call the base class's OnOK.
void CQorEditEditorNURBSDisplay::OnOK() {
    setFocus(Qt::OtherFocusReason);
}
