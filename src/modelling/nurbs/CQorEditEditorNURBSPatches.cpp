/*
 * Shows the one selected NURBS patch as numbers and knot types, and turns button clicks into edits
 * of the surface. Refresh reads the selection and fills the cached members, sends the matching
 * states to the modelling tool bar, and has ShowValues copy the members into the controls. Click
 * handlers do not change the members: they hand an operation to the editor's RunEdit along with a
 * text and a change kind, and new values come back through Refresh. The constructor has to add the
 * controls before the lookups by id are used, since those search the arrays it fills.
 */
#include "modelling/nurbs/CQorEditEditorNURBSPatches.h"

#include "core/QorMessageIds.h"
#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/QorNurbsEditSelection.h"
#include "modelling/nurbs/QorNurbsPatchOperations.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "ui/controls/CQorPushButton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace P = QorNurbsPatchOperations;
namespace NS = QorNurbsEditSelection;

namespace {

// The modelling tool bar's patch messages carry 255.
constexpr int32_t kPatchesToolBarParam = 255;

// The states of the single-patch controls, U then V: knot types, degree value, + and -.
constexpr int32_t kSingleEnables[] = {
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_OPEN,    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_CLAMPED,
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_CLOSED,  QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_OPEN,
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_CLAMPED, QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_CLOSED,
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_DEGREE,  QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_INC,
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_DEC,     QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_DEGREE,
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_INC,     QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_DEC,
};
constexpr int32_t kKnotStates[2][3] = {
    {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_OPEN, QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_CLAMPED,
     QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_CLOSED},
    {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_OPEN, QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_CLAMPED,
     QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_CLOSED},
};
constexpr int32_t kAnyEnables[] = {
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_DELETE, QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_FLIP_NORMAL,
    QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_REVERSE, QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_REVERSE};

constexpr const char* kKnotTexts[2][3] = {
    {"Set U Knot Type to Open", "Set U Knot Type to Clamped", "Set U Knot Type to Closed"},
    {"Set V Knot Type to Open", "Set V Knot Type to Clamped", "Set V Knot Type to Closed"},
};
// The position in these tables is the knot type itself: 0 open, 1 clamped, 2 closed. Reordering
// them would give a button the id of another type, and GetRadio would then return the wrong one.
constexpr int32_t kUKnotIds[3] = {CQorEditEditorNURBSPatches::kUOpen, CQorEditEditorNURBSPatches::kUClamped,
                                  CQorEditEditorNURBSPatches::kUClosed};
constexpr int32_t kVKnotIds[3] = {CQorEditEditorNURBSPatches::kVOpen, CQorEditEditorNURBSPatches::kVClamped,
                                  CQorEditEditorNURBSPatches::kVClosed};

} // namespace

