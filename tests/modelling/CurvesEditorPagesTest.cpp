// The curves editor's seven pages driven by clicks: what they show, what they send and what their
// buttons do to the curves and the undo history.

#include "CurvesEditorFixture.h"

#include "core/QorMessageIds.h"
#include "modelling/curves/CQorEditEditorCurvesCreator.h"
#include "modelling/curves/CQorEditEditorCurvesCurves.h"
#include "modelling/curves/CQorEditEditorCurvesDisplay.h"
#include "modelling/curves/CQorEditEditorCurvesKnots.h"
#include "modelling/curves/CQorEditEditorCurvesPoints.h"
#include "modelling/curves/CQorEditEditorCurvesSelect.h"
#include "modelling/curves/CQorEditEditorCurvesSpans.h"
#include "scene/QorCurvesCtr.h"
#include "ui/controls/CQorPushButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace modelling_test;
namespace CSel = QorCurvesEditSelection;

// Drives the editor's pages with simulated mouse clicks and checks what the page shows, which
// messages the listener caught and what became of the curves and their undo history. Pages are
// fetched from the editor by index and cast to their own class; buttons without an accessor are
// found by object name. Elements are mostly selected through the fixture first, since the pages
// follow the editor's current mode and selection. Last reads the messages gathered so far, so a
// test that needs those of one click alone clears the listener before it.
class CurvesPages : public CurvesEditor {
protected:
    // The cast yields null when the page at that index is of another class, so a null check also
    // checks the class.
    template <typename Page> Page* GetPage(int32_t index) const { return dynamic_cast<Page*>(editor->GetPage(index)); }
    CQorEditEditorCurvesSelect* Select() const {
        return GetPage<CQorEditEditorCurvesSelect>(CQorEditEditorCurves::kPageSelect);
    }
    CQorEditEditorCurvesPoints* Points() const {
        return GetPage<CQorEditEditorCurvesPoints>(CQorEditEditorCurves::kPagePoints);
    }
    CQorEditEditorCurvesCurves* CurvesPage() const {
        return GetPage<CQorEditEditorCurvesCurves>(CQorEditEditorCurves::kPageCurves);
    }
    // A missing name is reported here as a failure that does not stop the test, and null goes back
    // to the caller.
    template <typename Widget = QPushButton> Widget* Control(QWidget* page, const QString& name) const {
        auto* widget = page->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    void Click(QAbstractButton* button) {
        // Stops a null button from reaching QTest. The assertion leaves Click alone; the calling
        // test goes on.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The data of the last message of the id, -1 when none was sent.
    intptr_t Last(int32_t id) const {
        intptr_t data = -1;
        // Runs to the end instead of stopping at a match, so a later message overrides an earlier
        // one: 1 followed by 0 gives 0. As an id that was not sent gives -1, a result of 0 proves
        // that a message went out.
        for (const auto& m : listener->messages)
            if (m.id == id)
                data = m.data;
        return data;
    }
};

TEST_F(CurvesPages, EveryPageIsItsOwnClassUnderItsTitle) {
    EXPECT_NE(Select(), nullptr);
    EXPECT_NE(Points(), nullptr);
    EXPECT_NE(GetPage<CQorEditEditorCurvesKnots>(CQorEditEditorCurves::kPageKnots), nullptr);
    EXPECT_NE(GetPage<CQorEditEditorCurvesSpans>(CQorEditEditorCurves::kPageSpans), nullptr);
    EXPECT_NE(CurvesPage(), nullptr);
    EXPECT_NE(GetPage<CQorEditEditorCurvesCreator>(CQorEditEditorCurves::kPageCreator), nullptr);
    EXPECT_NE(GetPage<CQorEditEditorCurvesDisplay>(CQorEditEditorCurves::kPageDisplay), nullptr);
}

// The button works as a switch: the first click enters knots mode and the second returns to no
// mode at all. The mode, the caption, the button looks and the messages all have to follow.
TEST_F(CurvesPages, KnotsPressedTwiceTurnsTheModeOffAndReleasesEveryElementButton) {
    CQorPushButton* knots = Select()->GetButton(CQorEditEditorCurvesSelect::kKnots);
    Click(knots);
    EXPECT_EQ(bridge->elementMode, CSel::kKnots);
    EXPECT_TRUE(knots->GetPressedLook());
    EXPECT_EQ(Select()->GetSelectedCaption(), "Selected - Knots");
    EXPECT_EQ(Last(QOR_MESSAGE_MODELING_CURVES_ENABLE_KNOTS_DELETE), 1);
    // Forgets the messages of the first click, so the zeros expected below have to come from the
    // second one.
    listener->messages.clear();
    Click(knots);
    EXPECT_EQ(bridge->elementMode, CSel::kNone);
    EXPECT_EQ(Select()->GetSelectedCaption(), "Selected - None");
    for (int32_t id : {CQorEditEditorCurvesSelect::kPoints, CQorEditEditorCurvesSelect::kKnots,
                       CQorEditEditorCurvesSelect::kSpans, CQorEditEditorCurvesSelect::kCurves})
        EXPECT_FALSE(Select()->GetButton(id)->GetPressedLook()) << id;
    for (int32_t id :
         {QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_POINTS, QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_KNOTS,
          QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_SPANS, QOR_MESSAGE_STATUS_TOOLBAR_EDITCURVES_SET_CURVES,
          QOR_MESSAGE_MODELING_CURVES_ENABLE_KNOTS_DELETE})
        EXPECT_EQ(Last(id), 0) << id;
}

TEST_F(CurvesPages, TheSelectPageCountsTheModesElementsAndSetsTheOperation) {
    // Pressing the button of the active mode would switch it off, so the mode is cleared before
    // the Points button is clicked.
    SetMode(CSel::kNone);
    Click(Select()->GetButton(CQorEditEditorCurvesSelect::kPoints));
    SelectElements(1, CSel::kPoints, {0, 2});
    // Two of curve 1's four points are selected. The page's own numbers and the messages sent have
    // to agree.
    EXPECT_EQ(Select()->GetSelectedCount(), 2);
    EXPECT_EQ(Select()->GetTotalCount(), 4);
    EXPECT_EQ(Last(QOR_MESSAGE_MODELING_CURVES_SET_SELECT_COUNT), 2);
    EXPECT_EQ(Last(QOR_MESSAGE_MODELING_CURVES_SET_SELECT_TOTAL), 4);
    const int undos = Undos();
    Click(Select()->GetButton(CQorEditEditorCurvesSelect::kAll));
    EXPECT_EQ(Selected(1, CSel::kPoints), (std::vector<int>{0, 1, 2, 3}));
    // Points 1 and 3 join the selection in a single step, hence one record.
    EXPECT_EQ(Undos(), undos + 1);
    Click(Select()->GetButton(CQorEditEditorCurvesSelect::kCurves));
    // In curves mode the total counts the three curves, no longer the points of one curve.
    EXPECT_EQ(Select()->GetTotalCount(), 3);
    Click(Select()->GetButton(CQorEditEditorCurvesSelect::kRemove));
    EXPECT_EQ(bridge->selectionOperation, CSel::kRemove);
    EXPECT_TRUE(Select()->GetButton(CQorEditEditorCurvesSelect::kRemove)->GetPressedLook());
    // The operation buttons exclude one another: pressing Remove releases Set.
    EXPECT_FALSE(Select()->GetButton(CQorEditEditorCurvesSelect::kSet)->GetPressedLook());
    Click(Select()->GetButton(CQorEditEditorCurvesSelect::kWorld));
    EXPECT_EQ(bridge->coordinateMode, 1);
    EXPECT_TRUE(Select()->GetButton(CQorEditEditorCurvesSelect::kWorld)->GetPressedLook());
}

// Goes from two selected points to one, then leaves points mode. The fields are enabled for the
// single point and fall back to fixed values when there is no single point to show.
TEST_F(CurvesPages, ThePointsPageShowsOnlyASingleSelectedPoint) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {1, 2});
    // With points 1 and 2 selected, the page shows index 0 and weight 1, not the index of either
    // point.
    EXPECT_EQ(Points()->GetIndex(), 0);
    EXPECT_EQ(Points()->GetWeight(), 1.0);
    EXPECT_FALSE(Points()->GetIndexField()->isEnabled());
    EXPECT_FALSE(Points()->GetWeightField()->isEnabled());
    EXPECT_EQ(Points()->GetIndexField()->text(), "0");

