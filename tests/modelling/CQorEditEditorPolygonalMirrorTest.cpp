// The Mirror and Subdivision pages: what they tell the tool bar, the previews they set up and the
// two operations that replace the edited mesh.

#include "PolyEditorFixture.h"

#include "core/QorMessageIds.h"
#include "modelling/polygonal/CQorEditEditorPolygonalMirror.h"
#include "modelling/polygonal/CQorEditEditorPolygonalSubdivision.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
using Mirror = CQorEditEditorPolygonalMirror;
using Subdivision = CQorEditEditorPolygonalSubdivision;

// Drives the two pages through real mouse clicks and reads the results from three places: the
// editor's values, the controls on the pages and the messages the listener has recorded.
class PolyMirror : public PolyEditor {
protected:
    Mirror& MPage() { return *editor->GetMirrorPage(); }
    Subdivision& SPage() { return *editor->GetSubdivisionPage(); }
    // Clicks near the left edge, at x = 6, where a check box or radio button has its indicator;
    // the middle of a wide control could lie beyond its label and miss. Events are processed
    // before returning, so queued work is done when the caller looks. The ASSERT leaves this
    // helper only, not the test that called it.
    void PressOn(CQorEditEditorPolygonalPage& page, int32_t id) {
        QWidget* control = page.GetControl(id);
        ASSERT_NE(control, nullptr) << id;
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
        QApplication::processEvents();
    }
    // Index 0 is the newest undo step, and its first string is the name of the operation. An empty
    // history gives an empty string, which then fails the comparison instead of crashing.
    std::string TopUndo() {
        const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
        return record != nullptr ? record->GetString(0).ToStdString() : std::string();
    }
    // The messages of one sender's kind, as (id, data).
    std::vector<std::pair<int32_t, int64_t>> Told(int32_t first, int32_t last) {
        // Only the id and the data are kept. The field between them is checked in passing, so
        // callers need not repeat it.
        std::vector<std::pair<int32_t, int64_t>> told;
        for (const auto& m : Messages(first, last)) {
            EXPECT_EQ(m[1], 255);
            told.emplace_back(static_cast<int32_t>(m[0]), m[2]);
        }
        return told;
    }
};

TEST_F(PolyMirror, TheRefreshesTellTheToolBarTheirValues) {
    // The values are written past the pages and messages, so nothing has been told and no control
    // has changed until the refreshes below.
    editor->GetMirrorValues().preview = true;
    editor->GetMirrorValues().axis = 2;
    auto& sub = editor->GetSubdivisionValues();
    // The flags alternate between true and false, so two messages that swapped their values would
    // mostly show up in the table below.
    sub.iterations = 3;
    sub.freezeContour = true;
    sub.useFacesEdges = false;
    sub.hideSource = true;
    sub.selectedFaces = false;
    // Only what the two refreshes send may be counted.
    listener->messages.clear();
    MPage().Refresh(true);
    SPage().Refresh(true);
    using P = std::vector<std::pair<int32_t, int64_t>>;
    // Comparing with a list of one pair also checks the number of messages: a second one with the
    // same value would fail.
    EXPECT_EQ(Told(QOR_MESSAGE_MODELING_POLY_SET_MIRROR_ENABLE, QOR_MESSAGE_MODELING_POLY_SET_MIRROR_ENABLE),
              (P{{QOR_MESSAGE_MODELING_POLY_SET_MIRROR_ENABLE, 1}}));
    // The axis is told as a separate on or off for each button. Axis 2 therefore gives 0 for X and
    // 1 for Z.
    EXPECT_EQ(Told(QOR_MESSAGE_MODELING_POLY_SET_MIRROR_X, QOR_MESSAGE_MODELING_POLY_SET_MIRROR_X),
              (P{{QOR_MESSAGE_MODELING_POLY_SET_MIRROR_X, 0}}));
    EXPECT_EQ(Told(QOR_MESSAGE_MODELING_POLY_SET_MIRROR_Z, QOR_MESSAGE_MODELING_POLY_SET_MIRROR_Z),
              (P{{QOR_MESSAGE_MODELING_POLY_SET_MIRROR_Z, 1}}));
    const std::pair<int32_t, int64_t> expected[] = {{QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_ITERATIONS, 3},
                                                    {QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_CONTOUR, 1},
                                                    {QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_FACES, 0},
                                                    {QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_HIDE, 1},
                                                    {QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_SELECTED, 0}};
    for (const auto& [id, data] : expected)
        EXPECT_EQ(Told(id, id), (P{{id, data}})) << id;
    EXPECT_TRUE(MPage().GetCheck(Mirror::kPreview)->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(MPage().GetControl(Mirror::kAxisZ))->isChecked());
    EXPECT_EQ(SPage().GetEdit(Subdivision::kIterations)->text().toStdString(), "3");
}