CQorEditEditorNURBSPatches::CQorEditEditorNURBSPatches(CQorEditEditorNURBS& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorNURBSPatches");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    // A null label leaves column 0 empty, so the field and its two buttons sit in columns 1 to 3
    // in the single-row boxes as well.
    const auto stepper = [this](QGroupBox* box, QGridLayout* grid, int row, const char* label, int32_t field,
                                int32_t down, int32_t up) {
        if (label != nullptr)
            grid->addWidget(new QLabel(label, box), row, 0);
        grid->addWidget(AddField(field), row, 1);
        grid->addWidget(AddButton(down, "-"), row, 2);
        grid->addWidget(AddButton(up, "+"), row, 3);
    };

    auto* selector = new QGroupBox("Control Point Selector", this);
    auto* selectorGrid = new QGridLayout(selector);
    stepper(selector, selectorGrid, 0, "U:", kPointU, kPointUDown, kPointUUp);
    stepper(selector, selectorGrid, 1, "V:", kPointV, kPointVDown, kPointVUp);
    layout->addWidget(selector);

    const auto single = [&](const char* title, int32_t field, int32_t down, int32_t up) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        stepper(box, grid, 0, nullptr, field, down, up);
        layout->addWidget(box);
    };
    single("Patch Index", kPatchIndex, kPatchDown, kPatchUp);
    single("Patch U Degree", kDegreeU, kDegreeUDown, kDegreeUUp);
    single("Patch V Degree", kDegreeV, kDegreeVDown, kDegreeVUp);

    layout->addWidget(KnotGroup("Knot U Vector Type", P::kU, kUKnotIds));
    layout->addWidget(KnotGroup("Knot V Vector Type", P::kV, kVKnotIds));

    auto* operations = new QGridLayout;
    operations->addWidget(AddButton(kDelete, "Delete Patch"), 0, 0);
    operations->addWidget(AddButton(kFlipNormals, "Flip Normals"), 0, 1);
    operations->addWidget(AddButton(kReverseU, "Reverse U Dir"), 1, 0);
    operations->addWidget(AddButton(kReverseV, "Reverse V Dir"), 1, 1);
    layout->addLayout(operations);

    // Runs after the last AddButton call, because only buttons already in the array get connected.
    // The id is captured by value, so each handler keeps its own.
    for (int32_t i = 0; i < buttonCount_; ++i) {
        const int32_t id = buttonIds_[static_cast<size_t>(i)];
        connect(buttons_[static_cast<size_t>(i)], &CQorPushButton::clicked, this, [this, id] {
            switch (id) {
            case kPointUDown:
                OnPointIndexStep(P::kU, -1);
                break;
            case kPointUUp:
                OnPointIndexStep(P::kU, 1);
                break;
            case kPointVDown:
                OnPointIndexStep(P::kV, -1);
                break;
            case kPointVUp:
                OnPointIndexStep(P::kV, 1);
                break;
            case kPatchDown:
                OnPatchIndexStep(-1);
                break;
            case kPatchUp:
                OnPatchIndexStep(1);
                break;
            case kDegreeUDown:
                OnDegreeStep(P::kU, -1);
                break;
            case kDegreeUUp:
                OnDegreeStep(P::kU, 1);
                break;
            case kDegreeVDown:
                OnDegreeStep(P::kV, -1);
                break;
            case kDegreeVUp:
                OnDegreeStep(P::kV, 1);
                break;
            case kDelete:
                OnDelete();
                break;
            case kFlipNormals:
                OnFlipNormals();
                break;
            case kReverseU:
                OnReverse(P::kU);
                break;
            case kReverseV:
                OnReverse(P::kV);
                break;
            default:
                break;
            }
        });
    }
    // Only the controls' texts and marks are set here; the selection is not read and nothing is
    // enabled or disabled until Refresh runs.
    ShowValues();
}

// The button and its id go into two arrays at the same index, which is what GetButton and the
// connecting loop rely on. The constructor adds fourteen, so both arrays need at least that much
// room.
CQorPushButton* CQorEditEditorNURBSPatches::AddButton(int32_t id, const char* caption) {
    auto* button = new CQorPushButton(caption, this, id);
    button->setObjectName(QString::number(id));
    buttons_[static_cast<size_t>(buttonCount_)] = button;
    buttonIds_[static_cast<size_t>(buttonCount_)] = id;
    ++buttonCount_;
    return button;
}

QLineEdit* CQorEditEditorNURBSPatches::AddField(int32_t id) {
    // The values change through their buttons only.
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::number(id));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    fields_[static_cast<size_t>(fieldCount_)] = field;
    fieldIds_[static_cast<size_t>(fieldCount_)] = id;
    ++fieldCount_;
    return field;
}