    SelectElements(0, CSel::kPoints, {2});
    EXPECT_EQ(Points()->GetIndex(), 2);
    EXPECT_TRUE(Points()->GetWeightField()->isEnabled());
    // This page has two plus buttons, told apart by the number in the object name. This one
    // doubles the weight from 1 to 2; the other, below, moves the index from 2 to 3.
    Click(Control(Points(), "+ 1671"));
    EXPECT_EQ(Points()->GetWeight(), 2.0);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Weight Increase");
    Click(Control(Points(), "+ 1463"));
    EXPECT_EQ(Points()->GetIndex(), 3);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Point Index Increase");

    // Outside points mode nothing on the page is enabled.
    SetMode(CSel::kKnots);
    EXPECT_FALSE(Control(Points(), "Delete 1971")->isEnabled());
}

TEST_F(CurvesPages, ATypedWeightMustBeAPositiveNumber) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {1});
    QLineEdit* field = Points()->GetWeightField();
    struct Case {
        const char* typed;
        bool taken;
        const char* shown;
    };
    // The order matters. Each refused entry leaves the weight at 1 and the field has to show that
    // again; after 2.5 is taken, a refusal would show 2.5 instead.
    const Case cases[] = {{"-1", false, "1"}, {"0", false, "1"}, {"abc", false, "1"}, {"2.5", true, "2.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int undos = Undos();
        // As typed: a field left unchanged commits nothing.
        field->setText(c.typed);
        // QLineEdit::setText clears the modified flag that a user's typing would set, so it is set
        // by hand; otherwise the commit would be skipped.
        field->setModified(true);
        Points()->CommitWeight();
        EXPECT_EQ(Undos(), undos + (c.taken ? 1 : 0));
        EXPECT_EQ(field->text(), c.shown);
    }
    EXPECT_EQ(Curve(0).GetControlPoint(1).weight, 2.5);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Weight Change");
}

