// The NURBS editor's Patches page: what it shows and tells the tool bar, the undo record of each
// operation, and the steps that change nothing and leave no record.

#include "NurbsEditorFixture.h"

#include "core/QorMessageIds.h"
#include "modelling/nurbs/CQorEditEditorNURBSPatches.h"
#include "modelling/nurbs/QorNurbsPatchOperations.h"
#include "ui/controls/CQorPushButton.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace NSel = QorNurbsEditSelection;
namespace P = QorNurbsPatchOperations;
using PatchesPage = CQorEditEditorNURBSPatches;

// Adds page helpers to the editor fixture. Tests prepare the surface with Preselect or direct
// setters, act by mouse clicks or OnMessage, then compare fields, undo count and saved bytes. The
// sheet has 15 points in three U rows of five. Both patches are 3 by 3 grids: (u, v) is point 5u +
// v in patch 0 and 5u + 2 + v in patch 1, so they share the points of one column.
class NurbsPatches : public NurbsEditor {
protected:
    PatchesPage& Patches() { return *editor->GetPatchesPage(); }
    // The ASSERT macros return from this helper only, so a missing or disabled button fails the
    // test without stopping it at the call. The enabled check also means that a test clicking at a
    // bound shows the button stays on there.
    void Click(int32_t id) {
        CQorPushButton* button = Patches().GetButton(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void ClickRadio(int32_t id) {
        QRadioButton* radio = Patches().GetRadio(id);
        ASSERT_NE(radio, nullptr) << id;
        // On the indicator: a radio button takes clicks on its indicator and text only.
        QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
    }
    // The id must name an existing field, since the result of GetField is used at once. Values
    // come back as text, so two fields can be joined: point (1, 2) reads "12".
    std::string Field(int32_t id) { return Patches().GetField(id)->text().toStdString(); }
    // The tool bar's patch messages in the order sent, with their values.
    std::vector<std::pair<int32_t, intptr_t>> PatchMessages() const {
        std::vector<std::pair<int32_t, intptr_t>> sent;
        // Both ranges include their ends and depend on the order of the message ids: an id placed
        // between the first and last of a range is picked up too.
        for (const auto& m : listener->messages) {
            const bool states = m.id >= QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_OPEN &&
                                m.id <= QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_REVERSE;
            const bool enables = m.id >= QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_OPEN &&
                                 m.id <= QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_REVERSE;
            if (states || enables) {
                EXPECT_EQ(m.param, 255) << m.id;
                sent.emplace_back(m.id, m.data);
            }
        }
        return sent;
    }
};

TEST_F(NurbsPatches, TheRefreshTellsTheToolBarAboutOneSelectedPatchOrSeveral) {
    // U and V get different values, closed knots at degree 2 against clamped knots at degree 3, so
    // a page that mixed up the directions would fail.
    Surface()->GetPatch(1)->SetDegreeV(3);
    Surface()->GetPatch(1)->SetKnotTypeU(QorNURBSPatch::kClosedKnots);
    Preselect(NSel::kPatches, {1});
    editor->RefreshPages(true);
    // The comparison covers the order as well as the values. The loop below relies on this layout:
    // entries 0 to 11 switch controls that need a single patch, 12 to 19 carry that patch's state,
    // and 20 to 23 switch the operations that also take several patches.
    const std::vector<std::pair<int32_t, intptr_t>> one = {
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_OPEN, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_CLAMPED, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_CLOSED, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_OPEN, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_CLAMPED, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_CLOSED, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_DEGREE, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_INC, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_DEC, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_DEGREE, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_INC, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_DEC, 1},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_OPEN, 0},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_CLAMPED, 0},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_CLOSED, 1},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_OPEN, 0},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_CLAMPED, 1},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_CLOSED, 0},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_U_DEGREE, 2},
        {QOR_MESSAGE_MODELING_NURBS_SET_PATCH_V_DEGREE, 3},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_DELETE, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_FLIP_NORMAL, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_U_REVERSE, 1},
        {QOR_MESSAGE_MODELING_NURBS_ENABLE_PATCH_V_REVERSE, 1},
    };
    EXPECT_EQ(PatchMessages(), one);
    EXPECT_EQ(Field(PatchesPage::kPatchIndex), "1");
    EXPECT_EQ(Field(PatchesPage::kDegreeU), "2");
    EXPECT_EQ(Field(PatchesPage::kDegreeV), "3");
    EXPECT_TRUE(Patches().GetRadio(PatchesPage::kUClosed)->isChecked());
    EXPECT_TRUE(Patches().GetRadio(PatchesPage::kVClamped)->isChecked());
    EXPECT_TRUE(Patches().GetButton(PatchesPage::kDegreeUUp)->isEnabled());
    // No single selected point: the selector is off and shows (0, 0).
    EXPECT_FALSE(Patches().GetButton(PatchesPage::kPointUUp)->isEnabled());
    EXPECT_EQ(Field(PatchesPage::kPointU) + Field(PatchesPage::kPointV), "00");

    for (const std::set<int32_t>& several : {std::set<int32_t>{0, 1}, std::set<int32_t>{}}) {
        Preselect(NSel::kPatches, several);
        editor->RefreshPages(true);
        const intptr_t any = several.empty() ? 0 : 1;
        std::vector<std::pair<int32_t, intptr_t>> expected;
        // With two patches or none there is no single state to show; these 20 messages are still
        // sent, but carry 0.
        for (size_t i = 0; i < 20; ++i)
            expected.emplace_back(one[i].first, 0);
        // Delete, flip and the two reversals work on a whole selection: 1 with two patches
        // selected, 0 with none.
        for (size_t i = 20; i < 24; ++i)
            expected.emplace_back(one[i].first, any);
        EXPECT_EQ(PatchMessages(), expected) << several.size();
        for (int32_t id : {PatchesPage::kPatchIndex, PatchesPage::kDegreeU, PatchesPage::kDegreeV})
            EXPECT_EQ(Field(id), "0") << id;
        for (int32_t id : {PatchesPage::kUOpen, PatchesPage::kUClamped, PatchesPage::kUClosed, PatchesPage::kVOpen,
                           PatchesPage::kVClamped, PatchesPage::kVClosed})
            EXPECT_FALSE(Patches().GetRadio(id)->isChecked()) << id;
        EXPECT_EQ(Patches().GetKnotType(P::kU), -1);
        for (int32_t id :
             {PatchesPage::kPatchUp, PatchesPage::kDegreeUUp, PatchesPage::kDegreeVDown, PatchesPage::kPointUUp})
            EXPECT_FALSE(Patches().GetButton(id)->isEnabled()) << id;
        for (int32_t id :
             {PatchesPage::kDelete, PatchesPage::kFlipNormals, PatchesPage::kReverseU, PatchesPage::kReverseV})
            EXPECT_EQ(Patches().GetButton(id)->isEnabled(), any != 0) << id;
    }
}