// Turning the preview on builds a second surface beside the edited one, and changing the axis
// rebuilds it. Neither touches the edited mesh, which is why the undo count must stand still.
TEST_F(PolyMirror, ThePreviewSwitchBuildsTheMirrorImageWithoutARecord) {
    UseCube();
    const int undos = Undos();
    PressOn(MPage(), Mirror::kPreview);
    EXPECT_TRUE(editor->GetMirrorValues().preview);
    ASSERT_NE(editor->GetMirrorImage(), nullptr);
    // 24 is the cube's own count: the image holds the reflection alone, not the source together
    // with it.
    EXPECT_EQ(editor->GetMirrorImage()->GetVertexCount(), 24);
    // The axis has not been chosen yet and starts as X, so x is the coordinate that changes sign.
    EXPECT_DOUBLE_EQ(editor->GetMirrorImage()->GetVertices()[0].position.x, -Surface()->GetVertices()[0].position.x);
    PressOn(MPage(), Mirror::kAxisY);
    EXPECT_EQ(editor->GetMirrorValues().axis, 1);
    EXPECT_DOUBLE_EQ(editor->GetMirrorImage()->GetVertices()[0].position.y, -Surface()->GetVertices()[0].position.y);
    EXPECT_EQ(Undos(), undos);
    // The message toggles. It carries 1 here and turns the preview off, and in the next test the
    // same message turns it on. The returned 1 says the editor has taken it.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_MIRROR_ENABLE, 1, 0), 1);
    EXPECT_EQ(editor->GetMirrorImage(), nullptr);
    EXPECT_FALSE(MPage().GetCheck(Mirror::kPreview)->isChecked());
    // The axis can be set while the preview is off; it is then just stored.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_MIRROR_X, 1, 0), 1);
    EXPECT_EQ(editor->GetMirrorValues().axis, 0);
}

TEST_F(PolyMirror, MirrorWithThePreviewOffStillMirrorsAndIsOneUndoStep) {
    UseCube();
    const auto before = Saved();
    const int undos = Undos();
    PressOn(MPage(), Mirror::kMirror);
    // The mirrored copy is added in a single undo step, so one Undo further down is enough to
    // bring the old bytes back.
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Mirror");
    // The cube spans -0.5 to 0.5: nothing lies within 0.01 of the plane.
    EXPECT_EQ(Surface()->GetVertexCount(), 48);
    EXPECT_EQ(Surface()->GetFaceCount(), 12);
    EXPECT_FALSE(editor->GetMirrorValues().preview);
    EXPECT_FALSE(MPage().GetCheck(Mirror::kPreview)->isChecked());
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
    // With the preview on, Mirror turns it off.
    editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_MIRROR_ENABLE, 1, 0);
    editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_MIRROR_EXECUTE, 1, 0);
    EXPECT_FALSE(editor->GetMirrorValues().preview);
    EXPECT_EQ(editor->GetMirrorImage(), nullptr);
    // Again 48 and not more: the operation mirrors the source once, and the image built for the
    // preview is not added on top.
    EXPECT_EQ(Surface()->GetVertexCount(), 48);
}

// Without an iteration there is no subdivided surface to apply, so the button must leave the mesh
// as it is and keep an empty step out of the history.
TEST_F(PolyMirror, SubdivideAtZeroIterationsChangesNothingAndLeavesNoRecord) {
    UseCube();
    const auto before = Saved();
    const int undos = Undos();
    PressOn(SPage(), Subdivision::kSubdivide);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Saved(), before);
}