// The direction must be 0 or 1, as it picks the slots in knotGroups_, knotBoxes_ and radios_. The
// radio buttons lie in radios_ as U's three and then V's three, so the closed type of direction 1
// is at 1 * 3 + 2 = 5.
QGroupBox* CQorEditEditorNURBSPatches::KnotGroup(const char* title, int32_t direction, const int32_t (&ids)[3]) {
    static constexpr const char* kCaptions[3] = {"Open", "Clamped (Multiple End Knots)", "Closed (Periodic)"};
    auto* box = new QGroupBox(title, this);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int32_t type = 0; type < 3; ++type) {
        auto* radio = new QRadioButton(kCaptions[type], box);
        radio->setObjectName(QString::number(ids[type]));
        radio->setProperty("controlId", ids[type]);
        group->addButton(radio, type);
        column->addWidget(radio);
        radios_[static_cast<size_t>(direction * 3 + type)] = radio;
    }
    // idClicked comes from a user's click and not from setChecked, so ShowValues can set the
    // buttons without starting an edit.
    connect(group, &QButtonGroup::idClicked, this, [this, direction](int type) { OnKnotType(direction, type); });
    knotGroups_[static_cast<size_t>(direction)] = group;
    knotBoxes_[static_cast<size_t>(direction)] = box;
    return box;
}

// Returns null for an id that was never added. The enabling methods use the result unchecked, so
// the ids they list must belong to buttons the constructor makes.
CQorPushButton* CQorEditEditorNURBSPatches::GetButton(int32_t id) const {
    for (int32_t i = 0; i < buttonCount_; ++i)
        if (buttonIds_[static_cast<size_t>(i)] == id)
            return buttons_[static_cast<size_t>(i)];
    return nullptr;
}

QRadioButton* CQorEditEditorNURBSPatches::GetRadio(int32_t id) const {
    for (int32_t direction = 0; direction < 2; ++direction)
        for (int32_t type = 0; type < 3; ++type)
            if ((direction == 0 ? kUKnotIds : kVKnotIds)[type] == id)
                return radios_[static_cast<size_t>(direction * 3 + type)];
    return nullptr;
}

QLineEdit* CQorEditEditorNURBSPatches::GetField(int32_t id) const {
    for (int32_t i = 0; i < fieldCount_; ++i)
        if (fieldIds_[static_cast<size_t>(i)] == id)
            return fields_[static_cast<size_t>(i)];
    return nullptr;
}

// Works from the cached members alone, so it can also put the controls back after a click that led
// to no edit.
void CQorEditEditorNURBSPatches::ShowValues() {
    GetField(kPointU)->setText(QString::number(pointIndex_[0]));
    GetField(kPointV)->setText(QString::number(pointIndex_[1]));
    GetField(kPatchIndex)->setText(QString::number(patchIndex_));
    GetField(kDegreeU)->setText(QString::number(degree_[0]));
    GetField(kDegreeV)->setText(QString::number(degree_[1]));
    for (int32_t direction = 0; direction < 2; ++direction) {
        QButtonGroup* group = knotGroups_[static_cast<size_t>(direction)];
        const int32_t type = knotType_[static_cast<size_t>(direction)];
        // An exclusive group cannot turn its last button off.
        group->setExclusive(false);
        // With a type of -1 no button matches and all three end up off, which is how the page
        // looks without a single selected patch.
        for (int32_t t = 0; t < 3; ++t)
            radios_[static_cast<size_t>(direction * 3 + t)]->setChecked(t == type);
        group->setExclusive(true);
    }
}

// Kept apart from SetSingleEnabled because one selected patch is not enough here: a single control
// point must also be found in its grid.
void CQorEditEditorNURBSPatches::SetSelectorEnabled(bool on) {
    for (int32_t id : {kPointU, kPointV})
        GetField(id)->setEnabled(on);
    for (int32_t id : {kPointUDown, kPointUUp, kPointVDown, kPointVUp})
        GetButton(id)->setEnabled(on);
}