TEST_F(NurbsPatches, EveryOperationRecordsItsText) {
    // Patch 0 and its point (0, 0) selected; each step starts from what the one before left.
    Preselect(NSel::kControlPoints, {0});
    NSel::SetSelected(*Surface()->GetPatch(0), true);
    // The patch was marked directly on the surface, so the page is brought up to date before its
    // fields are read.
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    ASSERT_EQ(Field(PatchesPage::kPointU) + Field(PatchesPage::kPointV), "00");
    // The radio flag picks the click helper, because push buttons and radio buttons have separate
    // getters. The text is the expected end of the undo record.
    struct Case {
        int32_t control;
        bool radio;
        const char* text;
    };
    // The order matters: a step at a bound, or to a value already set, leaves no record and would
    // fail the count. From (0, 0) the point goes to (1, 0), (1, 1), (0, 1) and back, so each step
    // has room. The knot types pass through open and closed before returning to clamped. The patch
    // index goes 0, 1, 0, so the delete removes patch 0.
    const Case cases[] = {
        {PatchesPage::kPointUUp, false, "Update Point U Index"},
        {PatchesPage::kPointVUp, false, "Update Point V Index"},
        {PatchesPage::kPointUDown, false, "Update Point U Index"},
        {PatchesPage::kPointVDown, false, "Update Point V Index"},
        {PatchesPage::kUOpen, true, "Set U Knot Type to Open"},
        {PatchesPage::kUClosed, true, "Set U Knot Type to Closed"},
        {PatchesPage::kUClamped, true, "Set U Knot Type to Clamped"},
        {PatchesPage::kVOpen, true, "Set V Knot Type to Open"},
        {PatchesPage::kVClosed, true, "Set V Knot Type to Closed"},
        {PatchesPage::kVClamped, true, "Set V Knot Type to Clamped"},
        {PatchesPage::kDegreeUUp, false, "Update U Degree"},
        {PatchesPage::kDegreeVDown, false, "Update V Degree"},
        {PatchesPage::kFlipNormals, false, "Flip Patch(es) Normals"},
        {PatchesPage::kReverseU, false, "Reverse Patch(es) in U Direction"},
        {PatchesPage::kReverseV, false, "Reverse Patch(es) in V Direction"},
        {PatchesPage::kPatchUp, false, "Update Patch Index"},
        {PatchesPage::kPatchDown, false, "Update Patch Index"},
        {PatchesPage::kDelete, false, "Delete Patch(es)"},
    };
    int undos = Undos();
    for (const Case& c : cases) {
        listener->messages.clear();
        if (c.radio)
            ClickRadio(c.control);
        else
            Click(c.control);
        // Exactly one record per click. A missed or doubled record would put the later counts and
        // the undo loop at the end out of step, so the test stops here.
        ASSERT_EQ(Undos(), ++undos) << c.text;
        EXPECT_TRUE(EndsWith(NewestUndo(), std::string(" - ") + c.text)) << NewestUndo();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_TRUE(NewestUndo().rfind("Surface - Box:Sheet - ", 0) == 0) << NewestUndo();
        EXPECT_EQ(Count(QOR_MESSAGE_UI_VIEW_UPDATE), 1) << c.text;
    }
    const QorSurfaceNURBS& surface = *Surface();
    ASSERT_EQ(surface.GetPatchCount(), 1);
    // Deleting the patch leaves its points in the surface, even those no other patch uses.
    EXPECT_EQ(surface.GetControlPointCount(), 15);
    // Undo takes every step back, to the two patches as they were.
    for (size_t i = 0; i < std::size(cases); ++i)
        global.GetHistory().Undo();
    RefreshAfterHistory();
    ASSERT_EQ(Surface()->GetPatchCount(), 2);
    // The degree had gone up to 3 and the normals had been flipped, so 2 and 0 show that those
    // records were taken back.
    EXPECT_EQ(Surface()->GetPatch(0)->GetDegreeU(), 2);
    EXPECT_EQ(Surface()->GetPatch(0)->GetFlip(), 0);
    EXPECT_EQ(Surface()->GetPatch(0)->GetControlIndex(0, 0), 0);
}