TEST_F(PolyMirror, SubdivideAppliesThePreviewAndUndoBringsTheSurfaceBack) {
    UseCube();
    const auto before = Saved();
    // The mirror is switched on first, so that the subdivision has the mirrored surface as its
    // source.
    editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_MIRROR_ENABLE, 1, 0);
    editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC, 1, 0);
    ASSERT_NE(editor->GetSubdivisionPreview(), nullptr);
    // The preview subdivides the mirrored surface: twice the cube's faces, four times over.
    const int32_t previewFaces = editor->GetSubdivisionPreview()->GetFaceCount();
    // One iteration splits each quad into four, so the 12 faces of the cube and its image become
    // 48.
    EXPECT_EQ(previewFaces, 2 * 6 * 4);
    const int undos = Undos();
    PressOn(SPage(), Subdivision::kSubdivide);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(TopUndo(), "Subdivide");
    EXPECT_EQ(Surface()->GetFaceCount(), previewFaces);
    // Applying resets the iterations and the mirror switch. Were they kept, the result would at
    // once be previewed mirrored and subdivided again.
    EXPECT_EQ(editor->GetSubdivisionIterations(), 0);
    EXPECT_EQ(SPage().GetEdit(Subdivision::kIterations)->text().toStdString(), "0");
    EXPECT_FALSE(editor->GetMirrorValues().preview);
    EXPECT_EQ(editor->GetSubdivisionPreview(), nullptr);
    EXPECT_EQ(editor->GetMirrorImage(), nullptr);
    // The mirroring and the subdivision went into one record, so a single Undo returns to the
    // plain cube.
    global.GetHistory().Undo();
    EXPECT_EQ(Saved(), before);
}

TEST_F(PolyMirror, TheStepsRunFromZeroToSixAndThePageShowsWhatTheyHold) {
    UseCube();
    // Two presses more than the range allows, to show that the value stops at 6. The loop
    // downwards does the same at 0.
    for (int i = 0; i < 8; ++i)
        editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC, 1, 0);
    EXPECT_EQ(editor->GetSubdivisionIterations(), 6);
    EXPECT_EQ(SPage().GetEdit(Subdivision::kIterations)->text().toStdString(), "6");
    // Drops the messages of the steps that did change something.
    listener->messages.clear();
    editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_INC, 1, 0);
    EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 0) << "at 6 nothing is refreshed";
    for (int i = 0; i < 8; ++i)
        editor->OnMessage(QOR_MESSAGE_EDITPOLY_SET_SUBDIVIDE_DEC, 1, 0);
    EXPECT_EQ(editor->GetSubdivisionIterations(), 0);
    // At 0 the preview is removed altogether, not kept as an undivided copy.
    EXPECT_EQ(editor->GetSubdivisionPreview(), nullptr);
}

TEST_F(PolyMirror, TheSwitchesSetTheValuesTheyShow) {
    UseCube();
    struct Case {
        int32_t id;
        // A pointer to a member lets one loop read the flag that belongs to each control.
        bool CQorEditEditorPolygonal::SubdivisionValues::*flag;
    };
    using V = CQorEditEditorPolygonal::SubdivisionValues;
    const Case cases[] = {{Subdivision::kUseFacesEdges, &V::useFacesEdges},
                          {Subdivision::kFreezeContour, &V::freezeContour},
                          {Subdivision::kHideSource, &V::hideSource},
                          {Subdivision::kSelectedFaces, &V::selectedFaces}};
    const int undos = Undos();
    for (const Case& c : cases) {
        // Each switch is checked against the value it had, so the defaults may differ between the
        // four.
        const bool before = editor->GetSubdivisionValues().*c.flag;
        PressOn(SPage(), c.id);
        EXPECT_NE(editor->GetSubdivisionValues().*c.flag, before) << c.id;
        EXPECT_EQ(SPage().GetCheck(c.id)->isChecked(), !before) << c.id;
    }
    // The switches are settings of the preview and do not edit the mesh, so four clicks must leave
    // no undo step.
    EXPECT_EQ(Undos(), undos);
}

} // namespace