void CQorEditEditorNURBSPatches::SetSingleEnabled(bool on) {
    for (int32_t id : {kPatchIndex, kDegreeU, kDegreeV})
        GetField(id)->setEnabled(on);
    for (int32_t id : {kPatchDown, kPatchUp, kDegreeUDown, kDegreeUUp, kDegreeVDown, kDegreeVUp})
        GetButton(id)->setEnabled(on);
    for (QGroupBox* box : knotBoxes_)
        box->setEnabled(on);
}

// Counts the selected patches and then treats exactly one as the case with values to show; none
// and several both clear the page. With patches 2 and 5 selected, for example, selected is 2 and
// last is 5, and the single-patch controls go off while delete, flip and reverse stay on.
void CQorEditEditorNURBSPatches::Refresh(bool redraw) {
    const QorSurfaceNURBS* surface = editor_.GetSurface();
    int32_t selected = 0;
    int32_t last = -1;
    // A missing surface ends the loop at once and counts as nothing selected, which also means
    // surface is not null wherever selected is 1.
    for (int32_t i = 0; surface != nullptr && i < surface->GetPatchCount(); ++i) {
        if (NS::IsSelected(*surface->GetPatch(i))) {
            ++selected;
            last = i;
        }
    }
    selectorFound_ = false;
    if (selected == 1) {
        const QorNURBSPatch& patch = *surface->GetPatch(last);
        degree_ = {patch.GetDegreeU(), patch.GetDegreeV()};
        knotType_ = {patch.GetKnotTypeU(), patch.GetKnotTypeV()};
        patchIndex_ = last;
        SetSingleEnabled(true);
        for (int32_t id : kSingleEnables)
            editor_.Send(id, kPatchesToolBarParam, 1);
        // Sends all three states per direction, so the earlier type goes back to 0 as the new one
        // gets 1: clamped gives 0, 1, 0.
        for (int32_t direction = 0; direction < 2; ++direction)
            for (int32_t type = 0; type < 3; ++type)
                editor_.Send(kKnotStates[direction][type], kPatchesToolBarParam,
                             knotType_[static_cast<size_t>(direction)] == type ? 1 : 0);
        editor_.Send(QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_DEGREE, kPatchesToolBarParam, degree_[0]);
        editor_.Send(QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_DEGREE, kPatchesToolBarParam, degree_[1]);

        const int32_t point = P::GetSingleSelectedPoint(*surface);
        int32_t u = 0;
        int32_t v = 0;
        // FindGridEntry runs only if a single point is selected. If it does not find that point in
        // this patch, the selector shows 0, 0 and stays disabled.
        selectorFound_ = point >= 0 && P::FindGridEntry(patch, point, u, v);
        pointIndex_ = selectorFound_ ? std::array<int32_t, 2>{u, v} : std::array<int32_t, 2>{0, 0};
    } else {
        SetSingleEnabled(false);
        for (int32_t id : kSingleEnables)
            editor_.Send(id, kPatchesToolBarParam, 0);
        for (const auto& direction : kKnotStates)
            for (int32_t id : direction)
                editor_.Send(id, kPatchesToolBarParam, 0);
        editor_.Send(QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_DEGREE, kPatchesToolBarParam, 0);
        editor_.Send(QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_DEGREE, kPatchesToolBarParam, 0);
        pointIndex_ = {0, 0};
        patchIndex_ = 0;
        degree_ = {0, 0};
        // This is -1 rather than 0, since 0 is the open type and would mark its button.
        knotType_ = {-1, -1};
    }
    SetSelectorEnabled(selectorFound_);

    const bool any = selected > 0;
    for (int32_t id : {kDelete, kFlipNormals, kReverseU, kReverseV})
        GetButton(id)->setEnabled(any);
    for (int32_t id : kAnyEnables)
        editor_.Send(id, kPatchesToolBarParam, any ? 1 : 0);
    ShowValues();
    CQorEditDialog::Refresh(redraw);
}