TEST_F(NurbsPatches, TheSelectorAndIndexStepThroughTheGridAndThePatches) {
    Preselect(NSel::kControlPoints, {7});
    NSel::SetSelected(*Surface()->GetPatch(0), true);
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    // Point 7 is (1, 2) of patch 0.
    EXPECT_EQ(Field(PatchesPage::kPointU) + Field(PatchesPage::kPointV), "12");
    // One step in U adds five to the point index, 7 to 12, and the selection moves with it: point
    // 7 is no longer selected.
    Click(PatchesPage::kPointUUp);
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{12}));
    EXPECT_EQ(Field(PatchesPage::kPointU) + Field(PatchesPage::kPointV), "22");
    // At the edge of the grid a step does nothing and records nothing.
    const int undos = Undos();
    // The point is now (2, 2), the last entry of the 3 by 3 grid in both directions.
    Click(PatchesPage::kPointUUp);
    Click(PatchesPage::kPointVUp);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Selected(NSel::kControlPoints), (std::set<int32_t>{12}));

    // Patch index + on the last patch keeps it and records nothing.
    Click(PatchesPage::kPatchUp);
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{1}));
    EXPECT_EQ(Field(PatchesPage::kPatchIndex), "1");
    // The first click moved from patch 0 to patch 1 and left a record of its own, so the count to
    // compare with is taken after it.
    const int after = Undos();
    Click(PatchesPage::kPatchUp);
    EXPECT_EQ(Undos(), after);
    EXPECT_EQ(Selected(NSel::kPatches), (std::set<int32_t>{1}));
    // Point 12 is (2, 0) of patch 1.
    EXPECT_EQ(Field(PatchesPage::kPointU) + Field(PatchesPage::kPointV), "20");
}