// A weight set elsewhere while the page shows the older one survives the field left untyped.
TEST_F(CurvesPages, AWeightFieldLeftWithoutTypingWritesNothing) {
    bridge->elementMode = CSel::kPoints;
    SelectElements(0, CSel::kPoints, {1});
    QLineEdit* field = Points()->GetWeightField();
    ASSERT_EQ(field->text(), "1");
    // Written past the editor, so the page is not told and its field still reads 1. Committing
    // that stale text would put 1 back over 3.
    Curve(0).GetControlPointPtr(1)->weight = 3.0;
    const int undos = Undos();
    Points()->CommitWeight();
    EXPECT_EQ(Curve(0).GetControlPoint(1).weight, 3.0);
    EXPECT_EQ(Undos(), undos);
}

// Checks the knots page first and then the spans page, whose insert button stays disabled until
// spans mode is on and a span is selected.
TEST_F(CurvesPages, TheKnotsAndSpansPagesWorkInTheirModeOnly) {
    auto* knots = GetPage<CQorEditEditorCurvesKnots>(CQorEditEditorCurves::kPageKnots);
    bridge->elementMode = CSel::kKnots;
    SelectElements(0, CSel::kKnots, {3});
    EXPECT_EQ(knots->GetIndex(), 3);
    // GetKnot returns a control point whose weight member holds the value shown on the page.
    EXPECT_EQ(knots->GetValue(), Curve(0).GetKnot(3).weight);
    Click(Control(knots, "- 1875"));
    EXPECT_EQ(knots->GetIndex(), 2);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Knot Index Decrease");

    auto* spans = GetPage<CQorEditEditorCurvesSpans>(CQorEditEditorCurves::kPageSpans);
    QPushButton* insert = Control(spans, "Insert Center CP 1669");
    EXPECT_FALSE(insert->isEnabled());
    SetMode(CSel::kSpans);
    SelectElements(0, CSel::kSpans, {0});
    EXPECT_TRUE(insert->isEnabled());
    Click(insert);
    // The centre of span 0 is added to the four points curve 0 had.
    EXPECT_EQ(Curve(0).GetControlPointCount(), 5);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Insert Center Point");
}

