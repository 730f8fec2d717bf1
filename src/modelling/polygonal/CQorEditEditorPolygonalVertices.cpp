/*
 * Runs the vertex operations of the page through the editor's RunRecorded, each under its own
 * title. The number fields write into the page's members, which the operations then read. Refresh
 * goes the other way: it loads the mapping and the colour of the last selected vertex, while the
 * lock, the combine switch, the channel and the radius are the page's own settings. Edits that
 * only change values in vertices pass a function that collects the selected ones; edits that
 * change the topology do not. The operations do nothing while the editor is not ready.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalVertices.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorPolyVertexOperations.h"
#include "scene/QorPolyVertexWeld.h"
#include "scene/QorSurfacePolygonal.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include <new>

namespace O = QorPolyVertexOperations;

namespace {

using Editor = CQorEditEditorPolygonal;

constexpr const char* kMappingTitles[3] = {"Update Vertices U Mapping", "Update Vertices V Mapping",
                                           "Update Vertices W Mapping"};

} // namespace

CQorEditEditorPolygonalVertices::CQorEditEditorPolygonalVertices(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalVertices") {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* top = new QGridLayout;
    layout->addLayout(top);
    AddButton(top, 0, 0, "Delete", kDelete, [this] { OnDelete(); });
    AddButton(top, 0, 1, "Delete Isolated", kDeleteIsolated, [this] { OnDeleteIsolated(); });
    auto* lockGrid = new QGridLayout;
    layout->addLayout(lockGrid);
    AddCheck(lockGrid, "Subdivision Locked", kLocked, [this] { OnLocked(); });

    auto* mapping = new QGridLayout;
    layout->addLayout(mapping);
    // Shared by the channel and the radius, which change no vertex by themselves. For the channel
    // the reread matters: u, v and w must come from the newly chosen channel before one of them is
    // edited.
    const auto reread = [this] { Refresh(true); };
    AddNumber(mapping, "Mapping Channel", kChannel, kChannelSpinner, CQorNumericEdit::kInt, &channel_, 0, 3, 0.1, 1, 0,
              reread);
    auto* uvwBox = new QGroupBox("UVW Coordinates", this);
    auto* uvw = new QGridLayout(uvwBox);
    AddNumber(uvw, "U", kU, kUSpinner, CQorNumericEdit::kDouble, &u_, -1000, 1000, 0.01, 0.01, 0,
              [this] { OnMapping(0); });
    AddNumber(uvw, "V", kV, kVSpinner, CQorNumericEdit::kDouble, &v_, -1000, 1000, 0.01, 0.01, 0,
              [this] { OnMapping(1); });
    AddNumber(uvw, "W", kW, kWSpinner, CQorNumericEdit::kDouble, &w_, -1000, 1000, 0.01, 0.01, 0,
              [this] { OnMapping(2); });
    layout->addWidget(uvwBox);

    auto* colorBox = new QGroupBox("Vertex Colors", this);
    auto* colors = new QGridLayout(colorBox);
    preview_ = new CQorImagePreview(colorBox);
    preview_->setMinimumSize(40, 20);
    preview_->setProperty("controlId", kColor);
    // The preview is not made by the Add helpers, so it is entered by hand; without this Refresh
    // would not enable and disable it with the other controls.
    controls_[kColor] = preview_;
    colors->addWidget(preview_, 0, 0);
    AddButton(colors, 0, 1, "Change Color...", kChangeColor, [this] { OnChangeColor(); });
    layout->addWidget(colorBox);

    auto* weld = new QGridLayout;
    layout->addLayout(weld);
    AddNumber(weld, "Welding Radius", kRadius, kRadiusSpinner, CQorNumericEdit::kDouble, &radius_, 0, 10000, 0.001,
              0.001, 0.001, reread);
    AddCheck(weld, "Combine Vertices (to single vertex)", kCombine, [this] {
        combine_ = GetCheck(kCombine)->isChecked();
        Refresh(true);
    });
    auto* buttons = new QGridLayout;
    layout->addLayout(buttons);
    AddButton(buttons, 0, 0, "Seperate", kSeparate, [this] { OnSeparate(); });
    AddButton(buttons, 0, 1, "Weld", kWeld, [this] { OnWeld(); });
    layout->addStretch(1);
}

void CQorEditEditorPolygonalVertices::Refresh(bool redraw) {
    const bool vertices = editor_.GetBridge().elementMode == QorPolyEditSelection::kVertices;
    for (const auto& [id, control] : controls_)
        control->setEnabled(vertices);
    // With no surface the fields take the values a new Shown starts with, so nothing stays behind
    // from an earlier surface.
    O::Shown shown;
    if (const QorSurfacePolygonal* surface = editor_.GetSurface())
        O::ShowVertex(*surface, editor_.LastSelected(QorPolyEditSelection::kVertices), channel_, shown);
    u_ = shown.u;
    v_ = shown.v;
    w_ = shown.w;
    color_ = shown.color;
    // These two come from the page and not from the vertex shown, so selecting another vertex does
    // not change them.
    GetCheck(kLocked)->setChecked(locked_);
    GetCheck(kCombine)->setChecked(combine_);
    // The fields are shown only after u_, v_ and w_ are loaded, because they display those
    // variables directly.
    ShowNumbers();
    ShowColor();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalVertices::ShowColor() {
    // The buffer is made at the first use. If it still is not there afterwards, the fill is
    // skipped and the preview is just repainted.
    if (!preview_->HasBuffer())
        preview_->AllocateBuffer();
    if (preview_->HasBuffer())
        preview_->Fill(color_);
    preview_->update();
}

// Sets the member as well as the box, since OnWeld reads combine_ and not the box.
void CQorEditEditorPolygonalVertices::SetCombine(bool combine) {
    combine_ = combine;
    GetCheck(kCombine)->setChecked(combine);
}

void CQorEditEditorPolygonalVertices::OnDelete() {
    if (editor_.IsReady())
        editor_.RunRecorded("Delete Vertices", O::DeleteSelectedVertices, Editor::kTopologyChanged);
}

void CQorEditEditorPolygonalVertices::OnDeleteIsolated() {
    if (editor_.IsReady())
        editor_.RunRecorded("Delete Isolated Vertices", O::DeleteIsolatedVertices, Editor::kTopologyChanged);
}

void CQorEditEditorPolygonalVertices::OnLocked() {
    if (!editor_.IsReady())
        return;
    const bool was = locked_;
    // Stored before the run, because the operation reads locked_ through this when it is called.
    locked_ = GetCheck(kLocked)->isChecked();
    try {
        editor_.RunRecorded(
            "Subdivision Lock Vertices", O::CollectSelectedVertices,
            [this](QorSurfacePolygonal& s) { return O::SetSelectedLocked(s, locked_); }, Editor::kRestored);
    } catch (const std::bad_alloc&) {
        // Refused: the box shows again what the vertices were last given, not the click.
        locked_ = was;
        throw;
    }
}

void CQorEditEditorPolygonalVertices::OnChangeColor() {
    if (!editor_.IsReady())
        return;
    // The picker opens on the vertex's colour as it is now, not as the page last showed it: a part
    // the user leaves alone keeps what was set since.
    O::Shown shown;
    // color_ is replaced only when a vertex could be read; otherwise the picker opens on the
    // colour the page last had.
    if (const QorSurfacePolygonal* surface = editor_.GetSurface())
        if (O::ShowVertex(*surface, editor_.LastSelected(QorPolyEditSelection::kVertices), channel_, shown))
            color_ = shown.color;
    // The picker works on a copy, so a cancel leaves color_ as it was.
    QorColor picked = color_;
    // Cancel opens no record.
    if (!CQorEditColorPicker::Choose(this, picked))
        return;
    color_ = picked;
    // The operation refers to the local picked, so it is valid only while this function runs.
    editor_.RunRecorded(
        "Update Vertices Colors", O::CollectSelectedVertices,
        [&picked](QorSurfacePolygonal& s) { return O::SetSelectedColor(s, picked); }, Editor::kRestored);
    ShowColor();
}

void CQorEditEditorPolygonalVertices::OnMapping(int component) {
    if (!editor_.IsReady() || component < 0 || component > 2)
        return;
    // The field has already written its member when this runs. The value is narrowed to float for
    // the vertex: a typed 0.1 is stored as about 0.1000000015.
    const double value = component == 0 ? u_ : component == 1 ? v_ : w_;
    editor_.RunRecorded(
        kMappingTitles[component], O::CollectSelectedVertices,
        [&](QorSurfacePolygonal& s) {
            return O::SetSelectedMapping(s, channel_, component, static_cast<float>(value));
        },
        -1);
    // Reads the coordinates back from the surface, so the field shows the stored float and not the
    // typed double.
    Refresh(true);
}

void CQorEditEditorPolygonalVertices::OnSeparate() {
    if (editor_.IsReady())
        editor_.RunRecorded("Separate Welded Vertices", O::SeparateSelectedVertices, Editor::kTopologyChanged);
}

void CQorEditEditorPolygonalVertices::OnWeld() {
    if (!editor_.IsReady())
        return;
    // The operation reports a change only when at least one vertex was welded, so a radius that
    // reaches no other vertex returns false. The radius and the combine switch are read when the
    // operation runs.
    editor_.RunRecorded(
        "Weld Vertices",
        [this](QorSurfacePolygonal& s) { return QorPolyVertexWeld::WeldSelected(s, radius_, combine_).welded > 0; },
        Editor::kTopologyChanged);
}