TEST_F(NurbsPatches, TheSelectorShowsTheLaterOfTwoGridEntriesOfThePoint) {
    // Patch 0 names point 0 at (0, 0) and again at (2, 1).
    Surface()->GetPatch(0)->SetControlIndex(2, 1, 0);
    Preselect(NSel::kControlPoints, {0});
    NSel::SetSelected(*Surface()->GetPatch(0), true);
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kSelectionChanged);
    // Entry (2, 1) comes after (0, 0) whether U or V is scanned first; what counts is that a later
    // match replaces an earlier one.
    EXPECT_EQ(Field(PatchesPage::kPointU) + Field(PatchesPage::kPointV), "21");
    EXPECT_EQ(Patches().GetPointIndex(P::kU), 2);
    EXPECT_TRUE(Patches().GetButton(PatchesPage::kPointVDown)->isEnabled());
}

TEST_F(NurbsPatches, DegreeStepsAtTheirBoundsDoNothing) {
    Preselect(NSel::kPatches, {0});
    // Steps stop at degree 8 going up and at 1 going down. These setters bypass the page, hence
    // the update before the buttons are clicked.
    Surface()->GetPatch(0)->SetDegreeU(8);
    Surface()->GetPatch(0)->SetDegreeV(1);
    editor->UpdateAfterEdit(CQorEditEditorNURBS::kStructureChanged);
    const int undos = Undos();
    // The saved bytes catch a change made without a record, which the undo count alone would miss.
    const std::vector<uint8_t> before = Saved();
    Click(PatchesPage::kDegreeUUp);
    Click(PatchesPage::kDegreeVDown);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCH_U_INC, 0, 0);
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCH_V_DEC, 0, 0);
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Field(PatchesPage::kDegreeU), "8");
    EXPECT_EQ(Field(PatchesPage::kDegreeV), "1");
    // Degree 8 over three points tessellates to finite samples.
    for (const QorVector& p : Surface()->GetPatch(0)->GetSamplePoints())
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(NurbsPatches, TheToolBarStepsEachSelectedPatchFromItsOwnDegree) {
    Preselect(NSel::kPatches, {0, 1});
    Surface()->GetPatch(0)->SetDegreeU(3);
    Surface()->GetPatch(1)->SetDegreeU(8);
    const int undos = Undos();
    // Taken before the message. The count later rises by 2 although only patch 0 changes its
    // degree.
    const int64_t tessellations = editor->GetTessellationCount();
    // One message takes patch 0 from 3 to 4 and leaves patch 1 at its bound of 8, with a single
    // undo record for the whole selection.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCH_U_INC, 0, 0), 1);
    EXPECT_EQ(Surface()->GetPatch(0)->GetDegreeU(), 4);
    EXPECT_EQ(Surface()->GetPatch(1)->GetDegreeU(), 8);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_TRUE(EndsWith(NewestUndo(), " - Update U Degree"));
    // Flags 1: every patch gets its knots and samples again.
    EXPECT_EQ(editor->GetTessellationCount(), tessellations + 2);
    // The knot count is points plus degree plus one: three points in U at degree 4 give 8.
    EXPECT_EQ(Surface()->GetPatch(0)->GetKnotCountU(), 3 + 4 + 1);

    // Knot types, flips and reversal reach every selected patch from the tool bar.
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCH_V_OPEN, 0, 0), 1);
    EXPECT_EQ(Surface()->GetPatch(0)->GetKnotTypeV(), QorNURBSPatch::kUniformKnots);
    EXPECT_EQ(Surface()->GetPatch(1)->GetKnotTypeV(), QorNURBSPatch::kUniformKnots);
    // Open knots are evenly spaced, with no repeats at the ends. Three points at degree 2 need 3 +
    // 2 + 1 = 6 values, here 0 to 5.
    EXPECT_EQ(Surface()->GetPatch(1)->GetKnotsV(), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(EndsWith(NewestUndo(), " - Set V Knot Type to Open"));
    editor->OnMessage(QOR_MESSAGE_EDITNURBS_SET_PATCH_FLIP_NORMAL, 0, 0);
    EXPECT_EQ(Surface()->GetPatch(0)->GetFlip() + Surface()->GetPatch(1)->GetFlip(), 2);
}