// Selecting curve 2 has to fill the page with its closed knots and degree 2, and send both as
// messages. The clicks that follow edit that curve, and the page's degree has to move to 3 without
// a new selection.
TEST_F(CurvesPages, TheCurvesPageShowsTheCurrentCurveAndStartsBridging) {
    EXPECT_TRUE(CurvesPage()->GetBridgeBox()->isChecked());
    SelectCurve(2);
    EXPECT_EQ(CurvesPage()->GetKnotType(), QorCurve::kClosedKnots);
    EXPECT_EQ(Last(QOR_MESSAGE_MODELING_CURVES_SET_CLOSED), 1);
    EXPECT_EQ(Last(QOR_MESSAGE_MODELING_CURVES_SET_DEGREE), 2);
    EXPECT_TRUE(Control<QRadioButton>(CurvesPage(), "Closed (Periodic)")->isChecked());
    Click(Control<QRadioButton>(CurvesPage(), "Chord Length"));
    EXPECT_EQ(Curve(2).GetParametrization(), 1);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Chord Length");
    Click(Control(CurvesPage(), "+ 1667"));
    EXPECT_EQ(Curve(2).GetDegree(), 3);
    EXPECT_EQ(CurvesPage()->GetDegree(), 3);
    // The box starts checked, so one click turns bridging off.
    Click(CurvesPage()->GetBridgeBox());
    EXPECT_FALSE(editor->GetBridgeCurves());
}

// The first two clicks show that the switch and the quality button work, which gives meaning to
// the later ones having no effect.
TEST_F(CurvesPages, ADisplayClickWhileTheEditorClosesChangesNothing) {
    auto* display = GetPage<CQorEditEditorCurvesDisplay>(CQorEditEditorCurves::kPageDisplay);
    Click(display->GetSwitch(3));
    EXPECT_EQ(bridge->state.showSelected[3], 1);
    Click(display->GetQualityButton(2));
    EXPECT_EQ(bridge->state.displayQuality, 2);
    // A copy, so clicks that still reached the bridge could not change the values compared
    // against.
    const QorEditorStateCurves before = bridge->state;
    editor->BeginClose();
    // Switch 0 and quality 0 are chosen to differ from the clicks before the close: quality is 2
    // by now, so a click that got through would show.
    Click(display->GetSwitch(0));
    Click(display->GetQualityButton(0));
    EXPECT_EQ(bridge->state.showSelected, before.showSelected);
    EXPECT_EQ(bridge->state.displayQuality, 2);
}

TEST_F(CurvesPages, TheCreatorListsTheConstructorsByNameAndCreateAddsTheirCurvesSelected) {
    auto* creator = GetPage<CQorEditEditorCurvesCreator>(CQorEditEditorCurves::kPageCreator);
    QStringList names;
    for (int i = 0; i < creator->GetList()->count(); ++i)
        names << creator->GetList()->itemText(i);
    EXPECT_EQ(names, (QStringList{"Circle Constructor", "Gear Wheel Constructor", "N-Gon Constructor",
                                  "Spiral Constructor", "Text Constructor"}));
    // Create needs a constructor to run, and the page has to offer one before anything was chosen
    // from the list.
    ASSERT_NE(creator->GetConstructor(), nullptr);
    // With curve 1 selected beforehand, the later result {3} shows both that the new curve is
    // selected and that the old one was released.
    SelectCurve(1);
    const int undos = Undos();
    Click(Control(creator, "Create 2068"));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Curves Creator");
    ASSERT_EQ(Curves()->GetCurveCount(), 4);
    EXPECT_EQ(SelectedCurves(), (std::vector<int>{3}));
    EXPECT_GT(Curve(3).GetControlPointCount(), 0);

    // Choose counts from zero, so 3 is the fourth name in the list.
    creator->Choose(3);
    EXPECT_NE(creator->GetConstructor(), nullptr);
    EXPECT_EQ(creator->GetList()->currentText(), "Spiral Constructor");
}

// A constructor that builds nothing.
class EmptyConstructor : public QorCurvesCtr {};

// Creating deselects the curves and keeps its record without regard to the result: the count stays
// at 3, yet curve 1 is no longer selected and there is one more undo step.
TEST_F(CurvesPages, ACreateThatBuildsNothingKeepsItsRecordAndTheDeselection) {
    SelectCurve(1);
    const int undos = Undos();
    EmptyConstructor empty;
    editor->CreateCurves(empty);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(NewestUndo(), "Curves - Crv - Curves Creator");
    EXPECT_EQ(Curves()->GetCurveCount(), 3);
    EXPECT_TRUE(SelectedCurves().empty());
}

} // namespace