// Starts from the grid position the last Refresh found, so it does nothing unless that search
// succeeded. The step is given the copies u and v; pointIndex_ is left for Refresh to update from
// the new selection.
void CQorEditEditorNURBSPatches::OnPointIndexStep(int32_t direction, int32_t delta) {
    const int32_t patchIndex = editor_.GetSingleSelectedPatch();
    QorSurfaceNURBS* surface = editor_.GetSurface();
    if (patchIndex < 0 || surface == nullptr || !selectorFound_)
        return;
    const QorNURBSPatch& patch = *surface->GetPatch(patchIndex);
    int32_t u = pointIndex_[0];
    int32_t v = pointIndex_[1];
    const char* text = direction == P::kU ? "Update Point U Index" : "Update Point V Index";
    editor_.RunEdit(
        text, [&](QorSurfaceNURBS& edited) { return P::StepGridEntry(edited, patch, u, v, direction, delta); },
        CQorEditEditorNURBS::kSelectionChanged);
}

void CQorEditEditorNURBSPatches::OnPatchIndexStep(int32_t delta) {
    if (editor_.GetSingleSelectedPatch() < 0)
        return;
    // Reported as a selection change, unlike the degree and knot edits, which are reported as
    // structure changes.
    editor_.RunEdit(
        "Update Patch Index", [&](QorSurfaceNURBS& surface) { return P::StepPatchIndex(surface, delta); },
        CQorEditEditorNURBS::kSelectionChanged);
}

void CQorEditEditorNURBSPatches::OnKnotType(int32_t direction, int32_t type) {
    // Checked before RunEdit because both values index kKnotTexts; a type of 3 would read past its
    // row.
    if (type < 0 || type > 2 || (direction != P::kU && direction != P::kV))
        return;
    // When an edit did happen, the members may still hold the old type at this point, so
    // ShowValues is called for the unchanged case only.
    const bool changed = editor_.RunEdit(
        kKnotTexts[direction][type], [&](QorSurfaceNURBS& surface) { return P::SetKnotType(surface, direction, type); },
        CQorEditEditorNURBS::kStructureChanged);
    // A click that changed nothing still turned its button on.
    if (!changed)
        ShowValues();
}

// Makes no selection check of its own; the result of StepDegree goes to RunEdit, and the degree
// field is not touched here. It shows the new value once Refresh has read it from the patch.
void CQorEditEditorNURBSPatches::OnDegreeStep(int32_t direction, int32_t delta) {
    editor_.RunEdit(
        direction == P::kU ? "Update U Degree" : "Update V Degree",
        [&](QorSurfaceNURBS& surface) { return P::StepDegree(surface, direction, delta); },
        CQorEditEditorNURBS::kStructureChanged);
}

// Open to several selected patches at once, since Refresh enables its button for one or more.
void CQorEditEditorNURBSPatches::OnFlipNormals() {
    editor_.RunEdit(
        "Flip Patch(es) Normals", [](QorSurfaceNURBS& surface) { return P::FlipNormals(surface); },
        CQorEditEditorNURBS::kStructureChanged);
}

void CQorEditEditorNURBSPatches::OnReverse(int32_t direction) {
    editor_.RunEdit(
        direction == P::kU ? "Reverse Patch(es) in U Direction" : "Reverse Patch(es) in V Direction",
        [&](QorSurfaceNURBS& surface) { return P::Reverse(surface, direction); },
        CQorEditEditorNURBS::kStructureChanged);
}

// After a deletion the cached patchIndex_ may no longer name a patch; Refresh recounts the
// selection and replaces it.
void CQorEditEditorNURBSPatches::OnDelete() {
    editor_.RunEdit(
        "Delete Patch(es)", [](QorSurfaceNURBS& surface) { return P::DeleteSelected(surface); },
        CQorEditEditorNURBS::kStructureChanged);
}

void CQorEditEditorNURBSPatches::OnOK() {
    setFocus(Qt::OtherFocusReason);
}