TEST_F(NurbsPatches, WithNoPatchSelectedTheOperationsRecordNothing) {
    Preselect(NSel::kPatches, {});
    // The general delete message acts on the kind of element in this mode, so it has to be patches
    // for the last message in the list.
    bridge->elementMode = NSel::kPatches;
    const int undos = Undos();
    const std::vector<uint8_t> before = Saved();
    // OnMessage answers 1 for each of these: a message counts as handled even when there is
    // nothing to change.
    for (int32_t message : {QOR_MESSAGE_EDITNURBS_SET_PATCH_U_OPEN, QOR_MESSAGE_EDITNURBS_SET_PATCH_V_CLOSED,
                            QOR_MESSAGE_EDITNURBS_SET_PATCH_U_INC, QOR_MESSAGE_EDITNURBS_SET_PATCH_V_DEC,
                            QOR_MESSAGE_EDITNURBS_SET_PATCH_DELETE, QOR_MESSAGE_EDITNURBS_SET_PATCH_FLIP_NORMAL,
                            QOR_MESSAGE_EDITNURBS_SET_PATCH_U_REVERSE, QOR_MESSAGE_EDITNURBS_SET_PATCH_V_REVERSE,
                            QOR_MESSAGE_UI_DELETE_ELEMENT})
        EXPECT_EQ(editor->OnMessage(message, 0, 0), 1) << message;
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Saved(), before);
    // A knot type the patch has already records nothing either, and its button stays on.
    Preselect(NSel::kPatches, {0});
    ClickRadio(PatchesPage::kUClamped);
    EXPECT_EQ(Undos(), undos);
    EXPECT_TRUE(Patches().GetRadio(PatchesPage::kUClamped)->isChecked());
}

TEST_F(NurbsPatches, DeletingTwoPatchesKeepsEveryControlPoint) {
    Preselect(NSel::kPatches, {0, 1});
    bridge->elementMode = NSel::kPatches;
    // A copy rather than a reference, so the old positions can be compared after the deletion.
    const std::vector<QorControlPoint> points = Surface()->GetControlPoints();
    EXPECT_EQ(editor->OnMessage(QOR_MESSAGE_UI_DELETE_ELEMENT, 0, 0), 1);
    EXPECT_EQ(Surface()->GetPatchCount(), 0);
    ASSERT_EQ(Surface()->GetControlPointCount(), 15);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(Surface()->GetControlPoints()[i].y, points[i].y) << i;
    EXPECT_TRUE(EndsWith(NewestUndo(), " - Delete Patch(es)"));
    // Nothing is left to show: every control is off.
    EXPECT_FALSE(Patches().GetButton(PatchesPage::kDelete)->isEnabled());
    // One undo brings both patches back, because their deletion shares a record.
    global.GetHistory().Undo();
    RefreshAfterHistory();
    EXPECT_EQ(Surface()->GetPatchCount(), 2);
}

TEST_F(NurbsPatches, ReverseUOnAnOddGridKeepsTheMiddleRow) {
    Preselect(NSel::kPatches, {1});
    // The reference is taken before the click and read after it, so the checks need the reversal
    // to change this patch in place.
    const QorNURBSPatch& patch = *Surface()->GetPatch(1);
    Click(PatchesPage::kReverseU);
    // Row u trades places with row 2 - u. For v = 1 the column held 3, 8, 13 and now holds 13, 8,
    // 3; the middle row is its own partner.
    for (int32_t v = 0; v < 3; ++v) {
        EXPECT_EQ(patch.GetControlIndex(0, v), 10 + 2 + v);
        EXPECT_EQ(patch.GetControlIndex(1, v), 5 + 2 + v);
        EXPECT_EQ(patch.GetControlIndex(2, v), 2 + v);
    }
}

} // namespace
